// The single-logger programs' serial port, waits and frame exchange.
#include "logger/Comm.h"
#include "logger/Protocol.h"

using namespace protocol;

namespace single {

// DTR and RTS on.
bool OpenPort(int port, const std::string& settings) { return OpenPortBody(port, settings, true); }

void WaitForInput(int ticks, int count) { LinkWait({}, ticks, count); }

bool SendFrame(const std::vector<uint8_t>& payload, int retries) { return SendFrameBody({}, payload, retries); }

bool ReceiveFrame(std::vector<uint8_t>& payload) { return ReceiveFrameBody({}, payload); }

} // namespace single
