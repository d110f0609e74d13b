#pragma once
// Flow and velocity of one remote logger, from the flow settings, channel
// 1's units and scaling and the flow table held in its client record: the
// flow build's computation bound to a record instead of the module-level
// settings, so every window computes with its own logger's settings and no
// window touches another's, or the module's.
#include <optional>
#include <string>

#include "access/core/ClientRecord.h"
#include "builds/flow/FlowCompute.h"

namespace multi {

// The flow of a level in channel 1's engineering units; sets velocity.
// 0 and 0 when the record's settings, device or table give no flow (a
// table mode without a table included).
double CalculateFlow(const ClientRecord& r, double level, double& velocity);
flow::FlowResult CalculateFlowResult(const ClientRecord& r, double level);

// The record's FlowDecimals and VelocityDecimals from a scan of channel 1's
// raw range; 2 and 2 for a degenerate scaling. There is no test of the
// connection or of the units here.
void CalculateFlowVelPrecision(ClientRecord& r);

// True when a units text is exactly one of "inches", "feet", "meters",
// "cm", blanks around it and letter case ignored.
bool IsLengthUnits(const std::string& units);

// The message of the Flow display mode when the logger cannot give flow
// (its channel 1 units are not a length, or it has not 3 analog channels);
// nothing when it can. The window then falls back to the Meter mode.
struct FlowModeMessage {
    std::string title;
    std::string text;
};
std::optional<FlowModeMessage> FlowModeProblem(const ClientRecord& r);

} // namespace multi
