// What the flow build's main window shows: the flow and velocity columns
// computed from channel 1, the units check, the flow-mode frame, the
// settings summary and the pulse counters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builds/flow/FlowBuild.h"
#include "builds/flow/FlowDisplay.h"
#include "builds/flow/FlowHistory.h"
#include "logger/Connect.h"
#include "logger/LiveReadings.h"
#include "logger/Main.h"
#include "logger/cmd.h"
#include "logger/config.h"

namespace flow_display_test {

namespace {

// The texts of the flow program's cells of one record.
void CellTexts(const DataPoint& record, const std::vector<HistoryColumn>& cols, std::vector<std::string>& texts) {
    // Builds the cells with the flow build's own HistoryCells, then formats them with the shared
    // HistoryCellTexts. The last test checks that this pair gives the same strings as the global
    // ::HistoryCellTexts binding.
    std::vector<HistoryCell> cells;
    flow::HistoryCells(record, cols, cells);
    HistoryCellTexts(cells, texts);
}

using namespace flow;

// A connected three-channel flow logger with one pulse channel; channel 1
// reads 0..1 ft over raw 0..1000.
class FlowDisplayTest : public ::testing::Test {
protected:
    // Each test starts from the flow defaults, with the channel-1 scaling laid over them. Raw 500
    // reads 0.500 ft: it is scaled over 0..1000 to 0..1 ft and shown with DecPlaces[0] = 3.
    void SetUp() override {
        NumAnalogChannels = 3;
        NumDigitalChannels = 1;
        // Runs before the overrides below, which it would otherwise undo.
        flow::SetDefaultSettings();
        RawScaleUpper[0] = 1000;
        UpperLimit[0] = 1;
        DecPlaces[0] = 3;
        // With raw 40 on channel 2, the tests expect "40.00", the raw count unchanged.
        RawScaleUpper[1] = 100; // channel 2 reads its raw counts
        // Clears globals that an earlier test may have left set: the selected device, the recent
        // samples, the meter columns and the readings display.
        gSelectedDevice = {};
        gConnected = true;
        gRecentCount = 0;
        for (auto& col : gMeterColumns) col = MeterColumn{};
        gReadingsDisplay = ReadingsDisplay{};
        // Records every ReadingsChange notice, so tests can check which kind came last.
        SetReadingsObserver([this](ReadingsChange c) { changes_.push_back(c); });
    }
    void TearDown() override {
        // The observer captures this, so it is detached before the fixture goes away; a later
        // notice would otherwise reach a destroyed object.
        SetReadingsObserver({});
        gConnected = false;
        gRecentCount = 0;
        gSelectedDevice = {};
    }
    // Pushes samples, oldest first; -1 for a missing value.
    static void Samples(const std::vector<std::vector<int>>& rows) {
        // gRecentSamples works as a five-slot history with the newest sample in slot 0. Each row
        // shifts the older ones down and drops slot 4; the count stops at 5.
        gRecentCount = 0;
        for (const auto& values : rows) {
            DataPoint p;
            // The time text ends with the count before it grows, so the fifth row gets ":04". That
            // is the clock value FlowAndVelocityPerRow expects.
            p.TimeText = "06/01/24 10:00:0" + std::to_string(gRecentCount);
            // Row entries 0..2 fill analog Value[0..2]; entries 3 and 4 go to Value[8] and
            // Value[9]. Row {500, 1, 1, 3, 7}, for example, puts the pulse counts 3 and 7 there.
            for (size_t i = 0; i < values.size(); ++i) p.Value[i < 3 ? i : 8 + (i - 3)] = values[i];
            for (size_t k = 4; k > 0; --k) gRecentSamples[k] = gRecentSamples[k - 1];
            gRecentSamples[0] = p;
            gRecentCount = std::min(gRecentCount + 1, 5);
        }
    }
    // CalculateFlow returns the flow and writes the velocity through its second argument. The text
    // uses the current FlowDecimals, so expectations follow whatever ShowSettingsSummary chose.
    static std::string FlowText(double level) {
        double v = 0;
        return FormatValue(CalculateFlow(level, v), FlowDecimals);
    }
    static std::string VelocityText(double level) {
        double v = 0;
        CalculateFlow(level, v);
        return FormatValue(v, VelocityDecimals);
    }
    static const ReadingsDisplay& D() { return gReadingsDisplay; }

    std::vector<ReadingsChange> changes_;
};

// ------------------------------------------------------------ units check

TEST_F(FlowDisplayTest, LevelUnitsSwitchTheFlowDisplay) {
    // Case and surrounding blanks are ignored ("  FEET "). Only the full plurals Feet, Inches and
    // Meters, or "cm", are accepted; "Meter", "ft", "" and "centimeters" all count as bad.
    struct Case {
        std::string units;
        bool bad;
    } cases[] = {
        {"Feet", false}, {"  FEET ", false}, {"inches", false}, {"Meters", false}, {"cm", false},
        {"Meter", true}, {"ft", true},       {"Volts", true},   {"", true},        {"centimeters", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.units);
        EngUnits[0] = c.units;
        UpdateFlowModeDisplay();
        EXPECT_EQ(BadLevelUnits, c.bad);
        EXPECT_EQ(gFlowDisplay.LevelUnitsToolTip, c.bad ? kLevelUnitsToolTip : "");
        EXPECT_EQ(gMeterColumns[kFlowColumn].Visible, !c.bad);
        EXPECT_EQ(gMeterColumns[kVelocityColumn].Visible, !c.bad);
        // With bad units the computed columns are hidden, and both decimal counts fall back to 2.
        if (c.bad) {
            EXPECT_EQ(FlowDecimals, 2);
            EXPECT_EQ(VelocityDecimals, 2);
        }
    }
    EXPECT_EQ(changes_.back(), ReadingsChange::Settings);
}

// ------------------------------------------------------------ flow-mode frame

TEST_F(FlowDisplayTest, FlowModeFrameByMode) {
    // A default FlowSettings is in Manning mode, with offset 0 in inches, a 1-ft pipe, a 1 % slope
    // and a roughness of 0.014. Every caption starts with a blank.
    FlowSettings s; // the flow defaults
    FlowModeFrame f = FlowModeCaptions(s, "x");
    EXPECT_EQ(f.mode, " Manning's Equation");
    EXPECT_FALSE(f.deviceShown);
    EXPECT_TRUE(f.offsetShown);
    EXPECT_TRUE(f.pipeShown);
    EXPECT_EQ(f.offset, " 0 Inches"); // 0 is plural
    EXPECT_EQ(f.pipeDiameter, " 1 Foot");
    EXPECT_EQ(f.slope, " 1 %");
    EXPECT_EQ(f.roughness, " 0.014");

    // Flume, weir and table modes show a device line instead of the pipe fields. The caption names
    // the kind of device, and the device name is the second argument.
    s.FlowMode = kFlume;
    f = FlowModeCaptions(s, "Parshall 1 ft");
    EXPECT_EQ(f.mode, " Flume");
    EXPECT_TRUE(f.deviceShown);
    EXPECT_EQ(f.deviceCaption, "Flume Name:");
    EXPECT_EQ(f.deviceName, " Parshall 1 ft");
    EXPECT_TRUE(f.offsetShown);
    EXPECT_FALSE(f.pipeShown);

    s.FlowMode = kWeir;
    EXPECT_EQ(FlowModeCaptions(s, "V").deviceCaption, "Weir Name:");
    s.FlowMode = kTable;
    EXPECT_EQ(FlowModeCaptions(s, "creek.tbl").mode, " Table Method");
    EXPECT_EQ(FlowModeCaptions(s, "creek.tbl").deviceCaption, "Table Name:");

    s.FlowMode = kNoFlow;
    f = FlowModeCaptions(s, "x");
    EXPECT_EQ(f.mode, " No Flow Calculation");
    EXPECT_TRUE(f.modeShown);
    EXPECT_FALSE(f.deviceShown || f.offsetShown || f.pipeShown);

    // Only a value of exactly 1 takes the singular unit: 1 → " 1 Foot", but 1.5 → " 1.5 Feet" and
    // -0.25 → " -0.25 Inches". The "cm" unit never changes.
    struct Length {
        double value;
        uint8_t code;
        const char* text;
    } lengths[] = {
        {1, kFeet, " 1 Foot"},    {1.5, kFeet, " 1.5 Feet"},  {1, kInches, " 1 Inch"},
        {2.5, kMeters, " 2.5 Meters"}, {1, kCentimeters, " 1 cm"}, {-0.25, kInches, " -0.25 Inches"},
    };
    s.FlowMode = kManning;
    for (const auto& l : lengths) {
        s.LevelOffset = l.value;
        s.LevelOffsetType = l.code;
        EXPECT_EQ(FlowModeCaptions(s, "").offset, l.text);
    }
    // The slope type picks the suffix: type 0 shows the bare number, type 1 adds " %".
    s.ManningsS = 0.5;
    s.ManningsSType = 0;
    EXPECT_EQ(FlowModeCaptions(s, "").slope, " 0.5");
    s.ManningsSType = 1;
    EXPECT_EQ(FlowModeCaptions(s, "").slope, " 0.5 %");
}

TEST_F(FlowDisplayTest, ComputedColumnsByModeAndConnection) {
    // Velocity is shown only in Manning (pipe) mode, and flow in every mode but kNoFlow. A
    // disconnected logger hides both columns and the mode frame.
    struct Case {
        uint8_t mode;
        bool connected;
        bool flow, velocity;
    } cases[] = {
        {kNoFlow, true, false, false}, {kManning, true, true, true}, {kFlume, true, true, false},
        {kWeir, true, true, false},    {kTable, true, true, false},  {kManning, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << (c.connected ? " connected" : ""));
        FlowMode = c.mode;
        gConnected = c.connected;
        UpdateFlowModeDisplay();
        EXPECT_EQ(gMeterColumns[kFlowColumn].Visible, c.flow);
        EXPECT_EQ(gFlowDisplay.FlowColumnEnabled, c.flow);
        EXPECT_EQ(gMeterColumns[kVelocityColumn].Visible, c.velocity);
        EXPECT_EQ(gFlowDisplay.VelocityColumnEnabled, c.velocity);
        EXPECT_EQ(gFlowDisplay.Frame.modeShown, c.connected);
    }
    gConnected = true;
    FlowMode = kManning;
    FlowUnits = kLps;
    FlowTop = 250;
    VelUnits = kMps;
    VelTop = 3;
    UpdateFlowModeDisplay();
    // Units come from the unit codes, and the range from FlowTop and VelTop, shown here with two
    // decimals (250 → "250.00"). The meter column keeps the raw top value.
    EXPECT_EQ(D().Units[kFlowColumn], "LPS");
    EXPECT_EQ(D().Max[kFlowColumn], "250.00");
    EXPECT_EQ(D().Min[kFlowColumn], "0.00");
    EXPECT_EQ(gMeterColumns[kFlowColumn].Top, 250);
    EXPECT_EQ(D().Units[kVelocityColumn], "MPS");
    EXPECT_EQ(D().Max[kVelocityColumn], "3.00");
    VelUnits = kFps;
    UpdateFlowModeDisplay();
    EXPECT_EQ(D().Units[kVelocityColumn], "FPS");
    // Not connected: the frame is hidden and so are the computed columns.
    gConnected = false;
    UpdateFlowModeDisplay();
    // Disconnected, the frame is reset to a default-constructed one and the flow meter value to 0.
    EXPECT_EQ(gFlowDisplay.Frame, FlowModeFrame{});
    EXPECT_EQ(gMeterColumns[kFlowColumn].Value[0], 0);
}

// ------------------------------------------------------------ readings

TEST_F(FlowDisplayTest, FlowAndVelocityPerRow) {
    // Runs first so the flow column is visible and the decimals are set before readings are shown.
    flow::ShowSettingsSummary();
    ASSERT_TRUE(gMeterColumns[kFlowColumn].Visible);
    // Five samples (oldest first); in the third newest channel 2 is
    // missing, in the second newest channel 1.
    Samples({{100, 10, 30000}, {200, 20, 30000}, {300, -1, 30000}, {-1, 40, 30000}, {500, 50, 30000}});
    flow::ShowReadings();
    EXPECT_EQ(D().Value[0], "0.500");
    // History holds rows 1..4, newest first and joined with CR LF. A missing channel-1 value reads
    // "No sample".
    EXPECT_EQ(D().History[0], "No sample\r\n0.300\r\n0.200\r\n0.100");
    EXPECT_EQ(D().History[1], "40.00\r\nNo sample\r\n20.00\r\n10.00");
    EXPECT_EQ(D().Value[kFlowColumn], FlowText(0.5));
    // A row with no channel-1 value gives an empty flow text; that is why the history starts with
    // "\r\n".
    EXPECT_EQ(D().History[kFlowColumn], "\r\n" + FlowText(0.3) + "\r\n" + FlowText(0.2) + "\r\n" + FlowText(0.1));
    EXPECT_EQ(D().Value[kVelocityColumn], VelocityText(0.5));
    EXPECT_EQ(D().History[kVelocityColumn],
              "\r\n" + VelocityText(0.3) + "\r\n" + VelocityText(0.2) + "\r\n" + VelocityText(0.1));
    double v = 0;
    // Meter columns hold the unformatted flow and velocity of row 0 (raw 500 → 0.5 ft).
    EXPECT_EQ(gMeterColumns[kFlowColumn].Value[0], CalculateFlow(0.5, v));
    EXPECT_EQ(gMeterColumns[kVelocityColumn].Value[0], v);
    EXPECT_EQ(gLoggerClock, "06/01/24 10:00:04");
    EXPECT_EQ(changes_.back(), ReadingsChange::Readings);
    // Decimals from the precision scan of the 1-ft pipe. The scan's raw
    // values run to 64512, far past this channel's 1000 (1 ft): the pipe is
    // full from the second step on. The first step starts at no flow and
    // does not count, so the flow's decimals follow from its maximum (3.3
    // cfs) alone; the velocity rises by more than 1 ft/s in that step.
    EXPECT_EQ(FlowDecimals, 4);
    EXPECT_EQ(VelocityDecimals, 2);
}

TEST_F(FlowDisplayTest, ATableWhoseLevelsDipShowsItsFlowLiveAndInTheHistory) {
    // A rating table with a dip (0.9 ft, then 0.5 ft): 1.0 ft lies on the
    // segment 0.5..1.5 ft and gives 4.5 cfs, 0.95 ft gives 4.25.
    FlowMode = kTable;
    // Points are added in this order, not sorted, so the dip from 0.9 ft to 0.5 ft stays in the
    // table.
    for (const FlowPoint& p : {FlowPoint{0.2, 1}, FlowPoint{0.9, 4}, FlowPoint{0.5, 2}, FlowPoint{1.5, 7},
                               FlowPoint{2.0, 9}})
        gSelectedDevice.Table.Add(p);
    flow::ShowSettingsSummary();
    ASSERT_TRUE(gMeterColumns[kFlowColumn].Visible);
    // The precision scan reaches 64.5 ft on the last segment extended
    // (259 cfs) and changes by at most 0.08 cfs over 16 counts.
    EXPECT_EQ(FlowDecimals, 2);
    // Raw 950 and 1000 give 0.95 ft and 1.0 ft; the newer sample, 1.0 ft, is row 0. With only two
    // samples the history ends in three empty rows.
    Samples({{950, 0, 0}, {1000, 0, 0}});
    flow::ShowReadings();
    EXPECT_EQ(D().Value[kFlowColumn], "4.50");
    EXPECT_EQ(D().History[kFlowColumn], "4.25\r\n\r\n\r\n");
    EXPECT_DOUBLE_EQ(gMeterColumns[kFlowColumn].Value[0], 4.5);
    EXPECT_TRUE(gMeterColumns[kFlowColumn].Valid[0]);

    // The history list, with channel 1's three decimals.
    DataPoint record;
    record.TimeText = "06/01/24 10:00:00";
    record.Value = {1000, 0, 0, 0, -1, -1, -1, -1, -1, -1};
    std::vector<std::string> texts;
    CellTexts(record, flow::HistoryColumns(), texts);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "4.500");
}

TEST_F(FlowDisplayTest, WithoutSamplesRowZeroShowsTheFlowAtTheBottomOfTheRange) {
    // With no samples, row 0 takes the bottom of channel 1's range. The flow is computed at 0.25
    // ft, the value texts stay empty and the logger clock is left alone.
    LowerLimit[0] = 0.25;
    flow::ShowSettingsSummary();
    gLoggerClock = "kept";
    flow::ShowReadings();
    EXPECT_EQ(D().Value[0], "");
    EXPECT_EQ(D().Value[kFlowColumn], FlowText(0.25));
    EXPECT_EQ(D().History[kFlowColumn], "\r\n\r\n\r\n");
    EXPECT_EQ(gMeterColumns[0].Value[0], 0.25);
    EXPECT_EQ(gLoggerClock, "kept");
    EXPECT_EQ(D().PulseValue1, "");
}

TEST_F(FlowDisplayTest, ChannelOneMissingOrOffLeavesNoFlow) {
    flow::ShowSettingsSummary();
    // When channel 1 is missing, the flow and velocity texts are empty and the flow meter value is
    // 0, while channel 1's text says "No sample".
    Samples({{-1, 10, 0}});
    flow::ShowReadings();
    EXPECT_EQ(D().Value[0], "No sample");
    EXPECT_EQ(D().Value[kFlowColumn], "");
    EXPECT_EQ(D().Value[kVelocityColumn], "");
    EXPECT_EQ(gMeterColumns[kFlowColumn].Value[0], 0);

    // A disabled channel 1 loses its units and gives no flow even when a reading exists.
    AnalogEnable[0] = 0;
    flow::ShowSettingsSummary();
    EXPECT_EQ(D().Units[0], "");
    Samples({{500, 10, 0}});
    flow::ShowReadings();
    EXPECT_EQ(D().Value[kFlowColumn], "");
}

TEST_F(FlowDisplayTest, PulseCounters) {
    flow::ShowSettingsSummary();
    // A count of -1 reads "no sample" in lower case, and a disabled pulse channel shows nothing.
    // With NumDigitalChannels = 1 the second pulse text always stays empty.
    struct Case {
        int count;
        uint8_t enabled;
        const char* text;
    } cases[] = {{12, 1, "12 Pulses"}, {-1, 1, "no sample"}, {12, 0, ""}};
    for (const auto& c : cases) {
        DigitalEnable[0] = c.enabled;
        Samples({{500, 1, 1, c.count, 7}});
        flow::ShowReadings();
        EXPECT_EQ(D().PulseValue1, c.text);
        EXPECT_EQ(D().PulseValue2, ""); // one pulse channel only
    }
    // The second pulse channel reads Value[9] = 7. Times PulseUnit[1] = 0.5 that gives 3.5, shown
    // with DecPlaces[9] = 1 and EngUnits[9]: "3.5 Liters".
    NumDigitalChannels = 2;
    DigitalEnable = {1, 1};
    PulseUnit[1] = 0.5;
    DecPlaces[9] = 1;
    EngUnits[9] = "Liters";
    Samples({{500, 1, 1, 3, 7}});
    flow::ShowReadings();
    EXPECT_EQ(D().PulseValue2, "3.5 Liters");
}

// ------------------------------------------------------------ summary

TEST_F(FlowDisplayTest, SettingsSummary) {
    // Hour 0 shows as 12 AM and hour 23 as 11 PM. Only the first alarm is enabled.
    AlarmHour = {0, 23};
    AlarmMin = {5, 0};
    AlarmSec = {7, 0};
    AlarmEnable = {1, 0};
    AnalogEnable[1] = 0;
    // Stale text and validity are planted in channel 2 to show that the summary clears a disabled
    // channel.
    gReadingsDisplay.Value[1] = "old";
    gMeterColumns[1].Valid.fill(true);
    gMeterColumns[1].ScaledValid.fill(true);
    flow::ShowSettingsSummary();
    EXPECT_EQ(D().Alarm[0], "12:05:07 AM");
    EXPECT_EQ(D().Alarm[1], "11:00:00 PM");
    EXPECT_TRUE(D().AlarmEnabled[0]);
    EXPECT_FALSE(D().AlarmEnabled[1]);
    // The warm-up, interval, units and range come from the flow defaults and the fixture's channel
    // setup.
    EXPECT_EQ(D().Warmup, "3 sec");
    EXPECT_EQ(D().SampleInterval, "1 day");
    EXPECT_EQ(D().Units[0], "Feet");
    EXPECT_EQ(D().Max[0], "100.000");
    EXPECT_TRUE(gMeterColumns[0].Visible);
    EXPECT_FALSE(gMeterColumns[1].Visible);
    EXPECT_EQ(D().Value[1], "");
    // A channel switched off holds no reading, own or scaled, as in the
    // other builds.
    for (size_t row = 0; row < 5; ++row) {
        EXPECT_FALSE(gMeterColumns[1].Valid[row]);
        EXPECT_FALSE(gMeterColumns[1].ScaledValid[row]);
    }
    EXPECT_EQ(D().Units[2], "Volts");
    EXPECT_TRUE(D().Pulse1Enabled);
    EXPECT_FALSE(D().Pulse2Enabled);
    EXPECT_EQ(changes_.back(), ReadingsChange::Settings);

    AlarmHour[0] = 12;
    // Styles 0x82 and 1 give the named intervals "Fast" and "Logarithmic" instead of a time span.
    LoggingStyle = 0x82;
    flow::ShowSettingsSummary();
    EXPECT_EQ(D().Alarm[0], "12:05:07 PM");
    EXPECT_EQ(D().SampleInterval, "Fast");
    LoggingStyle = 1;
    flow::ShowSettingsSummary();
    EXPECT_EQ(D().SampleInterval, "Logarithmic");

    // No pulse channel: the first pulse pair is off, the second keeps its state.
    NumDigitalChannels = 0;
    gReadingsDisplay.Pulse2Enabled = true;
    flow::ShowSettingsSummary();
    EXPECT_FALSE(D().Pulse1Enabled);
    EXPECT_TRUE(D().Pulse2Enabled);
    // The computed columns are not analog columns: the summary leaves them.
    EXPECT_TRUE(gMeterColumns[kFlowColumn].Visible);
}

TEST_F(FlowDisplayTest, AlarmHoursOnTheTwelveHourClock) {
    // 12 for hour 0, hour - 12 for 13 to 23, any other stored hour as it
    // is; " PM" from hour 12 on.
    struct Case {
        int hour;
        const char* text;
    } cases[] = {
        {0, "12:05:07 AM"},  {1, "1:05:07 AM"},   {11, "11:05:07 AM"}, {12, "12:05:07 PM"},
        {13, "1:05:07 PM"},  {23, "11:05:07 PM"}, {24, "24:05:07 PM"}, {25, "25:05:07 PM"},
        {99, "99:05:07 PM"}, {165, "165:05:07 PM"},
    };
    // Minutes and seconds are fixed so only the hour varies. Both alarms get the same hour to show
    // that they are formatted alike.
    AlarmMin = {5, 5};
    AlarmSec = {7, 7};
    for (const auto& c : cases) {
        AlarmHour = {c.hour, c.hour};
        flow::ShowSettingsSummary();
        EXPECT_EQ(D().Alarm[0], c.text) << c.hour;
        EXPECT_EQ(D().Alarm[1], c.text) << c.hour;
    }
}

// ------------------------------------------------------------ history list

std::vector<std::string> Headers() {
    // The header of each history column, in column order.
    std::vector<std::string> h;
    for (const HistoryColumn& c : flow::HistoryColumns()) h.push_back(c.header);
    return h;
}

TEST_F(FlowDisplayTest, HistoryColumnsByMode) {
    // Each analog column is headed by its units, the pulse column by "Pulses", and the computed
    // columns by their unit abbreviations. Disabling channel 1 drops its own column and the
    // computed ones. Units that are no length drop only the computed ones.
    struct Case {
        const char* what;
        uint8_t mode;
        uint8_t channel1;
        std::string units;
        std::vector<std::string> headers;
    } cases[] = {
        {"pipe", kManning, 1, "Feet", {"Feet", "Temp C", "Volts", "Pulses", "Flow (CFS)", "Vel (FPS)"}},
        {"flume", kFlume, 1, "Feet", {"Feet", "Temp C", "Volts", "Pulses", "Flow (CFS)"}},
        {"weir", kWeir, 1, "Feet", {"Feet", "Temp C", "Volts", "Pulses", "Flow (CFS)"}},
        {"table", kTable, 1, "Feet", {"Feet", "Temp C", "Volts", "Pulses", "Flow (CFS)"}},
        {"no flow", kNoFlow, 1, "Feet", {"Feet", "Temp C", "Volts", "Pulses"}},
        {"channel 1 off", kManning, 0, "Feet", {"Temp C", "Volts", "Pulses"}},
        {"no length unit", kManning, 1, "Volts", {"Volts", "Temp C", "Volts", "Pulses"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FlowMode = c.mode;
        AnalogEnable[0] = c.channel1;
        EngUnits[0] = c.units;
        // HistoryColumns reads BadLevelUnits, so this call must come before Headers().
        UpdateFlowModeDisplay(); // sets BadLevelUnits
        EXPECT_EQ(Headers(), c.headers);
    }
    EngUnits[0] = "Feet";
    AnalogEnable[0] = 1;
    FlowMode = kManning;
    UpdateFlowModeDisplay();
    // Changed after UpdateFlowModeDisplay, the units still show in the headers, so HistoryColumns
    // reads FlowUnits and VelUnits each time it is called.
    FlowUnits = kMgd;
    VelUnits = kMps;
    EXPECT_EQ(Headers().back(), "Vel (MPS)");
    EXPECT_EQ(Headers()[4], "Flow (MGD)");
}

TEST_F(FlowDisplayTest, HistoryCellsUseChannelOnesDecimals) {
    UpdateFlowModeDisplay();
    // Set after the display update. The expected texts show that the history cells read channel
    // 1's decimals when they are built: 500 → "0.50", and the flow and velocity with two places
    // too.
    DecPlaces[0] = 2;
    DataPoint record;
    record.TimeText = "06/01/24 10:00:00";
    record.Value = {500, 40, 30000, 12, -1, -1, -1, -1, -1, -1}; // pulse after the 3 analog channels
    const auto cols = flow::HistoryColumns();
    std::vector<std::string> texts;
    CellTexts(record, cols, texts);
    double v = 0;
    const double q = CalculateFlow(0.5, v);
    EXPECT_EQ(texts, (std::vector<std::string>{"0.50", "40.00", FormatValue(ScaleChannel(2, 30000).value, 2), "12",
                                               FormatValue(q, 2), FormatValue(v, 2)}));
    // Through the binding, as the shared viewer calls it.
    std::vector<std::string> bound;
    ::HistoryCellTexts(record, ::HistoryColumns(), bound);
    EXPECT_EQ(bound, texts);
}

} // namespace

}  // namespace flow_display_test
