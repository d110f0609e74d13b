#include "logger/Main.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>

#include <QCoreApplication>

#include "logger/DateText.h"
#include "logger/config.h"
#include "platform/LocaleInfo.h"
#include "platform/TextHelpers.h"

std::array<DataPoint, 5> gRecentSamples;
int gRecentCount = 0;

namespace {

// The date part of a record's time text. Records come in time order, so
// consecutive records mostly share their date: keep the last one.
const std::string& RecordDateText(const SampleTimestamp& t) {
    static std::string lastPattern;
    static int lastMonths = -1;
    static int lastDay = -1;
    static std::string lastText;
    const platform::LocaleFacts& facts = platform::CurrentLocale();
    if (t.months != lastMonths || t.day != lastDay || facts.shortDatePattern != lastPattern) {
        long y, m, d;
        RollDate(t.Year(), t.Month(), t.day, y, m, d);
        // Rolled first, so that the year cut applies to the year shown
        // (day 0 of January 2000 is 12/31/99).
        lastText = LoggerDateText(y, m, d);
        lastPattern = facts.shortDatePattern;
        lastMonths = t.months;
        lastDay = t.day;
    }
    return lastText;
}

} // namespace

std::optional<SampleTimestamp> UnpackTimestamp(std::span<const uint8_t> bytes) {
    if (bytes.size() < kTimestampSize) return std::nullopt;
    const uint32_t w = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
                       uint32_t{bytes[3]} << 24;
    SampleTimestamp t;
    t.second = static_cast<int>(w & 0x3F);
    t.minute = static_cast<int>((w >> 6) & 0x3F);
    t.hour = static_cast<int>((w >> 12) & 0x1F);
    t.day = static_cast<int>((w >> 17) & 0x1F);
    t.months = static_cast<int>(w >> 22);
    return t;
}

uint32_t PackTimestamp(const SampleTimestamp& t) {
    return (static_cast<uint32_t>(t.second) & 0x3F) | (static_cast<uint32_t>(t.minute) & 0x3F) << 6 |
           (static_cast<uint32_t>(t.hour) & 0x1F) << 12 | (static_cast<uint32_t>(t.day) & 0x1F) << 17 |
           (static_cast<uint32_t>(t.months) & 0x3FF) << 22;
}

namespace {

// TwoDigits(v) appended, with no text made for the usual field (0 to 99).
void AppendTwoDigits(std::string& text, int v) {
    if (v < 0 || v > 99) {
        text += TwoDigits(v);
        return;
    }
    text += static_cast<char>('0' + v / 10);
    text += static_cast<char>('0' + v % 10);
}

// SampleTimeText written over text, in the room it has: a download decodes
// every record into an entry of the history buffer, whose text it reuses.
void AssignSampleTimeText(std::string& text, const SampleTimestamp& t) {
    text.assign(RecordDateText(t));
    text += ' ';
    AppendTwoDigits(text, t.hour);
    text += ':';
    AppendTwoDigits(text, t.minute);
    text += ':';
    AppendTwoDigits(text, t.second);
}

} // namespace

std::string SampleTimeText(const SampleTimestamp& t) {
    std::string text;
    AssignSampleTimeText(text, t);
    return text;
}

bool DecodeRecord(std::span<const uint8_t> buffer, std::size_t position, int n, DataPoint& target) {
    if (n < 0 || n > kMaxRecordValues || position > buffer.size() ||
        buffer.size() - position < LoggerRecordSize(n, 0)) {
        target = DataPoint{};
        return false;
    }
    const auto record = buffer.subspan(position);
    AssignSampleTimeText(target.TimeText, *UnpackTimestamp(record));
    for (int i = 0; i < n; ++i) {
        const std::size_t at = kTimestampSize + 2 * static_cast<std::size_t>(i);
        target.Value[static_cast<std::size_t>(i)] = record[at] + 256 * record[at + 1];
    }
    return true;
}

bool CompactSampleReply(std::span<uint8_t> reply, int analogChannels) {
    if (reply.size() < kSampleReplySize || analogChannels < 1 || analogChannels > 8) return false;
    if (analogChannels == 1 || analogChannels == 8) return true;
    const std::size_t to = kTimestampSize + 2 * static_cast<std::size_t>(analogChannels - 1);
    reply[to] = reply[18];
    reply[to + 1] = reply[19];
    return true;
}

bool CompactSampleReply(std::span<uint8_t> reply) { return CompactSampleReply(reply, NumAnalogChannels); }

std::string FormatValue(double value, int decimals) {
    const int d = decimals < 0 ? 0 : decimals > 6 ? 6 : decimals;
    // Wide enough for the largest double with six decimals.
    char buf[330];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, d);
    std::string text(buf, r.ptr);
    // A negative value that rounds to zero shows without its sign.
    if (text.size() > 1 && text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos)
        text.erase(0, 1);
    return text;
}

double FormattedNumber(double value, int decimals) {
    static constexpr double kScale[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
    const int d = decimals < 0 ? 0 : decimals > 6 ? 6 : decimals;
    if (!std::isfinite(value)) return std::numeric_limits<double>::quiet_NaN();
    const double scale = kScale[d];
    // value * scale is exactly product + error (both doubles).
    const double product = value * scale;
    // Beyond 2^52 a double holds no halves: the text decides.
    if (!(std::fabs(product) < 0x1p52)) {
        const std::string text = FormatValue(value, d);
        double v = 0;
        std::from_chars(text.data(), text.data() + text.size(), v);
        return v;
    }
    const double error = std::fma(value, scale, -product);
    double whole = std::nearbyint(product);
    // Below 2^52 every half is a double, so the product rounds to the
    // same whole as the exact value unless it is a half itself; then the
    // error says on which side the exact value lies (none: to even).
    if (std::fabs(product - whole) == 0.5) {
        if (error > 0) whole = std::floor(product) + 1;
        else if (error < 0) whole = std::floor(product);
    }
    // No "-0": a negative value that rounds to zero shows as "0".
    if (whole == 0) return 0.0;
    // One rounding of an exact whole over an exact power of ten: the
    // double nearest the text's decimal number.
    return whole / scale;
}

std::string FormatInvariant(double value) {
    if (value == 0) return "0";  // also -0
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    std::string text(buf, r.ptr);
    for (char& c : text) {
        if (c == 'e') c = 'E';
        else if (c == ',') c = '.';
    }
    return text;
}

double ValInvariant(std::string& text) {
    for (char& c : text)
        if (c == ',') c = '.';
    return LeadingNumber(text);
}

bool TryParseLong(std::string_view text, int32_t& value) {
    value = 0;
    const char point = platform::CurrentLocale().decimalPoint;
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && (text[first] == ' ' || text[first] == '\t')) ++first;
    while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
    std::size_t i = first;
    bool negative = false;
    if (i < last && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // The whole part exactly, as long as it can matter for a 32-bit result.
    int64_t whole = 0;
    bool tooLarge = false;
    bool anyDigit = false;
    for (; i < last && text[i] >= '0' && text[i] <= '9'; ++i) {
        anyDigit = true;
        if (whole > 10'000'000'000LL) tooLarge = true;
        else whole = whole * 10 + (text[i] - '0');
    }
    // The fraction only decides the rounding: its first digit, and whether
    // any digit after it is nonzero.
    int firstFraction = 0;
    bool restNonzero = false;
    if (i < last && text[i] == point) {
        ++i;
        bool firstSeen = false;
        for (; i < last && text[i] >= '0' && text[i] <= '9'; ++i) {
            anyDigit = true;
            if (!firstSeen) {
                firstFraction = text[i] - '0';
                firstSeen = true;
            } else if (text[i] != '0') {
                restNonzero = true;
            }
        }
    }
    if (i != last || !anyDigit || tooLarge) return false;
    if (firstFraction > 5 || (firstFraction == 5 && (restNonzero || whole % 2 == 1))) ++whole;
    const int64_t v = negative ? -whole : whole;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<int32_t>(v);
    return true;
}

std::string ClockStamp(int year, int month, int day, int hour, int minute, int second) {
    std::string text;
    text.reserve(17);
    text += TwoDigits(month);
    text += '/';
    text += TwoDigits(day);
    text += '/';
    text += TwoDigits(((year % 100) + 100) % 100);
    text += ' ';
    text += TwoDigits(hour);
    text += ':';
    text += TwoDigits(minute);
    text += ':';
    text += TwoDigits(second);
    return text;
}

std::string NowStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return ClockStamp(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                      local.tm_sec);
}

std::string AppFolder() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::string folder;
    if (!ec) folder = exe.parent_path().string();
    else if (QCoreApplication::instance()) folder = QCoreApplication::applicationDirPath().toStdString();
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder;
}
