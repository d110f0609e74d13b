#pragma once
// The history list of a flow program, for the flow build and the
// multi-logger program's logger windows alike: the enabled analog
// channels, the enabled pulse channels, then the flow and, for Manning's
// pipe, the velocity of each record, computed from channel 1's unrounded
// level and shown with channel 1's decimal places. Each program keeps its
// own check of channel 1's units and its own flow computation.
#include <string>
#include <vector>

#include "builds/flow/FlowCompute.h"
#include "logger/History.h"

namespace flow {

// The computed columns are analog-kind columns beyond the eight channels;
// only the flow programs' cell texts read them.
inline constexpr int kFlowHistoryChannel = 8;
inline constexpr int kVelocityHistoryChannel = 9;

// The flow column shows while channel 1 is enabled, its units are usable
// (levelUnitsBad false) and a flow mode is set; the velocity column in
// addition needs Manning's pipe.
bool HistoryShowsFlow(bool levelUnitsBad);
bool HistoryShowsVelocity(bool levelUnitsBad);

std::vector<HistoryColumn> FlowHistoryColumns(bool levelUnitsBad);

// The flow and velocity of a level of channel 1.
using HistoryFlowOf = FlowResult (*)(double level);
// The cells of one record: flowOf is asked at most once per record, and
// only when a column shows flow or velocity.
void FlowHistoryCells(const DataPoint& record, const std::vector<HistoryColumn>& cols,
                      std::vector<HistoryCell>& cells, HistoryFlowOf flowOf);

} // namespace flow
