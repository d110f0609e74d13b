// Sample times, record and live-sample decoding, the recent-sample buffer
// and the number texts that must read the same on every locale.
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "logger/LiveReadings.h"
#include "logger/Main.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "platform/LocaleInfo.h"

namespace samples_test {

namespace {

platform::LocaleFacts Locale(const std::string& pattern, char decimalPoint = '.') {
    platform::LocaleFacts f;
    f.languageId = 9;
    f.shortDatePattern = pattern;
    f.use24Hour = false;
    f.decimalPoint = decimalPoint;
    return f;
}

class WithLocale : public ::testing::Test {
protected:
    void SetUp() override { platform::InjectLocale(Locale("M/d/yyyy")); }
    void TearDown() override { platform::InjectLocale(std::nullopt); }
};

std::vector<uint8_t> Le32(uint32_t w) {
    return {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w >> 16),
            static_cast<uint8_t>(w >> 24)};
}

// ---- Timestamps ----

using TimestampTest = WithLocale;

TEST_F(TimestampTest, FieldsUnpackAsStored) {
    struct Case {
        std::vector<uint8_t> bytes;
        int second, minute, hour, day, months;
    };
    const Case cases[] = {
        {{0x00, 0x00, 0x00, 0x00}, 0, 0, 0, 0, 0},
        {{0x3B, 0x1E, 0x3B, 0x04}, 59, 56, 17, 29, 16},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 63, 63, 31, 31, 1023},
    };
    for (const Case& c : cases) {
        const auto t = UnpackTimestamp(c.bytes);
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(t->second, c.second);
        EXPECT_EQ(t->minute, c.minute);
        EXPECT_EQ(t->hour, c.hour);
        EXPECT_EQ(t->day, c.day);
        EXPECT_EQ(t->months, c.months);
        EXPECT_EQ(Le32(PackTimestamp(*t)), c.bytes) << "pack is the inverse of unpack";
    }
    const std::vector<uint8_t> three{1, 2, 3};
    EXPECT_FALSE(UnpackTimestamp(three).has_value());
}

TEST_F(TimestampTest, TimeTextRollsTheDateAndCutsTheYear) {
    struct Case {
        const char* pattern;
        SampleTimestamp t;  // second, minute, hour, day, months
        const char* text;
    };
    const Case cases[] = {
        // Day 0 of January 2000 is the last day of 1999; its own year is cut.
        {"M/d/yyyy", {0, 0, 0, 0, 0}, "12/31/99 00:00:00"},
        {"M/d/yyyy", {59, 56, 17, 29, 16}, "5/29/01 17:56:59"},
        // An erased record: April 2085, day 31 runs into May; the time as stored.
        {"M/d/yyyy", {63, 63, 31, 31, 1023}, "5/1/85 31:63:63"},
        {"MM/dd/yyyy", {9, 5, 7, 24, 12 * 10 + 11}, "12/24/10 07:05:09"},
        {"dd.MM.yyyy", {9, 5, 7, 24, 12 * 10 + 11}, "24.12.10 07:05:09"},
        // A locale whose short date does not end with the year keeps it.
        {"yyyy-MM-dd", {9, 5, 7, 24, 12 * 10 + 11}, "2010-12-24 07:05:09"},
        {"dd/MM/yy", {9, 5, 7, 24, 12 * 10 + 11}, "24/12/10 07:05:09"},
        // 30 February 2001 is 2 March; 31 November 2010 is 1 December.
        {"M/d/yyyy", {0, 0, 12, 30, 12 * 1 + 1}, "3/2/01 12:00:00"},
        {"M/d/yyyy", {0, 0, 0, 31, 12 * 10 + 10}, "12/1/10 00:00:00"},
        // Day 0 of January 2011 lies in 2010: the year shown is cut.
        {"M/d/yyyy", {1, 2, 3, 0, 12 * 11}, "12/31/10 03:02:01"},
        // A leap day.
        {"M/d/yyyy", {0, 0, 0, 29, 12 * 4 + 1}, "2/29/04 00:00:00"},
        {"M/d/yyyy", {0, 0, 0, 29, 12 * 5 + 1}, "3/1/05 00:00:00"},
    };
    for (const Case& c : cases) {
        platform::InjectLocale(Locale(c.pattern));
        EXPECT_EQ(SampleTimeText(c.t), c.text) << c.pattern;
    }
}

TEST_F(TimestampTest, LocaleChangeIsSeenBetweenEqualDates) {
    // Consecutive records share their date text; a new locale must not get
    // the old locale's text.
    const SampleTimestamp t{0, 0, 0, 24, 12 * 10 + 11};
    EXPECT_EQ(SampleTimeText(t), "12/24/10 00:00:00");
    platform::InjectLocale(Locale("dd.MM.yyyy"));
    EXPECT_EQ(SampleTimeText(t), "24.12.10 00:00:00");
}

// ---- Records ----

using DecodeRecordTest = WithLocale;

TEST_F(DecodeRecordTest, DecodesTimeAndValuesAtAPosition) {
    // Two records of 3 analog and 1 pulse channel, the second at byte 12.
    const std::vector<uint8_t> buffer{
        0x3B, 0x1E, 0x3B, 0x04, 0x01, 0x00, 0xFF, 0xFF, 0x34, 0x12, 0x00, 0x80,
        0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40, 0x00,
    };
    ASSERT_EQ(LoggerRecordSize(3, 1), 12u);
    DataPoint p;
    p.Value.fill(77);
    ASSERT_TRUE(DecodeRecord(buffer, 0, 4, p));
    EXPECT_EQ(p.TimeText, "5/29/01 17:56:59");
    EXPECT_EQ(p.Value[0], 1);
    EXPECT_EQ(p.Value[1], 65535);
    EXPECT_EQ(p.Value[2], 0x1234);
    EXPECT_EQ(p.Value[3], 0x8000);
    for (std::size_t i = 4; i < 10; ++i) EXPECT_EQ(p.Value[i], 77) << "value " << i << " keeps what it held";

    ASSERT_TRUE(DecodeRecord(buffer, 12, 4, p));
    EXPECT_EQ(p.TimeText, "12/31/99 00:00:00");
    EXPECT_EQ(p.Value[0], 0x10);
    EXPECT_EQ(p.Value[3], 0x40);
}

TEST_F(DecodeRecordTest, ErasedRecordDecodes) {
    const std::vector<uint8_t> erased(LoggerRecordSize(8, 2), 0xFF);
    DataPoint p;
    ASSERT_TRUE(DecodeRecord(erased, 0, 10, p));
    EXPECT_EQ(p.TimeText, "5/1/85 31:63:63");
    for (int32_t v : p.Value) EXPECT_EQ(v, 65535);
}

TEST_F(DecodeRecordTest, CountsAndPositionsOutsideTheBufferFailCleanly) {
    const std::vector<uint8_t> buffer(24, 0x11);
    struct Case {
        std::size_t position;
        int n;
        bool ok;
    };
    const Case cases[] = {
        {0, 0, true},     // the time alone
        {0, 10, true},    // a whole sample reply
        {0, 11, false},   // more values than a DataPoint holds
        {0, -1, false},
        {20, 0, true},    // a time that ends at the buffer's end
        {20, 1, false},   // a value past the end
        {12, 4, true},
        {13, 4, false},   // the last value cut in half
        {24, 0, false},   // no room for the time
        {1000, 1, false},
        {static_cast<std::size_t>(-1), 1, false},  // a negative position from the caller
    };
    for (const Case& c : cases) {
        DataPoint p;
        p.TimeText = "old";
        p.Value.fill(5);
        EXPECT_EQ(DecodeRecord(buffer, c.position, c.n, p), c.ok) << c.position << "," << c.n;
        if (!c.ok) {
            EXPECT_EQ(p.TimeText, "") << "a failed decode leaves no half-filled sample";
            for (int32_t v : p.Value) EXPECT_EQ(v, -1);
        } else {
            EXPECT_FALSE(p.TimeText.empty());
        }
    }
}

// ---- Live sample replies ----

std::vector<uint8_t> SampleReply() {
    // Slots hold 100 + slot number; pulse counts 1000 and 2000.
    std::vector<uint8_t> r(kSampleReplySize, 0);
    for (int slot = 0; slot < 8; ++slot) r[static_cast<std::size_t>(4 + 2 * slot)] = static_cast<uint8_t>(100 + slot);
    r[20] = 1000 & 0xFF;
    r[21] = 1000 >> 8;
    r[22] = 2000 & 0xFF;
    r[23] = 2000 >> 8;
    return r;
}

TEST_F(DecodeRecordTest, CompactionPutsTheLastInputAtTheLastChannel) {
    for (int n = 1; n <= 8; ++n) {
        std::vector<uint8_t> reply = SampleReply();
        ASSERT_TRUE(CompactSampleReply(reply, n)) << n;
        DataPoint p;
        ASSERT_TRUE(DecodeRecord(reply, 0, kSampleReplyValues, p));
        // The last connected channel reads slot 7; with one channel slot 0 stays.
        const int expectedLast = n == 1 ? 100 : 107;
        EXPECT_EQ(p.Value[static_cast<std::size_t>(n - 1)], expectedLast) << n;
        for (int ch = 0; ch < n - 1; ++ch) EXPECT_EQ(p.Value[static_cast<std::size_t>(ch)], 100 + ch);
        EXPECT_EQ(p.Value[8], 1000) << "pulse 1 stays in its slot with " << n << " channels";
        EXPECT_EQ(p.Value[9], 2000);
    }
}

TEST_F(DecodeRecordTest, CompactionRefusesImpossibleCounts) {
    for (int n : {0, 9, -1, 255}) {
        std::vector<uint8_t> reply = SampleReply();
        EXPECT_FALSE(CompactSampleReply(reply, n)) << n;
        EXPECT_EQ(reply, SampleReply()) << "the reply is left as it is";
    }
    std::vector<uint8_t> shortReply(23, 0);
    EXPECT_FALSE(CompactSampleReply(shortReply, 3));

    NumAnalogChannels = 3;
    std::vector<uint8_t> reply = SampleReply();
    ASSERT_TRUE(CompactSampleReply(reply));
    EXPECT_EQ(reply[8], 107) << "the connected logger's count is used";
    NumAnalogChannels = 8;
}

// ---- The recent samples ----

TEST(RecentSamplesTest, SixthSampleDropsTheOldest) {
    NumAnalogChannels = 8;
    gRecentCount = 0;
    int shown = 0;
    SetReadingsObserver([&](ReadingsChange what) {
        if (what == ReadingsChange::Readings) ++shown;
    });
    for (int i = 1; i <= 6; ++i) {
        DataPoint p;
        p.TimeText = "t" + std::to_string(i);
        p.Value[0] = i;
        AddSample(p);
        EXPECT_EQ(gRecentCount, i < 5 ? i : 5);
        EXPECT_EQ(shown, i) << "every sample is shown";
    }
    SetReadingsObserver({});
    for (std::size_t row = 0; row < 5; ++row) {
        EXPECT_EQ(gRecentSamples[row].Value[0], static_cast<int>(6 - row)) << "row " << row;
        EXPECT_EQ(gRecentSamples[row].TimeText, "t" + std::to_string(6 - row));
    }
    gRecentCount = 0;
}

// ---- Number texts ----

TEST(NumberTextTest, FormatValueRoundsHalvesToEven) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {-2.5, 0, "-2"},
        {0.5, 0, "0"},
        {1.5, 0, "2"},
        {0.125, 2, "0.12"},
        {0.375, 2, "0.38"},
        {-1.25, 1, "-1.2"},
        {2.675, 2, "2.67"},  // 2.67499999... in binary
        {3.14159, 9, "3.141590"},
        {3.14159, 6, "3.141590"},
        {7, -1, "7"},
        {7, 0, "7"},
        {-0.001, 2, "0.00"},
        {-0.0, 1, "0.0"},
        {-0.4, 0, "0"},
        {-0.6, 0, "-1"},
        {50.000763, 2, "50.00"},
        {100, 2, "100.00"},
        {1234567.891, 2, "1234567.89"},
        {-999999, 3, "-999999.000"},
        {1e20, 0, "100000000000000000000"},
        {1e-7, 6, "0.000000"},
        {0.0000005, 6, "0.000000"},  // below half of the last place in binary
        {0.0000015, 6, "0.000002"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatValue(c.value, c.decimals), c.text) << c.value << " @" << c.decimals;
    // The largest double still has a text.
    EXPECT_EQ(FormatValue(-1.7976931348623157e308, 6).size(), 1u + 309u + 7u);
}

// The number a FormatValue text shows, made without the text, is the
// number std::from_chars reads from the text: at exact halves of the last
// decimal (which go to even), a hair either side of them (where the product
// with the power of ten rounds onto the half), negatives that show as zero,
// values past where a double holds halves, and values that are no number.
TEST(NumberTextTest, FormattedNumberIsTheNumberTheTextShows) {
    std::vector<std::pair<double, int>> cases = {
        {2.5, 0},     {3.5, 0},     {-2.5, 0},   {0.125, 2},  {0.375, 2},   {-1.25, 1},  {2.675, 2},
        {1.005, 2},   {-0.001, 2},  {-0.0, 1},   {-0.4, 0},   {-0.6, 0},    {50.000763, 2}, {3.14159, 9},
        {7, -1},      {1e20, 0},    {-1e20, 6},  {1e-7, 6},   {0.0000005, 6}, {0.0000015, 6},
        {4503599627370495.5, 0}, {4503599627370497.0, 1}, {-1.7976931348623157e308, 6},
        {std::nan(""), 2}, {INFINITY, 1}, {-INFINITY, 0}, {5e-324, 6},
    };
    // m / 2^(d+1) with m odd ends in a 5 at decimal d + 1: a half at d.
    for (int d = 0; d <= 6; ++d) {
        for (int m = -4001; m <= 4001; m += 2) {
            const double half = std::ldexp(static_cast<double>(m), -(d + 1)) * (m % 3 == 0 ? 1 : 1024);
            cases.emplace_back(half, d);
            cases.emplace_back(std::nextafter(half, INFINITY), d);
            cases.emplace_back(std::nextafter(half, -INFINITY), d);
        }
    }
    // Readings as the list shows them: scaled counts, decimals 0 to 6.
    std::mt19937 rng(11);
    for (int i = 0; i < 200000; ++i) {
        const int d = static_cast<int>(rng() % 7);
        const double raw = static_cast<double>(rng() % 65536);
        const double value = -50 + raw * (150.0 / 65535.0) * (i % 2 == 0 ? 1 : 0.001);
        cases.emplace_back(value, d);
    }
    int checked = 0;
    for (const auto& [value, decimals] : cases) {
        const std::string text = FormatValue(value, decimals);
        double shown = std::nan("");
        const char* end = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(text.data(), end, shown);
        if (ec != std::errc() || ptr != end || !std::isfinite(shown)) shown = std::nan("");
        const double got = FormattedNumber(value, decimals);
        if (std::isnan(shown)) {
            EXPECT_TRUE(std::isnan(got)) << text;
        } else {
            EXPECT_EQ(got, shown) << std::hexfloat << value << " @" << decimals << " \"" << text << '"';
            EXPECT_EQ(std::signbit(got), std::signbit(shown)) << text;
        }
        ++checked;
    }
    EXPECT_GT(checked, 200000);
}

TEST(NumberTextTest, TextsDoNotFollowTheCLocale) {
    // Qt takes the C locale from the environment; a German one must not
    // bring a decimal comma into shown or stored numbers. (Where de_DE is not
    // installed only the injected locale facts differ.)
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    platform::InjectLocale(Locale("dd.MM.yyyy", ','));
    EXPECT_EQ(FormatValue(1.25, 2), "1.25");
    EXPECT_EQ(FormatInvariant(1.25), "1.25");
    std::string text = "1.25";
    EXPECT_EQ(ValInvariant(text), 1.25);
    std::setlocale(LC_ALL, saved.c_str());
    platform::InjectLocale(std::nullopt);
}

TEST(NumberTextTest, FormatInvariantGivesTheShortestText) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1.5, "1.5"},
        {-2.25, "-2.25"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.3"},  // 15 digits hide the binary noise
        {1.0 / 3, "0.333333333333333"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {-0.000015, "-1.5E-05"},
        {123456789012345, "123456789012345"},
        {1e15, "1E+15"},
        {1.5e20, "1.5E+20"},
        {999999, "999999"},
        {10.9653, "10.9653"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatInvariant(c.value), c.text);
}

TEST(NumberTextTest, InvariantTextReadsBackToTheSameValue) {
    // Numbers of up to 15 significant digits come back exactly.
    for (double v : {0.1, -2.5, 123.456, 29.91, 1e-5, 1.5e-300, 9.87654321012345e200, 123456789012345.0, -0.0001}) {
        std::string text = FormatInvariant(v);
        EXPECT_EQ(ValInvariant(text), v) << text;
    }
    // A value decoded from a settings image (divided by ten digit by digit)
    // may lie an ulp beside the nearest double of its text; through a setup
    // file it still programs the same image pattern.
    for (int sign : {0, 1}) {
        for (int e = 0; e < 8; ++e) {
            for (int32_t m = 0; m <= 999999; m += 997) {
                const double v = DecodeDecimal24(m | e << 20 | sign << 23);
                std::string text = FormatInvariant(v);
                const double back = ValInvariant(text);
                ASSERT_EQ(EncodeDecimal24(back), EncodeDecimal24(v)) << text;
                ASSERT_LE(std::fabs(back - v), std::fabs(v) * 1e-15) << text;
            }
        }
    }
}

TEST(NumberTextTest, ValInvariantReadsTheLeadingNumber) {
    struct Case {
        const char* text;
        double value;
        const char* after;  // the caller's text afterwards
    };
    const Case cases[] = {
        {"1,5", 1.5, "1.5"},
        {"", 0, ""},
        {"abc", 0, "abc"},
        {"12abc", 12, "12abc"},
        {" 12 34", 1234, " 12 34"},
        {"\t3\n", 3, "\t3\n"},
        {"-3.5e2x", -350, "-3.5e2x"},
        {"1E-05", 1e-5, "1E-05"},
        {"1e", 1, "1e"},
        {"1e+", 1, "1e+"},
        {"+.5", 0.5, "+.5"},
        {"-", 0, "-"},
        {".", 0, "."},
        {"1.2.3", 1.2, "1.2.3"},
        {"12,345.6", 12.345, "12.345.6"},
        {"- 7", -7, "- 7"},
        {"1e999", 0, "1e999"},   // beyond the double range
        {"-1e999", 0, "-1e999"},
        {"0x10", 0, "0x10"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(ValInvariant(text), c.value) << c.text;
        EXPECT_EQ(text, c.after);
    }
}

TEST(NumberTextTest, LeadingNumberKnowsWhenItOverflows) {
    struct L {
        const char* text;
        bool ok;
        double value;
    };
    const L cases[] = {{"12.5 kg", true, 12.5},  {"1,5", true, 1},       {"abc", true, 0},     {"", true, 0},
                       {"1 2", true, 12},        {"-3e2x", true, -300},  {"1e400", false, 0},  {"-1e400", false, 0},
                       {"1e-400", true, 0},      {"0.00001e-400", true, 0}, {"123456e304", false, 0},
                       {"1.7e308", true, 1.7e308}};
    for (const L& c : cases) {
        SCOPED_TRACE(c.text);
        double v = -1;
        EXPECT_EQ(LeadingNumberChecked(c.text, v), c.ok);
        EXPECT_EQ(v, c.value);
    }
}

TEST(NumberTextTest, TryParseLongFollowsTheLocaleAndRoundsHalvesToEven) {
    struct Case {
        char point;
        const char* text;
        bool ok;
        int32_t value;
    };
    const Case cases[] = {
        {'.', "12.6", true, 13},
        {'.', "", false, 0},
        {'.', "   ", false, 0},
        {'.', "  -42  ", true, -42},
        {'.', "+7", true, 7},
        {'.', "2.5", true, 2},
        {'.', "3.5", true, 4},
        {'.', "-2.5", true, -2},
        {'.', "-3.5", true, -4},
        {'.', "2.50001", true, 3},
        {'.', "0.5000000000000000000001", true, 1},  // exact, not through a double
        {'.', "2.4999999999999999999", true, 2},
        {'.', ".5", true, 0},
        {'.', "5.", true, 5},
        {'.', ".", false, 0},
        {'.', "12,6", false, 0},
        {'.', "1e3", false, 0},
        {'.', "abc", false, 0},
        {'.', "1 2", false, 0},
        {'.', "- 5", false, 0},
        {'.', "1.2.3", false, 0},
        {'.', "0000000000000000000012", true, 12},
        {'.', "2147483647", true, 2147483647},
        {'.', "2147483648", false, 0},
        {'.', "-2147483648", true, INT32_MIN},
        {'.', "-2147483649", false, 0},
        {'.', "2147483646.5", true, 2147483646},
        {'.', "2147483647.5", false, 0},  // rounds to 2^31
        {'.', "99999999999999999999", false, 0},
        {',', "12,6", true, 13},
        {',', "12.6", false, 0},
        {',', "-0,5", true, 0},
    };
    for (const Case& c : cases) {
        platform::InjectLocale(Locale("M/d/yyyy", c.point));
        int32_t v = 99;
        EXPECT_EQ(TryParseLong(c.text, v), c.ok) << "'" << c.text << "' with " << c.point;
        EXPECT_EQ(v, c.value) << "'" << c.text << "' with " << c.point;
    }
    platform::InjectLocale(std::nullopt);
}

TEST(NumberTextTest, ClockStampIsTheLoggerClockForm) {
    EXPECT_EQ(ClockStamp(2011, 3, 7, 14, 5, 0), "03/07/11 14:05:00");
    EXPECT_EQ(ClockStamp(2000, 12, 31, 0, 0, 0), "12/31/00 00:00:00");
    EXPECT_EQ(ClockStamp(1999, 1, 1, 23, 59, 59), "01/01/99 23:59:59");

    const std::string now = NowStamp();
    EXPECT_TRUE(std::regex_match(now, std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d)"))) << now;
    ClockFields f;
    ASSERT_TRUE(ParseClockText(now, f)) << "the clock command takes the text: " << now;
    EXPECT_GE(f.month, 1);
    EXPECT_LE(f.month, 12);
    EXPECT_LE(f.hour, 23);
}

TEST(NumberTextTest, AppFolderHoldsThisProgram) {
    const std::string folder = AppFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '/');
    // The running program, whatever the test program holding this test is
    // called.
    const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe");
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + self.filename().string())) << folder;
    EXPECT_EQ(std::filesystem::canonical(folder), self.parent_path()) << folder;
}

} // namespace

}  // namespace samples_test
