// The history download with late answers, a page stalled half-way, an
// early empty page, a logger that stops answering, stray bytes, equal pages,
// clusters of faults around a lost request and answers sent twice, on a
// direct line and through the telephone modem emulator (the grid of
// HistoryLateAnswers.h).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "emulators/lib/LoggerEmulator.h"
#include "emulators/lib/ModemEmulator.h"
#include "logger/Comm.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "platform/Ticks.h"
#include "tests/support/EmulatedLoggerTest.h"
#include "tests/support/HistoryLateAnswers.h"
#include "tests/support/StoppedClockHistories.h"

namespace history_late_answers_test {

namespace {

using namespace std::chrono_literals;

constexpr int kLoggerPort = 46;
constexpr int kModemPort = 47;
// Three analog and one pulse channel: 20 records a page.
constexpr int kChannels = 4;
constexpr int kPerPage = 20;

class HistoryLateAnswersTest : public testsupport::EmulatedLoggerTest {
protected:
    void TearDown() override {
        ClosePort();
        if (modem_) modem_->Stop();
        EmulatedLoggerTest::TearDown();
        platform::SetTickLength(platform::kRealTickLength);
        gCommTimeout = 10;
    }

    using EmulatedLoggerTest::StartLogger;
    // The logger with `records` records on a line paced at baud (0: at the
    // emulator's own pace, faster than any rate the port is set to).
    void StartLogger(long records, int baud) {
        emu::LoggerOptions options;
        options.analog = 3;
        options.pulse = 1;
        options.records = records;
        options.baud = baud;
        StartLogger(options);
    }
    void ConnectDirect(long records, int baud = 38400, bool paced = true) {
        StartLogger(records, paced ? baud : 0);
        if (HasFatalFailure()) return;
        OpenLoggerPort(kLoggerPort, std::to_string(baud) + ",N,8,1");
    }
    // The logger behind the modem emulator on a 9600 baud line, dialled,
    // with the modem's reply time-out of 4 ticks.
    void ConnectModem(long records) {
        StartLogger(records, 9600);
        emu::ModemOptions options;
        options.loggerPath = logger_->SlavePath();
        options.connectDelay = 20ms;
        modem_ = std::make_unique<emu::ModemEmulator>(options);
        std::string error;
        ASSERT_TRUE(modem_->Start(&error)) << error;
        ::setenv("TAVIMO_COMPORTS", ("COM" + std::to_string(kModemPort) + "=" + modem_->SlavePath()).c_str(), 1);
        ASSERT_TRUE(OpenPort(kModemPort, "9600,N,8,1"));
        const std::string dial = "ATDT5551234\r";
        ASSERT_EQ(MSComm1().port.Write(std::span(reinterpret_cast<const uint8_t*>(dial.data()), dial.size())),
                  platform::PortError::None);
        std::string answer;
        for (int i = 0; i < 100 && answer.find("CONNECT") == std::string::npos; ++i) {
            WaitForInput(10, 1);
            for (uint8_t b : MSComm1().port.Read()) answer += static_cast<char>(b);
        }
        ASSERT_NE(answer.find("CONNECT"), std::string::npos) << answer;
        WaitForInput(5, 0);
        MSComm1().port.DiscardInput();
        gCommTimeout = 4;
        ASSERT_TRUE(ReadLoggerInfo());
    }

    // Makes `count` history pages from `first` on (0: the first) those of a
    // logger whose clock stopped and whose readings held steady: equal byte
    // for byte.
    void StopClock(int first, int count) {
        std::string error;
        ASSERT_TRUE(logger_->StopClock(first, count, &error)) << error;
    }

    std::unique_ptr<emu::ModemEmulator> modem_;
};

// The grids of late answers run whole in simulated time on the direct
// line, through the modem and through the radio
// (history_simulated_grids_test.cpp, LateAnswersOnEachLink); here a row of
// each kind of fault a link, to show the whole path: answers late three
// times in a row, a frame stalled half-way and an early empty page at the
// short tick, where the 0.5 s pause is shorter than a page's time on the
// line (simulated time runs the grid at the real tick: at the short tick its
// exact timing sends the request again while the late answer still comes,
// every time), and an answer late at the real tick.
TEST_F(HistoryLateAnswersTest, DirectLineShortTick) {
    platform::SetTickLength(5ms);
    ConnectDirect(210); // 11 page requests, the last with 10 records
    testsupport::RunLateAnswerGrid(
        *logger_, kChannels, testsupport::Rows(testsupport::LateAnswerGrid(gCommTimeout, 11, kPerPage), {3, 24, 26}));
}

TEST_F(HistoryLateAnswersTest, DirectLineRealTick) {
    ConnectDirect(210);
    testsupport::RunLateAnswerGrid(*logger_, kChannels, testsupport::Rows(testsupport::LateAnswerRealTickGrid(11), {1}));
}

TEST_F(HistoryLateAnswersTest, ModemShortTick) {
    platform::SetTickLength(10ms);
    ConnectModem(70); // 4 page requests, the last with 10 records
    testsupport::RunLateAnswerGrid(
        *logger_, kChannels, testsupport::Rows(testsupport::LateAnswerGrid(gCommTimeout, 4, kPerPage), {3, 24, 26}));
}

// The pages read by address, on the direct line and through the modem: a
// read whose acknowledgement is lost and one whose frame breaks each cost
// that read and no record (page 8's read is the first 08, 0D's first page
// comes before the second).
TEST_F(HistoryLateAnswersTest, ReadByAddressDirectAndThroughTheModem) {
    platform::SetTickLength(10ms);
    ConnectDirect(210);
    testsupport::RunLateAnswerGrid(*logger_, kChannels,
                                   {{.fault = "lostack@08#2", .byAddress = true},
                                    {.fault = "badcrc@08#3", .byAddress = true}});
    ClosePort();
    logger_->Stop();
    ConnectModem(70);
    testsupport::RunLateAnswerGrid(*logger_, kChannels, {{.fault = "badcrc@08#3", .byAddress = true}});
}

TEST_F(HistoryLateAnswersTest, ModemRealTick) {
    ConnectModem(70);
    testsupport::RunLateAnswerGrid(*logger_, kChannels, testsupport::Rows(testsupport::LateAnswerRealTickGrid(4), {1}));
}

// Every row runs in simulated time on each link, at the real tick
// (history_simulated_grids_test.cpp, LossyLinesOnEachLink); here, on the
// direct line and through the modem, requests lost at random and every
// third acknowledgement lost.
TEST_F(HistoryLateAnswersTest, DirectLineLossyShortTick) {
    platform::SetTickLength(5ms);
    ConnectDirect(1010, 115200); // 51 page requests, the last with 10 records
    testsupport::RunLateAnswerGrid(*logger_, kChannels,
                                   testsupport::Rows(testsupport::LossyLineGrid(gCommTimeout, 51), {0, 4}));
}

TEST_F(HistoryLateAnswersTest, ModemLossyShortTick) {
    platform::SetTickLength(10ms);
    ConnectModem(410); // 21 page requests, the last with 10 records
    testsupport::RunLateAnswerGrid(*logger_, kChannels,
                                   testsupport::Rows(testsupport::LossyLineGrid(gCommTimeout, 21), {0, 4}));
}

// Answers later than a request is owed one, once and three times in a row,
// on a history without equal pages and on one whose pages 4 to 8 are equal
// (their copies could be taken for pages). Each late answer still comes, and
// is taken in order: every download completes, but for three in a row
// inside the run of equal pages, where the copies that come while the
// answers are missing are taken as the logger's repeat and a page is
// missed: Short, with the error. Every row runs in simulated time, at the
// real tick with the answers as many ticks late
// (history_simulated_grids_test.cpp,
// AnAnswerLaterThanTheWaitForItIsNeverStoredWrong); here one answer that
// late, on the history without equal pages.
TEST_F(HistoryLateAnswersTest, AnAnswerLaterThanTheWaitForItIsNeverStoredWrong) {
    platform::SetTickLength(5ms);
    ConnectDirect(210);
    const auto bound = std::chrono::duration_cast<std::chrono::milliseconds>(HistoryDownload::AnswerOwedTime());
    const std::string late = "lateack=" + std::to_string(bound.count() + 250) + "ms@0D#";
    testsupport::RunLateAnswerGrid(*logger_, kChannels, {{late + "2"}});
}

TEST_F(HistoryLateAnswersTest, EqualPagesAreEachStored) {
    // A logger whose clock has stopped and whose readings hold steady
    // stores pages byte for byte the same: two in a row, then six.
    platform::SetTickLength(5ms);
    ConnectDirect(210); // 11 page requests, the last with 10 records
    for (const auto& [first, copies] : {std::pair{2, 1}, std::pair{4, 5}}) {
        SCOPED_TRACE(std::to_string(copies + 1) + " equal pages");
        logger_->GenerateHistory(210);
        StopClock(first, copies + 1);
        ASSERT_EQ(logger_->Page(emu::kHistoryFirstPage + first), logger_->Page(emu::kHistoryFirstPage + first + copies));
        testsupport::RunLateAnswerGrid(*logger_, kChannels, {{""}});
    }
}

// A line faster than the rate the port is set to (the emulator at its own
// pace, as a USB port that ignores the rate): a stopped clock's six equal
// pages complete exactly with no fault and with one fault beside the run
// (but for the lost requests: Short, as on any line).
TEST_F(HistoryLateAnswersTest, EqualPagesOnALineFasterThanItsRate) {
    platform::SetTickLength(5ms);
    ConnectDirect(410, 38400, false); // 21 page requests
    StopClock(10, 6);
    auto grid = testsupport::EqualPagesGrid(10, 5);
    grid.insert(grid.begin(), testsupport::LateAnswerCase{""});
    testsupport::RunLateAnswerGrid(*logger_, kChannels, grid);
}

// One fault beside a run of pages equal byte for byte (a logger whose clock
// stopped and whose readings held steady): each download complete and exact.
// Every row (six and twenty equal pages, a logger quick and slow to answer,
// requests lost at random inside the run; through the modem) runs in
// simulated time (history_simulated_grids_test.cpp,
// OneFaultBesideEqualPages); here the request for the first copy lost, on
// each link.
TEST_F(HistoryLateAnswersTest, OneFaultBesideEqualPages) {
    platform::SetTickLength(5ms);
    ConnectDirect(1010, 115200); // 51 page requests, the last with 10 records
    StopClock(10, 6);
    testsupport::RunLateAnswerGrid(*logger_, kChannels, testsupport::Rows(testsupport::EqualPagesGrid(10, 5), {0}));
}

// Through the modem at 10 ms a tick its reply time-out is 40 ms: on a busy
// machine an acknowledgement may come later than that, a second fault beside
// the lost request, and the frames then may not show whether the x = 1 after
// the loss was heard (simulated time: APageMissedBesideEqualPagesIsNeverShown).
// Exact on a quiet line; else Short showing only the logger's first records.
TEST_F(HistoryLateAnswersTest, OneFaultBesideEqualPagesThroughTheModem) {
    platform::SetTickLength(10ms);
    ConnectModem(410); // 21 page requests
    StopClock(6, 6);
    auto rows = testsupport::Rows(testsupport::EqualPagesGrid(6, 5), {0});
    rows[0].outcome = testsupport::LateOutcome::ExactOrMissed;
    testsupport::RunLateAnswerGrid(*logger_, kChannels, rows);
}

// The smallest case, two equal pages of 25 with the request for the
// second one lost, on the direct line and through the modem, runs in
// simulated time at the short tick and at the real one
// (history_simulated_grids_test.cpp,
// TheRequestForTheSecondOfTwoEqualPagesLost); a request lost beside equal
// pages stays on each link above (OneFaultBesideEqualPages,
// OneFaultBesideEqualPagesThroughTheModem).

// Every answer later than the time-out: each is taken when it comes, in
// order, and the download completes exactly. At 900 ms, later than
// AnswerOwedTime, no exactness is promised, but never a wrong history
// called complete. Every row runs in simulated time, at the real tick with
// the answers as many ticks late (history_simulated_grids_test.cpp,
// ALoggerLateOnEveryPage); here every answer 250 ms late.
TEST_F(HistoryLateAnswersTest, ALoggerLateOnEveryPage) {
    platform::SetTickLength(5ms);
    ConnectDirect(210);
    testsupport::RunLateAnswerGrid(*logger_, kChannels, {{"lateack=250ms@0D*"}});
}

TEST_F(HistoryLateAnswersTest, ALoggerThatStopsAnsweringEndsWithTheError) {
    platform::SetTickLength(2ms);
    ConnectDirect(210);
    testsupport::RunLateAnswerGrid(*logger_, kChannels, {{"noack@0D#4*", testsupport::LateOutcome::Error, 60}});
}

// The histories of a stopped clock (readings that come back, two equal
// runs, runs at the ends, a clock set back) through the modem at the real
// tick, on 8 pages: each complete and exact on a clean line and beside one
// late answer, inside the run or just after it; beside one whole answer sent
// again inside the run, never complete with a wrong history.
constexpr int kStoppedClockPages = 8;

// Every shape, and every fault row beside shapes A, A, B, A and the two
// equal runs, runs in simulated time through the modem
// (history_simulated_grids_test.cpp, StoppedClockHistoriesThroughTheModem);
// here A, A, B, A on a clean line, and beside an answer late inside the run.
TEST_F(HistoryLateAnswersTest, StoppedClockHistoriesThroughTheModem) {
    platform::SetTickLength(platform::kRealTickLength);
    ConnectModem(kStoppedClockPages * kPerPage);
    testsupport::RunStoppedClockGrid(
        *logger_, testsupport::Shapes(testsupport::StoppedClockShapes({kStoppedClockPages, 3, 2, 5, 3}), {0}),
        kStoppedClockPages, {{""}});
}

TEST_F(HistoryLateAnswersTest, StoppedClockHistoriesThroughTheModemBesideOneFault) {
    platform::SetTickLength(platform::kRealTickLength);
    ConnectModem(kStoppedClockPages * kPerPage);
    // A, A, B, A on pages 3..6: request 6 asks for page 5, inside the run.
    const auto shapes = testsupport::StoppedClockShapes({kStoppedClockPages, 3, 2, 5, 3});
    testsupport::RunStoppedClockGrid(*logger_, testsupport::Shapes(shapes, {0}), kStoppedClockPages,
                                     {{"lateack=1500ms@0D#6"}});
}

// The links a table runs on.
enum class Link { Direct, Modem };

// A lone byte on the line beside an answer a second or more late, at the
// 100 ms tick: one row of the grid a link, to show the whole path. Every
// row (0xFA, the acknowledgement's value, 0xF8, a frame's start, and 0x55,
// the control; each lateness, the byte in the gap or inside the next
// exchange, the next answer late too or not, at each turnaround) runs in
// simulated time on the direct line and through the modem
// (history_simulated_line_test.cpp, AStrayByteBesideALateAnswerEndsExact).
// On the direct line 400 records (20 pages), 0xFA in the gap after the
// answer to page 10 failed, the answers to it and to the request sent again
// 1.6 s late; through the modem 210 records, 0xF8 inside the exchange after
// the answer to page 6 failed, that answer 1.6 s late.
struct StrayByteRow {
    const char* name;
    uint8_t value;
    Link link;
};

class StrayByteBesideALateAnswer : public HistoryLateAnswersTest,
                                   public ::testing::WithParamInterface<StrayByteRow> {};

TEST_P(StrayByteBesideALateAnswer, EachDownloadExact) {
    const StrayByteRow& row = GetParam();
    // StrayByteGrid's rows: each lateness, then the byte in the gap or
    // inside, then the next answer on time or late.
    if (row.link == Link::Modem) {
        ConnectModem(210);
        testsupport::RunLateAnswerGrid(
            *logger_, kChannels, testsupport::Rows(testsupport::StrayByteGrid(row.value, gCommTimeout, 6, {16}), {2}));
    } else {
        ConnectDirect(400);
        testsupport::RunLateAnswerGrid(
            *logger_, kChannels, testsupport::Rows(testsupport::StrayByteGrid(row.value, gCommTimeout, 10), {1}));
    }
}

INSTANTIATE_TEST_SUITE_P(HistoryLateAnswersTest, StrayByteBesideALateAnswer,
                         ::testing::Values(StrayByteRow{"Acknowledgement", 0xFA, Link::Direct},
                                           StrayByteRow{"FrameStartThroughTheModem", 0xF8, Link::Modem}),
                         [](const ::testing::TestParamInfo<StrayByteRow>& info) {
                             return std::string(info.param.name);
                         });

// Clusters of neighbouring faults on a history of distinct pages, at the
// 100 ms tick, on the direct line and through the modem. The latenesses are
// ones that stored a page twice before: on the direct line 1.6 s and 0.6 s
// (1.7 s and 1.5 s from the slow logger); through the modem, whose reply
// time-out is 4 ticks and whose line is slower, 0.9 s and 1.2 s.
class FaultClusters : public HistoryLateAnswersTest, public ::testing::WithParamInterface<Link> {
protected:
    void Connect(long records) {
        if (GetParam() == Link::Modem) ConnectModem(records);
        else ConnectDirect(records);
    }
};

// Every row (the three clusters on each link, and one lost request and two
// late answers on a short history of 4 pages) runs in simulated time
// (history_simulated_grids_test.cpp,
// ClustersAroundALostRequestAndAnswersSentTwice); here the first cluster.
TEST_P(FaultClusters, AroundALostRequest) {
    Connect(400);
    testsupport::RunLateAnswerGrid(
        *logger_, kChannels,
        testsupport::Rows(GetParam() == Link::Modem ? testsupport::LostRequestClusters(900ms, 1200ms, 900ms, 1200ms)
                                                    : testsupport::LostRequestClusters(1600ms, 600ms, 1700ms, 1500ms),
                          {0}));
}

// A frame sent twice: one row of the grid a link, to show the whole path;
// every row runs in simulated time on the direct line, through the modem
// and from a slow logger (history_simulated_line_test.cpp,
// AFrameSentTwiceOnDistinctPagesEndsExact). Direct: the copy 0.5 s after
// the answer to a request sent again after a lost one. Modem: the copy
// 0.5 s after the page before an answer 1.5 s late, behind that answer.
TEST_P(FaultClusters, AnAnswerSentTwice) {
    Connect(400);
    testsupport::RunLateAnswerGrid(*logger_, kChannels,
                                   testsupport::Rows(testsupport::AnswerSentTwiceGrid(),
                                                     {GetParam() == Link::Modem ? size_t{7} : size_t{5}}));
}

// A whole answer sent again: a row of the grid a link through the emulator
// and the pseudo-terminal, at the real tick. Every row of the grid runs in
// simulated time with the timing of the logger emulator on the direct line
// and behind the modem emulator (history_simulated_grids_test.cpp,
// AWholeAnswerSentAgainBesideOtherFaults), and with that of a modem's
// buffers (history_simulated_line_test.cpp, AnAnswerSentTwiceIsNeverStoredAsAPage,
// EveryClusterOfUpToThreeFaults).
TEST_P(FaultClusters, AWholeAnswerSentAgain) {
    Connect(400);
    const auto grid = testsupport::AnswerSentAgainGrid();
    // The copy 0.3 s after the first, a logger taking 50 ms a request.
    testsupport::RunLateAnswerGrid(*logger_, kChannels, testsupport::Rows(grid, {4}));
}

// Every row of the grid beside other faults (a loss, then the copy 10
// requests later; the answer not counted, a frame sent again and a late
// answer, from a logger at once and from a slow one) and inside a stopped
// clock's run runs in simulated time with each link's timing
// (history_simulated_grids_test.cpp, AWholeAnswerSentAgainBesideOtherFaults);
// here the copy inside a stopped clock's run, from a quick logger.
TEST_P(FaultClusters, AWholeAnswerSentAgainBesideOtherFaults) {
    Connect(400);
    StopClock(8, 6);
    testsupport::RunLateAnswerGrid(*logger_, kChannels,
                                   testsupport::Rows(testsupport::AnswerSentAgainInAStoppedRun(8, 6), {1}));
}

INSTANTIATE_TEST_SUITE_P(HistoryLateAnswersTest, FaultClusters, ::testing::Values(Link::Direct, Link::Modem),
                         [](const ::testing::TestParamInfo<Link>& info) {
                             return std::string(info.param == Link::Modem ? "ThroughTheModem" : "DirectLine");
                         });

} // namespace

}  // namespace history_late_answers_test
