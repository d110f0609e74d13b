#pragma once
// The history download against a logger whose answers come late, cut short
// or stop, on whatever link a test has set up (a direct line, a telephone
// modem, the radio): one table of cases, each driven through a whole
// download, each download checked record for record against the logger.
//
// A late answer still comes: the download must complete with every record
// once and in order, however late it is and whichever page it hits. A
// logger that ends its history early or stops answering ends the download
// with an error, never with a short "Upload complete".
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "emulators/lib/LoggerEmulator.h"
#include "logger/Comm.h"
#include "logger/History.h"
#include "logger/Main.h"
#include "platform/Ticks.h"
#include "tests/support/HistoryRecords.h"
#include "tests/support/QuietLink.h"

namespace testsupport {

enum class LateOutcome {
    Exact, // Complete, every record once and in order
    Short, // the logger ended early: the error end, the records before it shown
    Error, // the logger stopped answering: the error end
};

struct LateAnswerCase {
    std::string fault; // for the logger emulator
    LateOutcome outcome = LateOutcome::Exact;
    long records = 0;  // the records before the end, for Short
};

// The grid for a link whose reply time-out is timeoutTicks, with the given
// tick, over a history of `pages` page requests (the last one not full):
// answers late by just over the time-out, by about twice and four times
// it and by a few seconds' worth of ticks, at the first, the second, a
// middle and the last page, once and three times in a row; a reply frame
// stalled in its middle (the rest of it comes late); an empty page in the
// middle, and a logger that stops answering there.
inline std::vector<LateAnswerCase> LateAnswerGrid(int timeoutTicks, int pages, int perPage) {
    const auto tick = std::chrono::duration_cast<std::chrono::milliseconds>(platform::TickLength()).count();
    auto ms = [&](int ticks) { return std::to_string(ticks * tick) + "ms"; };
    const int middle = pages / 2 + 1;
    std::vector<LateAnswerCase> cases;
    for (int late : {timeoutTicks + 2, 2 * timeoutTicks + 5, 4 * timeoutTicks + 10})
        for (int page : {1, 2, middle, pages})
            for (int times : {1, 3})
                cases.push_back({"lateack=" + ms(late) + "@0D#" + std::to_string(page) + "*" + std::to_string(times)});
    for (int stall : {timeoutTicks + 2, 4 * timeoutTicks + 10})
        cases.push_back({"stall=" + ms(stall) + "@0D#" + std::to_string(middle) + "*2"});
    cases.push_back({"emptypage@0D#" + std::to_string(middle), LateOutcome::Short, long{middle - 1} * perPage});
    cases.push_back({"emptypage@0D#1", LateOutcome::Short, 0});
    return cases;
}

// The few cases for the 100 ms tick: answers late by 1.75 s, 2 s and 2.5 s,
// once, twice and three times.
inline std::vector<LateAnswerCase> LateAnswerRealTickGrid(int pages) {
    const std::string middle = std::to_string(pages / 2 + 1);
    return {{"lateack=1750ms@0D#2*2"},
            {"lateack=2s@0D#" + middle},
            {"lateack=2s@0D#" + middle + "*3"},
            {"lateack=2500ms@0D#" + std::to_string(pages - 1) + "*2"}};
}

// Runs each case: the logger with its history and no fault, the fault
// added, a whole download (ready() first, to route the link), then the
// checks; between cases the late answers still on their way go by.
inline void RunLateAnswerGrid(emu::LoggerEmulator& logger, int channels, const std::vector<LateAnswerCase>& cases,
                              const std::function<void()>& ready = {}) {
    const long stored = logger.RecordCount();
    for (const LateAnswerCase& c : cases) {
        SCOPED_TRACE(c.fault + " at " +
                     std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(platform::TickLength()).count()) +
                     " ms a tick");
        logger.ClearFaults();
        std::string error;
        ASSERT_TRUE(logger.AddFaults(c.fault, &error)) << error;
        if (ready) ready();
        gHistoryCount = 0;
        HistoryDownload d(stored);
        ASSERT_TRUE(d.Begin());
        while (d.Step() == DownloadEnd::None) {
        }
        switch (c.outcome) {
        case LateOutcome::Exact:
            EXPECT_EQ(d.End(), DownloadEnd::Complete);
            EXPECT_EQ(gHistoryCount, stored);
            break;
        case LateOutcome::Short:
            EXPECT_EQ(d.End(), DownloadEnd::Short);
            EXPECT_EQ(d.Tag(), DownloadTag::Cancel); // the viewer shows what came
            EXPECT_EQ(gHistoryCount, c.records);
            break;
        case LateOutcome::Error:
            EXPECT_EQ(d.End(), DownloadEnd::Error);
            EXPECT_LE(gHistoryCount, c.records);
            break;
        }
        EXPECT_TRUE(HistoryIsLoggerPrefix(logger, channels));
        // Whatever the end, never a short or doubled history called complete.
        if (d.End() == DownloadEnd::Complete) {
            EXPECT_EQ(gHistoryCount, stored);
        }
        logger.ClearFaults();
        // The late answers of this case, and whatever is still on its way to
        // the logger (a request sent again, bytes the modem holds), go by
        // before the next case adds its fault: a request that reached the
        // logger after that would take the fault's turn.
        EXPECT_TRUE(WaitForQuietLink(logger)) << "the logger's link did not fall quiet after the case";
        WaitForInput(10, 0);
        MSComm1().port.DiscardInput();
    }
}

} // namespace testsupport
