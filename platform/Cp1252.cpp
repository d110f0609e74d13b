/*
 * Converts text between Windows-1252 bytes and UTF-8, checks UTF-8, spots UTF-16 text and turns
 * the bytes of a text file into UTF-8. The table maps each byte to its code point, and
 * UnicodeToCp1252 inverts it one code point at a time. Utf8ToCp1252 walks the input with
 * NextCodePoint and maps each code point back through that inverse, while Cp1252ToUtf8 encodes
 * each table entry as UTF-8. TextFileToUtf8 strips a leading mark, runs the stricter CheckUtf8 and
 * falls back to Windows-1252 when the bytes do not pass.
 */
#include "platform/Cp1252.h"

namespace platform {

// The five bytes that Windows-1252 leaves unassigned (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) map to the control characters of the same value, so that every byte
// read from a logger or a file survives a round trip.
const char16_t kCp1252ToUnicode[256] = {
    0x0000, 0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007,
    0x0008, 0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x000E, 0x000F,
    0x0010, 0x0011, 0x0012, 0x0013, 0x0014, 0x0015, 0x0016, 0x0017,
    0x0018, 0x0019, 0x001A, 0x001B, 0x001C, 0x001D, 0x001E, 0x001F,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x007F,
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF};

// The table is the identity below 0x80 and from 0xA0 to 0xFF, so only the 32 entries from 0x80 to
// 0x9F are searched; code point 0x80 itself is in none of them and gives nullopt, as does U+0100.
std::optional<uint8_t> UnicodeToCp1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<uint8_t>(cp);
    for (int b = 0x80; b < 0xA0; ++b)
        if (kCp1252ToUnicode[b] == cp) return static_cast<uint8_t>(b);
    return std::nullopt;
}

// Decodes one sequence at i and advances i only on success; the length comes from the lead byte's
// high bits. For C3 A9 the length is 2 and the code point is (0x03 << 6) | 0x29 = 0xE9.
static bool NextCodePoint(std::string_view s, size_t& i, char32_t& cp) {
    auto u = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = u(i);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // A continuation byte or an invalid lead gives length 0, and a sequence cut off by the end of
    // s is refused before any byte past it is read.
    if (len == 0 || i + static_cast<size_t>(len) > s.size()) return false;
    cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len; ++k) {
        unsigned char d = u(i + static_cast<size_t>(k));
        if ((d & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (d & 0x3F);
    }
    i += static_cast<size_t>(len);
    return true;
}

// All or nothing: the first bad sequence or unmappable code point returns nullopt with no partial
// text, and empty input gives an empty string. The reserve is enough because each code point
// becomes one byte.
std::optional<std::string> Utf8ToCp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp;
        if (!NextCodePoint(utf8, i, cp)) return std::nullopt;
        auto b = UnicodeToCp1252(cp);
        if (!b) return std::nullopt;
        out.push_back(static_cast<char>(*b));
    }
    return out;
}

// Every table value is below 0x10000, so each byte becomes one to three UTF-8 bytes and this never
// fails. Byte 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        char32_t cp = kCp1252ToUnicode[static_cast<unsigned char>(ch)];
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// Builds the whole converted string only to discard it.
bool IsCp1252Encodable(std::string_view utf8) { return Utf8ToCp1252(utf8).has_value(); }

namespace {

// Checks the bytes as UTF-8; multiByte tells whether any character took
// more than one byte.
bool CheckUtf8(std::string_view s, bool& multiByte) {
    // Stays false for empty or pure ASCII input, which TextFileToUtf8 relies on.
    multiByte = false;
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte sets the length and the range of the second byte,
        // which rules out overlong forms, surrogates and code points past
        // U+10FFFF.
        size_t len = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // Checks the remaining length before s[i + 1] is read; a lone C3 at the end leaves 1 < 2
        // bytes and fails.
        if (s.size() - i < len) return false;
        const auto second = static_cast<unsigned char>(s[i + 1]);
        if (second < low || second > high) return false;
        for (size_t k = 2; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        multiByte = true;
        i += len;
    }
    return true;
}

} // namespace

// Removes at most one mark, and only when all three bytes lead the input; a shorter input just
// compares a shorter prefix.
std::string_view WithoutUtf8Mark(std::string_view bytes) {
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    if (bytes.substr(0, kMark.size()) == kMark) bytes.remove_prefix(kMark.size());
    return bytes;
}

bool IsValidUtf8(std::string_view bytes) {
    bool multiByte = false;
    return CheckUtf8(bytes, multiByte);
}

// Judges from the first two bytes only. "A\0" and "\0A" count as UTF-16, while "AB" and "\0\0" do
// not, since zero is not counted as ASCII here.
bool IsUtf16Text(std::string_view bytes) {
    if (bytes.size() < 2) return false;
    const std::string_view start = bytes.substr(0, 2);
    if (start == "\xFF\xFE" || start == "\xFE\xFF") return true;
    // One byte zero, the other an ASCII character.
    const auto ascii = [](char c) { return c > '\0' && static_cast<unsigned char>(c) < 0x80; };
    return (start[0] == '\0' && ascii(start[1])) || (start[1] == '\0' && ascii(start[0]));
}

// Valid UTF-8 is kept only if it was marked or holds a multi-byte character. Pure ASCII goes
// through Cp1252ToUtf8 unchanged, and invalid bytes are read as Windows-1252, so "caf\xE9" becomes
// "caf" C3 A9.
std::string TextFileToUtf8(std::string_view bytes) {
    const std::string_view text = WithoutUtf8Mark(bytes);
    const bool marked = text.size() != bytes.size();
    bool multiByte = false;
    if (CheckUtf8(text, multiByte) && (marked || multiByte)) return std::string(text);
    return Cp1252ToUtf8(text);
}

} // namespace platform
