/*
 * Holds the address book in memory as gClients, numbered from 1, and turns entries into the book
 * file's Windows-1252 lines and back. Writing builds each line with the hexadecimal helpers,
 * converts it to Windows-1252 and hands the whole text to one safe-file write. Reading loads the
 * file within kMaxBookBytes, splits it into lines and keeps each line the parser accepts.
 * LoadAddressBook replaces gClients only after a read succeeds, and SwapEntries keeps the windows'
 * entry numbers in step with the list.
 */
#include "access/core/AddressBook.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <utility>

#include "builds/flow/FlowFiles.h"
#include "platform/Cp1252.h"
#include "platform/SafeFile.h"
#include "platform/TextHelpers.h"
#include "platform/WholeFile.h"

namespace multi {

std::vector<ClientEntry> gClients;
std::string AddressBook;

// The pointer goes into gClients itself, so it stays valid only until the vector is resized or
// reassigned, as LoadAddressBook does.
ClientEntry* ClientAt(int number) {
    if (number < 1 || number > ClientCount()) return nullptr;
    return &gClients[static_cast<size_t>(number - 1)];
}

int ClientCount() { return static_cast<int>(gClients.size()); }

// ---- Hexadecimal texts ----

std::string NibbleToHex(uint8_t& b) {
    // Masking through the reference keeps the index inside the 16-character table, which lets
    // ByteToHex pass the unshifted byte as its low digit.
    b &= 0x0F;
    return std::string(1, "0123456789ABCDEF"[b]);
}

std::string ByteToHex(uint8_t b) {
    // Example: 0x9D gives high 0x09 and low 0x9D, which NibbleToHex masks to 0x0D, so the text is
    // "9D".
    uint8_t high = static_cast<uint8_t>(b >> 4), low = b;
    return NibbleToHex(high) + NibbleToHex(low);
}

std::string MacToHex(const std::array<uint8_t, 6>& mac) {
    std::string s;
    for (uint8_t b : mac) s += ByteToHex(b);
    return s;
}

bool HexToValue(std::string& text, int maxDigits, long& value) {
    value = 0;
    // The caller's string is rewritten here, which is why HexPair works on a copy of its pair.
    text = UpperAscii(TrimBlanks(text));
    // More than 15 digits would not fit the value.
    const int digits = std::clamp(maxDigits, 0, 15);
    // A negative maxDigits clamps to 0, and then every text is refused.
    if (text.empty() || text.size() > static_cast<size_t>(digits)) return false;
    for (char c : text) {
        // Example: " 1a" becomes "1A", and the loop gives 1*16 + 10 = 26.
        if (c >= '0' && c <= '9') value = value * 16 + (c - '0');
        else if (c >= 'A' && c <= 'F') value = value * 16 + (c - 'A' + 10);
        else return false;
    }
    return true;
}

// ---- The book file ----

const char* BookErrorText(BookError e) {
    switch (e) {
    case BookError::None: return "no error";
    case BookError::Missing: return "the file does not exist";
    case BookError::NotRegular: return "not a regular file";
    case BookError::TooBig: return "the file is too big for an address book";
    case BookError::Unreadable: return "the file cannot be read";
    case BookError::Utf16: return "the file is saved as UTF-16; save it as ANSI";
    case BookError::BadName: return "a client name holds a character the address book cannot store";
    case BookError::WriteFailed: return "the file could not be written";
    }
    // Reached only for a value outside the listed enumerators.
    return "?";
}

bool WritableClientName(std::string_view name) {
    // The explicit length 4 keeps the zero byte in the set; without it the literal would end at
    // that zero.
    if (name.find_first_of(std::string_view("\"\r\n\0", 4)) != std::string_view::npos) return false;
    return platform::IsCp1252Encodable(name);
}

std::string AddressBookLine(const ClientEntry& entry) {
    // Example: name Pump, channel 0x1A and address 00 40 9D 2F 31 C7 give "Pump", 1A,
    // 00409D2F31C7.
    return "\"" + entry.Name + "\", " + ByteToHex(entry.Channel) + ", " + MacToHex(entry.Mac);
}

namespace {

// One pair of characters as a hexadecimal byte; what the valid digits at
// its start give (the result of HexToValue does not matter here).
uint8_t HexPair(std::string_view pair) {
    // On a non-digit the value keeps what the digits before it gave: "1G" gives 1 and "G1" gives
    // 0.
    std::string text(pair);
    long value = 0;
    HexToValue(text, 2, value);
    return static_cast<uint8_t>(value);
}

} // namespace

bool ParseAddressBookLine(std::string_view line, ClientEntry& entry) {
    // a. Blanks around the line go; it must start with a double quote.
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    const size_t n = line.size();
    // Only spaces are trimmed, so a line that starts with a tab is no entry either.
    if (n == 0 || line[0] != '"') return false;
    // b. The name runs to the next double quote; the line's last character
    // never belongs to it.
    size_t i = 1;
    while (i + 1 < n && line[i] != '"') ++i;
    // Without a closing quote the loop stops at the last character, and the name is everything
    // between the opening quote and that character.
    std::string_view name = line.substr(1, i - 1);
    // c. Past the closing quote and any commas and blanks.
    ++i;
    while (i + 1 < n && (line[i] == ',' || line[i] == ' ')) ++i;
    // d. Two characters of channel.
    uint8_t channel = 0;
    // With fewer than two characters left the channel stays 0. i still moves on by two, past n, so
    // the address check refuses the line.
    if (i + 2 <= n) channel = HexPair(line.substr(i, 2));
    i += 2;
    // e. Commas and blanks again.
    while (i < n && (line[i] == ',' || line[i] == ' ')) ++i;
    // f. Twelve characters of address; anything after them is ignored.
    if (i > n || n - i < 12) return false;
    // i > n guards the unsigned subtraction. The entry is built in a local and moved in only on
    // success, so a refused line leaves the caller's entry untouched.
    ClientEntry e;
    e.Name = platform::Cp1252ToUtf8(name);
    e.Channel = channel;
    for (size_t k = 0; k < 6; ++k) e.Mac[k] = HexPair(line.substr(i + 2 * k, 2));
    entry = std::move(e);
    return true;
}

BookError ReadAddressBook(const std::string& path, std::vector<ClientEntry>& entries) {
    entries.clear();
    std::string bytes;
    // Regular files only, refused unopened otherwise, and held to a size.
    switch (platform::ReadTextFile(path, bytes, kMaxBookBytes)) {
    // The list is emptied before the read, so every error returns with no entries.
    case platform::FileReadError::None: break;
    case platform::FileReadError::Missing: return BookError::Missing;
    case platform::FileReadError::NotRegular: return BookError::NotRegular;
    case platform::FileReadError::TooLarge: return BookError::TooBig;
    case platform::FileReadError::ReadError: return BookError::Unreadable;
    case platform::FileReadError::Utf16: return BookError::Utf16;
    }
    // Lines that do not parse are dropped without notice; the result is None even when no line was
    // an entry.
    flow::ForEachLine(bytes, [&](std::string_view line) {
        ClientEntry e;
        if (ParseAddressBookLine(line, e)) entries.push_back(std::move(e));
    });
    return BookError::None;
}

BookError WriteAddressBook(const std::string& path, const std::vector<ClientEntry>& entries, std::string* reason) {
    std::string bytes;
    for (const auto& e : entries) {
        // Checked before any byte is written: one bad name fails the whole write, and the file is
        // left as it was.
        if (!WritableClientName(e.Name)) return BookError::BadName;
        auto line = platform::Utf8ToCp1252(AddressBookLine(e));
        if (!line) return BookError::BadName;
        bytes += *line;
        bytes += "\r\n";
    }
    // This last CR LF gives the empty line that ends the book; an empty list writes only that.
    bytes += "\r\n";
    // Any result other than Written becomes WriteFailed.
    return platform::WriteSafeFile(QString::fromStdString(path), bytes, reason) == platform::SafeWrite::Written
               ? BookError::None
               : BookError::WriteFailed;
}

BookError SaveAddressBook(const std::string& path, std::string* reason) {
    return WriteAddressBook(path, gClients, reason);
}

BookError LoadAddressBook(const std::string& path) {
    // Cleared before the path is looked at, so an empty path also leaves the book empty.
    gClients.clear();
    if (path.empty()) return BookError::None;
    std::vector<ClientEntry> entries;
    BookError e = ReadAddressBook(path, entries);
    // A failed read leaves gClients empty rather than half filled.
    if (e == BookError::None) gClients = std::move(entries);
    return e;
}

std::string FileTitle(std::string_view path) {
    if (path.empty()) return "-- None --";
    size_t slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    // Example: "C:\Books\north.abk" gives "north", "a.b.c" gives "a.b", and ".abk" stays whole
    // because its dot is at index 0.
    if (dot != std::string_view::npos && dot >= 1) name = name.substr(0, dot);
    return std::string(name);
}

void SwapEntries(int a, int b, const std::function<void(int windowIndex, int clientIndex)>& setClientIndex) {
    ClientEntry* ea = ClientAt(a);
    ClientEntry* eb = ClientAt(b);
    if (!ea || !eb) return;
    // WindowIndex and State move with their entries. Example: entry 2 has its window in slot 0 and
    // entry 5 has none; after SwapEntries(2, 5) only setClientIndex(0, 5) is called.
    std::swap(*ea, *eb);
    if (!setClientIndex) return;
    if (ea->WindowIndex != -1) setClientIndex(ea->WindowIndex, a);
    if (eb->WindowIndex != -1) setClientIndex(eb->WindowIndex, b);
}

} // namespace multi
