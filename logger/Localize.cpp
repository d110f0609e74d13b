/*
 * Chooses the program's language at start-up and looks up texts by it. ChooseLanguage sets
 * Language from the system locale, then the stored setting, then the "-l" switch, each overriding
 * the one before; GetSystemLanguage also sets gLCID and gUse24Hour on the way. GetString reads the
 * numbered or added tables by Language, which is 0 until the choice is made, so earlier lookups
 * come in English.
 */
#include "logger/Localize.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

#include "logger/StringTable.h"
#include "platform/LocaleInfo.h"
#include "platform/SettingsStore.h"
#include "platform/TextHelpers.h"

int Language = 0;
long gLCID = 0;
bool gUse24Hour = false;

namespace {

constexpr int kGerman = 7;
constexpr int kSecondEnglish = 10;

} // namespace

int GetSystemLanguage() {
    const platform::LocaleFacts& facts = platform::CurrentLocale();
    // The mask keeps the low ten bits of the locale's language id, its primary language.
    const int primary = facts.languageId & 0x3FF;
    // The locale layer knows the primary language only; the locale id is
    // that language with its default sublanguage (German gives 0x0407).
    gLCID = static_cast<long>(0x400 | primary);
    gUse24Hour = facts.use24Hour;
    return primary;
}

std::string GetString(long id) {
    // A negative or too large id gives "" rather than reading past the tables.
    if (id < 0 || id >= stringtable::kCount) return {};
    const auto index = static_cast<size_t>(id);
    if (Language == kGerman) return std::string(stringtable::kGerman[index]);
    // The second English table differs from English in one id only; every other id reads the
    // English text.
    if (Language == kSecondEnglish && id == stringtable::kSecondEnglishId)
        return std::string(stringtable::kSecondEnglishText);
    return std::string(stringtable::kEnglish[index]);
}

namespace {

template <typename Id, size_t N>
std::string Added(const std::array<stringtable::AddedText, N>& texts, Id id) {
    const auto index = static_cast<size_t>(id);
    // An id past the table's end gives "".
    if (index >= N) return {};
    return std::string(Language == kGerman ? texts[index].german : texts[index].english);
}

} // namespace

std::string GetString(stringtable::ChartText id) { return Added(stringtable::kChartTexts, id); }

std::string GetString(stringtable::DownloadText id) { return Added(stringtable::kDownloadTexts, id); }

std::string GetString(stringtable::CalibrateText id) { return Added(stringtable::kCalibrateTexts, id); }

std::string CommandLineText(const std::vector<std::string>& args) {
    std::string line;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0) line += ' ';
        line += args[i];
    }
    return line;
}

std::optional<int> LanguageSwitch(std::string_view commandLine) {
    // The first "-l" anywhere in the line counts, even one inside a longer argument.
    const size_t at = commandLine.find("-l");
    if (at == std::string_view::npos) return std::nullopt;
    return WholeNumber16(commandLine.substr(at + 2));
}

int ChooseLanguage(std::string_view commandLine) {
    Language = GetSystemLanguage();
    if (auto stored = platform::FindSetting(kLoggerSettingsApp, kLoggerSettingsSection, "Language")) {
        // A stored value that WholeNumber16 rejects leaves the system language in place.
        if (auto n = WholeNumber16(*stored)) Language = *n;
    }
    if (auto n = LanguageSwitch(commandLine)) Language = *n;
    return Language;
}
