#pragma once
// The flow build (TavimoFlowMonitor): its versions of the shared
// procedures, bound to the global names by builds/flow/bind_flow.cpp, and
// the module state of its flow computation.
//
// The settings image is 458 bytes: the general part and the flow block
// (builds/flow/FlowImage.h).
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "builds/flow/FlowCompute.h"
#include "builds/flow/FlowFiles.h"
#include "builds/flow/FlowImage.h"
#include "builds/flow/FlowState.h"
#include "logger/SettingsTransfer.h"

namespace flow {

// ---- Settings image ----
// Where the image lies in logger memory: the general part, then the flow
// block at 512..679.
inline constexpr std::array<SettingsBlock, 4> kFlowSettingsBlocks{{
    kGeneralSettingsBlocks[0],
    kGeneralSettingsBlocks[1],
    kGeneralSettingsBlocks[2],
    {kFlowBlockOffset, kFlowBlockSize, kFlowBlockAddress, false},
}};
static_assert(SettingsImageSize(kFlowSettingsBlocks) == kFlowImageSize);

// The settings variables, flow block included, into a fresh 458-byte image.
bool EncodeSettings(std::vector<uint8_t>& image);
// The image into the settings variables: the general part with the flow
// build's text rule (ReadFlowImageText), then the flow block. An erased
// flow block gives the flow defaults and no flow table. False when the
// image ends before a field.
bool DecodeSettings(std::span<const uint8_t> image);
// The flow build's defaults: the general ones with channel 1 in "Feet" and
// channel 2 in "Temp C" (unless it is the supply channel), and the flow
// defaults; the flow table is emptied. The selected device's equation and
// name stay.
void SetDefaultSettings();

// ---- Logger commands ----
// Command 0C: record count, status word and its fixed English state text.
bool ReadLoggerStatus();
// Command 0F: the firmware byte, then the channel counts (1..8 analog,
// 0..2 pulse) and the sample-on-demand flag; counts out of range change
// nothing and give false.
bool ReadLoggerInfo();
// Command 06 with its guard bytes; true when the logger reports the action
// done within 60 ticks.
bool InitializeFlash();
inline constexpr int kInitializeFlashTicks = 60;
// Writes the 458-byte image in four blocks, reads it back and compares.
bool ProgramSettings();
// Reads the three memory blocks; only when all three arrived: decodes them,
// checks the flow device and shows the settings summary. Then, in every
// case, the status, the readings and the clock.
void ReadSettings();
// Decodes a whole 458-byte image, checks the flow device and shows the
// settings summary.
void ShowSettingsImage(std::span<const uint8_t> image);

// ---- Flow computation on the module state ----
// The selected flume or weir and the flow table: DevOffset, DevExponent,
// DevCoefficient, DeviceName and FlowTable of the connected logger.
extern SelectedDevice gSelectedDevice;
inline double& DevOffset = gSelectedDevice.Equation.DevOffset;
inline double& DevExponent = gSelectedDevice.Equation.DevExponent;
inline double& DevCoefficient = gSelectedDevice.Equation.DevCoefficient;
inline std::string& DeviceName = gSelectedDevice.DeviceName;

// Decimals of the flow and velocity values, set by CalculateFlowVelPrecision.
extern int FlowDecimals;
extern int VelocityDecimals;
// Channel 1's units are not one of "Feet", "Inches", "Meters", "cm" (any
// case, outer blanks ignored): the flow display is off.
extern bool BadLevelUnits;

// The flow of a level in channel 1's units by the module's settings; sets
// velocity. 0 and 0 when no flow can be computed.
double CalculateFlow(double level, double& velocity);
// The same with its validity.
FlowResult CalculateFlowResult(double level);
// FlowDecimals and VelocityDecimals: 2 and 2 while not connected or
// BadLevelUnits, else from a scan of channel 1's range.
void CalculateFlowVelPrecision();

// True when a units text names a length the flow display accepts.
bool IsLevelUnits(std::string_view units);

// After a settings read: loads what the flow mode needs (the flume, the
// weir or the table) and reports a problem to the problem handler.
void ValidateFlowDevice();
// The window layer shows the messages; without a handler they are dropped.
void SetDeviceProblemHandler(std::function<void(const DeviceProblemMessage&)> handler);

} // namespace flow
