// The flow build's binding: each replaceable procedure that shared code
// calls is forwarded here to the version this build uses. A build that lacks
// one fails to link; one that binds two fails to link too.
#include "builds/flow/FlowBuild.h"
#include "builds/flow/FlowDisplay.h"
#include "builds/flow/FlowHistory.h"
#include "builds/flow/FlowSetupFile.h"
#include "logger/Comm.h"
#include "logger/History.h"
#include "logger/LiveReadings.h"
#include "logger/cmd.h"
#include "logger/config.h"

bool OpenPort(int port, const std::string& settings) { return single::OpenPort(port, settings); }
void WaitForInput(int ticks, int count) { single::WaitForInput(ticks, count); }
bool SendFrame(const std::vector<uint8_t>& payload, int retries) { return single::SendFrame(payload, retries); }
bool ReceiveFrame(std::vector<uint8_t>& payload) { return single::ReceiveFrame(payload); }
bool ReadLoggerInfo() { return flow::ReadLoggerInfo(); }
bool EncodeSettings(std::vector<uint8_t>& image) { return flow::EncodeSettings(image); }
bool DecodeSettings(std::span<const uint8_t> image) { return flow::DecodeSettings(image); }
void SetDefaultSettings() { flow::SetDefaultSettings(); }
void ShowReadings() { flow::ShowReadings(); }
bool ProgramSettings() { return flow::ProgramSettings(); }
void ReadSettings() { flow::ReadSettings(); }
void ShowSettingsImage(std::span<const uint8_t> image) { flow::ShowSettingsImage(image); }
std::vector<HistoryColumn> HistoryColumns() { return flow::HistoryColumns(); }
void HistoryCells(const DataPoint& record, const std::vector<HistoryColumn>& cols, std::vector<HistoryCell>& cells) {
    flow::HistoryCells(record, cols, cells);
}
SetupFileBuildPart SetupFileBuildKeys() { return flow::SetupFileBuildKeys(); }
