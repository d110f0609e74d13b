#include "access/core/ClientCommands.h"

#include <vector>

#include "builds/flow/FlowBuild.h"
#include "logger/Comm.h"
#include "logger/Protocol.h"
#include "logger/SettingsTransfer.h"
#include "logger/cmd.h"
#include "logger/config.h"

namespace multi {

using namespace protocol;

namespace {

template <typename Read>
bool UpToThreeTimes(Read read) {
    for (int i = 0; i < 3; ++i)
        if (read()) return true;
    return false;
}

} // namespace

bool ReadLoggerInfo(ClientRecord& record) {
    std::vector<uint8_t> reply(8);
    if (!SendFrame({kCmdLoggerInfo}, 2) || !ReceiveFrame(reply)) return false;
    record.FirmwareVersion = reply[0];
    if (reply[1] < 1 || reply[1] > 8 || reply[2] > 2) return false;
    record.NumAnalogChannels = reply[1];
    record.NumDigitalChannels = reply[2];
    record.SODSupported = reply[3] != 0;
    return true;
}

bool ReadLoggerStatus(ClientRecord& record) {
    if (!ReadStatusReply(record.RecordCount, record.StatusWord)) return false;
    record.LoggingState = LoggingStateText(record.StatusWord);
    return true;
}

bool ReadLoggerClock(ClientRecord& record) {
    record.LoggerClock = kClockFailureText;
    std::vector<uint8_t> reply(7);
    if (!SendFrame({kCmdReadClock}, 0) || !ReceiveFrame(reply)) return false;
    record.LoggerClock = ClockTextFromReply(reply.data());
    return true;
}

bool ReadSettings(ClientRecord& record) {
    if (!UpToThreeTimes([&] { return ReadLoggerInfo(record); })) return false;
    // The general part and the flow block, read by the flow build's table.
    std::vector<uint8_t> image;
    const int got = ReadSettingsImage(flow::kFlowSettingsBlocks, image);
    if (got < kGeneralImageSize) return false;
    // A logger that does not give its flow block: nothing of this read is
    // decoded, so the record keeps the settings of its last complete read
    // as one whole; its status and clock are still read.
    if (got == flow::kFlowImageSize) DecodeSettings(image, record);
    if (!UpToThreeTimes([&] { return ReadLoggerStatus(record); })) return false;
    return UpToThreeTimes([&] { return ReadLoggerClock(record); });
}

} // namespace multi
