#include "builds/flow/windows/FlowTexts.h"

#include "builds/flow/FlowBuild.h"
#include "builds/flow/FlowDisplay.h"
#include "logger/Connect.h"
#include "logger/Localize.h"
#include "logger/StringTable.h"
#include "logger/windows/SystemMsgBox.h"
#include "logger_app/logic/UserSettings.h"
#include "platform/SettingsStore.h"

namespace flow {

namespace {

std::string Digits(int value, int width) {
    std::string s = std::to_string(value < 0 ? 0 : value);
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), '0');
    return s;
}

} // namespace

long ShowFlowMessage(const std::string& text, long style, const std::string& title) {
    return SystemMsgBox(text, style, title);
}

long ShowFlowMessage(const FlowMessage& m) { return ShowFlowMessage(m.text, m.style, m.title); }

std::string BadUnitsText(const std::string& units) {
    return "Warning: For the flow monitor calculations to be done correctly the channel 1\r\n"
           "unit's name must be one of Feet, Inches, Meters or cm (centimeters).\r\n"
           "The current unit's name (" +
           units +
           ") is not supported.\r\n"
           "\r\n"
           "Use the Setup mode to set the units for channel 1 to one of the legal values.";
}

std::string FirmwareVersionText(int firmware) { return "Logger firmware version = " + std::to_string(firmware); }

ConnectDialogLook FlowConnectLook() {
    // The flow build's captions and messages are the English ones of the
    // logger application, with its own spelling in two places; the dialog
    // hides while the modem dials.
    return {[](long id) -> std::string {
                switch (id) {
                case 33: return "Direct ";
                case 150: return "Modem Initialization";
                default: break;
                }
                if (id < 0 || id >= stringtable::kCount) return {};
                return std::string(stringtable::kEnglish[static_cast<size_t>(id)]);
            },
            [](const std::string& prompt, long style, const std::string& title) {
                return ShowFlowMessage(prompt, style, title);
            },
            /* hideWhileDialling */ true};
}

std::vector<std::pair<std::string, std::string>> FlowUserSettingValues() {
    auto values = ConnectionSettingValues();
    values.emplace_back("LastFilePath", LastFilePath);
    for (size_t i = 0; i < LastFile.size(); ++i) values.emplace_back("LastFile" + std::to_string(i), LastFile[i]);
    return values;
}

void LoadFlowUserSettings() {
    LoadConnectionSettings();
    LastFilePath = platform::GetSetting(kLoggerSettingsApp, kLoggerSettingsSection, "LastFilePath");
    for (size_t i = 0; i < LastFile.size(); ++i)
        LastFile[i] = platform::GetSetting(kLoggerSettingsApp, kLoggerSettingsSection, "LastFile" + std::to_string(i));
}

bool SaveFlowUserSettings(std::string* reason) {
    return platform::SaveSettings(kLoggerSettingsApp, kLoggerSettingsSection, FlowUserSettingValues(), reason);
}

std::string HistoryFileName(int year, int month, int day, int hour, int minute) {
    return std::to_string(year) + "-" + Digits(month, 2) + "-" + Digits(day, 2) + "-" +
           Digits(hour * 100 + minute, 4) + ".csv";
}

std::string ExportFlowParameters() {
    if (FlowMode == kNoFlow) return {};
    const FlowModeFrame& f = gFlowDisplay.Frame;
    std::string s = ",Offset=" + f.offset;
    switch (FlowMode) {
    case kManning:
        s += ",Mannings,Roughness=" + f.roughness + ",Slope=" + f.slope + ",Diameter=" + f.pipeDiameter;
        break;
    case kFlume: s += ",Flume=" + DeviceName; break;
    case kWeir: s += ",Weir=" + DeviceName; break;
    case kTable: s += ",Table=" + DeviceName; break;
    default: break;
    }
    return s;
}

} // namespace flow
