/*
 * Turns a desktop locale into LocaleFacts (language number, a short-date pattern with the whole
 * year, clock kind, decimal point, month and day names) and serves them, cached from the system or
 * replaced by injected facts. Dates are written and read by one shared pattern grammar: runs of a
 * single letter, with quoted text taken literally. Format and ParseShortDate walk a pattern the
 * same way, so text written by FormatShortDate with a locale's facts reads back with
 * ParseShortDate and the same facts.
 */
#include "platform/LocaleInfo.h"

#include <QLocale>

#include "platform/TextHelpers.h"

namespace platform {

namespace {
// When set, CurrentLocale returns these ahead of the cached system answers; InjectLocale sets or
// clears them.
std::optional<LocaleFacts> gInjected;

int LanguageNumber(QLocale::Language l) {
    // The primary language numbers of the Windows numbering that matter here.
    switch (l) {
    case QLocale::German: return 7;
    case QLocale::English: return 9;
    case QLocale::Spanish: return 10;
    case QLocale::French: return 12;
    case QLocale::Italian: return 16;
    case QLocale::Dutch: return 19;
    // Any other language counts as English.
    default: return 9;
    }
}
} // namespace

std::string WholeYearDatePattern(const std::string& pattern) {
    std::string out;
    size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        // Quoted text is copied with its quotes, so "d 'de' MMMM" keeps 'de'; an unclosed quote
        // runs to the end of the pattern.
        if (c == '\'') {
            size_t close = pattern.find('\'', i + 1);
            close = close == std::string::npos ? pattern.size() : close + 1;
            out.append(pattern, i, close - i);
            i = close;
            continue;
        }
        size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) ++run;
        // Only a run of exactly two y is widened: "dd.MM.yy" becomes "dd.MM.yyyy", while "y" and
        // "yyy" stay as they are.
        if (c == 'y' && run == 2) out += "yyyy";
        else out.append(run, c);
        i += run;
    }
    return out;
}

LocaleFacts LocaleFactsOf(const QLocale& sys) {
    LocaleFacts f;
    f.languageId = LanguageNumber(sys.language());
    f.shortDatePattern = WholeYearDatePattern(sys.dateFormat(QLocale::ShortFormat).toStdString());
    QString tf = sys.timeFormat(QLocale::ShortFormat);
    // Any 'a' or 'A' in the time format, as in "h:mm AP", marks a 12-hour clock.
    f.use24Hour = !tf.contains(QLatin1Char('a'), Qt::CaseInsensitive);
    const QString dp = sys.decimalPoint();
    // A separator that is not one ASCII character leaves the default '.'.
    if (dp.size() == 1 && dp.at(0).unicode() < 128) f.decimalPoint = static_cast<char>(dp.at(0).unicode());
    for (int m = 0; m < 12; ++m) {
        f.monthShortNames[static_cast<size_t>(m)] = sys.monthName(m + 1, QLocale::ShortFormat).toStdString();
        f.monthNames[static_cast<size_t>(m)] = sys.monthName(m + 1, QLocale::LongFormat).toStdString();
    }
    for (int d = 0; d < 7; ++d) {
        const int qtDay = d == 0 ? 7 : d; // Qt counts Monday as 1 and Sunday as 7
        f.dayShortNames[static_cast<size_t>(d)] = sys.dayName(qtDay, QLocale::ShortFormat).toStdString();
        f.dayNames[static_cast<size_t>(d)] = sys.dayName(qtDay, QLocale::LongFormat).toStdString();
    }
    return f;
}

const LocaleFacts& CurrentLocale() {
    if (gInjected) return *gInjected;
    // The system's answers do not change during a run: ask once.
    static const LocaleFacts system = LocaleFactsOf(QLocale::system());
    return system;
}

void InjectLocale(std::optional<LocaleFacts> facts) { gInjected = std::move(facts); }

namespace {

// 0 = Sunday, for a civil date of the proleptic Gregorian calendar.
int DayOfWeek(int y, int m, int d) {
    static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // A month outside 1..12 gives Sunday rather than reading past the table.
    if (m < 1 || m > 12) return 0;
    if (m < 3) y -= 1;
    // For 1 January 2000: y becomes 1999, and 1999 + 499 - 19 + 4 + 0 + 1 = 2484, which is 6 mod
    // 7: Saturday.
    int w = (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
    // A negative year leaves a negative remainder; adding 7 keeps the result in 0..6.
    return w < 0 ? w + 7 : w;
}

std::string Format(const std::string& pattern, const LocaleFacts& names, int year, int month, int day) {
    std::string out;
    auto two = [](int v) {
        // Keeps the last two digits with a leading zero: 2024 gives "24", and 5 gives "05".
        std::string s = std::to_string(v % 100);
        return s.size() < 2 ? "0" + s : s;
    };
    // A month out of range takes January's names rather than indexing outside the arrays.
    const size_t monthIndex = static_cast<size_t>(month >= 1 && month <= 12 ? month - 1 : 0);
    size_t i = 0;
    while (i < pattern.size()) {
        char c = pattern[i];
        size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) ++run;
        if (c == '\'') {
            size_t close = pattern.find('\'', i + 1);
            if (close == std::string::npos) close = pattern.size();
            // Unlike WholeYearDatePattern, this writes the quoted text without its quotes.
            out += pattern.substr(i + 1, close - i - 1);
            i = close + 1;
            continue;
        }
        if (c == 'd' && run <= 2) out += run == 1 ? std::to_string(day) : two(day);
        else if (c == 'd' && run == 3) out += names.dayShortNames[static_cast<size_t>(DayOfWeek(year, month, day))];
        else if (c == 'd') out += names.dayNames[static_cast<size_t>(DayOfWeek(year, month, day))];
        else if (c == 'M' && run <= 2) out += run == 1 ? std::to_string(month) : two(month);
        else if (c == 'M' && run == 3) out += names.monthShortNames[monthIndex];
        else if (c == 'M') out += names.monthNames[monthIndex];
        else if (c == 'y' && run == 2) out += two(year);
        else if (c == 'y' && run >= 3) out += std::to_string(year);
        else out.append(run, c);
        i += run;
    }
    return out;
}

} // namespace

std::string FormatShortDate(const std::string& pattern, int year, int month, int day) {
    // A default LocaleFacts carries the English names.
    static const LocaleFacts english;
    return Format(pattern, english, year, month, day);
}

std::string FormatShortDate(const LocaleFacts& locale, int year, int month, int day) {
    return Format(locale.shortDatePattern, locale, year, month, day);
}

namespace {

// Matches the longest of names at text[at]; its index, or -1.
template <size_t N>
int Name(std::string_view text, size_t& at, const std::array<std::string, N>& names) {
    // The longest name wins when one name starts another; empty names never match, and with no
    // match `at` stays put.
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

} // namespace

std::optional<ShortDate> ParseShortDate(const LocaleFacts& locale, std::string_view text) {
    const std::string& pattern = locale.shortDatePattern;
    // -1 marks a field not yet read, so a pattern or text that never sets year, month or day fails
    // the range check below.
    ShortDate date{-1, -1, -1, false, 0};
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
            // Quoted text must appear verbatim.
            if (text.substr(at, quoted.size()) != quoted) return std::nullopt;
            at += quoted.size();
            i = close + 1;
            continue;
        }
        bool ok = true;
        if (c == 'd' && run <= 2) ok = ReadDigits(text, at, 2, date.day);
        else if (c == 'd' && run == 3) ok = Name(text, at, locale.dayShortNames) >= 0;
        else if (c == 'd') ok = Name(text, at, locale.dayNames) >= 0;
        else if (c == 'M' && run <= 2) ok = ReadDigits(text, at, 2, date.month);
        else if (c == 'M') {
            const int m = run == 3 ? Name(text, at, locale.monthShortNames) : Name(text, at, locale.monthNames);
            ok = m >= 0;
            // A failed name gives -1, and ok is false, so the month of 0 is never returned.
            date.month = m + 1;
        } else if (c == 'y') {
            const size_t from = at;
            ok = ReadDigits(text, at, run == 2 ? 2 : 4, date.year);
            // shortYear follows the digits actually read: "5/3/24" under "M/d/yyyy" gives year 24
            // with shortYear set.
            date.shortYear = at - from <= 2;
        } else {
            // Any other pattern character must match the text exactly.
            ok = text.substr(at, run) == std::string_view(pattern).substr(i, run);
            at += run;
        }
        if (!ok) return std::nullopt;
        i += run;
    }
    // The day is checked against 31 only, not against its month: 2/31 passes.
    if (date.year < 0 || date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31) return std::nullopt;
    // Text after the date is allowed; length tells the caller where the date ends.
    date.length = at;
    return date;
}

} // namespace platform
