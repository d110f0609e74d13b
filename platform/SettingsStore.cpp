#include "platform/SettingsStore.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <QDir>
#include <QString>
#include <QtGlobal>

#include "platform/Cp1252.h"
#include "platform/SafeFile.h"
#include "platform/UserFolders.h"
#include "platform/WholeFile.h"

namespace platform {

namespace {

// A settings file is a few hundred bytes; anything past this is not ours.
constexpr std::size_t kMaxFileSize = 1 << 20;

using Section = SettingsSection;
using Document = SettingsDocument;

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

constexpr char kHex[] = "0123456789ABCDEF";

void AppendHexEscape(std::string& out, unsigned char c) {
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

// A section name or key (isName) or a value, in the form that fits one line.
std::string Escape(std::string_view s, bool isName) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '\\') out += "\\\\";
        else if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (u < 0x20 || u == 0x7F) AppendHexEscape(out, u);
        else if (isName && (c == '=' || c == '[' || c == ']' || (i == 0 && (c == ';' || c == '#'))))
            AppendHexEscape(out, u);
        else out += c;
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<std::string> Unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i >= s.size()) return std::nullopt;
        switch (s[i]) {
        case '\\': out += '\\'; break;
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 'x': {
            if (i + 2 >= s.size()) return std::nullopt;
            int hi = HexDigit(s[i + 1]);
            int lo = HexDigit(s[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        default: return std::nullopt;
        }
    }
    return out;
}

bool IsBlankLine(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

Section* FindSection(Document& doc, std::string_view name) {
    for (Section& s : doc)
        if (SameName(s.name, name)) return &s;
    return nullptr;
}

// The whole text, or nothing when any line is not in the store's form.
std::optional<Document> Parse(std::string_view text) {
    text = WithoutUtf8Mark(text);
    Document doc;
    Section* current = nullptr;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end;
        // CR LF, CR or LF ends the line.
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;

        for (char c : line) {
            unsigned char u = static_cast<unsigned char>(c);
            if ((u < 0x20 && c != '\t') || u == 0x7F) return std::nullopt;
        }
        if (IsBlankLine(line) || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            if (line.size() < 3 || line.back() != ']') return std::nullopt;
            auto name = Unescape(line.substr(1, line.size() - 2));
            if (!name || name->empty()) return std::nullopt;
            current = FindSection(doc, *name);
            if (!current) {
                doc.push_back(Section{*name, {}});
                current = &doc.back();
            }
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0 || !current) return std::nullopt;
        auto key = Unescape(line.substr(0, eq));
        auto value = Unescape(line.substr(eq + 1));
        if (!key || !value) return std::nullopt;
        current->values.emplace_back(std::move(*key), std::move(*value));
    }
    return doc;
}

std::string Serialize(const Document& doc) {
    std::string out;
    for (const Section& s : doc) {
        if (!out.empty()) out += "\r\n";
        out += '[';
        out += Escape(s.name, true);
        out += "]\r\n";
        for (const auto& [k, v] : s.values) {
            out += Escape(k, true);
            out += '=';
            out += Escape(v, false);
            out += "\r\n";
        }
    }
    return out;
}

// What the application's settings file holds, as read.
struct Stored {
    Document doc;               // empty when the file is missing or unreadable
    std::string unreadable;     // why a file that is there cannot be read as settings
};

Stored Read(std::string_view app) {
    const std::string path = SettingsFilePath(app);
    std::string bytes;
    switch (ReadWholeFile(path, bytes, kMaxFileSize)) {
    case FileReadError::None: break;
    // Something else in the file's place is said by SettingsNotKept.
    case FileReadError::Missing:
    case FileReadError::NotRegular:
    case FileReadError::Utf16: return {};
    case FileReadError::TooLarge: return {{}, "it is larger than 1 MB"};
    case FileReadError::ReadError: {
        const int err = errno;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
        return {{}, std::string("it cannot be read (") + std::strerror(err) + ")"};
    }
    }
    if (bytes.empty()) return {{}, "it is empty"};
    auto doc = Parse(bytes);
    if (doc) return {std::move(*doc), {}};
    return {{}, IsUtf16Text(bytes) ? "it is saved as UTF-16" : "it is not in the form of a settings file"};
}

// The application's settings as stored: empty when the file is missing,
// not a regular file, too large, unreadable or not in the store's form.
Document Load(std::string_view app) { return Read(app).doc; }

// Renames from to to unless something is at to already.
bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system that cannot refuse by itself.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    if (errno != ENOENT) return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// Moves an unreadable settings file aside, to the first of "<file>.bad",
// "<file>.bad2", ... that is free.
std::optional<std::string> MoveAside(const std::string& path, std::string& reason) {
    for (int n = 1; n < 100; ++n) {
        std::string aside = path + ".bad" + (n == 1 ? std::string() : std::to_string(n));
        if (RenameWithoutReplacing(path, aside)) return aside;
        if (errno != EEXIST) break;
    }
    reason = std::string("it cannot be read as settings and cannot be kept aside (") + std::strerror(errno) + ")";
    return std::nullopt;
}

bool Store(std::string_view app, const Document& doc, std::string* reason) {
    return WriteSafeFileMakingFolder(SettingsFilePath(app), Serialize(doc), reason) == SafeWrite::Written;
}

// Sets key in section: the first stored entry of that key takes the value,
// later duplicates (only a hand-edited file has them) go.
void Put(Section& section, std::string_view key, std::string_view value) {
    auto& values = section.values;
    bool placed = false;
    for (auto it = values.begin(); it != values.end();) {
        if (SameName(it->first, key)) {
            if (placed) {
                it = values.erase(it);
                continue;
            }
            it->second = std::string(value);
            placed = true;
        }
        ++it;
    }
    if (!placed) values.emplace_back(std::string(key), std::string(value));
}

} // namespace

std::optional<SettingsDocument> ParseSettingsText(std::string_view text) { return Parse(text); }

std::string SettingsText(const SettingsDocument& doc) { return Serialize(doc); }

std::string SettingsFolder() {
    QString dir = qEnvironmentVariable("TAVIMO_SETTINGS_DIR");
    if (dir.isEmpty()) {
        QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        // The XDG base directory rules ignore a relative value.
        // The home folder by the rule that the file dialogs follow too: a HOME
        // that names no folder is not made one.
        if (config.isEmpty() || QDir::isRelativePath(config)) {
            std::string home = HomeFolder();
            if (home.back() != '/') home += '/';
            config = QString::fromStdString(home + ".config");
        }
        dir = config + "/tavimo";
    }
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/'))) dir.chop(1);
    return dir.toStdString();
}

std::string SettingsFilePath(std::string_view app) {
    // The application name becomes the file name; a byte that could leave
    // the folder, hide the file or confuse a shell is written as %HH.
    std::string name;
    for (size_t i = 0; i < app.size(); ++i) {
        char c = app[i];
        unsigned char u = static_cast<unsigned char>(c);
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == ' ' || c == '-' || c == '_' || (c == '.' && i > 0) || u >= 0x80;
        if (plain) {
            name += c;
        } else {
            name += '%';
            name += kHex[u >> 4];
            name += kHex[u & 15];
        }
    }
    return SettingsFolder() + "/" + name + ".ini";
}

std::optional<std::string> FindSetting(std::string_view app, std::string_view section,
                                       std::string_view key) {
    if (app.empty() || section.empty() || key.empty()) return std::nullopt;
    Document doc = Load(app);
    const Section* s = FindSection(doc, section);
    if (!s) return std::nullopt;
    // The first entry of the key, the one a save would change.
    for (const auto& [k, v] : s->values)
        if (SameName(k, key)) return v;
    return std::nullopt;
}

std::string GetSetting(std::string_view app, std::string_view section, std::string_view key,
                       std::string_view def) {
    auto value = FindSetting(app, section, key);
    return value ? std::move(*value) : std::string(def);
}

bool SaveSettings(std::string_view app, std::string_view section, const SettingValues& values,
                  std::string* reason) {
    if (app.empty() || section.empty()) return FailWith(reason, "no application, section or key");
    for (const auto& kv : values)
        if (kv.first.empty()) return FailWith(reason, "no application, section or key");
    Stored stored = Read(app);
    // A file that cannot be read as settings is kept, never written over.
    if (!stored.unreadable.empty()) {
        std::string why;
        if (!MoveAside(SettingsFilePath(app), why)) return FailWith(reason, why);
    }
    Document& doc = stored.doc;
    Section* target = FindSection(doc, section);
    if (!target) {
        doc.push_back(Section{std::string(section), {}});
        target = &doc.back();
    }
    for (const auto& [k, v] : values) Put(*target, k, v);
    return Store(app, doc, reason);
}

std::optional<SettingsNotKept> SettingsCannotBeKept(std::string_view app) {
    const std::string file = SettingsFilePath(app);
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return SettingsNotKept{file, S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "it is not a regular file"};
    }
    // The folder, or the nearest folder above it that is there: the one the
    // save has to write in.
    std::filesystem::path folder = SettingsFolder();
    while (::stat(folder.c_str(), &st) != 0) {
        // Nothing there, or a file on the way: the one above says which.
        if ((errno != ENOENT && errno != ENOTDIR) || !folder.has_relative_path())
            return SettingsNotKept{folder.string(), std::strerror(errno)};
        folder = folder.parent_path();
        if (folder.empty()) folder = ".";
    }
    if (!S_ISDIR(st.st_mode)) return SettingsNotKept{folder.string(), std::strerror(ENOTDIR)};
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return SettingsNotKept{folder.string(), std::strerror(errno)};
    return std::nullopt;
}

std::optional<SettingsSetAside> SetAsideUnreadableSettings(std::string_view app) {
    const Stored stored = Read(app);
    if (stored.unreadable.empty()) return std::nullopt;
    const std::string file = SettingsFilePath(app);
    std::string why;
    std::optional<std::string> aside = MoveAside(file, why);
    return SettingsSetAside{file, stored.unreadable, aside.value_or(std::string()),
                            aside ? std::string() : why};
}

} // namespace platform
