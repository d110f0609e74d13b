#pragma once
// The per-user settings store: values as text, addressed by application,
// section and key, as the programs keep them between runs.
//
// One file per application, "<application>.ini", in the settings folder:
// $TAVIMO_SETTINGS_DIR when set, else $XDG_CONFIG_HOME/tavimo, else
// ~/.config/tavimo, with ~ the home folder of HomeFolder() (UserFolders.h).
// The file holds "[section]" lines and "key=value" lines; a value is the
// whole rest of its line (commas, "=" and blanks included),
// with "\\", "\r", "\n" and "\xHH" standing for a backslash, CR, LF and other
// control bytes. Sections and keys match without regard to ASCII case, as
// the registry's do. A file that cannot be read or is not in this form reads
// as empty; saving writes the whole file anew or leaves the old one as it was.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The folder that holds the settings files (no trailing slash).
std::string SettingsFolder();
// The file of one application's settings.
std::string SettingsFilePath(std::string_view app);

// The stored value, or nothing when the key (or the file) is absent.
std::optional<std::string> FindSetting(std::string_view app, std::string_view section,
                                       std::string_view key);
// The stored value, or def when there is none.
std::string GetSetting(std::string_view app, std::string_view section, std::string_view key,
                       std::string_view def = {});

// Stores one value; false when the file could not be written (the old file
// then stays as it was) or the application, section or key is empty.
bool SaveSetting(std::string_view app, std::string_view section, std::string_view key,
                 std::string_view value);

// Stores several values of one section in one write, in the order given.
using SettingValues = std::vector<std::pair<std::string, std::string>>;
bool SaveSettings(std::string_view app, std::string_view section, const SettingValues& values);

// The file's form as the store reads and writes it, for checks of the
// reader: its sections in file order (sections of one name, in any case,
// merged into the first), each with its values in file order.
struct SettingsSection {
    std::string name;
    SettingValues values;
    friend bool operator==(const SettingsSection&, const SettingsSection&) = default;
};
using SettingsDocument = std::vector<SettingsSection>;
// The sections of a file's text; nothing when any line is not in the form.
std::optional<SettingsDocument> ParseSettingsText(std::string_view text);
// The text a save writes for the sections.
std::string SettingsText(const SettingsDocument& doc);

} // namespace platform
