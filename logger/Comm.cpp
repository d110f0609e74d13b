#include "logger/Comm.h"

#include <algorithm>
#include <chrono>

#include "logger/Frame.h"
#include "logger/Protocol.h"
#include "platform/PortMap.h"
#include "platform/Ticks.h"

using namespace protocol;

int gTickCount = 0;
int gCommTimeout = 10;
int gModemTimeout = 4;
bool gErrorTrapping = true;

CommControl& MSComm1() {
    static CommControl control;
    return control;
}

void ClosePort() {
    auto& c = MSComm1();
    if (!c.port.IsOpen()) return;
    c.port.SetDtr(false); // a pseudo-terminal has no DTR: ignored
    c.port.Close();
}

int ReadByte(int ticks) {
    auto& port = MSComm1().port;
    if (!port.HasWaiting()) {
        WaitForInput(ticks, 1);
        if (!port.HasWaiting()) return -1;
    }
    return port.ReadByte();
}

long Crc16(const std::vector<uint8_t>& buffer, int first, int last) {
    if (first > last || first < 0) return 0;
    last = std::min(last, static_cast<int>(buffer.size()) - 1);
    if (first > last) return 0;
    return frame::Crc16(std::span<const uint8_t>(buffer.data() + first, static_cast<size_t>(last - first + 1)));
}

bool ReadMemoryExchange(std::vector<uint8_t>& data, int count, long address, int retries, bool* acknowledged) {
    if (acknowledged) *acknowledged = false;
    // A reply holds the address echo and the data in one frame of at most
    // 253 payload bytes: more than 242 data bytes cannot be framed.
    if (address < 0 || address >= (1L << 24) || count < 0 || count > 242) return false;
    const std::vector<uint8_t> request{kCmdReadMemory, static_cast<uint8_t>(address & 0xFF),
                                       static_cast<uint8_t>((address >> 8) & 0xFF),
                                       static_cast<uint8_t>((address >> 16) & 0xFF), static_cast<uint8_t>(count)};
    if (!SendFrame(request, retries)) return false;
    if (acknowledged) *acknowledged = true;
    std::vector<uint8_t> reply(static_cast<size_t>(count + 3));
    if (!ReceiveFrame(reply)) return false;
    if (!std::equal(reply.begin(), reply.begin() + 3, request.begin() + 1)) return false;
    data.assign(reply.begin() + 3, reply.end());
    return true;
}

bool ReadMemory(std::vector<uint8_t>& buffer, int offset, int count, long address) {
    if (offset < 0 || count < 0) return false;
    // The buffer takes its new size before the exchange, so it has it also
    // when the read fails.
    buffer.resize(static_cast<size_t>(offset + count));
    if (address < 0 || address >= (1L << 24) || count > 242) return false;
    std::vector<uint8_t> data;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!ReadMemoryExchange(data, count, address, 2)) continue;
        std::copy(data.begin(), data.end(), buffer.begin() + offset);
        return true;
    }
    return false;
}

bool WriteMemory(const std::vector<uint8_t>& buffer, int offset, int count, long address) {
    if (offset < 0 || count < 0 || static_cast<size_t>(offset + count) > buffer.size()) return false;
    long end = address + count - 1;
    if (address < 0 || address >= 65536 || end >= 65536 || count > kMaxPayload - 7) return false;
    std::vector<uint8_t> request;
    request.reserve(static_cast<size_t>(7 + count));
    for (uint8_t b : std::initializer_list<uint8_t>{static_cast<uint8_t>(kCmdWriteMemory), kGuardWriteMemory.first, kGuardWriteMemory.second,
                      static_cast<uint8_t>(address & 0xFF), static_cast<uint8_t>((address >> 8) & 0xFF),
                      static_cast<uint8_t>(end & 0xFF), static_cast<uint8_t>((end >> 8) & 0xFF)})
        request.push_back(b);
    for (int i = 0; i < count; ++i) request.push_back(buffer[static_cast<size_t>(offset + i)]);
    return SendFrame(request, 2);
}

// ---- The port, the waits and the frame receive of every build ----

bool OpenPortBody(int port, const std::string& settings, bool setRts) {
    auto& c = MSComm1();
    if (c.port.IsOpen() && c.commPort == port && c.settings == settings) {
        c.port.DiscardInput();
        return true;
    }
    if (c.port.IsOpen()) ClosePort();
    c.commPort = port;
    c.settings = settings;
    const std::string device = platform::DeviceForPort(port);
    c.lastError = device.empty() ? platform::PortError::NoDevice : c.port.Open(device, settings);
    if (c.lastError != platform::PortError::None) {
        // The message box names no reason: say it where it can be read.
        platform::ReportOpenFailure("COM" + std::to_string(port), device, c.lastError);
        return false;
    }
    // A pseudo-terminal cannot set DTR or RTS, which is no failure.
    c.port.SetDtr(true);
    if (setRts) c.port.SetRts(true);
    c.port.DiscardInput();
    return c.port.IsOpen();
}

void LinkWait(const LinkWaitRules& rules, int ticks, int count, bool untilQuiet) {
    auto& port = MSComm1().port;
    if (rules.onWait) rules.onWait();
    gTickCount = ticks;
    platform::Deadline deadline = platform::TickDeadline(ticks);
    if (count <= 0) {
        platform::PumpUntil([] { return gTickCount < 1; }, deadline);
        return;
    }
    if (untilQuiet && port.IsOpen() && port.Baud() > 0) {
        // The bytes still missing cannot come faster than the line carries
        // them: sleep through their time on the wire (but for the last
        // couple of milliseconds) without looking at the line at all, as
        // even a look that finds too few costs a wake-up each time bytes
        // come in. What is in already (the kernel's buffer, an adapter's
        // burst) is taken first, so no time is slept for bytes that are
        // there.
        port.Fill();
        const auto missing = count - static_cast<long>(port.Buffered().size());
        const auto wire = std::chrono::microseconds(missing * 10'000'000L / port.Baud());
        constexpr auto kLastStretch = std::chrono::milliseconds(2);
        if (wire > 2 * kLastStretch) {
            const size_t before = port.Buffered().size();
            platform::PumpUntil([&] { return gTickCount < 1 || (rules.stopped && rules.stopped()); },
                                platform::Deadline(std::min<platform::Clock::duration>(wire - kLastStretch, deadline.Remaining())));
            port.Fill();
            if (port.Buffered().size() > before) {
                gTickCount = ticks;
                deadline = platform::TickDeadline(ticks);
            }
        }
    }
    // The kernel wakes the wait once the bytes still missing are all there,
    // not for each one.
    port.SetWakeCount(count - static_cast<int>(port.Buffered().size()));
    size_t seen = port.Buffered().size();
    platform::Deadline quietEnd = deadline;
    auto quietSince = platform::Now();
    auto done = [&] {
        if (gTickCount < 1 || (rules.stopped && rules.stopped()) || port.HasWaiting(count)) return true;
        if (!untilQuiet) return false;
        // Bytes that came since the last look start the count-down again.
        // The look comes at least once a tick, so the wait ends within a
        // tick of the moment a wait for each byte would have ended.
        const size_t now = port.Buffered().size();
        if (now > seen) {
            seen = now;
            gTickCount = ticks;
            quietEnd = platform::TickDeadline(ticks);
            quietSince = platform::Now();
            port.SetWakeCount(count - static_cast<int>(now));
        }
        if (quietEnd.Expired() && !platform::HeldAtDeadline(quietEnd, quietSince)) return true;
        deadline = platform::Deadline(std::min(quietEnd.Remaining(), platform::Clock::duration(platform::TickLength())));
        return false;
    };
    platform::PumpUntil(done, deadline, port.IsOpen() ? port.Fd() : -1, [&port] { return port.Fill(); });
    port.SetWakeCount(1);
}

namespace {

// One byte of a frame: waiting up to gCommTimeout ticks for it; -1 if none.
int FrameByte(const LinkWaitRules& rules) {
    auto& port = MSComm1().port;
    if (!port.HasWaiting()) {
        LinkWait(rules, gCommTimeout, 1);
        if (!port.HasWaiting()) return -1;
    }
    return port.ReadByte();
}

} // namespace

bool SendFrameBody(const LinkWaitRules& rules, const std::vector<uint8_t>& payload, int retries) {
    auto& port = MSComm1().port;
    if (payload.size() > static_cast<size_t>(kMaxPayload) || !port.IsOpen()) return false;
    const frame::EncodedFrame frame(payload);
    const std::span<const uint8_t> wire = frame.Bytes();
    for (;;) {
        if (port.HasWaiting()) {
            port.DiscardInput();
            LinkWait(rules, 2, 0);
            if (port.HasWaiting()) {
                port.Skip();
                port.DiscardInput();
                LinkWait(rules, 4, 0);
            }
        }
        port.DiscardInput();
        if (port.Write(wire) != platform::PortError::None) return false;
        LinkWait(rules, gCommTimeout, 1);
        if (port.HasWaiting() && port.ReadByte() == kReplyAck) return true;
        if (retries <= 0 || platform::WaitsAborted() || (rules.stopped && rules.stopped())) return false;
        --retries;
    }
}

namespace {

// One reply frame into payload; false on any fault, the line left as the
// fault found it.
bool ReadReplyFrame(const LinkWaitRules& rules, std::vector<uint8_t>& payload) {
    auto& port = MSComm1().port;
    LinkWait(rules, gCommTimeout + 3, 4);
    // Find the start byte among what is waiting; anything before it goes.
    for (;;) {
        if (!port.HasWaiting()) return false;
        if (port.ReadByte() == kFrameStart) break;
    }
    const int len = FrameByte(rules);
    // The caller's array fixes the length: checked before a byte is stored.
    if (len < 0 || len - 2 != static_cast<int>(payload.size())) return false;
    frame::BodyDecoder body(payload.size());
    for (;;) {
        // The rest of payload and CRC, and the end byte, are still due: at
        // least one byte each (escapes add to it, which the next round sees).
        const size_t due = body.Due();
        if (port.Buffered().size() < due) LinkWait(rules, gCommTimeout, static_cast<int>(due), true);
        port.Fill();
        const auto bytes = port.Buffered();
        if (bytes.empty()) return false;
        const size_t taken = body.Feed(bytes, payload);
        port.Consume(taken);
        if (body.state() != frame::BodyDecoder::State::More) return body.state() == frame::BodyDecoder::State::Done;
        // Fewer bytes than were due: the wait ended because the line went
        // quiet (or the program is closing).
        if (taken < due) return false;
    }
}

} // namespace

bool ReceiveFrameBody(const LinkWaitRules& rules, std::vector<uint8_t>& payload) {
    if (ReadReplyFrame(rules, payload)) return true;
    // What is left of a bad reply goes, and what follows it for two ticks.
    LinkWait(rules, 2, 0);
    MSComm1().port.DiscardInput();
    return false;
}
