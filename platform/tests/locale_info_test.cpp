// Short dates as the locale writes them, whatever the pattern holds.
#include <gtest/gtest.h>

#include <QLocale>

#include "platform/LocaleInfo.h"

#include <string>
#include <utility>

namespace locale_info_test {

using namespace platform;

// Without a locale, FormatShortDate writes names in English, as "Dec" and "Saturday" show. "d" and
// "M" drop the leading zero, "dd" and "MM" keep it, "yy" keeps the last two digits (2001 gives
// "01"), and quoted text is copied as it stands.
TEST(FormatShortDate, WritesEveryPatternElement) {
    struct Case {
        const char* pattern;
        int y, m, d;
        const char* text;
    } cases[] = {
        {"M/d/yyyy", 2024, 12, 31, "12/31/2024"},
        {"MM/dd/yy", 2001, 5, 9, "05/09/01"},
        {"dd.MM.yyyy", 2010, 12, 24, "24.12.2010"},
        {"yyyy-MM-dd", 1999, 11, 30, "1999-11-30"},
        // The C locale's pattern: a name where a number would be.
        {"d MMM yyyy", 2026, 12, 12, "12 Dec 2026"},
        {"dddd, MMMM d, yyyy", 2026, 12, 12, "Saturday, December 12, 2026"},
        {"ddd dd", 2000, 1, 1, "Sat 01"},
        {"d 'de' MMMM", 2024, 2, 29, "29 de February"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatShortDate(c.pattern, c.y, c.m, c.d), c.text) << c.pattern;
}

// The name arrays count from zero, so March is monthShortNames[2]. Only that one name is set, and
// 5 March comes out as "5. Mär 2024" with the day left unpadded.
TEST(FormatShortDate, UsesTheLocalesNames) {
    LocaleFacts german;
    german.shortDatePattern = "d. MMM yyyy";
    german.monthShortNames[2] = "M\xC3\xA4r"; // März
    EXPECT_EQ(FormatShortDate(german, 2024, 3, 5), "5. M\xC3\xA4r 2024");
}

// An injected LocaleFacts overrides CurrentLocale for the whole process. Passing std::nullopt
// withdraws it so that later tests see the system's answer again, whose pattern is never empty.
TEST(CurrentLocale, InjectedAnswersWinUntilWithdrawn) {
    LocaleFacts f;
    f.shortDatePattern = "yy/MM/dd";
    f.use24Hour = true;
    InjectLocale(f);
    EXPECT_EQ(CurrentLocale().shortDatePattern, "yy/MM/dd");
    EXPECT_TRUE(CurrentLocale().use24Hour);
    InjectLocale(std::nullopt);
    EXPECT_FALSE(CurrentLocale().shortDatePattern.empty());
}

// Only an unquoted "yy" is widened. A "yyyy" is never doubled, quoted text such as 'yy' and 'de'
// is left alone, and an empty pattern stays empty.
TEST(WholeYearDatePattern, WidensATwoDigitYearOnly) {
    const struct {
        const char* desktop;
        const char* whole;
    } cases[] = {
        {"M/d/yy", "M/d/yyyy"},
        {"dd.MM.yy", "dd.MM.yyyy"},
        {"yy/MM/dd", "yyyy/MM/dd"},
        {"M/d/yyyy", "M/d/yyyy"},
        {"yyyy-MM-dd", "yyyy-MM-dd"},
        {"d MMM yyyy", "d MMM yyyy"},
        {"dd 'yy' yy", "dd 'yy' yyyy"},  // quoted text stays as it stands
        {"d 'de' MMMM yy", "d 'de' MMMM yyyy"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(WholeYearDatePattern(c.desktop), c.whole) << c.desktop;
}

// The desktop's English and German short dates have a two-digit year; the
// locale layer's carry the whole year.
TEST(LocaleFactsOf, ShortDateOfTheDesktopsLocalesHasTheWholeYear) {
    // Qt's locales are read through LocaleFactsOf, and each case checks the language id, the
    // widened pattern and a formatted date against the values in the table.
    const struct {
        QLocale locale;
        int languageId;
        const char* pattern;
        const char* date;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), 9, "M/d/yyyy", "12/13/2026"},
        {QLocale(QLocale::German, QLocale::Germany), 7, "dd.MM.yyyy", "13.12.2026"},
    };
    for (const auto& c : cases) {
        const LocaleFacts f = LocaleFactsOf(c.locale);
        EXPECT_EQ(f.languageId, c.languageId);
        EXPECT_EQ(f.shortDatePattern, c.pattern);
        EXPECT_EQ(FormatShortDate(f, 2026, 12, 13), c.date);
    }
}

// For each pattern and date, the text is formatted and then read back with both the default names
// and the German ones. A time is appended after it, so the parser must stop at the end of the date
// and report in length exactly how many bytes the date took.
TEST(ParseShortDate, ReadsBackWhatFormatShortDateWrites) {
    LocaleFacts german;
    german.monthShortNames[2] = "M\xC3\xA4r";
    german.monthNames[4] = "Mai";
    german.dayShortNames[6] = "Sa";
    const char* patterns[] = {"M/d/yyyy", "MM/dd/yy", "dd.MM.yyyy", "yyyy-MM-dd", "d MMM yyyy",
                              "dddd, MMMM d, yyyy", "ddd, d. MMMM yy", "d 'de' MMMM yyyy", "d. MMM yyyy"};
    const int dates[][3] = {{2000, 1, 1}, {2024, 2, 29}, {2010, 12, 24}, {1999, 3, 5}, {2026, 5, 16}};
    for (const char* pattern : patterns) {
        // A null pointer here stands for a default-constructed LocaleFacts, which gives the
        // default names.
        for (const LocaleFacts* names : {static_cast<const LocaleFacts*>(nullptr), static_cast<const LocaleFacts*>(&german)}) {
            LocaleFacts locale = names ? *names : LocaleFacts{};
            locale.shortDatePattern = pattern;
            for (const auto& d : dates) {
                const std::string text = FormatShortDate(locale, d[0], d[1], d[2]);
                SCOPED_TRACE(std::string(pattern) + " " + text);
                const std::optional<ShortDate> read = ParseShortDate(locale, text + " 12:00:00");
                ASSERT_TRUE(read);
                // Patterns without "yyyy" read back only two digits, so 2024 under "MM/dd/yy"
                // yields year 24 with shortYear set.
                const bool two = std::string(pattern).find("yyyy") == std::string::npos;
                EXPECT_EQ(read->year, two ? d[0] % 100 : d[0]);
                EXPECT_EQ(read->shortYear, two);
                EXPECT_EQ(read->month, d[1]);
                EXPECT_EQ(read->day, d[2]);
                EXPECT_EQ(read->length, text.size());
            }
        }
    }
}

// The default LocaleFacts reads the month first, so the cases expect refusal for month 13, day 32,
// the wrong separator, a missing year and a letter in place of a number. The named pattern refuses
// an unknown month name and a number where a name is expected.
TEST(ParseShortDate, RefusesWhatThePatternDoesNotWrite) {
    LocaleFacts us;
    LocaleFacts named;
    named.shortDatePattern = "d MMM yyyy";
    const std::pair<const LocaleFacts*, const char*> cases[] = {
        {&us, ""},           {&us, "13/1/2000"}, {&us, "1/32/2000"}, {&us, "1-1-2000"},
        {&us, "1/1/"},       {&us, "a/1/2000"},  {&named, "1 Xyz 2000"}, {&named, "1 1 2000"},
    };
    for (const auto& [locale, text] : cases) EXPECT_FALSE(ParseShortDate(*locale, text)) << text;
}

}  // namespace locale_info_test
