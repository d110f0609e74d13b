#include "logger/DateText.h"

#include "platform/CivilDate.h"
#include "platform/LocaleInfo.h"

void RollDate(long year, long month, long day, long& y, long& m, long& d) {
    long m0 = month - 1;
    long yy = year + (m0 >= 0 ? m0 / 12 : -((11 - m0) / 12));
    long mm = ((m0 % 12) + 12) % 12 + 1;
    const platform::CivilDate date = platform::CivilFromDays(platform::DaysFromCivil(yy, mm, 1) + (day - 1));
    y = date.year;
    m = date.month;
    d = date.day;
}

std::string LoggerDateText(long year, long month, long day) {
    long y, m, d;
    RollDate(year, month, day, y, m, d);
    std::string date = platform::FormatShortDate(platform::CurrentLocale(), static_cast<int>(y),
                                                 static_cast<int>(m), static_cast<int>(d));
    const std::string digits = std::to_string(year);
    if (date.size() >= 4 && date.compare(date.size() - 4, 4, digits) == 0) date.erase(date.size() - 4, 2);
    return date;
}
