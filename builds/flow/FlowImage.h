#pragma once
// The flow block of the settings image: image bytes 290..457, held in
// logger memory at addresses 512..679. The flow build and the multi-logger
// program share it; the general part before it is that of every build.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "builds/flow/FlowCompute.h"

namespace flow {

inline constexpr int kFlowImageSize = 458;
inline constexpr int kFlowBlockOffset = 290;  // == kGeneralImageSize
inline constexpr long kFlowBlockAddress = 512; // image byte k at logger address k + 222
inline constexpr int kFlowBlockSize = kFlowImageSize - kFlowBlockOffset;

// Field offsets in the image.
inline constexpr int kOffFlowMode = 290;        // byte; 255 marks an erased block
inline constexpr int kOffManningsN = 291;       // Decimal24
inline constexpr int kOffManningsS = 294;       // Decimal24
inline constexpr int kOffManningsSType = 297;   // byte
inline constexpr int kOffManningsD = 298;       // Decimal24
inline constexpr int kOffManningsDType = 301;   // byte
inline constexpr int kOffFlumeTag = 302;        // text 8
inline constexpr int kOffWeirTag = 310;         // text 8
inline constexpr int kOffLevelOffset = 318;     // Decimal24
inline constexpr int kOffLevelOffsetType = 321; // byte
inline constexpr int kOffFlowUnits = 322;       // byte
inline constexpr int kOffFlowTop = 323;         // Decimal24
inline constexpr int kOffVelUnits = 326;        // byte
inline constexpr int kOffVelTop = 327;          // Decimal24
inline constexpr int kOffTablePath = 330;       // text 128
inline constexpr int kTagWidth = 8;
inline constexpr int kTablePathWidth = 128;
static_assert(kOffTablePath + kTablePathWidth == kFlowImageSize);

inline constexpr uint8_t kErasedFlowMode = 255;

// The flow defaults of the flow build: Manning's pipe of 1 ft at 1 %
// slope and n 0.014, offset 0 inches, tops 100, no tags or table.
FlowSettings FlowDefaults();

// A text field as the flow build reads it: bytes 32..127 are taken as
// they are, any other byte reads as a blank; trailing blanks are cut,
// leading ones stay. Bytes beyond the image read as blanks.
std::string ReadFlowImageText(std::span<const uint8_t> image, int offset, int width);

// Writes the flow settings into image bytes 290..457 (the image must hold
// them). Byte fields are written as they stand; texts are blank padded and
// cut to their width. False when a text has a character without a
// Windows-1252 code (that text is not written, the other fields are), or
// the image is too short.
bool EncodeFlowBlock(const FlowSettings& s, std::vector<uint8_t>& image);

enum class FlowBlockRead {
    Decoded, // every field read
    Erased,  // FlowMode byte 255: s holds erasedDefaults
    Short,   // the image ended before a field; the fields before it are read
};
// Reads the flow block into s. FlowMode above 4 reads as 0, FlowUnits above
// 4 as 0, VelUnits above 1 as 0; ManningsSType is masked to 1 bit, the two
// length codes to 2 bits; the tags lose their outer blanks.
FlowBlockRead DecodeFlowBlock(std::span<const uint8_t> image, FlowSettings& s, const FlowSettings& erasedDefaults);

} // namespace flow
