#pragma once
// The COMn port map: ports keep their Windows names in the user interface
// and in stored settings; this map gives each its device on Linux.
//   COM1..COM8     /dev/ttyS0../dev/ttyS7
//   COM9 upward    USB serial adapters and modems found in sysfs, each with
//                  the same number every time the same adapter is seen
//   TAVIMO_COMPORTS="COM9=/path,COM12=/dev/ttyUSB3" adds or overrides entries.
// The numbers given to adapters are remembered in the file "comports" in
// the per-user settings folder (SettingsFolder(): $TAVIMO_SETTINGS_DIR, else
// $XDG_CONFIG_HOME/tavimo, else ~/.config/tavimo). $TAVIMO_SYSFS_ROOT puts
// another tree in place of /sys.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/UsbSerial.h"

namespace platform {

// Where an entry comes from.
enum class PortOrigin {
    Builtin,     // COM1..COM8 on the machine's own serial ports
    FtdiAdapter, // found in sysfs: the three groups of UsbSerialKind
    Modem,
    OtherUsb,
    Override,    // TAVIMO_COMPORTS
};

struct PortMapEntry {
    int number = 0;          // n of "COMn"
    std::string device;      // device path
    std::string description; // what the device is, when known
    PortOrigin origin = PortOrigin::Builtin;
};

// What the map is made from; the defaults come from the environment.
struct PortMapSources {
    std::string sysfsRoot;      // "" scans nothing
    std::string assignmentFile; // "" remembers nothing between calls
    std::string overrides;      // a TAVIMO_COMPORTS text
};
PortMapSources DefaultPortMapSources();
// The whole map made from sources, by port number: COM1..COM8, the USB
// serial ports with their remembered numbers, then the overrides.
std::map<int, PortMapEntry> PortMap(const PortMapSources& sources);

// The whole map, by port number: PortMap(DefaultPortMapSources()).
std::map<int, PortMapEntry> PortMap();

// The device of COMn, or "" when the port has no device.
std::string DeviceForPort(int number);

// "COM7" -> 7; 0 when the text is not a port name.
int PortNumberFromName(const std::string& name);

// Parses a TAVIMO_COMPORTS text into the map (later entries win).
void ApplyPortOverrides(const std::string& text, std::map<int, PortMapEntry>& map);

// Told when the file of remembered adapter numbers could not be written:
// the file and the reason in the system's words; once a run for each file.
using PortListWriteFailureHandler = std::function<void(const std::string& path, const std::string& reason)>;
void SetPortListWriteFailureHandler(PortListWriteFailureHandler handler);

// The file of remembered adapter numbers, beside the per-user settings.
std::string PortAssignmentFile();

// The numbers given to USB serial ports.
constexpr int kFirstUsbPort = 9;
constexpr int kLastPort = 255;

// The COM number of each port (0 when none is left), in the order given.
// A port seen before keeps its number; a new one takes the lowest number
// from kFirstUsbPort up that no remembered adapter holds, so an adapter that
// is unplugged keeps its number for when it comes back. The 64 adapters
// seen most recently are remembered. The assignments are read from and,
// when they change, written whole to assignmentFile ("" keeps nothing); a
// missing, unreadable or damaged file only costs the remembered numbers.
std::vector<int> AssignUsbPortNumbers(const std::vector<UsbSerialPort>& ports,
                                      const std::string& assignmentFile);

} // namespace platform
