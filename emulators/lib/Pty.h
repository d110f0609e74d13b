#pragma once
// What every emulator needs for its line: a pseudo-terminal whose slave side
// the programs open as their serial port, and the pacing of bytes at a real
// line rate (10 bits a byte) in both directions.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace emu {

using SteadyClock = std::chrono::steady_clock;
using TimePoint = SteadyClock::time_point;

// A pseudo-terminal in raw mode. The emulator keeps a slave descriptor of
// its own open, so the master never sees a hang-up while no program has the
// port open, and the line settings stay raw between programs.
// Like a serial port, the port is free again on its last close: a program
// that held it in exclusive mode (TIOCEXCL) and died (killed, crashed) does
// not leave every later program refused with "port in use". The line thread
// polls Closes() and calls TakeCloses() when it is readable.
class Pty {
public:
    Pty() = default;
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // Creates the pair (master non-blocking); with a link path, links it to
    // the slave (an existing symbolic link there is replaced, anything else
    // is refused, and so is a link that a running emulator holds).
    bool Open(const std::string& linkPath, std::string* error);
    void Close(); // removes the link it made

    int Master() const { return master_; }
    // Readable (POLLIN) when a program has closed the slave; -1 when closes
    // cannot be watched (no inotify instance left).
    int Closes() const { return closes_; }
    // Takes the news of closes: true when a program closed the slave since
    // the last call. On the last close, the exclusive mode its program left
    // is cleared; while another program still holds the port, it stays.
    bool TakeCloses();
    const std::string& SlavePath() const { return slave_; }

    // For tests: runs in the release on a last close, once it is known
    // whether another program still holds the port and before that is acted
    // on, so that a test can close the port in that moment.
    void SetReleaseProbe(std::function<void()> probe) { releaseProbe_ = std::move(probe); }

private:
    void FreeOnLastClose();
    bool DrainCloses(); // true when there was news

    int master_ = -1;
    int slaveKeep_ = -1;
    int closes_ = -1; // inotify: closes of the slave
    int claim_ = -1;  // our hold on the link path (ClaimLink)
    std::string slave_;
    std::string link_;
    std::function<void()> releaseProbe_;
};

// While an emulator has its link at a path, it holds a name of its own
// derived from that path (an abstract local socket), which goes with the
// process however it ends: a link whose name nobody holds is the stale
// link of an emulator that died. ClaimLink takes the name and returns the
// descriptor that holds it, or -1 (errno EADDRINUSE: a running emulator
// holds the link). LinkHeld only looks.
int ClaimLink(const std::string& linkPath);
bool LinkHeld(const std::string& linkPath);

// The hold itself, on a path of some kind ("link", "memory"): the name is
// derived from the kind and the path, which the caller has made canonical
// (every way of naming one thing gives one path). PathNameHeld only looks.
int ClaimPathName(const char* kind, const std::string& canonicalPath);
bool PathNameHeld(const char* kind, const std::string& canonicalPath);
// The path with its folder made absolute and free of links (the last name
// as it is); a folder that cannot be resolved leaves the path as given.
std::string CanonicalPath(const std::string& path);
// "PATH is the link of a running emulator".
std::string HeldLinkText(const std::string& linkPath);

// A paced line's thread hands bytes over about this often rather than waking
// for each byte: what a UART's receive FIFO gathers before it interrupts (a
// 16550 at its 14-byte trigger level and 115200 baud: 1.2 ms) reaches a
// program at once too.
inline constexpr std::chrono::microseconds kPaceBatch{500};

// Asks the kernel to wake the calling thread's timed waits when they are
// due rather than up to 50 us later, and to run it the moment it wakes
// (a short time slice), so a paced line keeps its rate on a busy machine.
void PreciseTimers();

// The timing of a serial line of a given baud rate, in both directions. With
// baud 0 the line is as fast as the pseudo-terminal.
//   Input: bytes read from the master are stamped with the time their last
//   bit would have arrived and handed on no earlier.
//   Output: bytes are handed to the master no earlier than the line would
//   have carried them, as a UART sends what it is handed: back to back, each
//   byte due one byte time after the later of the previous byte's due time
//   and the moment it was queued. The schedule is fixed when the bytes are
//   queued, not by the thread's wake-ups: one that wakes late hands over
//   every byte due by then in one go (a real line carried them meanwhile,
//   and a program that reads late finds them all in), so a late wake-up
//   delays bytes but never the ones after them, and the line keeps its rate.
class PacedLine {
public:
    void SetBaud(int baud);
    int Baud() const { return baud_; }
    SteadyClock::duration ByteTime() const { return byteTime_; }

    void Received(std::span<const uint8_t> bytes, TimePoint now);
    // A byte and its moment: in, when its last bit came in; out, the
    // earliest it may go.
    struct Stamped {
        uint8_t byte;
        TimePoint at;
    };
    // Bytes whose arrival time has come, in order.
    std::vector<uint8_t> TakeArrived(TimePoint now);
    // The same with each byte's arrival time: what a byte causes dates from
    // then, not from the moment the line's thread got round to it.
    std::vector<Stamped> TakeArrivals(TimePoint now);
    bool InputPending() const { return !in_.empty(); }

    void Queue(std::span<const uint8_t> bytes, TimePoint notBefore);
    // Bytes whose time on the line has come, in order.
    std::vector<uint8_t> TakeDue(TimePoint now);
    // Puts bytes that could not be written back in front, due at once.
    void PutBack(std::span<const uint8_t> bytes, TimePoint now);
    bool OutputPending() const { return !out_.empty(); }
    // When the last byte now queued will have left the line (the line idle:
    // when its last byte left).
    TimePoint OutputFreeAt() const;
    // The time the first queued byte may go, if any.
    std::optional<TimePoint> NextQueued() const;

    // When the next byte arrives or is due, if any.
    std::optional<TimePoint> NextEvent() const;
    std::optional<TimePoint> NextArrival() const;
    // When the last byte now queued arrives or has left, if any.
    std::optional<TimePoint> LastEvent() const;
    // When the line's thread should wake next: at the next byte (only an
    // arrival while the master takes no output), batched as kPaceBatch says
    // on a paced line, yet exactly when the last queued byte is in or out
    // and when a burst's first byte is out, so a request's end and a reply's
    // start and end are never late.
    std::optional<TimePoint> NextWake(TimePoint now, bool outputBlocked) const;

private:
    // The first byte queued goes on an idle line.
    bool StartsBurst() const;

    int baud_ = 0;
    SteadyClock::duration byteTime_{0};
    std::deque<Stamped> in_;
    // When the last byte in finished arriving, the last byte out finished
    // leaving: idle since ever at first.
    TimePoint inLineFree_ = TimePoint::min();
    std::deque<Stamped> out_; // at = not before
    TimePoint outLineFree_ = TimePoint::min();
};

} // namespace emu
