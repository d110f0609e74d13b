// Windows-1252: the table, and refusal of characters it cannot hold.
#include <gtest/gtest.h>

#include "platform/Cp1252.h"

namespace cp1252_test {

using namespace platform;

TEST(Cp1252, EveryByteSurvivesARoundTrip) {
    for (int b = 0; b < 256; ++b) {
        std::string one(1, static_cast<char>(b));
        auto back = Utf8ToCp1252(Cp1252ToUtf8(one));
        ASSERT_TRUE(back.has_value()) << b;
        EXPECT_EQ(*back, one) << b;
    }
}

TEST(Cp1252, EncodesAndRefuses) {
    struct Case {
        const char* utf8;
        bool ok;
        std::string bytes;
    } cases[] = {
        {"Abc", true, "Abc"},
        {"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F", true, "\xE4\xF6\xFC\xDF"}, // äöüß
        {"\xC2\xB0" "C", true, "\xB0" "C"},                             // °C
        {"\xE2\x82\xAC", true, "\x80"},                                   // euro sign
        {"\xE2\x80\x9C", true, "\x93"},                                   // left double quote
        {"\xCE\xA9", false, ""},                                          // Greek omega
        {"\xE4\xB8\xAD", false, ""},                                      // CJK
        {"\xC3", false, ""},                                              // truncated UTF-8
        {"\xF0\x9F\x98\x80", false, ""},                                  // emoji
    };
    for (const auto& c : cases) {
        auto r = Utf8ToCp1252(c.utf8);
        EXPECT_EQ(r.has_value(), c.ok) << c.utf8;
        if (c.ok && r) {
            EXPECT_EQ(*r, c.bytes);
        }
    }
}

TEST(Cp1252, WellFormedUtf8) {
    struct Case {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain ASCII", true},
        {"90\xC2\xB0", true},                // degree sign
        {"\xE2\x82\xAC", true},              // euro sign
        {"\xF0\x9F\x98\x80", true},          // emoji
        {"\xF4\x8F\xBF\xBF", true},          // U+10FFFF
        {"90\xB0", false},                   // Windows-1252 degree sign
        {"\xC3", false},                     // cut short
        {"\xE2\x82", false},                 // cut short
        {"\xC0\xAF", false},                 // overlong "/"
        {"\xE0\x80\xAF", false},             // overlong "/"
        {"\xF0\x80\x80\xAF", false},         // overlong "/"
        {"\xED\xA0\x80", false},             // a surrogate
        {"\xF4\x90\x80\x80", false},         // beyond U+10FFFF
        {"\xF8\x88\x80\x80\x80", false},     // five bytes
        {"\x80", false},                     // a lone continuation byte
        {"\xC3\x28", false},                 // no continuation byte
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

// Files that are Windows-1252 by rule but may have been saved as UTF-8.
TEST(Cp1252, TextFilesInEitherEncoding) {
    const std::string mark = "\xEF\xBB\xBF";
    struct Case {
        const char* what;
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {"ASCII", "[V90] \"V-notch\"", "[V90] \"V-notch\""},
        {"Windows-1252", "90\xB0 \xE9t\xE9", "90\xC2\xB0 \xC3\xA9t\xC3\xA9"},
        {"UTF-8", "90\xC2\xB0 \xC3\xA9t\xC3\xA9", "90\xC2\xB0 \xC3\xA9t\xC3\xA9"},
        {"UTF-8 beyond Windows-1252 is kept", "\xCE\xA9 \xE4\xB8\xAD", "\xCE\xA9 \xE4\xB8\xAD"},
        {"mark and ASCII", mark + "[V90]", "[V90]"},
        {"mark and UTF-8", mark + "90\xC2\xB0", "90\xC2\xB0"},
        {"mark and Windows-1252 bytes after it", mark + "90\xB0", "90\xC2\xB0"},
        {"mark alone", mark, ""},
        {"a mark later on is text", "a" + mark, "a" + mark},
        {"a mark cut short is Windows-1252", "\xEF\xBB", "\xC3\xAF\xC2\xBB"},
        {"an overlong form is Windows-1252", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"a surrogate is Windows-1252", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        {"UTF-8 and Windows-1252 mixed is Windows-1252", "\xC2\xB0 \xB0", "\xC3\x82\xC2\xB0 \xC2\xB0"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TextFileToUtf8(c.bytes), c.utf8) << c.what;
    EXPECT_EQ(WithoutUtf8Mark(mark + "x"), "x");
    EXPECT_EQ(WithoutUtf8Mark("x" + mark), "x" + mark);
    EXPECT_EQ(WithoutUtf8Mark("\xEF\xBB"), "\xEF\xBB");
    // Every byte of a Windows-1252 file that is no UTF-8 keeps its character.
    for (int b = 0x80; b < 256; ++b) {
        const std::string one = "a" + std::string(1, static_cast<char>(b)) + "z";
        EXPECT_EQ(TextFileToUtf8(one), Cp1252ToUtf8(one)) << b;
    }
}

}  // namespace cp1252_test
