/*
 * Holds the history buffer's storage, its count and the CSV date-time setting, and derives a
 * page's record layout from channel counts.
 */
#include "logger/history/Records.h"

HistoryBuffer gHistory;
int32_t gHistoryCount = 0;
std::string CSVDateTimeSingleColumn;

HistoryPageGeometry PageGeometry(int analogChannels, int pulseChannels) {
    HistoryPageGeometry g;
    g.channels = analogChannels + pulseChannels;
    g.recordSize = 2 * g.channels + 4;
    // For example, 4 analog and 1 pulse channel give 14-byte records, so 240 / 14 = 17 records per
    // page.
    g.recordsPerPage = kHistoryRecordArea / g.recordSize;
    return g;
}
