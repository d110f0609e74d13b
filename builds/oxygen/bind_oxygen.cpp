// The oxygen build's binding: each replaceable procedure that shared code
// calls is forwarded here to the version this build uses. A build that lacks
// one fails to link; one that binds two fails to link too.
#include "builds/oxygen/Oxygen.h"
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
bool ReadLoggerInfo() { return single::ReadLoggerInfo(); }
bool EncodeSettings(std::vector<uint8_t>& image) { return oxygen::EncodeSettings(image); }
bool DecodeSettings(std::span<const uint8_t> image) { return oxygen::DecodeSettings(image); }
void SetDefaultSettings() { oxygen::SetDefaultSettings(); }
void ShowReadings() { oxygen::ShowReadings(); }
bool ProgramSettings() { return oxygen::ProgramSettings(); }
void ReadSettings() { oxygen::ReadSettings(); }
void ShowSettingsImage(std::span<const uint8_t> image) { oxygen::ShowSettingsImage(image); }
std::vector<HistoryColumn> HistoryColumns() { return oxygen::HistoryColumns(); }
void HistoryCells(const DataPoint& record, const std::vector<HistoryColumn>& cols, std::vector<HistoryCell>& cells) {
    oxygen::HistoryCells(record, cols, cells);
}
SetupFileBuildPart SetupFileBuildKeys() { return oxygen::SetupFileBuildKeys(); }
