#include "access/clients/ClientFlow.h"

#include "platform/TextHelpers.h"

namespace multi {

namespace {
constexpr const char* kCrLf = "\r\n";
}

flow::FlowResult CalculateFlowResult(const ClientRecord& r, double level) {
    return flow::ComputeFlow(r.Flow, r.EngUnits[0], r.Device.Equation, r.Device.Table, level);
}

double CalculateFlow(const ClientRecord& r, double level, double& velocity) {
    const flow::FlowResult f = CalculateFlowResult(r, level);
    velocity = f.velocity;
    return f.flow;
}

void CalculateFlowVelPrecision(ClientRecord& r) {
    const flow::FlowPrecision p = flow::ComputeFlowVelPrecision(
        r.Flow, r.EngUnits[0], r.Device.Equation, r.Device.Table,
        {r.RawScaleLower[0], r.RawScaleUpper[0], r.LowerLimit[0], r.UpperLimit[0]});
    r.FlowDecimals = p.flowDecimals;
    r.VelocityDecimals = p.velocityDecimals;
}

bool IsLengthUnits(const std::string& units) {
    const std::string u = LowerAscii(TrimBlanks(units));
    return u == "inches" || u == "feet" || u == "meters" || u == "cm";
}

std::optional<FlowModeMessage> FlowModeProblem(const ClientRecord& r) {
    const std::string fallback = std::string(kCrLf) + kCrLf +
                                 "The display mode will be changed to the basic Bar Graph Display Mode.";
    if (r.NumAnalogChannels == 3) {
        if (IsLengthUnits(r.EngUnits[0])) return std::nullopt;
        return FlowModeMessage{"Flow Mode Error",
                               std::string("For the flow calculations to be displayed, the units for the first analog") +
                                   kCrLf + "channel must be Feet, Inches, Meters, or Cm." + fallback};
    }
    return FlowModeMessage{"Flow Mode Error", std::string("This logger device is not suitable for Flow Display Mode.") +
                                                  kCrLf + "The logger must have 3 analog channels for Flow Display Mode" +
                                                  kCrLf + "and it has " + std::to_string(r.NumAnalogChannels) +
                                                  " channels." + fallback};
}

} // namespace multi
