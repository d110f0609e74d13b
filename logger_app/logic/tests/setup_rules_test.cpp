// The setup editor's field rules and the transfer of the entries to and
// from the settings variables, without the window.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "logger/Localize.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "logger_app/logic/SetupRules.h"
#include "platform/LocaleInfo.h"

namespace setup_rules_test {

using namespace setup;

namespace {

// What a rule should make of a typed text: the field's text afterwards (and
// the list entry for list fields), or a refusal with its message (0: none).
struct Case {
    // The text handed to the rule, as a user would type it.
    const char* typed;
    bool accepted;
    // Expected field text afterwards; only compared when the case is accepted.
    const char* shown = "";
    // Expected list entry; -1 means no entry is selected, which is what rules without a list must
    // return.
    int index = -1;
    // Expected message id of a refusal; 0 where the rule refuses without a message.
    long message = 0;
};

// An accepted case. The index defaults to -1, so plain text fields need not name it.
Case Ok(const char* typed, const char* shown, int index = -1) { return {typed, true, shown, index, 0}; }
// A refused case; the shown text and index are ignored for refusals.
Case No(const char* typed, long message = 0) { return {typed, false, "", -1, message}; }

// Runs every case through one rule. The ASSERT on acceptance returns from Check on a mismatch, so
// the cases after a wrong acceptance are skipped. Text and index are compared only for accepted
// input, and the message only for a refusal.
void Check(const char* rule, RuleResult (*fn)(std::string_view), const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // Names the rule and the typed text in any failure, since one Check covers many cases.
        SCOPED_TRACE(std::string(rule) + " of \"" + c.typed + "\"");
        const RuleResult r = fn(c.typed);
        ASSERT_EQ(r.accepted, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(r.text, c.shown);
            EXPECT_EQ(r.index, c.index);
        } else {
            EXPECT_EQ(r.messageId, c.message);
        }
    }
}

// The locale with "." or "," as decimal separator for one test.
class LocaleScope {
public:
    // Injects locale facts with only the decimal point and the clock chosen; every other fact
    // keeps the LocaleFacts default.
    explicit LocaleScope(char point, bool use24Hour = true) {
        platform::LocaleFacts f;
        f.decimalPoint = point;
        f.use24Hour = use24Hour;
        platform::InjectLocale(f);
    }
    // Clears the injection with nullopt, so the next test does not inherit this separator.
    ~LocaleScope() { platform::InjectLocale(std::nullopt); }
};

// Both ends are trimmed and the result is cut to 32 characters. The 36-letter ASCII text keeps its
// first 32, and the 34 umlauts keep 32 whole ones even though each takes two bytes.
TEST(FieldRules, NameIsTrimmedAndCutTo32Characters) {
    Check("name", &NameRule,
          {Ok("  Pegel Süd  ", "Pegel Süd"), Ok("", ""), Ok("   ", ""),
           Ok("abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz012345"),
           // Characters, not bytes: 32 umlauts stay whole.
           Ok("ääääääääääääääääääääääääääääääääää", "ääääääääääääääääääääääääääääääää"),
           Ok(" inner  blanks stay ", "inner  blanks stay")});
}

// Same trimming with a nine-character limit: "Kubikmeter/h" (12 characters) becomes "Kubikmete",
// and a degree sign counts as one character.
TEST(FieldRules, UnitsAreTrimmedAndCutToNineCharacters) {
    Check("units", &UnitsRule,
          {Ok(" mA ", "mA"), Ok("Kubikmeter/h", "Kubikmete"), Ok("Temp.°C", "Temp.°C"), Ok("°°°°°°°°°°°", "°°°°°°°°°"),
           Ok("", "")});
}

// The entry index equals the whole value, and values above 60 become 60. Halves go to the even
// number: 2.5 gives 2, 3.5 gives 4. Negative, empty, non-numeric and too-large text is refused
// without a message, and so is "1,5" under a "." point.
TEST(FieldRules, WarmupSelectsItsListEntry) {
    LocaleScope locale('.');
    Check("warm-up", &WarmupRule,
          {Ok("5", "5", 5), Ok("0", "0", 0), Ok("60", "60", 60), Ok("90", "60", 60), Ok(" 7 ", "7", 7),
           Ok("2.5", "2", 2), Ok("3.5", "4", 4), No("-1"), No("abc"), No(""), No("1,5"), No("99999999999")});
}

// Values keep six significant digits, so 12.3456789 shows 12.3457. They are clamped to ±999999;
// 999999.5 stays 999999 rather than rounding up. Tiny values switch to exponent form, as in
// 1.23E-05. Reading stops at a comma, so "1,5" and "1,000.5" give 1. An underflow like 1e-400
// becomes 0, while an overflow like 1e400 is refused, and "-0" shows as "0".
TEST(FieldRules, EngineeringValuesShowWhatTheLoggerHolds) {
    LocaleScope locale('.');
    Check("engineering value", &EngineeringValueRule,
          {Ok("12.3456789", "12.3457"), Ok("1,5", "1"), Ok("2000000", "999999"), Ok("-2000000", "-999999"),
           Ok("1e6", "999999"), Ok("999999.5", "999999"), Ok("-1e6", "-999999"), Ok("0.000012345", "1.23E-05"),
           Ok(" 7 ", "7"), Ok("-0", "0"), Ok("1.5e2", "150"), Ok("+4.25", "4.25"), Ok(".5", "0.5"),
           Ok("1,000.5", "1"), Ok("1e-400", "0"), No("abc"), No(""), No("1e400"), No("1.2.3"), No("1,,5"),
           No("12 kg"), No("1e"), No(",5")});
}

TEST(FieldRules, EngineeringValuesUnderADecimalComma) {
    // The locale decides what counts as a number; the value is always read
    // with "." as the point.
    LocaleScope locale(',');
    // Under a comma locale "." passes as a grouping mark, yet reading still treats it as the
    // point: "1.5" stays 1.5, while "1,5" and "1.000,5" stop at the comma and give 1.
    Check("engineering value", &EngineeringValueRule,
          {Ok("1,5", "1"), Ok("1.5", "1.5"), Ok("1.000,5", "1"), No("1,5,5")});
}

TEST(FieldRules, RawCountsAreWholeNumbersUpTo65535) {
    LocaleScope locale('.');
    Check("raw count", &RawValueRule,
          {Ok("0", "0"), Ok("65535", "65535"), Ok("70000", "65535"), Ok("12.5", "12"), Ok("13.5", "14"),
           Ok(" 42 ", "42"), No("-1"), No("abc"), No(""), No("99999999999"), No("1e3")});
}

// Like the warm-up list: index equals the value, and anything above 6 selects 6.
TEST(FieldRules, DecimalPlacesSelectTheirListEntry) {
    LocaleScope locale('.');
    Check("decimal places", &PrecisionRule,
          {Ok("3", "3", 3), Ok("0", "0", 0), Ok("6", "6", 6), Ok("9", "6", 6), No("-1"), No("x"), No("")});
}

// Unlike the clamping rules, both refuse out-of-range input outright, each with its own message
// id. Interval 0 or 65536 gives 178, while a fraction such as 15.4 is cut to 15.
TEST(FieldRules, IntervalAndExceptionLevelWithTheirMessages) {
    LocaleScope locale('.');
    Check("interval", &IntervalRule,
          {Ok("1", "1"), Ok("65535", "65535"), Ok("15.4", "15"), No("", 178), No("0", 178), No("65536", 178),
           No("-5", 178), No("x", 178)});
    Check("exception level", &ExceptionRule,
          {Ok("0", "0"), Ok("65535", "65535"), No("", 179), No("-1", 179), No("65536", 179), No("abc", 179)});
}

// Unreadable or empty text becomes "0" instead of a refusal; readable values get the same rounding
// and clamping as engineering values.
TEST(FieldRules, ManualOxygenValuesNeverRefuse) {
    LocaleScope locale('.');
    Check("manual value", &ManualValueRule,
          {Ok("x", "0"), Ok("", "0"), Ok("1013.25", "1013.25"), Ok("12.3456789", "12.3457"), Ok("5e6", "999999")});
}

TEST(FieldRules, AlarmTimeOnBothClocks) {
    // A local copy of Check, because AlarmRule also takes the clock flag and returns no list
    // index.
    auto check = [](bool use24Hour, const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(use24Hour ? "24-hour" : "12-hour") + " alarm \"" + c.typed + "\"");
            const RuleResult r = AlarmRule(c.typed, use24Hour);
            ASSERT_EQ(r.accepted, c.accepted);
            if (c.accepted) EXPECT_EQ(r.text, c.shown);
            else EXPECT_EQ(r.messageId, c.message);
        }
    };
    // Missing minutes and seconds become 00, and each is padded to two digits. Unreadable parts
    // count as 0 and a fraction is cut: "6.5" gives 6:00:00. The hour is checked first (175), then
    // the minute (176), then the second (177), so "25:99:99" reports the hour and "7:99:99" the
    // minute.
    check(true, {Ok("7", "7:00:00"), Ok("7:5", "7:05:00"), Ok("0:30:00", "0:30:00"), Ok("23:59:59", "23:59:59"),
                 Ok("12:5:7", "12:05:07"), Ok("abc", "0:00:00"), Ok(" 8 : 15 ", "8:15:00"), Ok("6.5", "6:00:00"),
                 No("24", 175), No("-1", 175), No("23:60", 176), No("23:59:60", 177), No("25:99:99", 175),
                 No("7:99:99", 176), Ok("7:x", "7:00:00"), No("7:1:1e400", 177)});
    // On the 12-hour clock only hours 1 to 12 pass. Zero, 13 and unreadable text, which reads as
    // 0, are refused with 174, and a bad minute still gives 176.
    check(false, {Ok("7", "7:00:00"), Ok("12:05", "12:05:00"), Ok("1", "1:00:00"), No("0:30:00", 174),
                  No("13", 174), No("abc", 174), No("12:60", 176)});
}

// A leading sign, an exponent with digits, surrounding blanks and grouping marks before the point
// are all accepted. A number may not start with a grouping mark or the point alone, end in a point
// or bare exponent, or contain an inner blank. With a "." point a comma counts as grouping, so
// "1,5" passes.
TEST(FieldRules, LocaleNumbers) {
    struct N {
        const char* text;
        char point;
        bool numeric;
    };
    const N cases[] = {{"1", '.', true},     {"-1.5", '.', true},  {"1,234.5", '.', true}, {"1.5e3", '.', true},
                       {"  2  ", '.', true}, {"1,5", ',', true},   {"1.234,5", ',', true}, {"", '.', false},
                       {"-", '.', false},    {".", '.', false},    {"1e", '.', false},     {"e5", '.', false},
                       {"1 2", '.', false},  {"1.5.", '.', false}, {",1", '.', false},     {"1,5", '.', true}};
    for (const N& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" with " + c.point);
        EXPECT_EQ(IsLocaleNumeric(c.text, c.point), c.numeric);
    }
}

// ---- Conversions ----

TEST(AlarmTexts, TwelveHourClockShowsAmAndPm) {
    struct A {
        int hour, minute, second;
        const char* text;
        int amPm;
    };
    // Hour 0 shows as 12 A.M. and hour 12 as 12 P.M.; amPm 0 is A.M. and 1 is P.M., as 23:30:05
    // giving 11:30:05 with 1 shows.
    const A cases[] = {{0, 5, 0, "12:05:00", 0}, {12, 0, 0, "12:00:00", 1}, {13, 0, 0, "1:00:00", 1},
                       {11, 59, 59, "11:59:59", 0}, {23, 30, 5, "11:30:05", 1}};
    for (const A& c : cases) {
        SCOPED_TRACE(c.text);
        AlarmEntries a;
        // The afternoon mode is left at its default. The loop then reads the entries back and
        // expects the original 24-hour time.
        AlarmToEntries(c.hour, c.minute, c.second, false, a);
        EXPECT_EQ(a.time, c.text);
        EXPECT_EQ(a.amPm, c.amPm);
        int h = -1, m = -1, s = -1;
        ASSERT_TRUE(AlarmFromEntries(a, false, h, m, s));
        EXPECT_EQ(h, c.hour);
        EXPECT_EQ(m, c.minute);
        EXPECT_EQ(s, c.second);
    }
}

TEST(AlarmTexts, StoredHoursOfTwentyFourAndAbove) {
    struct A {
        int hour;
        AfternoonHours afternoon;
        const char* text;
        int amPm;
    };
    const A cases[] = {
        // The logger application's editor: every hour above 12 less 12.
        {24, AfternoonHours::AboveTwelve, "12:05:07", 1},
        {25, AfternoonHours::AboveTwelve, "13:05:07", 1},
        // The flow build's: 13 to 23 only; later hours as stored, with
        // "A.M.", and read back unchanged.
        {12, AfternoonHours::ThirteenTo23, "12:05:07", 1},
        {13, AfternoonHours::ThirteenTo23, "1:05:07", 1},
        {23, AfternoonHours::ThirteenTo23, "11:05:07", 1},
        {24, AfternoonHours::ThirteenTo23, "24:05:07", 0},
        {25, AfternoonHours::ThirteenTo23, "25:05:07", 0},
        {0, AfternoonHours::ThirteenTo23, "12:05:07", 0},
    };
    for (const A& c : cases) {
        SCOPED_TRACE(c.text);
        AlarmEntries a;
        // Only ThirteenTo23 is read back: under AboveTwelve, 24 shows as 12 P.M., which the test
        // above reads back as 12, not 24.
        AlarmToEntries(c.hour, 5, 7, false, a, c.afternoon);
        EXPECT_EQ(a.time, c.text);
        EXPECT_EQ(a.amPm, c.amPm);
        if (c.afternoon == AfternoonHours::ThirteenTo23) {
            int h = -1, m = -1, s = -1;
            ASSERT_TRUE(AlarmFromEntries(a, false, h, m, s));
            EXPECT_EQ(h, c.hour);
        }
    }
}

// A 24-hour conversion writes the time text only; amPm keeps its 1. Hour 0 shows unpadded as
// "0:05:00".
TEST(AlarmTexts, TwentyFourHourClockLeavesTheListAlone) {
    AlarmEntries a;
    a.amPm = 1;
    AlarmToEntries(0, 5, 0, true, a);
    EXPECT_EQ(a.time, "0:05:00");
    EXPECT_EQ(a.amPm, 1);
    a.time = "18:07";
    int h = 0, m = 0, s = 9;
    // "18:07" has no seconds, so s is overwritten with 0 rather than keeping 9.
    ASSERT_TRUE(AlarmFromEntries(a, true, h, m, s));
    EXPECT_EQ(h, 18);
    EXPECT_EQ(m, 7);
    EXPECT_EQ(s, 0);
    a.time = "1e20";
    // An hour too large to read makes the read-back fail instead of storing something.
    EXPECT_FALSE(AlarmFromEntries(a, true, h, m, s));
}

// Unit indexes run 0 seconds, 1 minutes, 2 hours, 3 days, and the text written back uses the
// singular for a count of 1. An empty text becomes "0" days, and an unmatched word such as
// "Minutes" with a capital also falls to days.
TEST(IntervalTexts, ToTheEntriesAndBack) {
    struct I {
        const char* stored;
        const char* count;
        int unit;
        const char* back;
    };
    const I cases[] = {{"1 minute", "1", 1, "1 minute"},     {"15 hours", "15", 2, "15 hours"},
                       {"1 day", "1", 3, "1 day"},           {"30 seconds", "30", 0, "30 seconds"},
                       {"1 second", "1", 0, "1 second"},     {"2 days", "2", 3, "2 days"},
                       {"", "0", 3, "0 days"},               {"5 Minutes", "5", 3, "5 days"}};
    for (const I& c : cases) {
        SCOPED_TRACE(c.stored);
        std::string count;
        int unit = -1;
        IntervalToEntries(c.stored, count, unit);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(unit, c.unit);
        EXPECT_EQ(IntervalFromEntries(count, unit), c.back);
    }
    EXPECT_EQ(IntervalFromEntries("1", 1), "1 minute");
    EXPECT_EQ(IntervalFromEntries("15", 2), "15 hours");
    EXPECT_EQ(IntervalFromEntries("7", -1), "7 days"); // no selection: days
}

// ---- The whole transfer ----

class SetupTransfer : public ::testing::Test {
protected:
    // Settings live in globals, so every test starts from the default locale, 8 analog and 2
    // digital channels, sample-on-demand supported and default settings.
    void SetUp() override {
        platform::InjectLocale(platform::LocaleFacts{});
        NumAnalogChannels = 8;
        NumDigitalChannels = 2;
        gSODSupported = true;
        SetDefaultSettings();
    }
    // Restores the channel counts, which some tests lower, because the globals outlive each test.
    void TearDown() override {
        platform::InjectLocale(std::nullopt);
        NumAnalogChannels = 8;
        NumDigitalChannels = 2;
    }

    // The encoded bytes of all settings. A failed encoding is recorded, but whatever was written
    // is still returned so comparisons can go on.
    static std::vector<uint8_t> Image() {
        std::vector<uint8_t> image;
        EXPECT_TRUE(EncodeSettings(image));
        return image;
    }

    // Settings as a logger might hold them, unlike the defaults.
    static void SomeSettings() {
        LoggerName = "Pegel Süd";
        SampleInterval = "15 minutes";
        SensorWarmupTime = 12;
        AlarmEnable = {1, 0};
        AlarmHour = {0, 18};
        AlarmMin = {5, 30};
        AlarmSec = {0, 59};
        // Low bits 2 select Fast and bit 0x80 the exception flag, as the entries test below
        // expects.
        LoggingStyle = 0x82;
        Deadband = 250;
        DataWrapAroundFlag = 0;
        FixedBaudRate = 3;
        EnableSOD = 1;
        AnalogEnable = {1, 0, 1, 1, 0, 1, 1, 1};
        EngUnits[0] = "mS/cm";
        // Index 9 is the second pulse channel's units: the arrays hold the eight analog channels
        // first, so DecPlaces[8] is the first pulse channel.
        EngUnits[9] = "Liter";
        // Passed through the 24-bit decimal encoding and back, so the variable already holds a
        // value the image can represent.
        UpperLimit[0] = DecodeDecimal24(EncodeDecimal24(200.5));
        LowerLimit[1] = -12.25;
        DisplayTop[7] = 12.5;
        DisplayBottom[6] = 0.000123;
        RawScaleUpper[3] = 40000;
        RawScaleLower[3] = 123;
        DecPlaces[2] = 4;
        DecPlaces[8] = 1;
        PulseUnit[1] = 0.25;
        DigitalEnable = {0, 1};
    }
};

TEST_F(SetupTransfer, ShowingAndReadingBackChangesNothing) {
    // Opening the editor and leaving it must not count as a change, on
    // either clock and for defaults as well as other settings.
    for (bool use24Hour : {true, false}) {
        for (bool some : {false, true}) {
            SCOPED_TRACE(std::string(use24Hour ? "24-hour, " : "12-hour, ") + (some ? "settings" : "defaults"));
            SetDefaultSettings();
            if (some) SomeSettings();
            // Encoding before and after lets the comparison cover every stored field, not just
            // those the test names.
            const auto before = Image();
            SetupEntries e;
            EXPECT_TRUE(SettingsToEntries(e, use24Hour));
            SetDefaultSettings(); // everything must come from the entries
            ASSERT_TRUE(EntriesToSettings(e, use24Hour));
            EXPECT_EQ(Image(), before);
        }
    }
}

TEST_F(SetupTransfer, EntriesOfTheSettings) {
    SomeSettings();
    SetupEntries e;
    // On the 12-hour clock hour 0 shows as 12:05:00 A.M. and 18 as 6:30:59 P.M.; "15 minutes"
    // splits into count 15 and unit 1.
    ASSERT_TRUE(SettingsToEntries(e, false));
    EXPECT_EQ(e.name, "Pegel Süd");
    EXPECT_EQ(e.warmup, 12);
    EXPECT_TRUE(e.alarm[0].enable);
    EXPECT_EQ(e.alarm[0].time, "12:05:00");
    EXPECT_EQ(e.alarm[0].amPm, 0);
    EXPECT_EQ(e.alarm[1].time, "6:30:59");
    EXPECT_EQ(e.alarm[1].amPm, 1);
    EXPECT_TRUE(e.exception);
    EXPECT_EQ(e.mode, SamplingMode::Fast);
    EXPECT_EQ(e.intervalCount, "15");
    EXPECT_EQ(e.intervalUnit, 1);
    EXPECT_EQ(e.deadband, "250");
    EXPECT_FALSE(e.wrap);
    EXPECT_EQ(e.baud, 3);
    EXPECT_TRUE(e.sod);
    EXPECT_EQ(e.analog[0].units, "mS/cm");
    EXPECT_EQ(e.analog[0].highEU, "200.5");
    EXPECT_EQ(e.analog[1].lowEU, "-12.25");
    EXPECT_FALSE(e.analog[1].enable);
    EXPECT_EQ(e.analog[3].highRaw, "40000");
    EXPECT_EQ(e.analog[3].lowRaw, "123");
    EXPECT_EQ(e.analog[6].bottom, "0.000123");
    EXPECT_EQ(e.analog[7].top, "12.5");
    EXPECT_EQ(e.analog[2].precision, 4);
    EXPECT_EQ(e.pulse[0].precision, 1);
    EXPECT_EQ(e.pulse[1].unit, "0.25");
    EXPECT_EQ(e.pulse[1].units, "Liter");
    EXPECT_TRUE(e.pulse[1].enable);
}

TEST_F(SetupTransfer, SamplingModes) {
    struct M {
        uint8_t style;
        SamplingMode mode;
        bool exception;
        uint8_t back;
    };
    // The low two bits pick the mode, and 3 reads as Logarithmic, so it comes back as 1. Bit 0x80
    // is the exception flag, so 131 (0x83) comes back as 129 (0x81). The bits of 0x7C are dropped
    // entirely.
    const M cases[] = {{0, SamplingMode::Periodic, false, 0},     {1, SamplingMode::Logarithmic, false, 1},
                       {2, SamplingMode::Fast, false, 2},         {3, SamplingMode::Logarithmic, false, 1},
                       {131, SamplingMode::Logarithmic, true, 129}, {0x7C, SamplingMode::Periodic, false, 0}};
    for (const M& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        LoggingStyle = c.style;
        SetupEntries e;
        SettingsToEntries(e, true);
        EXPECT_EQ(e.mode, c.mode);
        EXPECT_EQ(e.exception, c.exception);
        ASSERT_TRUE(EntriesToSettings(e, true));
        EXPECT_EQ(LoggingStyle, c.back);
    }
}

// Values an early control cannot take make SettingsToEntries report failure. From the first
// channel's decimal places on, out-of-range values give no failure. Either way the control shows
// the nearest entry.
TEST_F(SetupTransfer, ValuesTheFirstControlsCannotTakeShowAtTheNearestEntry) {
    struct V {
        const char* what;
        void (*set)();
        bool ok;
    };
    const V cases[] = {
        {"warm-up 90 s", [] { SensorWarmupTime = 90; }, false},
        {"baud-rate code 9", [] { FixedBaudRate = 9; }, false},
        {"sample-on-demand flag 3", [] { EnableSOD = 3; }, false},
        {"wrap flag 7", [] { DataWrapAroundFlag = 7; }, false},
        {"alarm flag 5", [] { AlarmEnable[1] = 5; }, false},
        {"channel 1 enable 4", [] { AnalogEnable[0] = 4; }, false},
        // From the first channel's decimal places on: no failure.
        {"channel 2 enable 4", [] { AnalogEnable[1] = 4; }, true},
        {"decimal places 9", [] { DecPlaces[0] = 9; }, true},
        {"pulse enable 3", [] { DigitalEnable[0] = 3; }, true},
        {"grey box 2", [] { EnableSOD = 2; }, true},
    };
    for (const V& c : cases) {
        SCOPED_TRACE(c.what);
        SetDefaultSettings();
        c.set();
        SetupEntries e;
        // Preset enable boxes let the test see that an enable value of 4 leaves the box as it was.
        e.analog[1].enable = true;
        e.pulse[0].enable = true;
        EXPECT_EQ(SettingsToEntries(e, true), c.ok);
    }
    SetDefaultSettings();
    SensorWarmupTime = 90;
    FixedBaudRate = 9;
    DecPlaces[0] = 9;
    AnalogEnable[1] = 4;
    SetupEntries e;
    e.analog[1].enable = true;
    SettingsToEntries(e, true);
    // The nearest entries: warm-up 90 shows 60, baud code 9 shows 6, and decimal places 9 show 6.
    EXPECT_EQ(e.warmup, 60);
    EXPECT_EQ(e.baud, 6);
    EXPECT_EQ(e.analog[0].precision, 6);
    EXPECT_TRUE(e.analog[1].enable); // kept: the box cannot take 4
}

TEST_F(SetupTransfer, AbsentChannelsAreNeitherShownNorReadBack) {
    // Only channels below these counts are transferred, in either direction.
    NumAnalogChannels = 3;
    NumDigitalChannels = 1;
    SetDefaultSettings();
    UpperLimit[5] = 55;
    PulseUnit[1] = 7;
    SetupEntries e;
    e.analog[5].highEU = "untouched";
    e.pulse[1].unit = "untouched";
    SettingsToEntries(e, true);
    EXPECT_EQ(e.analog[5].highEU, "untouched");
    EXPECT_EQ(e.pulse[1].unit, "untouched");
    EXPECT_EQ(e.analog[2].highEU, "24"); // the last channel measures the supply
    e.analog[5].highEU = "99";
    e.pulse[1].unit = "99";
    ASSERT_TRUE(EntriesToSettings(e, true));
    // Entries of the absent sixth analog and second pulse channel were not read back, so the
    // stored values survive.
    EXPECT_EQ(UpperLimit[5], 55);
    EXPECT_EQ(PulseUnit[1], 7);
}

// EntriesToSettings stores entries in order and stops at the first it cannot convert. Entries
// before the failure stay stored: the name, and the interval whose unit defaults to days. Entries
// after it are not applied.
TEST_F(SetupTransfer, AnEntryThatCannotBeConvertedEndsThePass) {
    SetupEntries e;
    SettingsToEntries(e, true);
    e.name = "Neu";
    e.intervalCount = "5";
    e.deadband = "1e20"; // beyond the variable's range
    e.wrap = false;      // comes after it
    ASSERT_EQ(DataWrapAroundFlag, 1);
    EXPECT_FALSE(EntriesToSettings(e, true));
    EXPECT_EQ(LoggerName, "Neu");
    EXPECT_EQ(SampleInterval, "5 days");
    EXPECT_EQ(Deadband, 0);
    EXPECT_EQ(DataWrapAroundFlag, 1);

    SetDefaultSettings();
    SettingsToEntries(e, true);
    e.analog[1].highEU = "50";
    // Channel 1's high value is stored before its empty decimal-places list fails, and channel 2
    // is never reached, so its default of 100 stays.
    e.analog[1].precision = -1; // a list without a selection
    e.analog[2].highEU = "60";
    EXPECT_FALSE(EntriesToSettings(e, true));
    EXPECT_EQ(UpperLimit[1], 50);
    EXPECT_EQ(UpperLimit[2], 100);

    SetDefaultSettings();
    SettingsToEntries(e, true);
    // An unselected warm-up entry fails as well.
    e.warmup = -1;
    EXPECT_FALSE(EntriesToSettings(e, true));
}

TEST_F(SetupTransfer, ValuesTheImageCannotHoldFailToEncode) {
    // The rules keep these out of the entries; read back without them, the
    // image refuses them instead of storing something else.
    SetupEntries e;
    SettingsToEntries(e, true);
    // 70000 goes past the raw-count rule, which would have clamped it. It reaches the variable,
    // and only encoding refuses it.
    e.analog[0].highRaw = "70000";
    ASSERT_TRUE(EntriesToSettings(e, true));
    std::vector<uint8_t> image;
    EXPECT_FALSE(EncodeSettings(image));
}

// Images count as equal only with the same size and every byte the same; a prefix in either order
// is unequal, and two empty images are equal.
TEST(SetupImages, EqualOnlyWithTheSameSizeAndBytes) {
    const std::vector<uint8_t> a{1, 2, 3}, b{1, 2, 3}, c{1, 2, 4}, d{1, 2};
    EXPECT_TRUE(ImagesEqual(a, b));
    EXPECT_FALSE(ImagesEqual(a, c));
    EXPECT_FALSE(ImagesEqual(a, d));
    EXPECT_FALSE(ImagesEqual(d, a));
    EXPECT_TRUE(ImagesEqual(std::vector<uint8_t>{}, std::vector<uint8_t>{}));
}

TEST(SetupLists, UnitsOfBothBuildsIntervalsAndBaudRates) {
    // The lists depend on the global Language. The test sets it to 9 for the texts below, switches
    // to 7 to get "Volt", and sets it back to 9 afterwards.
    Language = 9;
    // The oxygen list, with 23 entries, differs from the 16 general units; a few of its entries
    // are checked by position.
    const auto oxygen = AnalogUnitList(true);
    const auto general = AnalogUnitList(false);
    EXPECT_EQ(oxygen.size(), 23u);
    EXPECT_EQ(general, (std::vector<std::string>{"mA", "Volts", "mV", "Temp F", "Temp C", "degrees", "%", "Inches",
                                                 "Feet", "cm", "Meters", "NTU", "ppm", "uS", "MPH", "KPH"}));
    EXPECT_EQ(oxygen[12], "hPa");
    EXPECT_EQ(oxygen[13], "mbar");
    EXPECT_EQ(oxygen[15], "mg/L");
    EXPECT_EQ(oxygen[16], "%Sat");
    EXPECT_EQ(oxygen[18], "uS/cm");
    EXPECT_EQ(oxygen[19], "mS/cm");
    EXPECT_EQ(oxygen[20], "PSS");
    EXPECT_EQ(PulseUnitList(), (std::vector<std::string>{"Pulses", "Inches", "cm", "Cubic Ft", "Liters", "Gallons",
                                                         "Kgal"}));
    EXPECT_EQ(IntervalUnitList(), (std::vector<std::string>{"seconds", "minutes", "hours", "days"}));
    EXPECT_EQ(BaudRateList(), (std::vector<std::string>{"Auto Baud Rate", "Fixed 9600", "Fixed 19200", "Fixed 28800",
                                                        "Fixed 38400", "Fixed 57600", "Fixed 115200"}));
    Language = 7;
    EXPECT_EQ(AnalogUnitList(false)[1], "Volt");
    Language = 9;
}

} // namespace

}  // namespace setup_rules_test
