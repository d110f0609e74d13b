#include "builds/flow/FlowHistoryList.h"

#include <array>
#include <optional>

#include "builds/flow/FlowState.h"
#include "logger/Main.h"
#include "logger/config.h"

namespace flow {

bool HistoryShowsFlow(bool levelUnitsBad) {
    return AnalogEnable[0] != 0 && !levelUnitsBad && FlowMode != kNoFlow;
}

bool HistoryShowsVelocity(bool levelUnitsBad) { return HistoryShowsFlow(levelUnitsBad) && FlowMode == kManning; }

std::vector<HistoryColumn> FlowHistoryColumns(bool levelUnitsBad) {
    std::vector<HistoryColumn> cols = HistoryAnalogColumns();
    const std::vector<HistoryColumn> pulse = HistoryPulseColumns();
    cols.insert(cols.end(), pulse.begin(), pulse.end());
    if (HistoryShowsFlow(levelUnitsBad))
        cols.push_back({HistoryColumn::Kind::Analog, kFlowHistoryChannel, "Flow (" + FlowUnitAbbrev(FlowUnits) + ")", 1200});
    if (HistoryShowsVelocity(levelUnitsBad))
        cols.push_back({HistoryColumn::Kind::Analog, kVelocityHistoryChannel,
                        VelUnits != kFps ? "Vel (MPS)" : "Vel (FPS)", 1200});
    return cols;
}

void FlowHistoryCells(const DataPoint& record, const std::vector<HistoryColumn>& cols,
                      std::vector<HistoryCell>& cells, HistoryFlowOf flowOf) {
    // One flow computation per record, only when a column shows it.
    std::optional<FlowResult> flow;
    HistoryChannelCells(
        record, cols, cells, [&](const HistoryColumn& c, const std::array<double, 8>& eng, HistoryCell& cell) {
            if (c.kind != HistoryColumn::Kind::Analog ||
                (c.channel != kFlowHistoryChannel && c.channel != kVelocityHistoryChannel))
                return false;
            if (!flow) flow = flowOf(eng[0]);
            cell.SetNumber(c.channel == kFlowHistoryChannel ? flow->flow : flow->velocity, DecPlaces[0]);
            return true;
        });
}

} // namespace flow
