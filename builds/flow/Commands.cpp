// The flow build's logger commands: its status texts, its logger
// information, its shorter flash initialisation and the transfer of its
// 458-byte settings image.
#include <span>
#include <vector>

#include "builds/flow/FlowBuild.h"
#include "builds/flow/FlowDisplay.h"
#include "logger/Comm.h"
#include "logger/LiveReadings.h"
#include "logger/Protocol.h"
#include "logger/cmd.h"
#include "logger/config.h"

namespace flow {

using namespace protocol;

bool ReadLoggerStatus() {
    if (!ReadStatusReply(gRecordCount, gLoggerStatus)) return false;
    gLoggingState = LoggingStateText(gLoggerStatus);
    return true;
}

bool ReadLoggerInfo() {
    std::vector<uint8_t> reply(8);
    if (!SendFrame({kCmdLoggerInfo}, 2) || !ReceiveFrame(reply)) return false;
    gFirmwareVersion = reply[0];
    if (reply[1] < 1 || reply[1] > 8 || reply[2] > 2) return false;
    NumAnalogChannels = reply[1];
    NumDigitalChannels = reply[2];
    gSODSupported = reply[3] != 0;
    return true;
}

bool InitializeFlash() {
    if (!SendFrame({kCmdInitFlash, kGuardInitFlash.first, kGuardInitFlash.second, 0, 0, 0, 2}, 2)) return false;
    return ReadByte(kInitializeFlashTicks) == kReplyDone;
}

bool ProgramSettings() { return ProgramSettingsImage(kFlowSettingsBlocks, &flow::EncodeSettings); }

void ShowSettingsImage(std::span<const uint8_t> image) {
    flow::DecodeSettings(image);
    flow::ValidateFlowDevice();
    flow::ShowSettingsSummary();
}

void ReadSettings() {
    // A partly read image is not decoded: the settings of the last read stay.
    TakeSettingsImage(kFlowSettingsBlocks, &flow::ShowSettingsImage);
    flow::ReadLoggerStatus();
    ::ShowReadings();
    gLoggerClock = ReadLoggerClock();
}

} // namespace flow
