#pragma once
// For the tests of a history download against the logger emulator, in every
// program: whether the history buffer holds exactly the records the logger
// stores, in order, none twice and none missing.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "emulators/lib/LoggerEmulator.h"
#include "logger/History.h"
#include "logger/Main.h"

namespace testsupport {

// gHistory[0..gHistoryCount) against the logger's first gHistoryCount
// records, decoded with channels values each.
inline ::testing::AssertionResult HistoryIsLoggerPrefix(const emu::LoggerEmulator& logger, int channels) {
    for (long k = 0; k < gHistoryCount; ++k) {
        const std::vector<uint8_t> bytes = logger.Record(k);
        DataPoint expected;
        if (!DecodeRecord(bytes, 0, channels, expected))
            return ::testing::AssertionFailure() << "record " << k << " of the logger does not decode";
        const DataPoint& got = gHistory[static_cast<std::size_t>(k)];
        bool same = got.TimeText == expected.TimeText;
        for (int c = 0; c < channels; ++c)
            same = same && got.Value[static_cast<std::size_t>(c)] == expected.Value[static_cast<std::size_t>(c)];
        if (!same)
            return ::testing::AssertionFailure() << "record " << k << " is " << got.TimeText << " " << got.Value[0]
                                                 << ", the logger's " << expected.TimeText << " " << expected.Value[0];
    }
    return ::testing::AssertionSuccess();
}

// gHistory[0..gHistoryCount) against the logger's records 0..RecordCount()-1,
// decoded with channels values each.
inline ::testing::AssertionResult HistoryHoldsLoggerRecords(const emu::LoggerEmulator& logger, int channels) {
    const long stored = logger.RecordCount();
    if (gHistoryCount != stored)
        return ::testing::AssertionFailure() << gHistoryCount << " records downloaded, the logger holds " << stored;
    return HistoryIsLoggerPrefix(logger, channels);
}

} // namespace testsupport
