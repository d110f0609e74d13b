#pragma once
// The far end of a serial line for the fuzz targets that drive the
// programs' own port: a pseudo-terminal whose slave side is COM9.
//
// A fuzz run interrupts the process with signals of its own (libFuzzer's
// time-out alarm comes every few seconds, installed without SA_RESTART),
// and a write to the master that a signal interrupts fails with EINTR
// before it moves a byte; a pseudo-terminal with no room says EAGAIN. Both
// are retried here, so what a target sees of the line depends on its input
// alone, never on when a signal or the kernel's worker came.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <span>
#include <string>

#include "platform/SerialPort.h"

namespace fuzzsupport {

class Line {
public:
    // Opens the master and names its slave COM9 in TAVIMO_COMPORTS; false
    // when the machine gives no pseudo-terminal.
    bool Open() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return false;
        const char* slave = ::ptsname(master_);
        if (!slave) return false;
        slave_ = slave;
        return ::setenv("TAVIMO_COMPORTS", ("COM9=" + slave_).c_str(), 1) == 0;
    }
    int Master() const { return master_; }
    const std::string& Slave() const { return slave_; }

    // Writes all the bytes into the line; false only when the line fails
    // (not for an interruption or a full buffer, which are waited out).
    bool Write(std::span<const uint8_t> bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) {
                pollfd p{master_, POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            return false;
        }
        return true;
    }

    // Writes the bytes and waits until the port holds all of them (and no
    // more): the bytes are all there before the code under test looks.
    bool Send(std::span<const uint8_t> bytes, platform::SerialPort& port) {
        if (!Write(bytes)) return false;
        const int want = static_cast<int>(bytes.size());
        while (port.BytesWaiting() < want) {
            pollfd p{port.Fd(), POLLIN, 0};
            ::poll(&p, 1, 100);
        }
        return port.BytesWaiting() == want;
    }

    // Takes what the port wrote to the line off the master: up to max bytes
    // (all there are when max < 0).
    std::string Drain(long max = -1) {
        std::string got;
        char tmp[4096];
        while (max < 0 || static_cast<long>(got.size()) < max) {
            const size_t room = max < 0 ? sizeof tmp : std::min(sizeof tmp, static_cast<size_t>(max) - got.size());
            const ssize_t n = ::read(master_, tmp, room);
            if (n > 0) {
                got.append(tmp, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            break;
        }
        return got;
    }

private:
    int master_ = -1;
    std::string slave_;
};

} // namespace fuzzsupport
