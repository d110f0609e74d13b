#pragma once
// The rules of the multi-logger program's main window that need no window:
// its per-user settings, what its first timer shows and enables, the list
// icons that follow the server radio's destination, and the connection
// dialogs' lists and texts.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "access/network/RadioLink.h"

namespace multi {

// ---- Per-user settings: application "Tavimo Access", section "Configuration" ----
inline constexpr const char* kAccessSettingsApp = "Tavimo Access";
inline constexpr const char* kAccessSettingsSection = "Configuration";

// "1" when the operator ticked "Disconnect if Idle for 5 minutes". The idle
// disconnect runs whatever it holds.
extern std::string AutoDisconnect;

// Reads Port ("Com1"), Baud ("38400"), AddressBook (emptied when no file is
// at its path), LastFilePath, LastFile0..LastFile3, AutoDisconnect and
// CSVDateTimeSingleColumn; absent keys take their defaults.
void LoadAccessSettings();
// The ten keys with their values, in the order they are stored.
std::vector<std::pair<std::string, std::string>> AccessSettingValues();
// Writes them in one write; false when it failed (the old file stays), with
// the reason in *reason when given.
bool SaveAccessSettings(std::string* reason = nullptr);

// What the add wizard proposes for a new entry: the channel and the first
// three address bytes of the book's first entry when the book is loaded at
// start-up (channel 0x10 for an empty book), then those of the last entry
// added.
extern uint8_t gDefaultChannel;
extern std::array<uint8_t, 3> gDefaultMacPrefix;
inline constexpr uint8_t kFirstDefaultChannel = 0x10;
// Sets them from the book (entry 1), as the start-up does.
void ProposeFromFirstEntry();

// ---- The first timer ----
// What the timer looks at.
struct ShellState {
    bool connected = false;    // gConnected
    int clientWindows = 0;     // gClientWindowCount
    int sampleMode = 0;        // gSampleMode
    LinkState link = LinkState::Disconnected;
    int listItems = 0;         // items of the client list
};

// What the window then shows.
struct ShellView {
    // txtSystemID, lblSystemID, txtComPort and lblComPort.
    bool serverBoxesEnabled = false;
    std::string connectCaption;      // cmdConnect: "Connect" / "Disconnect"
    // cmdSampleContinuously and the Auto Update menu item.
    bool samplingEnabled = false;
    bool autoUpdateChecked = false;
    std::string samplingCaption;     // "Sample Continuously", "Stop Sampling", "Stop Auto Update"
    bool samplingHighlighted = false; // yellow (240, 240, 0) instead of cmdGetSettings' colour
    // The other six buttons and the Get Sample, Clear History, Sync Time and
    // Restart Sampling items of the For All menu.
    bool commandsEnabled = false;
    // Edit, View and Delete of the Client menu and of the list's menu.
    bool listCommandsEnabled = false;
};
ShellView ShellViewFor(const ShellState& s);

inline constexpr int kHighlightRed = 240;
inline constexpr int kHighlightGreen = 240;
inline constexpr int kHighlightBlue = 0;

// Moves open entries between "window open" (3) and "the radio's
// destination" (4): in data mode an entry is 4 exactly when its address on
// the air is the destination last set; in any other state none is. Returns
// the entries changed (numbers from 1) with their new states.
std::vector<std::pair<int, uint8_t>> UpdateEntryStates();

// ---- Connection dialogs ----
// The server radio's port list: the port discovery without the scan of
// other USB devices (adapters on the FTDI driver, modems and attached
// ports), element 0 empty.
void EnumerateRadioPorts(std::vector<std::string>& list);
// The 16 items of the port box: for COM1..COM16 the first entry of that port
// ("COM5 - USB Serial Port"), else the plain name.
std::vector<std::string> RadioPortItems(const std::vector<std::string>& entries);
// The item whose port name equals port exactly (case counts), else 0.
int SelectRadioPortItem(const std::vector<std::string>& items, const std::string& port);
// The baud box and its selection: the item equal to baud, else "38400".
const std::vector<std::string>& RadioBaudItems();
int SelectRadioBaudItem(const std::string& baud);

// The four labels of the connect dialog.
struct ConnectLabels {
    std::string port, baud, autoDisconnect, addressBook;
};
// lineBreaks: after "Address Book:" (2 when the dialog loads, 1 after the
// settings dialog).
ConnectLabels ConnectLabelsFor(int lineBreaks);

inline constexpr const char* kConnectFailedText = "Error: unable to establish communication with server radio.";
inline constexpr const char* kConnectionRequiredText =
    "You will need to establish connection with the server radio before\r\n"
    "you can communicate with a remote logger.  Click the CONNECT button\r\n"
    "on the server radio status bar when you want to connect.";
inline constexpr const char* kConnectionRequiredTitle = "Connection Required";
inline constexpr const char* kBookNotFoundText = "Error: the address book path is not valid!";
inline constexpr const char* kBookNotFoundTitle = "Address Book Not Found";
inline constexpr const char* kBookChangedText =
    "The address book has changed.  Currently opened logger\r\nwindows will be closed.";
inline constexpr const char* kBookChangedTitle = "Address Book Changed";

// True when a regular file is at path.
bool IsBookFile(const std::string& path);

} // namespace multi
