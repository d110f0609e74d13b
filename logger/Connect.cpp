#include "logger/Connect.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <charconv>
#include <map>

#include "logger/Localize.h"
#include "platform/Cp1252.h"
#include "platform/PortMap.h"
#include "platform/SettingsStore.h"
#include "platform/TextHelpers.h"

bool gConnected = false;
std::string DirectPort = "Com1";
std::string DirectBaud = "38400";
std::string ModemPort = "Com1";
std::string ModemBaud = "38400";
std::array<std::string, 4> ModemNumber;
std::string gPhoneNumber;
bool gUseModem = false;
std::string ModemInit;
int UseModemInit = 0;
std::vector<std::string> gModemCommands;

// ---- Settings ----

void LoadConnectionSettings() {
    auto get = [](const char* key, const char* def) {
        return platform::GetSetting(kLoggerSettingsApp, kLoggerSettingsSection, key, def);
    };
    DirectPort = get("DirectPort", "Com1");
    DirectBaud = get("DirectBaud", "38400");
    ModemPort = get("ModemPort", "Com1");
    ModemBaud = get("ModemBaud", "38400");
    for (size_t i = 0; i < ModemNumber.size(); ++i)
        ModemNumber[i] = get(("ModemNumber" + std::to_string(i)).c_str(), "");
    ModemInit = get("ModemInit", "");
    // A stored value that is not a whole number counts as absent.
    UseModemInit = WholeNumber16(get("UseModemInit", "0")).value_or(0);
    gPhoneNumber = ModemNumber[0];
}

std::vector<std::pair<std::string, std::string>> ConnectionSettingValues() {
    std::vector<std::pair<std::string, std::string>> v{
        {"DirectPort", DirectPort}, {"DirectBaud", DirectBaud}, {"ModemPort", ModemPort}, {"ModemBaud", ModemBaud}};
    for (size_t i = 0; i < ModemNumber.size(); ++i) v.emplace_back("ModemNumber" + std::to_string(i), ModemNumber[i]);
    v.emplace_back("ModemInit", ModemInit);
    v.emplace_back("UseModemInit", std::to_string(UseModemInit));
    return v;
}

// ---- Ports and baud rates ----

std::string ExtractPort(std::string_view s) {
    s = TrimBlanks(s);
    size_t blank = s.size() > 1 ? s.find(' ', 1) : std::string_view::npos;
    if (blank != std::string_view::npos) s = s.substr(0, blank);
    return UpperAscii(s);
}

std::vector<std::string> ConnectPortItems(const std::vector<std::string>& entries) {
    auto firstEntry = [&entries](int n) -> const std::string* {
        const std::string prefix = "COM" + std::to_string(n) + " - ";
        for (size_t i = 1; i < entries.size(); ++i)
            if (entries[i].compare(0, prefix.size(), prefix) == 0) return &entries[i];
        return nullptr;
    };
    std::vector<std::string> items;
    for (int n = 1; n <= 16; ++n) {
        const std::string* found = firstEntry(n);
        if (found) items.push_back(*found);
        else if (n <= 8) items.push_back("COM" + std::to_string(n));
    }
    // Ports that the port map numbers above COM16.
    std::map<int, std::string> above;
    for (size_t i = 1; i < entries.size(); ++i) {
        const std::string& e = entries[i];
        size_t sep = e.find(" - ");
        if (sep == std::string::npos) continue;
        int n = platform::PortNumberFromName(e.substr(0, sep));
        if (n > 16 && e.compare(0, 3, "COM") == 0 && !above.count(n)) above[n] = e;
    }
    for (auto& [n, e] : above) items.push_back(e);
    return items;
}

const std::vector<std::string>& DirectBaudItems() {
    static const std::vector<std::string> items{"9600", "19200", "28800", "38400", "57600", "115200"};
    return items;
}

const std::vector<std::string>& ModemBaudItems() {
    static const std::vector<std::string> items{"9600", "19200"};
    return items;
}

int SelectPortItem(const std::vector<std::string>& items, const std::string& saved) {
    for (size_t i = 0; i < items.size(); ++i)
        if (ExtractPort(items[i]) == saved) return static_cast<int>(i);
    return 0;
}

int SelectBaudItem(const std::vector<std::string>& items, const std::string& saved, int fallback) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == saved) return static_cast<int>(i);
    return fallback;
}

int PortNumberOf(const std::string& portName) { return platform::PortNumberFromName(portName); }

// ---- Phone numbers ----

void RememberPhoneNumber(const std::string& number) {
    size_t i = 0;
    while (i < 3 && ModemNumber[i] != number) ++i;
    if (i == 0) return;
    for (size_t j = i; j > 0; --j) ModemNumber[j] = ModemNumber[j - 1];
    ModemNumber[0] = number;
}

// ---- Modem command file ----

namespace {

// The command of one line of the file (Windows-1252 bytes), "" for none.
std::string CommandOfLine(std::string_view line) {
    // Only blanks are trimmed: a line that starts with a tab gives no command.
    line = TrimBlanks(line);
    size_t end = 0;
    while (end < line.size()) {
        auto c = static_cast<unsigned char>(line[end]);
        if (c <= 32 || c == ';') break;
        ++end;
    }
    std::string cmd = UpperAscii(line.substr(0, end));
    return platform::Cp1252ToUtf8(cmd);
}

// Splits bytes into lines at LF, CR LF and CR; an overlong line keeps only
// its first kMaxLine bytes (no modem takes a command that long).
class LineSplitter {
public:
    static constexpr size_t kMaxLine = 1024;
    // Feeds bytes; calls onLine for each finished line until it returns false.
    template <class F>
    bool Feed(std::string_view bytes, F&& onLine) {
        for (char c : bytes) {
            if (c == '\r' || c == '\n') {
                if (!onLine(std::string_view(line_))) return false;
                line_.clear();
            } else if (line_.size() < kMaxLine) {
                line_.push_back(c);
            }
        }
        return true;
    }
    template <class F>
    void Finish(F&& onLine) {
        if (!line_.empty()) onLine(std::string_view(line_));
        line_.clear();
    }

private:
    std::string line_;
};

} // namespace

std::vector<std::string> ParseModemCommands(std::string_view text) {
    std::vector<std::string> commands;
    auto take = [&commands](std::string_view line) {
        std::string cmd = CommandOfLine(line);
        if (!cmd.empty()) commands.push_back(std::move(cmd));
        return static_cast<int>(commands.size()) < kMaxModemCommands;
    };
    LineSplitter split;
    if (split.Feed(text, take)) split.Finish(take);
    return commands;
}

bool ReadModemCommandFile(const std::string& path, std::vector<std::string>& commands) {
    const QString qpath = QString::fromStdString(path);
    // A device or pipe named here would never end: regular files only.
    if (path.empty()) return false;
    const QFileInfo info(qpath);
    if (!info.isFile() || info.size() > kMaxModemCommandFileBytes) return false;
    QFile file(qpath);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // The file may have grown since it was looked at: read one byte past the
    // limit to know.
    const QByteArray bytes = file.read(kMaxModemCommandFileBytes + 1);
    if (file.error() != QFileDevice::NoError) return false;
    return ReadModemCommandBytes(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), commands);
}

bool ReadModemCommandBytes(std::string_view bytes, std::vector<std::string>& commands) {
    if (bytes.size() > static_cast<size_t>(kMaxModemCommandFileBytes)) return false;
    commands = ParseModemCommands(bytes);
    return true;
}

bool BuildModemCommands(bool useFile, const std::string& path, std::vector<std::string>& commands) {
    if (!useFile || path.empty()) {
        commands = {"ATZ", "ATE1V1Q0"};
        return true;
    }
    std::vector<std::string> fromFile;
    if (!ReadModemCommandFile(path, fromFile)) return false;
    commands.clear();
    commands.push_back("ATZ");
    commands.insert(commands.end(), fromFile.begin(), fromFile.end());
    return true;
}
