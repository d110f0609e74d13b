#include "builds/flow/FlowHistory.h"

#include "builds/flow/FlowBuild.h"

namespace flow {

bool HistoryShowsFlow() { return HistoryShowsFlow(BadLevelUnits); }

bool HistoryShowsVelocity() { return HistoryShowsVelocity(BadLevelUnits); }

std::vector<HistoryColumn> HistoryColumns() { return FlowHistoryColumns(BadLevelUnits); }

void HistoryCells(const DataPoint& record, const std::vector<HistoryColumn>& cols, std::vector<HistoryCell>& cells) {
    FlowHistoryCells(record, cols, cells, &CalculateFlowResult);
}

} // namespace flow
