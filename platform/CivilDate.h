#pragma once
// Civil dates of the proleptic Gregorian calendar as day counts and back,
// the one rule for every program, emulator and chart: days since 1/1/1970.
// DaysFromCivil(2000, 1, 1) is 10957; CivilFromDays(10957) is 2000-01-01.

namespace platform {

struct CivilDate {
    int year = 1970;
    int month = 1; // 1..12
    int day = 1;   // 1..31
    friend constexpr bool operator==(const CivilDate&, const CivilDate&) = default;
};

// The days from 1/1/1970 to year-month-day (negative before it), for a
// month 1..12; a day beyond the month's last counts on into the next
// (DaysFromCivil(2024, 2, 30) is that of 1 March 2024), day 0 is the last
// day of the month before.
constexpr long long DaysFromCivil(long long year, long long month, long long day) {
    year -= month <= 2 ? 1 : 0;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yoe = year - era * 400;
    const long long doy = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The civil date of a day count from 1/1/1970.
constexpr CivilDate CivilFromDays(long long days) {
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    CivilDate date;
    date.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    date.year = static_cast<int>(yoe + era * 400 + (date.month <= 2 ? 1 : 0));
    return date;
}

// The days from 1/1/1970 to 1/1/2000, where the loggers' clocks begin.
inline constexpr long long kDaysTo2000 = DaysFromCivil(2000, 1, 1);

// Seconds since 1/1/2000 counted in whole days: the day and the seconds
// into it (0..86399), for negative counts too.
constexpr long long DayOfSeconds(long long seconds) {
    return seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
}

} // namespace platform
