#pragma once
// Small rules on plain text, one each, with an example. A blank is " " only
// (as the programs trim typed and stored texts); tabs, CR and LF count
// where a name says so.
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

// " " or a tab: IsSpaceOrTab('\t') is true, IsSpaceOrTab('\r') false.
constexpr bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

// " ", tab, CR or LF: IsWhiteSpace('\n') is true.
constexpr bool IsWhiteSpace(char c) { return IsSpaceOrTab(c) || c == '\r' || c == '\n'; }

// The text without the blanks (" " only) at either end; tabs stay:
// TrimBlanks("  a\t ") is "a\t".
inline std::string_view TrimBlanks(std::string_view s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The text without spaces and tabs at either end: TrimSpacesAndTabs("\t 7 ") is "7".
inline std::string_view TrimSpacesAndTabs(std::string_view s) {
    while (!s.empty() && IsSpaceOrTab(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpaceOrTab(s.back())) s.remove_suffix(1);
    return s;
}

// The text without white space at either end: TrimWhiteSpace(" FT232R\r\n") is "FT232R".
inline std::string_view TrimWhiteSpace(std::string_view s) {
    while (!s.empty() && IsWhiteSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsWhiteSpace(s.back())) s.remove_suffix(1);
    return s;
}

// ASCII letters in upper case, every other byte kept: UpperAscii("com3 é") is "COM3 é".
inline std::string UpperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// ASCII letters in lower case, every other byte kept: LowerAscii("-W8") is "-w8".
inline std::string LowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A number with at least two digits (a time field, Format "00"); wider
// numbers keep all theirs: TwoDigits(5) is "05", TwoDigits(123) "123".
inline std::string TwoDigits(int v) {
    std::string s = std::to_string(v);
    return v >= 0 && v < 10 ? "0" + s : s;
}

// Up to `most` digits at text[at] read as a number, `at` moved past them;
// false when none stands there: ReadDigits("14:05", at = 0, 2, v) is true
// with v 14 and at 2.
inline bool ReadDigits(std::string_view text, size_t& at, size_t most, int& value) {
    size_t n = 0;
    value = 0;
    while (at + n < text.size() && n < most && text[at + n] >= '0' && text[at + n] <= '9')
        value = value * 10 + (text[at + n++] - '0');
    at += n;
    return n > 0;
}

// The whole number lowest..highest that fills the text but for spaces and
// tabs around it, with an optional "+" or "-"; nothing for any other text:
// WholeNumberIn(" +7\t", -32768, 32767) is 7, WholeNumberIn("7.0", ...) nothing.
inline std::optional<long> WholeNumberIn(std::string_view text, long lowest, long highest) {
    text = TrimSpacesAndTabs(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    long v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || end != text.data() + text.size() || v < lowest || v > highest) return std::nullopt;
    return v;
}

// The same in the 16-bit range: WholeNumber16(" 7") is 7,
// WholeNumber16("40000") nothing.
inline std::optional<int> WholeNumber16(std::string_view text) {
    const auto v = WholeNumberIn(text, -32768, 32767);
    if (!v) return std::nullopt;
    return static_cast<int>(*v);
}
