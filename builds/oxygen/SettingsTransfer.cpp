// The oxygen build's settings transfer: the general part and the oxygen
// block at logger addresses 768..792.
#include <array>
#include <span>
#include <vector>

#include "builds/oxygen/Oxygen.h"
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

bool ProgramSettings() { return ProgramSettingsImage(kOxygenSettingsBlocks, &oxygen::EncodeSettings); }

void ShowSettingsImage(std::span<const uint8_t> image) {
    oxygen::DecodeSettings(image);
    ShowSettingsSummary();
}

void ReadSettings() {
    // Only a whole image is decoded: an oxygen block that could not be read
    // leaves every setting as it was, as a general part that could not be
    // read does, rather than show settings the logger does not hold.
    TakeSettingsImage(kOxygenSettingsBlocks, &oxygen::ShowSettingsImage);
    ReadLoggerStatus();
    oxygen::ShowReadings();
    gLoggerClock = ReadLoggerClock();
}

} // namespace oxygen
