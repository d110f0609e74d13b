#pragma once
// A model logger on a simulated line, in simulated time, for the history
// download's own exchange and waits: the port opened on the line, every wait
// moves the clock (gSimNow) on to the moment the line's bytes wake it or to
// its deadline. The logger answers the status with its record count and
// every page request it hears with the acknowledgement and the page at its
// position; the line paces the bytes at its rate, delays them by a modem's
// buffers and may hand them on in chunks, as a USB adapter does; a page
// request may meet one fault of the line's. For example:
//   SimulatedLoggerLine line(frames, records, 2, {{FaultKind::LostRequest}}, kChunkedLine);
//   const platform::SimulatedTime simulated(&SimNow, &SimulatedPump, MSComm1().port, line, kChunkedLine.baud);
//   // request 2 (0: the first page request) never reaches the logger
#include <algorithm>
#include <chrono>
#include <optional>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "logger/Frame.h"
#include "logger/Protocol.h"
#include "platform/Deadline.h"
#include "platform/SerialPort.h"
#include "platform/Ticks.h"

namespace testsupport {

using namespace std::chrono_literals;

inline platform::Clock::time_point gSimNow;
inline platform::Clock::time_point SimNow() { return gSimNow; }

// ---- The line's faults ----
// Twice: the frame again; TwiceWithAck: acknowledgement and frame again,
// as a link that repeats a whole transmission sends them.
// UnackedLate: the acknowledgement lost and the frame late. LateWithStray:
// the answer late and a lone byte on the line beside it. EmptyPage: the
// page of no records in place of the page at the position (which moves on
// as ever). Stall: the frame pauses after its first half, for `time`.
// NoEnd: the frame without its end byte.
enum class FaultKind {
    LostRequest,
    LostAck,
    Late,
    UnackedLate,
    ChangedByte,
    DroppedByte,
    CutShort,
    Stray,
    Twice,
    TwiceWithAck,
    Clean, // no fault: a clean exchange between faults spread apart
    LateWithStray,
    EmptyPage,
    Stall,
    NoEnd
};

struct LineFault {
    FaultKind kind = FaultKind::LostRequest;
    std::chrono::milliseconds time{0}; // Late, UnackedLate, LateWithStray: how late; Twice, TwiceWithAck: the
                                       // second sending after the first has left the line; Stray: after the
                                       // request
    uint8_t value = 0;                 // Stray, LateWithStray: the byte
    std::chrono::milliseconds strayTime{0}; // LateWithStray: the byte this long after the request
};

inline std::string FaultText(const LineFault& f) {
    char text[48];
    switch (f.kind) {
    case FaultKind::Clean: return "clean";
    case FaultKind::LostRequest: return "lost";
    case FaultKind::LostAck: return "noack";
    case FaultKind::Late: std::snprintf(text, sizeof text, "late %lldms", static_cast<long long>(f.time.count())); return text;
    case FaultKind::UnackedLate:
        std::snprintf(text, sizeof text, "noack, late %lldms", static_cast<long long>(f.time.count()));
        return text;
    case FaultKind::ChangedByte: return "changed";
    case FaultKind::DroppedByte: return "dropped";
    case FaultKind::CutShort: return "cut";
    case FaultKind::Stray:
        std::snprintf(text, sizeof text, "stray %02X/%lldms", f.value, static_cast<long long>(f.time.count()));
        return text;
    case FaultKind::Twice: std::snprintf(text, sizeof text, "twice +%lldms", static_cast<long long>(f.time.count())); return text;
    case FaultKind::TwiceWithAck:
        std::snprintf(text, sizeof text, "twice with its acknowledgement +%lldms", static_cast<long long>(f.time.count()));
        return text;
    case FaultKind::LateWithStray:
        std::snprintf(text, sizeof text, "late %lldms, stray %02X/%lldms", static_cast<long long>(f.time.count()),
                      f.value, static_cast<long long>(f.strayTime.count()));
        return text;
    case FaultKind::EmptyPage: return "empty page";
    case FaultKind::Stall: std::snprintf(text, sizeof text, "stall %lldms", static_cast<long long>(f.time.count())); return text;
    case FaultKind::NoEnd: return "no end";
    }
    return "?";
}

// ---- How the line and the logger take their time ----
struct Timing {
    const char* name;
    int timeoutTicks;                     // the reply time-out the windows set
    int baud;                             // the port's rate
    std::chrono::milliseconds latency;    // each way (a modem's buffers)
    std::chrono::milliseconds turnaround; // the logger takes up a request
    int lineBaud = 0;                     // the rate the bytes really cross at, when not the port's
    // Bytes handed on only at the end of each such stretch of time (a USB
    // adapter's latency timer); zero: as they arrive.
    std::chrono::milliseconds chunk{0};
    // The logger answers a request heard while it still sends the moment
    // its line is free, not a turnaround after.
    bool backToBack = false;
};
inline const Timing kDirect{"direct line", 10, 9600, 0ms, 20ms};
inline const Timing kModem{"modem", 4, 9600, 40ms, 20ms};
// A logger that reads its flash before each answer: the answer after a late
// one comes well after it.
inline const Timing kSlowLogger{"direct line, logger slow to answer", 10, 9600, 0ms, 300ms};
// A line faster than its rate (a USB port or a pseudo-terminal that ignores
// it), with a logger quick to answer: every answer begins before the
// request could have crossed a line at the port's rate.
inline const Timing kFastLine{"line faster than its rate", 10, 9600, 0ms, 1ms, 1'000'000};
// A direct line whose adapter hands bytes on in 16 ms chunks.
inline const Timing kChunkedLine{"line handing bytes on in 16 ms chunks", 10, 9600, 0ms, 20ms, 0, 16ms};

inline Timing WithTurnaround(Timing t, std::chrono::milliseconds turnaround) {
    t.turnaround = turnaround;
    return t;
}

// ---- The model logger and its line ----
// It keeps a page position and answers every request it hears, in order,
// a turnaround after the request came or after its answer before left the
// line (Timing::backToBack: the moment it left), with the acknowledgement
// and the page at the position. SimulatedPump waits on the line made last,
// while it lives.
class SimulatedLoggerLine : public platform::PortLine {
public:
    using Clock = platform::Clock;

    // frames (kept by reference): each page's frame, then an empty page's
    // for past the last; faults: those the page requests meet from request
    // `first` on (0: the download's first request, retries counted), one
    // each.
    SimulatedLoggerLine(const std::vector<std::vector<uint8_t>>& frames, long records, int first,
                        std::vector<LineFault> faults, const Timing& timing)
        : frames_(frames), records_(records), first_(first), faults_(std::move(faults)), timing_(timing),
          byteTime_(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(10)) /
                    (timing.lineBaud > 0 ? timing.lineBaud : timing.baud)) {
        current_ = this;
        // The bytes of the last line made, their room kept: a property test
        // makes one line a download, thousands of times.
        wire_.swap(SpareWire());
        wire_.Clear();
    }
    virtual ~SimulatedLoggerLine() {
        if (current_ == this) current_ = nullptr;
        if (wire_.Capacity() > SpareWire().Capacity()) wire_.swap(SpareWire());
    }
    SimulatedLoggerLine(const SimulatedLoggerLine&) = delete;
    SimulatedLoggerLine& operator=(const SimulatedLoggerLine&) = delete;

    // The line the pump waits on (nullptr: none lives).
    static SimulatedLoggerLine* Current() { return current_; }

    void Arrived(std::vector<uint8_t>& into) override {
        // Most calls (a wait's every look at the port) find nothing new.
        if (next_ == wire_.at.size() || wire_.at[next_] > gSimNow) return;
        size_t end = next_ + 1;
        while (end < wire_.at.size() && wire_.at[end] <= gSimNow) ++end;
        into.insert(into.end(), wire_.bytes.begin() + static_cast<std::ptrdiff_t>(next_),
                    wire_.bytes.begin() + static_cast<std::ptrdiff_t>(end));
        next_ = end;
    }
    void Sent(std::span<const uint8_t> bytes) override {
        const frame::Decoded d = frame::Decode(bytes);
        const auto heard = gSimNow + static_cast<long>(bytes.size()) * byteTime_ + timing_.latency;
        // The status: the logger's own record count, on a clean line.
        if (d.error == frame::DecodeError::None && d.payload.size() == 1 && d.payload[0] == protocol::kCmdStatus) {
            std::vector<uint8_t> answer{protocol::kReplyAck};
            const std::vector<uint8_t> payload{static_cast<uint8_t>(records_ & 0xFF),
                                               static_cast<uint8_t>(records_ >> 8 & 0xFF),
                                               static_cast<uint8_t>(records_ >> 16 & 0xFF), 0x80, 0};
            const auto status = frame::Encode(payload);
            answer.insert(answer.end(), status.begin(), status.end());
            Put(heard + timing_.turnaround, answer, Pause());
            return;
        }
        const bool read = d.error == frame::DecodeError::None && d.payload.size() == 5 &&
                          d.payload[0] == protocol::kCmdReadMemory;
        // A logger that does not read by address refuses every 08 with a
        // byte other than the acknowledgement, at once; it counts no request.
        if (read && !readsByAddress_) {
            if (!refusesSilently_) Put(heard + timing_.turnaround, {kRefusal});
            return;
        }
        const int request = requests_++;
        if (d.error == frame::DecodeError::None && d.payload.size() == 2 && d.payload[0] == protocol::kCmdHistoryPage)
            sentAt_.push_back({gSimNow, d.payload[1]});
        if (!read && (d.error != frame::DecodeError::None || d.payload.size() != 2 ||
                      d.payload[0] != protocol::kCmdHistoryPage))
            return;
        PageRequestHeard(request);
        const LineFault* fault = FaultAt(request);
        if (fault && fault->kind == FaultKind::Stray) Put(heard + fault->time, {fault->value});
        if (fault && fault->kind == FaultKind::LostRequest) return;
        std::vector<uint8_t> readFrame;
        if (read) {
            ++reads_;
            readFrame = MemoryRead(d.payload);
        } else if (d.payload[1] == 0) {
            position_ = 0;
        } else if (d.payload[1] == 1) {
            ++position_;
        }
        const bool empty = fault && fault->kind == FaultKind::EmptyPage;
        const std::vector<uint8_t>& frameBytes =
            read ? readFrame : position_ < frames_.size() && !empty ? frames_[position_] : frames_.back();
        // The acknowledgement and the frame as sent, in the room of the
        // answers before.
        std::vector<uint8_t>& answer = answer_;
        answer.clear();
        if (!fault || (fault->kind != FaultKind::LostAck && fault->kind != FaultKind::UnackedLate))
            answer.push_back(protocol::kReplyAck);
        const size_t sent = answer.size(); // where the frame begins
        answer.insert(answer.end(), frameBytes.begin(), frameBytes.end());
        if (fault && fault->kind == FaultKind::ChangedByte) answer[sent + 100] ^= 0x01;
        if (fault && fault->kind == FaultKind::DroppedByte) answer.erase(answer.begin() + static_cast<std::ptrdiff_t>(sent + 100));
        if (fault && fault->kind == FaultKind::CutShort) answer.resize(sent + (answer.size() - sent) / 2);
        if (fault && fault->kind == FaultKind::NoEnd) answer.pop_back();
        // A stalled frame: its second half waits on the logger's side.
        std::vector<uint8_t> stalled;
        if (fault && fault->kind == FaultKind::Stall) {
            const size_t half = sent + (answer.size() - sent) / 2;
            stalled.assign(answer.begin() + static_cast<std::ptrdiff_t>(half), answer.end());
            answer.resize(half);
        }
        const bool lateWithStray = fault && fault->kind == FaultKind::LateWithStray;
        const std::chrono::milliseconds late =
            fault && (fault->kind == FaultKind::Late || fault->kind == FaultKind::UnackedLate || lateWithStray)
                ? fault->time
                : 0ms;
        // A lone byte beside the late answer goes on the line in its turn:
        // before the answer (which then comes no sooner, and no later, than
        // it would have), or after it.
        const bool strayFirst = lateWithStray && fault->strayTime <= timing_.turnaround + late;
        Clock::time_point strayEnd{};
        if (strayFirst) {
            const auto free = lineFree_;
            strayEnd = Put(heard + fault->strayTime, {fault->value});
            lineFree_ = free;
        }
        auto end = Put(std::max(heard + timing_.turnaround + late, strayEnd), answer, Pause());
        if (!stalled.empty()) end = Put(end + fault->time, stalled);
        if (lateWithStray && !strayFirst) Put(heard + fault->strayTime, {fault->value});
        if (fault && (fault->kind == FaultKind::Twice || fault->kind == FaultKind::TwiceWithAck)) {
            const size_t first = wire_.at.size();
            Put(end + fault->time, fault->kind == FaultKind::Twice ? frameBytes : answer);
            copies_.push_back(wire_.at[first]);
        }
    }

    // The logger reads its memory by address (command 08): history page k,
    // the record area of frames[k], at memory page 8 + k; past the history
    // the memory reads 0xFF. firstPageDiffers: page 8 by address differs
    // from the first page of 0D in one byte. Off (at first): it refuses every
    // 08.
    void ReadsByAddress(bool on, bool firstPageDiffers = false) {
        readsByAddress_ = on;
        firstPageDiffers_ = firstPageDiffers;
    }
    // A logger that does not read by address and leaves each 08 unanswered
    // (the download's tries then end at their time-outs, on the tick)
    // rather than refusing it at once.
    void RefusesReadsSilently() { refusesSilently_ = true; }
    // The 08 requests the logger heard.
    int Reads() const { return reads_; }
    // The requests the logger heard (lost ones too), the status apart.
    int RequestsHeard() const { return requests_; }
    // When the download sent its first page request (0D); none yet: empty.
    std::optional<Clock::time_point> FirstPageRequestAt() const {
        if (sentAt_.empty()) return std::nullopt;
        return sentAt_.front().first;
    }

    // The x of the page request the download had sent last when the first
    // byte of the first answer sent again came (-1: none came before `end`,
    // the download's end, or it came before any request).
    int CopyCameAfterX(Clock::time_point end) const {
        if (copies_.empty() || copies_.front() >= end) return -1;
        int x = -1;
        for (const auto& [at, sentX] : sentAt_)
            if (at < copies_.front()) x = sentX;
        return x;
    }

    void SetWakeCount(int count) override { wakeCount_ = static_cast<size_t>(count); }

    // The moment a wait for bytes wakes: when as many bytes as it waits for
    // have arrived after those handed on, and at least one after now.
    Clock::time_point NextWake(Clock::time_point now) const {
        // The line's bytes are in the order of their times.
        const std::vector<Clock::time_point>& at = wire_.at;
        // Mostly the next byte is still to come: the search ends there.
        const auto after = next_ < at.size() && at[next_] > now
                               ? at.begin() + static_cast<std::ptrdiff_t>(next_)
                               : std::upper_bound(at.begin() + static_cast<std::ptrdiff_t>(next_), at.end(), now);
        if (after == at.end()) return Clock::time_point::max();
        const size_t woken = std::max(static_cast<size_t>(after - at.begin()), next_ + wakeCount_ - 1);
        return woken < at.size() ? at[woken] : at.back();
    }

protected:
    // Page request `request` (0: the first) has reached the logger, before
    // its fault and its answer go on the line.
    virtual void PageRequestHeard(int request) { static_cast<void>(request); }

    // The record count the logger's status answers from now on (a logger
    // that has logged more).
    void SetRecordCount(long records) { records_ = records; }
    // When the line hands on a byte that arrived at `at`: at once, or at
    // the end of its chunk.
    Clock::time_point HandedOn(Clock::time_point at) const {
        if (timing_.chunk == 0ms) return at;
        const auto chunk = std::chrono::duration_cast<Clock::duration>(timing_.chunk);
        const auto since = at.time_since_epoch();
        return Clock::time_point((since + chunk - Clock::duration(1)) / chunk * chunk);
    }
    const Timing& LineTiming() const { return timing_; }
    Clock::duration ByteTime() const { return byteTime_; }
    // A byte handed on at `at`, not before any already on the line.
    void Hand(Clock::time_point at, uint8_t byte) {
        wire_.at.push_back(at);
        wire_.bytes.push_back(byte);
    }

private:
    // The line's bytes in order, each with the moment it is handed on (at[k]
    // for bytes[k]), kept apart so that bytes go on and come off the line
    // as a block.
    struct Wire {
        std::vector<Clock::time_point> at;
        std::vector<uint8_t> bytes;
        void Clear() {
            at.clear();
            bytes.clear();
        }
        size_t Capacity() const { return at.capacity(); }
        void swap(Wire& o) noexcept {
            at.swap(o.at);
            bytes.swap(o.bytes);
        }
    };
    // How long after its last answer has left the line the logger begins
    // the next.
    Clock::duration Pause() const {
        return timing_.backToBack ? Clock::duration::zero() : Clock::duration(timing_.turnaround);
    }
    // The answer frame of an 08 request: the address echo and the bytes.
    std::vector<uint8_t> MemoryRead(const std::vector<uint8_t>& request) const {
        const long address = request[1] | request[2] << 8 | request[3] << 16;
        std::vector<uint8_t> payload(request.begin() + 1, request.begin() + 4);
        long decodedPage = -1;
        frame::Decoded page;
        for (long a = address; a < address + request[4]; ++a) {
            const long k = a / protocol::kAddressesPerPage - 8, at = a % protocol::kAddressesPerPage;
            uint8_t b = 0xFF;
            if (k >= 0 && k + 1 < static_cast<long>(frames_.size()) && at < 240) {
                if (decodedPage != k) page = frame::Decode(frames_[static_cast<size_t>(k)]);
                decodedPage = k;
                b = page.payload[static_cast<size_t>(1 + at)];
                if (k == 0 && at == 0 && firstPageDiffers_) b ^= 0x01;
            }
            payload.push_back(b);
        }
        return frame::Encode(payload);
    }
    const LineFault* FaultAt(int request) const {
        const int k = request - first_;
        return k >= 0 && k < static_cast<int>(faults_.size()) ? &faults_[static_cast<size_t>(k)] : nullptr;
    }
    // Puts bytes on the logger's line from `ready` on, `after` behind what
    // it sends already; returns when the last leaves it.
    Clock::time_point Put(Clock::time_point ready, const std::vector<uint8_t>& bytes,
                          Clock::duration after = Clock::duration::zero()) {
        auto at = std::max(ready, lineFree_ + after);
        const size_t from = wire_.at.size();
        wire_.at.resize(from + bytes.size());
        const std::span<Clock::time_point> times(wire_.at.data() + from, bytes.size());
        const bool chunked = timing_.chunk != 0ms;
        for (Clock::time_point& t : times) {
            at += byteTime_;
            t = chunked ? HandedOn(at + timing_.latency) : at + timing_.latency;
        }
        wire_.bytes.insert(wire_.bytes.end(), bytes.begin(), bytes.end());
        lineFree_ = at;
        return at;
    }

    static Wire& SpareWire() {
        static Wire spare;
        return spare;
    }

    static constexpr uint8_t kRefusal = 0x15;
    inline static SimulatedLoggerLine* current_ = nullptr;

    const std::vector<std::vector<uint8_t>>& frames_;
    long records_;
    int first_;
    std::vector<LineFault> faults_;
    Timing timing_;
    Clock::duration byteTime_;
    Wire wire_;
    size_t next_ = 0;
    size_t wakeCount_ = 1;
    Clock::time_point lineFree_{};
    int requests_ = 0;
    size_t position_ = 0;
    bool readsByAddress_ = false;
    bool refusesSilently_ = false;
    bool firstPageDiffers_ = false;
    int reads_ = 0;
    std::vector<uint8_t> answer_; // the answer to the request heard last
    std::vector<std::pair<Clock::time_point, uint8_t>> sentAt_; // each page request: when, its x
    std::vector<Clock::time_point> copies_;                     // each answer sent again: its first byte
};

// What the event queue does at a moment of simulated time (a button the
// user presses): run by the wait under way when the clock reaches it, once.
struct SimulatedEvent {
    platform::Clock::time_point at = platform::Clock::time_point::max();
    std::function<void()> run;
};
inline SimulatedEvent gSimEvent;

// Every wait of the download: the clock moves on to the deadline or, for a
// wait that takes input, to the moment the line's bytes wake it, or to the
// event's moment, whichever comes first.
inline bool SimulatedPump(platform::FunctionRef<bool()> done, const platform::Deadline& deadline,
                          platform::FunctionRef<bool()> onReadable) {
    for (;;) {
        if (gSimEvent.run && gSimNow >= gSimEvent.at) {
            const auto run = std::exchange(gSimEvent, {}).run;
            run();
        }
        if (done()) return true;
        if (platform::WaitsAborted() || gSimNow >= deadline.When()) return done();
        const auto next = std::min(deadline.When(), gSimEvent.run ? gSimEvent.at : deadline.When());
        if (!onReadable) {
            gSimNow = next;
            continue;
        }
        gSimNow = std::min(next, SimulatedLoggerLine::Current()->NextWake(gSimNow));
        onReadable();
    }
}

} // namespace testsupport
