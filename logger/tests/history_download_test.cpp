// A whole history download from the logger emulator through the link layer:
// the status (command 0C), then history pages (command 0D: first, next, and
// the same again after a failed exchange) until a page is not full.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "emulators/lib/LoggerMemory.h"
#include "logger/Comm.h"
#include "logger/Protocol.h"
#include "logger/cmd.h"
#include "logger/tests/LoggerLink.h"

namespace history_download_test {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

namespace {

struct Download {
    enum class End { Complete, Error } end = End::Complete;
    std::vector<Bytes> records;
    int failures = 0;
};

// How a failed first request is asked again: with x = 2 as the history
// window's rule has it, or with x = 0 until the first page has come.
enum class FirstRetry { Repeat, First };

// The download loop of the history window, without the window: one send per
// request, a pause after a failed exchange, the page asked again with x = 2,
// the 101st failure in a row and a page count above the capacity end it.
Download RunDownload(int analog, int pulse, FirstRetry firstRetry = FirstRetry::First) {
    Download d;
    const int size = 4 + 2 * (analog + pulse);
    const int perPage = 240 / size;
    bool sent = false;
    bool gotPage = false;
    int consecutive = 0;
    for (;;) {
        uint8_t x = 1;
        if (!sent) x = 0;
        else if (consecutive > 0) x = firstRetry == FirstRetry::First && !gotPage ? 0 : 2;
        sent = true;
        Bytes reply(241);
        if (!SendFrame({protocol::kCmdHistoryPage, x}, 0) || !ReceiveFrame(reply)) {
            ++d.failures;
            if (++consecutive > 100) {
                d.end = Download::End::Error;
                return d;
            }
            WaitForInput(5, 0);
            continue;
        }
        consecutive = 0;
        gotPage = true;
        const int n = reply[0];
        if (n == 0) return d;
        if (n > perPage) {
            d.end = Download::End::Error;
            return d;
        }
        for (int j = 0; j < n; ++j) {
            const auto at = reply.begin() + 1 + j * size;
            d.records.emplace_back(at, at + size);
        }
        if (n < perPage) return d;
    }
}

class HistoryDownloadTest : public testlink::LoggerLinkTest {};

} // namespace

TEST_F(HistoryDownloadTest, DeliversEveryStoredRecordInOrder) {
    struct Case {
        int analog, pulse;
        long records;
    } cases[] = {
        {3, 1, 100},  // 12-byte records, 20 a page: 5 pages
        {5, 0, 170},  // 14-byte records, 17 a page: ends on a page boundary
        {8, 2, 1000}, // 24-byte records, 10 a page
        {2, 1, 29},   // 10-byte records, 24 a page: ends at record 5 of the second page
        {4, 0, 0},    // an empty history: the first page has 0 records
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.analog) + "+" + std::to_string(c.pulse) + " channels, " +
                     std::to_string(c.records) + " records");
        logger_.SetChannels(c.analog, c.pulse);
        ASSERT_EQ(logger_.GenerateHistory(c.records), c.records);
        logger_.ResetCounters();

        ASSERT_TRUE(ReadLoggerStatus());
        EXPECT_EQ(gRecordCount, c.records);
        Download d = RunDownload(c.analog, c.pulse);
        EXPECT_EQ(d.end, Download::End::Complete);
        EXPECT_EQ(d.failures, 0);
        ASSERT_EQ(static_cast<long>(d.records.size()), c.records);
        for (long k = 0; k < c.records; ++k) ASSERT_EQ(d.records[static_cast<size_t>(k)], logger_.Record(k)) << k;

        // The generated records are consecutive samples.
        for (size_t k = 1; k < d.records.size(); ++k) {
            auto ts = [](const Bytes& r) {
                const uint32_t w = r[0] | r[1] << 8 | r[2] << 16 | static_cast<uint32_t>(r[3]) << 24;
                return emu::SecondsSince2000(emu::UnpackTimestamp(w));
            };
            ASSERT_EQ(ts(d.records[k]) - ts(d.records[k - 1]), 900) << k;
        }
        const int perPage = emu::RecordsPerPage(c.analog, c.pulse);
        const long pages = c.records / perPage + 1; // the last page is never full
        EXPECT_EQ(logger_.Counters(protocol::kCmdHistoryPage).received, pages);
    }
}

TEST_F(HistoryDownloadTest, FailedPagesAreAskedAgainWithoutLossOrDuplicates) {
    struct Case {
        const char* fault;
        int failures;
    } cases[] = {
        {"badcrc@0D#3*4", 4},           // a burst of damaged pages
        {"noend@0D#5*2,garbage@0D#7", 2}, // garbage alone is harmless
        {"lostack@0D#2", 1},            // the page was served, its acknowledgement lost
        {"noack@0D", 1},                // the first request lost: asked again with x = 2
        {"wronglen@0D#6*3", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        logger_.SetChannels(2, 1);
        logger_.GenerateHistory(500); // 24 a page
        logger_.ClearFaults();
        logger_.ResetCounters();
        Fault(c.fault);
        Download d = RunDownload(2, 1);
        Settle(25);
        EXPECT_EQ(d.end, Download::End::Complete);
        EXPECT_EQ(d.failures, c.failures);
        ASSERT_EQ(d.records.size(), 500u);
        for (long k = 0; k < 500; ++k) ASSERT_EQ(d.records[static_cast<size_t>(k)], logger_.Record(k)) << k;
        // 21 pages, each failure asked again.
        auto requests = logger_.Requests();
        EXPECT_EQ(requests.size(), 21u + static_cast<size_t>(c.failures));
        EXPECT_EQ(requests.front(), (Bytes{protocol::kCmdHistoryPage, 0}));
    }
}

TEST_F(HistoryDownloadTest, AnOverfullPageOrAnEmptyFirstPageEndsTheDownload) {
    logger_.SetChannels(3, 1);
    logger_.GenerateHistory(100);
    Fault("overfull@0D#3");
    Download d = RunDownload(3, 1);
    EXPECT_EQ(d.end, Download::End::Error);
    EXPECT_EQ(d.records.size(), 40u); // two pages; nothing of the third

    logger_.ClearFaults();
    Fault("emptypage");
    d = RunDownload(3, 1);
    EXPECT_EQ(d.end, Download::End::Complete);
    EXPECT_TRUE(d.records.empty());
}

TEST_F(HistoryDownloadTest, AFullMemoryEndsWithAnEmptyPage) {
    logger_.SetChannels(8, 2);
    const long stored = logger_.GenerateHistory(1000000); // clamped to the memory
    ASSERT_EQ(stored, 4088L * 10);
    ASSERT_TRUE(ReadLoggerStatus());
    EXPECT_EQ(gRecordCount, stored);
    Download d = RunDownload(8, 2);
    EXPECT_EQ(d.end, Download::End::Complete);
    ASSERT_EQ(static_cast<long>(d.records.size()), stored);
    EXPECT_EQ(d.records.back(), logger_.Record(stored - 1));
    EXPECT_EQ(d.records[20000], logger_.Record(20000));
    EXPECT_EQ(logger_.Counters(protocol::kCmdHistoryPage).received, 4089);
}

// The logger cannot know of a request it never received: "the same page
// again" is the page it served last. These are the limits of the page
// protocol that a download must allow for.
TEST_F(HistoryDownloadTest, ARepeatServesThePageTheLoggerServedLast) {
    logger_.SetChannels(2, 1);
    logger_.GenerateHistory(500); // 24 a page, 21 pages
    ASSERT_EQ(RunDownload(2, 1).records.size(), 500u);

    // The first request of the next download is lost. Asked again with
    // x = 2, the logger repeats the last page of the download before.
    Fault("noack@0D");
    Download d = RunDownload(2, 1, FirstRetry::Repeat);
    ASSERT_EQ(d.records.size(), 20u);
    EXPECT_EQ(d.records[0], logger_.Record(480));
    // Asked again with x = 0, the download is whole.
    Fault("noack@0D");
    EXPECT_EQ(RunDownload(2, 1, FirstRetry::First).records.size(), 500u);

    // A lost "next" request: the repeat serves the page before once more.
    Fault("noack@0D#3");
    d = RunDownload(2, 1);
    ASSERT_EQ(d.records.size(), 524u);
    EXPECT_EQ(d.records[48], logger_.Record(24));
    EXPECT_EQ(d.records[72], logger_.Record(48));
}

}  // namespace history_download_test
