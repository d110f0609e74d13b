// The general build's binding: each replaceable procedure that shared code
// calls is forwarded here to the version this build uses. A build that lacks
// one fails to link; one that binds two fails to link too.
#include "builds/general/General.h"
#include "logger/Comm.h"
#include "logger/History.h"
#include "logger/LiveReadings.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "logger_app/logic/SetupFile.h"

bool OpenPort(int port, const std::string& settings) { return single::OpenPort(port, settings); }
void WaitForInput(int ticks, int count) { single::WaitForInput(ticks, count); }
bool SendFrame(const std::vector<uint8_t>& payload, int retries) { return single::SendFrame(payload, retries); }
bool ReceiveFrame(std::vector<uint8_t>& payload) { return single::ReceiveFrame(payload); }
bool ReadLoggerInfo() { return general::ReadLoggerInfo(); }
bool EncodeSettings(std::vector<uint8_t>& image) { return general::EncodeSettings(image); }
bool DecodeSettings(std::span<const uint8_t> image) { return general::DecodeSettings(image); }
void SetDefaultSettings() { general::SetDefaultSettings(); }
void ShowReadings() { general::ShowReadings(); }
bool ProgramSettings() { return general::ProgramSettings(); }
void ReadSettings() { general::ReadSettings(); }
void ShowSettingsImage(std::span<const uint8_t> image) { general::ShowSettingsImage(image); }
std::vector<HistoryColumn> HistoryColumns() { return general::HistoryColumns(); }
void HistoryCells(const DataPoint& record, const std::vector<HistoryColumn>& cols, std::vector<HistoryCell>& cells) {
    general::HistoryCells(record, cols, cells);
}
SetupFileBuildPart SetupFileBuildKeys() { return general::SetupFileBuildKeys(); }
