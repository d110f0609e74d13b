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

void WaitForInput(int ticks, int count) { LinkWait({}, ticks, count); }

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

bool ReceiveFrame(std::vector<uint8_t>& payload) {
    if (ReceiveFrameBody({}, payload)) return true;
    WaitForInput(2, 0);
    MSComm1().port.DiscardInput();
    return false;
}

} // namespace single
