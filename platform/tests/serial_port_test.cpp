// The serial layer on a pseudo-terminal pair, and the line-settings text.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/SerialPort.h"
#include "platform/Ticks.h"
#include "tests/support/AnotherUser.h"

namespace serial_port_test {

using namespace platform;
using testsupport::AsAnotherUser;
using testsupport::PlainOpen;
using namespace std::chrono_literals;

namespace {

struct PtyPair {
    int master = -1;
    std::string slave;
    PtyPair() {
        int s = -1;
        char name[256];
        if (::openpty(&master, &s, name, nullptr, nullptr) == 0) {
            slave = name;
            ::close(s);
        }
    }
    ~PtyPair() {
        if (master >= 0) ::close(master);
    }
    void Send(std::initializer_list<uint8_t> bytes) const {
        std::vector<uint8_t> v(bytes);
        ASSERT_EQ(::write(master, v.data(), v.size()), static_cast<ssize_t>(v.size()));
    }
};

std::string OurOpen(const std::string& path) {
    SerialPort p;
    return PortErrorText(p.Open(path, "9600,N,8,1"));
}

} // namespace

TEST(LineSettings, ParsesTheCommControlForm) {
    struct Case {
        const char* text;
        bool ok;
        int baud;
        char parity;
    } cases[] = {
        {"9600,N,8,1", true, 9600, 'N'},   {"115200,n,8,1", true, 115200, 'N'},
        {"1200,E,7,2", true, 1200, 'E'},   {"9600,N,8", false, 0, 0},
        {"9600,X,8,1", false, 0, 0},       {"fast,N,8,1", false, 0, 0},
        {"9600,N,8,1,9", false, 0, 0},     {"", false, 0, 0},
        {"9600,N,9,1", false, 0, 0},
    };
    for (const auto& c : cases) {
        LineSettings s;
        EXPECT_EQ(ParseLineSettings(c.text, s), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(s.baud, c.baud) << c.text;
            EXPECT_EQ(s.parity, c.parity) << c.text;
        }
    }
}

// The trace is read beside a support call's notes, so each line carries
// the local time of day, not a count since boot.
TEST(SerialPort, TraceLinesAreStampedWithTheLocalTimeOfDay) {
    const char* before = std::getenv("TZ");
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    // 2026-12-12 17:54:16.000042 UTC
    const std::chrono::system_clock::time_point when =
        std::chrono::system_clock::from_time_t(1797098056) + std::chrono::microseconds(42);
    const uint8_t bytes[] = {0xF8, 0x01, 0x0C, 0xAB, 0x00, 0xF9};
    struct Case {
        const char* tz;
        const char* line;
    };
    for (const Case& c : {Case{"UTC0", "17:54:16.000042 /dev/ttyUSB0 > F8 01 0C AB 00 F9"},
                          Case{"CET-1", "18:54:16.000042 /dev/ttyUSB0 > F8 01 0C AB 00 F9"},
                          Case{"EST5", "12:54:16.000042 /dev/ttyUSB0 > F8 01 0C AB 00 F9"}}) {
        ::setenv("TZ", c.tz, 1);
        ::tzset();
        EXPECT_EQ(TraceLine(when, "/dev/ttyUSB0", '>', bytes), c.line) << c.tz;
    }
    EXPECT_EQ(TraceLine(when, "/dev/pts/4", '<', std::span<const uint8_t>(bytes, 1)), "12:54:16.000042 /dev/pts/4 < F8");
    if (saved) ::setenv("TZ", saved->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
}

TEST(SerialPort, OpenFailuresAreKindsNotCrashes) {
    SerialPort p;
    EXPECT_EQ(p.Open("/nonexistent/tty", "9600,N,8,1"), PortError::NoDevice);
    EXPECT_EQ(p.Open("/dev/null", "9600,N,8,1"), PortError::NoDevice); // not a terminal
    PtyPair pty;
    EXPECT_EQ(p.Open(pty.slave, "12345,N,8,1"), PortError::BadSettings);
    EXPECT_FALSE(p.IsOpen());
    EXPECT_EQ(p.Write(std::vector<uint8_t>{1}), PortError::NotOpen);
    EXPECT_EQ(p.BytesWaiting(), 0);
    EXPECT_EQ(p.ReadByte(), -1);
}

TEST(SerialPort, ASecondOpenOfTheSamePortIsRefused) {
    PtyPair pty;
    SerialPort a, b;
    ASSERT_EQ(a.Open(pty.slave, "9600,N,8,1"), PortError::None);
    EXPECT_EQ(b.Open(pty.slave, "9600,N,8,1"), PortError::InUse);
    a.Close();
    EXPECT_EQ(b.Open(pty.slave, "9600,N,8,1"), PortError::None);
}

TEST(SerialPort, AnOpenPortRefusesEveryLaterOpenerAndComesSecondToAnExclusiveHolder) {
    PtyPair pty;
    ASSERT_FALSE(pty.slave.empty());
    // Anyone may open this terminal, so that what refuses them below is the
    // port being held, not its permissions.
    ASSERT_EQ(::chmod(pty.slave.c_str(), 0666), 0);
    const std::string slave = pty.slave;
    auto seen = AsAnotherUser([&] { return PlainOpen(slave) + " " + OurOpen(slave); });
    if (!seen) GTEST_SKIP() << "no unprivileged identity to open the port with (needs root or a non-root user)";
    EXPECT_EQ(*seen, "opened no error");

    // Held by this layer: a terminal program's open is refused, and so is a
    // second program of ours.
    {
        SerialPort held;
        ASSERT_EQ(held.Open(slave, "9600,N,8,1"), PortError::None);
        seen = AsAnotherUser([&] { return PlainOpen(slave) + " " + OurOpen(slave); });
        ASSERT_TRUE(seen);
        EXPECT_EQ(*seen, "EBUSY port in use");
    }
    // Let go: anyone may open it again.
    seen = AsAnotherUser([&] { return PlainOpen(slave) + " " + OurOpen(slave); });
    ASSERT_TRUE(seen);
    EXPECT_EQ(*seen, "opened no error");

    // Held exclusively by a program that takes no lock: ours comes second and
    // is refused at once.
    {
        const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ioctl(fd, TIOCEXCL), 0);
        seen = AsAnotherUser([&] { return OurOpen(slave); });
        ASSERT_TRUE(seen);
        EXPECT_EQ(*seen, "port in use");
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
    }

    // A port that another user may not open says so (root's own terminal:
    // only when the child is someone else).
    if (::geteuid() == 0) {
        ASSERT_EQ(::chmod(slave.c_str(), 0600), 0);
        seen = AsAnotherUser([&] { return PlainOpen(slave) + " " + OurOpen(slave); });
        ASSERT_TRUE(seen);
        EXPECT_EQ(*seen, "EACCES access denied");
    }
}

TEST(SerialPort, AFailedOpenSaysWhichPortAndWhy) {
    EXPECT_EQ(OpenFailureText("COM9", "/dev/ttyUSB0", PortError::InUse), "COM9 (/dev/ttyUSB0) did not open: port in use");
    EXPECT_EQ(OpenFailureText("COM3", "/dev/ttyS2", PortError::NoAccess),
              "COM3 (/dev/ttyS2) did not open: access denied");
    EXPECT_EQ(OpenFailureText("COM12", "", PortError::NoDevice), "COM12 (no device) did not open: no such port");

    // On standard error always; in the byte trace as well while tracing.
    const bool wasTracing = SerialPort::TraceOn();
    for (bool tracing : {false, true}) {
        SerialPort::SetTrace(tracing);
        testing::internal::CaptureStderr();
        ReportOpenFailure("COM9", "/tmp/x/logger", PortError::InUse);
        const std::string err = testing::internal::GetCapturedStderr();
        SerialPort::SetTrace(wasTracing);
        EXPECT_NE(err.find("COM9 (/tmp/x/logger) did not open: port in use\n"), std::string::npos) << err;
        // The trace's line: time of day, device, "!" for a note, the text.
        const bool traced = err.find(" /tmp/x/logger ! COM9 (/tmp/x/logger) did not open: port in use\n") !=
                            std::string::npos;
        EXPECT_EQ(traced, tracing) << err;
    }
    const auto when = std::chrono::system_clock::from_time_t(1797098056) + std::chrono::microseconds(42);
    const std::string note = TraceNote(when, "/dev/ttyUSB0", "COM9 (/dev/ttyUSB0) did not open: port in use");
    // The same head as a line of bytes at that time, then the text.
    const std::string head = TraceLine(when, "/dev/ttyUSB0", '!', {});
    EXPECT_EQ(note, head + " COM9 (/dev/ttyUSB0) did not open: port in use");
}

TEST(SerialPort, CountsReadsAndDiscardsWaitingBytes) {
    PtyPair pty;
    SerialPort p;
    ASSERT_EQ(p.Open(pty.slave, "9600,N,8,1"), PortError::None);
    // DTR and RTS cannot be set on a pseudo-terminal: a kind, not a crash.
    EXPECT_NE(p.SetDtr(true), PortError::NotOpen);
    pty.Send({0x10, 0x20, 0x30});
    ASSERT_TRUE(p.WaitForBytes(3, Deadline(2s)));
    EXPECT_EQ(p.BytesWaiting(), 3);
    EXPECT_EQ(p.ReadByte(), 0x10);
    EXPECT_EQ(p.BytesWaiting(), 2);
    EXPECT_EQ(p.Read(), (std::vector<uint8_t>{0x20, 0x30}));
    pty.Send({1, 2, 3, 4});
    ASSERT_TRUE(p.WaitForBytes(4, Deadline(2s)));
    p.ReadByte(); // part of it in our own buffer
    p.DiscardInput();
    EXPECT_EQ(p.BytesWaiting(), 0);

    ASSERT_EQ(p.Write(std::vector<uint8_t>{0xF8, 0x41}), PortError::None);
    uint8_t got[2] = {};
    ASSERT_EQ(::read(pty.master, got, 2), 2);
    EXPECT_EQ(got[0], 0xF8);
    EXPECT_EQ(got[1], 0x41);
}

// What the frame watch relies on when it hears the line out: Skip takes
// every waiting byte, those in our own buffer and those still in the
// kernel's queue, and shows them to the tap in the order they came.
TEST(SerialPort, SkipShowsEveryWaitingByteToTheTapInOrder) {
    struct Seen final : platform::PortTap {
        std::vector<uint8_t> taken;
        void Taken(std::span<const uint8_t> bytes) override { taken.insert(taken.end(), bytes.begin(), bytes.end()); }
        void Written(std::span<const uint8_t>) override {}
    } seen;
    PtyPair pty;
    SerialPort p;
    ASSERT_EQ(p.Open(pty.slave, "9600,N,8,1"), PortError::None);
    p.SetTap(&seen);
    pty.Send({1, 2, 3});
    ASSERT_TRUE(p.WaitForBytes(3, Deadline(2s)));
    EXPECT_EQ(p.ReadByte(), 1); // 2 and 3 stay in our own buffer
    pty.Send({4, 5});
    // 4 and 5 wait in the kernel's queue (looked at for 2 s at the most).
    int queued = 0;
    for (int i = 0; i < 2000 && queued < 2 && ::ioctl(p.Fd(), FIONREAD, &queued) == 0; ++i)
        if (queued < 2) ::usleep(1000);
    ASSERT_EQ(queued, 2);
    p.Skip();
    EXPECT_EQ(seen.taken, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(p.BytesWaiting(), 0);
    pty.Send({6});
    ASSERT_TRUE(p.WaitForBytes(1, Deadline(2s)));
    EXPECT_EQ(p.ReadByte(), 6);
    p.SetTap(nullptr);
}

TEST(SerialPort, WaitReturnsTheMomentTheBytesArrive) {
    PtyPair pty;
    SerialPort p;
    ASSERT_EQ(p.Open(pty.slave, "9600,N,8,1"), PortError::None);
    // Bytes sent from a timer of the event queue, 30 ms in: the wait must
    // end then. Its deadline is an hour away: a wait that slept on past
    // the bytes would hold the test to its time limit, however fast the
    // machine.
    QTimer::singleShot(30, [&] { pty.Send({0x55}); });
    EXPECT_TRUE(p.WaitForBytes(1, Deadline(1h)));
    // A count that never arrives ends at the deadline with false.
    auto t0 = Clock::now();
    EXPECT_FALSE(p.WaitForBytes(5, Deadline(50ms)));
    EXPECT_GE(Clock::now() - t0, 50ms);
}

TEST(SerialPort, AWakeCountMakesTheLineReadableOnlyOnceThatManyBytesAreIn) {
    PtyPair pty;
    SerialPort p;
    ASSERT_EQ(p.Open(pty.slave, "9600,N,8,1"), PortError::None);
    auto readable = [&](int ms) {
        pollfd f{p.Fd(), POLLIN, 0};
        return ::poll(&f, 1, ms) == 1 && (f.revents & POLLIN);
    };
    p.SetWakeCount(4);
    pty.Send({1, 2, 3});
    EXPECT_FALSE(readable(0));
    // The bytes short of the count can still be read, without blocking.
    EXPECT_EQ(p.Read(), (std::vector<uint8_t>{1, 2, 3}));
    pty.Send({4, 5, 6});
    EXPECT_FALSE(readable(0));
    pty.Send({7});
    EXPECT_TRUE(readable(5000));
    EXPECT_EQ(p.Read(), (std::vector<uint8_t>{4, 5, 6, 7}));
    // Back to one: a single byte wakes the line again.
    p.SetWakeCount(1);
    pty.Send({8});
    EXPECT_TRUE(readable(5000));
    EXPECT_EQ(p.ReadByte(), 8);
}

TEST(SerialPort, AVanishedPeerEndsTheWaitAtItsDeadline) {
    auto pty = std::make_unique<PtyPair>();
    SerialPort p;
    ASSERT_EQ(p.Open(pty->slave, "9600,N,8,1"), PortError::None);
    pty.reset(); // the other side hangs up
    auto t0 = Clock::now();
    EXPECT_FALSE(p.WaitForBytes(1, Deadline(100ms)));
    EXPECT_GE(Clock::now() - t0, 100ms);
    EXPECT_EQ(p.ReadByte(), -1);
}

TEST(Ticks, AbortEndsEveryWaitAtOnce) {
    // An hour's wait: one that went on would hold the test to its limit.
    AbortWaits(true);
    EXPECT_FALSE(PumpUntil([] { return false; }, Deadline(1h)));
    AbortWaits(false);
}

TEST(Ticks, TickDeadlineFollowsTheTickLength) {
    // Four ticks of 5 ms: the deadline 20 ms on, not 400 ms.
    SetTickLength(5ms);
    const auto before = Clock::now();
    const Deadline deadline = TickDeadline(4);
    const auto after = Clock::now();
    EXPECT_GE(deadline.When() - before, 20ms);
    EXPECT_LE(deadline.When() - after, 20ms);
    PumpUntil([] { return false; }, deadline);
    EXPECT_GE(Clock::now() - before, 20ms);
    SetTickLength(kRealTickLength);
}

}  // namespace serial_port_test
