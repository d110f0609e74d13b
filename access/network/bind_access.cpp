// The multi-logger program's binding: each replaceable procedure that shared
// code calls is forwarded here to the version this program uses. A program
// that lacks one fails to link; one that binds two fails to link too.
//
// The link is this program's own. The settings image, its programming and
// the setup file's flow keys are the flow build's, as are the logger
// information read into the module-level variables (which the wake-up
// exchange ends with), the settings read into them and the live-readings
// display of the shared sample code. The default settings and the history
// list are this program's own (the client windows' library).
#include "access/clients/ClientHistory.h"
#include "access/core/ClientSettings.h"
#include "access/network/RadioLink.h"
#include "builds/flow/FlowBuild.h"
#include "builds/flow/FlowDisplay.h"
#include "builds/flow/FlowSetupFile.h"
#include "logger/Comm.h"
#include "logger/History.h"
#include "logger/LiveReadings.h"
#include "logger/cmd.h"
#include "logger/config.h"

bool OpenPort(int port, const std::string& settings) { return multi::OpenPort(port, settings); }
void WaitForInput(int ticks, int count) { multi::WaitForInput(ticks, count); }
bool SendFrame(const std::vector<uint8_t>& payload, int retries) { return multi::SendFrame(payload, retries); }
bool ReceiveFrame(std::vector<uint8_t>& payload) { return multi::ReceiveFrame(payload); }
bool ReadLoggerInfo() { return flow::ReadLoggerInfo(); }
bool EncodeSettings(std::vector<uint8_t>& image) { return flow::EncodeSettings(image); }
bool DecodeSettings(std::span<const uint8_t> image) { return flow::DecodeSettings(image); }
void SetDefaultSettings() { multi::SetDefaultSettings(); }
void ShowReadings() { flow::ShowReadings(); }
bool ProgramSettings() { return flow::ProgramSettings(); }
void ReadSettings() { flow::ReadSettings(); }
void ShowSettingsImage(std::span<const uint8_t> image) { flow::ShowSettingsImage(image); }
std::vector<HistoryColumn> HistoryColumns() { return multi::HistoryColumns(); }
void HistoryCells(const DataPoint& record, const std::vector<HistoryColumn>& cols, std::vector<HistoryCell>& cells) {
    multi::HistoryCells(record, cols, cells);
}
SetupFileBuildPart SetupFileBuildKeys() { return flow::SetupFileBuildKeys(); }
