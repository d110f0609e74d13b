/*
 * Program-wide default settings, and loading one record's flow device from the shared flume and
 * weir lists.
 */
#include "access/core/ClientSettings.h"

#include "builds/flow/FlowState.h"
#include "logger/Main.h"
#include "logger/config.h"

namespace multi {

void SetDefaultSettings() {
    // Held across the general defaults so that the stored baud rate survives them.
    const uint8_t baud = FixedBaudRate;
    SetGeneralDefaultSettings();
    FixedBaudRate = baud;
    flow::gFlowSettings = ErasedFlowDefaults();
}

flow::DeviceProblem ValidateFlowDevice(ClientRecord& r) {
    return flow::ValidateFlowDevice(r.Flow, flow::FlumeList, flow::WeirList, r.Device, AppFolder());
}

} // namespace multi
