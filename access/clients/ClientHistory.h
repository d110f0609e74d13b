#pragma once
// The history list and export of one remote logger, without widgets.
//
// The shared download and viewer work on the module-level settings
// variables, which the logger's window filled from its record before the
// download (ClientSetSharedState). The flow and velocity columns are
// computed by that window, from the flow settings and table in its record:
// the viewer names it as the history's flow source for as long as it lists.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "builds/flow/FlowCompute.h"
#include "logger/History.h"

namespace multi {

// The flow and velocity of a level of channel 1; the history list asks it
// once per record.
using HistoryFlowSource = std::function<flow::FlowResult(double level)>;
// Names the window whose record computes flow; empty: every flow is 0.
void SetHistoryFlowSource(HistoryFlowSource source);

// Channel 1's units cannot be used for flow: decided once when the viewer
// opens, read by the list and the export.
extern bool gHistoryLevelUnitsBad;

// The viewer's units check: with a flow mode set and channel 1 enabled,
// channel 1's units must be a length (blanks around them and letter case
// ignored). Sets gHistoryLevelUnitsBad; the warning to show when they are
// not.
struct HistoryUnitsWarning {
    std::string title;
    std::string text;
};
std::optional<HistoryUnitsWarning> CheckHistoryLevelUnits();

// The flow column shows while channel 1 is enabled, its units are usable
// and a flow mode is set; the velocity column in addition needs Manning's
// pipe.
bool HistoryShowsFlow();
bool HistoryShowsVelocity();

// Bound to HistoryColumns and HistoryCells: the enabled analog and pulse
// channels, then flow and velocity, formatted with channel 1's decimals.
std::vector<HistoryColumn> HistoryColumns();
void HistoryCells(const DataPoint& record, const std::vector<HistoryColumn>& cols, std::vector<HistoryCell>& cells);

// The fields the export's first line adds after the date and time: the
// flow parameters, only while the list shows a flow column ("Offset= 0
// Inches", "Mannings", "Roughness= 0.014", "Slope= 1 %", "Diameter= 1 Foot";
// or "Flume=", "Weir=", "Table=" and the device name).
std::vector<std::string> HistoryFlowFields();

// The export's default file name: the logger name's letters, digits,
// blanks, "-" and "+" (trimmed, then one blank), and the date and time:
// "North 2 well 20261210-1405.csv".
std::string MakeHistoryFileName(const std::string& loggerName, int year, int month, int day, int hour, int minute);

// The folder the export dialog opens in, kept for the run of the program
// ("" at start: the program folder).
extern std::string gLastExportFolder;
// The folder of a chosen file (the text before its last "\" or "/", when
// that stands at position 3 or later), else the folder as it was.
std::string ExportFolderAfter(const std::string& chosenPath, const std::string& folder);

} // namespace multi
