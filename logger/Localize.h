#pragma once
// Localize: the language and the numbered string table (English, German and
// the second English table).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logger/StringTable.h"

// Primary language number: 7 German, 10 the second English table, else English.
extern int Language;
extern long gLCID;
// True when the user's locale uses a 24-hour clock.
extern bool gUse24Hour;

// The user's primary language number; sets gLCID and gUse24Hour.
int GetSystemLanguage();
// The text of id in the table selected by Language (UTF-8, CR LF kept); ""
// for an id outside 0..192.
std::string GetString(long id);
// An added text (StringTable.h) in the language of Language: German for 7,
// else English.
std::string GetString(stringtable::ChartText id);
std::string GetString(stringtable::DownloadText id);
std::string GetString(stringtable::CalibrateText id);

// ---- The start-up language choice ----
// Where the logger application keeps its per-user settings.
inline constexpr const char* kLoggerSettingsApp = "Tavimo Logger";
inline constexpr const char* kLoggerSettingsSection = "Configuration";

// The command line as one text: the arguments after the program name,
// joined by single blanks. The switches are searched for in this text.
std::string CommandLineText(const std::vector<std::string>& args);
// The number after the first "-l" (case-sensitive): the whole rest of the
// command line, blanks around it allowed. Nothing when "-l" is absent or
// the rest is not a whole number of the 16-bit range (the switch is then
// ignored).
std::optional<int> LanguageSwitch(std::string_view commandLine);
// Sets Language as the program starts: the system language (GetSystemLanguage,
// which also sets gLCID and gUse24Hour), then the stored "Language" value of
// the logger application's settings, then the "-l" switch of commandLine.
// The value is only read, never stored. Returns the new Language.
int ChooseLanguage(std::string_view commandLine);
