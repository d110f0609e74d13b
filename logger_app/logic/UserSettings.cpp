/*
 * Reads and writes the per-user values through the platform settings store under one application
 * and section. The connection settings use their own loader and value list. The recent-file keys
 * are numbered from zero, one per slot of LastFile, so loading and saving follow the array's size.
 */
#include "logger_app/logic/UserSettings.h"

#include "logger/Connect.h"
#include "logger/History.h"
#include "logger/Localize.h"
#include "platform/SettingsStore.h"

std::string LastFilePath;
std::array<std::string, 4> LastFile;

void LoadUserSettings() {
    LoadConnectionSettings();
    LastFilePath = platform::GetSetting(kLoggerSettingsApp, kLoggerSettingsSection, "LastFilePath");
    for (size_t i = 0; i < LastFile.size(); ++i)
        LastFile[i] = platform::GetSetting(kLoggerSettingsApp, kLoggerSettingsSection, "LastFile" + std::to_string(i));
    CSVDateTimeSingleColumn = platform::GetSetting(kLoggerSettingsApp, kLoggerSettingsSection, "CSVDateTimeSingleColumn");
}

std::vector<std::pair<std::string, std::string>> UserSettingValues() {
    // The connection keys come first, so they are stored ahead of the file keys.
    auto values = ConnectionSettingValues();
    values.emplace_back("LastFilePath", LastFilePath);
    for (size_t i = 0; i < LastFile.size(); ++i) values.emplace_back("LastFile" + std::to_string(i), LastFile[i]);
    values.emplace_back("CSVDateTimeSingleColumn", CSVDateTimeSingleColumn);
    return values;
}

bool SaveUserSettings(std::string* reason) {
    return platform::SaveSettings(kLoggerSettingsApp, kLoggerSettingsSection, UserSettingValues(), reason);
}
