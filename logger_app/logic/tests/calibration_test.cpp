// The calibration wizard without its window: the entry rule of its field,
// the line through the two calibration points, the raw count of a sample
// reply, and the wizard's steps and live raw count stepped tick by tick
// against a scripted exchange.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "logger/Localize.h"
#include "logger/Main.h"
#include "logger/config.h"
#include "logger_app/logic/Calibration.h"
#include "logger_app/logic/tests/CalibrationLine.h"
#include "platform/LocaleInfo.h"

namespace calibration_test {

using calibrate::Button;
using calibrate::CalibrationTexts;
using calibrate::Mode;
using calibrate::ReadingStatus;
using calibrate::ReadOutcome;
using calibrate::Refusal;
using calibrate::Wizard;

namespace {

platform::LocaleFacts LocaleWithPoint(char point) {
    platform::LocaleFacts f;
    f.decimalPoint = point;
    return f;
}

// Keeps the shared state the wizard reads and writes as a test found it.
class CalibrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::InjectLocale(LocaleWithPoint('.'));
        savedAnalog_ = NumAnalogChannels;
        savedLanguage_ = Language;
        NumAnalogChannels = 8;
        Language = 9;
        Wizard::SetTState(0);
    }
    void TearDown() override {
        platform::InjectLocale(std::nullopt);
        NumAnalogChannels = savedAnalog_;
        Language = savedLanguage_;
        Wizard::SetTState(0);
    }

private:
    uint8_t savedAnalog_ = 8;
    int savedLanguage_ = 9;
};

// A 24-byte sample reply whose analog slot i holds slots[i].
std::vector<uint8_t> SampleReply(const std::vector<int>& slots) {
    std::vector<uint8_t> r(kSampleReplySize, 0);
    r[0] = 0x3B; // a plausible time; the wizard does not look at it
    r[1] = 0x1E;
    r[2] = 0x3B;
    r[3] = 0x04;
    for (std::size_t i = 0; i < slots.size() && i < 10; ++i) {
        r[4 + 2 * i] = static_cast<uint8_t>(slots[i] & 0xFF);
        r[5 + 2 * i] = static_cast<uint8_t>(slots[i] >> 8 & 0xFF);
    }
    return r;
}

// The logger as a script: each read takes the next scripted answer (or the
// fallback), and a hook may run while a read "waits", as a button click or
// a timer tick would during a real wait.
class ScriptedExchange : public calibrate::SampleExchange {
public:
    struct Answer {
        ReadOutcome outcome = ReadOutcome::NoSample;
        std::vector<uint8_t> reply;
    };
    static Answer Raw(int value) { return {ReadOutcome::Sample, SampleReply(std::vector<int>(8, value))}; }

    void Trigger() override { log += 'T'; }
    ReadOutcome Read(std::vector<uint8_t>& reply) override {
        log += 'R';
        if (duringRead) {
            auto hook = std::move(duringRead);
            duringRead = nullptr;
            hook();
        }
        Answer a = fallback;
        if (!answers.empty()) {
            a = answers.front();
            answers.pop_front();
        }
        reply = a.reply;
        return a.outcome;
    }

    std::string log; // T for a trigger, R for a read, in order
    std::deque<Answer> answers;
    Answer fallback{};
    std::function<void()> duringRead;
};

// ---- The entry rule ----

TEST_F(CalibrationTest, EntryRuleAcceptsNormalisesOrRefuses) {
    struct Case {
        Mode mode;
        char point;
        const char* typed;
        Refusal refusal;
        const char* shown; // when accepted
    };
    const Case cases[] = {
        // Engineering values: strictly inside -1e6..1e6, shown as the logger holds them.
        {Mode::HighValue, '.', "12.3456789", Refusal::None, "12.3457"},
        {Mode::HighValue, '.', "999999.5", Refusal::None, "999999"},
        {Mode::LowValue, '.', "-999999.4", Refusal::None, "-999999"},
        {Mode::HighValue, '.', "1e5", Refusal::None, "100000"},
        {Mode::HighValue, '.', " 25 ", Refusal::None, "25"},
        {Mode::HighValue, '.', "-0", Refusal::None, "0"},
        {Mode::HighValue, '.', "10.96525", Refusal::None, "10.9653"},
        {Mode::HighValue, '.', "1,5", Refusal::None, "1"},   // "," groups digits, and ends the number
        {Mode::HighValue, ',', "1,5", Refusal::None, "1"},   // the point is always "."
        {Mode::HighValue, ',', "1.5", Refusal::None, "1.5"},
        {Mode::HighValue, '.', "1e-400", Refusal::None, "0"}, // too small for a double: 0
        {Mode::HighValue, '.', "1e6", Refusal::BadValue, ""},
        {Mode::LowValue, '.', "-1000000", Refusal::BadValue, ""},
        {Mode::HighValue, '.', "", Refusal::BadValue, ""},
        {Mode::HighValue, '.', "abc", Refusal::BadValue, ""},
        {Mode::HighValue, '.', "12abc", Refusal::BadValue, ""},
        {Mode::HighValue, '.', "1e400", Refusal::BadValue, ""},
        {Mode::HighValue, '.', "nan", Refusal::BadValue, ""},
        {Mode::HighValue, '.', "inf", Refusal::BadValue, ""},
        {Mode::HighValue, '.', "1e", Refusal::BadValue, ""},
        // Raw counts: whole numbers 0..65535, fractions rounded halves to even.
        {Mode::HighRaw, '.', "65535", Refusal::None, "65535"},
        {Mode::LowRaw, '.', "0", Refusal::None, "0"},
        {Mode::HighRaw, '.', " 7 ", Refusal::None, "7"},
        {Mode::HighRaw, '.', "12.6", Refusal::None, "13"},
        {Mode::HighRaw, '.', "12.5", Refusal::None, "12"},
        {Mode::HighRaw, '.', "13.5", Refusal::None, "14"},
        {Mode::HighRaw, ',', "12,6", Refusal::None, "13"},
        {Mode::HighRaw, ',', "12.6", Refusal::BadRawCount, ""},
        {Mode::HighRaw, '.', "70000", Refusal::BadRawCount, ""},
        {Mode::LowRaw, '.', "-1", Refusal::BadRawCount, ""},
        {Mode::LowRaw, '.', "", Refusal::BadRawCount, ""},
        {Mode::LowRaw, '.', "1e3", Refusal::BadRawCount, ""},
        {Mode::LowRaw, '.', "99999999999", Refusal::BadRawCount, ""},
    };
    for (const Case& c : cases) {
        platform::InjectLocale(LocaleWithPoint(c.point));
        const calibrate::EntryCheck r = calibrate::CheckEntry(c.mode, c.typed);
        EXPECT_EQ(r.refusal, c.refusal) << "mode " << static_cast<int>(c.mode) << " '" << c.typed << "'";
        if (c.refusal == Refusal::None) {
            EXPECT_EQ(r.text, c.shown) << "'" << c.typed << "'";
        }
    }
}

TEST_F(CalibrationTest, RefusalsNameTheirMessages) {
    EXPECT_EQ(calibrate::RefusalTextId(Refusal::BadValue), 186);
    EXPECT_EQ(calibrate::RefusalTextId(Refusal::BadRawCount), 185);
    EXPECT_EQ(calibrate::RefusalTextId(Refusal::None), 0);
}

// ---- The two-point line ----

TEST_F(CalibrationTest, LineThroughTwoPoints) {
    struct Case {
        CalibrationTexts texts;
        std::optional<double> gain;
        std::vector<std::pair<int64_t, double>> readings; // raw -> value
    };
    const double big = 1999998.0;
    const Case cases[] = {
        // An ordinary calibration, and extrapolation beyond its points.
        {{"100", "60000", "0", "1000"},
         100.0 / 59000,
         {{1000, 0}, {60000, 100}, {30500, 50}, {0, -100.0 / 59}, {65535, 100 + 5535 * 100.0 / 59000}}},
        // The widest span over the widest raw range.
        {{"999999", "65535", "-999999", "0"}, big / 65535, {{0, -999999}, {65535, 999999}}},
        // A falling sensor: the high value at the lower raw count.
        {{"100", "0", "0", "65535"}, -100.0 / 65535, {{0, 100}, {65535, 0}}},
        // The steepest line: one raw count apart.
        {{"999999", "1", "-999999", "0"}, big, {{0, -999999}, {1, 999999}, {65535, -999999 + 65535 * big}}},
        // Equal raw points: no gain, and every reading is the low value, never a division by zero.
        {{"100", "5000", "0", "5000"}, std::nullopt, {{0, 0}, {5000, 0}, {65535, 0}}},
        {{"999999", "0", "-999999", "0"}, std::nullopt, {{0, -999999}, {65535, -999999}}},
        // Values closer than 0.0001: the channel rule shows the high value.
        {{"0.0000001", "65535", "0", "0"}, 0.0000001 / 65535, {{0, 0.0000001}, {65535, 0.0000001}}},
        // Texts the fields would never hold still give a finite line.
        {{"abc", "70000", "", "-5"}, 0.0, {{0, 0}, {65535, 0}}},
    };
    for (const Case& c : cases) {
        const calibrate::CalibrationLine line = calibrate::LineOfTexts(c.texts);
        const std::optional<double> gain = calibrate::Gain(line);
        ASSERT_EQ(gain.has_value(), c.gain.has_value()) << c.texts.highEU << " " << c.texts.highRaw;
        if (gain) {
            EXPECT_DOUBLE_EQ(*gain, *c.gain) << c.texts.highEU << " " << c.texts.highRaw;
        }
        for (const auto& [raw, value] : c.readings) {
            const double v = calibrate::ValueAt(line, raw);
            EXPECT_TRUE(std::isfinite(v));
            EXPECT_NEAR(v, value, std::abs(value) * 1e-12 + 1e-9) << c.texts.highEU << " raw " << raw;
        }
    }
}

TEST_F(CalibrationTest, LineReadsTheTextsAsTheEditorDoes) {
    const calibrate::CalibrationLine line = calibrate::LineOfTexts({"12.5e1", "100.5", "-3,7", "70000"});
    EXPECT_EQ(line.highEU, 125);
    EXPECT_EQ(line.lowEU, -3); // the comma ends the number
    EXPECT_EQ(line.highRaw, 100); // halves to even
    EXPECT_EQ(line.lowRaw, 65535);
}

TEST_F(CalibrationTest, StoreWritesTheChannelOrNothing) {
    const std::array<double, 8> upper = UpperLimit, lower = LowerLimit;
    const std::array<int, 8> rawUpper = RawScaleUpper, rawLower = RawScaleLower;
    UpperLimit.fill(-1);
    LowerLimit.fill(-1);
    RawScaleUpper.fill(-1);
    RawScaleLower.fill(-1);

    EXPECT_TRUE(calibrate::StoreCalibration(2, {"100", "60000", "-2.5", "1000"}));
    EXPECT_EQ(UpperLimit[2], 100);
    EXPECT_EQ(LowerLimit[2], -2.5);
    EXPECT_EQ(RawScaleUpper[2], 60000);
    EXPECT_EQ(RawScaleLower[2], 1000);
    EXPECT_EQ(UpperLimit[1], -1);
    EXPECT_EQ(UpperLimit[3], -1);

    const CalibrationTexts refused[] = {
        {"100", "5000", "0", "5000"}, // equal raw points
        {"abc", "60000", "0", "1000"},
        {"100", "70000", "0", "1000"},
        {"1e6", "60000", "0", "1000"},
    };
    for (const CalibrationTexts& t : refused) {
        EXPECT_FALSE(calibrate::StoreCalibration(5, t)) << t.highEU << " " << t.highRaw;
        EXPECT_EQ(UpperLimit[5], -1);
        EXPECT_EQ(RawScaleLower[5], -1);
    }
    EXPECT_FALSE(calibrate::StoreCalibration(8, {"100", "60000", "0", "1000"}));
    EXPECT_FALSE(calibrate::StoreCalibration(-1, {"100", "60000", "0", "1000"}));

    UpperLimit = upper;
    LowerLimit = lower;
    RawScaleUpper = rawUpper;
    RawScaleLower = rawLower;
}

// ---- The raw count of a sample reply ----

TEST_F(CalibrationTest, RawCountFollowsTheCompactedReply) {
    // Slot i holds 100 (i + 1); slot 7, the logger's last input, 777.
    const std::vector<uint8_t> reply = SampleReply({100, 200, 300, 400, 500, 600, 700, 777, 5, 6});
    struct Case {
        int analog;
        int channel;
        std::optional<int32_t> raw;
    };
    const Case cases[] = {
        {8, 0, 100}, {8, 2, 300}, {8, 7, 777}, // eight channels: as sent
        {3, 0, 100}, {3, 2, 777},              // the last connected channel reads slot 7
        {1, 0, 100},                           // one channel stays in slot 0
        {3, 8, std::nullopt}, {3, -1, std::nullopt},
    };
    for (const Case& c : cases) {
        NumAnalogChannels = static_cast<uint8_t>(c.analog);
        EXPECT_EQ(calibrate::RawCountOf(reply, c.channel), c.raw) << c.analog << " channels, channel " << c.channel;
    }
    NumAnalogChannels = 8;
    EXPECT_EQ(calibrate::RawCountOf(std::vector<uint8_t>(23, 0), 0), std::nullopt);
    EXPECT_EQ(calibrate::RawCountOf(SampleReply({65535}), 0), 65535);
}

// ---- The wizard ----

// Next with a text in the field; the step must take it.
void NextWith(Wizard& w, const std::string& text) {
    w.SetField(text);
    const calibrate::EntryCheck c = w.CheckNext();
    ASSERT_TRUE(c.Accepted()) << "'" << text << "' refused at step " << static_cast<int>(w.CurrentMode());
    w.Close(Button::Next);
}

TEST_F(CalibrationTest, StepsShowTheirPagesAndFinishWithTheFourTexts) {
    Wizard w;
    w.Begin(2, "50", "-5", "  Volts ");
    EXPECT_EQ(w.Caption(), "Calibrate Channel 3 (Volts)");
    struct Page {
        Mode mode;
        long prompt;
        bool back;
        long next;
        bool timer;
        const char* field;
        const char* typed;
    };
    const Page pages[] = {
        {Mode::HighValue, 145, false, 142, false, "50", "100"},
        {Mode::HighRaw, 147, true, 142, true, "65535", "60000"},
        {Mode::LowValue, 146, true, 142, false, "-5", "0.5"},
        {Mode::LowRaw, 147, true, 143, true, "0", "1000"},
    };
    for (const Page& p : pages) {
        ASSERT_TRUE(w.Running());
        const calibrate::PageView v = w.Page();
        EXPECT_EQ(v.mode, p.mode);
        EXPECT_EQ(w.CurrentMode(), p.mode);
        EXPECT_EQ(v.promptId, p.prompt);
        EXPECT_EQ(v.backEnabled, p.back);
        EXPECT_EQ(v.nextCaptionId, p.next);
        EXPECT_EQ(v.timerOn, p.timer);
        EXPECT_EQ(w.Field(), p.field);
        EXPECT_EQ(w.Outcome(), std::nullopt);
        NextWith(w, p.typed);
        EXPECT_EQ(w.Result(), Button::Next);
    }
    EXPECT_FALSE(w.Running());
    EXPECT_EQ(w.Outcome(), (CalibrationTexts{"100", "60000", "0.5", "1000"}));
}

TEST_F(CalibrationTest, CaptionInGerman) {
    Language = 7;
    Wizard w;
    w.Begin(0, "", "", "mA");
    EXPECT_EQ(w.Caption(), "Kanal kalibrieren 1 (mA)");
}

TEST_F(CalibrationTest, RefusedEntryKeepsTheStep) {
    Wizard w;
    w.Begin(0, "", "0", "mA"); // an empty high field starts step 1 empty
    EXPECT_EQ(w.Field(), "");
    EXPECT_EQ(w.CheckNext().refusal, Refusal::BadValue);
    EXPECT_EQ(w.CurrentMode(), Mode::HighValue);
    NextWith(w, "20");
    w.SetField("70000");
    EXPECT_EQ(w.CheckNext().refusal, Refusal::BadRawCount);
    EXPECT_EQ(w.Field(), "70000"); // a refused entry stays as typed
    EXPECT_EQ(w.CurrentMode(), Mode::HighRaw);
    EXPECT_TRUE(w.Running());
}

TEST_F(CalibrationTest, FinishWithEqualRawCountsIsRefused) {
    Wizard w;
    w.Begin(0, "20", "4", "mA");
    NextWith(w, "20");
    NextWith(w, "5000");
    NextWith(w, "4");
    for (const char* same : {"5000", " 5000 ", "5000.4"}) {
        w.SetField(same);
        EXPECT_EQ(w.CheckNext().refusal, Refusal::EqualRawPoints) << same;
        EXPECT_EQ(w.Field(), "5000"); // the entry itself was good: its normal form
        EXPECT_EQ(w.CurrentMode(), Mode::LowRaw);
        EXPECT_TRUE(w.Running());
    }
    NextWith(w, "5001");
    EXPECT_EQ(w.Outcome(), (CalibrationTexts{"20", "5000", "4", "5001"}));
}

TEST_F(CalibrationTest, BackKeepsWhatWasAccepted) {
    ScriptedExchange link;
    link.fallback = ScriptedExchange::Raw(40000);
    Wizard w;
    w.Begin(0, "50", "-5", "mA");
    NextWith(w, "12.3456789");
    EXPECT_EQ(w.Texts().highEU, "12.3457");
    // A reading on step 2, then Back: the reading was never accepted.
    w.Tick(link, true);
    w.Tick(link, true);
    EXPECT_EQ(w.Field(), "40000");
    w.Close(Button::Back);
    EXPECT_EQ(w.Result(), Button::Back);
    EXPECT_EQ(w.CurrentMode(), Mode::HighValue);
    EXPECT_EQ(w.Field(), "12.3457");
    EXPECT_FALSE(w.Page().backEnabled);
    NextWith(w, "12.3457");
    EXPECT_EQ(w.Field(), "65535");
    NextWith(w, "41000");
    NextWith(w, "-3");
    EXPECT_EQ(w.Page().nextCaptionId, 143);
    // Back from step 4: step 3 shows "Next >" and its accepted value.
    w.Close(Button::Back);
    EXPECT_EQ(w.CurrentMode(), Mode::LowValue);
    EXPECT_EQ(w.Page().nextCaptionId, 142);
    EXPECT_EQ(w.Field(), "-3");
    w.Close(Button::Back);
    EXPECT_EQ(w.CurrentMode(), Mode::HighRaw);
    EXPECT_EQ(w.Field(), "41000");
    NextWith(w, "41000");
    NextWith(w, "-3");
    NextWith(w, "2000");
    EXPECT_EQ(w.Outcome(), (CalibrationTexts{"12.3457", "41000", "-3", "2000"}));
}

TEST_F(CalibrationTest, CancelAtAnyStepGivesNothing) {
    for (int step = 1; step <= 4; ++step) {
        Wizard w;
        w.Begin(1, "10", "0", "mA");
        const char* typed[] = {"10", "30000", "0"};
        for (int k = 1; k < step; ++k) NextWith(w, typed[k - 1]);
        ASSERT_EQ(static_cast<int>(w.CurrentMode()), step);
        w.Close(Button::Cancel);
        EXPECT_EQ(w.Result(), Button::Cancel);
        EXPECT_FALSE(w.Running());
        EXPECT_EQ(w.Outcome(), std::nullopt) << "step " << step;
    }
}

// ---- The live raw count, tick by tick ----

TEST_F(CalibrationTest, ACycleIsOneTriggerAndThreeReads) {
    ScriptedExchange link;
    link.fallback = ScriptedExchange::Raw(1234);
    Wizard w;
    w.Begin(0, "10", "0", "mA");
    NextWith(w, "10");
    const int phases[] = {1, 2, 3, 0, 1, 2, 3, 0};
    for (int expected : phases) {
        w.Tick(link, true);
        EXPECT_EQ(Wizard::TState(), expected);
    }
    EXPECT_EQ(link.log, "TRRRTRRR");
    EXPECT_EQ(w.Field(), "1234");
}

TEST_F(CalibrationTest, ReadingShowsTheWizardsChannel) {
    NumAnalogChannels = 4;
    ScriptedExchange link;
    link.fallback = {ReadOutcome::Sample, SampleReply({11, 22, 33, 44, 55, 66, 77, 88})};
    for (const auto& [channel, shown] : {std::pair{0, "11"}, {1, "22"}, {3, "88"}}) {
        Wizard::SetTState(1); // straight to a read
        Wizard w;
        w.Begin(channel, "10", "0", "mA");
        NextWith(w, "10");
        EXPECT_TRUE(w.Tick(link, true));
        EXPECT_EQ(w.Field(), shown) << "channel " << channel;
    }
}

TEST_F(CalibrationTest, NoExchangeOffTheRawStepsOrWithoutALogger) {
    ScriptedExchange link;
    Wizard w;
    w.Begin(0, "10", "0", "mA");
    EXPECT_FALSE(w.Tick(link, true)); // step 1: no reading
    NextWith(w, "10");
    EXPECT_FALSE(w.Tick(link, false)); // no logger connected
    EXPECT_EQ(link.log, "");
    EXPECT_EQ(Wizard::TState(), 0);
    NextWith(w, "30000");
    EXPECT_FALSE(w.Tick(link, true)); // step 3
    w.Close(Button::Cancel);
    EXPECT_FALSE(w.Tick(link, true)); // after the run
    EXPECT_EQ(link.log, "");
}

TEST_F(CalibrationTest, MissingSamplesKeepThePresetsAndAreReported) {
    struct Case {
        ReadOutcome outcome;
        ReadingStatus status;
    };
    for (const Case& c : {Case{ReadOutcome::NoSample, ReadingStatus::NoSample},
                          Case{ReadOutcome::Failed, ReadingStatus::NoAnswer}}) {
        Wizard::SetTState(0);
        ScriptedExchange link;
        link.fallback = {c.outcome, {}};
        Wizard w;
        w.Begin(0, "10", "0", "mA");
        NextWith(w, "10");
        // Trigger and two reads: not yet a whole cycle without a sample.
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(w.Tick(link, true));
        EXPECT_EQ(w.Status(), ReadingStatus::Reading);
        EXPECT_FALSE(w.Tick(link, true));
        EXPECT_EQ(w.Status(), c.status);
        EXPECT_EQ(w.Field(), "65535");
        // A sample clears the report and shows its count.
        link.answers.push_back(ScriptedExchange::Raw(321));
        w.Tick(link, true); // trigger
        EXPECT_TRUE(w.Tick(link, true));
        EXPECT_EQ(w.Status(), ReadingStatus::Reading);
        EXPECT_EQ(w.Field(), "321");
        // The low raw step starts afresh with its preset.
        NextWith(w, "321");
        NextWith(w, "0");
        for (int i = 0; i < 8; ++i) w.Tick(link, true);
        EXPECT_EQ(w.Field(), "0");
        EXPECT_EQ(w.Status(), c.status);
    }
}

TEST_F(CalibrationTest, TypedCountStandsUntilTheNextReading) {
    ScriptedExchange link;
    link.answers = {{ReadOutcome::NoSample, {}}, ScriptedExchange::Raw(999)};
    Wizard w;
    w.Begin(0, "10", "0", "mA");
    NextWith(w, "10");
    w.Tick(link, true); // trigger
    w.SetField("4321");
    w.Tick(link, true); // no sample: the typed count stays
    EXPECT_EQ(w.Field(), "4321");
    w.Tick(link, true);
    EXPECT_EQ(w.Field(), "999");
}

TEST_F(CalibrationTest, PhaseIsResetOnlyWhereTheDriverResetsIt) {
    ScriptedExchange link;
    link.fallback = ScriptedExchange::Raw(100);
    // A run may begin its first raw step in a phase left from before.
    Wizard::SetTState(2);
    Wizard w;
    w.Begin(0, "10", "0", "mA");
    EXPECT_EQ(Wizard::TState(), 2); // not touched by the start or by step 1
    NextWith(w, "10");
    w.Tick(link, true);
    EXPECT_EQ(link.log, "R");
    EXPECT_EQ(Wizard::TState(), 3);
    // Closing step 2 (any button) puts it back to the trigger.
    w.Close(Button::Back);
    EXPECT_EQ(Wizard::TState(), 0);
    NextWith(w, "10");
    w.Tick(link, true);
    w.Tick(link, true);
    EXPECT_EQ(Wizard::TState(), 2);
    NextWith(w, "100");
    EXPECT_EQ(Wizard::TState(), 0);
    NextWith(w, "0");
    // Step 4 opens in the trigger phase; closing it keeps the phase.
    w.Tick(link, true);
    w.Tick(link, true);
    EXPECT_EQ(Wizard::TState(), 2);
    w.Close(Button::Back);
    EXPECT_EQ(Wizard::TState(), 2);
    NextWith(w, "0");
    EXPECT_EQ(Wizard::TState(), 0);
    w.Tick(link, true);
    w.Tick(link, true);
    NextWith(w, "101");
    EXPECT_FALSE(w.Running());
    EXPECT_EQ(Wizard::TState(), 2); // the next run starts here
    EXPECT_EQ(link.log, "RTRTRTR");
}

TEST_F(CalibrationTest, TickDuringAWaitStartsNoSecondExchange) {
    ScriptedExchange link;
    link.fallback = ScriptedExchange::Raw(500);
    Wizard::SetTState(1);
    Wizard w;
    w.Begin(0, "10", "0", "mA");
    NextWith(w, "10");
    bool nested = true;
    link.duringRead = [&] {
        EXPECT_TRUE(w.TickRunning());
        nested = w.Tick(link, true);
    };
    EXPECT_TRUE(w.Tick(link, true));
    EXPECT_FALSE(nested);
    EXPECT_FALSE(w.TickRunning());
    EXPECT_EQ(link.log, "R");
    EXPECT_EQ(Wizard::TState(), 2);
}

TEST_F(CalibrationTest, ReadingThatArrivesAfterItsStepClosedIsDropped) {
    ScriptedExchange link;
    link.fallback = ScriptedExchange::Raw(777);
    Wizard::SetTState(1);
    Wizard w;
    w.Begin(0, "10", "-5", "mA");
    NextWith(w, "10");
    // Next is clicked while the read waits for the logger.
    link.duringRead = [&] { NextWith(w, "20000"); };
    EXPECT_FALSE(w.Tick(link, true));
    EXPECT_EQ(w.CurrentMode(), Mode::LowValue);
    EXPECT_EQ(w.Field(), "-5");
    EXPECT_EQ(w.Texts().highRaw, "20000");
    EXPECT_EQ(Wizard::TState(), 0); // step 2 closed
}

TEST_F(CalibrationTest, ButtonTextsAreThePagesResults) {
    EXPECT_STREQ(calibrate::ButtonText(Button::Next), "Next");
    EXPECT_STREQ(calibrate::ButtonText(Button::Back), "Back");
    EXPECT_STREQ(calibrate::ButtonText(Button::Cancel), "Cancel");
}

} // namespace

}  // namespace calibration_test
