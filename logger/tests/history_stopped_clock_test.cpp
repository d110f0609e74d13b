// Histories a logger makes where its clock stood still, downloaded from the
// logger emulator over a pseudo-terminal: its readings coming back (pages
// A, A, B, A and A, B, A), two stopped runs byte for byte equal (the clock
// reset to one moment twice), a stopped run at the first and at the last
// pages, and a running clock set back in the middle (Sync Time keeps the
// history). Each must come whole and exact on a clean line, and beside a
// late answer; the logger's own count is read after the last page.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "emulators/lib/LoggerEmulator.h"
#include "logger/Comm.h"
#include "logger/History.h"
#include "logger/Protocol.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "platform/LocaleInfo.h"
#include "platform/Ticks.h"
#include "tests/support/StoppedClockHistories.h"

namespace {

using namespace std::chrono_literals;

constexpr int kPort = 46;
constexpr int kAnalog = 3, kPulse = 1; // 12-byte records, 20 to a page
constexpr int kPerPage = 20;
constexpr long kRecords = 600; // 30 full pages

// The real tick: the reply time-out is a second, so that a busy machine
// does not make a clean line's reply late.
class HistoryStoppedClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::InjectLocale(platform::LocaleFacts{9, "M/d/yyyy", false});
        gHistoryCount = 0;
    }
    void TearDown() override {
        ClosePort();
        if (logger_) logger_->Stop();
        ::unsetenv("TAVIMO_COMPORTS");
        platform::InjectLocale(std::nullopt);
    }

    void Start() {
        emu::LoggerOptions options;
        options.analog = kAnalog;
        options.pulse = kPulse;
        options.records = kRecords;
        logger_ = std::make_unique<emu::LoggerEmulator>(options);
        std::string error;
        ASSERT_TRUE(logger_->Start(&error)) << error;
    }
    void Connect(const std::string& faults) {
        const std::string map = "COM" + std::to_string(kPort) + "=" + logger_->SlavePath();
        ::setenv("TAVIMO_COMPORTS", map.c_str(), 1);
        ASSERT_TRUE(OpenPort(kPort, "38400,N,8,1"));
        gCommTimeout = 10;
        ASSERT_TRUE(ReadLoggerInfo());
        ASSERT_TRUE(ReadLoggerStatus());
        std::string error;
        if (!faults.empty()) {
            ASSERT_TRUE(logger_->AddFaults(faults, &error)) << error;
        }
    }

    void StopClock(int first, int count) { testsupport::StopClockOf(*logger_, first, count); }

protected:
    // The download's records are the logger's, in order.
    void ExpectTheLoggersRecords() {
        ASSERT_EQ(gHistoryCount, kRecords);
        for (long k = 0; k < kRecords; ++k) {
            DataPoint expected;
            ASSERT_TRUE(DecodeRecord(logger_->Record(k), 0, kAnalog + kPulse, expected));
            const DataPoint& got = gHistory[static_cast<size_t>(k)];
            ASSERT_EQ(got.TimeText, expected.TimeText) << "record " << k;
            for (size_t c = 0; c < kAnalog + kPulse; ++c) ASSERT_EQ(got.Value[c], expected.Value[c]) << "record " << k;
        }
    }

    std::unique_ptr<emu::LoggerEmulator> logger_;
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
            ExpectTheLoggersRecords();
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
