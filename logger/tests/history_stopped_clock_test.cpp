// Histories a logger makes where its clock stood still, downloaded from the
// logger emulator over a pseudo-terminal: its readings coming back (pages
// A, A, B, A and A, B, A), two stopped runs byte for byte equal (the clock
// reset to one moment twice), a stopped run at the first and at the last
// pages, and a running clock set back in the middle (Sync Time keeps the
// history). Each must come whole and exact on a clean line, and beside a
// late answer; the logger's own count is read after the last page.
#include <gtest/gtest.h>

#include <chrono>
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

TEST_F(HistoryStoppedClockTest, EveryHistoryComesWholeAndExact) {
    const auto shapes = testsupport::StoppedClockShapes({static_cast<int>(kRecords / kPerPage), 14, 5, 20, 15});
    // A clean line, and an answer 1.5 s late inside the run or just after it.
    for (const char* faults : {"", "lateack=1500ms@0D#16", "lateack=1500ms@0D#19"}) {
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

} // namespace
