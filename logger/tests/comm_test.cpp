// The link layer against the logger emulator on a pseudo-terminal: frames,
// acknowledgements and retries, the memory commands and the wake-up, each
// with the fault that tests it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "logger/Comm.h"
#include "logger/Protocol.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "logger/tests/LoggerLink.h"
#include "platform/Ticks.h"

namespace comm_test {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

namespace {

class CommTest : public testlink::LoggerLinkTest {
protected:
    CommTest() : LoggerLinkTest([] {
        emu::LoggerOptions o;
        o.analog = 5;
        o.pulse = 2;
        o.firmware = 41;
        return o;
    }()) {}
};

} // namespace

TEST_F(CommTest, OpenPortFindsTheEmulatorThroughThePortMap) {
    EXPECT_TRUE(MSComm1().port.IsOpen());
    EXPECT_EQ(MSComm1().commPort, 9);
    EXPECT_TRUE(OpenPort(9, "9600,N,8,1")); // the same port and settings: kept
    ::setenv("TAVIMO_COMPORTS", "COM9=/nonexistent/tty", 1);
    EXPECT_FALSE(OpenPort(9, "19200,N,8,1"));
    EXPECT_FALSE(MSComm1().port.IsOpen());
}

TEST_F(CommTest, SendFrameSendsOnceAndMoreTimesAsRetriesAllow) {
    struct Case {
        const char* fault;
        int retries;
        bool ok;
        int sends;
    } cases[] = {
        {"", 2, true, 1},
        {"noack*", 2, false, 3},       // a silent logger: three sends
        {"noack*", 0, false, 1},       // retries 0: one send
        {"noack", 2, true, 2},         // the second send is acknowledged
        {"badack", 2, true, 2},        // a wrong byte leads straight to the next send
        {"badack*", 1, false, 2},
        {"lateack=20ms", 0, true, 1},  // within the 50 ms time-out
        {"lateack=300ms", 0, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        logger_.ClearFaults();
        logger_.ResetCounters();
        if (*c.fault) Fault(c.fault);
        EXPECT_EQ(SendFrame({protocol::kCmdStatus}, c.retries), c.ok);
        EXPECT_EQ(logger_.Counters(protocol::kCmdStatus).received, c.sends);
        // Let the reply frame of an accepted request go by.
        std::vector<uint8_t> reply(5);
        if (c.ok) {
            EXPECT_TRUE(ReceiveFrame(reply));
        }
        MSComm1().port.DiscardInput();
    }
}

TEST_F(CommTest, ReceiveFrameChecksTheReplyAndCleansUpAfterAFailure) {
    struct Case {
        const char* fault;
        bool ok;
    } cases[] = {
        {"", true},
        {"garbage=5@0F", true},   // skipped before the start byte
        {"stall=10ms@0F", true},  // a pause shorter than the time-out
        {"badcrc@0F", false},
        {"wronglen@0F", false},   // a good CRC does not save a wrong length
        {"badescape@0F", false},  // FE 07
        {"noend@0F", false},
        {"stall=300ms@0F", false}, // a pause longer than the time-out
        {"cut@0F", false},         // half a frame, and no more
        {"cut=0@0F", false},       // the acknowledgement and no frame
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        logger_.ClearFaults();
        if (*c.fault) Fault(c.fault);
        ASSERT_TRUE(SendFrame({protocol::kCmdLoggerInfo}, 0));
        Bytes reply(8, 0xEE);
        EXPECT_EQ(ReceiveFrame(reply), c.ok);
        if (c.ok) {
            EXPECT_EQ(reply, (Bytes{41, 5, 2, 1, 1, 0, 0, 0}));
        } else {
            EXPECT_EQ(MSComm1().port.BytesWaiting(), 0); // the input was discarded
        }
        // A stalled reply's second half is still to come: wait it out.
        Settle(std::string_view(c.fault).starts_with("stall=300ms") ? 70 : 0);
    }
}

TEST_F(CommTest, ReceiveFrameRefusesAReplyOfAnotherLength) {
    for (size_t size : {7u, 9u}) {
        ASSERT_TRUE(SendFrame({protocol::kCmdLoggerInfo}, 0));
        Bytes reply(size, 0xEE);
        EXPECT_FALSE(ReceiveFrame(reply)) << size;
        // Nothing of the frame was stored in the caller's array.
        EXPECT_EQ(reply, Bytes(size, 0xEE));
    }
}

TEST_F(CommTest, ReadMemoryTakesTheAddressedBytesAcrossPages) {
    Bytes data;
    for (int i = 0; i < 242; ++i) data.push_back(static_cast<uint8_t>(0xF0 + i % 16)); // escapes included
    logger_.WriteMemory(200, data); // page 0 from offset 200 into page 1
    Bytes buffer{1, 2, 3};
    ASSERT_TRUE(ReadMemory(buffer, 3, 242, 200));
    ASSERT_EQ(buffer.size(), 245u);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 3), (Bytes{1, 2, 3}));
    EXPECT_EQ(Bytes(buffer.begin() + 3, buffer.end()), data);
    EXPECT_EQ(logger_.Page(0)[255], data[55]);
    EXPECT_EQ(logger_.Page(1)[0], data[56]);

    // A 24-bit address: the last page.
    logger_.WriteMemory(0x0FFF10, Bytes{0x11, 0x22, 0x33});
    ASSERT_TRUE(ReadMemory(buffer, 0, 3, 0x0FFF10));
    EXPECT_EQ(buffer, (Bytes{0x11, 0x22, 0x33}));
    EXPECT_EQ(logger_.Requests().back(), (Bytes{0x08, 0x10, 0xFF, 0x0F, 0x03}));
}

TEST_F(CommTest, AReplyMadeLongerByEscapesIsTakenWholeAsItTricklesIn) {
    // Every data byte escaped: the length byte promises 247 bytes, the wire
    // carries nearly twice as many. On a paced line they come a few at a
    // time, and the end of the frame is only known once the escapes are in.
    Bytes data;
    for (int i = 0; i < 242; ++i) data.push_back(static_cast<uint8_t>(0xF8 + i % 7));
    logger_.WriteMemory(0x000400, data);
    for (int baud : {0, 115200}) {
        SCOPED_TRACE(baud);
        logger_.SetBaud(baud);
        Bytes buffer;
        ASSERT_TRUE(ReadMemory(buffer, 0, 242, 0x000400));
        EXPECT_EQ(buffer, data);
        // What follows the end byte is not taken with the frame.
        EXPECT_EQ(MSComm1().port.BytesWaiting(), 0);
    }
    logger_.SetBaud(0);
}

TEST_F(CommTest, ReadMemoryGivesUpAndKeepsTheNewSize) {
    struct Case {
        const char* fault;
        bool ok;
        int sends;
        int acks;
    } cases[] = {
        {"badecho@08*", false, 2, 2},  // two attempts, both acknowledged
        {"badecho@08", true, 2, 2},    // the second attempt is good
        {"noack@08*", false, 6, 0},    // two attempts of three sends
        {"noack@08*3", true, 4, 1},    // the second attempt's first send gets through
        {"badcrc@08*", false, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        logger_.ClearFaults();
        logger_.ResetCounters();
        Fault(c.fault);
        Bytes buffer(4, 0x77);
        EXPECT_EQ(ReadMemory(buffer, 10, 16, 0x000100), c.ok);
        EXPECT_EQ(buffer.size(), 26u);
        EXPECT_EQ(buffer[3], 0x77);
        EXPECT_EQ(buffer[5], 0); // new bytes are 0 until data arrives
        EXPECT_EQ(logger_.Counters(protocol::kCmdReadMemory).received, c.sends);
        EXPECT_EQ(logger_.Counters(protocol::kCmdReadMemory).acked, c.acks);
        Settle();
    }
}

TEST_F(CommTest, ReadMemoryRefusesWhatCannotBeFramedBeforeSending) {
    Bytes buffer;
    EXPECT_TRUE(ReadMemory(buffer, 0, 242, 0)); // the largest reply, LEN 247
    EXPECT_EQ(buffer.size(), 242u);
    EXPECT_FALSE(ReadMemory(buffer, 5, 243, 0));
    EXPECT_EQ(buffer.size(), 248u); // resized all the same
    EXPECT_FALSE(ReadMemory(buffer, 0, 16, 1L << 24));
    EXPECT_EQ(logger_.Counters(protocol::kCmdReadMemory).received, 1);
}

TEST_F(CommTest, WriteMemorySendsTheGuardedRangeAndIsAcknowledged) {
    Bytes image(140);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(0xF8 + i % 8);
    ASSERT_TRUE(WriteMemory(image, 12, 128, 8));
    const Bytes page = logger_.Page(0);
    EXPECT_EQ(Bytes(page.begin() + 8, page.begin() + 136), Bytes(image.begin() + 12, image.begin() + 140));
    EXPECT_EQ(page[7], 0xFF); // untouched
    EXPECT_EQ(page[136], 0xFF);
    const Bytes request = logger_.Requests().back();
    ASSERT_EQ(request.size(), 135u); // the largest request
    EXPECT_EQ(Bytes(request.begin(), request.begin() + 7),
              (Bytes{0x07, protocol::kGuardWriteMemory.first, protocol::kGuardWriteMemory.second, 8, 0, 135, 0}));
    EXPECT_EQ(logger_.Counters(protocol::kCmdWriteMemory).done, 0); // no done-byte awaited or sent

    logger_.ResetCounters();
    Fault("noack@07*");
    EXPECT_FALSE(WriteMemory(image, 0, 4, 256));
    EXPECT_EQ(logger_.Counters(protocol::kCmdWriteMemory).received, 3);
    // Beyond 16-bit addresses nothing is sent.
    EXPECT_FALSE(WriteMemory(image, 0, 4, 65534));
    EXPECT_FALSE(WriteMemory(image, 0, 4, 70000));
    EXPECT_FALSE(WriteMemory(image, 100, 41, 0)); // past the end of the buffer
    EXPECT_EQ(logger_.Counters(protocol::kCmdWriteMemory).received, 3);
}

TEST_F(CommTest, WakeLoggerAnswersAndReadsTheLoggerInformation) {
    NumAnalogChannels = 1;
    NumDigitalChannels = 0;
    EXPECT_TRUE(WakeLogger());
    EXPECT_EQ(logger_.WakeLetters(0), 1);
    EXPECT_EQ(logger_.WakeLetters(1), 1);
    EXPECT_EQ(logger_.WakeLetters(2), 1);
    EXPECT_EQ(logger_.Counters(protocol::kCmdLoggerInfo).received, 1);
    EXPECT_EQ(NumAnalogChannels, 5);
    EXPECT_EQ(NumDigitalChannels, 2);
}

TEST_F(CommTest, WakeLoggerFallsBackToTheInformationAfterTenFailedAttempts) {
    struct Case {
        const char* fault;
        bool ok;
        int infoSends;
    } cases[] = {
        {"nowake*", true, 1},                // a logger that ignores the letters but answers 0F
        {"badwake*", true, 1},               // a wrong answer costs no wait
        {"nowake*,channels=9/0@0F", false, 1},
        {"nowake*,noack@0F*", false, 3},
        {"nowake*9", true, 1},               // the tenth attempt succeeds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        logger_.ClearFaults();
        logger_.ResetCounters();
        Fault(c.fault);
        EXPECT_EQ(WakeLogger(), c.ok);
        EXPECT_EQ(logger_.WakeLetters(0), 10);
        EXPECT_EQ(logger_.Counters(protocol::kCmdLoggerInfo).received, c.infoSends);
    }
}

TEST_F(CommTest, CancelStopsWakeLoggerAfterTheCurrentAttempt) {
    int asked = 0;
    SetWakeCancelProbe([&] { return ++asked >= 2; });
    Fault("nowake*");
    EXPECT_FALSE(WakeLogger());
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(logger_.WakeLetters(0), 2);
    EXPECT_EQ(logger_.Counters(protocol::kCmdLoggerInfo).received, 0); // no information asked

    // A successful wake-up does not ask.
    logger_.ClearFaults();
    asked = 0;
    EXPECT_TRUE(WakeLogger());
    EXPECT_EQ(asked, 0);
}

// The tests' waits keep pace with the emulator: a logger whose answer is
// still on its way (here a line paced far slower than the reply time-out)
// is waited for, while a silent one still times out after the ticks the
// link waits.
TEST_F(CommTest, TheTestsWaitForALateLoggerButNotForASilentOne) {
    platform::SetTickLength(1ms);
    logger_.SetBaud(1200); // 8 ms a byte: the 0F reply takes far over 10 ms
    EXPECT_TRUE(ReadLoggerInfo());
    EXPECT_EQ(logger_.Counters(0x0F).received, 1);
    EXPECT_EQ(NumAnalogChannels, 5);

    logger_.SetBaud(0);
    Fault("noack@0F*");
    EXPECT_FALSE(SendFrame({0x0F}, 2));
    EXPECT_EQ(logger_.Counters(0x0F).received, 4);
    EXPECT_FALSE(platform::PeerBusy());
}

// Bytes already in when the wait for the rest of a frame begins (held in the
// kernel while the program was busy, or handed over in one burst by a USB
// adapter) are taken at once: only bytes still to come are slept through.
TEST(LinkWaitTest, BytesAlreadyInAreNotSleptThroughAgain) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    ::setenv("TAVIMO_COMPORTS", (std::string("COM9=") + ::ptsname(master)).c_str(), 1);
    ASSERT_TRUE(OpenPort(9, "300,N,8,1")); // 33 ms a byte
    auto& port = MSComm1().port;
    auto put = [master](const Bytes& b) { ASSERT_EQ(::write(master, b.data(), b.size()), static_cast<ssize_t>(b.size())); };

    put(Bytes(4, 0x11));
    LinkWait({}, 100, 4);
    ASSERT_EQ(port.Buffered().size(), 4u);
    put(Bytes(200, 0x22)); // 6.7 s on the wire at this rate, all in already
    // Into the kernel's buffer, not yet read by the port.
    int inKernel = 0;
    for (int i = 0; i < 500 && inKernel < 200; ++i) {
        pollfd p{port.Fd(), POLLIN, 0};
        ::poll(&p, 1, 10);
        ASSERT_EQ(::ioctl(port.Fd(), FIONREAD, &inKernel), 0);
    }
    ASSERT_EQ(inKernel, 200);
    ASSERT_EQ(port.Buffered().size(), 4u);

    const auto start = std::chrono::steady_clock::now();
    LinkWait({}, 100, 204, true);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(port.HasWaiting(204));
    EXPECT_LT(took, 3s) << "slept through the wire time of bytes that were there";
    ClosePort();
    ::close(master);
}

}  // namespace comm_test
