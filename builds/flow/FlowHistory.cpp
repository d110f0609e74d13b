#include "builds/flow/FlowHistory.h"

#include "builds/flow/FlowBuild.h"

namespace flow {

bool HistoryShowsFlow() { return HistoryShowsFlow(BadLevelUnits); }

bool HistoryShowsVelocity() { return HistoryShowsVelocity(BadLevelUnits); }

std::vector<HistoryColumn> HistoryColumns() { return FlowHistoryColumns(BadLevelUnits); }

void HistoryCellTexts(const DataPoint& record, const std::vector<HistoryColumn>& cols,
                      std::vector<std::string>& texts) {
    FlowHistoryCellTexts(record, cols, texts, &CalculateFlowResult);
}

} // namespace flow
