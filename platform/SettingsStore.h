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
// control bytes. Sections and keys match without regard to ASCII case. A
// file that cannot be read or is not in this form reads as empty; saving
// writes the whole file anew or leaves the old one as it was, and a file
// there that cannot be read as settings is first kept aside (see
// SetAsideUnreadableSettings), never written over.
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

// Stores several values of one section in one write, in the order given.
// On failure *reason (when given) says why, in the system's words.
using SettingValues = std::vector<std::pair<std::string, std::string>>;
bool SaveSettings(std::string_view app, std::string_view section, const SettingValues& values,
                  std::string* reason = nullptr);

// Why the settings of app cannot be kept, as far as can be told before a
// save: what stands in the way (something other than a file in the file's
// place; else the settings folder, or the nearest folder above it that is
// there, when it is no folder or cannot be written) and the reason.
struct SettingsNotKept {
    std::string path;
    std::string reason;
};
std::optional<SettingsNotKept> SettingsCannotBeKept(std::string_view app);

// A settings file that is there but cannot be read as settings (empty,
// larger than any settings file, unreadable, or not in the form: random
// bytes, UTF-16, lines outside a section) is renamed to "<file>.bad" (or
// .bad2, .bad3, ... when that is taken), so that the next save starts anew
// beside it. What was done, or nothing for a file that reads well or is not
// there.
struct SettingsSetAside {
    std::string file;    // the settings file
    std::string why;     // why it cannot be read ("it is empty", ...)
    std::string keptAs;  // where it is now; "" when it could not be moved
    std::string failure; // why it could not be moved
};
std::optional<SettingsSetAside> SetAsideUnreadableSettings(std::string_view app);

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
