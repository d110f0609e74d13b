/*
 * Loads the main window's per-user settings into the shared globals (Port, Baud, AddressBook, the
 * recent files and others), filling in defaults, and saves them back as one ordered key list. It
 * turns a snapshot of link, window and sampling state into what the first timer shows and enables.
 * It moves open client entries between the window-open and destination states as the radio's
 * destination changes. It also builds the connection dialogs' port and baud lists and their label
 * texts.
 */
#include "access/network/MainShell.h"

#include <filesystem>
#include <system_error>

#include "access/core/AddressBook.h"
#include "logger/Connect.h"
#include "logger/History.h"
#include "logger/enumerate.h"
#include "logger_app/logic/UserSettings.h"
#include "platform/PortMap.h"
#include "platform/SettingsStore.h"
#include "platform/WholeFile.h"

namespace multi {

std::string AutoDisconnect;
uint8_t gDefaultChannel = kFirstDefaultChannel;
std::array<uint8_t, 3> gDefaultMacPrefix{};

// Called after the book loads; an empty book resets only the channel, so the address prefix keeps
// whatever it held before.
void ProposeFromFirstEntry() {
    if (const ClientEntry* first = ClientAt(1)) {
        gDefaultChannel = first->Channel;
        gDefaultMacPrefix = {first->Mac[0], first->Mac[1], first->Mac[2]};
    } else {
        gDefaultChannel = kFirstDefaultChannel;
    }
}

// ---- Settings ----

namespace {
// Every key is read from the same application and section; def comes back when the key is absent.
std::string Setting(std::string_view key, std::string_view def = {}) {
    return platform::GetSetting(kAccessSettingsApp, kAccessSettingsSection, key, def);
}
} // namespace

bool IsBookFile(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    // The error_code overload keeps a path that cannot be inspected from throwing; such a path
    // counts as no file.
    return std::filesystem::is_regular_file(std::filesystem::path(path), ec);
}

void LoadAccessSettings() {
    Port = Setting("Port", "Com1");
    Baud = Setting("Baud", "38400");
    // Emptied only when nothing is at its path: a book that is there but
    // cannot be read (a folder, no access) stays the operator's choice and
    // is named at start-up.
    AddressBook = Setting("AddressBook");
    if (platform::CheckReadableFile(AddressBook) == platform::FileReadError::Missing) AddressBook.clear();
    LastFilePath = Setting("LastFilePath");
    // Keys run from LastFile0 upwards, one per slot of LastFile, in the same order
    // AccessSettingValues writes them.
    for (size_t i = 0; i < LastFile.size(); ++i) LastFile[i] = Setting("LastFile" + std::to_string(i));
    AutoDisconnect = Setting("AutoDisconnect");
    CSVDateTimeSingleColumn = Setting("CSVDateTimeSingleColumn");
}

std::vector<std::pair<std::string, std::string>> AccessSettingValues() {
    std::vector<std::pair<std::string, std::string>> values{
        {"Port", Port}, {"Baud", Baud}, {"AddressBook", AddressBook}, {"LastFilePath", LastFilePath}};
    for (size_t i = 0; i < LastFile.size(); ++i) values.emplace_back("LastFile" + std::to_string(i), LastFile[i]);
    values.emplace_back("AutoDisconnect", AutoDisconnect);
    values.emplace_back("CSVDateTimeSingleColumn", CSVDateTimeSingleColumn);
    return values;
}

bool SaveAccessSettings(std::string* reason) {
    return platform::SaveSettings(kAccessSettingsApp, kAccessSettingsSection, AccessSettingValues(), reason);
}

// ---- The first timer ----

ShellView ShellViewFor(const ShellState& s) {
    // Example: link up, two windows, connected, sampleMode 4 gives sampling enabled, ticked,
    // captioned "Stop Auto Update" and highlighted, while commands stay disabled because sampling
    // runs.
    ShellView v;
    const bool linkUp = s.link != LinkState::Disconnected;
    v.serverBoxesEnabled = linkUp;
    v.connectCaption = linkUp ? "Disconnect" : "Connect";
    bool e = s.clientWindows > 0 && s.connected;
    v.samplingEnabled = e;
    v.autoUpdateChecked = s.sampleMode >= 4;
    if (s.sampleMode == 0 || !e) {
        v.samplingCaption = "Sample Continuously";
    } else {
        v.samplingCaption = s.sampleMode >= 4 ? "Stop Auto Update" : "Stop Sampling";
        v.samplingHighlighted = true;
    }
    // Commands are enabled only when sampling could start and none is running.
    if (s.sampleMode != 0) e = false;
    v.commandsEnabled = e;
    v.listCommandsEnabled = s.listItems > 0;
    return v;
}

std::vector<std::pair<int, uint8_t>> UpdateEntryStates() {
    std::vector<std::pair<int, uint8_t>> changed;
    // Outside data mode no entry can be the destination, so every destination entry falls back to
    // window open.
    const bool dataMode = gLinkState == LinkState::ConnectedData;
    for (int n = 1; n <= ClientCount(); ++n) {
        ClientEntry& e = *ClientAt(n);
        // Only entries with an open window take part; entries in any other state are left
        // untouched and never reported.
        if (e.State != kEntryWindowOpen && e.State != kEntryDestination) continue;
        const radio::Destination address{e.Mac[3], e.Mac[4], e.Mac[5]};
        // No destination set yet: no entry is it, whatever its address.
        const bool isDestination = dataMode && gRadioDestSet && address == gRadioDest;
        uint8_t state = e.State;
        // The two tests cover both directions; an entry already in its right state reaches the
        // skip below and is not listed as changed.
        if (e.State == kEntryDestination && !isDestination) state = kEntryWindowOpen;
        if (e.State == kEntryWindowOpen && isDestination) state = kEntryDestination;
        if (state == e.State) continue;
        e.State = state;
        changed.emplace_back(n, state);
    }
    return changed;
}

// ---- Connection dialogs ----

void EnumerateRadioPorts(std::vector<std::string>& list) {
    // Element 0 stays empty; a throw later on leaves the partial list that follows it.
    list.assign(1, std::string());
    try {
        PortGroups groups = PortGroupsFromMap(platform::PortMap());
        // Dropping the other-devices group keeps those ports out of the radio's list.
        groups.others.clear();
        BuildPortList(groups, list);
    } catch (const std::exception&) {
        // What was found so far stays.
    }
}

std::vector<std::string> RadioPortItems(const std::vector<std::string>& entries) {
    std::vector<std::string> items;
    for (int n = 1; n <= 16; ++n) {
        const std::string name = "COM" + std::to_string(n);
        const std::string prefix = name + " - ";
        std::string item = name;
        for (size_t i = 1; i < entries.size(); ++i) {
            // The trailing " - " keeps COM1 from matching an entry for COM10; entries[0] is
            // skipped as the empty element.
            if (entries[i].compare(0, prefix.size(), prefix) == 0) {
                item = entries[i];
                break;
            }
        }
        items.push_back(item);
    }
    return items;
}

int SelectRadioPortItem(const std::vector<std::string>& items, const std::string& port) {
    return SelectPortItem(items, port);
}

const std::vector<std::string>& RadioBaudItems() {
    static const std::vector<std::string> items{"9600", "19200", "28800", "38400", "57600", "115200"};
    return items;
}

// Index 3 is "38400" in RadioBaudItems, the fallback when baud matches no item.
int SelectRadioBaudItem(const std::string& baud) { return SelectBaudItem(RadioBaudItems(), baud, 3); }

ConnectLabels ConnectLabelsFor(int lineBreaks) {
    ConnectLabels l;
    l.port = "Port: " + Port;
    l.baud = "Baud: " + Baud;
    // The enabled text has always been spelt so.
    l.autoDisconnect = AutoDisconnect == "1" ? "Auto Disconnnect Enabled" : "Auto Disconnect Disabled";
    l.addressBook = "Address Book:";
    // Each break pushes the book's file title one line lower in the label.
    for (int i = 0; i < lineBreaks; ++i) l.addressBook += "\r\n";
    l.addressBook += FileTitle(AddressBook);
    return l;
}

} // namespace multi
