// The history download through the server radio with late answers, a page
// stalled half-way, an early empty page and a logger that stops answering
// (the grid of HistoryLateAnswers.h), with the radio link's own waits and
// its reply time-out.
#include <gtest/gtest.h>

#include <chrono>

#include "access/network/RadioLink.h"
#include "access/network/tests/RadioFixture.h"
#include "logger/config.h"
#include "platform/Ticks.h"
#include "tests/support/HistoryLateAnswers.h"

namespace radio_history_late_answers_test {

using namespace radiotest;
using namespace std::chrono_literals;

namespace {

// The north logger: three analog and one pulse channel, 20 records a page;
// 210 records make 11 page requests, the last with 10 records.
constexpr int kChannels = 4;
constexpr int kPerPage = 20;
constexpr int kPages = 11;

class RadioHistoryLateAnswersTest : public RadioFixture {
protected:
    void SetUp() override {
        RadioFixture::SetUp();
        ASSERT_EQ(Logger(0).GenerateHistory(210), 210);
        NumAnalogChannels = 3;
        NumDigitalChannels = 1;
        gHistoryCount = 0;
    }
    void Run(const std::vector<testsupport::LateAnswerCase>& cases) {
        testsupport::RunLateAnswerGrid(Logger(0), kChannels, cases, [this](const testsupport::LateAnswerCase& c) {
            Radio().ClearFaults();
            ASSERT_TRUE(multi::SelectClient(kNorth));
            if (!c.linkFault.empty()) RadioFault(c.linkFault);
        });
    }
};

// Every row of the grids runs in simulated time with the radio's timing
// (history_simulated_grids_test.cpp of the logger's tests); here answers
// late three times in a row, a frame stalled half-way and an early empty
// page at the short tick, and an answer late at the real tick, to show the
// whole path.
TEST_F(RadioHistoryLateAnswersTest, ShortTick) {
    platform::SetTickLength(10ms);
    Run(testsupport::Rows(testsupport::LateAnswerGrid(gCommTimeout, kPages, kPerPage), {3, 24, 26}));
}

TEST_F(RadioHistoryLateAnswersTest, RealTick) {
    platform::SetTickLength(platform::kRealTickLength);
    Run(testsupport::Rows(testsupport::LateAnswerRealTickGrid(kPages), {1}));
}

TEST_F(RadioHistoryLateAnswersTest, LossyShortTick) {
    platform::SetTickLength(10ms);
    ASSERT_EQ(Logger(0).GenerateHistory(410), 410); // 21 page requests, the last with 10 records
    Run(testsupport::LossyLineGrid(gCommTimeout, 21));
}

// Clusters of neighbouring faults on a history of distinct pages at the
// 100 ms tick, the requests lost by the logger and by the radio, which does
// not pass them on: every row (400 records and 65) runs in simulated time
// with the radio's timing (history_simulated_grids_test.cpp of the logger's
// tests); here the first cluster, its request lost by the radio.
TEST_F(RadioHistoryLateAnswersTest, ClustersAroundALostRequest) {
    platform::SetTickLength(platform::kRealTickLength);
    ASSERT_EQ(Logger(0).GenerateHistory(400), 400);
    const auto cases = testsupport::LostRequestClusters(1600ms, 600ms, 1700ms, 1500ms);
    Run(testsupport::Rows(testsupport::LostByTheRadio(cases), {0}));
}

// A reply frame sent twice after a request the radio lost: every row of the
// grid, lost by the logger and by the radio, runs in simulated time.
TEST_F(RadioHistoryLateAnswersTest, AnAnswerSentTwice) {
    platform::SetTickLength(platform::kRealTickLength);
    ASSERT_EQ(Logger(0).GenerateHistory(400), 400);
    Run(testsupport::Rows(testsupport::LostByTheRadio(testsupport::AnswerSentTwiceGrid()), {1}));
}

// A whole answer sent again (acknowledgement and frame), and the same after
// a request the radio lost; then inside a stopped clock's run of equal
// pages: a row of each through the radio emulator. Every row of these grids
// runs in simulated time on the simulated line (history_simulated_line_test.cpp),
// a request the radio loses as one lost on the line.
TEST_F(RadioHistoryLateAnswersTest, AWholeAnswerSentAgain) {
    platform::SetTickLength(platform::kRealTickLength);
    ASSERT_EQ(Logger(0).GenerateHistory(400), 400);
    const auto grid = testsupport::AnswerSentAgainGrid();
    // The copy 0.3 s after the first, a logger taking 50 ms a request; a
    // request the radio lost, then a copy 10 requests later.
    Run(testsupport::Rows(grid, {4}));
    Run(testsupport::Rows(testsupport::LostByTheRadio(grid), {0}));
    std::string error;
    ASSERT_TRUE(Logger(0).StopClock(8, 6, &error)) << error;
    Run(testsupport::Rows(testsupport::AnswerSentAgainInAStoppedRun(8, 6), {1}));
}

TEST_F(RadioHistoryLateAnswersTest, ALoggerThatStopsAnsweringEndsWithTheError) {
    platform::SetTickLength(2ms);
    Run({{"noack@0D#4*", testsupport::LateOutcome::Error, 60}});
}

} // namespace

}  // namespace radio_history_late_answers_test
