#pragma once
// The locale layer: the one place that answers the locale questions (user
// language, short-date pattern, 12- or 24-hour clock). Tests inject fixed
// answers and never depend on the machine's locale.
#include <array>
#include <optional>
#include <string>
#include <string_view>

class QLocale;

namespace platform {

struct LocaleFacts {
    int languageId = 9;                    // primary language number: 7 German, 9 English, 10 Spanish, ...
    std::string shortDatePattern = "M/d/yyyy"; // d, dd, M, MM, yy, yyyy and literal text
    bool use24Hour = false;
    char decimalPoint = '.';               // the locale's decimal separator, for typed whole numbers
    // Names for the patterns MMM, MMMM, ddd and dddd (UTF-8; Sunday first).
    std::array<std::string, 12> monthShortNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> monthNames{"January", "February", "March",     "April",   "May",      "June",
                                           "July",    "August",   "September", "October", "November", "December"};
    std::array<std::string, 7> dayShortNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 7> dayNames{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
};

// The answers in force: the injected ones, or those of QLocale::system()
// (asked once).
const LocaleFacts& CurrentLocale();
// The answers of a desktop locale, as CurrentLocale() takes them from the
// system's.
LocaleFacts LocaleFactsOf(const QLocale& locale);
// A short-date pattern with its year written whole: a two-digit year (yy)
// becomes a four-digit one (M/d/yy becomes M/d/yyyy); every other element
// and quoted text stays as it is. Today's date is written with the whole
// year; record dates cut it to two digits by their own rule.
std::string WholeYearDatePattern(const std::string& pattern);
// Tests fix the answers; nullopt returns to the system's.
void InjectLocale(std::optional<LocaleFacts> facts);

// A date written with a short-date pattern (d, dd, ddd, dddd, M, MM, MMM,
// MMMM, yy, yyyy; quoted text and other characters as they stand), with the
// names of the given locale, or English ones.
std::string FormatShortDate(const std::string& pattern, int year, int month, int day);
std::string FormatShortDate(const LocaleFacts& locale, int year, int month, int day);

// A date at the start of a text, read back by the locale's short-date
// pattern as FormatShortDate writes it (names by the longest that
// matches); nothing when the text does not follow the pattern or the
// month or day is out of range. `length` is how much of the text the date
// takes; a year of one or two digits is given as written, with
// `shortYear` set, for the caller's century rule.
struct ShortDate {
    int year = 0;
    int month = 0;
    int day = 0;
    bool shortYear = false;
    size_t length = 0;
};
std::optional<ShortDate> ParseShortDate(const LocaleFacts& locale, std::string_view text);

} // namespace platform
