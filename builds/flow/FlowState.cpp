#include "builds/flow/FlowState.h"

#include "platform/UserFolders.h"

namespace flow {

FlowSettings gFlowSettings;
FlowDeviceList FlumeList;
FlowDeviceList WeirList;

void LoadDeviceLists(const std::string& folder) {
    ParseDeviceList(FlumeList, platform::FindDataFile(folder, kFlumeListFile), folder);
    ParseDeviceList(WeirList, platform::FindDataFile(folder, kWeirListFile), folder);
}

} // namespace flow
