#pragma once
// Blanks around a text typed, stored or read from a file.
#include <string_view>

// The text without the blanks (only " ") at either end; tabs and other
// characters stay.
inline std::string_view TrimBlanks(std::string_view s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}
