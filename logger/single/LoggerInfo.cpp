// The logger information as the single-logger builds read it.
#include <vector>

#include "logger/Comm.h"
#include "logger/Protocol.h"
#include "logger/cmd.h"
#include "logger/config.h"

namespace single {

LoggerInfoAnswer ReadLoggerInfoAnswer() {
    std::vector<uint8_t> reply(8);
    if (!SendFrame({protocol::kCmdLoggerInfo}, 2) || !ReceiveFrame(reply)) return LoggerInfoAnswer::None;
    gFirmwareVersion = reply[0];
    // Counts outside 1..8 analog and 0..2 pulse channels are refused and
    // change nothing, so no later decode indexes past them.
    if (reply[1] < 1 || reply[1] > 8 || reply[2] > 2) return LoggerInfoAnswer::Refused;
    NumAnalogChannels = reply[1];
    NumDigitalChannels = reply[2];
    gSODSupported = reply[3] != 0;
    gDeviceType = reply[4];
    return LoggerInfoAnswer::Stored;
}

bool ReadLoggerInfo() { return ReadLoggerInfoAnswer() == LoggerInfoAnswer::Stored; }

} // namespace single
