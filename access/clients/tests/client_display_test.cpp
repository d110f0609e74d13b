// What a client window shows of its logger, from its record alone: the
// settings and status captions, the four most recent samples with their
// scaling, the flow and velocity rows, the pulses, the bar columns of the
// Meter and Flow layouts, the flow-mode frame and the bar timer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access/clients/ClientDisplay.h"
#include "access/clients/ClientFlow.h"

namespace client_display_test {

using namespace multi;

namespace {

// A three-channel flow logger with one pulse channel: channel 1 reads
// 0..10 ft over raw 0..1000, channel 2 0..100 % over 0..65535, channel 3
// 0..24 V; Manning's pipe of 1 ft.
ClientRecord FlowLogger() {
    // Every slot is first given the 0..100 % scale over raw 0..65535 with two decimals, so the
    // lines below only set what differs for channels 1 and 3 and for the pulse channels.
    ClientRecord r;
    r.NumAnalogChannels = 3;
    r.NumDigitalChannels = 1;
    r.LoggerName = "Creek";
    r.SampleInterval = "15 minutes";
    for (size_t i = 0; i < 8; ++i) {
        r.AnalogEnable[i] = 1;
        r.EngUnits[i] = "%";
        r.RawScaleUpper[i] = 65535;
        r.UpperLimit[i] = 100;
        r.DisplayTop[i] = 100;
        r.DecPlaces[i] = 2;
    }
    r.EngUnits[0] = "Feet";
    r.RawScaleUpper[0] = 1000;
    r.UpperLimit[0] = 10;
    r.DisplayTop[0] = 10;
    r.EngUnits[2] = "Volts";
    r.UpperLimit[2] = 24;
    r.DigitalEnable = {1, 1};
    // Indices 8 and 9 of EngUnits and DecPlaces belong to the two pulse channels. PulseUnit
    // multiplies each count, so a count of 10 on the first one shows as 5.0 Gallons in
    // RowsHistoryDataAndBars.
    r.EngUnits[8] = "Gallons";
    r.EngUnits[9] = "Pulses";
    r.PulseUnit = {0.5, 1};
    r.DecPlaces[8] = 1;
    r.Flow = ErasedFlowDefaults();
    r.Flow.FlowMode = flow::kManning;
    // Both decimals are set here rather than computed, and the flow tests format their expected
    // texts with these same 3 and 2.
    r.FlowDecimals = 3;
    r.VelocityDecimals = 2;
    return r;
}

// Analog values fill Value from index 0 and the pulse count goes to index 8. Value[9] is left as
// DataPoint makes it. The default pulse of -1 is what the display treats as a missing value.
DataPoint Sample(const std::string& time, std::vector<int32_t> analog, int32_t pulse = -1) {
    DataPoint p;
    p.TimeText = time;
    for (size_t i = 0; i < analog.size(); ++i) p.Value[i] = analog[i];
    p.Value[8] = pulse;
    return p;
}

// The hour is printed without a leading zero, while minutes and seconds always take two digits.
// Hour 0 becomes 12 AM and hour 12 stays 12 with PM.
TEST(ClientCaptions, AlarmsShowOnTheTwelveHourClock) {
    struct Case {
        int h, m, s;
        const char* text;
    };
    for (const Case& c : {Case{0, 0, 0, "12:00:00 AM"}, Case{0, 5, 9, "12:05:09 AM"}, Case{12, 30, 0, "12:30:00 PM"},
                          Case{13, 0, 0, "1:00:00 PM"}, Case{11, 59, 59, "11:59:59 AM"}, Case{23, 7, 3, "11:07:03 PM"},
                          Case{25, 5, 7, "13:05:07 PM"}}) // every hour from 13 on less 12
        EXPECT_EQ(AlarmCaption(c.h, c.m, c.s), c.text) << c.h << ":" << c.m << ":" << c.s;
}

// Only the styles 1 and 2 replace the interval text. The cases 129 and 130 show that the bit worth
// 128 is ignored, and 3 falls back to SampleInterval.
TEST(ClientCaptions, SampleIntervalByLoggingStyle) {
    ClientRecord r;
    r.SampleInterval = "5 minutes";
    struct Case {
        uint8_t style;
        const char* text;
    };
    for (const Case& c : {Case{0, "5 minutes"}, Case{1, "Logarithmic"}, Case{2, "Fast"}, Case{3, "5 minutes"},
                          Case{128, "5 minutes"}, Case{129, "Logarithmic"}, Case{130, "Fast"}}) {
        r.LoggingStyle = c.style;
        EXPECT_EQ(SampleIntervalCaption(r), c.text) << int(c.style);
    }
}

TEST(ClientCaptions, SettingsStatusAndReset) {
    ClientRecord r = FlowLogger();
    r.LoggerClock = "06/01/24 10:00:00";
    r.LoggingState = "Logging";
    r.RecordCount = 1234;
    r.SensorWarmupTime = 7;
    r.AlarmHour = {0, 13};
    r.AlarmMin = {5, 0};
    r.AlarmSec = {9, 0};
    r.AlarmEnable = {0, 1};
    ClientView v = NewClientView();
    // A new view starts its limit captions at three decimals, and ResetDisplay below empties them
    // again.
    EXPECT_EQ(v.lblMin[3], "0.000");
    EXPECT_EQ(v.lblMax[7], "0.000");
    ShowSettings(v, r);
    EXPECT_EQ(v.lblLoggerTime2, "06/01/24 10:00:00");
    EXPECT_EQ(v.lblLoggerName2, "Creek");
    EXPECT_EQ(v.lblSampleInterval2, "15 minutes");
    EXPECT_EQ(v.lblWarmup, "7 sec");
    EXPECT_EQ(v.lblRecords, "1234");
    EXPECT_EQ(v.lblRecords2, "1234 Records");
    // Alarm 1 at 0:05:09 reads 12:05:09 AM and alarm 2 at 13:00:00 reads 1:00:00 PM. AlarmEnabled
    // copies the 0/1 switches of AlarmEnable.
    EXPECT_EQ(v.lblAlarm[0], "12:05:09 AM");
    EXPECT_EQ(v.lblAlarm2[1], "1:00:00 PM");
    EXPECT_FALSE(v.AlarmEnabled[0]);
    EXPECT_TRUE(v.AlarmEnabled[1]);

    // ShowStatus rewrites the status captions only, and a record count of zero still prints as "0
    // Records".
    r.LoggingState = "Not Logging";
    r.RecordCount = 0;
    ShowStatus(v, r);
    EXPECT_EQ(v.lblLoggingState2, "Not Logging");
    EXPECT_EQ(v.lblRecords2, "0 Records");

    // The chained assignment puts text into captions that ShowSettings never writes, so the reset
    // is seen clearing those too.
    v.lblData2[9] = v.lblValue[2] = v.lblPulse2[1] = "x";
    ResetDisplay(v);
    for (const std::string* s : {&v.lblData2[9], &v.lblValue[2], &v.lblPulse2[1], &v.lblAlarm[0], &v.lblAlarm2[1],
                                 &v.lblRecords2, &v.lblLoggerName, &v.lblWarmup2, &v.lblLoggingState, &v.lblMin[3]})
        EXPECT_EQ(*s, "");
}

// At most four samples are kept, with the newest at index 0. After t1..t5 are pushed, t1 has been
// dropped, t2 sits at index 3 and SampleCount stays at 4.
TEST(ClientSamples, AFifthSampleDropsTheOldest) {
    ClientRecord r;
    for (int i = 1; i <= 5; ++i) PushSample(r, Sample("t" + std::to_string(i), {i}));
    EXPECT_EQ(r.SampleCount, 4);
    EXPECT_EQ(r.Samples[0].TimeText, "t5");
    EXPECT_EQ(r.Samples[3].TimeText, "t2");
    EXPECT_EQ(r.Samples[3].Value[0], 2);
}

// With the settings not valid, the sample's time still reaches both the clock caption and the
// record's LoggerClock, but no channel text is written.
TEST(ClientSamples, WithoutValidSettingsOnlyTheClockIsShown) {
    ClientRecord r = FlowLogger();
    PushSample(r, Sample("06/01/24 10:00:00", {500, 100, 200}, 4));
    ClientView v = NewClientView();
    ShowDataPoints(v, r, false, kModeMedium);
    EXPECT_EQ(v.lblLoggerTime, "06/01/24 10:00:00");
    EXPECT_EQ(r.LoggerClock, "06/01/24 10:00:00");
    EXPECT_EQ(v.lblData2[0], "");
    EXPECT_EQ(v.lblData2[8], "");
}

// The samples a, b and c are pushed in turn, so c is the newest. Channel 1 reads -1, 200 and 100
// from newest to oldest. Scaled from raw 0..1000 onto 0..10, those give "No sample", 2.00 and
// 1.00. Channel 2's 65535 reaches its upper limit of 100.
TEST(ClientSamples, RowsHistoryDataAndBars) {
    ClientRecord r = FlowLogger();
    PushSample(r, Sample("a", {100, 0, 0}, 2));
    PushSample(r, Sample("b", {200, -1, 0}, 2));
    PushSample(r, Sample("c", {-1, 65535, 0}, 10));
    ClientView v = NewClientView();
    ShowDataPoints(v, r, true, kModeMeter);
    // Newest first; rows not yet sampled are empty.
    EXPECT_EQ(v.lblValue[0], "No sample");
    // The history holds the two older rows, each followed by CR LF.
    EXPECT_EQ(v.lblHistory[0], "2.00\r\n1.00\r\n");
    EXPECT_EQ(v.lblData2[0], "No sample");
    EXPECT_DOUBLE_EQ(v.MeterColumns[0].Value, 0); // a missing value counts as the lower raw point
    EXPECT_EQ(v.lblValue[1], "100.00");
    EXPECT_EQ(v.lblHistory[1], "No sample\r\n0.00\r\n");
    EXPECT_EQ(v.lblData2[1], "100.00 %");
    EXPECT_DOUBLE_EQ(v.MeterColumns[1].Value, 100);
    // c's pulse count of 10 times the PulseUnit of 0.5 gives 5, shown with DecPlaces[8] of 1.
    EXPECT_EQ(v.lblData2[8], "5.0 Gallons");
    EXPECT_EQ(v.lblPulse2[0], "5.0 Gallons");
    // NumDigitalChannels is 1 here, so the second pulse caption stays empty.
    EXPECT_EQ(v.lblData2[9], ""); // one pulse channel
    EXPECT_EQ(v.lblLoggerTime2, "c");
}

// Before any sample, the value is empty and the history is two empty rows. The caption is the
// empty value, a space and the units. The bar rests at LowerLimit, which is 20.
TEST(ClientSamples, NoSampleYetShowsUnitsAndLowerLimits) {
    ClientRecord r = FlowLogger();
    r.LowerLimit[1] = 20;
    ClientView v = NewClientView();
    ShowDataPoints(v, r, true, kModeMeter);
    EXPECT_EQ(v.lblValue[1], "");
    EXPECT_EQ(v.lblHistory[1], "\r\n\r\n");
    EXPECT_EQ(v.lblData2[1], " %");
    EXPECT_DOUBLE_EQ(v.MeterColumns[1].Value, 20);
    for (const std::string& s : {v.lblData2[8], v.lblData2[9], v.lblPulse2[0], v.lblPulse2[1]}) EXPECT_EQ(s, "");
}

TEST(ClientSamples, ScalingRules) {
    ClientRecord r = FlowLogger();
    struct Case {
        int32_t rawLower, rawUpper;
        double lower, upper;
        int32_t raw;
        double value;
    };
    // Raw is mapped on a straight line from the raw points onto the limits. For example, 250 of
    // 0..1000 onto 10..0 gives 10 - 0.25 × 10 = 7.5, and swapped raw points give the same. Equal
    // raw points yield the lower limit whatever the raw value, a span as narrow as 3..3.00001
    // yields the upper limit, and a raw -1 yields the lower limit.
    for (const Case& c : {Case{0, 1000, 0, 10, 500, 5}, Case{0, 1000, 10, 0, 250, 7.5} /* descending */,
                          Case{400, 400, 2, 8, 900, 2} /* equal raw points */, Case{0, 1000, 3, 3.00001, 10, 3.00001},
                          Case{0, 1000, 0, 10, -1, 0}, Case{1000, 0, 0, 10, 250, 7.5}}) {
        r.RawScaleLower[0] = c.rawLower;
        r.RawScaleUpper[0] = c.rawUpper;
        r.LowerLimit[0] = c.lower;
        r.UpperLimit[0] = c.upper;
        EXPECT_DOUBLE_EQ(ScaleClientChannel(r, 0, c.raw), c.value) << c.rawLower << ".." << c.rawUpper << " " << c.raw;
    }
}

TEST(ClientSamples, DisabledChannelsKeepTheirCaptionsAndPulsesFollowTheirSwitches) {
    ClientRecord r = FlowLogger();
    // Two pulse channels are declared so that index 9 is shown at all, and its -1 is then reported
    // as "No sample".
    r.NumDigitalChannels = 2;
    r.AnalogEnable[1] = 0;
    r.DigitalEnable[0] = 0;
    DataPoint p = Sample("a", {100, 200, 300});
    p.Value[9] = -1;
    PushSample(r, p);
    ClientView v = NewClientView();
    v.lblValue[1] = "kept";
    ShowDataPoints(v, r, true, kModeMedium);
    // A disabled analog channel's captions are not written at all, so the text set just before
    // survives.
    EXPECT_EQ(v.lblValue[1], "kept");
    EXPECT_EQ(v.lblData2[8], "");          // disabled: no text at all
    EXPECT_EQ(v.lblData2[9], "No sample"); // enabled without a value
    EXPECT_EQ(v.lblPulse2[1], "No sample");
}

// ArrangeColumns runs first because it decides which flow columns are visible, and ShowDataPoints
// depends on that.
TEST(ClientSamples, FlowRowsComeFromChannelOne) {
    ClientRecord r = FlowLogger();
    ClientView v = NewClientView();
    ArrangeColumns(v, r, true, kModeFlow);
    ShowDataPoints(v, r, true, kModeFlow);
    // No sample yet: row 0 is the flow at channel 1's lower limit.
    double vel = 0;
    // CalculateFlow also sets vel, so the velocity expected later comes from the same call as the
    // flow.
    const double atLower = CalculateFlow(r, r.LowerLimit[0], vel);
    EXPECT_EQ(v.lblValue[kFlowColumn], FormatValue(atLower, 3));
    EXPECT_EQ(v.lblHistory[kFlowColumn], "\r\n\r\n");

    // Sample b is newest and its level is missing. The current flow row is therefore empty with a
    // bar of 0, and the history holds a's flow: raw 50 of 0..1000 is 0.5 ft.
    PushSample(r, Sample("a", {50, 0, 0}));
    PushSample(r, Sample("b", {-1, 0, 0}));
    ShowDataPoints(v, r, true, kModeFlow);
    const double flow = CalculateFlow(r, 0.5, vel);
    EXPECT_GT(flow, 0);
    EXPECT_EQ(v.lblValue[kFlowColumn], "");
    EXPECT_EQ(v.lblHistory[kFlowColumn], FormatValue(flow, 3) + "\r\n\r\n");
    EXPECT_DOUBLE_EQ(v.MeterColumns[kFlowColumn].Value, 0);
    EXPECT_EQ(v.lblHistory[kVelocityColumn], FormatValue(vel, 2) + "\r\n\r\n");

    // Channel 1 disabled: no levels, so no flow and no velocity.
    r.AnalogEnable[0] = 0;
    // The layout is rebuilt after the switch changes, so the flow column hides and its value is
    // cleared.
    ArrangeColumns(v, r, true, kModeFlow);
    ShowDataPoints(v, r, true, kModeFlow);
    EXPECT_FALSE(v.MeterColumns[kFlowColumn].Visible);
    EXPECT_EQ(v.lblValue[kFlowColumn], "");
    EXPECT_DOUBLE_EQ(v.MeterColumns[kFlowColumn].Value, 0);
}

// Four analog channels give four visible columns. Each column's top and bottom captions use the
// channel's DecPlaces, here 1, which turns DisplayBottom -5 into "-5.0". DisplayBottom also
// becomes the column's Bottom.
TEST(ClientColumns, MeterLayout) {
    ClientRecord r = FlowLogger();
    r.NumAnalogChannels = 4;
    r.DisplayBottom[1] = -5;
    r.DecPlaces[1] = 1;
    ClientView v = NewClientView();
    ArrangeColumns(v, r, true, kModeMeter);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(v.MeterColumns[size_t(i)].Visible, i < 4) << i;
    EXPECT_EQ(v.lblMax[1], "100.0");
    EXPECT_EQ(v.lblMin[1], "-5.0");
    EXPECT_EQ(v.lblUnits[0], "Feet");
    EXPECT_EQ(v.lblMax[5], "");
    EXPECT_DOUBLE_EQ(v.MeterColumns[1].Bottom, -5);

    ArrangeColumns(v, r, false, kModeMeter); // settings not read: every column empty
    for (const ClientMeterColumn& m : v.MeterColumns) EXPECT_FALSE(m.Visible);
    EXPECT_EQ(v.lblUnits[0], "");
}

// In the Flow layout, columns 0..2 are the three analog channels, column 3 is the flow and column
// 4 the velocity. Velocity is shown for Manning only. With the level channel off, column 0 and the
// flow hide while 1 and 2 stay.
TEST(ClientColumns, FlowLayout) {
    struct Case {
        uint8_t flowMode;
        bool levelEnabled;
        bool valid;
        std::array<bool, 8> visible;
    };
    const Case cases[] = {
        {flow::kManning, true, true, {true, true, true, true, true, false, false, false}},
        {flow::kFlume, true, true, {true, true, true, true, false, false, false, false}},
        {flow::kTable, true, true, {true, true, true, true, false, false, false, false}},
        {flow::kManning, false, true, {false, true, true, false, false, false, false, false}},
        {flow::kManning, true, false, {false, false, false, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        ClientRecord r = FlowLogger();
        r.Flow.FlowMode = c.flowMode;
        r.Flow.FlowTop = 250;
        r.Flow.FlowUnits = flow::kGpm;
        r.Flow.VelUnits = flow::kMps;
        r.AnalogEnable[0] = c.levelEnabled;
        ClientView v = NewClientView();
        ArrangeColumns(v, r, c.valid, kModeFlow);
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(v.MeterColumns[i].Visible, c.visible[i]) << "mode " << int(c.flowMode) << " column " << i;
        if (c.visible[3]) {
            EXPECT_EQ(v.lblMax[3], "250.00");
            EXPECT_EQ(v.lblMin[3], "0.00");
            EXPECT_EQ(v.lblUnits[3], "GPM");
        }
        if (c.visible[4]) {
            EXPECT_EQ(v.lblUnits[4], "MPS");
        }
    }
    // The Flow layout names columns 3 and 4, and the Meter layout numbers columns from 1, so index
    // 3 is "4".
    EXPECT_EQ(MeterCaption(kModeFlow, 3), "Flow");
    EXPECT_EQ(MeterCaption(kModeFlow, 4), "Velocity");
    EXPECT_EQ(MeterCaption(kModeMeter, 3), "4");
}

TEST(ClientColumns, ModeSizes) {
    EXPECT_EQ(ModeSize(kModeSmall).width, 3345);
    EXPECT_EQ(ModeSize(kModeMedium).height, 6240);
    EXPECT_EQ(ModeSize(kModeMedium).width, 5830);
    EXPECT_EQ(ModeSize(kModeWide).height, 1600);
    EXPECT_EQ(ModeSize(kModeFlow).width, 9615);
}

// The frame follows the display mode alone, but its labels appear only once the settings are
// valid. Each value text begins with a space.
TEST(ClientFlowFrame, ShownInTheFlowModeOnly) {
    ClientRecord r = FlowLogger();
    r.Flow.FlowMode = flow::kFlume;
    r.Device.DeviceName = "Parshall 3in";
    ClientView v;
    UpdateFlowModeDisplay(v, r, true, kModeFlow);
    EXPECT_TRUE(v.FlowFrameVisible);
    EXPECT_TRUE(v.FlowFrame.deviceShown);
    EXPECT_EQ(v.FlowFrame.mode, " Flume");
    EXPECT_EQ(v.FlowFrame.deviceCaption, "Flume Name:");
    EXPECT_EQ(v.FlowFrame.deviceName, " Parshall 3in");

    UpdateFlowModeDisplay(v, r, true, kModeMeter);
    EXPECT_FALSE(v.FlowFrameVisible);
    EXPECT_FALSE(v.FlowFrame.modeShown || v.FlowFrame.deviceShown || v.FlowFrame.offsetShown || v.FlowFrame.pipeShown);

    UpdateFlowModeDisplay(v, r, false, kModeFlow); // settings never read: the frame, but no labels
    EXPECT_TRUE(v.FlowFrameVisible);
    EXPECT_FALSE(v.FlowFrame.modeShown);

    struct Case {
        double offset;
        uint8_t code;
        const char* text;
    };
    // The offset's unit word is singular only for exactly 1, so 0 reads "Inches".
    for (const Case& c : {Case{1, flow::kInches, " 1 Inch"}, Case{0, flow::kInches, " 0 Inches"},
                          Case{2.5, flow::kMeters, " 2.5 Meters"}}) {
        r.Flow.LevelOffset = c.offset;
        r.Flow.LevelOffsetType = c.code;
        UpdateFlowModeDisplay(v, r, true, kModeFlow);
        EXPECT_EQ(v.FlowFrame.offset, c.text);
    }
}

TEST(ClientBars, TimerDrawsOnlyWhatChanged) {
    ClientView v;
    // Every expected drawn top below is 1120, the first two fields added, over a bar height of
    // 2000 twips.
    const BarGeometry g{1000, 120, 2000, 100, 80};
    auto col = [&](size_t i, double bottom, double top, double value) {
        v.MeterColumns[i].Visible = true;
        v.MeterColumns[i].Bottom = bottom;
        v.MeterColumns[i].Top = top;
        v.MeterColumns[i].Value = value;
    };
    // A value above the top fills the bar, while a value below the bottom or an empty range leaves
    // it empty at top + 2000.
    col(0, 0, 10, 20); // above the top: full bar
    col(1, 0, 10, -3); // below the bottom: empty bar
    col(2, 5, 5, 5);   // top equal to bottom: empty bar
    col(3, 0, 10, 2.5);
    // The Medium layout has no bars, and neither does any layout without valid settings, so these
    // ticks draw nothing.
    EXPECT_TRUE(BarTick(v, g, kModeMedium, true).empty());
    EXPECT_TRUE(BarTick(v, g, kModeMeter, false).empty());

    const std::vector<BarBox> boxes = BarTick(v, g, kModeMeter, true);
    const int32_t top = 1120;
    EXPECT_EQ(v.MeterColumns[0].DrawnTop, top);
    EXPECT_EQ(v.MeterColumns[1].DrawnTop, top + 2000);
    EXPECT_EQ(v.MeterColumns[2].DrawnTop, top + 2000);
    // A value of 2.5 of 0..10 fills a quarter of the bar: 1120 + 2000 × 0.75 = 2620.
    EXPECT_EQ(v.MeterColumns[3].DrawnTop, top + 1500);
    EXPECT_EQ(v.MeterColumns[5].DrawnTop, top + 2000); // invisible: cleared over its height
    // Column 3: the part above cleared, the bar below in the bar colour.
    std::vector<BarBox> col3;
    for (const BarBox& b : boxes)
        if (b.column == 3) col3.push_back(b);
    ASSERT_EQ(col3.size(), 2u);
    EXPECT_TRUE(col3[0].background);
    EXPECT_EQ(col3[0].left, 100 + 3 * kMeterSpacing);
    // The cleared part above ends one twip short of the bar, which is 500 high.
    EXPECT_EQ(col3[0].height, 1500 - 1);
    EXPECT_FALSE(col3[1].background);
    EXPECT_EQ(col3[1].top, top + 1500);
    EXPECT_EQ(col3[1].height, 500);
    EXPECT_EQ(col3[1].rgb, kBarColour);

    // A tick redraws only columns whose drawn top moved, so changing column 3 alone gives its two
    // boxes again.
    EXPECT_TRUE(BarTick(v, g, kModeMeter, true).empty()); // nothing changed
    v.MeterColumns[3].Value = 5;
    EXPECT_EQ(BarTick(v, g, kModeMeter, true).size(), 2u);
    ForceBarRedraw(v);
    // Full column 0: its bar only; 1..3: cleared above and a bar; 4..7: cleared.
    EXPECT_EQ(BarTick(v, g, kModeMeter, true).size(), 11u);

    // The Flow mode: the computed columns in their own colour, 5..7 never drawn.
    ForceBarRedraw(v);
    int drawn5to7 = 0;
    // Column 6 still shows top + 2000 from the Meter ticks, since the Flow layout never draws it.
    for (const BarBox& b : BarTick(v, g, kModeFlow, true)) {
        if (b.column >= 5) ++drawn5to7;
        if (b.column == 3 && !b.background) {
            EXPECT_EQ(b.rgb, kFlowBarColour);
        }
    }
    EXPECT_EQ(drawn5to7, 0);
    EXPECT_EQ(v.MeterColumns[6].DrawnTop, top + 2000);
}

} // namespace

}  // namespace client_display_test
