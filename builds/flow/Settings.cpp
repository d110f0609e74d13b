// The flow build's settings image: the general part followed by the flow
// block, 458 bytes.
#include <vector>

#include "builds/flow/FlowBuild.h"
#include "logger/config.h"

namespace flow {

bool EncodeSettings(std::vector<uint8_t>& image) {
    image.assign(kFlowImageSize, 0);
    // Both parts whole, whatever field the first could not hold.
    const bool general = EncodeGeneralSettings(image);
    return EncodeFlowBlock(gFlowSettings, image) && general;
}

bool DecodeSettings(std::span<const uint8_t> image) {
    if (!DecodeGeneralSettings(image, &ReadFlowImageText)) return false;
    switch (DecodeFlowBlock(image, gFlowSettings, FlowDefaults())) {
    case FlowBlockRead::Decoded:
        return true;
    case FlowBlockRead::Erased:
        gSelectedDevice.Table.Clear();
        return true;
    case FlowBlockRead::Short:
        break;
    }
    return false;
}

void SetDefaultSettings() {
    SetGeneralDefaultSettings();
    // The flow logger measures the level on channel 1 and the water
    // temperature on channel 2; its last channel is the supply voltage.
    const int volts = NumAnalogChannels >= 2 && NumAnalogChannels <= 8 ? NumAnalogChannels - 1 : -1;
    if (volts != 0) EngUnits[0] = "Feet";
    if (volts != 1) EngUnits[1] = "Temp C";
    gFlowSettings = FlowDefaults();
    gSelectedDevice.Table.Clear();
}

} // namespace flow
