#include "platform/PortMap.h"

#include <QString>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

#include "platform/SafeFile.h"
#include "platform/SettingsStore.h"
#include "platform/TextHelpers.h"
#include "platform/WholeFile.h"

namespace platform {
namespace {

// One remembered adapter: its number and its identity (UsbSerialKey).
struct Assignment {
    int number = 0;
    std::string key;
    bool operator==(const Assignment&) const = default;
};

// Enough for every adapter a user plugs in over the years (the one seen
// longest ago is forgotten first, which frees its number); the file is a few
// kilobytes at most, so a larger one is not ours.
constexpr size_t kMaxRemembered = 64;
constexpr size_t kMaxAssignmentFile = 64 * 1024;

// The file holds, most recently seen first, one line per adapter:
//   COM9 usb:0403:6001:serial=A601XYZ:if=0.0
// Lines that do not read so, and repeated numbers or keys, are passed over.
std::vector<Assignment> LoadAssignments(const std::string& path) {
    std::vector<Assignment> list;
    std::string text;
    if (ReadWholeFile(path, text, kMaxAssignmentFile) != FileReadError::None) return list;
    std::set<int> numbers;
    std::set<std::string> keys;
    size_t pos = 0;
    while (pos < text.size() && list.size() < kMaxRemembered) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        line = std::string(TrimSpacesAndTabs(line));
        if (line.empty() || line[0] == '#') continue;
        size_t gap = line.find_first_of(" \t");
        if (gap == std::string::npos) continue;
        const int n = PortNumberFromName(line.substr(0, gap));
        size_t k = gap;
        while (k < line.size() && IsSpaceOrTab(line[k])) ++k;
        std::string key = line.substr(k);
        if (n < kFirstUsbPort || n > kLastPort || key.empty() || key.find_first_of(" \t") != std::string::npos)
            continue;
        if (!numbers.insert(n).second || !keys.insert(key).second) continue;
        list.push_back(Assignment{n, std::move(key)});
    }
    return list;
}

PortListWriteFailureHandler& FailureHandler() {
    static PortListWriteFailureHandler handler;
    return handler;
}

// Written whole or not at all; a failed write costs the memory, and is told
// to the handler once a run for each file.
void SaveAssignments(const std::string& path, const std::vector<Assignment>& list) {
    if (path.empty()) return;
    std::string text = "# COM port numbers of the USB serial adapters seen, most recent first\n";
    for (const Assignment& a : list) text += "COM" + std::to_string(a.number) + " " + a.key + "\n";
    std::string reason;
    if (WriteSafeFileMakingFolder(path, text, &reason) == SafeWrite::Written) return;
    static std::set<std::string> told;
    if (FailureHandler() && told.insert(path).second) FailureHandler()(path, reason);
}

PortOrigin OriginOf(UsbSerialKind kind) {
    switch (kind) {
    case UsbSerialKind::FtdiAdapter: return PortOrigin::FtdiAdapter;
    case UsbSerialKind::Modem: return PortOrigin::Modem;
    case UsbSerialKind::Other: break;
    }
    return PortOrigin::OtherUsb;
}

std::string EnvText(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

} // namespace

int PortNumberFromName(const std::string& name) {
    if (name.size() < 4) return 0;
    for (int i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return 0;
    int n = 0;
    auto r = std::from_chars(name.data() + 3, name.data() + name.size(), n);
    if (r.ec != std::errc() || r.ptr != name.data() + name.size() || n < 1 || n > 255) return 0;
    return n;
}

void ApplyPortOverrides(const std::string& text, std::map<int, PortMapEntry>& map) {
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        std::string item = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        size_t eq = item.find('=');
        if (eq != std::string::npos) {
            int n = PortNumberFromName(item.substr(0, eq));
            std::string dev = item.substr(eq + 1);
            if (n > 0 && !dev.empty()) map[n] = PortMapEntry{n, dev, dev, PortOrigin::Override};
        }
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
}

void SetPortListWriteFailureHandler(PortListWriteFailureHandler handler) { FailureHandler() = std::move(handler); }

std::string PortAssignmentFile() { return SettingsFolder() + "/comports"; }

std::vector<int> AssignUsbPortNumbers(const std::vector<UsbSerialPort>& ports,
                                      const std::string& assignmentFile) {
    const std::vector<Assignment> loaded = LoadAssignments(assignmentFile);
    std::vector<Assignment> remembered = loaded;

    // Clones that share one serial number are told apart by their USB port.
    std::vector<std::string> keys;
    for (const UsbSerialPort& p : ports) keys.push_back(UsbSerialKey(p));
    std::vector<std::string> firstKeys = keys;
    for (size_t i = 0; i < ports.size(); ++i)
        if (!ports[i].serial.empty() && std::count(firstKeys.begin(), firstKeys.end(), firstKeys[i]) > 1)
            keys[i] = UsbSerialKey(ports[i], true);

    std::vector<int> numbers(ports.size(), 0);
    std::set<int> taken;
    std::set<std::string> seen; // keys numbered in this scan
    auto find = [&remembered](const std::string& key) {
        return std::find_if(remembered.begin(), remembered.end(),
                            [&key](const Assignment& a) { return a.key == key; });
    };
    // Adapters seen before keep their numbers.
    for (size_t i = 0; i < ports.size(); ++i) {
        auto it = find(keys[i]);
        if (it == remembered.end() || !seen.insert(keys[i]).second) continue;
        numbers[i] = it->number;
        taken.insert(it->number);
    }
    // New ones take the lowest number no remembered adapter holds.
    for (size_t i = 0; i < ports.size(); ++i) {
        if (numbers[i] != 0) continue;
        int n = 0;
        for (int c = kFirstUsbPort; c <= kLastPort && n == 0; ++c) {
            bool held = taken.count(c) > 0 || std::any_of(remembered.begin(), remembered.end(),
                                                          [c](const Assignment& a) { return a.number == c; });
            if (!held) n = c;
        }
        if (n == 0) continue; // every number is in use
        numbers[i] = n;
        taken.insert(n);
        // A second port with the very same identity gets a number for this
        // scan only.
        if (seen.insert(keys[i]).second) remembered.push_back(Assignment{n, keys[i]});
    }

    // Most recently seen first: the ports of this scan, then the others.
    std::vector<Assignment> updated;
    std::set<std::string> present;
    for (size_t i = 0; i < ports.size(); ++i) {
        if (numbers[i] == 0 || !present.insert(keys[i]).second) continue;
        updated.push_back(Assignment{numbers[i], keys[i]});
    }
    for (const Assignment& a : remembered)
        if (present.count(a.key) == 0) updated.push_back(a);
    if (updated.size() > std::max(kMaxRemembered, present.size()))
        updated.resize(std::max(kMaxRemembered, present.size()));
    if (updated != loaded) SaveAssignments(assignmentFile, updated);
    return numbers;
}

PortMapSources DefaultPortMapSources() {
    return PortMapSources{SysfsRoot(), PortAssignmentFile(), EnvText("TAVIMO_COMPORTS")};
}

std::map<int, PortMapEntry> PortMap(const PortMapSources& sources) {
    std::map<int, PortMapEntry> map;
    for (int i = 1; i <= 8; ++i)
        map[i] = PortMapEntry{i, "/dev/ttyS" + std::to_string(i - 1), "", PortOrigin::Builtin};
    if (!sources.sysfsRoot.empty()) {
        const std::vector<UsbSerialPort> ports = ScanUsbSerialPorts(sources.sysfsRoot);
        const std::vector<int> numbers = AssignUsbPortNumbers(ports, sources.assignmentFile);
        for (size_t i = 0; i < ports.size(); ++i) {
            const int n = numbers[i];
            if (n < kFirstUsbPort) continue;
            map[n] = PortMapEntry{n, ports[i].devicePath, UsbSerialFriendlyName(ports[i]), OriginOf(ports[i].kind)};
        }
    }
    ApplyPortOverrides(sources.overrides, map);
    return map;
}

std::map<int, PortMapEntry> PortMap() { return PortMap(DefaultPortMapSources()); }

std::string DeviceForPort(int number) {
    auto map = PortMap();
    auto it = map.find(number);
    return it == map.end() ? std::string() : it->second.device;
}

} // namespace platform
