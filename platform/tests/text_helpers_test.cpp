// The small text rules every layer shares.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/TextHelpers.h"

namespace text_helpers_test {

namespace {

// Each row holds one input and the result each trim should leave. The rows show three levels.
// TrimBlanks takes only spaces, so " 7\r\n" keeps its "\r\n" and "\t a\t " keeps both tabs.
// TrimSpacesAndTabs also takes tabs, giving "a" there, but stops at "\r". TrimWhiteSpace also
// takes "\r" and "\n", giving "7" and "COM3".
TEST(TextHelpers, EachTrimTakesOnlyItsOwnCharacters) {
    struct Case {
        // The three expected results, in the order the loop checks the trims.
        std::string_view text, blanks, spacesAndTabs, whiteSpace;
    } cases[] = {
        {"", "", "", ""},
        {"   ", "", "", ""},
        {" a b ", "a b", "a b", "a b"},
        {"\t a\t ", "\t a\t", "a", "a"},
        {" 7\r\n", "7\r\n", "7\r\n", "7"},
        {"\r\n \tCOM3 \t\r", "\r\n \tCOM3 \t\r", "\r\n \tCOM3 \t\r", "COM3"},
        {std::string_view("\0 x \0", 5), std::string_view("\0 x \0", 5), std::string_view("\0 x \0", 5),
         std::string_view("\0 x \0", 5)},
    };
    for (const Case& c : cases) {
        // The input names any failing row. It is built as a std::string so the five-character row
        // keeps its NULs, which no trim removes at either end.
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(TrimBlanks(c.text), c.blanks);
        EXPECT_EQ(TrimSpacesAndTabs(c.text), c.spacesAndTabs);
        EXPECT_EQ(TrimWhiteSpace(c.text), c.whiteSpace);
    }
}

// Only the ASCII letters change case. The bytes 0xE9 and 0xC9 pass through, while the 'z' after
// 0xE9 still becomes 'Z'; digits and punctuation stay as they are.
TEST(TextHelpers, CaseOfAsciiLettersOnly) {
    EXPECT_EQ(UpperAscii("com3 - Usb \xE9z"), "COM3 - USB \xE9Z");
    EXPECT_EQ(LowerAscii("-W8 Feet \xC9"), "-w8 feet \xC9");
    EXPECT_EQ(UpperAscii(""), "");
}

// ReadDigits reads at most "most" digits from "at", stores their value and moves "at" past them.
// On "2024-1" from 0, a count of 2 gives 20 with at 2 and a count of 4 gives 2024 with at 4. "7/"
// stops at the slash with at 1. With no digit at "at", as at a letter or at the end of the text,
// it returns false.
TEST(TextHelpers, ReadDigitsTakesAtMostItsCount) {
    const struct {
        const char* text;
        size_t from, most;
        bool read;
        int value;
        size_t after;
    } cases[] = {{"14:05", 0, 2, true, 14, 2}, {"14:05", 3, 2, true, 5, 5},  {"2024-1", 0, 2, true, 20, 2},
                 {"2024-1", 0, 4, true, 2024, 4}, {"7/", 0, 2, true, 7, 1}, {"a1", 0, 2, false, 0, 0},
                 {"12", 2, 2, false, 0, 2}};
    for (const auto& c : cases) {
        size_t at = c.from;
        // The value is checked only when the read succeeds, so the rows leave open what a failed
        // read does to it.
        int value = -1;
        EXPECT_EQ(ReadDigits(c.text, at, c.most, value), c.read) << c.text << " " << c.from;
        if (c.read) {
            EXPECT_EQ(value, c.value) << c.text;
        }
        // Every row checks the position, the failing ones too. The failing rows therefore show
        // that a failed read leaves "at" where it began.
        EXPECT_EQ(at, c.after) << c.text << " " << c.from;
    }
}

// TwoDigits pads one digit with a leading zero and never cuts: 5 gives "05" and 123 stays "123". A
// negative one-digit value is not padded, so -5 gives "-5".
TEST(TextHelpers, TwoDigitsAtLeast) {
    const struct {
        int value;
        const char* text;
    } cases[] = {{0, "00"}, {5, "05"}, {9, "09"}, {10, "10"}, {59, "59"}, {100, "100"}, {123, "123"}, {-5, "-5"}};
    for (const auto& c : cases) EXPECT_EQ(TwoDigits(c.value), c.text) << c.value;
}

// WholeNumberIn accepts one integer with at most one sign, with only spaces and tabs around it,
// and returns it only within lowest..highest inclusive; anything else gives nullopt. " \t+16 \t"
// gives 16, "32001" is one past 32000 and refused, and the 20-digit row is refused rather than
// wrapped.
TEST(TextHelpers, WholeNumberFillsTheTextButForBlanks) {
    const struct {
        const char* text;
        long lowest, highest;
        std::optional<long> value;
    } cases[] = {
        {"7", 1, 32000, 7},
        {" \t+16 \t", 1, 32000, 16},
        {"-3", -32768, 32767, -3},
        {"-3", 1, 32000, std::nullopt},      // below the range
        {"32000", 1, 32000, 32000},
        {"32001", 1, 32000, std::nullopt},
        {"99999999999999999999", -32768, 32767, std::nullopt},
        {"", 1, 32000, std::nullopt},
        {" + ", 1, 32000, std::nullopt},
        {"++7", 1, 32000, std::nullopt},
        {"8x", 1, 32000, std::nullopt},
        {"2.5", 1, 32000, std::nullopt},
        {"8 -d", 1, 32000, std::nullopt},     // the number must fill the text
        {"8\r\n", 1, 32000, std::nullopt},    // only spaces and tabs around it
    };
    for (const auto& c : cases) EXPECT_EQ(WholeNumberIn(c.text, c.lowest, c.highest), c.value) << '"' << c.text << '"';
    // WholeNumber16 takes -32768 after a blank but refuses 32768, one past the highest it accepts.
    EXPECT_EQ(WholeNumber16(" -32768"), -32768);
    EXPECT_EQ(WholeNumber16("32768"), std::nullopt);
}

} // namespace

}  // namespace text_helpers_test
