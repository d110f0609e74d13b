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
        testsupport::RunLateAnswerGrid(Logger(0), kChannels, cases, [] { ASSERT_TRUE(multi::SelectClient(kNorth)); });
    }
};

TEST_F(RadioHistoryLateAnswersTest, ShortTick) {
    platform::SetTickLength(10ms);
    Run(testsupport::LateAnswerGrid(gCommTimeout, kPages, kPerPage));
}

TEST_F(RadioHistoryLateAnswersTest, RealTick) {
    platform::SetTickLength(100ms);
    Run(testsupport::LateAnswerRealTickGrid(kPages));
}

TEST_F(RadioHistoryLateAnswersTest, LossyShortTick) {
    platform::SetTickLength(10ms);
    ASSERT_EQ(Logger(0).GenerateHistory(410), 410); // 21 page requests, the last with 10 records
    Run(testsupport::LossyLineGrid(gCommTimeout, 21));
}

TEST_F(RadioHistoryLateAnswersTest, ALoggerThatStopsAnsweringEndsWithTheError) {
    platform::SetTickLength(2ms);
    Run({{"noack@0D#4*", testsupport::LateOutcome::Error, 60}});
}

} // namespace
