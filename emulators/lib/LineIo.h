#pragma once
// What the emulators that carry bytes between lines share on their line
// thread (the modem to its far end, the radio to its clients): raw lines
// opened without blocking, reads and writes of what each side takes now, the
// pipe that wakes the thread out of poll(), and poll's time-out.
#include <cerrno>
#include <optional>
#include <poll.h>
#include <vector>
#include <string>
#include <unistd.h>

#include "emulators/lib/Pty.h"

namespace emu {

// Opens a serial line (or another emulator's pseudo-terminal) raw and
// non-blocking; -1 with errno set when it cannot be opened.
int OpenRawLine(const std::string& path);

// Writes what the descriptor takes now; what went is taken off the front of
// buf, the rest stays. False when the line failed, not merely full.
template <class Buffer>
bool WriteSome(int fd, Buffer& buf) {
    while (fd >= 0 && !buf.empty()) {
        ssize_t n = ::write(fd, buf.data(), buf.size());
        if (n > 0) {
            buf.erase(buf.begin(), buf.begin() + n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return !(n < 0 && errno != EAGAIN);
    }
    return true;
}

// Appends what is there; false on an error (a raw terminal line with nothing
// waiting reads 0 bytes: that is no end of file; a hang-up shows in poll).
template <class Buffer>
bool ReadSome(int fd, Buffer& into) {
    unsigned char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            into.insert(into.end(), buf, buf + n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n == 0 || errno == EAGAIN;
    }
}

// The milliseconds poll() may wait until next (rounded up, never below 0);
// -1, for ever, without one.
int PollTimeout(std::optional<TimePoint> next);

// poll() of the lines until the time given (for ever without one), to the
// nanosecond, as a paced line needs; the descriptors' revents are filled in.
int PollLines(std::vector<pollfd>& fds, std::optional<TimePoint> until);

// A pipe whose read end a line thread polls, so that another thread can
// wake it (to stop it).
class WakePipe {
public:
    WakePipe() = default;
    ~WakePipe() { Close(); }
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;

    bool Open();
    void Close();
    int ReadEnd() const { return fds_[0]; }
    void Wake();  // from any thread
    void Drain(); // on the line thread, once poll has found the read end readable

private:
    int fds_[2] = {-1, -1};
};

} // namespace emu
