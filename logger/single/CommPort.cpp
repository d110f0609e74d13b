// The single-logger programs' serial port, waits and frame exchange.
#include <algorithm>

#include "logger/Comm.h"
#include "logger/Frame.h"
#include "logger/Protocol.h"
#include "platform/PortMap.h"
#include "platform/Ticks.h"

using namespace protocol;

namespace single {

bool OpenPort(int port, const std::string& settings) {
    auto& c = MSComm1();
    if (c.port.IsOpen() && c.commPort == port && c.settings == settings) {
        c.port.DiscardInput();
        return true;
    }
    if (c.port.IsOpen()) ClosePort();
    c.commPort = port;
    c.settings = settings;
    std::string device = platform::DeviceForPort(port);
    c.lastError = device.empty() ? platform::PortError::NoDevice : c.port.Open(device, settings);
    if (c.lastError != platform::PortError::None) {
        // The message box names no reason: say it where it can be read.
        platform::ReportOpenFailure("COM" + std::to_string(port), device, c.lastError);
        return false;
    }
    // DTR and RTS on; a pseudo-terminal cannot set them, which is no failure.
    c.port.SetDtr(true);
    c.port.SetRts(true);
    c.port.DiscardInput();
    return c.port.IsOpen();
}

void WaitForInput(int ticks, int count) {
    auto& port = MSComm1().port;
    gTickCount = ticks;
    auto deadline = platform::TickDeadline(ticks);
    platform::PumpUntil(
        [&] { return gTickCount < 1 || (count > 0 && port.HasWaiting(count)); }, deadline,
        port.IsOpen() && count > 0 ? port.Fd() : -1, [&port] { return port.Fill(); });
}

bool SendFrame(const std::vector<uint8_t>& payload, int retries) {
    auto& port = MSComm1().port;
    if (payload.size() > static_cast<size_t>(kMaxPayload) || !port.IsOpen()) return false;
    const std::vector<uint8_t> wire = frame::Encode(payload);
    for (;;) {
        // Flush stale input before every send.
        if (port.HasWaiting()) {
            port.DiscardInput();
            WaitForInput(2, 0);
            if (port.HasWaiting()) {
                port.Read();
                port.DiscardInput();
                WaitForInput(4, 0);
            }
        }
        port.DiscardInput();
        if (port.Write(wire) != platform::PortError::None) return false;
        WaitForInput(gCommTimeout, 1);
        if (port.HasWaiting() && port.ReadByte() == kReplyAck) return true;
        if (retries <= 0 || platform::WaitsAborted()) return false;
        --retries;
    }
}

namespace {

// One byte of a frame: waiting up to gCommTimeout ticks for it; -1 if none.
int FrameByte() {
    auto& port = MSComm1().port;
    if (!port.HasWaiting()) {
        WaitForInput(gCommTimeout, 1);
        if (!port.HasWaiting()) return -1;
    }
    return port.ReadByte();
}

bool ReceiveBody(std::vector<uint8_t>& payload) {
    auto& port = MSComm1().port;
    WaitForInput(gCommTimeout + 3, 4);
    // Find the start byte among what is waiting; garbage is dropped.
    for (;;) {
        if (!port.HasWaiting()) return false;
        if (port.ReadByte() == kFrameStart) break;
    }
    int len = FrameByte();
    if (len < 0) return false;
    // The caller's array fixes the length; check it before storing a byte.
    if (len - 2 != static_cast<int>(payload.size())) return false;
    uint8_t crcLow = 0, crcHigh = 0;
    for (int i = 0; i < len; ++i) {
        int b = FrameByte();
        if (b < 0) return false;
        if (b == kFrameEscape) {
            int e = FrameByte();
            if (e < 0 || e > 6) return false;
            b = kFrameStart + e;
        }
        if (i < len - 2) payload[static_cast<size_t>(i)] = static_cast<uint8_t>(b);
        else if (i == len - 2) crcLow = static_cast<uint8_t>(b);
        else crcHigh = static_cast<uint8_t>(b);
    }
    if (FrameByte() != kFrameEnd) return false;
    return frame::Crc16(payload) == (crcLow | (crcHigh << 8));
}

} // namespace

bool ReceiveFrame(std::vector<uint8_t>& payload) {
    if (ReceiveBody(payload)) return true;
    WaitForInput(2, 0);
    MSComm1().port.DiscardInput();
    return false;
}

} // namespace single
