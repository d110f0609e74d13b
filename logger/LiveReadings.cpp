/*
 * Turns the live samples and the logger settings into the texts, flags and column states the main
 * window shows. ShowSettingsSummary sets each column's visibility, range and units and the
 * settings texts. AddSample pushes a sample into gRecentSamples, newest first, and calls the
 * build's ShowReadings, which uses ScaleReadings, the build's own values or ShowOwnReadings, then
 * FillReadingTexts. State is shared only through gMeterColumns, gReadingsDisplay and the recent
 * samples. The window learns of changes through the observer given to SetReadingsObserver.
 */
#include "logger/LiveReadings.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <system_error>

#include "logger/Localize.h"
#include "logger/Main.h"
#include "logger/cmd.h"
#include "logger/config.h"

std::array<MeterColumn, 8> gMeterColumns;
ReadingsDisplay gReadingsDisplay;

namespace {

// A function-local static is built on first use, so it exists for whichever caller comes first.
std::function<void(ReadingsChange)>& Observer() {
    static std::function<void(ReadingsChange)> observer;
    return observer;
}

// The text shown for a missing reading.
constexpr long kNoSampleText = 153;

// The connected analog channels that have a column.
int ConnectedColumns() {
    // Caps the count at the 8 columns; a count of 0 or below leaves every column loop empty.
    const int n = NumAnalogChannels;
    return n > static_cast<int>(gMeterColumns.size()) ? static_cast<int>(gMeterColumns.size()) : n;
}

int HeldSamples() {
    // Clamps gRecentCount to 0..5 so that a bad count never indexes past the held samples.
    const int k = gRecentCount;
    return k < 0 ? 0 : k > static_cast<int>(gRecentSamples.size()) ? static_cast<int>(gRecentSamples.size()) : k;
}

void ClearColumnReadings(MeterColumn& col) {
    col.Valid.fill(false);
    col.ScaledValid.fill(false);
}

// Pulse counter p (0 or 1) sits in slot 8 + p of the sample's Value, and its decimals and units
// sit in slot 8 + p of DecPlaces and EngUnits. Only the newest sample is shown, and the text is
// empty when nothing is held or the counter is disabled.
std::string PulseText(int p, int held) {
    const std::size_t slot = 8 + static_cast<std::size_t>(p);
    if (held == 0 || DigitalEnable[static_cast<std::size_t>(p)] == 0) return "";
    const int32_t count = gRecentSamples[0].Value[slot];
    if (count == -1) return GetString(kNoSampleText);
    return FormatValue(count * PulseUnit[static_cast<std::size_t>(p)], DecPlaces[slot]) + " " + EngUnits[slot];
}

} // namespace

void SetReadingsObserver(std::function<void(ReadingsChange)> observer) { Observer() = std::move(observer); }

void NotifyReadingsChanged(ReadingsChange what) {
    if (Observer()) Observer()(what);
}

// Example: raw 512 with raw points 0 and 1024 and limits 0 and 100 gives 0.5 * 100 + 0 = 50. A raw
// 2048 gives 200, since nothing clamps.
double ScaleRaw(int64_t raw, int64_t rawLower, int64_t rawUpper, double lower, double upper) {
    const double fraction = rawLower == rawUpper ? 0.0
                                                 : static_cast<double>(raw - rawLower) /
                                                       static_cast<double>(rawUpper - rawLower);
    const double span = upper - lower;
    // Near-equal limits give upper whatever the raw count.
    if (std::fabs(span) < 0.0001) return upper;
    return span * fraction + lower;
}

ScaledReading ScaleChannel(int ch, int32_t raw) {
    if (ch < 0 || ch > 7) return {};
    const auto c = static_cast<std::size_t>(ch);
    ScaledReading r;
    r.valid = raw != -1;
    // A missing reading is scaled at the lower raw point, so its value is LowerLimit (or
    // UpperLimit when the limits nearly coincide) rather than a stray number.
    const int64_t counts = r.valid ? raw : RawScaleLower[c];
    r.value = ScaleRaw(counts, RawScaleLower[c], RawScaleUpper[c], LowerLimit[c], UpperLimit[c]);
    return r;
}

int TwelveHourClockHour(int hour, AfternoonHours afternoon) {
    if (hour == 0) return 12;
    // Example: hour 25 gives 13 under AboveTwelve but stays 25 under ThirteenTo23, and hour 12
    // stays 12 under both.
    if (hour > 12 && (afternoon == AfternoonHours::AboveTwelve || hour <= 23)) return hour - 12;
    return hour;
}

std::string AlarmTimeText(int hour, int minute, int second, bool use24Hour, AfternoonHours afternoon) {
    auto two = [](int v) {
        std::string s = std::to_string(v);
        return s.size() < 2 ? "0" + s : s;
    };
    // Hours are not padded: 9, 5, 7 gives "9:05:07". On a 12-hour clock, 0:05:07 gives "12:05:07
    // AM" and 13:30:00 gives "1:30:00 PM".
    if (use24Hour) return std::to_string(hour) + ":" + two(minute) + ":" + two(second);
    return std::to_string(TwelveHourClockHour(hour, afternoon)) + ":" + two(minute) + ":" + two(second) +
           (hour < 12 ? " AM" : " PM");
}

std::string LocalIntervalText() {
    const std::string& interval = SampleInterval;
    struct Unit {
        const char* word;
        long singularId;
    };
    // The units are tried in this order and the first word found in the text wins. A count other
    // than 1 takes the text at singularId + 1.
    static constexpr Unit kUnits[] = {{"sec", 70}, {"min", 72}, {"hour", 74}, {"day", 76}};
    for (const Unit& unit : kUnits) {
        if (interval.find(unit.word) == std::string::npos) continue;
        // The count comes from the front of the text, so "5 min" gives 5. A text containing none
        // of the words is shown as it is.
        const long n = LeadingWholeNumber(interval);
        return std::to_string(n) + " " + GetString(n == 1 ? unit.singularId : unit.singularId + 1);
    }
    return interval;
}

void ShowColumnSettings(std::size_t ch, bool inUse) {
    if (ch >= gMeterColumns.size()) return;
    ReadingsDisplay& d = gReadingsDisplay;
    MeterColumn& col = gMeterColumns[ch];
    // Clearing the texts and both validity arrays keeps SourceReading and FillReadingTexts from
    // using stale rows of a column that was turned off.
    if (!inUse) {
        // No range, no reading, and nothing that a derived value could
        // take as its source.
        col.Bottom = 0;
        col.Top = 0;
        col.Visible = false;
        col.Value[0] = 0;
        ClearColumnReadings(col);
        d.History[ch].clear();
        d.Value[ch].clear();
        d.Max[ch].clear();
        d.Min[ch].clear();
        d.Units[ch].clear();
        return;
    }
    d.Max[ch] = FormatValue(DisplayTop[ch], DecPlaces[ch]);
    d.Min[ch] = FormatValue(DisplayBottom[ch], DecPlaces[ch]);
    d.Units[ch] = EngUnits[ch];
    col.Top = DisplayTop[ch];
    col.Bottom = DisplayBottom[ch];
    col.Visible = true;
}

void ShowSettingsSummary() {
    ReadingsDisplay& d = gReadingsDisplay;
    // Only the low two bits choose: styles 1 and 2 take fixed texts, while 0 and 3 take the
    // interval text.
    switch (LoggingStyle & 3) {
    case 2: d.SampleInterval = GetString(4); break;
    case 1: d.SampleInterval = GetString(5); break;
    default: d.SampleInterval = LocalIntervalText(); break;
    }
    d.Warmup = std::to_string(SensorWarmupTime) + " " + GetString(6);
    // Both alarms take the default AboveTwelve rule for their hours.
    for (std::size_t i = 0; i < 2; ++i) {
        d.Alarm[i] = AlarmTimeText(AlarmHour[i], AlarmMin[i], AlarmSec[i], gUse24Hour);
        d.AlarmEnabled[i] = AlarmEnable[i] != 0;
    }
    const int n = ConnectedColumns();
    // A column is in use only below the connected count and with its channel enabled. Every other
    // column is reset, including those at or beyond NumAnalogChannels.
    for (std::size_t ch = 0; ch < gMeterColumns.size(); ++ch)
        ShowColumnSettings(ch, static_cast<int>(ch) < n && AnalogEnable[ch] != 0);
    d.Pulse1Enabled = NumDigitalChannels >= 1;
    d.Pulse2Enabled = NumDigitalChannels >= 2;
    NotifyReadingsChanged(ReadingsChange::Settings);
}

void AddSample(const DataPoint& sample) {
    // Copying runs from the oldest slot down, so no sample is overwritten before it is moved on.
    // The old sample of slot 4 is dropped.
    for (std::size_t i = gRecentSamples.size() - 1; i > 0; --i) gRecentSamples[i] = gRecentSamples[i - 1];
    gRecentSamples[0] = sample;
    // The count saturates at five.
    if (gRecentCount < static_cast<int>(gRecentSamples.size())) ++gRecentCount;
    ShowReadings();
}

void ScaleReadings() {
    const int n = ConnectedColumns();
    const int k = HeldSamples();
    for (int ch = 0; ch < n; ++ch) {
        MeterColumn& col = gMeterColumns[static_cast<std::size_t>(ch)];
        // Invisible columns keep no valid own or scaled reading, so derived values cannot draw on
        // them.
        if (!col.Visible) {
            ClearColumnReadings(col);
            continue;
        }
        for (int row = 0; row < 5; ++row) {
            const auto r = static_cast<std::size_t>(row);
            // Rows with no sample yet hold LowerLimit and are marked invalid. With two samples
            // held, rows 2..4 are such rows.
            if (row >= k) {
                col.ScaledValid[r] = false;
                col.Scaled[r] = LowerLimit[static_cast<std::size_t>(ch)];
                continue;
            }
            const ScaledReading s = ScaleChannel(ch, gRecentSamples[r].Value[static_cast<std::size_t>(ch)]);
            col.Scaled[r] = s.value;
            col.ScaledValid[r] = s.valid;
        }
    }
}

void ShowOwnReadings(int ch) {
    if (ch < 0 || ch >= static_cast<int>(gMeterColumns.size())) return;
    MeterColumn& col = gMeterColumns[static_cast<std::size_t>(ch)];
    // A build that derives nothing shows the scaled rows unchanged.
    col.Value = col.Scaled;
    col.Valid = col.ScaledValid;
}

ScaledReading SourceReading(int ch, int row) {
    // A column or row out of range, a column that is not visible, or a row with no real raw value
    // gives 0 marked invalid.
    if (ch < 0 || ch >= ConnectedColumns() || row < 0 || row > 4) return {};
    const MeterColumn& col = gMeterColumns[static_cast<std::size_t>(ch)];
    const auto r = static_cast<std::size_t>(row);
    if (!col.Visible || !col.ScaledValid[r]) return {};
    return {col.Scaled[r], true};
}

void FillReadingTexts() {
    ReadingsDisplay& d = gReadingsDisplay;
    const int n = ConnectedColumns();
    const int k = HeldSamples();
    for (int ch = 0; ch < n; ++ch) {
        const auto c = static_cast<std::size_t>(ch);
        const MeterColumn& col = gMeterColumns[c];
        if (!col.Visible) continue;
        // Rows that are not held stay empty, so with k = 2 the history text is rows[1] followed by
        // three bare CR LF.
        std::array<std::string, 5> rows;
        for (int row = 0; row < k; ++row) {
            const auto r = static_cast<std::size_t>(row);
            rows[r] = col.Valid[r] ? FormatValue(col.Value[r], DecPlaces[c]) : GetString(kNoSampleText);
        }
        d.Value[c] = rows[0];
        d.History[c] = rows[1] + "\r\n" + rows[2] + "\r\n" + rows[3] + "\r\n" + rows[4];
    }
    if (NumDigitalChannels == 0 || k == 0) {
        d.PulseValue1.clear();
        d.PulseValue2.clear();
    } else {
        d.PulseValue1 = PulseText(0, k);
        // With one digital channel, the second counter text is empty.
        d.PulseValue2 = NumDigitalChannels == 1 ? std::string() : PulseText(1, k);
    }
    // The newest sample's time; with no sample held the clock text stays.
    if (k > 0) gLoggerClock = gRecentSamples[0].TimeText;
}
