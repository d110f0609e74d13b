// The histories of a stopped clock (readings that come back, two equal
// runs, runs at the ends, a clock set back) downloaded through the server
// radio at the real tick, with the radio link's own waits and its reply
// time-out: each complete and exact on a clean line and beside one late
// answer, inside the run or just after it; beside one whole answer sent
// again inside the run, never complete with a wrong history.
#include <gtest/gtest.h>

#include <vector>

#include "access/network/RadioLink.h"
#include "access/network/tests/RadioFixture.h"
#include "logger/config.h"
#include "platform/Ticks.h"
#include "tests/support/HistoryLateAnswers.h"
#include "tests/support/StoppedClockHistories.h"

namespace radio_history_stopped_clock_test {

using namespace radiotest;

namespace {

// The north logger: three analog and one pulse channel, 20 records a page,
// 8 pages.
constexpr int kPages = 8;

class RadioHistoryStoppedClockTest : public RadioFixture {
protected:
    void SetUp() override {
        RadioFixture::SetUp();
        platform::SetTickLength(platform::kRealTickLength);
        NumAnalogChannels = 3;
        NumDigitalChannels = 1;
        gHistoryCount = 0;
    }
    void Run(const std::vector<testsupport::StoppedClockShape>& shapes,
             const std::vector<testsupport::LateAnswerCase>& cases) {
        testsupport::RunStoppedClockGrid(Logger(0), shapes, kPages, cases,
                                         [this](const testsupport::LateAnswerCase&) {
                                             Radio().ClearFaults();
                                             ASSERT_TRUE(multi::SelectClient(kNorth));
                                         });
    }
};

// Every shape, and every fault row beside A, A, B, A and the two equal
// runs, runs in simulated time with the radio's timing
// (logger/tests/history_simulated_grids_test.cpp,
// StoppedClockHistoriesThroughTheRadio); here A, A, B, A on a clean line,
// and beside an answer late inside the run and a whole answer sent again.
TEST_F(RadioHistoryStoppedClockTest, EachHistoryExact) {
    Run(testsupport::Shapes(testsupport::StoppedClockShapes({kPages, 3, 2, 5, 3}), {0}), {{""}});
}

TEST_F(RadioHistoryStoppedClockTest, EachHistoryExactBesideOneFault) {
    // A, A, B, A on pages 3..6: request 6 asks for page 5, inside the run.
    // The late answer ends exact. A whole answer sent again inside the run
    // may end Short or with the error (the counts cannot place it), never
    // Complete with a wrong history.
    const auto shapes = testsupport::StoppedClockShapes({kPages, 3, 2, 5, 3});
    Run(testsupport::Shapes(shapes, {0}),
        {{"lateack=1500ms@0D#6"}, {"twiceack=50ms@0D#6", testsupport::LateOutcome::ExactOrFailed}});
}

} // namespace

}  // namespace radio_history_stopped_clock_test
