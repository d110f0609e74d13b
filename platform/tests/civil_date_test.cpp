// Day counts of civil dates and back: known days, leap years and centuries,
// every day of four centuries there and back, and days beyond a month's end.
#include <gtest/gtest.h>

#include "platform/CivilDate.h"

namespace civil_date_test {

using namespace platform;

TEST(CivilDate, KnownDays) {
    struct Case {
        CivilDate date;
        long long days;
    } cases[] = {
        {{1970, 1, 1}, 0},          {{1969, 12, 31}, -1},       {{2000, 1, 1}, 10957},
        {{2000, 2, 29}, 11016},     {{2000, 3, 1}, 11017},      {{1900, 3, 1}, -25508},
        {{2100, 3, 1}, 47541},      {{1600, 1, 1}, -135140},    {{2024, 12, 31}, 20088},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.date.year) + "-" + std::to_string(c.date.month) + "-" +
                     std::to_string(c.date.day));
        EXPECT_EQ(DaysFromCivil(c.date.year, c.date.month, c.date.day), c.days);
        EXPECT_EQ(CivilFromDays(c.days), c.date);
    }
    EXPECT_EQ(kDaysTo2000, 10957);
}

TEST(CivilDate, EveryDayOfFourCenturiesThereAndBack) {
    // From 1 Jan 1800 the days follow one another: the day after the last
    // of a month is the first of the next; February has 29 days in leap
    // years only (1900 is none, 2000 is one).
    CivilDate expected{1800, 1, 1};
    const auto monthLength = [](int y, int m) {
        static const int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        return m == 2 && leap ? 29 : kLengths[m - 1];
    };
    const long long first = DaysFromCivil(1800, 1, 1);
    for (long long d = first; d < first + 146097; ++d) {
        const CivilDate got = CivilFromDays(d);
        ASSERT_EQ(got, expected) << d;
        ASSERT_EQ(DaysFromCivil(got.year, got.month, got.day), d);
        if (++expected.day > monthLength(expected.year, expected.month)) {
            expected.day = 1;
            if (++expected.month > 12) {
                expected.month = 1;
                ++expected.year;
            }
        }
    }
}

TEST(CivilDate, DaysBeyondTheMonthCountOn) {
    EXPECT_EQ(DaysFromCivil(2024, 2, 30), DaysFromCivil(2024, 3, 1));
    EXPECT_EQ(DaysFromCivil(2023, 2, 29), DaysFromCivil(2023, 3, 1));
    EXPECT_EQ(DaysFromCivil(2024, 3, 0), DaysFromCivil(2024, 2, 29));
}

TEST(CivilDate, SecondsCountInWholeDays) {
    const std::pair<long long, long long> cases[] = {{0, 0}, {86399, 0}, {86400, 1}, {-1, -1}, {-86400, -1},
                                                     {-86401, -2}};
    for (const auto& [seconds, day] : cases) EXPECT_EQ(DayOfSeconds(seconds), day) << seconds;
}

}  // namespace civil_date_test
