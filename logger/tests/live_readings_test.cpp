// The main window's live readings and settings summary, without the window:
// channel scaling, derived oxygen columns, value and history texts, pulse
// counters and which columns are in use.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "logger/LiveReadings.h"
#include "logger/Localize.h"
#include "logger/Main.h"
#include "logger/SalinityConductivity.h"
#include "logger/cmd.h"
#include "logger/config.h"

namespace live_readings_test {

namespace {

const std::string kNoSample = "no sample";
const std::string kEmptyHistory = "\r\n\r\n\r\n";

std::string History(const std::string& r1, const std::string& r2 = "", const std::string& r3 = "",
                    const std::string& r4 = "") {
    return r1 + "\r\n" + r2 + "\r\n" + r3 + "\r\n" + r4;
}

class LiveReadingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Language 9 is the table that the localize tests call English, so every expected text
        // below is the English wording.
        Language = 9;
        gUse24Hour = true;
        NumAnalogChannels = 8;
        NumDigitalChannels = 2;
        // Only indices 0 to 7 are analog channels; indices 8 and 9 of DecPlaces and EngUnits
        // belong to the two pulse counters set further down.
        for (std::size_t ch = 0; ch < 8; ++ch) {
            AnalogEnable[ch] = 1;
            RawScaleLower[ch] = 0;
            // The full 16-bit raw range maps onto 0 to 100 here, so raw 32768 scales to 32768 /
            // 65535 × 100 = 50.000763 and shows as "50.00" with two decimals.
            RawScaleUpper[ch] = 65535;
            LowerLimit[ch] = 0;
            UpperLimit[ch] = 100;
            DisplayBottom[ch] = 0;
            DisplayTop[ch] = 100;
            DecPlaces[ch] = 2;
            EngUnits[ch] = "u" + std::to_string(ch);
        }
        DigitalEnable = {1, 1};
        // Counter 1 counts in steps of 0.01, so 1234 pulses read as 12.34 m3; counter 2 counts
        // whole units with no decimals.
        PulseUnit = {0.01, 1};
        DecPlaces[8] = 2;
        DecPlaces[9] = 0;
        EngUnits[8] = "m3";
        EngUnits[9] = "n";
        LoggingStyle = 0;
        SampleInterval = "15 minutes";
        SensorWarmupTime = 30;
        // Alarm 0 is enabled at 13:05:00 and alarm 1 is disabled at 0:05:00; SummaryTexts checks
        // both texts and both flags.
        AlarmEnable = {1, 0};
        AlarmHour = {13, 0};
        AlarmMin = {5, 5};
        AlarmSec = {0, 0};
        EnableSalinityDisplay = 0;
        EnableO2SaturationDisplay = 0;
        EnableO2ConcentrationDisplay = 0;
        ConductivityManualEntry = 0;
        AirPressureManualEntry = 0;
        // Emptying the held samples makes every history start blank. The clock text "clock" lets a
        // test see whether a sample replaced it.
        gRecentSamples = {};
        gRecentCount = 0;
        gMeterColumns = {};
        gReadingsDisplay = {};
        gLoggerClock = "clock";
        // The summary sets which columns are visible, so it has to run after the settings above
        // and before any sample is added.
        ShowSettingsSummary();
    }
    // The observer lambda in ObserverHearsEachChange captures a local vector, so it must be
    // removed before that vector goes out of scope.
    void TearDown() override { SetReadingsObserver({}); }

    // A live sample with the given raw values (others missing).
    static void Add(const std::map<int, int32_t>& raw, const std::string& time = "1/2/11 03:04:05") {
        DataPoint p;
        p.TimeText = time;
        for (const auto& [ch, v] : raw) p.Value[static_cast<std::size_t>(ch)] = v;
        AddSample(p);
    }
    // Channel ch shows raw counts as the same engineering value.
    static void Identity(int ch) {
        // With both ranges set to 0 to 1000 the factor is 1, so raw 20 reads as 20.0.
        const auto c = static_cast<std::size_t>(ch);
        RawScaleLower[c] = 0;
        RawScaleUpper[c] = 1000;
        LowerLimit[c] = 0;
        UpperLimit[c] = 1000;
    }
};

// ---- The scaling rule ----

TEST(ScalingRuleTest, RawCountsToEngineeringUnits) {
    struct Case {
        int64_t raw, rawLower, rawUpper;
        double lower, upper, value;
    };
    // Worked examples: 3000 in 1000..2000 gives (3000 − 1000) / 1000 × 10 = 20. 16384 in 0..65536
    // gives 100 + 0.25 × (0 − 100) = 75. −1000 in 0..1000 gives −50 + (−1) × 100 = −150. Equal raw
    // points fall back to the lower limit, and limits within 0.0001 of each other fall back to the
    // upper one.
    const Case cases[] = {
        {32768, 0, 65535, 0, 100, 50.000762951094835},
        {65535, 0, 65535, 0, 100, 100},
        {0, 0, 65535, 0, 100, 0},
        {1234, 1000, 1000, 3, 9, 3},       // equal raw points: the lower limit
        {1234, 0, 65535, 5, 5, 5},         // equal limits
        {1234, 0, 65535, 5, 5.00005, 5.00005},  // limits closer than 0.0001: the upper
        {3000, 1000, 2000, 0, 10, 20},     // extrapolated above
        {0, 1000, 2000, 0, 10, -10},       // and below
        {0, 65535, 0, 0, 100, 100},        // a falling line
        {16384, 0, 65536, 100, 0, 75},     // limits the other way round
        {-1000, 0, 1000, -50, 50, -150},
    };
    // EXPECT_DOUBLE_EQ allows a few units in the last place, so 50.000762951094835 need not be
    // bit-exact.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ScaleRaw(c.raw, c.rawLower, c.rawUpper, c.lower, c.upper), c.value)
            << c.raw << " in " << c.rawLower << ".." << c.rawUpper;
}

TEST_F(LiveReadingsTest, ChannelScalingTakesTheSettings) {
    RawScaleLower[2] = 1000;
    RawScaleUpper[2] = 3000;
    LowerLimit[2] = -10;
    UpperLimit[2] = 10;
    // Raw 2000 lies halfway between 1000 and 3000, so the result is halfway between −10 and 10,
    // which is 0.
    EXPECT_DOUBLE_EQ(ScaleChannel(2, 2000).value, 0);
    EXPECT_TRUE(ScaleChannel(2, 2000).valid);
    // No value: scaled as the lower calibration point, and not valid.
    EXPECT_DOUBLE_EQ(ScaleChannel(2, -1).value, -10);
    EXPECT_FALSE(ScaleChannel(2, -1).valid);
    // Index 8 is past the eight analog channels and −1 is negative; both give an invalid result
    // whatever the raw value.
    EXPECT_FALSE(ScaleChannel(8, 100).valid);
    EXPECT_FALSE(ScaleChannel(-1, 100).valid);
}

// ---- Readings ----

TEST_F(LiveReadingsTest, NewestAndOlderReadingsAsTexts) {
    Add({{0, 32768}, {1, 65535}});
    EXPECT_EQ(gReadingsDisplay.Value[0], "50.00");
    EXPECT_EQ(gReadingsDisplay.Value[1], "100.00");
    EXPECT_EQ(gReadingsDisplay.History[0], kEmptyHistory);
    // The meter column holds the unrounded scaled value, while the text is rounded to DecPlaces.
    EXPECT_NEAR(gMeterColumns[0].Value[0], 50.000763, 1e-6);
    EXPECT_TRUE(gMeterColumns[0].Valid[0]);

    // The second sample moves the first into history row one; −1 marks channel 1 as missing.
    Add({{0, 0}, {1, -1}});
    EXPECT_EQ(gReadingsDisplay.Value[0], "0.00");
    EXPECT_EQ(gReadingsDisplay.History[0], History("50.00"));
    // A missing value: text 153, and the column shows the lower limit.
    EXPECT_EQ(gReadingsDisplay.Value[1], kNoSample);
    EXPECT_EQ(gMeterColumns[1].Value[0], LowerLimit[1]);
    EXPECT_FALSE(gMeterColumns[1].Valid[0]);
    // The history still shows the older valid reading, even though the newest one for this channel
    // is missing.
    EXPECT_EQ(gReadingsDisplay.History[1], History("100.00"));

    // Four more samples make five in all, and only the newest plus four older rows are held, so
    // the first 50.00 drops out: the history reads three 100.00 rows, then the 0.00.
    for (int i = 0; i < 4; ++i) Add({{0, 65535}});
    EXPECT_EQ(gReadingsDisplay.History[0], History("100.00", "100.00", "100.00", "0.00"));
}

TEST_F(LiveReadingsTest, RowsBeyondTheHeldSamplesAreEmpty) {
    // With no decimals, 655 / 65535 × 100 = 0.9995 is later shown as "1".
    DecPlaces[3] = 0;
    ShowReadings();
    EXPECT_EQ(gReadingsDisplay.Value[3], "");
    EXPECT_EQ(gReadingsDisplay.History[3], kEmptyHistory);
    // With nothing held, all five rows are invalid and their scaled value sits at the lower limit.
    for (std::size_t row = 0; row < 5; ++row) {
        EXPECT_FALSE(gMeterColumns[3].ScaledValid[row]);
        EXPECT_EQ(gMeterColumns[3].Scaled[row], LowerLimit[3]);
    }
    EXPECT_EQ(gLoggerClock, "clock") << "no sample held: the clock text stays";
    // The sample's own time text replaces the logger clock text.
    Add({{3, 655}}, "7/8/11 09:10:11");
    EXPECT_EQ(gReadingsDisplay.Value[3], "1");
    EXPECT_EQ(gLoggerClock, "7/8/11 09:10:11");
}

TEST_F(LiveReadingsTest, DecimalsOutsideTheirRangeAreClamped) {
    DecPlaces[0] = 9;
    DecPlaces[1] = 255;
    // Both 9 and 255 decimal places give six decimals, "50.000763".
    Add({{0, 32768}, {1, 32768}});
    EXPECT_EQ(gReadingsDisplay.Value[0], "50.000763");
    EXPECT_EQ(gReadingsDisplay.Value[1], "50.000763");
}

TEST_F(LiveReadingsTest, DisabledColumnsShowNothing) {
    AnalogEnable[2] = 0;
    // The summary is redone after the change, because that is where a column's visibility is set.
    ShowSettingsSummary();
    Add({{2, 1000}});
    EXPECT_EQ(gReadingsDisplay.Value[2], "");
    // A disabled column's history is an empty string, not the four blank rows that an enabled
    // column shows.
    EXPECT_EQ(gReadingsDisplay.History[2], "");
    EXPECT_FALSE(gMeterColumns[2].Visible);
    EXPECT_FALSE(gMeterColumns[2].ScaledValid[0]);
    EXPECT_FALSE(gMeterColumns[2].Valid[0]);
}

TEST_F(LiveReadingsTest, PulseCounters) {
    struct Case {
        int channels;
        std::array<uint8_t, 2> enable;
        int32_t count1, count2;
        bool held;
        const char* text1;
        const char* text2;
    };
    // One case per rule: channel count, per-counter enable, a missing count (−1), no sample held
    // at all, and the 0 and 65535 limits. 65535 × 1 shows as "65535 n", while 0 × 0.01 still shows
    // two decimals.
    const Case cases[] = {
        {2, {1, 1}, 1234, 7, true, "12.34 m3", "7 n"},
        {2, {0, 1}, 1234, 7, true, "", "7 n"},
        {2, {1, 1}, -1, 7, true, "no sample", "7 n"},
        {1, {1, 1}, 1234, 7, true, "12.34 m3", ""},
        {0, {1, 1}, 1234, 7, true, "", ""},
        {2, {1, 1}, 1234, 7, false, "", ""},
        {2, {1, 1}, 0, 65535, true, "0.00 m3", "65535 n"},
    };
    for (const Case& c : cases) {
        // The fixture runs SetUp once per test, so each case calls it again to reset the globals
        // and the held samples.
        SetUp();
        NumDigitalChannels = static_cast<uint8_t>(c.channels);
        DigitalEnable = c.enable;
        // Starting both texts at "old" shows that each case overwrites them, even when the result
        // is empty.
        gReadingsDisplay.PulseValue1 = gReadingsDisplay.PulseValue2 = "old";
        if (c.held) Add({{8, c.count1}, {9, c.count2}});
        else ShowReadings();
        EXPECT_EQ(gReadingsDisplay.PulseValue1, c.text1) << c.channels << " channels, count " << c.count1;
        EXPECT_EQ(gReadingsDisplay.PulseValue2, c.text2) << c.channels << " channels, count " << c.count2;
    }
}

TEST_F(LiveReadingsTest, ObserverHearsEachChange) {
    std::vector<ReadingsChange> heard;
    // The observer is set after the fixture's SetUp, so that SetUp's own summary call is not
    // heard.
    SetReadingsObserver([&](ReadingsChange what) { heard.push_back(what); });
    ShowSettingsSummary();
    Add({{0, 1}});
    ShowReadings();
    // Adding one sample is reported as exactly one Readings change.
    EXPECT_EQ(heard, (std::vector<ReadingsChange>{ReadingsChange::Settings, ReadingsChange::Readings,
                                                   ReadingsChange::Readings}));
}

// ---- Derived oxygen columns ----

TEST_F(LiveReadingsTest, ManualSalinityShowsInEveryHeldRow) {
    EnableSalinityDisplay = 1;
    SalinityDisplayChannel = 3;
    ConductivityManualEntry = 1;
    // Manual conductivity 53.087 mS/cm gives salinity 35.00, shown in column 3 in place of that
    // channel's reading.
    ConductivityManual = 53.087;
    ConductivityManualEntryUnits = kMilliSiemensPerCm;
    Add({{3, 100}});
    Add({{3, -1}});  // the column's own reading is missing
    // The salinity comes from the manual entry, so it shows even though channel 3's newest reading
    // is missing, and the older row shows it too.
    EXPECT_EQ(gReadingsDisplay.Value[3], "35.00");
    EXPECT_EQ(gReadingsDisplay.History[3], History("35.00"));
    EXPECT_EQ(gReadingsDisplay.Units[3], "u3") << "the column keeps its own units";
    // The column's own reading is kept for when it is no display column.
    EXPECT_FALSE(gMeterColumns[3].ScaledValid[0]);
    EnableSalinityDisplay = 0;
    ShowReadings();
    EXPECT_EQ(gReadingsDisplay.Value[3], kNoSample);
    // Once the derived display is off, ShowReadings rebuilds the texts from the held own readings:
    // the newest is missing, and the older one is 100 / 65535 × 100 = 0.1526, shown as "0.15".
    EXPECT_EQ(gReadingsDisplay.History[3], History("0.15"));
}

// One configuration of the derived columns and what column 5 shows.
struct DerivedCase {
    // The name labels the failure message.
    const char* name;
    // Runs after SetUp and before ShowSettingsSummary, so it can also change channel counts and
    // enables.
    void (*configure)();
    // Raw counts keyed by channel; a channel left out is missing from the sample.
    std::map<int, int32_t> raw;
    // Expected Value text of column kShown; kNoSample also means that row is expected to be
    // invalid.
    const char* shown;
};

// Sources: water temperature on channel 0, oxygen partial pressure on 1,
// conductivity on 2, air pressure on 4 (raw counts = engineering values).
constexpr int kTemp = 0, kPo2 = 1, kCond = 2, kAir = 4, kShown = 5;
// 0.2095 x (1013.25 - 23.3916): air-saturated water at 20 degrees C.
constexpr int32_t kPo2Counts = 207;

// Each source channel is scaled identity-style, so its counts equal engineering units before the
// two overrides below.
void Sources() {
    for (int ch : {kTemp, kPo2, kCond, kAir}) {
        RawScaleLower[static_cast<std::size_t>(ch)] = 0;
        RawScaleUpper[static_cast<std::size_t>(ch)] = 1000;
        LowerLimit[static_cast<std::size_t>(ch)] = 0;
        UpperLimit[static_cast<std::size_t>(ch)] = 1000;
    }
    // 207 / 1000 × UpperLimit equals 0.2095 × (1013.25 − 23.3916), so this channel reads exactly
    // the partial pressure of air-saturated water at the manual air pressure.
    UpperLimit[kPo2] = 1000 * 0.2095 * (1013.25 - 23.3916) / kPo2Counts;  // exact at 207 counts
    // The factor is 10 per count, so 101 counts read as 1010 hPa.
    UpperLimit[kAir] = 10000;  // 101.325 counts = 1013.25 hPa
    WaterTempChannel = kTemp;
    WaterTempUnits = kCelsius;
    PO2Channel = kPo2;
    PO2Units = 0;
    ConductivityChannel = kCond;
    ConductivityUnits = kMilliSiemensPerCm;
    AirPressureChannel = kAir;
    AirPressureUnits = kHpa;
}
// Manual air pressure 1013.25 hPa matches the value used for kPo2Counts, so saturation comes out
// at 100.00.
void Saturation() {
    Sources();
    EnableO2SaturationDisplay = 1;
    O2SaturationDisplayChannel = kShown;
    AirPressureManualEntry = 1;
    AirPressureManual = 1013.25;
    AirPressureManualEntryUnits = kHpa;
}
// Manual conductivity 0 stands for fresh water in the "fresh water" case, which gives 9.09.
void Concentration() {
    Sources();
    EnableO2ConcentrationDisplay = 1;
    O2ConcentrationDisplayChannel = kShown;
    ConductivityManualEntry = 1;
    ConductivityManual = 0;
    ConductivityManualEntryUnits = kMilliSiemensPerCm;
}
// Salinity reads conductivity from channel kCond; 53 mS/cm gives 34.94.
void Salinity() {
    Sources();
    EnableSalinityDisplay = 1;
    SalinityDisplayChannel = kShown;
}

const DerivedCase kDerivedCases[] = {
    {"saturation", [] { Saturation(); }, {{kTemp, 20}, {kPo2, kPo2Counts}}, "100.00"},
    {"saturation, air from a channel",
     [] {
         // The air source becomes channel kAir at 1010 hPa. The expected 100.33 equals 100 ×
         // (1013.25 − 23.3916) / (1010 − 23.3916) = 100 × 989.8584 / 986.6084.
         Saturation();
         AirPressureManualEntry = 0;
     },
     {{kTemp, 20}, {kPo2, kPo2Counts}, {kAir, 101}},  // 1010 hPa
     "100.33"},
    {"saturation, air channel missing",
     [] {
         // Air is expected from channel kAir, but the sample has no kAir reading.
         Saturation();
         AirPressureManualEntry = 0;
     },
     {{kTemp, 20}, {kPo2, kPo2Counts}},
     "no sample"},
    {"saturation, temperature missing", [] { Saturation(); }, {{kPo2, kPo2Counts}}, "no sample"},
    {"saturation, source disabled",
     [] {
         // The temperature reading is present but its channel is disabled, and that counts as
         // missing.
         Saturation();
         AnalogEnable[kTemp] = 0;
     },
     {{kTemp, 20}, {kPo2, kPo2Counts}},
     "no sample"},
    {"saturation, source beyond the channels",
     [] {
         // Channel 9 is beyond the analog channels 0 to 7.
         Saturation();
         WaterTempChannel = 9;
     },
     {{kTemp, 20}, {kPo2, kPo2Counts}},
     "no sample"},
    {"saturation, source not connected",
     [] {
         Saturation();
         // Channel 6 has a reading, but with six channels only 0 to 5 exist.
         WaterTempChannel = 6;
         NumAnalogChannels = 6;
     },
     {{6, 20}, {kPo2, kPo2Counts}},
     "no sample"},
    {"concentration, fresh water", [] { Concentration(); }, {{kTemp, 20}, {kPo2, kPo2Counts}}, "9.09"},
    {"concentration, sea water",
     [] {
         Concentration();
         // The 53.087 mS/cm of the salinity test lowers the concentration from 9.09 to 7.41.
         ConductivityManual = 53.087;
     },
     {{kTemp, 20}, {kPo2, kPo2Counts}},
     "7.41"},
    {"concentration, conductivity from a channel",
     [] {
         Concentration();
         ConductivityManualEntry = 0;
         // Zero conductivity from the channel gives the same fresh-water 9.09, whatever its units.
         ConductivityUnits = kMicroSiemensPerCm;
     },
     {{kTemp, 20}, {kPo2, kPo2Counts}, {kCond, 0}},
     "9.09"},
    {"concentration, conductivity channel missing",
     [] {
         Concentration();
         // Conductivity is expected from channel kCond, which has no reading.
         ConductivityManualEntry = 0;
     },
     {{kTemp, 20}, {kPo2, kPo2Counts}},
     "no sample"},
    {"concentration, Fahrenheit",
     [] {
         Concentration();
         // 68 degrees F is 20 degrees C, so the result matches the Celsius case.
         WaterTempUnits = kFahrenheit;
     },
     {{kTemp, 68}, {kPo2, kPo2Counts}},
     "9.09"},
    {"salinity from a channel", [] { Salinity(); }, {{kCond, 53}}, "34.94"},
    {"salinity, channel missing", [] { Salinity(); }, {}, "no sample"},
    {"salinity, channel beyond 0..7",
     [] {
         Salinity();
         // Channel 200 is outside 0 to 7.
         ConductivityChannel = 200;
     },
     {{kCond, 53}},
     "no sample"},
    {"salinity before saturation on one column",
     [] {
         Salinity();
         // Both displays target column kShown, and the salinity text is the one that shows.
         Saturation();
     },
     {{kTemp, 20}, {kPo2, kPo2Counts}, {kCond, 53}},
     "34.94"},
    {"disabled display: the column's own reading",
     [] {
         Salinity();
         // With no derived display, column 5 shows its own raw 65535 as 100.00.
         EnableSalinityDisplay = 0;
     },
     {{kCond, 53}, {kShown, 65535}},
     "100.00"},
    {"display channel beyond 0..7: nothing derived",
     [] {
         Salinity();
         // Display channel 8 is outside 0 to 7, so column 5 shows its own raw 0 as "0.00".
         SalinityDisplayChannel = 8;
     },
     {{kCond, 53}, {kShown, 0}},
     "0.00"},
};

TEST_F(LiveReadingsTest, DerivedColumns) {
    for (const DerivedCase& c : kDerivedCases) {
        // Each case starts from fresh globals, then configures, then redoes the summary so that
        // visibility follows the configuration before its single sample.
        SetUp();
        c.configure();
        ShowSettingsSummary();
        Add(c.raw);
        EXPECT_EQ(gReadingsDisplay.Value[kShown], c.shown) << c.name;
        // The row is valid exactly when the expected text is not kNoSample.
        EXPECT_EQ(gMeterColumns[kShown].Valid[0], std::string(c.shown) != kNoSample) << c.name;
    }
}

TEST_F(LiveReadingsTest, InvalidDerivedRowKeepsItsValue) {
    Saturation();
    ShowSettingsSummary();
    // Column kShown has its own raw 0, so a value of 100 can only be the derived one.
    Add({{kTemp, 20}, {kPo2, kPo2Counts}, {kShown, 0}});
    ASSERT_NEAR(gMeterColumns[kShown].Value[0], 100, 1e-9);
    Add({{kPo2, kPo2Counts}, {kShown, 0}});  // no temperature
    EXPECT_FALSE(gMeterColumns[kShown].Valid[0]);
    EXPECT_NEAR(gMeterColumns[kShown].Value[0], 100, 1e-9) << "the bar keeps the last value";
    // Row 1 is the previous, complete sample and stays valid.
    EXPECT_TRUE(gMeterColumns[kShown].Valid[1]);
    EXPECT_EQ(gReadingsDisplay.Value[kShown], kNoSample);
    EXPECT_EQ(gReadingsDisplay.History[kShown], History("100.00"));
}

TEST_F(LiveReadingsTest, AnotherLoggersReadingsFeedNoDerivedValue) {
    // Readings held from an 8-channel logger; the next logger has 4.
    Saturation();
    // Temperature moves to channel 6 and the result to column 2, so that the result column still
    // exists once only four channels remain.
    WaterTempChannel = 6;
    Identity(6);
    O2SaturationDisplayChannel = 2;
    ShowSettingsSummary();
    Add({{6, 20}, {kPo2, kPo2Counts}});
    // ASSERT stops the test here if the setup itself did not derive a value.
    ASSERT_EQ(gReadingsDisplay.Value[2], "100.00");
    NumAnalogChannels = 4;
    // Redoing the summary with four channels clears the visibility and both validity flags of
    // columns 4 to 7 in all five rows.
    ShowSettingsSummary();
    for (std::size_t ch = 4; ch < 8; ++ch) {
        EXPECT_FALSE(gMeterColumns[ch].Visible) << ch;
        for (std::size_t row = 0; row < 5; ++row) {
            EXPECT_FALSE(gMeterColumns[ch].Valid[row]);
            EXPECT_FALSE(gMeterColumns[ch].ScaledValid[row]);
        }
    }
    // Recomputed from the held sample, the temperature source channel 6 no longer counts, so
    // column 2 shows no sample.
    ShowReadings();
    EXPECT_EQ(gReadingsDisplay.Value[2], kNoSample);
}

// ---- Settings summary ----

TEST(AlarmTextTest, TwelveAndTwentyFourHourClocks) {
    struct Case {
        int hour, minute, second;
        bool use24;
        const char* text;
    };
    // Hour 0 becomes 12 AM and hour 12 becomes 12 PM. The 24-hour text has no leading zero
    // ("9:30:00"), and 25 in the 12-hour form becomes 25 − 12 = 13 with PM.
    const Case cases[] = {
        {13, 5, 0, true, "13:05:00"},   {13, 5, 0, false, "1:05:00 PM"}, {0, 5, 0, false, "12:05:00 AM"},
        {0, 5, 0, true, "0:05:00"},     {12, 0, 0, false, "12:00:00 PM"}, {11, 59, 59, false, "11:59:59 AM"},
        {23, 0, 9, false, "11:00:09 PM"}, {9, 30, 0, true, "9:30:00"},
        // Every stored hour above 12 counts as afternoon here.
        {25, 5, 7, false, "13:05:07 PM"}, {25, 5, 7, true, "25:05:07"},
    };
    for (const Case& c : cases) EXPECT_EQ(AlarmTimeText(c.hour, c.minute, c.second, c.use24), c.text);
    // The flow build's clock counts only 13 to 23 as afternoon.
    struct Hour {
        int stored, aboveTwelve, thirteenTo23;
    };
    // AboveTwelve subtracts 12 from every hour above 12 (165 gives 153), while ThirteenTo23
    // subtracts only within 13 to 23 and leaves 24, 25 and 165 unchanged; both turn 0 and 12 into
    // 12.
    for (const Hour& h : {Hour{0, 12, 12}, Hour{12, 12, 12}, Hour{13, 1, 1}, Hour{23, 11, 11}, Hour{24, 12, 24},
                          Hour{25, 13, 25}, Hour{165, 153, 165}}) {
        EXPECT_EQ(TwelveHourClockHour(h.stored, AfternoonHours::AboveTwelve), h.aboveTwelve) << h.stored;
        EXPECT_EQ(TwelveHourClockHour(h.stored, AfternoonHours::ThirteenTo23), h.thirteenTo23) << h.stored;
    }
    // The hour stays 25, yet the PM suffix is still added; the 24-hour text is the same in both
    // modes.
    EXPECT_EQ(AlarmTimeText(25, 5, 7, false, AfternoonHours::ThirteenTo23), "25:05:07 PM");
    EXPECT_EQ(AlarmTimeText(25, 5, 7, true, AfternoonHours::ThirteenTo23), "25:05:07");
}

TEST_F(LiveReadingsTest, SummaryTexts) {
    struct Case {
        uint8_t style;
        std::string interval;
    };
    // Styles 0 and 3 show the interval in the current language, style 1 shows Logarithmic and
    // style 2 shows Fast; 0x82, which is 2 with the top bit set, still shows Fast.
    const Case cases[] = {
        {0, LocalIntervalText()},
        {1, "Logarithmic"},
        {2, "Fast"},
        {0x82, "Fast"},  // exception logging on top of fast sampling
        {3, LocalIntervalText()},
    };
    for (const Case& c : cases) {
        LoggingStyle = c.style;
        ShowSettingsSummary();
        EXPECT_EQ(gReadingsDisplay.SampleInterval, c.interval) << int{c.style};
    }
    // The 30-second warm-up reads "30 sec".
    EXPECT_EQ(gReadingsDisplay.Warmup, "30 sec");
    EXPECT_EQ(gReadingsDisplay.Alarm[0], "13:05:00");
    EXPECT_TRUE(gReadingsDisplay.AlarmEnabled[0]);
    EXPECT_EQ(gReadingsDisplay.Alarm[1], "0:05:00");
    EXPECT_FALSE(gReadingsDisplay.AlarmEnabled[1]);
    // The clock style is read when the summary is built, so it must be redone to see the 12-hour
    // text.
    gUse24Hour = false;
    ShowSettingsSummary();
    EXPECT_EQ(gReadingsDisplay.Alarm[0], "1:05:00 PM");
}

TEST_F(LiveReadingsTest, SummaryColumns) {
    // Six channels hide columns 6 and 7, and disabling channel 1 hides it as well.
    NumAnalogChannels = 6;
    AnalogEnable[1] = 0;
    DisplayBottom[0] = -1.234;
    DisplayTop[0] = 12.5;
    DecPlaces[0] = 1;
    // Column 7 held a reading of an earlier logger.
    gMeterColumns[7].Visible = true;
    // Column 7 is filled with leftovers so that the summary is seen to clear them.
    gMeterColumns[7].Valid.fill(true);
    gReadingsDisplay.Value[7] = "old";
    ShowSettingsSummary();

    EXPECT_TRUE(gMeterColumns[0].Visible);
    EXPECT_EQ(gMeterColumns[0].Bottom, -1.234);
    EXPECT_EQ(gMeterColumns[0].Top, 12.5);
    // Min and Max are rounded to the channel's one decimal (−1.234 gives "−1.2"), while Bottom
    // keeps the exact value.
    EXPECT_EQ(gReadingsDisplay.Min[0], "-1.2");
    EXPECT_EQ(gReadingsDisplay.Max[0], "12.5");
    EXPECT_EQ(gReadingsDisplay.Units[0], "u0");
    EXPECT_EQ(gMeterColumns[0].Units, "") << "the column's own units field is the window's";
    // Each hidden column is reset to zero limits, a zero invalid value and empty texts.
    for (std::size_t ch : {1u, 6u, 7u}) {
        EXPECT_FALSE(gMeterColumns[ch].Visible) << ch;
        EXPECT_EQ(gMeterColumns[ch].Top, 0);
        EXPECT_EQ(gMeterColumns[ch].Bottom, 0);
        EXPECT_EQ(gMeterColumns[ch].Value[0], 0);
        EXPECT_FALSE(gMeterColumns[ch].Valid[0]);
        EXPECT_EQ(gReadingsDisplay.Value[ch], "");
        EXPECT_EQ(gReadingsDisplay.Min[ch], "");
        EXPECT_EQ(gReadingsDisplay.Units[ch], "");
    }
    // Columns 2 and 5 are enabled and within the six channels.
    for (std::size_t ch : {2u, 5u}) EXPECT_TRUE(gMeterColumns[ch].Visible) << ch;
}

TEST_F(LiveReadingsTest, SummaryPulseCounters) {
    // The two enable flags follow only the counter count: counter 1 from one up, counter 2 only at
    // two.
    for (uint8_t n : {0, 1, 2}) {
        NumDigitalChannels = n;
        ShowSettingsSummary();
        EXPECT_EQ(gReadingsDisplay.Pulse1Enabled, n >= 1) << int{n};
        EXPECT_EQ(gReadingsDisplay.Pulse2Enabled, n >= 2) << int{n};
    }
}

} // namespace

}  // namespace live_readings_test
