// Histories a logger makes where its clock stood still, downloaded from the
// logger emulator over a pseudo-terminal: its readings coming back (pages
// A, A, B, A and A, B, A), two stopped runs byte for byte equal (the clock
// reset to one moment twice), a stopped run at the first and at the last
// pages, and a running clock set back in the middle (Sync Time keeps the
// history). Each must come whole and exact on a clean line, and beside a
// late answer; the logger's own count is read after the last page.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulators/lib/LoggerEmulator.h"
#include "logger/Comm.h"
#include "logger/History.h"
#include "logger/Protocol.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "platform/LocaleInfo.h"
#include "platform/Ticks.h"

namespace {

using namespace std::chrono_literals;

constexpr int kPort = 46;
constexpr int kAnalog = 3, kPulse = 1; // 12-byte records, 20 to a page
constexpr int kRecordSize = 12, kPerPage = 20;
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

public:
    // History page p (0: the first) as the logger holds it, and rewritten.
    std::vector<uint8_t> HistoryPage(int p) const {
        std::vector<uint8_t> bytes = logger_->Page(emu::kHistoryFirstPage + p);
        bytes.resize(static_cast<size_t>(kPerPage * kRecordSize));
        return bytes;
    }
    void WriteHistoryPage(int p, const std::vector<uint8_t>& bytes) {
        logger_->WriteMemory(long{emu::kHistoryFirstPage + p} * protocol::kAddressesPerPage, bytes);
    }
    void StopClock(int first, int count) {
        std::string error;
        ASSERT_TRUE(logger_->StopClock(first, count, &error)) << error;
    }
    // Page p with every reading one higher: the clock still stopped, the
    // readings changed.
    void ChangeReadings(int p) {
        std::vector<uint8_t> bytes = HistoryPage(p);
        for (size_t at = 0; at < bytes.size(); at += kRecordSize) ++bytes[at + 4];
        WriteHistoryPage(p, bytes);
    }
    // Every record of pages first.. with its time set back by a month.
    void SetClockBack(int first) {
        for (int p = first; p < static_cast<int>(kRecords / kPerPage); ++p) {
            std::vector<uint8_t> bytes = HistoryPage(p);
            for (size_t at = 0; at < bytes.size(); at += kRecordSize) {
                uint32_t w = 0;
                for (size_t b = 0; b < 4; ++b) w |= uint32_t{bytes[at + b]} << (8 * b);
                w -= 1u << 22; // months since 2000
                for (size_t b = 0; b < 4; ++b) bytes[at + b] = static_cast<uint8_t>(w >> (8 * b));
            }
            WriteHistoryPage(p, bytes);
        }
    }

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
    struct Shape {
        const char* name;
        std::function<void(HistoryStoppedClockTest&)> make;
    };
    const Shape shapes[] = {
        {"pages 14..17 A, A, B, A",
         [](HistoryStoppedClockTest& t) {
             t.StopClock(14, 4);
             t.ChangeReadings(16);
         }},
        {"pages 14..16 A, B, A",
         [](HistoryStoppedClockTest& t) {
             t.StopClock(14, 3);
             t.ChangeReadings(15);
         }},
        {"two stopped runs byte for byte equal",
         [](HistoryStoppedClockTest& t) {
             t.StopClock(5, 2);
             for (const int p : {20, 21}) t.WriteHistoryPage(p, t.HistoryPage(5));
         }},
        {"a stopped run at the first pages", [](HistoryStoppedClockTest& t) { t.StopClock(0, 3); }},
        {"a stopped run at the last pages", [](HistoryStoppedClockTest& t) { t.StopClock(27, 3); }},
        {"a running clock set back in the middle", [](HistoryStoppedClockTest& t) { t.SetClockBack(15); }},
    };
    // A clean line, and an answer 1.5 s late inside the run or just after it.
    for (const char* faults : {"", "lateack=1500ms@0D#16", "lateack=1500ms@0D#19"}) {
        for (const Shape& s : shapes) {
            SCOPED_TRACE(std::string(s.name) + ", faults: " + faults);
            Start();
            s.make(*this);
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
