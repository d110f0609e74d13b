#pragma once
// What a client window shows of its remote logger, without widgets: every
// label caption it writes and the state of its eight bar columns, made from
// the window's client record. The window copies this view into its labels
// and draws the bars from it; tests check it directly.
//
// Texts keep CR LF between lines; the widget makes "\n" of them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "access/core/ClientRecord.h"
#include "builds/flow/FlowDisplay.h"

namespace multi {

// The display modes of a client window (its Mode).
inline constexpr int kModeSmall = 0;
inline constexpr int kModeMedium = 1;
inline constexpr int kModeWide = 2;
inline constexpr int kModeMeter = 3;
inline constexpr int kModeFlow = 4;

// In the Flow mode column 3 shows the flow and column 4 the velocity.
inline constexpr int kFlowColumn = 3;
inline constexpr int kVelocityColumn = 4;

// The display state of one bar column.
struct ClientMeterColumn {
    bool Visible = false;      // the column shows a bar
    bool DrawnVisible = false; // Visible as the bar timer last drew it
    double Bottom = 0;         // value at the foot of the bar
    double Top = 0;            // value at its head
    double Value = 0;          // the newest value, drawn as the bar
    std::string Units;
    int32_t DrawnTop = 0;      // window coordinate (twips) of the bar's top as last drawn; 0 forces a redraw
};

// Every caption the window writes, by the name of its label. Arrays are
// indexed as the window's control arrays.
struct ClientView {
    std::array<std::string, 10> lblData2;   // value and units per analog channel, 8 and 9 the pulses
    std::array<std::string, 2> lblPulse2;   // the pulses again, in the bar layouts
    std::array<std::string, 8> lblValue;    // newest value of each bar column
    std::array<std::string, 8> lblHistory;  // the three older values
    std::array<std::string, 8> lblMax;      // top of each bar column
    std::array<std::string, 8> lblMin;      // bottom of each bar column
    std::array<std::string, 8> lblUnits;    // units of each bar column
    std::array<std::string, 2> lblAlarm;    // alarm times in the information frames
    std::array<std::string, 2> lblAlarm2;   // the same in the bar layouts
    std::array<bool, 2> AlarmEnabled{};     // lblAlarm(i) and lblAlarm2(i) enabled
    std::string lblRecords, lblRecords2;
    std::string lblLoggerTime, lblLoggerTime2;
    std::string lblLoggerName, lblLoggerName2;
    std::string lblSampleInterval, lblSampleInterval2;
    std::string lblWarmup, lblWarmup2;
    std::string lblLoggingState, lblLoggingState2;

    // The flow-mode frame: shown in the Flow mode only; its labels by
    // flow::FlowModeFrame (all hidden while nothing is to be shown).
    bool FlowFrameVisible = false;
    flow::FlowModeFrame FlowFrame;

    std::array<ClientMeterColumn, 8> MeterColumns;
};

// ---- The window's start ----
// The captions and columns of a window that has just loaded: bottoms and
// tops 0 shown as "0.000", everything else empty.
ClientView NewClientView();
// ResetDisplay: every data and information caption empty; the columns and
// the record are not touched.
void ResetDisplay(ClientView& v);

// ---- Captions from the record ----
// The sample-interval caption: "Fast", "Logarithmic" or the interval text.
std::string SampleIntervalCaption(const ClientRecord& r);
// An alarm time on the 12-hour clock whatever the locale: 12:05:09 AM.
std::string AlarmCaption(int hour, int minute, int second);
// After a status read (successful or not): the logging state and the
// record count.
void ShowStatus(ClientView& v, const ClientRecord& r);
// After a clock read (successful or not): the logger clock.
void ShowTime(ClientView& v, const ClientRecord& r);
// After a successful settings read: clock, name, logging state, interval,
// warm-up, records and the alarms.
void ShowSettings(ClientView& v, const ClientRecord& r);

// ---- Samples ----
// A sample into the record's four most recent ones (newest at 0; the
// oldest of four is dropped).
void PushSample(ClientRecord& r, const DataPoint& sample);
// The engineering value of a raw count of analog channel ch by the record's
// scaling (a raw -1 counts as the lower raw point).
double ScaleClientChannel(const ClientRecord& r, int ch, int32_t raw);
// ShowDataPoints: the clock caption from the newest sample (the record's
// LoggerClock too); with valid settings the value, history and data
// captions of every enabled analog channel, in the Flow mode the flow and
// velocity columns, and the pulse captions; the bar values.
void ShowDataPoints(ClientView& v, ClientRecord& r, bool settingsValid, int mode);

// ---- Layout of the bar columns ----
// The window size of a mode in twips.
struct TwipSize {
    int height = 0;
    int width = 0;
};
TwipSize ModeSize(int mode);
// The caption of bar frame i in a mode ("1".."8"; "Flow" and "Velocity" in
// the Flow mode).
std::string MeterCaption(int mode, int column);
// The column set-up of the Meter and the Flow layouts: ranges, units and
// visibility of the bar columns; other modes change nothing.
void ArrangeColumns(ClientView& v, const ClientRecord& r, bool settingsValid, int mode);
// The flow-mode frame: visible exactly in the Flow mode; its labels from
// the record's flow settings when the settings are valid.
void UpdateFlowModeDisplay(ClientView& v, const ClientRecord& r, bool settingsValid, int mode);

// ---- The bar timer ----
// Where the bars lie, in twips of the window (from its design).
struct BarGeometry {
    double meterTop = 0; // top of bar frame 0
    int32_t barTop = 0;  // top of the bar area below meterTop
    int32_t barHeight = 0;
    int32_t barLeft = 0;
    int32_t barWidth = 0;
};
inline constexpr int kMeterSpacing = 1180;  // twips between two bar frames
inline constexpr uint32_t kBarColour = 0x8080FF;     // RGB: red 128, green 128, blue 255
inline constexpr uint32_t kFlowBarColour = 0x800080; // RGB: red 128, green 0, blue 128

// One box the timer draws, in twips of the window.
struct BarBox {
    int column = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool background = false; // clears with the window's background
    uint32_t rgb = 0;        // the bar's colour (0xRRGGBB) unless background
};
// One tick of the bar timer: the boxes to draw for the columns whose bar
// top or visibility changed (their DrawnTop and DrawnVisible follow).
// Nothing outside the Meter and Flow modes or without valid settings; in
// the Flow mode columns 5 to 7 are never drawn.
std::vector<BarBox> BarTick(ClientView& v, const BarGeometry& g, int mode, bool settingsValid);
// After an exposure: every bar is drawn again at the next tick.
void ForceBarRedraw(ClientView& v);

} // namespace multi
