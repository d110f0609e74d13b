#pragma once
// The logger application's per-user settings (application "Tavimo Logger",
// section "Configuration"): read at start-up, written at shut-down. The
// language is read by ChooseLanguage and never written.
#include <array>
#include <string>
#include <utility>
#include <vector>

// The folder and the four most recent setup files, newest first.
extern std::string LastFilePath;
extern std::array<std::string, 4> LastFile;

// Reads every key but "Language" into its variable (absent keys take their
// defaults) and sets gPhoneNumber to the newest phone number.
void LoadUserSettings();
// The keys written at shut-down with their values, in the order stored:
// the connection keys, "LastFilePath", "LastFile0".."LastFile3",
// "CSVDateTimeSingleColumn".
std::vector<std::pair<std::string, std::string>> UserSettingValues();
// Writes them in one write; false when it failed (the old file stays), with
// the reason in *reason when given.
bool SaveUserSettings(std::string* reason = nullptr);
