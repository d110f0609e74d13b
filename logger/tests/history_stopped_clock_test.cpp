// Histories a logger makes where its clock stood still, downloaded from the
// logger emulator over a pseudo-terminal: its readings coming back (pages
// A, A, B, A and A, B, A), two stopped runs byte for byte equal (the clock
// reset to one moment twice), a stopped run at the first and at the last
// pages, and a running clock set back in the middle (Sync Time keeps the
// history). Each must come whole and exact on a clean line, and beside a
// late answer; the logger's own count is read after the last page. And a
// logger that logs while it is downloaded, its memory wrapping or not.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "emulators/lib/LoggerEmulator.h"
#include "logger/Comm.h"
#include "logger/History.h"
#include "logger/Protocol.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "platform/Ticks.h"
#include "tests/support/EmulatedLoggerTest.h"
#include "tests/support/HistoryRecords.h"
#include "tests/support/StoppedClockHistories.h"

namespace history_stopped_clock_test {

namespace {

using namespace std::chrono_literals;

constexpr int kPort = 46;
constexpr int kAnalog = 3, kPulse = 1; // 12-byte records, 20 to a page
constexpr int kPerPage = 20;
constexpr long kRecords = 600; // 30 full pages

// The real tick: the reply time-out is a second, so that a busy machine
// does not make a clean line's reply late.
class HistoryStoppedClockTest : public testsupport::EmulatedLoggerTest {
protected:
    void Start() {
        emu::LoggerOptions options;
        options.analog = kAnalog;
        options.pulse = kPulse;
        options.records = kRecords;
        StartLogger(options);
    }
    void Connect(const std::string& faults) { ConnectLogger(kPort, faults); }

    void StopClock(int first, int count) { testsupport::StopClockOf(*logger_, first, count); }
};

// Every shape on a clean line and beside an answer 1.5 s late inside the
// run or just after it runs in simulated time with the timing of this line
// (history_simulated_grids_test.cpp,
// EveryStoppedClockHistoryComesWholeAndExact); here A, A, B, A beside the
// answer late inside the run.
TEST_F(HistoryStoppedClockTest, EveryHistoryComesWholeAndExact) {
    const auto shapes = testsupport::Shapes(
        testsupport::StoppedClockShapes({static_cast<int>(kRecords / kPerPage), 14, 5, 20, 15}), {0});
    for (const char* faults : {"lateack=1500ms@0D#16"}) {
        for (const testsupport::StoppedClockShape& s : shapes) {
            SCOPED_TRACE(s.name + ", faults: " + faults);
            Start();
            s.make(*logger_);
            Connect(faults);
            HistoryDownload d(gRecordCount);
            ASSERT_TRUE(d.Begin());
            DownloadEnd end = DownloadEnd::None;
            while ((end = d.Step()) == DownloadEnd::None) {
            }
            EXPECT_EQ(end, DownloadEnd::Complete);
            EXPECT_TRUE(testsupport::HistoryHoldsLoggerRecords(*logger_, kAnalog + kPulse));
            ClosePort();
            logger_->Stop();
            logger_.reset();
            gHistoryCount = 0;
        }
    }
}

// A running clock set back by ten pages' time while the readings held
// still: pages 28 and 29 equal pages 18 and 19 byte for byte, though every
// record carries a time of its own. On a clean line at 38400 baud the
// download is Complete and exact, read by address and, from a logger that
// refuses reads by address, page by page with 0D (whose rule ended such a
// history with the error every time).
TEST_F(HistoryStoppedClockTest, ARunningClockSetBackWithEqualPagesComesExact) {
    for (const bool byAddress : {false, true}) {
        SCOPED_TRACE(byAddress ? "read by address" : "read by 0D");
        readsByAddress_ = byAddress;
        Start();
        for (int p = 28; p < 30; ++p)
            testsupport::WriteHistoryPageOf(*logger_, p, testsupport::HistoryPageOf(*logger_, p - 10));
        Connect("");
        HistoryDownload d(gRecordCount);
        ASSERT_TRUE(d.Begin());
        DownloadEnd end = DownloadEnd::None;
        while ((end = d.Step()) == DownloadEnd::None) {
        }
        EXPECT_EQ(end, DownloadEnd::Complete) << static_cast<int>(d.Cause());
        EXPECT_EQ(d.ChosenWay(), byAddress ? HistoryDownload::Way::Address : HistoryDownload::Way::Pages);
        EXPECT_EQ(gHistoryCount, kRecords);
        EXPECT_TRUE(testsupport::HistoryHoldsLoggerRecords(*logger_, kAnalog + kPulse));
        ClosePort();
        logger_->Stop();
        logger_.reset();
        gHistoryCount = 0;
    }
    readsByAddress_ = false;
}

TEST_F(HistoryStoppedClockTest, MoreRecordsThanTheLoggerCountsIsNoCompletion) {
    // The logger's count read after the last page says fewer records than
    // arrived: a page came twice. The download ends with the error and says
    // so; the count read before (the progress total) is the larger one.
    Start();
    StopClock(10, 3);
    Connect("");
    HistoryDownload d(gRecordCount);
    logger_->SetRecordCountOverride(kRecords - kPerPage);
    ASSERT_TRUE(d.Begin());
    DownloadEnd end = DownloadEnd::None;
    while ((end = d.Step()) == DownloadEnd::None) {
    }
    EXPECT_EQ(end, DownloadEnd::Error);
    EXPECT_EQ(d.Cause(), DownloadCause::MoreThanTheLogger);
    EXPECT_EQ(gHistoryCount, kRecords);
}

// A logger that logs during the download: the records logged move its
// count, and a page missed must not hide behind them. Inside a stopped run,
// an answer cut on its way and a whole answer sent again two requests
// later; 25 records logged once the third page has come. Complete only with
// exactly the logger's count, read after the last page, and its records.
TEST_F(HistoryStoppedClockTest, RecordsLoggedDuringTheDownloadHideNoPageMissed) {
    int completes = 0;
    for (const int at : {12, 14}) {
        const std::string faults =
            "cut@0D#" + std::to_string(at) + ",twiceack@0D#" + std::to_string(at + 2);
        SCOPED_TRACE(faults);
        Start();
        StopClock(10, 6);
        Connect(faults);
        HistoryDownload d(gRecordCount);
        ASSERT_TRUE(d.Begin());
        DownloadEnd end = DownloadEnd::None;
        for (int step = 1; (end = d.Step()) == DownloadEnd::None; ++step) {
            if (step != 3) continue;
            for (int k = 0; k < 25; ++k) ASSERT_TRUE(logger_->LogRecord());
        }
        ASSERT_EQ(logger_->RecordCount(), kRecords + 25);
        if (end == DownloadEnd::Complete) {
            ++completes;
            EXPECT_TRUE(testsupport::HistoryHoldsLoggerRecords(*logger_, kAnalog + kPulse));
        } else {
            EXPECT_TRUE(end == DownloadEnd::Short || end == DownloadEnd::Error) << static_cast<int>(end);
        }
        ClosePort();
        logger_->Stop();
        logger_.reset();
        gHistoryCount = 0;
    }
    std::printf("Records logged during the download beside a cut answer and one sent again: %d of 2 Complete\n",
                completes);
}

// The emulator logging every 20 ms while a history with a stopped run is
// downloaded, an answer late inside the run: the records logged before the
// last page was read come with it; the end is Complete with exactly the
// logger's records and count, or Short where a record came after the last
// page (the next download brings it), never Complete and wrong.
TEST_F(HistoryStoppedClockTest, ALoggerLoggingEvery20MsIsDownloadedExactOrShort) {
    emu::LoggerOptions options;
    options.analog = kAnalog;
    options.pulse = kPulse;
    options.records = kRecords;
    options.logEvery = 20ms;
    StartLogger(options);
    StopClock(10, 6);
    Connect("lateack=300ms@0D#13");
    HistoryDownload d(gRecordCount);
    ASSERT_TRUE(d.Begin());
    DownloadEnd end = DownloadEnd::None;
    while ((end = d.Step()) == DownloadEnd::None) {
    }
    EXPECT_GT(gHistoryCount, kRecords); // records logged while it ran came too
    if (end == DownloadEnd::Complete) {
        EXPECT_EQ(d.Cause(), DownloadCause::None);
        EXPECT_TRUE(testsupport::HistoryIsLoggerPrefix(*logger_, kAnalog + kPulse));
    } else {
        EXPECT_EQ(end, DownloadEnd::Short);
        EXPECT_EQ(d.Cause(), DownloadCause::FewerThanTheLogger);
        EXPECT_TRUE(testsupport::HistoryIsLoggerPrefix(*logger_, kAnalog + kPulse));
    }
}

// A memory that has wrapped ("Wrap records at end of storage" set), the
// emulator logging on while it is downloaded: it erases its oldest page as
// its newest fills, and counts what it holds. The download, begun at the
// page that was oldest then, may hold more records than the count read
// after it: no error. Every record is the logger's, in the order logged.
// The download starts at the very page the logger erases next: it stays
// ahead only while no exchange is held up longer than a page's logging
// (10 records), so the logger logs every 50 ms, not faster: a loaded
// machine holding an exchange up by tens of milliseconds would otherwise
// let the eraser overtake it (the download then rightly ends Short). A
// few seconds' download still takes in records logged as it runs, more
// than the count read after it.
TEST_F(HistoryStoppedClockTest, AWrappedMemoryLoggingOnEndsComplete) {
    constexpr int kWrapAnalog = 8, kWrapPulse = 2; // 10 a page
    emu::LoggerOptions options;
    options.analog = kWrapAnalog;
    options.pulse = kWrapPulse;
    const long capacity = emu::HistoryCapacity(kWrapAnalog, kWrapPulse);
    options.records = capacity + 35; // wrapped: its oldest from history page 4 on
    options.wrap = true;
    options.logEvery = 50ms;
    StartLogger(options);
    const uint8_t wrapBefore = DataWrapAroundFlag;
    DataWrapAroundFlag = 1; // as the settings read at connect give it
    Connect("");
    const long before = gRecordCount;
    ASSERT_GE(before, capacity - 10);
    HistoryDownload d(gRecordCount);
    ASSERT_TRUE(d.Begin());
    DownloadEnd end = DownloadEnd::None;
    while ((end = d.Step()) == DownloadEnd::None) {
    }
    DataWrapAroundFlag = wrapBefore;
    EXPECT_EQ(end, DownloadEnd::Complete) << static_cast<int>(d.Cause());
    // It took in records logged as it ran: more than the memory holds.
    ASSERT_GT(gHistoryCount, before);
    // The logger's records in the order logged: generated readings j0, j0 +
    // 1, ..., from the oldest the memory held when the download began (it
    // logged on between its start and then).
    const auto readsFrom = [&](long j, long count) {
        for (long k = 0; k < count; ++k)
            for (int c = 0; c < kWrapAnalog + kWrapPulse; ++c)
                if (gHistory[static_cast<size_t>(k)].Value[static_cast<size_t>(c)] !=
                    emu::GeneratedValue(j + k, c, kWrapAnalog))
                    return false;
        return true;
    };
    long first = capacity + 35 - before;
    while (first < capacity + 35 - before + 5000 && !readsFrom(first, 20)) ++first;
    for (long k = 0; k < gHistoryCount; ++k)
        for (int c = 0; c < kWrapAnalog + kWrapPulse; ++c)
            ASSERT_EQ(gHistory[static_cast<size_t>(k)].Value[static_cast<size_t>(c)],
                      emu::GeneratedValue(first + k, c, kWrapAnalog))
                << "record " << k << " channel " << c;
}

} // namespace

}  // namespace history_stopped_clock_test
