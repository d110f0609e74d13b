#pragma once
// A test fixture: the logger emulator on a pseudo-terminal, reached as COM9
// through the port map, with the tick shortened to 5 ms (so the reply
// time-out of 10 ticks is 50 ms).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "emulators/lib/LoggerEmulator.h"
#include "logger/Comm.h"
#include "logger/cmd.h"
#include "platform/LocaleInfo.h"
#include "platform/Ticks.h"
#include "tests/support/QuietLink.h"

namespace testlink {

class LoggerLinkTest : public ::testing::Test {
protected:
    explicit LoggerLinkTest(emu::LoggerOptions options = {}) : logger_(std::move(options)) {}

    void SetUp() override {
        platform::SetTickLength(std::chrono::milliseconds(5));
        gCommTimeout = 10;
        std::string error;
        ASSERT_TRUE(logger_.Start(&error)) << error;
        ::setenv("TAVIMO_COMPORTS", ("COM9=" + logger_.SlavePath()).c_str(), 1);
        ASSERT_TRUE(OpenPort(9, "9600,N,8,1"));
    }
    void TearDown() override {
        ClosePort();
        logger_.Stop();
        SetWakeCancelProbe({});
        platform::InjectLocale(std::nullopt);
        platform::SetTickLength(platform::kRealTickLength);
        gCommTimeout = 10;
    }
    void Fault(const std::string& faults) {
        std::string error;
        ASSERT_TRUE(logger_.AddFaults(faults, &error)) << error;
    }
    // Lets stale bytes of a damaged exchange go by before the next case:
    // the answers the logger still holds (late ones) are sent and whatever
    // is on its way has arrived (bounded), then the ticks pass.
    void Settle(int ticks = 2) {
        EXPECT_TRUE(testsupport::WaitForQuietLink(logger_)) << "the logger's link did not fall quiet";
        WaitForInput(ticks, 0);
        MSComm1().port.DiscardInput();
    }

    emu::LoggerEmulator logger_;
};

} // namespace testlink
