#pragma once
// The chart of the history list, without widgets: the numbers the list's
// own cells show (one series per channel column), the records' times
// on a time axis, the time gaps, and the minimum and maximum of the records
// that fall in each pixel column of a view, so that no spike is lost at any
// zoom and a redraw never walks more than the records in view.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "logger/History.h"
#include "platform/LocaleInfo.h"

class HistoryListModel;

namespace plot {

// A record's time text (the short date of the locale, then hh:mm:ss) as
// seconds since 1/1/2000; nothing when the text does not follow the
// pattern. "12/10/26 14:05:00" with "M/d/yyyy" -> the seconds of
// 2026-12-10 14:05:00.
std::optional<double> RecordSeconds(std::string_view text, const platform::LocaleFacts& locale);
// The clock part alone ("14:05:00") added to the seconds of its date.
std::optional<double> RecordSeconds(std::string_view clock, double dateSeconds);

// Whether the records' times can carry the time axis.
enum class TimeOrder {
    Rising,     // each record after the one before (one record alone too)
    OneTime,    // every record carries the same time (a stopped clock)
    Stopped,    // records in a row that share one time (a clock that stopped partway)
    SetBack,    // a record earlier than the one before it (a clock set back)
    Unreadable, // a time text that is no date and time
    Empty,      // no records
};

// One line of the chart: a column of the list that holds numbers.
struct Series {
    HistoryColumn column;          // which channel; its header is the units text
    int listColumn = 0;            // its column among the list's data columns
    // One per row, the cell's number to the chart's precision (a float: 7
    // digits, far finer than a pixel, at half the memory, which a full
    // buffer's open spends most of its time filling); NaN where the cell
    // holds no number ("---"). The cursor line shows the cell's own text.
    std::vector<float> values;
    std::vector<int32_t> breaks;   // rows i (ascending) not joined to row i - 1: a time gap or a value missing
};

struct PlotData {
    std::vector<int32_t> records;  // the gHistory index of each row of the list
    std::vector<double> recordAxis; // the record number of each row (index + 1)
    std::vector<double> timeAxis;   // the seconds of each row; empty unless the order is Rising
    TimeOrder order = TimeOrder::Empty;
    int32_t setBackRow = -1;        // with SetBack: the first row earlier than the one before
    int32_t stoppedFrom = -1;       // with Stopped: the first run of rows of one time, from
    int32_t stoppedTo = -1;         // .. to (inclusive)
    int32_t stoppedRuns = 0;        // with Stopped: how many such runs there are
    std::vector<int32_t> gaps;      // rows (ascending) after a jump in time (whatever the order, when readable)
    std::vector<Series> series;
};

// The list's rows as the chart's data: every column that shows a channel's
// value (relay columns show states and are left out), its values the
// numbers the list's own cells show (HistoryListModel::CellNumbers), so the
// chart shows what the cells show.
PlotData PlotDataOf(const HistoryListModel& model);

// The rows after which the time jumps: a step over kGapFactor times the
// median step of the history and over kGapFactor times the smaller of the
// steps beside it, so a logger that stopped logging shows a gap while a
// logarithmic interval, which grows step by step, does not. A step after
// records of one time (a stopped clock) counts for each of them: a clock
// that went on where it should be has missed no record. Steps back are no
// gaps.
inline constexpr double kGapFactor = 4.0;
std::vector<int32_t> TimeGaps(std::span<const double> seconds);

// The pixel column of axis value x in a view of the closed range x0 .. x1
// (x1 > x0) that is width columns wide: column c holds x0 + c * d up to
// x0 + (c + 1) * d (d = (x1 - x0) / width), the last column x1 too; below
// 0 left of the view, from width on right of it; never less as x grows.
long long ColumnOf(double x, double x0, double x1, int width);

// The median of the steps up between neighbours of x (ascending); 0 when
// there is none (one value).
double TypicalStep(std::span<const double> x);

// The fewest steps of the records a view spans: a zoom stops at
// kFewestSteps + 1 records across the chart.
inline constexpr double kFewestSteps = 4.0;

// The view nearest x0 .. x1 that stays on the records, first .. last: no
// wider than they, no narrower than least (nor than they), a changed span
// kept about its middle, then moved inside. The records' own range when
// asked for more.
std::pair<double, double> ClampView(double x0, double x1, double first, double last, double least);

// What the records in one pixel column come to: the least and greatest of
// their values, and the first and last of them (rows and values). A column
// without a record with a value has first = -1.
struct ColumnExtent {
    int32_t first = -1;
    int32_t last = -1;
    double min = 0;
    double max = 0;
    double firstValue = 0;
    double lastValue = 0;
};

struct Columns {
    std::vector<ColumnExtent> columns; // width of them
    int32_t before = -1; // the last row with a value left of the view, -1 for none
    int32_t after = -1;  // the first row with a value right of the view, -1 for none
};

// The extents of the records of values over axis x (ascending) in each of
// width pixel columns of the view from x0 to x1 (closed, as ColumnOf). Walks only the records in
// view (and finds the rows beside it by search). NaN values count as none.
Columns MinMaxColumns(std::span<const double> x, std::span<const float> values, double x0, double x1, int width);

// Whether a line joins row a to a later row b: no break of the series lies
// in a + 1 .. b.
bool Joined(std::span<const int32_t> breaks, int32_t a, int32_t b);

// The least and greatest value of the rows whose x lies in x0 .. x1, the
// closed range the pixel columns cover (NaN ignored); false when there is
// none.
bool ValueRange(std::span<const double> x, std::span<const float> values, double x0, double x1, double& low,
                double& high);

// Round steps for an axis from low to high with about `count` ticks: 1, 2
// or 5 times a power of ten.
double NiceStep(double low, double high, int count);

// ---- Value axes ----

// The labelled ticks of a value axis from low to high where `room` labels
// fit one above the other: round numbers 1, 2 or 5 times a power of ten
// apart (no finer than 0.000001), at the finest such step that gives no
// more ticks than room (five at most); where that gives fewer than three,
// at the coarsest step that gives three. `decimals` is what the step needs
// (0.5 -> 1, 0.02 -> 2, 20 -> 0). 0 .. 10 with room 4 -> 0, 5, 10; with
// room 2 -> 0, 5, 10 as well.
struct ValueTicks {
    double step = 1;
    int decimals = 0;
    std::vector<double> at; // ascending, each in low .. high
};
ValueTicks ValueTicksOf(double low, double high, int room);
// The labels of the ticks: FormatValue with the step's decimals.
std::vector<std::string> ValueLabels(const ValueTicks& ticks);

// A pane's value range fitted to the least and greatest value in view: out
// to the multiples of the finest round step that spans them in three steps
// or fewer (a lone value: a twentieth of it, at least 0.5, either side), so
// that three labels fit a pane three and a half lines high; where a value
// lies on an end, a twentieth more on that side, so no line runs along the
// frame. No values: 0 .. 1. 12.3 .. 18.9 -> 10 .. 20; 0 .. 100 -> -5 .. 105.
std::pair<double, double> FitValueRange(std::optional<std::pair<double, double>> values);

// A unit's name as the chart shows it: a unit of the string table's lists
// stored in one language ("Pulses", "Feet") in the current one ("Impulse",
// "Fuß" in German); any other name as it is stored.
std::string ShownUnit(const std::string& stored);

// The name a picture is written under: the chosen one when it ends in
// ".png" (any case), with ".png" added when its file name has no extension
// ("chart" -> "chart.png"), nothing for another extension ("chart.jpg").
std::optional<std::string> PngFileName(std::string_view chosen);

// ---- The time axis ----

// A step of the time axis on the calendar: ticks at whole minutes, hours,
// midnights, month starts or year starts counted from the start of the
// unit above (every 15 minutes from the hour, every 6 hours from
// midnight, every 3 months from January, every 10 years from year 0).
struct TimeStep {
    enum class Unit { Second, Minute, Hour, Day, Month, Year } unit = Unit::Second;
    int count = 1;
    // The step's length in seconds (a month 30 days, a year 365): what
    // decides how many fit.
    double Seconds() const;
    friend bool operator==(const TimeStep&, const TimeStep&) = default;
};
struct TimeTicks {
    TimeStep step;
    std::vector<double> at; // seconds since 1/1/2000, ascending, in x0 .. x1
};
// The ticks from x0 to x1 (seconds since 1/1/2000) at the smallest
// calendar step of which no more than `most` fit.
TimeTicks TimeTicksOf(double x0, double x1, int most);
// A tick's label: the clock (hh:mm, or hh:mm:ss for steps under a minute)
// with the locale's short date on a second line where `withDate`; the date
// alone for steps of days and months; the year alone for steps of years.
std::string TimeLabel(double seconds, const TimeStep& step, bool withDate, const platform::LocaleFacts& locale);

} // namespace plot
