// The oxygen build's settings transfer: the general part and the oxygen
// block at logger addresses 768..792.
#include <algorithm>
#include <array>
#include <vector>

#include "logger/LiveReadings.h"
#include "logger/SettingsTransfer.h"
#include "logger/cmd.h"
#include "logger/config.h"

namespace oxygen {
namespace {

constexpr std::array<SettingsBlock, 4> kOxygenSettingsBlocks{{
    kGeneralSettingsBlocks[0],
    kGeneralSettingsBlocks[1],
    kGeneralSettingsBlocks[2],
    {kGeneralImageSize, 25, 768, false},
}};
static_assert(SettingsImageSize(kOxygenSettingsBlocks) == kImageSize);

} // namespace

bool ProgramSettings() {
    std::vector<uint8_t> image;
    if (!oxygen::EncodeSettings(image)) return false;
    return WriteSettingsImage(kOxygenSettingsBlocks, image);
}

void ReadSettings() {
    std::vector<uint8_t> image;
    const int read = ReadSettingsImage(kOxygenSettingsBlocks, image);
    if (read >= kGeneralImageSize) {
        // An oxygen block that could not be read counts as erased, so the
        // oxygen settings take their defaults instead of what zero bytes
        // would decode to.
        image.resize(kImageSize);
        std::fill(image.begin() + read, image.end(), uint8_t{0xFF});
        oxygen::DecodeSettings(image);
        ShowSettingsSummary();
    }
    ReadLoggerStatus();
    oxygen::ShowReadings();
    gLoggerClock = ReadLoggerClock();
}

} // namespace oxygen
