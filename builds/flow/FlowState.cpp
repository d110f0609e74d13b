#include "builds/flow/FlowState.h"

#include "platform/UserFolders.h"

namespace flow {

FlowSettings gFlowSettings;
FlowDeviceList FlumeList;
FlowDeviceList WeirList;

std::vector<DeviceProblemMessage> LoadDeviceLists(const std::string& folder) {
    std::vector<DeviceProblemMessage> problems;
    auto load = [&](FlowDeviceList& list, DeviceListKind kind, const char* name) {
        const std::string path = platform::FindDataFile(folder, name);
        if (auto m = DeviceListProblemText(kind, path, ParseDeviceList(list, path, folder))) problems.push_back(*m);
    };
    load(FlumeList, DeviceListKind::Flumes, kFlumeListFile);
    load(WeirList, DeviceListKind::Weirs, kWeirListFile);
    return problems;
}

} // namespace flow
