#include "access/clients/ClientHistory.h"

#include <algorithm>
#include <array>

#include "access/clients/ClientFlow.h"
#include "builds/flow/FlowBuild.h"
#include "builds/flow/FlowFiles.h"
#include "builds/flow/FlowHistoryList.h"
#include "builds/flow/FlowState.h"
#include "logger/Main.h"
#include "logger/config.h"
#include "platform/TextHelpers.h"

namespace multi {

bool gHistoryLevelUnitsBad = false;
std::string gLastExportFolder;

namespace {

HistoryFlowSource& FlowSource() {
    static HistoryFlowSource source;
    return source;
}

} // namespace

void SetHistoryFlowSource(HistoryFlowSource source) { FlowSource() = std::move(source); }

std::optional<HistoryUnitsWarning> CheckHistoryLevelUnits() {
    gHistoryLevelUnitsBad = false;
    if (flow::FlowMode == flow::kNoFlow || AnalogEnable[0] == 0 || IsLengthUnits(EngUnits[0])) return std::nullopt;
    gHistoryLevelUnitsBad = true;
    return HistoryUnitsWarning{
        "Bad Units",
        "Warning: For the flow monitor calculations to be done correctly the channel 1\r\n"
        "unit's name must be one of Feet, Inches, Meters or cm (centimeters).\r\n\r\n"
        "The current unit's name (" + EngUnits[0] + ") is not supported."};
}

bool HistoryShowsFlow() { return flow::HistoryShowsFlow(gHistoryLevelUnitsBad); }

bool HistoryShowsVelocity() { return flow::HistoryShowsVelocity(gHistoryLevelUnitsBad); }

std::vector<HistoryColumn> HistoryColumns() { return flow::FlowHistoryColumns(gHistoryLevelUnitsBad); }

void HistoryCells(const DataPoint& record, const std::vector<HistoryColumn>& cols, std::vector<HistoryCell>& cells) {
    flow::FlowHistoryCells(record, cols, cells, [](double level) {
        return FlowSource() ? FlowSource()(level) : flow::FlowResult{0, 0, false};
    });
}

std::vector<std::string> HistoryFlowFields() {
    std::vector<std::string> f;
    if (!HistoryShowsFlow()) return f;
    const flow::FlowSettings& s = flow::gFlowSettings;
    auto length = [](double value, int code) {
        return FormatInvariant(value) + " " + flow::LengthUnitName(code, value != 1);
    };
    f.push_back("Offset= " + length(s.LevelOffset, s.LevelOffsetType));
    switch (s.FlowMode) {
    case flow::kManning:
        f.push_back("Mannings");
        f.push_back("Roughness= " + FormatInvariant(s.ManningsN));
        f.push_back("Slope= " + FormatInvariant(s.ManningsS) + (s.ManningsSType == 1 ? " %" : ""));
        f.push_back("Diameter= " + length(s.ManningsD, s.ManningsDType));
        break;
    case flow::kFlume: f.push_back("Flume=" + flow::DeviceName); break;
    case flow::kWeir: f.push_back("Weir=" + flow::DeviceName); break;
    case flow::kTable: f.push_back("Table=" + flow::DeviceName); break;
    default: break;
    }
    return f;
}

std::string MakeHistoryFileName(const std::string& loggerName, int year, int month, int day, int hour, int minute) {
    std::string kept;
    for (char c : TrimBlanks(loggerName)) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
                             c == '-' || c == '+';
        if (allowed) kept.push_back(c);
    }
    kept = std::string(TrimBlanks(kept));
    if (!kept.empty()) kept.push_back(' ');
    return kept + std::to_string(year) + TwoDigits(month) + TwoDigits(day) + "-" + TwoDigits(hour) +
           TwoDigits(minute) + ".csv";
}

std::string ExportFolderAfter(const std::string& chosenPath, const std::string& folder) {
    const auto slash = chosenPath.find_last_of("\\/");
    if (slash == std::string::npos || slash < 2) return folder;
    return chosenPath.substr(0, slash);
}

} // namespace multi
