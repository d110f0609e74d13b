#pragma once
// Connect: the operator's connection choices that live for the whole run,
// and the rules of the connect dialog that need no window: the port and baud
// lists and their selections, the recent phone numbers and the modem command
// file.
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// ---- Shared state ----
// A logger answers on the open port: set only by the connect dialog, cleared
// by the main window when it disconnects.
extern bool gConnected;
extern std::string DirectPort;   // "COMn" last used for a direct line
extern std::string DirectBaud;   // its baud text
extern std::string ModemPort;    // the same for the modem
extern std::string ModemBaud;
extern std::array<std::string, 4> ModemNumber; // the four most recent numbers, newest first
extern std::string gPhoneNumber; // the number shown in the connect dialog
extern bool gUseModem;           // the modem was chosen last
extern std::string ModemInit;    // path of the modem command file
extern int UseModemInit;         // 1: use the command file, else 0
// The commands the dialler sends, in order: "ATZ", then the initialisation
// commands.
extern std::vector<std::string> gModemCommands;

// ---- Per-user settings (kLoggerSettingsApp, kLoggerSettingsSection of Localize.h) ----

// Reads the connection keys into the shared state (absent keys take their
// defaults: "Com1" and "38400" for both lines, no numbers, no command file)
// and sets gPhoneNumber to the newest number.
void LoadConnectionSettings();
// The connection keys with their values, in the order they are stored.
std::vector<std::pair<std::string, std::string>> ConnectionSettingValues();

// ---- Port and baud lists ----

// The port name of a list entry: trimmed, cut at the first blank after the
// first character, upper case ("COM3 - USB Serial Port" gives "COM3").
std::string ExtractPort(std::string_view s);

// The items of both port lists from the enumerated entries (element 0 empty,
// then "COMn - description"): for COM1..COM16 the first entry of that port,
// or the plain name for COM1..COM8 when there is none; then the ports above
// COM16 that have an entry, by number.
std::vector<std::string> ConnectPortItems(const std::vector<std::string>& entries);

// The baud rates offered for a direct line and for a modem.
const std::vector<std::string>& DirectBaudItems();
const std::vector<std::string>& ModemBaudItems();
inline constexpr int kDirectBaudFallback = 3; // "38400"
inline constexpr int kModemBaudFallback = 0;  // "9600"

// The item whose port name equals saved exactly, else 0.
int SelectPortItem(const std::vector<std::string>& items, const std::string& saved);
// The item equal to saved, else fallback.
int SelectBaudItem(const std::vector<std::string>& items, const std::string& saved, int fallback);

// The port number of a port name ("COM12" gives 12); 0 when it is none.
int PortNumberOf(const std::string& portName);

// ---- Phone numbers ----

// Puts number first in ModemNumber: moved up when it is among the first
// three, else the oldest is dropped.
void RememberPhoneNumber(const std::string& number);

// ---- Modem command file ----

inline constexpr int kMaxModemCommands = 256;

// A command file is a few lines; anything larger is refused unread.
inline constexpr long long kMaxModemCommandFileBytes = 1024 * 1024;

// The commands of a command file's text: per line (LF, CR LF and CR alike),
// trimmed of blanks (code 32 only) at both ends, the text before the first
// character of code 32 or less or ";", upper case; empty commands skipped
// (so a line that starts with a tab gives none); at most 256.
std::vector<std::string> ParseModemCommands(std::string_view text);

// Reads a command file (Windows-1252) into commands (UTF-8). False when it
// is no regular file, is larger than kMaxModemCommandFileBytes or cannot be
// read; commands then stay as they were. Lines after the 256th command are
// not taken; an overlong line keeps only its first characters.
bool ReadModemCommandFile(const std::string& path, std::vector<std::string>& commands);

// The commands of a command file's bytes as ReadModemCommandFile has read
// them (up to one byte past the limit): false, with commands as they were,
// when there are more than kMaxModemCommandFileBytes (the file grew while it
// was read).
bool ReadModemCommandBytes(std::string_view bytes, std::vector<std::string>& commands);

// The command list for one dial: "ATZ", then the file's commands, or
// "ATE1V1Q0" when no file is used (useFile false or path empty). False when
// the file is used but cannot be read.
bool BuildModemCommands(bool useFile, const std::string& path, std::vector<std::string>& commands);
