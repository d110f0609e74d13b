// The general build's settings transfer: the general part's two memory
// ranges, nothing at the oxygen block's addresses.
#include <span>
#include <vector>

#include "builds/general/General.h"
#include "logger/LiveReadings.h"
#include "logger/SettingsTransfer.h"
#include "logger/cmd.h"
#include "logger/config.h"

namespace general {

static_assert(SettingsImageSize(kGeneralSettingsBlocks) == kImageSize);

bool ProgramSettings() { return ProgramSettingsImage(kGeneralSettingsBlocks, &general::EncodeSettings); }

void ShowSettingsImage(std::span<const uint8_t> image) {
    general::DecodeSettings(image);
    ShowSettingsSummary();
}

void ReadSettings() {
    TakeSettingsImage(kGeneralSettingsBlocks, &general::ShowSettingsImage);
    ReadLoggerStatus();
    general::ShowReadings();
    gLoggerClock = ReadLoggerClock();
}

} // namespace general
