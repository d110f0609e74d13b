#pragma once
// LiveReadings: what the main window shows of the live samples and the
// settings, as texts, flags and meter-column states. No widgets here: the
// main window copies these into its labels and draws the bars from
// gMeterColumns, after the observer tells it that something changed.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "logger/Main.h"

// The display state of one bar-graph meter column (one per analog channel).
// Rows 0..4 follow gRecentSamples, row 0 the newest.
struct MeterColumn {
    bool Visible = false;       // the channel is enabled (ShowSettingsSummary)
    bool DrawnVisible = false;  // Visible as last applied by the drawing timer
    double Bottom = 0;          // DisplayBottom
    double Top = 0;             // DisplayTop
    std::array<double, 5> Value{};   // shown per row, after the oxygen derivation; the bar shows Value[0]
    std::array<bool, 5> Valid{};     // Value[row] holds a reading
    std::string Units;               // emptied at start-up; the units label text is in gReadingsDisplay
    int32_t DrawnTop = 0;            // last drawn bar top (drawing timer); 0 forces a redraw
    std::array<double, 5> Scaled{};  // the channel's own scaled reading per row
    std::array<bool, 5> ScaledValid{};  // Scaled[row] comes from a real raw value
};
extern std::array<MeterColumn, 8> gMeterColumns;

// The label texts and flags of the main window's readings. Arrays are
// indexed by analog channel 0..7; texts keep CR LF (the widget makes "\n").
struct ReadingsDisplay {
    std::array<std::string, 8> Value;    // lblValue: the newest reading
    std::array<std::string, 8> History;  // lblHistory: rows 1..4 joined by CR LF
    std::array<std::string, 8> Units;    // lblUnits
    std::array<std::string, 8> Min;      // lblMin: the meter's bottom
    std::array<std::string, 8> Max;      // lblMax: the meter's top
    std::string PulseValue1;             // lblPulseValue1
    std::string PulseValue2;             // lblPulseValue2
    bool Pulse1Enabled = true;           // fraPulse1 and lblPulseValue1
    bool Pulse2Enabled = true;           // fraPulse2 and lblPulseValue2
    std::array<std::string, 2> Alarm;    // lblAlarm
    std::array<bool, 2> AlarmEnabled{};
    std::string SampleInterval;          // lblSampleInterval
    std::string Warmup;                  // lblWarmup
};
extern ReadingsDisplay gReadingsDisplay;

// The observer that the main window installs to be told when the readings
// (after ShowReadings) or the settings summary changed; empty to remove.
// Relays: the relay display of the general build was switched or its
// states changed (logger/Relay.h).
enum class ReadingsChange { Readings, Settings, Relays };
void SetReadingsObserver(std::function<void(ReadingsChange)> observer);
void NotifyReadingsChanged(ReadingsChange what);

// ---- The channel scaling rule (live readings and the history list) ----
// Raw counts to engineering units along the line through (rawLower, lower)
// and (rawUpper, upper), not clamped. Equal raw points give a fraction of
// 0; limits closer than 0.0001 give `upper`.
double ScaleRaw(int64_t raw, int64_t rawLower, int64_t rawUpper, double lower, double upper);
struct ScaledReading {
    double value = 0;
    bool valid = false;  // false for a raw -1 (no value), scaled as RawScaleLower
};
// A raw count of analog channel ch (0..7) by the current settings; a
// channel outside 0..7 gives an invalid reading of 0.
ScaledReading ScaleChannel(int ch, int32_t raw);

// ---- Settings summary ----
// The sample interval of the current settings (SampleInterval) in the
// current language.
std::string LocalIntervalText();
// Puts the settings on the display: interval, warm-up, alarm times, the
// meter range and units of each enabled channel, and which columns and
// pulse counters are in use. Columns of disabled channels, and columns at
// and above NumAnalogChannels, become invisible and hold no valid reading.
void ShowSettingsSummary();
// The part of a settings summary for analog column ch (0..7): in use, the
// channel's meter range and units; not in use, an invisible column with no
// range, no texts and no valid reading (own or scaled).
void ShowColumnSettings(std::size_t ch, bool inUse);
// Which stored hours above 12 a 12-hour clock shows as the hour - 12:
// every one (the logger application's windows, the multi-logger client
// window), or only the afternoon hours 13 to 23 (the flow build's windows
// and the setup editor built on them), where a stored hour of 24 or more
// shows as it is stored.
enum class AfternoonHours { AboveTwelve, ThirteenTo23 };
// The hour a 12-hour clock shows: 12 for hour 0, hour - 12 for the
// afternoon hours, the hour as it is otherwise.
int TwelveHourClockHour(int hour, AfternoonHours afternoon);
// The text of an alarm time: h:mm:ss on a 24-hour clock, else h:mm:ss with
// " AM" below hour 12 and " PM" from 12 on.
std::string AlarmTimeText(int hour, int minute, int second, bool use24Hour,
                          AfternoonHours afternoon = AfternoonHours::AboveTwelve);

// ---- Live readings ----
// Replaceable per build (chosen at link time): scales the recent samples,
// derives the build's values, and fills the value, history and pulse texts.
void ShowReadings();
// Pushes a live sample into gRecentSamples (dropping the oldest of five)
// and shows the readings.
void AddSample(const DataPoint& sample);

// The steps every build's ShowReadings is made of, in this order:
// 1. ScaleReadings: Scaled/ScaledValid of columns 0..NumAnalogChannels-1
//    from gRecentSamples (invisible columns hold no valid reading);
// 2. per visible column, the build's values into Value/Valid
//    (ShowOwnReadings where the build derives nothing);
// 3. FillReadingTexts: value and history texts, pulse counters, and the
//    logger clock from the newest sample (when there is one);
// then the build's own additions, and NotifyReadingsChanged(Readings).
void ScaleReadings();
void ShowOwnReadings(int ch);
void FillReadingTexts();
// A column ch's scaled reading of a row as a source of derived values:
// invalid when ch is no connected, visible column or its row holds none.
ScaledReading SourceReading(int ch, int row);
