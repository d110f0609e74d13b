#include "logger_app/logic/HistoryPlot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "logger/Localize.h"
#include "logger/Main.h"
#include "logger/StringTable.h"
#include "logger_app/logic/HistoryListModel.h"
#include "platform/CivilDate.h"
#include "platform/TextHelpers.h"

namespace plot {

namespace {

double Median(std::vector<double>&& v) {
    if (v.empty()) return 0;
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

// The median of count values, value(k) the k-th, read from at most
// kMedianSample of them spread evenly (all of them up to that many): a
// full buffer's steps would take megabytes of new memory a call, and the
// typical step of a history needs no more.
constexpr size_t kMedianSample = 8192;
template <typename Value>
double SpreadMedian(size_t count, Value value) {
    std::vector<double> sample;
    const size_t take = std::min(count, kMedianSample);
    sample.reserve(take);
    for (size_t j = 0; j < take; ++j) sample.push_back(value(j * count / take));
    return Median(std::move(sample));
}

} // namespace

std::optional<double> RecordSeconds(std::string_view text, const platform::LocaleFacts& locale) {
    const std::optional<platform::ShortDate> date = platform::ParseShortDate(locale, text);
    if (!date || date->length >= text.size() || text[date->length] != ' ') return std::nullopt;
    // Two digits: the logger's years run from 2000 (a date rolled back from
    // January 2000 shows 99).
    const int year = date->shortYear ? date->year + (date->year < 90 ? 2000 : 1900) : date->year;
    const long long days = platform::DaysFromCivil(year, date->month, date->day) - platform::kDaysTo2000;
    return RecordSeconds(text.substr(date->length + 1), static_cast<double>(days * 86400));
}

std::optional<double> RecordSeconds(std::string_view clock, double dateSeconds) {
    int hour = 0, minute = 0, second = 0;
    size_t at = 0;
    if (!ReadDigits(clock, at, 2, hour) || at >= clock.size() || clock[at++] != ':' ||
        !ReadDigits(clock, at, 2, minute) || at >= clock.size() || clock[at++] != ':' ||
        !ReadDigits(clock, at, 2, second) || at != clock.size())
        return std::nullopt;
    return dateSeconds + hour * 3600 + minute * 60 + second;
}

std::vector<int32_t> TimeGaps(std::span<const double> seconds) {
    std::vector<int32_t> gaps;
    if (seconds.size() < 3) return gaps;
    const auto n = static_cast<int32_t>(seconds.size());
    // Each step up as time a record: a step after r records of one time is
    // shared by them.
    std::vector<double> each;
    each.reserve(seconds.size());
    {
        int32_t runStart = 0; // the first row of the run of one time that ends at row i - 1
        for (int32_t i = 1; i < n; ++i) {
            const double s = seconds[static_cast<size_t>(i)] - seconds[static_cast<size_t>(i - 1)];
            if (s > 0) each.push_back(s / (i - runStart));
            if (s != 0) runStart = i;
        }
    }
    const double median = SpreadMedian(each.size(), [&](size_t k) { return each[k]; });
    if (median <= 0) return gaps;
    size_t k = 0; // the step up at row i
    for (int32_t i = 1; i < n; ++i) {
        if (seconds[static_cast<size_t>(i)] <= seconds[static_cast<size_t>(i - 1)]) continue;
        const double previous = k > 0 ? each[k - 1] : 0;
        const double after = k + 1 < each.size() ? each[k + 1] : 0;
        double beside = 0;
        if (previous > 0 && after > 0) beside = std::min(previous, after);
        else beside = std::max(previous, after);
        const double s = each[k++];
        if (s > kGapFactor * median && (beside <= 0 || s > kGapFactor * beside)) gaps.push_back(i);
    }
    return gaps;
}

PlotData PlotDataOf(const HistoryListModel& model) {
    PlotData data;
    const int rows = model.Rows();
    const std::vector<HistoryColumn>& cols = model.DataColumns();
    for (size_t k = 0; k < cols.size(); ++k) {
        if (cols[k].kind == HistoryColumn::Kind::Relay) continue;
        Series s;
        s.column = cols[k];
        s.listColumn = static_cast<int>(k);
        s.values.resize(static_cast<size_t>(std::max(rows, 0)));
        data.series.push_back(std::move(s));
    }
    data.records.resize(static_cast<size_t>(std::max(rows, 0)));
    data.recordAxis.resize(data.records.size());
    std::vector<double> seconds;
    seconds.reserve(data.records.size());
    const platform::LocaleFacts& locale = platform::CurrentLocale();
    bool readable = true;
    // Records in a row mostly share their date: the date part of the text
    // before is read once.
    std::string lastDate;
    double lastDateSeconds = 0;
    for (int r = 0; r < rows; ++r) {
        const auto row = static_cast<size_t>(r);
        data.records[row] = model.RecordOf(r);
        data.recordAxis[row] = static_cast<double>(data.records[row]) + 1;
        if (readable) {
            const std::string& text = model.TimeText(r);
            const size_t blank = text.rfind(' ');
            std::optional<double> t;
            if (blank != std::string::npos && !lastDate.empty() &&
                std::string_view(text).substr(0, blank) == lastDate) {
                t = RecordSeconds(std::string_view(text).substr(blank + 1), lastDateSeconds);
            } else {
                t = RecordSeconds(text, locale);
                if (t && blank != std::string::npos) {
                    lastDate = text.substr(0, blank);
                    lastDateSeconds = *t - *RecordSeconds(std::string_view(text).substr(blank + 1), 0);
                }
            }
            if (t) seconds.push_back(*t);
            else readable = false;
        }
        // The numbers the list's cells show, without making their texts.
        const std::vector<double>& numbers = model.CellNumbers(r);
        for (Series& s : data.series) s.values[row] = static_cast<float>(numbers[static_cast<size_t>(s.listColumn)]);
    }
    if (rows <= 0) {
        data.order = TimeOrder::Empty;
    } else if (!readable) {
        data.order = TimeOrder::Unreadable;
    } else {
        data.order = TimeOrder::Rising;
        for (size_t i = 1; i < seconds.size(); ++i) {
            if (seconds[i] < seconds[i - 1]) {
                data.order = TimeOrder::SetBack;
                data.setBackRow = static_cast<int32_t>(i);
                break;
            }
        }
        if (data.order == TimeOrder::Rising && seconds.size() > 1 && seconds.back() == seconds.front()) {
            data.order = TimeOrder::OneTime;
        } else if (data.order == TimeOrder::Rising) {
            // Runs of records that share one time: the clock stood still.
            for (size_t i = 1; i < seconds.size(); ++i) {
                if (seconds[i] != seconds[i - 1]) continue;
                size_t to = i;
                while (to + 1 < seconds.size() && seconds[to + 1] == seconds[i]) ++to;
                if (data.stoppedRuns++ == 0) {
                    data.order = TimeOrder::Stopped;
                    data.stoppedFrom = static_cast<int32_t>(i - 1);
                    data.stoppedTo = static_cast<int32_t>(to);
                }
                i = to;
            }
        }
    }
    // A stop in logging shows on either axis.
    if (data.order != TimeOrder::Unreadable && data.order != TimeOrder::Empty) data.gaps = TimeGaps(seconds);
    if (data.order == TimeOrder::Rising) data.timeAxis = std::move(seconds);
    for (Series& s : data.series) {
        // A row is not joined to the one before across a time gap, nor to or
        // from a row without a value.
        auto gap = data.gaps.begin();
        for (int32_t i = 1; i < rows; ++i) {
            while (gap != data.gaps.end() && *gap < i) ++gap;
            const bool timeGap = gap != data.gaps.end() && *gap == i;
            if (timeGap || std::isnan(s.values[static_cast<size_t>(i)]) ||
                std::isnan(s.values[static_cast<size_t>(i - 1)]))
                s.breaks.push_back(i);
        }
    }
    return data;
}

long long ColumnOf(double x, double x0, double x1, int width) {
    // x1 itself falls in the last column: the view is closed at both ends.
    if (x == x1) return width - 1;
    const double c = std::floor((x - x0) * width / (x1 - x0));
    // Far outside the view: clamped, the order kept.
    if (c < -1e15) return -1000000000000000LL;
    if (c > 1e15) return 1000000000000000LL;
    // Inside the view, never past the last column however the division rounds.
    if (x < x1 && c >= width) return width - 1;
    return static_cast<long long>(c);
}

double TypicalStep(std::span<const double> x) {
    // The steps up, counted, then read where the sample falls.
    std::vector<size_t> up; // the index i of each step up x[i] - x[i - 1], when there are few
    size_t count = 0;
    for (size_t i = 1; i < x.size(); ++i) count += x[i] > x[i - 1] ? 1 : 0;
    if (count == x.size() - 1 || count == 0)
        return SpreadMedian(count, [&](size_t k) { return x[k + 1] - x[k]; });
    up.reserve(count);
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i] > x[i - 1]) up.push_back(i);
    return SpreadMedian(count, [&](size_t k) { return x[up[k]] - x[up[k] - 1]; });
}

std::pair<double, double> ClampView(double x0, double x1, double first, double last, double least) {
    const double full = last - first;
    if (!(x1 - x0 < full)) return {first, last};
    least = std::min(least, full);
    if (x1 - x0 < least) {
        const double mid = x0 / 2 + x1 / 2;
        x0 = mid - least / 2;
        x1 = x0 + least;
    }
    const double span = x1 - x0;
    if (x0 < first) {
        x0 = first;
        x1 = first + span;
    }
    if (x1 > last) {
        x1 = last;
        x0 = last - span;
    }
    return {x0, x1};
}

Columns MinMaxColumns(std::span<const double> x, std::span<const float> values, double x0, double x1, int width) {
    Columns out;
    if (width <= 0 || !(x1 > x0)) return out;
    out.columns.assign(static_cast<size_t>(width), ColumnExtent{});
    const size_t n = std::min(x.size(), values.size());
    const auto begin = x.begin();
    const auto end = x.begin() + static_cast<std::ptrdiff_t>(n);
    const auto first = std::partition_point(begin, end, [&](double v) { return ColumnOf(v, x0, x1, width) < 0; });
    for (auto it = first; it != begin;) {
        --it;
        const auto i = static_cast<size_t>(it - begin);
        if (!std::isnan(values[i])) {
            out.before = static_cast<int32_t>(i);
            break;
        }
    }
    // Each column's rows found by search (the columns never go back as x
    // grows), then walked for their values alone.
    size_t i = static_cast<size_t>(first - begin);
    for (int c = 0; c < width && i < n; ++c) {
        const auto stop = static_cast<size_t>(
            std::partition_point(begin + static_cast<std::ptrdiff_t>(i), end,
                                 [&](double v) { return ColumnOf(v, x0, x1, width) <= c; }) -
            begin);
        ColumnExtent& e = out.columns[static_cast<size_t>(c)];
        for (; i < stop; ++i) {
            const double v = values[i];
            if (std::isnan(v)) continue;
            const auto row = static_cast<int32_t>(i);
            if (e.first < 0) {
                e.first = row;
                e.min = e.max = e.firstValue = v;
            } else {
                e.min = std::min(e.min, v);
                e.max = std::max(e.max, v);
            }
            e.last = row;
            e.lastValue = v;
        }
    }
    for (; i < n; ++i) {
        if (!std::isnan(values[i])) {
            out.after = static_cast<int32_t>(i);
            break;
        }
    }
    return out;
}

bool Joined(std::span<const int32_t> breaks, int32_t a, int32_t b) {
    const auto it = std::upper_bound(breaks.begin(), breaks.end(), a);
    return it == breaks.end() || *it > b;
}

bool ValueRange(std::span<const double> x, std::span<const float> values, double x0, double x1, double& low,
                double& high) {
    const size_t n = std::min(x.size(), values.size());
    const auto from = std::lower_bound(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n), x0) - x.begin();
    bool any = false;
    for (size_t i = static_cast<size_t>(from); i < n && x[i] <= x1; ++i) {
        const double v = values[i];
        if (std::isnan(v)) continue;
        if (!any) {
            low = high = v;
            any = true;
        } else {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    return any;
}

double NiceStep(double low, double high, int count) {
    const double span = high - low;
    if (!(span > 0) || count < 1) return 1;
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double f : {1.0, 2.0, 5.0, 10.0})
        if (f * power >= raw) return f * power;
    return 10 * power;
}

namespace {

// The least round step (1, 2 or 5 times a power of ten) not below raw.
double RoundStepAtLeast(double raw) {
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double f : {1.0, 2.0, 5.0, 10.0})
        if (f * power >= raw * (1 - 1e-12)) return f * power;
    return 10 * power;
}

// The round step below s (5 -> 2, 2 -> 1, 1 -> 0.5).
double RoundStepBelow(double s) {
    const double power = std::pow(10.0, std::floor(std::log10(s) + 1e-9));
    const double f = std::round(s / power);
    return f >= 5 ? 2 * power : f >= 2 ? power : 0.5 * power;
}

// The multiples of step from low to high: first and last index.
std::pair<long long, long long> Multiples(double low, double high, double step) {
    return {static_cast<long long>(std::ceil(low / step - 1e-9)),
            static_cast<long long>(std::floor(high / step + 1e-9))};
}

long long TickCount(double low, double high, double step) {
    const auto [first, last] = Multiples(low, high, step);
    return last - first + 1;
}

int DecimalsFor(double step) {
    return step >= 1 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
}

constexpr double kFinestValueStep = 1e-6;
constexpr double kDay = 86400;

} // namespace

ValueTicks ValueTicksOf(double low, double high, int room) {
    ValueTicks out;
    if (!(high > low) || !std::isfinite(low) || !std::isfinite(high)) return out;
    const long long most = std::clamp(room, 1, 5);
    double step = std::max(RoundStepAtLeast(high - low), kFinestValueStep);
    double three = 0; // the coarsest step with three ticks
    double fits = 0;  // the finest step with no more than `most`
    for (int guard = 0; guard < 400; ++guard) {
        const long long n = TickCount(low, high, step);
        if (n >= 3 && three == 0) three = step;
        if (n > most || step <= kFinestValueStep * (1 + 1e-9)) {
            if (n <= most) fits = step;
            break;
        }
        fits = step;
        step = RoundStepBelow(step);
    }
    out.step = fits > 0 && TickCount(low, high, fits) >= 3 ? fits : three > 0 ? three : fits > 0 ? fits : step;
    out.decimals = DecimalsFor(out.step);
    const auto [first, last] = Multiples(low, high, out.step);
    for (long long k = first; k <= last; ++k) out.at.push_back(static_cast<double>(k) * out.step);
    return out;
}

std::vector<std::string> ValueLabels(const ValueTicks& ticks) {
    std::vector<std::string> labels;
    for (double v : ticks.at) labels.push_back(FormatValue(v, ticks.decimals));
    return labels;
}

std::pair<double, double> FitValueRange(std::optional<std::pair<double, double>> values) {
    if (!values) return {0, 1};
    const auto [low, high] = *values;
    // One value: a span around it.
    const double around = high > low ? 0 : std::max(std::abs(high) * 0.05, 0.5);
    const double from = low - around, to = high + around;
    // The finest round step that spans it in three steps or fewer: in a pane
    // three and a half lines high or more, three of its ticks then lie a
    // line apart.
    auto steps = [&](double s) { return std::ceil(to / s - 1e-9) - std::floor(from / s + 1e-9); };
    double step = RoundStepAtLeast(to - from);
    for (int guard = 0; guard < 400 && steps(RoundStepBelow(step)) <= 3; ++guard) step = RoundStepBelow(step);
    double bottom = std::floor(from / step + 1e-9) * step, top = std::ceil(to / step - 1e-9) * step;
    // A line that would run along the frame keeps a twentieth of the pane
    // clear.
    const double pad = (top - bottom) * 0.05;
    if (low <= bottom + step * 1e-9) bottom -= pad;
    if (high >= top - step * 1e-9) top += pad;
    return {bottom, top};
}

std::string ShownUnit(const std::string& stored) {
    // The analog and pulse unit names of the setup editor's lists.
    for (size_t id = 94; id <= 120; ++id)
        if (stored == stringtable::kEnglish[id] || stored == stringtable::kGerman[id])
            return GetString(static_cast<long>(id));
    return stored;
}

std::optional<std::string> PngFileName(std::string_view chosen) {
    const size_t slash = chosen.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? chosen : chosen.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0) return std::string(chosen) + ".png";
    if (LowerAscii(name.substr(dot + 1)) == "png") return std::string(chosen);
    return std::nullopt;
}

double TimeStep::Seconds() const {
    switch (unit) {
    case Unit::Second: return count;
    case Unit::Minute: return 60.0 * count;
    case Unit::Hour: return 3600.0 * count;
    case Unit::Day: return kDay * count;
    case Unit::Month: return 30 * kDay * count;
    case Unit::Year: return 365 * kDay * count;
    }
    return count;
}

namespace {

long long DayOf(double seconds) { return static_cast<long long>(std::floor(seconds / kDay)); }

platform::CivilDate DateOfDay(long long day) { return platform::CivilFromDays(day + platform::kDaysTo2000); }

double SecondsOfDate(int year, int month, int day) {
    return static_cast<double>(platform::DaysFromCivil(year, month, day) - platform::kDaysTo2000) * kDay;
}

} // namespace

TimeTicks TimeTicksOf(double x0, double x1, int most) {
    using Unit = TimeStep::Unit;
    static const TimeStep kSteps[] = {
        {Unit::Second, 1}, {Unit::Second, 2}, {Unit::Second, 5}, {Unit::Second, 10}, {Unit::Second, 15},
        {Unit::Second, 30}, {Unit::Minute, 1}, {Unit::Minute, 2}, {Unit::Minute, 5}, {Unit::Minute, 10},
        {Unit::Minute, 15}, {Unit::Minute, 30}, {Unit::Hour, 1}, {Unit::Hour, 2}, {Unit::Hour, 3},
        {Unit::Hour, 6}, {Unit::Hour, 12}, {Unit::Day, 1}, {Unit::Day, 2}, {Unit::Day, 5},
        {Unit::Day, 10}, {Unit::Month, 1}, {Unit::Month, 2}, {Unit::Month, 3}, {Unit::Month, 6}};
    TimeTicks out;
    if (!(x1 > x0) || !std::isfinite(x0) || !std::isfinite(x1)) return out;
    most = std::max(most, 1);
    const double span = x1 - x0;
    out.step = TimeStep{Unit::Year, 1};
    bool found = false;
    for (const TimeStep& s : kSteps) {
        if (span / s.Seconds() <= most) {
            out.step = s;
            found = true;
            break;
        }
    }
    if (!found) {
        const double years = span / (365 * kDay) / most;
        out.step.count = static_cast<int>(std::min(RoundStepAtLeast(std::max(years, 1.0)), 1e6));
    }
    const TimeStep& step = out.step;
    switch (step.unit) {
    case Unit::Second:
    case Unit::Minute:
    case Unit::Hour: {
        // Each of these steps divides a day: its multiples from 1/1/2000
        // fall on the same clock times every day.
        const double s = step.Seconds();
        const auto [first, last] = Multiples(x0, x1, s);
        for (long long k = first; k <= last; ++k) out.at.push_back(static_cast<double>(k) * s);
        break;
    }
    case Unit::Day:
        // Days 1, 1 + n, 1 + 2n, ... of each month while a whole step fits
        // before the month ends (every day with a step of one).
        for (long long d = DayOf(std::ceil(x0 / kDay) * kDay); d * kDay <= x1; ++d) {
            const platform::CivilDate date = DateOfDay(d);
            const long long length = platform::DaysFromCivil(date.month == 12 ? date.year + 1 : date.year,
                                                             date.month == 12 ? 1 : date.month + 1, 1) -
                                     platform::DaysFromCivil(date.year, date.month, 1);
            if (step.count == 1 || ((date.day - 1) % step.count == 0 && date.day + step.count - 1 <= length))
                out.at.push_back(static_cast<double>(d) * kDay);
        }
        break;
    case Unit::Month: {
        const platform::CivilDate start = DateOfDay(DayOf(x0));
        for (int y = start.year, m = start.month;; m == 12 ? (m = 1, ++y) : ++m) {
            const double at = SecondsOfDate(y, m, 1);
            if (at > x1) break;
            if (at >= x0 && (m - 1) % step.count == 0) out.at.push_back(at);
        }
        break;
    }
    case Unit::Year: {
        const int from = DateOfDay(DayOf(x0)).year, to = DateOfDay(DayOf(x1)).year;
        for (int y = from + ((step.count - from % step.count) % step.count); y <= to; y += step.count) {
            const double at = SecondsOfDate(y, 1, 1);
            if (at >= x0 && at <= x1) out.at.push_back(at);
        }
        break;
    }
    }
    return out;
}

std::string TimeLabel(double seconds, const TimeStep& step, bool withDate, const platform::LocaleFacts& locale) {
    const long long day = DayOf(seconds);
    const platform::CivilDate date = DateOfDay(day);
    if (step.unit == TimeStep::Unit::Year) return std::to_string(date.year);
    const std::string dateText = platform::FormatShortDate(locale, date.year, date.month, date.day);
    if (step.unit == TimeStep::Unit::Day || step.unit == TimeStep::Unit::Month) return dateText;
    const auto rest = static_cast<long long>(std::floor(seconds - static_cast<double>(day) * kDay));
    std::string clock = TwoDigits(static_cast<int>(rest / 3600)) + ':' + TwoDigits(static_cast<int>(rest / 60 % 60));
    if (step.unit == TimeStep::Unit::Second) clock += ':' + TwoDigits(static_cast<int>(rest % 60));
    return withDate ? clock + '\n' + dateText : clock;
}

} // namespace plot
