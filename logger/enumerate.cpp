/*
 * Builds the connect dialog's port list from the platform port map. PortGroupsFromMap sorts each
 * mapped COM number into a group by the port's origin and drops built-in ports. BuildPortList then
 * appends the groups in a fixed order after an empty element 0. EnumeratePorts runs both and
 * catches std::exception. Every port and name is cut at its first NUL and trimmed of blanks before
 * it is listed.
 */
#include "logger/enumerate.h"

#include <exception>

#include "platform/TextHelpers.h"

namespace {

// Caps the size at the largest int, so that passing it as TrimNulls's int length can never turn
// negative; a string's own size keeps all of it, so only the NUL cut applies.
int Length(const std::string& s) {
    return s.size() > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(s.size());
}

// A friendly name as the description of a device: "USB Serial Port (COM3)"
// gives "USB Serial Port"; "(COM4)" stays whole, only trimmed.
std::string DeviceDescription(const std::string& friendlyName) {
    std::string d = TrimNulls(friendlyName, Length(friendlyName));
    size_t at = d.find("(COM");
    // The at > 0 test keeps a name that begins with "(COM" from being cut to nothing.
    if (at != std::string::npos && at > 0) d.resize(at);
    return std::string(TrimBlanks(d));
}

void AddDevices(std::vector<std::string>& list, const std::vector<NamedPort>& ports) {
    for (const NamedPort& p : ports)
        AddPortEntry(list, TrimNulls(p.port, Length(p.port)), DeviceDescription(p.friendlyName));
}

} // namespace

std::string TrimNulls(const std::string& text, int length) {
    // A negative length takes nothing, and substr clamps a length past the end to the whole text.
    std::string t = text.substr(0, length < 0 ? 0 : static_cast<size_t>(length));
    size_t nul = t.find('\0');
    if (nul != std::string::npos) t.resize(nul);
    return t;
}

void AddPortEntry(std::vector<std::string>& list, const std::string& port, const std::string& description) {
    list.push_back(UpperAscii(port) + " - " + description);
}

void BuildPortList(const PortGroups& groups, std::vector<std::string>& list) {
    // Resetting to a single "" keeps a second call from appending to an earlier list.
    list.assign(1, std::string());
    AddDevices(list, groups.adapters);
    for (const NamedPort& m : groups.modems) {
        // Unlike AddDevices, the modem port is also trimmed of blanks, and only the modem name
        // skips the "(COM" cut.
        const std::string port(TrimBlanks(UpperAscii(TrimNulls(m.port, Length(m.port)))));
        AddPortEntry(list, port, std::string(TrimBlanks(TrimNulls(m.friendlyName, Length(m.friendlyName)))));
    }
    AddDevices(list, groups.others);
    AddDevices(list, groups.attached);
}

PortGroups PortGroupsFromMap(const std::map<int, platform::PortMapEntry>& map) {
    PortGroups groups;
    // std::map iterates by ascending key, so each group comes out in port-number order, e.g. COM3
    // before COM12.
    for (const auto& [number, entry] : map) {
        NamedPort p{"COM" + std::to_string(number), entry.description};
        switch (entry.origin) {
        case platform::PortOrigin::Builtin: break;
        case platform::PortOrigin::FtdiAdapter: groups.adapters.push_back(std::move(p)); break;
        case platform::PortOrigin::Modem: groups.modems.push_back(std::move(p)); break;
        case platform::PortOrigin::OtherUsb: groups.others.push_back(std::move(p)); break;
        case platform::PortOrigin::Override: groups.attached.push_back(std::move(p)); break;
        }
    }
    return groups;
}

void EnumeratePorts(std::vector<std::string>& list) {
    list.assign(1, std::string());
    try {
        BuildPortList(PortGroupsFromMap(platform::PortMap()), list);
    } catch (const std::exception&) {
        // Out of memory or the like: the list stays as it was.
    }
}
