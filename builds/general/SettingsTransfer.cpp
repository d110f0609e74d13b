// The general build's settings transfer: the general part's two memory
// ranges, nothing at the oxygen block's addresses.
#include <span>
#include <utility>
#include <vector>

#include "builds/general/General.h"
#include "logger/LiveReadings.h"
#include "logger/SettingsTransfer.h"
#include "logger/cmd.h"
#include "logger/config.h"

namespace general {

static_assert(SettingsImageSize(kGeneralSettingsBlocks) == kImageSize);

bool ProgramSettings() {
    std::vector<uint8_t> image;
    if (!general::EncodeSettings(image)) return false;
    if (!WriteSettingsImage(kGeneralSettingsBlocks, image)) return false;
    gLoggerSettingsImage = std::move(image);
    return true;
}

void ShowSettingsImage(std::span<const uint8_t> image) {
    general::DecodeSettings(image);
    ShowSettingsSummary();
}

void ReadSettings() {
    std::vector<uint8_t> image;
    if (ReadSettingsImage(kGeneralSettingsBlocks, image) == kImageSize) {
        image.resize(kImageSize);
        gLoggerSettingsImage = image;
        general::ShowSettingsImage(image);
    }
    ReadLoggerStatus();
    general::ShowReadings();
    gLoggerClock = ReadLoggerClock();
}

} // namespace general
