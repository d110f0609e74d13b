/*
 * Holds the flow build's global settings and its flume and weir device lists, and loads both lists
 * from a data folder. The flume list is loaded first, then the weir list. Each list with a problem
 * adds one message.
 */
#include "builds/flow/FlowState.h"

#include "platform/UserFolders.h"

namespace flow {

FlowSettings gFlowSettings;
FlowDeviceList FlumeList;
FlowDeviceList WeirList;

std::vector<DeviceProblemMessage> LoadDeviceLists(const std::string& folder) {
    std::vector<DeviceProblemMessage> problems;
    auto load = [&](FlowDeviceList& list, DeviceListKind kind, const char* name) {
        std::string path = platform::FindDataFile(folder, name);
        std::vector<SkippedLine> skipped;
        const FileReadError error = ParseDeviceList(list, path, folder, &skipped);
        // No list is an empty list; a link to a list that has gone is named.
        std::optional<std::string> linkTarget;
        // Only when the file is missing: if a dangling link is found, the message names the link
        // and its target instead of the path that was looked up.
        if (error == FileReadError::Missing)
            if (const auto link = DanglingDataLink(folder, name)) {
                path = link->path;
                linkTarget = link->target;
            }
        // No text means the list loaded without a problem.
        if (auto m = DeviceListProblemText(kind, path, error, skipped, linkTarget)) problems.push_back(*m);
    };
    load(FlumeList, DeviceListKind::Flumes, kFlumeListFile);
    load(WeirList, DeviceListKind::Weirs, kWeirListFile);
    return problems;
}

} // namespace flow
