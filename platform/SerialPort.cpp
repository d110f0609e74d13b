/*
 * Opens a terminal device raw, locked and in exclusive mode, or attaches the port to a PortLine
 * peer in simulated time, and moves bytes between either one and callers through a single buffer.
 * Fill appends whatever the kernel or line holds to buf_. Readers take bytes from head_ onward
 * through Take, which shows them to the tap first. Write sends a block whole, waiting for room
 * when the output queue is full. Open calls Close first, and Close puts back the settings the line
 * had before, so a port can be opened again.
 */
#include "platform/SerialPort.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sched.h>
#include <termios.h>
#include <unistd.h>

#include "platform/Ticks.h"

// savedTermios_ and lineTermios_ are 64-byte arrays filled by memcpy, so a termios larger than
// that would overrun them; this stops such a build.
static_assert(sizeof(termios) <= 64, "termios save area too small");

namespace platform {

namespace {
// Shared by every port in the process, possibly from several threads; every access to gWritten
// holds this lock.
std::mutex gWrittenMutex;
// Keyed by realDevice_, so writes through different links to one device add to one count; only the
// device branch of Write adds here, never a line.
std::map<std::string, long> gWritten; // by real path
} // namespace

long SerialPort::BytesWrittenTo(const std::string& realPath) {
    std::lock_guard lk(gWrittenMutex);
    auto it = gWritten.find(realPath);
    // A device never written to reads as 0.
    return it == gWritten.end() ? 0 : it->second;
}

const char* PortErrorText(PortError e) {
    switch (e) {
    case PortError::None: return "no error";
    case PortError::NoDevice: return "no such port";
    case PortError::NoAccess: return "access denied";
    case PortError::InUse: return "port in use";
    case PortError::BadSettings: return "unsupported settings";
    case PortError::Io: return "input/output error";
    case PortError::Unsupported: return "not supported by this device";
    case PortError::NotOpen: return "port not open";
    }
    return "unknown";
}

// EWOULDBLOCK maps to InUse because a refused non-blocking flock reports it; any errno not listed
// becomes Io.
static PortError FromErrno(int e) {
    switch (e) {
    case ENOENT: case ENODEV: case ENXIO: return PortError::NoDevice;
    case EACCES: case EPERM: return PortError::NoAccess;
    case EBUSY: case EWOULDBLOCK: return PortError::InUse;
    case ENOTTY: case EINVAL: case ENOTSUP: return PortError::Unsupported;
    default: return PortError::Io;
    }
}

// Needs exactly four comma-separated parts: "9600,N,8" stops with n == 3, and "9600,N,8,1,x"
// returns false at the fourth comma. out is changed only on success.
bool ParseLineSettings(std::string_view text, LineSettings& out) {
    LineSettings s;
    std::string_view parts[4];
    int n = 0;
    while (n < 4) {
        auto comma = text.find(',');
        parts[n++] = text.substr(0, comma);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
        if (n == 4) return false;
    }
    if (n != 4) return false;
    auto num = [](std::string_view v, int& x) {
        auto r = std::from_chars(v.data(), v.data() + v.size(), x);
        // The whole part must be digits, so an empty part or " 8" with a space fails.
        return r.ec == std::errc() && r.ptr == v.data() + v.size();
    };
    if (!num(parts[0], s.baud) || parts[1].size() != 1 || !num(parts[2], s.dataBits) ||
        !num(parts[3], s.stopBits))
        return false;
    // Lowercase is accepted: "9600,e,7,1" gives parity 'E'.
    s.parity = static_cast<char>(std::toupper(static_cast<unsigned char>(parts[1][0])));
    if (s.parity != 'N' && s.parity != 'E' && s.parity != 'O') return false;
    if (s.dataBits < 5 || s.dataBits > 8 || (s.stopBits != 1 && s.stopBits != 2)) return false;
    out = s;
    return true;
}

static speed_t BaudConstant(int baud) {
    switch (baud) {
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    // Any rate not listed, such as 14400, gives 0, which Open reports as BadSettings.
    default: return 0;
    }
}

SerialPort::~SerialPort() { Close(); }

namespace {

std::atomic<bool>& TraceSwitch() {
    // Read once, on first use: any non-empty TAVIMO_TRACE other than "0" switches tracing on;
    // SetTrace can change it later. Relaxed ordering is enough for a lone flag.
    static std::atomic<bool> on = [] {
        const char* v = std::getenv("TAVIMO_TRACE");
        return v && *v && std::strcmp(v, "0") != 0;
    }();
    return on;
}

// The start of every trace line: the local time of day to the microsecond,
// the device and a mark.
std::string TraceHead(std::chrono::system_clock::time_point when, std::string_view device, char mark) {
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(when.time_since_epoch());
    auto micros = sinceEpoch.count() % 1000000;
    auto secs = sinceEpoch.count() / 1000000;
    // Division truncates toward zero: at -1.5 s the count is -1500000, giving micros -500000 and
    // secs -1, which this turns into micros 500000 and secs -2.
    if (micros < 0) { // before 1970: the second starts earlier
        micros += 1000000;
        --secs;
    }
    const std::time_t t = static_cast<std::time_t>(secs);
    std::tm local{};
    // If the time cannot be converted, the stamp reads 00:00:00.
    if (!::localtime_r(&t, &local)) local = std::tm{};
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%06lld", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<long long>(micros));
    std::string line = stamp;
    line += ' ';
    line += device;
    line += ' ';
    line += mark;
    return line;
}

} // namespace

bool SerialPort::TraceOn() { return TraceSwitch().load(std::memory_order_relaxed); }

void SerialPort::SetTrace(bool on) { TraceSwitch().store(on, std::memory_order_relaxed); }

std::string TraceLine(std::chrono::system_clock::time_point when, std::string_view device, char dir,
                      std::span<const uint8_t> bytes) {
    std::string line = TraceHead(when, device, dir);
    static const char kHex[] = "0123456789ABCDEF";
    for (uint8_t b : bytes) {
        line += ' ';
        // High nibble first, so 0x0C is written " 0C".
        line += kHex[b >> 4];
        line += kHex[b & 15];
    }
    return line;
}

std::string TraceNote(std::chrono::system_clock::time_point when, std::string_view device, std::string_view text) {
    std::string line = TraceHead(when, device, '!');
    line += ' ';
    line += text;
    return line;
}

void SerialPort::Trace(char dir, std::span<const uint8_t> bytes) const {
    // Nothing is printed for an empty block.
    if (!TraceOn() || bytes.empty()) return;
    const std::string line = TraceLine(std::chrono::system_clock::now(), device_, dir, bytes);
    std::fprintf(stderr, "%s\n", line.c_str());
}

std::string OpenFailureText(std::string_view portName, std::string_view device, PortError error) {
    std::string text(portName);
    // "COM9" with device "/dev/ttyUSB0" and InUse gives "COM9 (/dev/ttyUSB0) did not open: port in
    // use".
    text += device.empty() ? std::string(" (no device)") : " (" + std::string(device) + ")";
    text += " did not open: ";
    text += PortErrorText(error);
    return text;
}

void ReportOpenFailure(std::string_view portName, std::string_view device, PortError error) {
    const std::string text = OpenFailureText(portName, device, error);
    std::fprintf(stderr, "%s\n", text.c_str());
    if (SerialPort::TraceOn())
        std::fprintf(stderr, "%s\n", TraceNote(std::chrono::system_clock::now(), device, text).c_str());
}

PortError SerialPort::Open(const std::string& device, std::string_view settings) {
    Close();
    LineSettings ls;
    // Settings are checked before the device is touched, so bad settings never open, lock or
    // change it.
    if (!ParseLineSettings(settings, ls)) return PortError::BadSettings;
    speed_t speed = BaudConstant(ls.baud);
    if (speed == 0) return PortError::BadSettings;

    // Non-blocking so that neither the open nor any later read waits on the line.
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return FromErrno(errno);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int e = errno;
        ::close(fd);
        return e == EWOULDBLOCK ? PortError::InUse : FromErrno(e);
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        int e = errno;
        ::close(fd);
        // tcgetattr failing with ENOTTY means the path is not a terminal at all, reported as no
        // such port.
        return e == ENOTTY ? PortError::NoDevice : FromErrno(e);
    }
    // Exclusive mode as well: a program that opens the device without the
    // lock (a terminal program) is refused too, instead of sharing the line
    // and taking the logger's replies.
    if (::ioctl(fd, TIOCEXCL) != 0) {
        int e = errno;
        ::close(fd);
        return FromErrno(e);
    }
    // Copied before cfmakeraw alters tio, so Close can restore the line exactly as it was found.
    std::memcpy(savedTermios_, &tio, sizeof tio);
    saved_ = true;
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= ls.dataBits == 5 ? CS5 : ls.dataBits == 6 ? CS6 : ls.dataBits == 7 ? CS7 : CS8;
    // 'E' sets PARENB alone and 'O' adds PARODD.
    if (ls.parity != 'N') tio.c_cflag |= PARENB | (ls.parity == 'O' ? PARODD : 0);
    if (ls.stopBits == 2) tio.c_cflag |= CSTOPB;
    // VMIN 0 and VTIME 0: a read returns at once with whatever is queued, possibly nothing.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        int e = errno;
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        // The descriptor is gone, so there is nothing left for Close to restore.
        saved_ = false;
        return FromErrno(e);
    }
    std::memcpy(lineTermios_, &tio, sizeof tio);
    fd_ = fd;
    device_ = device;
    // Counts as 1 while VMIN is 0, as both make one byte readable, so a later SetWakeCount(1)
    // makes no call.
    wakeCount_ = 1;
    baud_ = ls.baud;
    bytesIn_ = bytesOut_ = 0;
    char real[PATH_MAX];
    // If the path cannot be resolved, the name as given keys the write count.
    realDevice_ = ::realpath(device.c_str(), real) ? std::string(real) : device;
    buf_.clear();
    head_ = 0;
    ::tcflush(fd_, TCIFLUSH);
    return PortError::None;
}

// No descriptor: fd_ stays -1 after Close and IsOpen holds through line_; Device() reads "line".
void SerialPort::OpenOn(PortLine& line, int baud) {
    Close();
    line_ = &line;
    device_ = realDevice_ = "line";
    baud_ = baud;
    wakeCount_ = 1;
    bytesIn_ = bytesOut_ = 0;
    buf_.clear();
    head_ = 0;
}

SimulatedTime::SimulatedTime(ClockSource clock, SimulatedPump pump) {
    SetClockSource(clock);
    SetSimulatedPump(pump);
}

SimulatedTime::SimulatedTime(ClockSource clock, SimulatedPump pump, SerialPort& port, PortLine& line, int baud)
    : SimulatedTime(clock, pump) {
    // Opened only after the clock and pump are in place, so the peer moves with the simulated
    // clock from the start.
    port.OpenOn(line, baud);
    port_ = &port;
}

SimulatedTime::~SimulatedTime() {
    // The port is closed while the simulated clock and pump are still set; they are cleared
    // afterwards.
    if (port_) port_->Close();
    SetSimulatedPump(nullptr);
    SetClockSource(nullptr);
}

void SerialPort::Close() {
    if (line_) {
        line_ = nullptr;
        buf_.clear();
        head_ = 0;
    }
    if (fd_ < 0) return;
    // The line's earlier settings are put back before exclusive mode is dropped and the descriptor
    // closed.
    if (saved_) {
        termios tio;
        std::memcpy(&tio, savedTermios_, sizeof tio);
        ::tcsetattr(fd_, TCSANOW, &tio);
    }
    ForgetDescriptor(fd_);
    // A pseudo-terminal outlives our descriptor while its other side is
    // open: let others open it again.
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
    saved_ = false;
    buf_.clear();
    head_ = 0;
}

bool SerialPort::Fill() {
    if (!IsOpen()) return false;
    // Once every buffered byte has been taken, the buffer starts over instead of growing;
    // otherwise new bytes are appended behind the untaken ones.
    if (head_ > 0 && head_ == buf_.size()) {
        buf_.clear();
        head_ = 0;
    }
    if (line_) {
        const size_t before = buf_.size();
        line_->Arrived(buf_);
        bytesIn_ += static_cast<long>(buf_.size() - before);
        return true;
    }
    uint8_t tmp[4096];
    for (;;) {
        ssize_t n = ::read(fd_, tmp, sizeof tmp);
        if (n > 0) {
            Trace('<', std::span<const uint8_t>(tmp, static_cast<size_t>(n)));
            bytesIn_ += n;
            buf_.insert(buf_.end(), tmp, tmp + n);
            // A short read means the kernel queue is empty; a full 4096-byte read may leave more,
            // so reading goes on.
            if (static_cast<size_t>(n) < sizeof tmp) return true;
            continue;
        }
        // EAGAIN just means nothing more is queued now; a read of 0 (hang-up) or any other error
        // returns false.
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
        return false; // end of file or an error (e.g. the device vanished)
    }
}

int SerialPort::BytesWaiting() {
    if (!IsOpen()) return 0;
    // Fill's result is ignored: whatever is already buffered still counts.
    Fill();
    return static_cast<int>(buf_.size() - head_);
}

bool SerialPort::HasWaiting(int count) {
    // Checks the buffer before the open state, so a buffer holding enough answers with no system
    // call.
    if (static_cast<int>(buf_.size() - head_) >= count) return true;
    if (!IsOpen()) return false;
    Fill();
    return static_cast<int>(buf_.size() - head_) >= count;
}

void SerialPort::Take(size_t n) {
    // Clamped, so Consume with a count larger than the buffer takes all of it and no more.
    n = std::min(n, buf_.size() - head_);
    if (tap_ && n > 0) tap_->Taken(std::span<const uint8_t>(buf_.data() + head_, n));
    head_ += n;
}

void SerialPort::Consume(size_t n) { Take(n); }

std::vector<uint8_t> SerialPort::Read(int max) {
    Fill();
    size_t avail = buf_.size() - head_;
    // max 0 gives an empty vector; any negative max takes everything.
    size_t n = max < 0 ? avail : std::min(avail, static_cast<size_t>(max));
    std::vector<uint8_t> out(buf_.begin() + static_cast<std::ptrdiff_t>(head_),
                             buf_.begin() + static_cast<std::ptrdiff_t>(head_ + n));
    Take(n);
    return out;
}

void SerialPort::Skip() {
    Fill();
    Take(buf_.size() - head_);
}

int SerialPort::ReadByte() {
    // The kernel is asked only when the buffer is empty; the result is 0 to 255, or -1.
    if (head_ == buf_.size()) Fill();
    if (head_ == buf_.size()) return -1;
    const uint8_t b = buf_[head_];
    Take(1);
    return b;
}

PortError SerialPort::Write(std::span<const uint8_t> bytes) {
    if (!IsOpen()) return PortError::NotOpen;
    Trace('>', bytes);
    // Shown before it goes: an answer to it can only come after.
    if (tap_) tap_->Written(bytes);
    if (line_) {
        line_->Sent(bytes);
        bytesOut_ += static_cast<long>(bytes.size());
        return PortError::None;
    }
    size_t done = 0;
    // Partial writes loop until every byte is sent; each chunk is counted as soon as it is
    // written, so an Io return can follow bytes already sent.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            bytesOut_ += n;
            std::lock_guard lk(gWrittenMutex);
            gWritten[realDevice_] += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            // Output queue full: wait until the line takes more.
            pollfd p{fd_, POLLOUT, 0};
            // If the queue takes nothing for one second, the write gives up with Io.
            if (::poll(&p, 1, 1000) <= 0) return PortError::Io;
            continue;
        }
        return FromErrno(errno);
    }
    // The kernel hands written bytes on to the line from a worker thread
    // that waits its turn on this processor: let it go first, so the bytes
    // are not held back while this thread goes on with other work.
    ::sched_yield();
    return PortError::None;
}

void SerialPort::DiscardInput() {
    if (!IsOpen()) return;
    // Either of these makes the bytes go through Take, so the tap sees them, rather than being
    // flushed.
    if (tap_ || line_) {
        // Read rather than flushed, so the tap sees what goes.
        Fill();
        Take(buf_.size() - head_);
        buf_.clear();
        head_ = 0;
        return;
    }
    ::tcflush(fd_, TCIFLUSH);
    // A pseudo-terminal may keep bytes that tcflush did not reach: drop them.
    uint8_t tmp[4096];
    // The descriptor is non-blocking, so this stops once nothing is left.
    while (::read(fd_, tmp, sizeof tmp) > 0) {
    }
    buf_.clear();
    head_ = 0;
}

void SerialPort::SetWakeCount(int count) {
    // VMIN is one byte wide; a larger count wakes early and the wait goes on.
    count = std::clamp(count, 1, 255);
    // The line always gets the count; the device is changed only when the count differs from the
    // current one.
    if (line_) line_->SetWakeCount(count);
    if (fd_ < 0 || count == wakeCount_) return;
    // The line's settings are the ones this port set (the device is ours
    // alone): only the wake count changes.
    termios tio;
    std::memcpy(&tio, lineTermios_, sizeof tio);
    // VMIN 0 and 1 both make a single byte readable.
    tio.c_cc[VMIN] = static_cast<cc_t>(count);
    tio.c_cc[VTIME] = 0;
    if (::tcsetattr(fd_, TCSANOW, &tio) == 0) {
        std::memcpy(lineTermios_, &tio, sizeof tio);
        // Recorded only on success, so a failed change is tried again by the next call with the
        // same count.
        wakeCount_ = count;
    }
}

PortError SerialPort::SetModemLine(int bit, bool on) {
    if (fd_ < 0) return PortError::NotOpen;
    int b = bit;
    // TIOCMBIS raises the given modem bits and TIOCMBIC lowers them.
    if (::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &b) != 0) return FromErrno(errno);
    return PortError::None;
}

PortError SerialPort::SetDtr(bool on) { return SetModemLine(TIOCM_DTR, on); }
PortError SerialPort::SetRts(bool on) { return SetModemLine(TIOCM_RTS, on); }

PortError SerialPort::SetHardwareHandshake(bool on) {
    if (fd_ < 0) return PortError::NotOpen;
    termios tio{};
    // Reads the settings back from the kernel, then keeps the result in lineTermios_ so that a
    // later SetWakeCount keeps the handshake setting.
    if (::tcgetattr(fd_, &tio) != 0) return FromErrno(errno);
    if (on) tio.c_cflag |= CRTSCTS;
    else tio.c_cflag &= ~CRTSCTS;
    if (::tcsetattr(fd_, TCSANOW, &tio) != 0) return FromErrno(errno);
    std::memcpy(lineTermios_, &tio, sizeof tio);
    return PortError::None;
}

bool SerialPort::WaitForBytes(int count, Deadline deadline) {
    if (!IsOpen()) return false;
    // The wait ends once HasWaiting(count) holds; Fill is handed over as the way to take bytes in,
    // and fd_ is -1 on a line.
    return PumpUntil([&] { return HasWaiting(count); }, deadline, fd_,
                     [this] { return Fill(); });
}

} // namespace platform
