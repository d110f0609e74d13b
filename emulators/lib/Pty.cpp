#include "emulators/lib/Pty.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

namespace emu {

std::string CanonicalPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char* real = ::realpath(folder.c_str(), nullptr);
    if (!real) return path;
    std::string out = real;
    std::free(real);
    return (out == "/" ? "" : out) + "/" + name;
}

int ClaimPathName(const char* kind, const std::string& canonicalPath) {
    // FNV-1a of the path: the name stays short whatever the path's length.
    uint64_t hash = 14695981039346656037ULL;
    for (char c : canonicalPath) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    char name[64];
    const int length = std::snprintf(name, sizeof name, "tavimo-emulator-%s-%016llx", kind,
                                     static_cast<unsigned long long>(hash));
    if (length <= 0 || static_cast<size_t>(length) >= sizeof name) {
        errno = ENAMETOOLONG;
        return -1;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name, static_cast<size_t>(length)); // abstract: a 0 byte first
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<size_t>(length));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

bool PathNameHeld(const char* kind, const std::string& canonicalPath) {
    const int fd = ClaimPathName(kind, canonicalPath);
    if (fd >= 0) ::close(fd);
    return fd < 0 && errno == EADDRINUSE;
}

int ClaimLink(const std::string& linkPath) { return ClaimPathName("link", CanonicalPath(linkPath)); }

bool LinkHeld(const std::string& linkPath) { return PathNameHeld("link", CanonicalPath(linkPath)); }

std::string HeldLinkText(const std::string& linkPath) { return linkPath + " is the link of a running emulator"; }

Pty::~Pty() { Close(); }

bool Pty::Open(const std::string& linkPath, std::string* error) {
    Close();
    auto fail = [&](const std::string& what) {
        if (error) *error = what + ": " + std::strerror(errno);
        Close();
        return false;
    };
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) return fail("posix_openpt");
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return fail("grantpt/unlockpt");
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) != 0) return fail("ptsname");
    slave_ = name;
    slaveKeep_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slaveKeep_ < 0) return fail("open " + slave_);
    termios tio{};
    if (::tcgetattr(slaveKeep_, &tio) != 0) return fail("tcgetattr");
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(slaveKeep_, TCSANOW, &tio) != 0) return fail("tcsetattr");
    // Every close of the slave from now on, ours aside, is a program letting
    // go of its port. Without a watch the line works as before, but a port
    // left exclusive stays so.
    closes_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (closes_ >= 0 && ::inotify_add_watch(closes_, name, IN_CLOSE) < 0) {
        ::close(closes_);
        closes_ = -1;
    }

    if (!linkPath.empty()) {
        claim_ = ClaimLink(linkPath);
        if (claim_ < 0) {
            if (errno != EADDRINUSE) return fail("claim " + linkPath);
            if (error) *error = HeldLinkText(linkPath);
            Close();
            return false;
        }
        struct stat st{};
        if (::lstat(linkPath.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                errno = EEXIST;
                return fail("refusing to replace " + linkPath);
            }
            if (::unlink(linkPath.c_str()) != 0) return fail("unlink " + linkPath);
        }
        if (::symlink(slave_.c_str(), linkPath.c_str()) != 0) return fail("symlink " + linkPath);
        link_ = linkPath;
    }
    return true;
}

void Pty::Close() {
    if (!link_.empty()) {
        // Remove the link only while it still points at our slave.
        char target[256];
        ssize_t n = ::readlink(link_.c_str(), target, sizeof target - 1);
        if (n > 0) {
            target[n] = 0;
            if (slave_ == target) ::unlink(link_.c_str());
        }
        link_.clear();
    }
    if (claim_ >= 0) ::close(claim_);
    claim_ = -1;
    if (closes_ >= 0) ::close(closes_);
    if (slaveKeep_ >= 0) ::close(slaveKeep_);
    if (master_ >= 0) ::close(master_);
    closes_ = slaveKeep_ = master_ = -1;
    slave_.clear();
}

bool Pty::DrainCloses() {
    char events[4096];
    bool any = false;
    while (::read(closes_, events, sizeof events) > 0) any = true;
    return any;
}

bool Pty::TakeCloses() {
    if (closes_ < 0 || !DrainCloses()) return false;
    FreeOnLastClose();
    return true;
}

void Pty::FreeOnLastClose() {
    // (Our descriptor is missing only if another program took the port
    // exclusively in the moment ours was let go below: try again.)
    if (slaveKeep_ < 0) slaveKeep_ = ::open(slave_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    int exclusive = 0;
    if (slaveKeep_ < 0 || ::ioctl(slaveKeep_, TIOCGEXCL, &exclusive) != 0 || !exclusive) return;
    // Still held by another program? Our own descriptor hides that: without
    // it, the master sees a hang-up only when no one has the slave open. Let
    // go of it with the port not exclusive, so that we may open it again.
    ::ioctl(slaveKeep_, TIOCNXCL);
    ::close(slaveKeep_);
    // Our own close is no news. The notices go before the look, so that a
    // program that lets go of the port after it leaves news of its own,
    // and the next release finds the port free.
    DrainCloses();
    pollfd p{master_, POLLIN, 0};
    const bool held = ::poll(&p, 1, 0) >= 0 && !(p.revents & POLLHUP);
    if (releaseProbe_) releaseProbe_();
    slaveKeep_ = ::open(slave_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (held && slaveKeep_ >= 0) ::ioctl(slaveKeep_, TIOCEXCL);
}

void PacedLine::SetBaud(int baud) {
    baud_ = std::max(baud, 0);
    // Ten bits a byte: one start, eight data, one stop.
    byteTime_ = baud_ > 0 ? std::chrono::duration_cast<SteadyClock::duration>(std::chrono::nanoseconds(
                                10'000'000'000LL / baud_))
                          : SteadyClock::duration::zero();
}

void PacedLine::Received(std::span<const uint8_t> bytes, TimePoint now) {
    for (uint8_t b : bytes) {
        inLineFree_ = std::max(inLineFree_, now) + byteTime_;
        in_.push_back({b, inLineFree_});
    }
}

std::vector<PacedLine::Stamped> PacedLine::TakeArrivals(TimePoint now) {
    std::vector<Stamped> out;
    while (!in_.empty() && in_.front().at <= now) {
        out.push_back(in_.front());
        in_.pop_front();
    }
    return out;
}

std::vector<uint8_t> PacedLine::TakeArrived(TimePoint now) {
    std::vector<uint8_t> out;
    for (const auto& a : TakeArrivals(now)) out.push_back(a.byte);
    return out;
}

void PacedLine::Queue(std::span<const uint8_t> bytes, TimePoint notBefore) {
    for (uint8_t b : bytes) out_.push_back({b, notBefore});
}

std::vector<uint8_t> PacedLine::TakeDue(TimePoint now) {
    std::vector<uint8_t> out;
    // A UART sends what it was handed back to back at its rate: each byte
    // leaves a byte time after the later of the byte before it and the
    // moment it was queued, on a schedule fixed by those moments alone. A
    // thread that wakes late hands over every byte whose last bit is out by
    // then (on the line they already went), never one still to come.
    while (!out_.empty()) {
        const TimePoint done = std::max(outLineFree_, out_.front().at) + byteTime_;
        if (done > now) break;
        out.push_back(out_.front().byte);
        out_.pop_front();
        outLineFree_ = done;
    }
    return out;
}

bool PacedLine::StartsBurst() const { return baud_ > 0 && !out_.empty() && out_.front().at > outLineFree_; }

void PacedLine::PutBack(std::span<const uint8_t> bytes, TimePoint now) {
    for (size_t i = bytes.size(); i-- > 0;) out_.push_front({bytes[i], now});
}

TimePoint PacedLine::OutputFreeAt() const {
    TimePoint free = outLineFree_;
    for (const auto& b : out_) free = std::max(free, b.at) + byteTime_;
    return free;
}

std::optional<TimePoint> PacedLine::NextQueued() const {
    if (out_.empty()) return std::nullopt;
    return out_.front().at;
}

std::optional<TimePoint> PacedLine::NextArrival() const {
    if (in_.empty()) return std::nullopt;
    return in_.front().at;
}

std::optional<TimePoint> PacedLine::LastEvent() const {
    std::optional<TimePoint> t;
    if (!in_.empty()) t = in_.back().at;
    if (!out_.empty()) t = t ? std::max(*t, OutputFreeAt()) : OutputFreeAt();
    return t;
}

std::optional<TimePoint> PacedLine::NextWake(TimePoint now, bool outputBlocked) const {
    std::optional<TimePoint> next = outputBlocked ? NextArrival() : NextEvent();
    if (next && baud_ > 0) {
        next = std::max(*next, now + kPaceBatch);
        if (auto last = LastEvent()) next = std::min(*next, *last);
        // A reply's first byte is handed over on its time, not a batch late.
        if (!outputBlocked && StartsBurst()) next = std::min(*next, out_.front().at + byteTime_);
    }
    return next;
}

void PreciseTimers() {
    ::prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
    // A short time slice: the scheduler lets the thread run the moment it
    // wakes rather than after a busy neighbour's slice, so a byte goes on
    // the line when it is due. The thread runs only for moments; a kernel
    // that knows no slice of a thread's own refuses, and nothing changes.
    struct Attr {
        uint32_t size;
        uint32_t policy;
        uint64_t flags;
        int32_t nice;
        uint32_t priority;
        uint64_t runtime;
        uint64_t deadline;
        uint64_t period;
    } attr{};
    attr.size = sizeof attr;
    attr.policy = SCHED_OTHER;
    // A thread run with another policy (a real-time one) keeps it.
    if (::sched_getscheduler(0) != SCHED_OTHER) return;
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, 0); // this thread's
    if (errno != 0) return;
    attr.nice = nice;
    attr.runtime = 100'000; // ns: the shortest slice the kernel grants
    ::syscall(SYS_sched_setattr, 0, &attr, 0U);
}

std::optional<TimePoint> PacedLine::NextEvent() const {
    std::optional<TimePoint> t;
    if (!in_.empty()) t = in_.front().at;
    if (!out_.empty()) {
        const TimePoint due = std::max(outLineFree_, out_.front().at) + byteTime_;
        t = t ? std::min(*t, due) : due;
    }
    return t;
}

} // namespace emu
