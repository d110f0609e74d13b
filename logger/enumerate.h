#pragma once
// enumerate: the names of the serial ports behind COM1..COMn, for the port
// lists of the connect dialog. Reading only; no port is opened.
//
// The list's element 0 is always ""; the entries follow from element 1, each
// the port name in upper case, " - " and a description ("COM9 - FT232R USB
// UART (/dev/ttyUSB0)"), in groups: USB serial adapters on the FTDI driver,
// modems, other USB serial ports, and last the ports attached through
// TAVIMO_COMPORTS. A port may appear more than once; the connect dialog
// takes its first entry.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/PortMap.h"

// One port as its source names it.
struct NamedPort {
    std::string port;         // "COM9"
    std::string friendlyName; // "USB Serial Port (COM9)", "FT232R USB UART (/dev/ttyUSB0)", ...
};

// The sources of the list, each group in the order it is listed.
struct PortGroups {
    std::vector<NamedPort> adapters; // USB serial adapters on the FTDI driver
    std::vector<NamedPort> modems;   // modems
    std::vector<NamedPort> others;   // other USB serial ports
    std::vector<NamedPort> attached; // ports attached through TAVIMO_COMPORTS
};

// Fills list from the port map (platform::PortMap()): element 0 "", then the
// named ports. A failure while reading leaves what was found so far.
void EnumeratePorts(std::vector<std::string>& list);

// Appends one entry: port in upper case, " - ", description.
void AddPortEntry(std::vector<std::string>& list, const std::string& port, const std::string& description);

// The first length characters of text (none for a negative length), cut
// before the first NUL among them.
std::string TrimNulls(const std::string& text, int length);

// The list from its groups: list = {""}, then the adapters and the other USB
// ports with their friendly names cut before "(COM" when it stands after the
// first character and trimmed of blanks, the modems with their names only
// trimmed, the attached ports as the adapters.
void BuildPortList(const PortGroups& groups, std::vector<std::string>& list);

// The groups of a port map, each by port number; the machine's own serial
// ports (COM1..COM8 without a device found for them) name nothing.
PortGroups PortGroupsFromMap(const std::map<int, platform::PortMapEntry>& map);
