#include "logger_app/logic/HistoryPlot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "logger_app/logic/HistoryListModel.h"

namespace plot {

namespace {

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// Days from 1/1/1970 of a civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Reads up to `most` digits at text[at]; false when there is none.
bool Digits(std::string_view text, size_t& at, size_t most, int& value) {
    size_t n = 0;
    value = 0;
    while (at + n < text.size() && n < most && text[at + n] >= '0' && text[at + n] <= '9')
        value = value * 10 + (text[at + n++] - '0');
    at += n;
    return n > 0;
}

// Matches the longest of names at text[at]; its index, or -1.
template <size_t N>
int Name(std::string_view text, size_t& at, const std::array<std::string, N>& names) {
    int best = -1;
    size_t length = 0;
    for (size_t k = 0; k < N; ++k) {
        const std::string& n = names[k];
        if (!n.empty() && n.size() > length && text.substr(at, n.size()) == n) {
            best = static_cast<int>(k);
            length = n.size();
        }
    }
    at += length;
    return best;
}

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
    const std::string& pattern = locale.shortDatePattern;
    int year = -1, month = -1, day = -1;
    size_t at = 0;
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) ++run;
        if (c == '\'') {
            size_t close = pattern.find('\'', i + 1);
            if (close == std::string::npos) close = pattern.size();
            const std::string_view quoted = std::string_view(pattern).substr(i + 1, close - i - 1);
            if (text.substr(at, quoted.size()) != quoted) return std::nullopt;
            at += quoted.size();
            i = close + 1;
            continue;
        }
        bool ok = true;
        if (c == 'd' && run <= 2) ok = Digits(text, at, 2, day);
        else if (c == 'd' && run == 3) ok = Name(text, at, locale.dayShortNames) >= 0;
        else if (c == 'd') ok = Name(text, at, locale.dayNames) >= 0;
        else if (c == 'M' && run <= 2) ok = Digits(text, at, 2, month);
        else if (c == 'M') {
            const int m = run == 3 ? Name(text, at, locale.monthShortNames) : Name(text, at, locale.monthNames);
            ok = m >= 0;
            month = m + 1;
        } else if (c == 'y') {
            const size_t from = at;
            ok = Digits(text, at, run == 2 ? 2 : 4, year);
            // Two digits: the logger's years run from 2000 (a date rolled
            // back from January 2000 shows 99).
            if (ok && at - from <= 2) year += year < 90 ? 2000 : 1900;
        } else {
            ok = text.substr(at, run) == std::string_view(pattern).substr(i, run);
            at += run;
        }
        if (!ok) return std::nullopt;
        i += run;
    }
    if (at >= text.size() || text[at] != ' ') return std::nullopt;
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    const long long days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                           DaysFromCivil(2000, 1, 1);
    return RecordSeconds(text.substr(at + 1), static_cast<double>(days * 86400));
}

std::optional<double> RecordSeconds(std::string_view clock, double dateSeconds) {
    int hour = 0, minute = 0, second = 0;
    size_t at = 0;
    if (!Digits(clock, at, 2, hour) || at >= clock.size() || clock[at++] != ':' || !Digits(clock, at, 2, minute) ||
        at >= clock.size() || clock[at++] != ':' || !Digits(clock, at, 2, second) || at != clock.size())
        return std::nullopt;
    return dateSeconds + hour * 3600 + minute * 60 + second;
}

// A fixed-decimal text is read as its digits over a power of ten: both are
// exact doubles for up to 15 digits, so the one rounding of the division
// gives the double nearest the text, as from_chars does, at a fraction of
// the cost.
double CellNumber(const std::string& text) {
    static constexpr double kPowers[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    int64_t digits = 0;
    int count = 0, decimals = 0;
    bool point = false, plain = p != end;
    for (; p != end && plain; ++p) {
        if (*p >= '0' && *p <= '9') {
            digits = digits * 10 + (*p - '0');
            ++count;
            if (point) ++decimals;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            plain = false;
        }
    }
    if (plain && count > 0 && count <= 15) {
        const double v = static_cast<double>(digits) / kPowers[decimals];
        return negative ? -v : v;
    }
    double v = kNoValue;
    const char* last = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), last, v);
    return ec == std::errc() && ptr == last && std::isfinite(v) ? v : kNoValue;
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
        // The list's own texts, read back: the chart shows what the cells show.
        const std::vector<std::string>& texts = model.CellTexts(r);
        for (Series& s : data.series)
            s.values[row] = static_cast<float>(CellNumber(texts[static_cast<size_t>(s.listColumn)]));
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

} // namespace plot
