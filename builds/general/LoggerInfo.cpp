// The general build's logger information: the single-logger reading of
// command 0F, and the switch between the meters and the relay indicators.
#include "builds/general/General.h"
#include "logger/LiveReadings.h"
#include "logger/Relay.h"
#include "logger/cmd.h"
#include "logger/config.h"

namespace general {

namespace {

// The indicators in place of meter columns 4 to 8, every relay unknown
// until the next reading.
void SwitchRelayDisplayOn() {
    gRelayBox = true;
    gRelayModes.fill(kRelayUnknown);
    ShowRelayStates();
}

void SwitchRelayDisplayOff() {
    gRelayBox = false;
    ShowRelayStates();
}

} // namespace

bool ReadLoggerInfo() {
    const single::LoggerInfoAnswer answer = single::ReadLoggerInfoAnswer();
    // Refused channel counts change nothing, the display included.
    if (answer == single::LoggerInfoAnswer::Refused) return false;
    const bool answered = answer == single::LoggerInfoAnswer::Stored;
    if (answered && gDeviceType == kRelayDeviceType) {
        SwitchRelayDisplayOn();
    } else if (gRelayBox) {
        SwitchRelayDisplayOff();
    }
    return answered;
}

} // namespace general
