// The single-logger programs' serial port, waits and frame exchange.
#include <algorithm>

#include "logger/Comm.h"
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

bool SendFrame(const std::vector<uint8_t>& payload, int retries) { return SendFrameBody({}, payload, retries); }

bool ReceiveFrame(std::vector<uint8_t>& payload) { return ReceiveFrameBody({}, payload); }

} // namespace single
