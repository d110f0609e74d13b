// The flow computation of the flow build on its module state: the settings
// variables, channel 1's units and scaling, and the selected device.
#include "builds/flow/FlowBuild.h"
#include "logger/Connect.h"
#include "logger/Main.h"
#include "logger/config.h"

namespace flow {

SelectedDevice gSelectedDevice;
int FlowDecimals = 2;
int VelocityDecimals = 2;
bool BadLevelUnits = false;

namespace {

std::function<void(const DeviceProblemMessage&)>& ProblemHandler() {
    static std::function<void(const DeviceProblemMessage&)> handler;
    return handler;
}

} // namespace

FlowResult CalculateFlowResult(double level) {
    return ComputeFlow(gFlowSettings, EngUnits[0], gSelectedDevice.Equation, gSelectedDevice.Table, level);
}

double CalculateFlow(double level, double& velocity) {
    const FlowResult r = CalculateFlowResult(level);
    velocity = r.velocity;
    return r.flow;
}

void CalculateFlowVelPrecision() {
    if (!gConnected || BadLevelUnits) {
        FlowDecimals = VelocityDecimals = 2;
        return;
    }
    const FlowPrecision p =
        ComputeFlowVelPrecision(gFlowSettings, EngUnits[0], gSelectedDevice.Equation, gSelectedDevice.Table,
                                {RawScaleLower[0], RawScaleUpper[0], LowerLimit[0], UpperLimit[0]});
    FlowDecimals = p.flowDecimals;
    VelocityDecimals = p.velocityDecimals;
}

bool IsLevelUnits(std::string_view units) {
    const auto first = units.find_first_not_of(' ');
    if (first == std::string_view::npos) return false;
    std::string u(units.substr(first, units.find_last_not_of(' ') - first + 1));
    for (char& c : u)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return u == "inches" || u == "feet" || u == "meters" || u == "cm";
}

void ValidateFlowDevice() {
    const DeviceProblem problem = ValidateFlowDevice(gFlowSettings, FlumeList, WeirList, gSelectedDevice, AppFolder());
    if (problem != DeviceProblem::None && ProblemHandler()) ProblemHandler()(DeviceProblemText(problem, gFlowSettings, gSelectedDevice.TableFile));
}

void SetDeviceProblemHandler(std::function<void(const DeviceProblemMessage&)> handler) {
    ProblemHandler() = std::move(handler);
}

} // namespace flow
