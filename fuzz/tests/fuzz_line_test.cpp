// The fuzz targets' serial line hands over every byte of an input even when
// signals keep interrupting the process, as the fuzzer's own alarm does.
#include <signal.h>
#include <sys/time.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fuzz/FuzzLine.h"
#include "platform/SerialPort.h"
#include "platform/PortMap.h"

namespace {

void Ignore(int, siginfo_t*, void*) {}

// A handler without SA_RESTART, like libFuzzer's, firing every 50 us while
// it lives; the old handler and timer come back at its end.
class SignalStorm {
public:
    SignalStorm() {
        struct sigaction sa {};
        sa.sa_flags = SA_SIGINFO;
        sa.sa_sigaction = Ignore;
        sigaction(SIGALRM, &sa, &old_);
        const itimerval every{{0, 50}, {0, 50}};
        setitimer(ITIMER_REAL, &every, &oldTimer_);
    }
    ~SignalStorm() {
        setitimer(ITIMER_REAL, &oldTimer_, nullptr);
        sigaction(SIGALRM, &old_, nullptr);
    }

private:
    struct sigaction old_ {};
    itimerval oldTimer_{};
};

TEST(FuzzLine, EveryInputArrivesWholeWhileSignalsInterruptTheWrites) {
    fuzzsupport::Line line;
    ASSERT_TRUE(line.Open());
    platform::SerialPort port;
    ASSERT_EQ(port.Open(line.Slave(), "9600,N,8,1"), platform::PortError::None);

    // Inputs of the sizes a target takes, the largest many times over: a
    // signal lands inside one of the writes within a few thousand of them.
    std::vector<uint8_t> bytes(2047);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    SignalStorm storm;
    for (int round = 0; round < 20000; ++round) {
        const size_t size = round % 5 == 0 ? 1 + static_cast<size_t>(round) % bytes.size() : bytes.size();
        const std::span<const uint8_t> input(bytes.data(), size);
        ASSERT_TRUE(line.Send(input, port)) << "round " << round;
        const auto got = port.Read();
        ASSERT_TRUE(std::equal(got.begin(), got.end(), input.begin(), input.end())) << "round " << round;
        port.DiscardInput();
    }
}

TEST(FuzzLine, WhatThePortWritesIsTakenOffTheLine) {
    fuzzsupport::Line line;
    ASSERT_TRUE(line.Open());
    platform::SerialPort port;
    ASSERT_EQ(port.Open(line.Slave(), "9600,N,8,1"), platform::PortError::None);
    const std::vector<uint8_t> out{0xCC, 0x02, 0x11};
    ASSERT_EQ(port.Write(out), platform::PortError::None);
    std::string heard;
    for (int i = 0; i < 1000 && heard.size() < out.size(); ++i) {
        pollfd p{line.Master(), POLLIN, 0};
        ::poll(&p, 1, 100);
        heard += line.Drain();
    }
    EXPECT_EQ(heard, std::string("\xCC\x02\x11"));
    EXPECT_EQ(line.Drain(), "");
}

} // namespace
