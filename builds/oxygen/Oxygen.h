#pragma once
// The oxygen build TavimoDOMonitor: its versions of the replaceable
// procedures. The settings image is the general part and the oxygen block
// (315 bytes), and columns chosen in the settings show the salinity, the
// oxygen saturation or the oxygen concentration derived from other channels,
// live and in the history list. bind_oxygen.cpp forwards the shared
// declarations here.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "logger/History.h"
#include "logger_app/logic/SetupFile.h"

namespace oxygen {

// ---- Settings image (config.h) ----
// The oxygen build's image: the general part and the oxygen block.
inline constexpr int kImageSize = 315;
bool EncodeSettings(std::vector<uint8_t>& image);
bool DecodeSettings(std::span<const uint8_t> image);
void SetDefaultSettings();
// The oxygen settings' defaults: manual conductivity, and the air pressure
// as an altitude of 0 feet.
void SetOxygenDefaults();

// ---- Settings transfer (cmd.h) ----
bool ProgramSettings();
void ReadSettings();
void ShowSettingsImage(std::span<const uint8_t> image);

// ---- Live readings (LiveReadings.h) ----
// The oxygen build: columns chosen in the settings show the salinity, the
// oxygen saturation or the oxygen concentration in place of their own
// readings.
void ShowReadings();
// Step 2 for one column: Value/Valid of its five rows.
void DeriveColumn(int ch);

// ---- History list (History.h) ----
// The oxygen build's list: the salinity, O2 saturation and O2 concentration
// in the columns of their display channels ("---" when a source is disabled).
std::vector<HistoryColumn> HistoryColumns();
void HistoryCells(const DataPoint& record, const std::vector<HistoryColumn>& cols, std::vector<HistoryCell>& cells);

// ---- Setup file (SetupFile.h) ----
// "[DO]" and the 21 oxygen settings; ConductivityManualEntryUnits follows
// ConductivityManual here, not its place in the settings image.
SetupFileBuildPart SetupFileBuildKeys();

} // namespace oxygen
