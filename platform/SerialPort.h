#pragma once
// The serial port: one small interface over POSIX termios. This is the only
// place that knows errno; callers see a few kinds of failure.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Deadline.h"
#include "platform/Ticks.h"

namespace platform {

enum class PortError { None, NoDevice, NoAccess, InUse, BadSettings, Io, Unsupported, NotOpen };

const char* PortErrorText(PortError e);

// Why a port did not open, for a person: its name ("COM9"), its device path
// (empty when no device belongs to the name) and the reason.
std::string OpenFailureText(std::string_view portName, std::string_view device, PortError error);
// Writes OpenFailureText on standard error and, while tracing, in the byte
// trace. The windows show their own messages; this tells the reason.
void ReportOpenFailure(std::string_view portName, std::string_view device, PortError error);

// Line settings parsed from a settings text such as "9600,N,8,1".
struct LineSettings {
    int baud = 9600;
    char parity = 'N';
    int dataBits = 8;
    int stopBits = 1;
};
bool ParseLineSettings(std::string_view text, LineSettings& out);

// One line of the byte trace: the local time of day to the microsecond, the
// device, the direction ('<' in, '>' out) and the bytes in hexadecimal:
//   14:03:27.512084 /dev/ttyUSB0 > F8 02 0C ...
std::string TraceLine(std::chrono::system_clock::time_point when, std::string_view device, char dir,
                      std::span<const uint8_t> bytes);
// A note about the device in the trace, marked '!' in place of a direction:
//   14:03:27.512084 /dev/ttyUSB0 ! COM9 (/dev/ttyUSB0) did not open: port in use
std::string TraceNote(std::chrono::system_clock::time_point when, std::string_view device, std::string_view text);

// Sees the bytes of a port as they go: every byte the port hands to a
// reader or throws away, in the order the bytes came, and every block
// written. A download counts its peer's answers with it, whoever reads them.
class PortTap {
public:
    virtual void Taken(std::span<const uint8_t> bytes) = 0;
    virtual void Written(std::span<const uint8_t> bytes) = 0;

protected:
    ~PortTap() = default;
};

// A line in place of a device: a test's peer in simulated time, which
// hands on the bytes that have arrived by the time of the clock it sets.
class PortLine {
public:
    // Appends the bytes that have arrived and were not handed on before.
    virtual void Arrived(std::vector<uint8_t>& into) = 0;
    virtual void Sent(std::span<const uint8_t> bytes) = 0;
    // A wait for bytes wakes once count more have arrived (SetWakeCount).
    virtual void SetWakeCount(int count) = 0;

protected:
    ~PortLine() = default;
};

class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device non-blocking, not as controlling terminal, with an
    // exclusive lock and in exclusive mode (TIOCEXCL: the kernel refuses any
    // later open but a privileged one, whether the opener locks or not), and
    // configures it from a settings text. InUse when another program holds
    // the device by its lock or exclusively.
    PortError Open(const std::string& device, std::string_view settings);
    void Close();
    bool IsOpen() const { return fd_ >= 0 || line_ != nullptr; }
    int Fd() const { return fd_; }
    // The line rate it was opened with (bits a second).
    int Baud() const { return baud_; }
    const std::string& Device() const { return device_; }

    // Bytes waiting: the kernel's queue and our own buffer.
    int BytesWaiting();
    // True when at least count bytes are waiting; asks the kernel only when
    // our own buffer holds fewer, so byte-by-byte reads cost no system call.
    bool HasWaiting(int count = 1);
    // Takes what the kernel holds into our buffer; false on hang-up or error.
    bool Fill();
    // Reads up to max waiting bytes (all waiting when max < 0); never blocks.
    std::vector<uint8_t> Read(int max = -1);
    // Takes every waiting byte as Read() does (the tap sees them), without
    // copying them out: what was waiting is dropped.
    void Skip();
    // One waiting byte, or -1 when none waits.
    int ReadByte();
    // The bytes already taken in from the kernel, without asking it again,
    // and taking the first n of them off.
    std::span<const uint8_t> Buffered() const { return {buf_.data() + head_, buf_.size() - head_}; }
    void Consume(size_t n);
    // The descriptor reads as readable to poll() only once count bytes are
    // in the kernel's queue (VMIN of a terminal line), so a wait for many
    // bytes wakes once rather than for each; 1 is the usual. The reads stay
    // non-blocking and take what there is.
    void SetWakeCount(int count);
    PortError Write(std::span<const uint8_t> bytes);
    // Empties the kernel's queue and our own buffer. With a tap the bytes
    // are read and shown to it rather than flushed unseen.
    void DiscardInput();

    PortError SetDtr(bool on);
    PortError SetRts(bool on);
    PortError SetHardwareHandshake(bool on);

    // Waits (keeping the event queue running) until at least count bytes
    // are waiting or the deadline passes, or stop() holds.
    bool WaitForBytes(int count, Deadline deadline);

    // One tap at a time (nullptr: none); the caller keeps it alive while set.
    void SetTap(PortTap* tap) { tap_ = tap; }

    // Bytes that crossed the port since it was opened, each way.
    long BytesIn() const { return bytesIn_; }
    long BytesOut() const { return bytesOut_; }

    // Byte trace on stderr (TraceLine, TraceNote), switched on by
    // TAVIMO_TRACE=1 or SetTrace.
    static bool TraceOn();
    static void SetTrace(bool on);

    // Bytes that the ports of this process have written to a device, named
    // by its real path (symbolic links resolved), since the process began.
    static long BytesWrittenTo(const std::string& realPath);

private:
    PortError SetModemLine(int bit, bool on);
    void Trace(char dir, std::span<const uint8_t> bytes) const;
    // Takes n bytes off the front of the buffer, showing them to the tap.
    void Take(size_t n);

    int fd_ = -1;
    std::string device_;
    std::string realDevice_; // device_ with its links resolved
    std::vector<uint8_t> buf_;
    size_t head_ = 0;
    bool saved_ = false;
    unsigned char savedTermios_[64] = {};
    // The settings this port gave the line, kept so that a change of the
    // wake count is one call to the kernel rather than a read and a write.
    unsigned char lineTermios_[64] = {};
    int wakeCount_ = 1;
    int baud_ = 0;
    long bytesIn_ = 0;
    long bytesOut_ = 0;
    PortTap* tap_ = nullptr;
    PortLine* line_ = nullptr;

    friend class SimulatedTime;
    // Opens the port on a line instead of a device, at the given rate.
    void OpenOn(PortLine& line, int baud);
};

// Simulated time, switched on for as long as this lives: every wait reads
// clock and waits through pump (nullptr: the event queue and poll), and a
// port given is open on a line, a peer that moves with that clock, at baud.
// At its end the port is closed and the waits are back on the steady clock
// and the event queue.
class SimulatedTime {
public:
    explicit SimulatedTime(ClockSource clock, SimulatedPump pump = nullptr);
    SimulatedTime(ClockSource clock, SimulatedPump pump, SerialPort& port, PortLine& line, int baud);
    ~SimulatedTime();
    SimulatedTime(const SimulatedTime&) = delete;
    SimulatedTime& operator=(const SimulatedTime&) = delete;

private:
    SerialPort* port_ = nullptr;
};

} // namespace platform
