#pragma once
// The flow build's part of the setup file: the fifteen flow keys, written
// after the second "[Alarm]" block without a section header of their own
// and taken in any section when a file is read (logger_app/logic/SetupFile.h).
#include "logger_app/logic/SetupFile.h"

namespace flow {
// FlowMode, FlowUnits, FlowTop, VelUnits, VelTop, ManningsN, ManningsS,
// ManningsSType, ManningsD, ManningsDType, FlumeTag, WeirTag, LevelOffset,
// LevelOffsetType, TablePath, on the module's flow settings.
SetupFileBuildPart SetupFileBuildKeys();
} // namespace flow
