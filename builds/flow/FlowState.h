#pragma once
// The module-level flow state that the flow build and the multi-logger
// program share: the flow settings variables that the setup editor edits,
// and the flume and weir lists read at start-up.
#include <cstdint>
#include <string>
#include <vector>

#include "builds/flow/FlowCompute.h"
#include "builds/flow/FlowFiles.h"

namespace flow {

// ---- Flow settings variables ----
// One set, held together so that it can be passed to the computation and
// the codec; each variable is also reachable under its setup-file key.
extern FlowSettings gFlowSettings;
inline uint8_t& FlowMode = gFlowSettings.FlowMode;
inline double& ManningsN = gFlowSettings.ManningsN;
inline double& ManningsS = gFlowSettings.ManningsS;
inline uint8_t& ManningsSType = gFlowSettings.ManningsSType;
inline double& ManningsD = gFlowSettings.ManningsD;
inline uint8_t& ManningsDType = gFlowSettings.ManningsDType;
inline std::string& FlumeTag = gFlowSettings.FlumeTag;
inline std::string& WeirTag = gFlowSettings.WeirTag;
inline double& LevelOffset = gFlowSettings.LevelOffset;
inline uint8_t& LevelOffsetType = gFlowSettings.LevelOffsetType;
inline uint8_t& FlowUnits = gFlowSettings.FlowUnits;
inline double& FlowTop = gFlowSettings.FlowTop;
inline uint8_t& VelUnits = gFlowSettings.VelUnits;
inline double& VelTop = gFlowSettings.VelTop;
inline std::string& TablePath = gFlowSettings.TablePath;

// ---- Device lists ----
// Filled once at start-up by LoadDeviceLists; one pair for the program.
extern FlowDeviceList FlumeList;
extern FlowDeviceList WeirList;

inline constexpr const char* kFlumeListFile = "flumes.lst";
inline constexpr const char* kWeirListFile = "weirs.lst";

// Reads folder/flumes.lst into FlumeList and folder/weirs.lst into
// WeirList (a missing file gives an empty list); table devices are
// resolved against folder. The result holds a message for each list that
// is there but could not be read, or some of whose entries could not (a
// line meant as an entry that is none, a table file that is missing or
// cannot be read), for the caller to show.
std::vector<DeviceProblemMessage> LoadDeviceLists(const std::string& folder);

} // namespace flow
