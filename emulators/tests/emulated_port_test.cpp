// The emulators' ports free again when the program that held them dies, as a
// serial port is on its last close: a program that took the port in
// exclusive mode and was killed does not leave every later program refused.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "emulators/lib/LoggerEmulator.h"
#include "emulators/lib/ModemEmulator.h"
#include "emulators/lib/Pty.h"
#include "emulators/lib/RadioEmulator.h"
#include "emulators/tests/RawLink.h"
#include "tests/support/AnotherUser.h"

namespace emulated_port_test {

using namespace emu;
using namespace std::chrono_literals;
using testsupport::AsAnotherUser;
using testsupport::PlainOpen;

namespace {

// A program holding the port as the serial layer opens it (lock and
// exclusive mode) until it is killed.
class Holder {
public:
    explicit Holder(const std::string& path) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::ioctl(fd, TIOCEXCL) == 0;
            const char answer = held ? 'h' : 'x';
            if (::write(fds[1], &answer, 1) != 1 || !held) ::_exit(1);
            for (;;) ::pause();
        }
        ::close(fds[1]);
        char answer = 0;
        pollfd p{fds[0], POLLIN, 0};
        if (pid_ > 0 && ::poll(&p, 1, 10000) == 1 && ::read(fds[0], &answer, 1) == 1) holding_ = answer == 'h';
        ::close(fds[0]);
    }
    ~Holder() { Kill(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    bool Holding() const { return holding_; }
    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool holding_ = false;
};

// Anyone may open the terminal, so that only its being held can refuse them.
void OpenToAll(const std::string& slave) { ASSERT_EQ(::chmod(slave.c_str(), 0666), 0); }

std::string OpenAsAnotherUser(const std::string& slave) {
    auto seen = AsAnotherUser([&] { return PlainOpen(slave); });
    return seen ? *seen : "no other user";
}

// A pseudo-terminal of the test's own, without a link, whose closes are
// watched.
void OpenWatched(Pty& pty) {
    std::string error;
    ASSERT_TRUE(pty.Open("", &error)) << error;
    ASSERT_GE(pty.Closes(), 0);
}

// The pseudo-terminal's close news, once there (within 10 s).
bool Closed(Pty& pty) {
    pollfd p{pty.Closes(), POLLIN, 0};
    return ::poll(&p, 1, 10000) == 1 && pty.TakeCloses();
}

// A port held exclusively by a program that is killed: refused to others
// while it lives, free for them once it is dead. The emulator's line thread
// frees it when it hears of the close, so the other program tries for a
// while, as a user would start it again.
void FreeOnceItsHolderDies(const std::string& slave) {
    OpenToAll(slave);
    if (!AsAnotherUser([] { return std::string(); })) GTEST_SKIP() << "no unprivileged identity to open the port with";
    Holder holder(slave);
    ASSERT_TRUE(holder.Holding());
    EXPECT_EQ(OpenAsAnotherUser(slave), "EBUSY");
    holder.Kill();
    std::string seen;
    const auto end = std::chrono::steady_clock::now() + 10s;
    while ((seen = OpenAsAnotherUser(slave)) != "opened" && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(seen, "opened");
}

} // namespace

// The pseudo-terminal on its own, driven by the test: exclusive mode ends
// with the last close, not with a close while another program still holds
// the port, and the line carries bytes as before.
TEST(EmulatedPort, ExclusiveUntilTheLastClose) {
    Pty pty;
    ASSERT_NO_FATAL_FAILURE(OpenWatched(pty));
    const std::string slave = pty.SlavePath();
    OpenToAll(slave);
    const std::string first = OpenAsAnotherUser(slave);
    if (first == "no other user") GTEST_SKIP() << "no unprivileged identity to open the port with";
    EXPECT_EQ(first, "opened");
    EXPECT_TRUE(Closed(pty)); // its close

    Holder holder(slave);
    ASSERT_TRUE(holder.Holding());
    EXPECT_EQ(OpenAsAnotherUser(slave), "EBUSY");
    if (::geteuid() == 0) {
        // Root comes in all the same and goes again: the holder still holds.
        const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        ::close(fd);
        EXPECT_TRUE(Closed(pty));
        EXPECT_EQ(OpenAsAnotherUser(slave), "EBUSY");
    }
    holder.Kill();
    EXPECT_TRUE(Closed(pty));
    EXPECT_EQ(OpenAsAnotherUser(slave), "opened");

    // The line is whole: bytes go both ways.
    rawlink::RawLink line(slave);
    ASSERT_TRUE(line.Open());
    const uint8_t ping = 0x55;
    ASSERT_EQ(::write(pty.Master(), &ping, 1), 1);
    EXPECT_EQ(line.Read(1), rawlink::Bytes{0x55});
    line.Write({0xAA});
    pollfd p{pty.Master(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1);
    uint8_t got = 0;
    EXPECT_EQ(::read(pty.Master(), &got, 1), 1);
    EXPECT_EQ(got, 0xAA);
}

// A program that lets go of the port in the very moment the release after
// another program's close has found it still held: that close is news too,
// and the release that follows it leaves the port free.
TEST(EmulatedPort, ACloseWhileThePortIsReleasedIsNotLost) {
    Pty pty;
    ASSERT_NO_FATAL_FAILURE(OpenWatched(pty));
    const std::string slave = pty.SlavePath();
    const int visitor = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    int holder = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(visitor, 0);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::ioctl(holder, TIOCEXCL), 0);
    pty.SetReleaseProbe([&] {
        if (holder < 0) return;
        ::close(holder);
        holder = -1;
    });
    // The visitor goes; the holder goes while the port is being released.
    ::close(visitor);
    ASSERT_TRUE(Closed(pty));
    ASSERT_EQ(holder, -1);
    EXPECT_TRUE(Closed(pty)) << "the holder's close was lost";

    // Nobody holds the port: it is not exclusive.
    const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0) << "the port stays exclusive";
    int exclusive = 1;
    EXPECT_EQ(::ioctl(fd, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    ::close(fd);
}

// Each emulator's port, with the emulator's own line thread at work.
TEST(EmulatedPort, EachEmulatorsPortIsFreeOnceItsHolderDies) {
    {
        SCOPED_TRACE("logger emulator");
        LoggerEmulator logger;
        ASSERT_TRUE(logger.Start());
        FreeOnceItsHolderDies(logger.SlavePath());
        // And it answers whoever opens the port next.
        rawlink::RawLink line(logger.SlavePath());
        EXPECT_EQ(line.Exchange({0x0F}, 8).size(), 8u);
    }
    {
        SCOPED_TRACE("radio emulator");
        RadioEmulator radio;
        ASSERT_TRUE(radio.Start());
        FreeOnceItsHolderDies(radio.SlavePath());
    }
    {
        SCOPED_TRACE("modem emulator");
        ModemEmulator modem;
        ASSERT_TRUE(modem.Start());
        FreeOnceItsHolderDies(modem.SlavePath());
    }
}

}  // namespace emulated_port_test
