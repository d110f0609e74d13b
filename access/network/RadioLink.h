#pragma once
// The multi-logger program's link: one radio modem on a serial port (the
// server radio) in front of many remote loggers. In data mode the radio
// passes the logger frames to the one client radio it addresses; in command
// mode it takes commands for itself. This module keeps the link state,
// speaks the radio's command mode, routes the radio to an address-book entry
// before each logger exchange (SelectClient), and holds this program's
// versions of the port, the tick wait and the frame exchange, which fail at
// once while another frame or radio exchange runs (gCommBusy).
//
// The radio addressing procedures report a failed radio exchange or a
// missing connection in a message box themselves (ShowLinkMessage); every
// other procedure only returns its result.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "access/core/AddressBook.h"
#include "logger/RadioProtocol.h"

namespace multi {

enum class LinkState : uint8_t {
    Disconnected = 0,     // the serial port is closed
    Connecting = 1,       // the port is open; the radio's mode is not known
    ConnectedData = 2,    // the server radio is in data mode
    ConnectedCommand = 3, // the server radio is in command mode
};

// The status box's text and colour of a state.
const char* LinkStateText(LinkState state);
struct Rgb {
    int red, green, blue;
};
Rgb LinkStateColour(LinkState state);

// ---- Link state, for the whole run ----
extern LinkState gLinkState;      // Disconnected at start-up
extern LinkState gShownLinkState; // what the status box shows
// A frame or radio exchange is running: a second one fails at once, and the
// main window refuses to close.
extern bool gCommBusy;
// The main window is closing: waits for input end at once.
extern bool gShuttingDown;
// Ticks left before the idle disconnect; every wait sets kIdleTicks; 0: no
// count-down yet.
extern int gIdleTicks;
inline constexpr int kIdleTicks = 3000;
// The reply time-out of this program (gCommTimeout), in ticks.
inline constexpr int kCommTimeout = 8;

// What was last set in the server radio; 255 (each byte) for nothing yet.
// The radio keeps them itself, so they outlive a closed port. Whether a
// value was set is kept apart from the value, so that a channel 0xFF or a
// destination FF FF FF read from an address book is still set.
inline constexpr uint8_t kNoChannel = 255;
extern uint8_t gRadioChannel;
extern radio::Destination gRadioDest;
extern bool gRadioChannelSet;
extern bool gRadioDestSet;
// Nothing set yet: at start-up, and when the radio's settings are no longer
// known.
void ForgetRadioSettings();
// The server radio's system id, read at connect time.
extern uint8_t gSystemId;

// The server radio's line as stored in the per-user settings ("Port" and
// "Baud"): "Com1" form, baud text.
extern std::string Port;
extern std::string Baud;
// What the main window's port box shows: "COM" and the number last opened.
extern std::string gComPortText;

// The port number in a "Com1" text: the number from its fourth character
// on; 0 when there is none.
int PortNumberOfSetting(std::string_view port);

// ---- This program's versions of the replaceable link procedures ----
// Opens COMn with DTR on (no RTS, no handshaking), or keeps an equal open
// port; the input is cleared either way.
bool OpenPort(int port, const std::string& settings);
// Sets gIdleTicks and gTickCount, then keeps the event queue running until
// count bytes are waiting or ticks ticks have passed; a wait for bytes also
// ends when gShuttingDown is set. count = 0 makes it a plain delay.
void WaitForInput(int ticks, int count);
// The frame exchange of the core, under the link-busy guard.
bool SendFrame(const std::vector<uint8_t>& payload, int retries);
bool ReceiveFrame(std::vector<uint8_t>& payload);

// ---- The server radio's command mode ----
// Up to three attempts at "AT+++"; when the radio seems to be in command
// mode already, "ATO" in between. Leaves gLinkState 3 on success, 1 after
// three failures. Neither tests nor sets gCommBusy.
bool EnterCommandMode();
// Back to data mode; the reply stays unread. Always true.
bool ExitCommandMode();
// The system id, or 255 when no proper reply came.
uint8_t ReadSystemId();

// The addressing commands: each runs under gCommBusy, enters command mode
// when needed and stays there. A failed exchange (no command mode, no reply
// or a wrong one) is the radio failure: the port is closed, gLinkState
// becomes Disconnected, the remembered channel and destination are
// forgotten, and the message kServerRadioError is shown. A reply that ends
// before the bytes the check reads fails silently: the port and gLinkState
// stay as they are and only the remembered channel and destination are
// forgotten (the signal strength takes such a reply as a wrong one). While
// the link is disconnected or busy they fail at once; only SetRadioChannel
// says so.
bool SetRadioChannel(uint8_t channel);
bool SetRadioDestination(const radio::Destination& destination);
// The raw strength of the last packet received; returns to data mode.
bool ReadSignalStrength(uint8_t& strength);

// Routes the radio to the entry's logger: reopens a port closed by the idle
// timer or Disconnect, sets channel and destination when they differ from
// the last ones set, and leaves the radio in data mode. True when it is
// there with the entry's channel and destination.
bool SelectClient(const ClientEntry& entry);

// The idle disconnect of the main window's first timer, run once a tick:
// closes the port kIdleTicks ticks after the last wait began, but never
// while a command (busy) or an exchange runs.
void IdleTick(bool busy);

// ---- Messages (fixed English) ----
inline constexpr const char* kServerRadioError = "Error: unable to communicate with server radio";
inline constexpr const char* kServerRadioErrorTitle = "Server Connection Error";
inline constexpr const char* kNotConnectedError =
    "Error: communications has not been established with the server radio modem.";
inline constexpr const char* kConnectErrorTitle = "Connect Error";
inline constexpr const char* kPortInUseError =
    "Error opening port.  If this port exists, it \r\nmay be in use by another application.";

// Shows a message box of the link (style: the usual button and icon bits).
// Defined by the program's window layer; tests answer it from a script.
void ShowLinkMessage(const std::string& prompt, long style, const std::string& title);

} // namespace multi
