// The chart's data: the pixel columns' least and greatest values against a
// plain pass over every record, the record times read back from their
// texts, the time gaps, and the series read from the list's own cells.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "logger/History.h"
#include "logger/Localize.h"
#include "logger/config.h"
#include "logger_app/logic/HistoryListModel.h"
#include "logger_app/logic/HistoryPlot.h"
#include "platform/CivilDate.h"
#include "platform/LocaleInfo.h"

namespace history_plot_test {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// What every pixel column holds, by looking at every record, in whole
// numbers: the records' x and the view's ends are whole, so a record's
// column is exact, floor((x - x0) * width / (x1 - x0)), with the view
// closed at x1 (that record in the last column). Nothing of the code
// checked here is used.
plot::Columns Oracle(const std::vector<int64_t>& x, const std::vector<float>& v, int64_t x0, int64_t x1, int width) {
    plot::Columns out;
    out.columns.assign(static_cast<size_t>(width), plot::ColumnExtent{});
    for (size_t i = 0; i < x.size(); ++i) {
        // NaN records neither widen a column nor count as the rows beside the view.
        if (std::isnan(v[i])) continue;
        const auto row = static_cast<int32_t>(i);
        // Rows run in rising time here, so overwriting leaves before as the last valued row left
        // of the view; e.g. x = 5, 8, 12 with x0 = 10 gives before = 1.
        if (x[i] < x0) {
            out.before = row;
            continue;
        }
        // Only the first valued row right of the view is kept, hence the check that after is still
        // unset.
        if (x[i] > x1) {
            if (out.after < 0) out.after = row;
            continue;
        }
        // The ends and x are whole and x >= x0 here, so integer division is the exact floor.
        // Worked: x0 = 0, x1 = 10, width 4, x = 5 gives 20 / 10 = column 2; x = 10 would give 4,
        // one past the end, which is why a record on x1 is put in the last column instead.
        const int64_t offset = (x[i] - x0) * width;
        const int64_t span = x1 - x0;
        const auto c = static_cast<size_t>(x[i] == x1 ? width - 1 : offset / span);
        plot::ColumnExtent& e = out.columns[c];
        const double value = v[i];
        // The first record of a column sets its first row and value and both ends of its range;
        // later records only widen min and max and move last.
        if (e.first < 0) {
            e.first = row;
            e.firstValue = value;
            e.min = e.max = value;
        }
        // The test compares these doubles with ASSERT_EQ, so the fast code must reach exactly the
        // same values, not merely close ones.
        if (value < e.min) e.min = value;
        if (value > e.max) e.max = value;
        e.last = row;
        e.lastValue = value;
    }
    return out;
}

// A history as a logger makes one, in whole seconds: steady steps, runs of
// one time (a stopped clock), jumps (logging stopped), spikes and cells
// without a value.
void RandomSeries(std::mt19937& rng, size_t n, std::vector<int64_t>& x, std::vector<float>& v) {
    // Every draw comes from the one generator passed in, so a seed gives the same history on each
    // run.
    std::uniform_real_distribution<double> unit(0, 1);
    x.resize(n);
    v.resize(n);
    // t never falls, since each step adds 0, 300 s or whole hours; records come in time order and
    // x.front() and x.back() are the history's ends.
    int64_t t = 1000;
    double level = 10;
    for (size_t i = 0; i < n; ++i) {
        const double r = unit(rng);
        // 5% of records repeat the time, 2% jump 1 to 50 hours (unit * 50 truncates to 0..49, plus
        // 1), and the rest step 300 s.
        if (r < 0.05) t += 0;                                                // the same time again
        else if (r < 0.07) t += 3600 * (1 + static_cast<int64_t>(unit(rng) * 50)); // a gap
        else t += 300;
        x[i] = t;
        level += (unit(rng) - 0.5);
        const double s = unit(rng);
        // About 1% of records are spikes up to 500 from the level and about 2% are NaN; the rest
        // sit on the level, which walks by at most half a unit per record.
        v[i] = static_cast<float>(s < 0.01 ? level + 1000 * (unit(rng) - 0.5) // a spike
                                  : s < 0.03 ? kNaN                            // "---"
                                             : level);
    }
}

TEST(HistoryPlotColumns, EveryPixelColumnHoldsTheLeastAndGreatestOfItsRecords) {
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        std::mt19937 rng(seed);
        std::vector<int64_t> x;
        std::vector<float> v;
        // Seed 1 keeps just five records, so views with far more columns than records, most of
        // them empty, are checked too.
        RandomSeries(rng, seed == 1 ? 5 : 20000, x, v);
        // Whole seconds of this size convert to double exactly, so MinMaxColumns sees the same
        // times as the oracle.
        const std::vector<double> axis(x.begin(), x.end());
        std::uniform_real_distribution<double> unit(0, 1);
        // The views: the whole history at three widths, one three spans wide with the history in
        // its middle third, one wholly after and one wholly before it (every valued record then
        // counts as before or after), and two that end or start on a record.
        const int64_t lo = x.front(), hi = x.back(), span = hi - lo;
        struct View {
            int64_t x0, x1;
            int width;
        };
        // The whole history (its first record in the first column, its last
        // in the last), views beside it, and ending on a record.
        std::vector<View> views = {{lo, hi, 640},          {lo, hi, 1},           {lo, hi, 7},
                                   {lo - span, hi + span, 300}, {hi + 1, hi + span, 50}, {lo - span, lo - 1, 50},
                                   {lo, x[x.size() / 2], 333}, {x[x.size() / 3], hi, 640}};
        // Zooms down to a few records across the chart.
        for (double part : {0.5, 0.1, 0.01, 0.001, 0.00001}) {
            // start leaves room for a zoom of part of the span; its width is held to at least one
            // second so x1 > x0 and the oracle never divides by a zero span.
            const auto start = lo + static_cast<int64_t>(unit(rng) * static_cast<double>(span) * (1 - part));
            views.push_back({start, start + std::max<int64_t>(static_cast<int64_t>(static_cast<double>(span) * part), 1), 640});
        }
        for (const View& view : views) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " view " + std::to_string(view.x0) + ".." +
                         std::to_string(view.x1) + " width " + std::to_string(view.width));
            const plot::Columns fast = plot::MinMaxColumns(axis, v, static_cast<double>(view.x0),
                                                           static_cast<double>(view.x1), view.width);
            const plot::Columns oracle = Oracle(x, v, view.x0, view.x1, view.width);
            // Sizes are checked first, so the column loop cannot index past either vector.
            ASSERT_EQ(fast.columns.size(), oracle.columns.size());
            EXPECT_EQ(fast.before, oracle.before);
            EXPECT_EQ(fast.after, oracle.after);
            for (size_t c = 0; c < oracle.columns.size(); ++c) {
                const plot::ColumnExtent& a = fast.columns[c];
                const plot::ColumnExtent& b = oracle.columns[c];
                ASSERT_EQ(a.first, b.first) << "column " << c;
                // An empty column's other fields carry no meaning, so only its first row is
                // compared.
                if (b.first < 0) continue;
                ASSERT_EQ(a.last, b.last) << "column " << c;
                ASSERT_EQ(a.min, b.min) << "column " << c;
                ASSERT_EQ(a.max, b.max) << "column " << c;
                ASSERT_EQ(a.firstValue, b.firstValue) << "column " << c;
                ASSERT_EQ(a.lastValue, b.lastValue) << "column " << c;
            }
        }
    }
}

// The view's ends belong to it: the records on them are in the first and
// the last column, as the value range that scales the pane counts them.
TEST(HistoryPlotColumns, TheRecordsOnTheViewsEndsAreInItsFirstAndLastColumn) {
    // Every value is 1.0; ends such as 0.1 and 0.4 are not exact in binary, yet the records on
    // them must still land in the end columns.
    struct Case {
        const char* what;
        std::vector<double> x;
        double x0, x1;
        int width;
        int32_t firstColumnRow, lastColumnRow; // the last row of column 0, the first of column width - 1
    };
    // Worked: in the first case 10 falls in column 0 and 40, on x1, in column 99; in the second, 1
    // * 640 / 1000 = 0.64 keeps row 1 in column 0 while 2 gives 1.28, column 1; with one column
    // all three rows share it, so its last row is 2 and its first 0.
    const Case cases[] = {
        {"the whole history", {10, 20, 30, 40}, 10, 40, 100, 0, 3},
        {"a lone last record after a gap", {0, 1, 2, 3, 1000}, 0, 1000, 640, 1, 4},
        {"a view of a third, wide", {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6}, 0.1, 0.4, 1000, 1, 4},
        {"one column", {5, 6, 7}, 5, 7, 1, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> v(c.x.size(), 1.0f);
        const plot::Columns cols = plot::MinMaxColumns(c.x, v, c.x0, c.x1, c.width);
        ASSERT_EQ(cols.columns.size(), static_cast<size_t>(c.width));
        EXPECT_EQ(cols.columns.front().last, c.firstColumnRow);
        EXPECT_EQ(cols.columns.back().first, c.lastColumnRow);
        // low and high take ValueRange's output; only its success is checked.
        double low = 0, high = 0;
        int inColumns = 0;
        // A column's rows are consecutive because x rises, so last - first + 1 counts them; a sum
        // equal to the records within [x0, x1] shows none is lost at an end or counted twice.
        for (const plot::ColumnExtent& e : cols.columns)
            if (e.first >= 0) inColumns += e.last - e.first + 1;
        int inRange = 0;
        for (double x : c.x) inRange += x >= c.x0 && x <= c.x1 ? 1 : 0;
        EXPECT_EQ(inColumns, inRange);
        EXPECT_TRUE(plot::ValueRange(c.x, v, c.x0, c.x1, low, high));
    }
}

TEST(HistoryPlotColumns, AColumnNeverGoesBackAndTheViewsEndIsInside) {
    // Ends whose division rounds: every value of the view lands in a column
    // of it, in order.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 2000; ++i) {
        // Views are up to a million seconds wide and placed up to 1e9; the added 1e-3 keeps x1
        // above x0.
        const double x0 = unit(rng) * 1e9, x1 = x0 + unit(rng) * 1e6 + 1e-3;
        const int width = 1 + static_cast<int>(rng() % 2000);
        long long previous = -1;
        for (int k = 0; k <= 64; ++k) {
            // The last sample is x1 itself, since x0 + (x1 - x0) * 64 / 64 may round away from it.
            const double x = k == 64 ? x1 : x0 + (x1 - x0) * k / 64;
            const long long c = plot::ColumnOf(x, x0, x1, width);
            ASSERT_GE(c, previous);
            ASSERT_GE(c, 0);
            ASSERT_LT(c, width);
            previous = c;
        }
        // The end x1 belongs to the view, so it lands in column width - 1, not width; the next
        // double above it and the next below x0 fall outside, at width or more and below zero.
        EXPECT_EQ(plot::ColumnOf(x1, x0, x1, width), width - 1);
        // 2e9 and -1.0 only give nextafter a direction: every x1 here is below 2e9 and every x0 is
        // at least 0.
        EXPECT_GE(plot::ColumnOf(std::nextafter(x1, 2e9), x0, x1, width), width);
        EXPECT_LT(plot::ColumnOf(std::nextafter(x0, -1.0), x0, x1, width), 0);
    }
}

// ClampView returns a view kept on the records from first to last and spanning at least least;
// when only its place is wrong, its span is kept.
TEST(HistoryPlotView, AViewStaysOnTheRecords) {
    // Records from 100 to 200, a zoom stopping at a span of 8.
    struct Case {
        const char* what;
        double x0, x1;
        double least;
        double first, last;
        std::pair<double, double> view;
    };
    // Worked: 190..230 spans 40, so shifted to end on 200 it becomes 160..200; 199..200 widened to
    // 8 about 199.5 would reach 203.5, so it is shifted back to 192..200; when least exceeds the
    // records' span, the whole history is shown.
    const Case cases[] = {
        {"inside, kept", 120, 150, 8, 100, 200, {120, 150}},
        {"panned past the start", 80, 110, 8, 100, 200, {100, 130}},
        {"panned past the end", 190, 230, 8, 100, 200, {160, 200}},
        {"far before the records", -1e9, -1e9 + 10, 8, 100, 200, {100, 110}},
        {"wider than the records", 50, 300, 8, 100, 200, {100, 200}},
        {"the records exactly", 100, 200, 8, 100, 200, {100, 200}},
        {"narrower than the fewest records: widened about its middle", 149, 151, 8, 100, 200, {146, 154}},
        {"too narrow at the end", 199, 200, 8, 100, 200, {192, 200}},
        {"the fewest records wider than the history", 120, 121, 500, 100, 200, {100, 200}},
        {"one record: the span around it", 0, 1, 0, 4.5, 5.5, {4.5, 5.5}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plot::ClampView(c.x0, c.x1, c.first, c.last, c.least), c.view) << c.what;
    }
}

// TypicalStep gives 0 for no record or one, otherwise the median of the rising steps; worked: {1,
// 2, 4, 8, 9, 10} has steps 1, 2, 4, 1, 1, sorted 1, 1, 1, 2, 4, median 1.
TEST(HistoryPlotView, TheTypicalStepIsTheMedianStepUp) {
    struct Case {
        std::vector<double> x;
        double step;
    };
    const Case cases[] = {
        {{}, 0},
        {{7}, 0},
        {{1, 2, 3, 4, 5}, 1},
        {{0, 300, 600, 90000, 90300}, 300},  // a stop in logging does not count
        {{0, 300, 300, 300, 600, 900}, 300}, // nor records of one time
        {{1, 2, 4, 8, 9, 10}, 1},            // records packed away
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plot::TypicalStep(c.x), c.step) << ::testing::PrintToString(c.x);
    }
    // A full buffer's history (read from a spread sample of its steps): 5
    // minutes, a stop in logging every 150 records and a run of one time
    // every 97.
    std::vector<double> x;
    std::vector<int32_t> stops;
    double t = 0;
    // Rows 149, 299, ... follow a day's jump and are recorded as stops; rows 0, 97, 194, ... keep
    // the time before them; a row meeting both rules takes the jump, since that test comes first.
    for (int i = 0; i < 200000; ++i) {
        if (i % 150 == 149) {
            t += 86400;
            stops.push_back(i);
        } else if (i % 97 != 0) {
            t += 300;
        }
        x.push_back(t);
    }
    // 300 s is by far the most common rising step, so the median is exactly 300 despite the day
    // jumps.
    EXPECT_EQ(plot::TypicalStep(x), 300);
    const std::vector<int32_t> gaps = plot::TimeGaps(x);
    // The gaps must be exactly the rows after each day's jump: no row of a run of one time is
    // named.
    EXPECT_EQ(gaps, stops);
}

TEST(HistoryPlotColumns, ASpikeShowsAtEveryZoom) {
    std::vector<double> x(100000);
    std::vector<float> v(100000, 1.0f);
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>(i);
    // At width 1000 each column covers 100 records, and rows 54321 and 54322 both fall in column
    // 543, so that one column must hold both extremes.
    v[54321] = 99;
    v[54322] = -99;
    for (int width : {1, 10, 333, 1000}) {
        // The view runs to 100000 over records 0..99999; top and bottom across all columns must
        // reach both spikes at every width, so no column may drop an extreme.
        const plot::Columns cols = plot::MinMaxColumns(x, v, 0, 100000, width);
        double top = -1e9, bottom = 1e9;
        for (const plot::ColumnExtent& e : cols.columns) {
            top = std::max(top, e.max);
            bottom = std::min(bottom, e.min);
        }
        EXPECT_EQ(top, 99) << width;
        EXPECT_EQ(bottom, -99) << width;
    }
}

// RecordSeconds reads a time text by the locale's short date pattern and gives seconds from
// 2000-01-01 00:00, or nullopt when the text does not fit.
TEST(HistoryPlotTimes, RecordTextsReadBackAsSeconds) {
    platform::LocaleFacts us;
    platform::LocaleFacts german;
    german.shortDatePattern = "dd.MM.yyyy";
    platform::LocaleFacts iso;
    iso.shortDatePattern = "yyyy-MM-dd";
    platform::LocaleFacts named;
    named.shortDatePattern = "ddd, d. MMMM yy";
    // Worked: March 1 2000 is 31 + 29 = 60 days after January 1, and 2001-01-01 is 366 days on,
    // both because 2000 is a leap year.
    const double day = 86400;
    struct Case {
        const platform::LocaleFacts* locale;
        std::string text;
        std::optional<double> seconds;
    };
    // Two-digit years here read as 2000 and 2001, a four-digit year as written; a missing time,
    // month 13, a trailing PM, a text in another locale's order and an unknown weekday name all
    // fail.
    const Case cases[] = {
        {&us, "1/1/00 00:00:00", 0},
        {&us, "1/2/00 00:00:01", day + 1},
        {&us, "3/1/00 12:30:05", 60 * day + 12 * 3600 + 30 * 60 + 5}, // 2000 is a leap year
        {&us, "12/31/1999 23:59:59", -1},                            // rolled back from January 2000
        {&german, "01.03.00 12:30:05", 60 * day + 12 * 3600 + 30 * 60 + 5},
        {&iso, "2001-01-01 00:00:00", 366 * day},
        {&named, "Mon, 1. January 01 00:00:00", 366 * day},
        {&us, "1/1/00 0:00:00", 0},
        {&us, "", std::nullopt},
        {&us, "1/1/00", std::nullopt},
        {&us, "13/1/00 00:00:00", std::nullopt},
        {&us, "1/1/00 00:00:00 PM", std::nullopt},
        {&german, "1/1/00 00:00:00", std::nullopt},
        {&named, "Xyz, 1. January 01 00:00:00", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale->shortDatePattern + " " + c.text);
        EXPECT_EQ(plot::RecordSeconds(c.text, *c.locale), c.seconds);
    }
}

// A jump after steady steps is a gap, while steps that double each time are not, and a backward
// step gives no gap in these cases.
TEST(HistoryPlotTimes, AJumpInTimeIsAGapAndAGrowingIntervalIsNot) {
    struct Case {
        const char* what;
        std::vector<double> seconds;
        std::vector<int32_t> gaps;
    };
    // Worked: in "a clock stopped for a while" 900 repeats six times and the next step is 1800 = 6
    // x 300, so no gap; with only two records, even 90000 s apart, none is found.
    const Case cases[] = {
        {"steady", {0, 300, 600, 900, 1200}, {}},
        {"logging stopped once", {0, 300, 600, 900, 90000, 90300, 90600}, {4}},
        {"one record between two stops", {0, 300, 600, 900, 90000, 200000, 200300, 200600}, {4, 5}},
        {"a logarithmic interval", {0, 1, 3, 7, 15, 31, 63, 127, 255, 511}, {}},
        {"a stopped clock inside", {0, 300, 300, 300, 600, 900, 1200}, {}},
        {"the stop after a run of one time", {0, 300, 600, 600, 600, 50000, 50300, 50600}, {5}},
        // The clock went on where it should be: the step after the run is
        // the run's records' own, no record missed.
        {"a clock stopped for a while", {0, 300, 600, 900, 900, 900, 900, 900, 900, 2700, 3000, 3300}, {}},
        {"a clock stopped, then logging stopped", {0, 300, 600, 600, 600, 90000, 90300, 90600}, {5}},
        {"a clock set back", {0, 300, 600, 900, 100, 400, 700, 1000}, {}},
        {"a clock set back, then logging stopped", {0, 300, 600, 100, 400, 90000, 90300}, {5}},
        {"two records", {0, 90000}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(plot::TimeGaps(c.seconds), c.gaps) << c.what;
}

// Joined holds when no break row lies after the first row and at or before the second; a break
// names the row a new line starts on.
TEST(HistoryPlotTimes, JoinedAcrossNoBreak) {
    const std::vector<int32_t> breaks{3, 7};
    EXPECT_TRUE(plot::Joined(breaks, 0, 2));
    // Row 3 starts a new line, so it is not joined to row 2.
    EXPECT_FALSE(plot::Joined(breaks, 2, 3));
    EXPECT_FALSE(plot::Joined(breaks, 0, 5));
    // A break on the first row does not separate it from later rows up to the next break.
    EXPECT_TRUE(plot::Joined(breaks, 3, 6));
    EXPECT_FALSE(plot::Joined(breaks, 6, 9));
    EXPECT_TRUE(plot::Joined(breaks, 7, 100));
}

// The series come from the list's cells: one per column that shows a value,
// each row's value the number its cell shows.
class HistoryPlotData : public ::testing::Test {
protected:
    // Each test gets the same list: three analog inputs and one digital input enabled, each with
    // its unit, decimals and scaling, and the derived displays off, leaving four value columns.
    void SetUp() override {
        // The injected locale fixes the date pattern whatever the machine's; TearDown removes it.
        platform::InjectLocale(platform::LocaleFacts{9, "M/d/yyyy", false});
        NumAnalogChannels = 3;
        NumDigitalChannels = 1;
        // SetDefaultSettings runs first so the assignments after it override its values rather
        // than being reset by it.
        SetDefaultSettings();
        AnalogEnable = {1, 1, 1, 0, 0, 0, 0, 0};
        DigitalEnable = {1, 0};
        EnableSalinityDisplay = EnableO2SaturationDisplay = EnableO2ConcentrationDisplay = 0;
        EngUnits[0] = "%";
        EngUnits[1] = "Volts";
        EngUnits[2] = "%";
        EngUnits[8] = "Pulses";
        DecPlaces[0] = DecPlaces[1] = 2;
        DecPlaces[2] = 1;
        DecPlaces[8] = 0;
        RawScaleLower = {0, 0, 0, 0, 0, 0, 0, 0};
        RawScaleUpper = {10000, 10000, 10000, 1, 1, 1, 1, 1};
        LowerLimit = {0, 0, 0, 0, 0, 0, 0, 0};
        UpperLimit = {100, 20, 100, 1, 1, 1, 1, 1};
        PulseUnit = {1, 1};
        // gHistory is global, so its count is reset here and in TearDown; records from one test
        // would otherwise show in the next.
        gHistoryCount = 0;
    }
    void TearDown() override {
        platform::InjectLocale(std::nullopt);
        gHistoryCount = 0;
    }
    // Appends at gHistoryCount and advances it; the four readings fill the first four value slots
    // and the rest are -1.
    static void Add(const std::string& t, int a, int b, int c, int p) {
        DataPoint& r = gHistory[static_cast<size_t>(gHistoryCount++)];
        r.TimeText = t;
        r.Value = {a, b, c, p, -1, -1, -1, -1, -1, -1};
    }
    // The chart's data of a history of these times, the same values each.
    static plot::PlotData DataOf(const std::vector<std::string>& times) {
        // The history is cleared so each case builds its own, every record gets the same readings,
        // and the list is filled unpacked.
        gHistoryCount = 0;
        for (const std::string& t : times) Add(t, 100, 200, 300, 1);
        HistoryListModel model;
        model.Fill(false);
        return plot::PlotDataOf(model);
    }
};

TEST_F(HistoryPlotData, ValuesAreTheNumbersTheCellsShow) {
    // The first two records are identical; the row count is taken from the model in either mode.
    Add("5/14/10 20:15:00", 4520, 6255, 1234, 3);
    Add("5/14/10 20:30:00", 4520, 6255, 1234, 3);
    Add("5/14/10 20:45:00", 4525, 6250, 1299, 4);
    for (bool pack : {false, true}) {
        SCOPED_TRACE(pack ? "packed" : "every record");
        HistoryListModel model;
        model.Fill(pack);
        const plot::PlotData data = plot::PlotDataOf(model);
        ASSERT_EQ(data.series.size(), 4u);
        // One record entry per list row, whatever the packing.
        ASSERT_EQ(static_cast<int>(data.records.size()), model.Rows());
        for (size_t k = 0; k < data.series.size(); ++k) {
            const plot::Series& s = data.series[k];
            // Series k comes from list column k; the model's cell is read at listColumn + 1, one
            // column past it.
            EXPECT_EQ(s.listColumn, static_cast<int>(k));
            for (int r = 0; r < model.Rows(); ++r) {
                const std::string text = model.data(model.index(r, s.listColumn + 1)).toString().toStdString();
                // The value must equal the float parsed from the cell's text, so it carries the
                // cell's rounding to its decimals.
                EXPECT_EQ(s.values[static_cast<size_t>(r)], static_cast<float>(std::stod(text)))
                    << "row " << r << " column " << k;
            }
        }
        EXPECT_EQ(data.order, plot::TimeOrder::Rising);
        EXPECT_EQ(data.timeAxis.size(), data.records.size());
        // The record axis ends at 3 in both modes.
        EXPECT_EQ(data.recordAxis.back(), 3);
    }
}

TEST_F(HistoryPlotData, ACellWithoutANumberBreaksTheLine) {
    // Salinity from an input that is not enabled shows "---".
    EnableSalinityDisplay = 1;
    SalinityDisplayChannel = 1;
    ConductivityManualEntry = 0;
    ConductivityChannel = 5;
    Add("5/14/10 20:15:00", 4520, 6255, 1234, 3);
    Add("5/14/10 20:30:00", 4525, 6255, 1234, 3);
    HistoryListModel model;
    model.Fill(false);
    // Cell 1 of row 0 shows "---", and series 1 takes that cell as NaN.
    ASSERT_EQ(model.CellTexts(0)[1], "---");
    const plot::PlotData data = plot::PlotDataOf(model);
    ASSERT_EQ(data.series.size(), 4u);
    EXPECT_TRUE(std::isnan(data.series[1].values[0]));
    // The NaN row makes series 1 break at row 1; series 0, whose cells all hold numbers, has no
    // break.
    EXPECT_EQ(data.series[1].breaks, std::vector<int32_t>{1});
    EXPECT_TRUE(data.series[0].breaks.empty());
}

// Cases cover times all rising, all equal (OneTime, even for two), runs of one time within a rise
// (Stopped), a fall (SetBack, which wins over a run and names the falling row) and an unreadable
// text.
TEST_F(HistoryPlotData, TheOrderOfTheTimesDecidesTheAxis) {
    struct Case {
        const char* what;
        std::vector<std::string> times;
        plot::TimeOrder order;
        int32_t setBackRow;
    };
    const Case cases[] = {
        {"rising", {"5/14/10 20:15:00", "5/14/10 20:30:00", "5/14/10 20:45:00"}, plot::TimeOrder::Rising, -1},
        {"one record", {"5/14/10 20:15:00"}, plot::TimeOrder::Rising, -1},
        {"a stopped clock", {"1/1/00 00:00:00", "1/1/00 00:00:00", "1/1/00 00:00:00"}, plot::TimeOrder::OneTime, -1},
        {"two records of one time", {"1/1/00 00:00:00", "1/1/00 00:00:00"}, plot::TimeOrder::OneTime, -1},
        {"a clock that stopped partway",
         {"5/14/10 20:15:00", "5/14/10 20:30:00", "5/14/10 20:30:00", "5/14/10 20:30:00", "5/14/10 20:45:00"},
         plot::TimeOrder::Stopped, -1},
        {"a clock stopped at the start", {"5/14/10 20:15:00", "5/14/10 20:15:00", "5/14/10 20:45:00"},
         plot::TimeOrder::Stopped, -1},
        {"a clock set back", {"5/14/10 20:15:00", "5/14/10 20:30:00", "5/14/10 08:00:00"}, plot::TimeOrder::SetBack, 2},
        {"a clock stopped, then set back",
         {"5/14/10 20:15:00", "5/14/10 20:15:00", "5/14/10 20:30:00", "5/14/10 08:00:00"}, plot::TimeOrder::SetBack, 3},
        {"a time that is no time", {"5/14/10 20:15:00", "garbage", "5/14/10 20:30:00"}, plot::TimeOrder::Unreadable, -1},
        {"no records", {}, plot::TimeOrder::Empty, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const plot::PlotData data = DataOf(c.times);
        EXPECT_EQ(data.order, c.order);
        EXPECT_EQ(data.setBackRow, c.setBackRow);
        // Only a rising history gets a time axis.
        EXPECT_EQ(data.timeAxis.empty(), c.order != plot::TimeOrder::Rising);
    }
}

// stoppedFrom and stoppedTo are the first and last rows of the first run of one time, stoppedRuns
// the number of runs; worked: minutes 0, 5, 10, 10, 10, 10 give rows 2..5, and with no run both
// are -1.
TEST_F(HistoryPlotData, ThePlacesWhereTheClockStoodStillAreNamed) {
    struct Case {
        const char* what;
        std::vector<int> minutes; // of 5/14/10, one record each
        int32_t from, to, runs;
    };
    const Case cases[] = {
        {"one run", {0, 5, 10, 10, 10, 10, 35, 40}, 2, 5, 1},
        {"two runs: the first named", {0, 0, 5, 10, 15, 15, 15, 20}, 0, 1, 2},
        {"a run at the end", {0, 5, 10, 10}, 2, 3, 1},
        {"none", {0, 5, 10}, -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> times;
        for (int m : c.minutes) {
            char text[32];
            // Minutes 0..59 print as two digits, so each text fits the 32 bytes.
            std::snprintf(text, sizeof text, "5/14/10 20:%02d:00", m);
            times.emplace_back(text);
        }
        const plot::PlotData data = DataOf(times);
        EXPECT_EQ(data.order, c.runs ? plot::TimeOrder::Stopped : plot::TimeOrder::Rising);
        EXPECT_EQ(data.stoppedFrom, c.from);
        EXPECT_EQ(data.stoppedTo, c.to);
        EXPECT_EQ(data.stoppedRuns, c.runs);
    }
}

// A stop in logging is known whatever the axis: the breaks of the lines
// and the gaps stand for a history plotted by record number too.
TEST_F(HistoryPlotData, AStopInLoggingBreaksTheLinesOnEitherAxis) {
    // Worked: in the set-back case the fall to 08:00 at row 3 is no gap while the day's jump at
    // row 5 is; with no NaN cells each series' breaks are exactly the gaps.
    struct Case {
        const char* what;
        std::vector<std::string> times;
        plot::TimeOrder order;
        std::vector<int32_t> gaps;
    };
    const Case cases[] = {
        {"rising", {"5/14/10 20:00:00", "5/14/10 20:05:00", "5/14/10 20:10:00", "5/15/10 20:00:00", "5/15/10 20:05:00"},
         plot::TimeOrder::Rising, {3}},
        {"a clock stopped partway",
         {"5/14/10 20:00:00", "5/14/10 20:05:00", "5/14/10 20:05:00", "5/14/10 20:15:00", "5/15/10 20:00:00",
          "5/15/10 20:05:00"},
         plot::TimeOrder::Stopped, {4}},
        {"a clock set back",
         {"5/14/10 20:00:00", "5/14/10 20:05:00", "5/14/10 20:10:00", "5/14/10 08:00:00", "5/14/10 08:05:00",
          "5/15/10 20:00:00", "5/15/10 20:05:00"},
         plot::TimeOrder::SetBack, {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const plot::PlotData data = DataOf(c.times);
        EXPECT_EQ(data.order, c.order);
        EXPECT_EQ(data.gaps, c.gaps);
        for (const plot::Series& s : data.series) EXPECT_EQ(s.breaks, c.gaps);
    }
}

// ---- Value axes ----

TEST(HistoryPlotValueAxis, TicksAreRoundNumbersAtLeastThree) {
    // Labels share one number of decimals, as 20.0 beside 19.6 shows; worked: 0 to 250000 with
    // room 4 steps by 100000, giving 0, 100000 and 200000, since 300000 lies past the range.
    struct Case {
        double low, high;
        int room;
        std::vector<std::string> labels;
    };
    // A range of zero width gives no ticks at all.
    const Case cases[] = {
        {0, 10, 4, {"0", "5", "10"}},
        {0, 10, 2, {"0", "5", "10"}},   // three even where fewer fit
        {0, 10, 30, {"0", "5", "10"}},  // as few as give three, at most five
        {19.6, 20.4, 10, {"19.6", "19.8", "20.0", "20.2", "20.4"}},
        {19.8, 20.2, 3, {"19.8", "20.0", "20.2"}}, // a short pane of Feet near 20
        {-1, 1, 5, {"-1.0", "-0.5", "0.0", "0.5", "1.0"}},
        {-37.2, -12.9, 6, {"-35", "-30", "-25", "-20", "-15"}},
        {0, 250000, 4, {"0", "100000", "200000"}},
        {0.31, 0.46, 4, {"0.35", "0.40", "0.45"}},
        {7.5, 8.5, 3, {"7.5", "8.0", "8.5"}},
        // No finer than the six decimals a label can show.
        {0, 1e-7, 5, {"0.000000"}},
        {1, 1, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + " .. " + std::to_string(c.high) + " room " + std::to_string(c.room));
        EXPECT_EQ(plot::ValueLabels(plot::ValueTicksOf(c.low, c.high, c.room)), c.labels);
    }
}

TEST(HistoryPlotValueAxis, AFittedPaneHasThreeLabelsThatDoNotTouchAtEveryHeight) {
    // Values of every size and place, one value alone too; panes from three
    // and a half lines high up, each with room for as many labels as it has
    // whole lines less one. A label is a line high and centred on its tick:
    // two ticks must lie a line apart or more.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 4000; ++i) {
        // floor(unit * 12) is 0..11, so values span powers of ten from 1e-5 to 1e6; every tenth
        // case has high == low, a lone value.
        const double scale = std::pow(10.0, std::floor(unit(rng) * 12) - 5);
        const double low = (unit(rng) - 0.5) * 200 * scale;
        const double high = i % 10 == 0 ? low : low + unit(rng) * scale;
        const auto [y0, y1] = plot::FitValueRange(std::pair{low, high});
        SCOPED_TRACE(std::to_string(low) + " .. " + std::to_string(high));
        ASSERT_LE(y0, low);
        ASSERT_GE(y1, high);
        // A lone value has no span, so the fifth rule is checked only where high > low.
        if (high > low) {
            ASSERT_GE((high - low) / (y1 - y0), 0.2) << "the values take a fifth of the pane or more";
        }
        for (int halves = 7; halves <= 80; ++halves) {
            const double lines = halves / 2.0;
            // Worked: halves = 7 is a 3.5-line pane with room 7 / 2 - 1 = 2 labels, yet three
            // ticks are still expected.
            const plot::ValueTicks ticks = plot::ValueTicksOf(y0, y1, halves / 2 - 1);
            // The skip follows the call, so ValueTicksOf still runs on the tiniest panes; only the
            // checks are left out there.
            if (y1 - y0 < 4e-6) continue; // steps below the labels' six decimals
            ASSERT_GE(ticks.at.size(), 3u) << lines << " lines";
            // The pane's height in lines over its span, times the step.
            ASSERT_GE(ticks.step / (y1 - y0) * lines, 1 - 1e-9) << lines << " lines: labels touch";
            // The labels say what the ticks are, each its own text.
            const std::vector<std::string> labels = plot::ValueLabels(ticks);
            for (size_t k = 1; k < labels.size(); ++k) ASSERT_NE(labels[k], labels[k - 1]);
        }
    }
}

TEST(HistoryPlotValueAxis, APaneIsFittedToItsValuesOnRoundNumbers) {
    using Range = std::pair<double, double>;
    // No values give 0..1; worked: 0..100 becomes -5..105, a twentieth of the span beyond each end
    // even though both ends are round, and a lone 400 becomes 380..420.
    const std::pair<std::optional<Range>, Range> cases[] = {
        {std::nullopt, {0, 1}},
        {Range{12.3, 18.9}, {10, 20}},
        {Range{20, 20}, {19, 21}},       // one value: half a unit either side
        {Range{400, 400}, {380, 420}},   // a twentieth of a larger one
        {Range{-3.2, -1.1}, {-4, -1}},
        {Range{0, 100}, {-5, 105}},
        {Range{0.31, 0.46}, {0.3, 0.5}},
        {Range{-12, 30}, {-20, 40}},
    };
    for (const auto& [values, fitted] : cases) {
        const Range got = plot::FitValueRange(values);
        EXPECT_NEAR(got.first, fitted.first, 1e-9) << (values ? values->first : -1);
        EXPECT_NEAR(got.second, fitted.second, 1e-9) << (values ? values->second : -1);
    }
}

// ---- The time axis ----

double At(int y, int m, int d, int hour = 0, int minute = 0, int second = 0) {
    // The "seconds" case takes At(2000, 1, 1) as 0, the same origin RecordSeconds uses.
    return static_cast<double>(platform::DaysFromCivil(y, m, d) - platform::kDaysTo2000) * 86400 + hour * 3600 +
           minute * 60 + second;
}

// Ticks fall on calendar boundaries: minutes from the hour, hours from midnight, days restarting
// at each month's first, months from January, years at multiples of the count.
TEST(HistoryPlotTimeAxis, TicksFallOnTheCalendar) {
    using Unit = plot::TimeStep::Unit;
    struct Case {
        const char* what;
        double x0, x1;
        int most;
        plot::TimeStep step;
        std::vector<double> at;
    };
    // Worked: with 5-day steps February 21 is followed by March 1, not by a tick five days on; an
    // empty span gives step {Second, 1} and no ticks.
    const Case cases[] = {
        {"seconds", At(2000, 1, 1, 0, 0, 1), At(2000, 1, 1, 0, 3, 50), 8, {Unit::Second, 30},
         {30, 60, 90, 120, 150, 180, 210}},
        {"hours across midnights", At(2000, 1, 1, 13), At(2000, 1, 3, 2), 8, {Unit::Hour, 6},
         {At(2000, 1, 1, 18), At(2000, 1, 2), At(2000, 1, 2, 6), At(2000, 1, 2, 12), At(2000, 1, 2, 18),
          At(2000, 1, 3)}},
        {"minutes from the hour", At(2010, 5, 14, 20, 7), At(2010, 5, 14, 21, 2), 4, {Unit::Minute, 15},
         {At(2010, 5, 14, 20, 15), At(2010, 5, 14, 20, 30), At(2010, 5, 14, 20, 45), At(2010, 5, 14, 21)}},
        {"midnights", At(2024, 2, 26, 9), At(2024, 3, 2, 9), 6, {Unit::Day, 1},
         {At(2024, 2, 27), At(2024, 2, 28), At(2024, 2, 29), At(2024, 3, 1), At(2024, 3, 2)}},
        {"days of the month from the first", At(2024, 2, 20), At(2024, 3, 12), 5, {Unit::Day, 5},
         {At(2024, 2, 21), At(2024, 3, 1), At(2024, 3, 6), At(2024, 3, 11)}},
        {"month starts", At(2024, 3, 17), At(2025, 5, 31), 8, {Unit::Month, 2},
         {At(2024, 5, 1), At(2024, 7, 1), At(2024, 9, 1), At(2024, 11, 1), At(2025, 1, 1), At(2025, 3, 1),
          At(2025, 5, 1)}},
        {"quarters from January", At(2023, 12, 2), At(2025, 11, 1), 8, {Unit::Month, 3},
         {At(2024, 1, 1), At(2024, 4, 1), At(2024, 7, 1), At(2024, 10, 1), At(2025, 1, 1), At(2025, 4, 1),
          At(2025, 7, 1), At(2025, 10, 1)}},
        {"year starts", At(2001, 6, 1), At(2026, 1, 1), 6, {Unit::Year, 5},
         {At(2005, 1, 1), At(2010, 1, 1), At(2015, 1, 1), At(2020, 1, 1), At(2025, 1, 1)}},
        {"one a year", At(2019, 12, 31), At(2023, 2, 1), 6, {Unit::Year, 1},
         {At(2020, 1, 1), At(2021, 1, 1), At(2022, 1, 1), At(2023, 1, 1)}},
        {"no span", At(2020, 1, 1), At(2020, 1, 1), 6, {Unit::Second, 1}, {}},
    };
    // Both the chosen step and the exact tick times are compared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const plot::TimeTicks ticks = plot::TimeTicksOf(c.x0, c.x1, c.most);
        EXPECT_EQ(ticks.step, c.step);
        EXPECT_EQ(ticks.at, c.at);
    }
}

TEST(HistoryPlotTimeAxis, NoMoreTicksThanFitAtAnySpan) {
    // From a second to a century: the ticks lie in view, rise, and are no
    // more than fit (a step's length is its shortest month or year, so one
    // more may come from the calendar).
    for (double span = 1; span < 3.2e9; span *= 1.7) {
        // span grows by 1.7 a pass from a second to about a century, each checked at four limits.
        for (int most : {1, 3, 8, 20}) {
            const double x0 = At(2003, 7, 9, 5, 6, 7);
            const plot::TimeTicks ticks = plot::TimeTicksOf(x0, x0 + span, most);
            SCOPED_TRACE(std::to_string(span) + " s, " + std::to_string(most));
            EXPECT_LE(static_cast<int>(ticks.at.size()), most + 2);
            for (size_t k = 0; k < ticks.at.size(); ++k) {
                // Ticks may sit on the view's ends but never beyond them.
                EXPECT_GE(ticks.at[k], x0);
                EXPECT_LE(ticks.at[k], x0 + span);
                if (k > 0) {
                    EXPECT_GT(ticks.at[k], ticks.at[k - 1]);
                }
            }
        }
    }
}

TEST(HistoryPlotTimeAxis, LabelsSayWhatTheStepNeeds) {
    using Unit = plot::TimeStep::Unit;
    // A tick's label follows its step: seconds shown only for second steps, a date line added when
    // withDate is set, dates alone for days and months in the locale's order, and just the year
    // for years.
    platform::LocaleFacts us;
    platform::LocaleFacts german;
    german.shortDatePattern = "dd.MM.yyyy";
    struct Case {
        double at;
        plot::TimeStep step;
        bool withDate;
        const platform::LocaleFacts* locale;
        const char* label;
    };
    const Case cases[] = {
        {At(2000, 1, 1), {Unit::Hour, 1}, true, &us, "00:00\n1/1/2000"},
        {At(2000, 1, 1, 14, 5), {Unit::Minute, 5}, false, &us, "14:05"},
        {At(2010, 5, 14, 12, 34, 56), {Unit::Second, 2}, false, &us, "12:34:56"},
        {At(2010, 5, 14, 12, 34, 56), {Unit::Second, 2}, true, &german, "12:34:56\n14.05.2010"},
        {At(2024, 6, 1), {Unit::Day, 1}, true, &us, "6/1/2024"},
        {At(2024, 6, 1), {Unit::Month, 3}, false, &german, "01.06.2024"},
        {At(2025, 1, 1), {Unit::Year, 5}, true, &german, "2025"},
        {At(1999, 12, 31, 23, 59), {Unit::Minute, 1}, true, &us, "23:59\n12/31/1999"},
    };
    for (const Case& c : cases) EXPECT_EQ(plot::TimeLabel(c.at, c.step, c.withDate, *c.locale), c.label) << c.label;
}

// ---- Units and picture names ----

TEST(HistoryPlotNames, AUnitOfTheListsShowsInTheLanguageOfTheWindow) {
    // Language is global; it is saved and restored so later tests see it unchanged.
    const int saved = Language;
    struct Case {
        int language;
        const char* stored;
        const char* shown;
    };
    // A unit stored under one language's name shows under the window's, in either direction; units
    // with no translation, and the empty text, show as stored.
    const Case cases[] = {
        {7, "Pulses", "Impulse"}, {7, "Feet", "Fu\xC3\x9F"}, {7, "Impulse", "Impulse"}, {7, "C", "C"},
        {7, "Flow (CFS)", "Flow (CFS)"}, {9, "Impulse", "Pulses"}, {9, "Pulses", "Pulses"}, {10, "Volt", "Volts"},
        {9, "", ""},
    };
    for (const Case& c : cases) {
        Language = c.language;
        EXPECT_EQ(plot::ShownUnit(c.stored), c.shown) << c.language << " " << c.stored;
    }
    Language = saved;
}

TEST(HistoryPlotNames, APictureIsWrittenUnderAPngName) {
    // A png extension of any case is kept, ".png" is added when the last path part has none, and
    // any other extension gives nullopt; "/tmp/.chart" counts as having none, while
    // "chart.png.bak" ends in ".bak" and is refused.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/tmp/chart.png", "/tmp/chart.png"},
        {"/tmp/chart.PNG", "/tmp/chart.PNG"},
        {"/tmp/chart", "/tmp/chart.png"},
        {"/tmp/v1.2/chart", "/tmp/v1.2/chart.png"}, // a dot in a folder's name is no extension
        {"/tmp/.chart", "/tmp/.chart.png"},
        {"/tmp/chart.jpg", std::nullopt},
        {"/tmp/chart.png.bak", std::nullopt},
    };
    for (const auto& [chosen, written] : cases) EXPECT_EQ(plot::PngFileName(chosen), written) << chosen;
}

} // namespace

}  // namespace history_plot_test
