// The oxygen build's settings transfer: the general part and the oxygen
// block at logger addresses 768..792.
#include <array>
#include <span>
#include <utility>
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
    if (!WriteSettingsImage(kOxygenSettingsBlocks, image)) return false;
    gLoggerSettingsImage = std::move(image);
    return true;
}

void ShowSettingsImage(std::span<const uint8_t> image) {
    oxygen::DecodeSettings(image);
    ShowSettingsSummary();
}

void ReadSettings() {
    std::vector<uint8_t> image;
    // Only a whole image is decoded: an oxygen block that could not be read
    // leaves every setting as it was, as a general part that could not be
    // read does, rather than show settings the logger does not hold.
    if (ReadSettingsImage(kOxygenSettingsBlocks, image) == kImageSize) {
        image.resize(kImageSize);
        gLoggerSettingsImage = image;
        oxygen::ShowSettingsImage(image);
    }
    ReadLoggerStatus();
    oxygen::ShowReadings();
    gLoggerClock = ReadLoggerClock();
}

} // namespace oxygen
