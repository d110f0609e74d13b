#include "builds/flow/FlowImage.h"

#include "platform/TextHelpers.h"
#include "logger/config.h"

namespace flow {

namespace {

using Image = std::span<const uint8_t>;

bool Fits(std::span<const uint8_t> image, int offset, int width) {
    return static_cast<std::size_t>(offset) + static_cast<std::size_t>(width) <= image.size();
}

bool WriteDecimal(double value, std::vector<uint8_t>& image, int offset) {
    return WriteImageU24(StoredDecimal24(value), image, offset);
}

double ReadDecimal(std::span<const uint8_t> image, int offset) {
    const auto k = static_cast<std::size_t>(offset);
    return DecodeDecimal24(image[k] + 256 * image[k + 1] + 65536 * image[k + 2]);
}

} // namespace

FlowSettings FlowDefaults() { return FlowSettings{}; }

std::string ReadFlowImageText(std::span<const uint8_t> image, int offset, int width) {
    std::string text;
    for (int k = 0; k < width; ++k) {
        const long i = static_cast<long>(offset) + k;
        uint8_t b = i >= 0 && static_cast<std::size_t>(i) < image.size() ? image[static_cast<std::size_t>(i)] : ' ';
        if (b < 32 || b > 127) b = ' ';
        text.push_back(static_cast<char>(b));
    }
    text.erase(text.find_last_not_of(' ') + 1);
    return text; // ASCII: the same bytes in UTF-8
}

bool EncodeFlowBlock(const FlowSettings& s, std::vector<uint8_t>& image) {
    if (image.size() < static_cast<std::size_t>(kFlowImageSize)) return false;
    WriteImageByte(s.FlowMode, image, kOffFlowMode);
    WriteDecimal(s.ManningsN, image, kOffManningsN);
    WriteDecimal(s.ManningsS, image, kOffManningsS);
    WriteImageByte(s.ManningsSType, image, kOffManningsSType);
    WriteDecimal(s.ManningsD, image, kOffManningsD);
    WriteImageByte(s.ManningsDType, image, kOffManningsDType);
    // A text the image cannot hold stays zero; the other fields are written
    // all the same (EncodeGeneralSettings says why).
    const bool flume = WriteImageText(s.FlumeTag, image, kOffFlumeTag, kTagWidth);
    const bool weir = WriteImageText(s.WeirTag, image, kOffWeirTag, kTagWidth);
    WriteDecimal(s.LevelOffset, image, kOffLevelOffset);
    WriteImageByte(s.LevelOffsetType, image, kOffLevelOffsetType);
    WriteImageByte(s.FlowUnits, image, kOffFlowUnits);
    WriteDecimal(s.FlowTop, image, kOffFlowTop);
    WriteImageByte(s.VelUnits, image, kOffVelUnits);
    WriteDecimal(s.VelTop, image, kOffVelTop);
    const bool table = WriteImageText(s.TablePath, image, kOffTablePath, kTablePathWidth);
    return flume && weir && table;
}

FlowBlockRead DecodeFlowBlock(std::span<const uint8_t> image, FlowSettings& s, const FlowSettings& erasedDefaults) {
    if (!Fits(image, kOffFlowMode, 1)) return FlowBlockRead::Short;
    const uint8_t mode = image[kOffFlowMode];
    if (mode == kErasedFlowMode) {
        s = erasedDefaults;
        return FlowBlockRead::Erased;
    }
    s.FlowMode = mode > kTable ? kNoFlow : mode;

    // The fields in the order they are read, each only when all its bytes
    // are there.
    struct Step {
        int offset, width;
        void (*read)(Image, FlowSettings&);
    };
    static constexpr Step kSteps[] = {
        {kOffManningsN, 3, [](Image im, FlowSettings& f) { f.ManningsN = ReadDecimal(im, kOffManningsN); }},
        {kOffManningsS, 3, [](Image im, FlowSettings& f) { f.ManningsS = ReadDecimal(im, kOffManningsS); }},
        {kOffManningsSType, 1, [](Image im, FlowSettings& f) { f.ManningsSType = im[kOffManningsSType] & 1; }},
        {kOffManningsD, 3, [](Image im, FlowSettings& f) { f.ManningsD = ReadDecimal(im, kOffManningsD); }},
        {kOffManningsDType, 1, [](Image im, FlowSettings& f) { f.ManningsDType = im[kOffManningsDType] & 3; }},
        {kOffLevelOffset, 3, [](Image im, FlowSettings& f) { f.LevelOffset = ReadDecimal(im, kOffLevelOffset); }},
        {kOffLevelOffsetType, 1,
         [](Image im, FlowSettings& f) { f.LevelOffsetType = im[kOffLevelOffsetType] & 3; }},
        {kOffFlumeTag, kTagWidth,
         [](Image im, FlowSettings& f) {
             f.FlumeTag = std::string(TrimBlanks(ReadFlowImageText(im, kOffFlumeTag, kTagWidth)));
         }},
        {kOffWeirTag, kTagWidth,
         [](Image im, FlowSettings& f) {
             f.WeirTag = std::string(TrimBlanks(ReadFlowImageText(im, kOffWeirTag, kTagWidth)));
         }},
        {kOffTablePath, kTablePathWidth,
         [](Image im, FlowSettings& f) { f.TablePath = ReadFlowImageText(im, kOffTablePath, kTablePathWidth); }},
        {kOffFlowUnits, 1,
         [](Image im, FlowSettings& f) {
             const uint8_t b = im[kOffFlowUnits];
             f.FlowUnits = b > kLps ? kCfs : b;
         }},
        {kOffFlowTop, 3, [](Image im, FlowSettings& f) { f.FlowTop = ReadDecimal(im, kOffFlowTop); }},
        {kOffVelUnits, 1,
         [](Image im, FlowSettings& f) {
             const uint8_t b = im[kOffVelUnits];
             f.VelUnits = b > kMps ? kFps : b;
         }},
        {kOffVelTop, 3, [](Image im, FlowSettings& f) { f.VelTop = ReadDecimal(im, kOffVelTop); }},
    };
    for (const Step& step : kSteps) {
        if (!Fits(image, step.offset, step.width)) return FlowBlockRead::Short;
        step.read(image, s);
    }
    return FlowBlockRead::Decoded;
}

} // namespace flow
