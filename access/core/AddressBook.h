#pragma once
// The multi-logger program's address book: its remote loggers ("client
// radios") by name, radio channel and six-byte radio address, in memory and
// in the book file.
//
// The book file is Windows-1252 text, one line per entry and an empty line
// at the end, each ended by CR LF:
//   "Pump station 3", 1A, 00409D2F31C7
// The reader ends a line at CR, CR LF or LF; it skips lines that do not
// start with a double quote and drops lines too short to hold an address.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace multi {

// The display state of an entry, which is also its icon in the client list.
inline constexpr uint8_t kEntryNoWindow = 2;
inline constexpr uint8_t kEntryWindowOpen = 3;
inline constexpr uint8_t kEntryDestination = 4; // window open, the radio's destination

// One address-book entry; copied by value when entries move.
struct ClientEntry {
    std::string Name;            // UTF-8
    uint8_t Channel = 0;         // radio channel (the dialogs take 0x00..0x37)
    std::array<uint8_t, 6> Mac{}; // the radio's address; bytes 3..5 are its address on the air
    int WindowIndex = -1;        // slot of its client window, -1 for none
    uint8_t State = kEntryNoWindow;
};

// The address book in memory. Entries are numbered from 1 in list order:
// entry n is gClients[n - 1].
extern std::vector<ClientEntry> gClients;
// Entry n, or nullptr when there is none.
ClientEntry* ClientAt(int number);
int ClientCount();

// The path of the current book file (the stored setting "AddressBook"); ""
// for none.
extern std::string AddressBook;

// ---- Hexadecimal texts ----
// The low four bits of b as one upper-case digit; b is left holding them.
std::string NibbleToHex(uint8_t& b);
// Two upper-case digits, high nibble first.
std::string ByteToHex(uint8_t b);
// Twelve upper-case digits, no separators.
std::string MacToHex(const std::array<uint8_t, 6>& mac);
// Reads up to maxDigits (at most 15) hexadecimal digits. The text is trimmed of blanks
// and upper-cased in the caller's variable. False for an empty or too long
// text, or at the first character that is not a digit (value then holds
// what the digits before it gave).
bool HexToValue(std::string& text, int maxDigits, long& value);

// ---- The book file ----
enum class BookError {
    None,
    Missing,     // no file at the path
    NotRegular,  // a directory, device, pipe, ...
    TooBig,      // larger than kMaxBookBytes
    Unreadable,  // no access, or a read error
    Utf16,       // saved as UTF-16: read byte by byte, no line would be an entry
    BadName,     // a name that the file cannot hold (see WritableClientName)
    WriteFailed, // the file could not be written whole; the old one is kept
};
const char* BookErrorText(BookError e);

// A book file larger than this is refused unread.
inline constexpr std::size_t kMaxBookBytes = 8u << 20;

// True when a name can be written to the book and reads back the same: it
// has a Windows-1252 code for every character and holds no double quote,
// carriage return or line feed (any of which would let the name end early
// and the rest of it be read as the channel, the address or a further
// entry), nor a zero byte (which no dialog takes, only a damaged book
// holds, and which at the start of a name makes the book read as one saved
// as UTF-16).
bool WritableClientName(std::string_view name);

// The line of an entry, without its line end (UTF-8).
std::string AddressBookLine(const ClientEntry& entry);
// An entry from one line (Windows-1252 bytes, without its line end); false
// when the line holds none. The entry has no window and state 2.
bool ParseAddressBookLine(std::string_view line, ClientEntry& entry);

// The entries of a book file. Missing, not a regular file, too big,
// unreadable or saved as UTF-16: an error and no entries.
BookError ReadAddressBook(const std::string& path, std::vector<ClientEntry>& entries);
// Writes the entries whole, or nothing: on an error the file at path is as
// it was, and *reason (when given) says why a write failed, in the
// system's words.
BookError WriteAddressBook(const std::string& path, const std::vector<ClientEntry>& entries,
                           std::string* reason = nullptr);

// gClients to and from the file. LoadAddressBook empties gClients first and
// leaves it empty on an error or for an empty path (which is no error).
BookError SaveAddressBook(const std::string& path, std::string* reason = nullptr);
BookError LoadAddressBook(const std::string& path);

// The file name of path without folder and extension ("/" and "\" both end
// a folder); "-- None --" for an empty path. A dot at the start of the name
// is no extension.
std::string FileTitle(std::string_view path);

// Exchanges entries a and b (numbers from 1; nothing happens when either is
// out of range) with their window slots and states; tells each window of
// the two entries its entry's new number.
void SwapEntries(int a, int b, const std::function<void(int windowIndex, int clientIndex)>& setClientIndex);

} // namespace multi
