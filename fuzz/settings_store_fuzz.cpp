// The per-user settings file: any bytes as a stored file. A text the reader
// takes reads the same after it is written again (every section, key and
// value, in order), and the store's lookups through the file find what the
// text holds. Saving one value through the store rewrites the file and
// keeps every other key and value as they were; a text the reader refuses
// reads as empty, is kept aside byte for byte, and a save makes a file of
// the saved value alone.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QDir>
#include <QFile>

#include "fuzz/FuzzCheck.h"
#include "platform/SettingsStore.h"

namespace {

constexpr const char* kApp = "fuzz";

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

// What a lookup of section and key must find in the document: the first
// entry of the key in the first section of that name.
std::optional<std::string> Expected(const platform::SettingsDocument& doc, std::string_view section,
                                    std::string_view key) {
    for (const auto& s : doc) {
        if (!SameName(s.name, section)) continue;
        for (const auto& [k, v] : s.values)
            if (SameName(k, key)) return v;
        return std::nullopt;
    }
    return std::nullopt;
}

void WriteFile(std::string_view text) {
    QFile file(QString::fromStdString(platform::SettingsFilePath(kApp)));
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()));
}

QDir SettingsDir() { return QDir(QString::fromStdString(platform::SettingsFolder())); }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string folder = fuzzsupport::ScratchPath("settings");
    QDir().mkpath(QString::fromStdString(folder));
    ::setenv("TAVIMO_SETTINGS_DIR", folder.c_str(), 1);
    std::atexit([] { QDir(QString::fromStdString(platform::SettingsFolder())).removeRecursively(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto doc = platform::ParseSettingsText(text);

    // Written again and read again: the same document, and the written text
    // is the store's own form of it.
    if (doc) {
        const std::string again = platform::SettingsText(*doc);
        const auto reread = platform::ParseSettingsText(again);
        FUZZ_CHECK(reread.has_value());
        FUZZ_CHECK(*reread == *doc);
        FUZZ_CHECK(platform::SettingsText(*reread) == again);
        for (const auto& s : *doc) FUZZ_CHECK(!s.name.empty());
        for (size_t i = 0; i < doc->size(); ++i)
            for (size_t j = i + 1; j < doc->size(); ++j) FUZZ_CHECK(!SameName((*doc)[i].name, (*doc)[j].name));
    }

    // A file set aside by the input before is no state of this one: the
    // store keeps a bounded number of them.
    for (const QString& name : SettingsDir().entryList({QStringLiteral("*.bad*")}, QDir::Files))
        SettingsDir().remove(name);

    // Through the file: each key reads as the document holds it (the first
    // and last keys of the sections, a dozen at most: each lookup reads the
    // file).
    WriteFile(text);
    const platform::SettingsDocument held = doc ? *doc : platform::SettingsDocument{};
    auto lookups = [&](auto&& check) {
        int left = 12;
        for (const auto& s : held)
            for (size_t i = 0; i < s.values.size() && left > 0; ++i)
                if (i < 2 || i + 2 >= s.values.size()) {
                    check(s, s.values[i].first);
                    --left;
                }
    };
    lookups([&](const platform::SettingsSection& s, const std::string& k) {
        FUZZ_CHECK(platform::FindSetting(kApp, s.name, k) == Expected(held, s.name, k));
    });

    // One value saved: the file is rewritten in the store's form, the value
    // reads back and every other key keeps its value.
    std::string section = "Fuzz";
    std::string key = "Saved";
    if (!held.empty()) {
        section = held.back().name;
        if (!held.back().values.empty() && !held.back().values.front().first.empty())
            key = held.back().values.front().first;
    }
    const std::string value = "v=" + std::string(text.substr(0, 16));
    FUZZ_CHECK(platform::SaveSettings(kApp, section, {{key, value}}));
    // A file the store could not read as settings was kept aside, byte for
    // byte, before the save wrote over it.
    QFile aside(QString::fromStdString(platform::SettingsFilePath(kApp) + ".bad"));
    if (aside.exists()) {
        FUZZ_CHECK(aside.open(QIODevice::ReadOnly));
        FUZZ_CHECK(aside.readAll() == QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    }
    FUZZ_CHECK(platform::FindSetting(kApp, section, key) == value);
    lookups([&](const platform::SettingsSection& s, const std::string& k) {
        if (SameName(s.name, section) && SameName(k, key)) return;
        FUZZ_CHECK(platform::FindSetting(kApp, s.name, k) == Expected(held, s.name, k));
    });
    QFile file(QString::fromStdString(platform::SettingsFilePath(kApp)));
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    const auto after = platform::ParseSettingsText(std::string_view(written.constData(), static_cast<size_t>(written.size())));
    FUZZ_CHECK(after.has_value());
    FUZZ_CHECK(platform::SettingsText(*after) == std::string(written.constData(), static_cast<size_t>(written.size())));
    size_t keys = 0, keysBefore = 0;
    for (const auto& s : *after) keys += s.values.size();
    for (const auto& s : held) keysBefore += s.values.size();
    // A save drops later duplicates of the saved key only (a hand-edited
    // file has them) and adds the key when it was not there.
    FUZZ_CHECK(keys <= keysBefore + 1);
    return 0;
}
