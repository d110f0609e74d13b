#pragma once
// A remote logger's settings image (the general part and the flow block)
// made by the program's own encoders, and where a logger keeps it in its
// memory. Used by the client window tests and by the demo, which gives its
// emulated loggers their settings this way.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "access/core/ClientRecord.h"
#include "builds/flow/FlowImage.h"
#include "logger/config.h"

namespace clienttest {

// What a logger's settings image holds, beyond the general defaults.
struct ImageSpec {
    std::string name;
    std::string interval = "15 minutes";
    std::string units0 = "Feet";
    int32_t rawUpper0 = 65535;
    double upper0 = 10;
    int decimals0 = 2;
    flow::FlowSettings flow = multi::ErasedFlowDefaults();
};

// The image and whether each encoder took its part.
struct EncodedImage {
    std::vector<uint8_t> bytes;
    bool general = false;
    bool flow = false;
};

// The image of these settings for a logger of these channel counts; the
// module's settings variables are as they were afterwards.
inline EncodedImage EncodeClientImage(const ImageSpec& s, int analog, int pulse) {
    multi::ClientRecord keep;
    multi::CopySettingsToRecord(keep);
    NumAnalogChannels = static_cast<uint8_t>(analog);
    NumDigitalChannels = static_cast<uint8_t>(pulse);
    SetGeneralDefaultSettings();
    LoggerName = s.name;
    SampleInterval = s.interval;
    EngUnits[0] = s.units0;
    RawScaleUpper[0] = s.rawUpper0;
    UpperLimit[0] = s.upper0;
    DisplayTop[0] = s.upper0;
    DecPlaces[0] = static_cast<uint8_t>(s.decimals0);
    AlarmHour = {13, 0};
    AlarmEnable = {1, 0};
    EncodedImage e;
    e.bytes.assign(flow::kFlowImageSize, 0);
    e.general = EncodeGeneralSettings(e.bytes);
    e.flow = flow::EncodeFlowBlock(s.flow, e.bytes);
    multi::CopyRecordToSettings(keep);
    return e;
}

// Puts a whole image where the logger keeps it, through write(address, bytes).
template <class Write>
void StoreClientImage(const std::vector<uint8_t>& image, Write write) {
    if (image.size() != static_cast<size_t>(flow::kFlowImageSize)) return;
    auto part = [&](int from, int count) { return std::span<const uint8_t>(image).subspan(from, count); };
    write(8, part(0, 242));
    write(256, part(242, 48));
    write(flow::kFlowBlockAddress, part(flow::kFlowBlockOffset, flow::kFlowBlockSize));
}

} // namespace clienttest
