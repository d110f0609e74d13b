// The relay logger without a window: the relay code, the live decoding from
// channel 2's shown value, the general build's live readings and history
// cells (no derived oxygen values, relay columns).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "builds/general/General.h"
#include "logger/History.h"
#include "logger/LiveReadings.h"
#include "logger/Localize.h"
#include "logger/Main.h"
#include "logger/Relay.h"
#include "logger/cmd.h"
#include "logger/config.h"

namespace relay_test {

namespace {

using Modes = std::array<int16_t, 4>;
constexpr int16_t U = kRelayUnknown, F = kRelayOff, N = kRelayOn, P = kRelayPulse;

// The code n that four modes stand for.
int CodeOf(const Modes& m) { return (m[0] - 1) + 3 * (m[1] - 1) + 9 * (m[2] - 1) + 27 * (m[3] - 1); }

TEST(RelayCodeTest, ShownTextsDecodeAsTheIndicatorsShowThem) {
    struct Case {
        const char* shown;
        Modes modes;
    } cases[] = {
        {"0.025", {F, F, F, F}},   // m 25: n 0
        {"0.05", {F, F, F, F}},    // the nominal value of code 0
        {"0.07", {F, F, F, F}},    // m 70 still code 0
        {"0.075", {N, F, F, F}},   // m 75: n 1
        {"0.1", {N, F, F, F}},
        {"0.10", {N, F, F, F}},
        {" 0.10 ", {N, F, F, F}},  // blanks around the number
        {"2", {F, N, N, N}},       // m 2000: n 39 = 0 + 1x3 + 1x9 + 1x27
        {"2.000", {F, N, N, N}},
        {"1.35", {P, P, P, F}},    // n 26
        {"4.05", {P, P, P, P}},    // n 80, the last code
        {"4.095", {P, P, P, P}},   // n 81 is held to 80
        {"4.096", {U, U, U, U}},   // above the range
        {"0.024", {U, U, U, U}},   // below it
        {"0", {U, U, U, U}},
        {"-2.00", {U, U, U, U}},
        {"no sample", {U, U, U, U}},
        {"Keine Probe", {U, U, U, U}},
        {"", {U, U, U, U}},
        {"2,00", {U, U, U, U}},    // not a number with "." as the point
        {"2.00 %", {U, U, U, U}},  // not a number as a whole
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.shown + "\"");
        EXPECT_EQ(RelayModesFromShownText(c.shown), c.modes);
    }
}

TEST(RelayCodeTest, EveryCodeRoundTripsThroughItsNominalValue) {
    // Code n is shown as (n + 1) x 0.05; the live decoding and the history
    // cells both give back its digits, relay 1 the least significant.
    for (int n = 0; n <= 80; ++n) {
        SCOPED_TRACE(n);
        const double value = (n + 1) * 0.05;
        const Modes live = RelayModesFromShownText(FormatValue(value, 2));
        EXPECT_EQ(CodeOf(live), n);
        for (int r = 0; r < 4; ++r) EXPECT_EQ(RelayStateText(value, r), RelayModeText(live[static_cast<size_t>(r)]));
    }
}

TEST(RelayCodeTest, HistoryCellTexts) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value;
        int relay;
        const char* text;
    } cases[] = {
        {0.025, 0, "Off"},   {0.1, 0, "On"},      {0.1, 1, "Off"},    {2.0, 0, "Off"},
        {2.0, 3, "On"},      {4.095, 2, "Pulse"}, {4.0951, 0, "---"}, {0.0249, 0, "---"},
        {0.0, 0, "---"},     {-1.0, 0, "---"},    {nan, 0, "---"},    {2.0, 4, "---"},
        {2.0, -1, "---"},
        // Unrounded: 0.0749 is 75 thousandths, code 1.
        {0.0749, 0, "On"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " relay " + std::to_string(c.relay));
        EXPECT_EQ(RelayStateText(c.value, c.relay), c.text);
    }
}

TEST(RelayCodeTest, ModeTextsAndColours) {
    struct Case {
        int mode;
        const char* text;
        uint32_t colour;
    } cases[] = {
        {kRelayOff, "Off", 0x8080FF},   {kRelayOn, "On", 0x80FF80}, {kRelayPulse, "Pulse", 0x80FFFF},
        {kRelayUnknown, "Unknown", kRelayButtonFace}, {4, "Unknown", kRelayButtonFace},
        {-1, "Unknown", kRelayButtonFace},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_STREQ(RelayModeText(c.mode), c.text);
        EXPECT_EQ(RelayModeColour(c.mode), c.colour);
    }
}

// ---- The general build's live readings and history list ----

class GeneralReadingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Language = 9;
        gUse24Hour = true;
        NumAnalogChannels = 3;
        NumDigitalChannels = 1;
        SetDefaultSettings();
        // Channel 2 shows raw counts as ten-thousandths: raw 749 is 0.0749.
        UpperLimit[1] = 6.5535;
        DisplayTop[1] = 5;
        DecPlaces[1] = 2;
        // Oxygen settings that would put derived values on channels 1 and 3
        // in the oxygen build: this build never derives them.
        ConductivityManualEntry = 1;
        ConductivityManual = 53.087;
        ConductivityManualEntryUnits = 1;
        EnableSalinityDisplay = 1;
        SalinityDisplayChannel = 0;
        AirPressureManualEntry = 1;
        EnableO2ConcentrationDisplay = 1;
        O2ConcentrationDisplayChannel = 2;
        gRecentSamples = {};
        gRecentCount = 0;
        gMeterColumns = {};
        gReadingsDisplay = {};
        gDeviceType = kRelayDeviceType;
        gRelayBox = true;
        gRelayModes = {9, 9, 9, 9};
        ShowSettingsSummary();
        SetReadingsObserver([this](ReadingsChange what) { heard_.push_back(what); });
    }
    void TearDown() override {
        SetReadingsObserver({});
        gRelayBox = false;
        gDeviceType = 0;
        EnableSalinityDisplay = EnableO2ConcentrationDisplay = 0;
    }

    static void AddRaw(int32_t ch0, int32_t ch1, int32_t ch2) {
        DataPoint p;
        p.TimeText = "1/2/11 03:04:05";
        p.Value[0] = ch0;
        p.Value[1] = ch1;
        p.Value[2] = ch2;
        p.Value[8] = 5;
        AddSample(p);
    }

    std::vector<ReadingsChange> heard_;
};

TEST_F(GeneralReadingsTest, ColumnsShowTheirOwnReadingsAndChannel2DecodesAsShown) {
    AddRaw(32768, 749, 62384);
    // No salinity on channel 1, no concentration on channel 3.
    EXPECT_EQ(gReadingsDisplay.Value[0], "50.00");
    EXPECT_EQ(gReadingsDisplay.Value[2], "24.00");
    EXPECT_DOUBLE_EQ(gMeterColumns[0].Value[0], gMeterColumns[0].Scaled[0]);
    // 0.0749 shows as 0.07, which is code 0: every relay Off, although the
    // unrounded value is code 1.
    EXPECT_EQ(gReadingsDisplay.Value[1], "0.07");
    EXPECT_EQ(gRelayModes, (Modes{F, F, F, F}));
    EXPECT_EQ(heard_, (std::vector<ReadingsChange>{ReadingsChange::Relays, ReadingsChange::Readings}));

    AddRaw(0, 20000, 0); // 2.00
    EXPECT_EQ(gRelayModes, (Modes{F, N, N, N}));
    AddRaw(0, -1, 0); // no value on channel 2
    EXPECT_EQ(gReadingsDisplay.Value[1], "no sample");
    EXPECT_EQ(gRelayModes, (Modes{U, U, U, U}));
}

TEST_F(GeneralReadingsTest, DecodesOnlyWithTheRelayDisplayOfARelayLogger) {
    struct Case {
        const char* name;
        int deviceType;
        bool relayBox;
        bool decoded;
    } cases[] = {
        {"relay logger, display on", kRelayDeviceType, true, true},
        {"relay logger, display off", kRelayDeviceType, false, false},
        {"another logger with the display on", 1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gDeviceType = c.deviceType;
        gRelayBox = c.relayBox;
        gRelayModes = {9, 9, 9, 9};
        heard_.clear();
        AddRaw(0, 1000, 0); // 0.10
        EXPECT_EQ(gRelayModes, (c.decoded ? Modes{N, F, F, F} : Modes{9, 9, 9, 9}));
        EXPECT_EQ(heard_.size(), c.decoded ? 2u : 1u);
        EXPECT_EQ(heard_.back(), ReadingsChange::Readings);
    }
}

TEST_F(GeneralReadingsTest, ADisabledChannel2ShowsEveryRelayUnknown) {
    AnalogEnable[1] = 0;
    ShowSettingsSummary();
    AddRaw(0, 20000, 0);
    EXPECT_EQ(gReadingsDisplay.Value[1], "");
    EXPECT_EQ(gRelayModes, (Modes{U, U, U, U}));
}

TEST_F(GeneralReadingsTest, HistoryColumnsAndCells) {
    DataPoint record;
    record.TimeText = "1/2/11 03:04:05";
    record.Value[0] = 32768;
    record.Value[1] = 749; // 0.0749: relay 1 On when not rounded
    record.Value[2] = 62384; // 24 V
    record.Value[3] = 12; // the pulse channel follows the three analog ones

    std::vector<std::string> headers;
    const auto cols = HistoryColumns();
    for (const auto& c : cols) headers.push_back(c.header + "/" + std::to_string(c.widthTwips));
    EXPECT_EQ(headers, (std::vector<std::string>{"%/1200", "%/1200", "Volts/1200", "Relay 1/950", "Relay 2/950",
                                                 "Relay 3/950", "Relay 4/950", "Pulses/1440"}));
    std::vector<std::string> texts;
    HistoryCellTexts(record, cols, texts);
    // Own values on channels 1 and 3, where the oxygen build would put
    // salinity and concentration.
    EXPECT_EQ(texts, (std::vector<std::string>{"50.00", "0.07", "24.00", "On", "Off", "Off", "Off", "12"}));

    // Channel 2 off: its value counts as 0, every relay cell "---".
    AnalogEnable[1] = 0;
    HistoryCellTexts(record, HistoryColumns(), texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"50.00", "24.00", "---", "---", "---", "---", "12"}));

    // A logger with one analog channel has no channel 2 either.
    AnalogEnable[1] = 1;
    NumAnalogChannels = 1;
    record.Value[1] = 12; // now the pulse count
    HistoryCellTexts(record, HistoryColumns(), texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"50.00", "---", "---", "---", "---", "12"}));

    // Without the relay display there are no relay columns.
    gRelayBox = false;
    NumAnalogChannels = 3;
    record.Value[1] = 749;
    EXPECT_EQ(HistoryColumns().size(), 4u);
    HistoryCellTexts(record, HistoryColumns(), texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"50.00", "0.07", "24.00", "12"}));
}

} // namespace

}  // namespace relay_test
