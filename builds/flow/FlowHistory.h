#pragma once
// The flow build's history list (FlowHistoryList): channel 1's units are
// usable unless BadLevelUnits, and flow is computed from the connected
// logger's settings.
#include <string>
#include <vector>

#include "builds/flow/FlowHistoryList.h"

namespace flow {

bool HistoryShowsFlow();
bool HistoryShowsVelocity();

std::vector<HistoryColumn> HistoryColumns();
void HistoryCells(const DataPoint& record, const std::vector<HistoryColumn>& cols, std::vector<HistoryCell>& cells);

} // namespace flow
