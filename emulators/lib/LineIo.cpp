#include "emulators/lib/LineIo.h"

#include <algorithm>
#include <fcntl.h>
#include <termios.h>

namespace emu {

int OpenRawLine(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    termios tio{};
    if (::tcgetattr(fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        tio.c_cflag |= CLOCAL | CREAD;
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    return fd;
}

int PollTimeout(std::optional<TimePoint> next) {
    if (!next) return -1;
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(*next - SteadyClock::now()).count();
    return static_cast<int>(std::max<long long>(ms, 0));
}

int PollLines(std::vector<pollfd>& fds, std::optional<TimePoint> until) {
    timespec ts{};
    timespec* timeout = nullptr;
    if (until) {
        const auto left = std::max(*until - SteadyClock::now(), SteadyClock::duration::zero());
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        ts.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        timeout = &ts;
    }
    return ::ppoll(fds.data(), static_cast<nfds_t>(fds.size()), timeout, nullptr);
}

bool WakePipe::Open() { return ::pipe2(fds_, O_NONBLOCK | O_CLOEXEC) == 0; }

void WakePipe::Close() {
    for (int& fd : fds_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void WakePipe::Wake() {
    char b = 1;
    [[maybe_unused]] ssize_t n = ::write(fds_[1], &b, 1);
}

void WakePipe::Drain() {
    char drain[16];
    while (::read(fds_[0], drain, sizeof drain) > 0) {
    }
}

} // namespace emu
