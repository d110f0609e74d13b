/*
 * Keeps the flow build's readings display and meter columns in step with the settings and the
 * recent samples. UpdateFlowModeState sets BadLevelUnits from channel 1's units, recomputes the
 * decimals, fills the flow-mode frame and switches the flow and velocity columns on or off.
 * ShowSettingsSummary runs it and then fills the settings texts. ShowReadings then relies on the
 * columns' Visible flags and on FlowDecimals and VelocityDecimals set there. Each public entry
 * ends by notifying the window layer of a settings or a readings change.
 */
#include "builds/flow/FlowDisplay.h"

#include <array>
#include <optional>

#include "builds/flow/FlowBuild.h"
#include "logger/Connect.h"
#include "logger/LiveReadings.h"
#include "logger/Main.h"
#include "logger/cmd.h"
#include "logger/config.h"

namespace flow {

// State read by the window layer: the units tooltip, the mode frame and whether the flow and
// velocity columns are enabled.
FlowDisplayState gFlowDisplay;

namespace {

constexpr const char* kNoSampleRow = "No sample";
constexpr const char* kNoSamplePulse = "no sample";

// Caps the channel count at 8, so the per-channel loops below never go past column index 7.
int AnalogColumns() { return NumAnalogChannels > 8 ? 8 : NumAnalogChannels; }

// Clamps gRecentCount to 0..the number of held sample slots; a negative count gives 0, and a count
// above the slot count gives the slot count.
int HeldSamples() {
    const int k = gRecentCount;
    return k < 0 ? 0 : k > static_cast<int>(gRecentSamples.size()) ? static_cast<int>(gRecentSamples.size()) : k;
}

// A leading blank, the number, then the unit name, which is plural unless the value is exactly 1.
std::string LengthText(double value, int code) {
    return " " + FormatInvariant(value) + " " + LengthUnitName(code, value != 1);
}

// Rows 1..4 joined by CR LF; row 0 is the current value, which is shown on its own.
std::string HistoryText(const std::array<std::string, 5>& rows) {
    return rows[1] + "\r\n" + rows[2] + "\r\n" + rows[3] + "\r\n" + rows[4];
}

// A computed column on or off: its range and units when on.
void SetComputedColumn(int column, bool on, double top, const std::string& units, bool& enabled) {
    MeterColumn& col = gMeterColumns[static_cast<std::size_t>(column)];
    ReadingsDisplay& d = gReadingsDisplay;
    const auto c = static_cast<std::size_t>(column);
    enabled = on;
    if (on) {
        d.Max[c] = FormatValue(top, 2);
        d.Min[c] = FormatValue(0, 2);
        d.Units[c] = units;
        col.Top = top;
        col.Bottom = 0;
        col.Visible = true;
    } else {
        // Clearing the value and every valid flag keeps an off column from showing a stale
        // reading.
        col.Visible = false;
        col.Value[0] = 0;
        col.Valid.fill(false);
    }
}

// Pulse channel p lies in slot 8 + p of a sample, after the eight analog slots, and only the
// newest sample is read, so callers must hold at least one sample. A disabled channel gives an
// empty text and a count of -1 gives "no sample"; otherwise the count is multiplied by
// PulseUnit[p].
std::string PulseText(int p) {
    const auto slot = static_cast<std::size_t>(8 + p);
    if (DigitalEnable[static_cast<std::size_t>(p)] == 0) return "";
    const int32_t count = gRecentSamples[0].Value[slot];
    if (count == -1) return kNoSamplePulse;
    return FormatValue(count * PulseUnit[static_cast<std::size_t>(p)], DecPlaces[slot]) + " " + EngUnits[slot];
}

void UpdateFlowModeState() {
    // Must come before CalculateFlowVelPrecision, which gives 2 and 2 decimals while BadLevelUnits
    // is set.
    BadLevelUnits = !IsLevelUnits(EngUnits[0]);
    gFlowDisplay.LevelUnitsToolTip = BadLevelUnits ? kLevelUnitsToolTip : "";
    CalculateFlowVelPrecision();
    gFlowDisplay.Frame = gConnected ? FlowModeCaptions(gFlowSettings, DeviceName) : FlowModeFrame{};
    const bool flowShown = gConnected && !BadLevelUnits;
    // The velocity column is shown only for Manning's equation.
    SetComputedColumn(kVelocityColumn, flowShown && FlowMode == kManning, VelTop, VelUnits != kFps ? "MPS" : "FPS",
                      gFlowDisplay.VelocityColumnEnabled);
    SetComputedColumn(kFlowColumn, flowShown && FlowMode != kNoFlow, FlowTop, FlowUnitAbbrev(FlowUnits),
                      gFlowDisplay.FlowColumnEnabled);
}

} // namespace

// No Flow returns before the offset is filled, and an unknown mode fills only the title line.
// Every other mode fills the pipe texts, but only Manning's sets pipeShown.
FlowModeFrame FlowModeCaptions(const FlowSettings& s, const std::string& deviceName) {
    FlowModeFrame f;
    f.modeShown = true;
    auto device = [&](const char* caption) {
        f.deviceShown = true;
        f.deviceCaption = caption;
        f.deviceName = " " + deviceName;
    };
    switch (s.FlowMode) {
    case kNoFlow:
        f.mode = " No Flow Calculation";
        return f;
    case kManning:
        f.mode = " Manning's Equation";
        f.pipeShown = true;
        break;
    case kFlume:
        f.mode = " Flume";
        device("Flume Name:");
        break;
    case kWeir:
        f.mode = " Weir";
        device("Weir Name:");
        break;
    case kTable:
        f.mode = " Table Method";
        device("Table Name:");
        break;
    default:
        return f; // no flow method of ours: only the frame's title line
    }
    f.offsetShown = true;
    f.offset = LengthText(s.LevelOffset, s.LevelOffsetType);
    f.pipeDiameter = LengthText(s.ManningsD, s.ManningsDType);
    f.slope = " " + FormatInvariant(s.ManningsS) + (s.ManningsSType == 1 ? " %" : "");
    f.roughness = " " + FormatInvariant(s.ManningsN);
    return f;
}

void UpdateFlowModeDisplay() {
    UpdateFlowModeState();
    NotifyReadingsChanged(ReadingsChange::Settings);
}

void ShowSettingsSummary() {
    UpdateFlowModeState();
    ReadingsDisplay& d = gReadingsDisplay;
    // Only the low two bits count: 2 is fast, 1 is logarithmic, and 0 or 3 shows the interval
    // text.
    switch (LoggingStyle & 3) {
    case 2: d.SampleInterval = "Fast"; break;
    case 1: d.SampleInterval = "Logarithmic"; break;
    default: d.SampleInterval = SampleInterval; break;
    }
    d.Warmup = std::to_string(SensorWarmupTime) + " sec";
    for (std::size_t i = 0; i < 2; ++i) {
        d.Alarm[i] = AlarmTimeText(AlarmHour[i], AlarmMin[i], AlarmSec[i], false, AfternoonHours::ThirteenTo23);
        d.AlarmEnabled[i] = AlarmEnable[i] != 0;
    }
    // The connected channels' columns; the flow and velocity columns are the
    // flow mode's.
    for (int k = 0; k < AnalogColumns(); ++k) {
        const auto c = static_cast<std::size_t>(k);
        ShowColumnSettings(c, AnalogEnable[c] != 0);
    }
    if (NumDigitalChannels >= 1) {
        d.Pulse1Enabled = true;
        d.Pulse2Enabled = NumDigitalChannels >= 2;
    } else {
        d.Pulse1Enabled = false; // the second pair keeps its state
    }
    NotifyReadingsChanged(ReadingsChange::Settings);
}

// Channel 1's levels come only from its visible column. When column 0 is hidden, every level stays
// empty, so the flow and velocity rows get 0 with valid false.
void ShowReadings() {
    ReadingsDisplay& d = gReadingsDisplay;
    const int held = HeldSamples();
    // Channel 1's level per row; none where the row has no reading.
    std::array<std::optional<double>, 5> level;

    for (int k = 0; k < AnalogColumns(); ++k) {
        const auto c = static_cast<std::size_t>(k);
        MeterColumn& col = gMeterColumns[c];
        if (!col.Visible) continue;
        std::array<std::string, 5> rows;
        for (int r = 0; r < 5; ++r) {
            const auto ri = static_cast<std::size_t>(r);
            // An invalid scaled reading shows "No sample", but its value still goes to the bar
            // with valid false.
            if (r < held) {
                const ScaledReading s = ScaleChannel(k, gRecentSamples[ri].Value[c]);
                rows[ri] = s.valid ? FormatValue(s.value, DecPlaces[c]) : kNoSampleRow;
                if (k == 0 && s.valid) level[ri] = s.value;
                col.Value[ri] = s.value;
                col.Valid[ri] = s.valid;
            } else {
                // No sample in this row: the bar stands at the channel's
                // bottom, and channel 1's bottom gives the flow of row 0.
                if (r == 0 && k == 0) level[0] = LowerLimit[0];
                col.Value[ri] = LowerLimit[c];
                col.Valid[ri] = false;
            }
        }
        d.Value[c] = rows[0];
        d.History[c] = HistoryText(rows);
    }

    std::array<FlowResult, 5> flows{};
    for (std::size_t r = 0; r < 5; ++r)
        if (level[r]) flows[r] = CalculateFlowResult(*level[r]);
    auto computed = [&](int column, auto value, int decimals) {
        MeterColumn& col = gMeterColumns[static_cast<std::size_t>(column)];
        if (!col.Visible) return;
        std::array<std::string, 5> rows;
        for (std::size_t r = 0; r < 5; ++r) {
            // A row without a level gets the value 0, an empty text and valid false. A row with a
            // level whose flow is invalid shows 0 but is marked invalid.
            const double v = level[r] ? value(flows[r]) : 0.0;
            if (level[r]) rows[r] = FormatValue(v, decimals);
            col.Value[r] = v;
            col.Valid[r] = level[r].has_value() && flows[r].valid;
        }
        d.Value[static_cast<std::size_t>(column)] = rows[0];
        d.History[static_cast<std::size_t>(column)] = HistoryText(rows);
    };
    computed(kFlowColumn, [](const FlowResult& f) { return f.flow; }, FlowDecimals);
    computed(kVelocityColumn, [](const FlowResult& f) { return f.velocity; }, VelocityDecimals);

    // Clearing when nothing is held keeps PulseText from reading an empty sample list.
    if (NumDigitalChannels == 0 || held == 0) {
        d.PulseValue1.clear();
        d.PulseValue2.clear();
    } else {
        d.PulseValue1 = PulseText(0);
        d.PulseValue2 = NumDigitalChannels >= 2 ? PulseText(1) : std::string();
    }
    // The clock text follows the newest sample only while samples are held.
    if (held > 0) gLoggerClock = gRecentSamples[0].TimeText;
    NotifyReadingsChanged(ReadingsChange::Readings);
}

} // namespace flow
