// The per-user settings store: values come back as they were saved, each
// application apart, and a bad file reads as empty without harm.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/SettingsStore.h"
#include "tests/support/AnotherUser.h"

namespace settings_store_test {

using namespace platform;

namespace {

// Sets an environment variable for the life of the object, then puts the
// old value (or its absence) back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<QByteArray> value) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
        if (value) qputenv(name, *value);
        else qunsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) qputenv(name_, *old_);
        else qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<QByteArray> old_;
};

class SettingsStore : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    ScopedEnv env_{"TAVIMO_SETTINGS_DIR", dir_.path().toUtf8()};

    static constexpr const char* kApp = "Tavimo Logger";
    static constexpr const char* kSection = "Configuration";

    QString FileOf(const char* app) const { return QString::fromStdString(SettingsFilePath(app)); }

    QByteArray ReadFile(const char* app) const {
        QFile f(FileOf(app));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void WriteFile(const char* app, const QByteArray& bytes) const {
        QFile f(FileOf(app));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
};

TEST_F(SettingsStore, ValuesComeBackExactly) {
    ASSERT_TRUE(dir_.isValid());
    const std::string values[] = {
        "COM3",
        "555-1234,,9,W",                       // commas: the whole value
        "a=b=c",                               // "=" after the first one
        "  blanks around  ",
        "line one\r\nline two\nthree\rfour",   // line breaks of every kind
        "C:\\Tavimo\\setup\\pump.set",         // backslashes
        "\\r is not a break, \\x41 not an A",  // escapes typed as text
        "tab\there",
        "M\xC3\xBCller \xC2\xB0" "C",          // UTF-8
        ";not a comment",
        "[not a section]",
        "",                                    // empty, but present
    };
    int n = 0;
    for (const std::string& v : values) {
        std::string key = "Key" + std::to_string(n++);
        ASSERT_TRUE(SaveSettings(kApp, kSection, {{key, v}})) << key;
    }
    n = 0;
    for (const std::string& v : values) {
        std::string key = "Key" + std::to_string(n++);
        auto back = FindSetting(kApp, kSection, key);
        ASSERT_TRUE(back.has_value()) << key;
        EXPECT_EQ(*back, v) << key;
        EXPECT_EQ(GetSetting(kApp, kSection, key, "default"), v) << key;
    }
}

TEST_F(SettingsStore, NamesWithSpecialCharactersRoundTrip) {
    const char* keys[] = {"a=b", "[key]", ";key", "#key", "key\\", "key\r\n", " key "};
    for (const char* k : keys) ASSERT_TRUE(SaveSettings(kApp, "Odd [section] = x", {{k, k}})) << k;
    for (const char* k : keys) EXPECT_EQ(GetSetting(kApp, "Odd [section] = x", k), k) << k;
    EXPECT_EQ(FindSetting(kApp, "Odd [section] = x", "a"), std::nullopt);
}

TEST_F(SettingsStore, MissingFileSectionOrKeyGivesTheDefault) {
    EXPECT_FALSE(QFile::exists(FileOf(kApp)));
    EXPECT_EQ(GetSetting(kApp, kSection, "DirectPort", "Com1"), "Com1");
    EXPECT_EQ(FindSetting(kApp, kSection, "DirectPort"), std::nullopt);

    ASSERT_TRUE(SaveSettings(kApp, kSection, {{"DirectBaud", "9600"}}));
    EXPECT_EQ(GetSetting(kApp, kSection, "DirectPort", "Com1"), "Com1");
    EXPECT_EQ(GetSetting(kApp, "Other", "DirectBaud", "38400"), "38400");
    // Empty names address nothing.
    EXPECT_EQ(GetSetting("", kSection, "DirectBaud", "x"), "x");
    EXPECT_EQ(GetSetting(kApp, "", "DirectBaud", "x"), "x");
    EXPECT_EQ(GetSetting(kApp, kSection, "", "x"), "x");
    EXPECT_FALSE(SaveSettings(kApp, kSection, {{"", "x"}}));
    EXPECT_FALSE(SaveSettings("", kSection, {{"Key", "x"}}));
    EXPECT_FALSE(SaveSettings(kApp, "", {{"Key", "x"}}));
}

TEST_F(SettingsStore, NamesIgnoreCaseAndASaveReplacesTheValue) {
    ASSERT_TRUE(SaveSettings(kApp, kSection, {{"ModemNumber0", "111"}}));
    ASSERT_TRUE(SaveSettings(kApp, "CONFIGURATION", {{"modemnumber0", "222"}}));
    EXPECT_EQ(GetSetting(kApp, "configuration", "MODEMNUMBER0"), "222");
    // One entry, under the spelling it was first saved with.
    EXPECT_EQ(ReadFile(kApp), QByteArray("[Configuration]\r\nModemNumber0=222\r\n"));
}

TEST_F(SettingsStore, FileIsPlainTextWithCrLf) {
    ASSERT_TRUE(SaveSettings(kApp, kSection,
                             {{"DirectPort", "COM3"}, {"ModemNumber0", "0,555\r\n1"}, {"Path", "a\\b"}}));
    ASSERT_TRUE(SaveSettings(kApp, "Recent", {{"LastFile0", "x.set"}}));
    EXPECT_EQ(ReadFile(kApp), QByteArray("[Configuration]\r\n"
                                         "DirectPort=COM3\r\n"
                                         "ModemNumber0=0,555\\r\\n1\r\n"
                                         "Path=a\\\\b\r\n"
                                         "\r\n"
                                         "[Recent]\r\n"
                                         "LastFile0=x.set\r\n"));
}

TEST_F(SettingsStore, ReadsFilesWithAnyLineEndAndComments) {
    WriteFile(kApp, "\xEF\xBB\xBF; written by hand\n[Configuration]\nA=1\rB=2\r\n\r\n  \n# note\n"
                    "[Other]\nA=3\n[configuration]\nC=x,y\n");
    EXPECT_EQ(GetSetting(kApp, kSection, "A"), "1");
    EXPECT_EQ(GetSetting(kApp, kSection, "B"), "2");
    EXPECT_EQ(GetSetting(kApp, kSection, "C"), "x,y"); // a section met twice is one section
    EXPECT_EQ(GetSetting(kApp, "Other", "A"), "3");
}

TEST_F(SettingsStore, MalformedFileReadsAsEmptyAndASaveRepairsIt) {
    const QByteArray files[] = {
        "A=1\n",                                 // a value outside any section
        "[Configuration]\nA=1\njust words\n",    // a line that is neither
        "[Configuration\nA=1\n",                 // an open section line
        "[]\nA=1\n",                             // an empty section name
        "[Configuration]\n=1\n",                 // an empty key
        "[Configuration]\nA=bad \\q escape\n",  // an unknown escape
        "[Configuration]\nA=cut \\x4\n",         // a short hex escape
        "[Configuration]\nA=end\\\n",            // a lone backslash at the end
        QByteArray("[Configuration]\nA=1\0\x01\x02", 22), // binary bytes
        QByteArray(2 << 20, 'x'),                // far larger than any settings file
    };
    for (const QByteArray& bytes : files) {
        SCOPED_TRACE(bytes.left(40).toStdString());
        WriteFile(kApp, bytes);
        EXPECT_EQ(GetSetting(kApp, kSection, "A", "default"), "default");
        ASSERT_TRUE(SaveSettings(kApp, kSection, {{"B", "2"}}));
        EXPECT_EQ(GetSetting(kApp, kSection, "B"), "2");
        EXPECT_EQ(ReadFile(kApp), QByteArray("[Configuration]\r\nB=2\r\n"));
        // The file that was there is kept beside the new one, never written over.
        QFile bad(FileOf(kApp) + ".bad");
        ASSERT_TRUE(bad.open(QIODevice::ReadOnly));
        EXPECT_EQ(bad.readAll(), bytes);
        bad.close();
        ASSERT_TRUE(bad.remove());
    }
}

TEST_F(SettingsStore, SomethingOtherThanAFileReadsAsEmptyWithoutBlocking) {
    // A folder in the file's place.
    ASSERT_TRUE(QDir().mkpath(FileOf(kApp)));
    EXPECT_EQ(GetSetting(kApp, kSection, "A", "default"), "default");
    EXPECT_FALSE(SaveSettings(kApp, kSection, {{"A", "1"}}));
    ASSERT_TRUE(QDir().rmdir(FileOf(kApp)));
    // A named pipe with no writer would block a plain open for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(FileOf(kApp)).constData(), 0600), 0);
    EXPECT_EQ(GetSetting(kApp, kSection, "A", "default"), "default");
}

TEST_F(SettingsStore, FailedWriteReportsFalseAndKeepsTheOldFile) {
    ASSERT_TRUE(SaveSettings(kApp, kSection, {{"A", "old"}}));
    const QByteArray before = ReadFile(kApp);
    // The folder cannot be created: a regular file stands in its place.
    const QString blocked = dir_.filePath("blocked");
    {
        QFile f(blocked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    {
        ScopedEnv elsewhere("TAVIMO_SETTINGS_DIR", (blocked + "/inside").toUtf8());
        std::string reason;
        EXPECT_FALSE(SaveSettings(kApp, kSection, {{"A", "new"}}, &reason));
        EXPECT_EQ(reason, "Not a directory");
        EXPECT_EQ(GetSetting(kApp, kSection, "A", "default"), "default");
    }
    EXPECT_EQ(ReadFile(kApp), before);
    EXPECT_EQ(GetSetting(kApp, kSection, "A"), "old");
}

// A file that cannot be read as settings is set aside at start-up, with
// the reason; one that reads well, or none, is left alone.
TEST_F(SettingsStore, AnUnreadableFileIsSetAsideWithTheReason) {
    QByteArray utf16("\xFF\xFE", 2);
    for (char c : std::string("[Configuration]\r\nA=1\r\n")) utf16 += QByteArray(1, c) + QByteArray(1, '\0');
    const struct {
        QByteArray bytes;
        std::string why;
    } cases[] = {
        {"", "it is empty"},
        {"A=1\r\nB=2\r\n", "it is not in the form of a settings file"},
        {QByteArray("\x93\x00\xE1\x7F\x10random", 11), "it is not in the form of a settings file"},
        {utf16, "it is saved as UTF-16"},
        {utf16.mid(2), "it is saved as UTF-16"},  // without its mark
        {QByteArray(2 << 20, 'x'), "it is larger than 1 MB"},
    };
    const std::string file = SettingsFilePath(kApp);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        WriteFile(kApp, c.bytes);
        const std::optional<SettingsSetAside> aside = SetAsideUnreadableSettings(kApp);
        ASSERT_TRUE(aside);
        EXPECT_EQ(aside->file, file);
        EXPECT_EQ(aside->why, c.why);
        EXPECT_EQ(aside->keptAs, file + ".bad");
        EXPECT_FALSE(QFile::exists(FileOf(kApp)));
        QFile bad(QString::fromStdString(aside->keptAs));
        ASSERT_TRUE(bad.open(QIODevice::ReadOnly));
        EXPECT_EQ(bad.readAll(), c.bytes);
        bad.close();
        ASSERT_TRUE(bad.remove());
        // Said once: nothing is left to set aside.
        EXPECT_FALSE(SetAsideUnreadableSettings(kApp));
    }
    // A kept file is never written over: the next one takes the next name.
    WriteFile(kApp, "first");
    ASSERT_TRUE(SetAsideUnreadableSettings(kApp));
    WriteFile(kApp, "second");
    const auto second = SetAsideUnreadableSettings(kApp);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->keptAs, file + ".bad2");
    QFile first(FileOf(kApp) + ".bad");
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), QByteArray("first"));
    // A file that reads well, with comments alone or values, stays.
    for (const QByteArray& good : {QByteArray("; nothing yet\r\n"), QByteArray("[Configuration]\r\nA=1\r\n")}) {
        WriteFile(kApp, good);
        EXPECT_FALSE(SetAsideUnreadableSettings(kApp));
        EXPECT_EQ(ReadFile(kApp), good);
    }
}

// What stands in the way of the settings is named with the system's reason:
// the file or folder that is really there, never a folder that is not. Each
// case holds for root too (a file where a folder should be); a folder without
// write permission is tried only where the permission counts.
TEST_F(SettingsStore, WhatKeepsTheSettingsFromBeingSavedIsNamed) {
    const std::string root = dir_.path().toStdString();
    {
        QFile f(dir_.filePath("plain"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir().mkpath(FileOf(kApp)));
    struct Case {
        std::string folder;
        std::optional<std::pair<std::string, std::string>> named; // path, reason
    };
    std::vector<Case> cases = {
        {root, {{SettingsFilePath(kApp), "Is a directory"}}},
        {root + "/new/deeper", std::nullopt},
        {root + "/plain", {{root + "/plain", "Not a directory"}}},
        {root + "/plain/tavimo", {{root + "/plain", "Not a directory"}}},
        {root + "/plain/a/b", {{root + "/plain", "Not a directory"}}},
    };
    if (::geteuid() != 0) {
        ASSERT_TRUE(QDir().mkpath(dir_.filePath("locked")));
        ASSERT_EQ(::chmod(QFile::encodeName(dir_.filePath("locked")).constData(), 0555), 0);
        cases.push_back({root + "/locked/tavimo", {{root + "/locked", "Permission denied"}}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        ScopedEnv there("TAVIMO_SETTINGS_DIR", QByteArray::fromStdString(c.folder));
        const std::optional<SettingsNotKept> notKept = SettingsCannotBeKept(kApp);
        if (!c.named) {
            EXPECT_FALSE(notKept) << notKept->path;
            continue;
        }
        ASSERT_TRUE(notKept);
        EXPECT_EQ(notKept->path, c.named->first);
        EXPECT_EQ(notKept->reason, c.named->second);
    }
    if (::geteuid() != 0) ::chmod(QFile::encodeName(dir_.filePath("locked")).constData(), 0755);
}

// A settings folder that may not be written (its file writable or not): the
// save is refused with the system's reason, the same words that name the
// folder at start-up, and the file stays as it was. Asked as an unprivileged
// user, for whom the permissions count.
TEST_F(SettingsStore, AReadOnlyFolderGivesTheSameReasonAtStartUpAndAtSave) {
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
    const QByteArray text = "[Configuration]\r\nA=old\r\n";
    for (const mode_t fileMode : {0444, 0666}) {
        SCOPED_TRACE(fileMode);
        const QString folder = dir_.filePath(QStringLiteral("locked%1").arg(fileMode, 0, 8));
        ASSERT_TRUE(QDir().mkpath(folder));
        ScopedEnv there("TAVIMO_SETTINGS_DIR", QFile::encodeName(folder));
        WriteFile(kApp, text);
        ASSERT_EQ(::chmod(QFile::encodeName(FileOf(kApp)).constData(), fileMode), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
        const std::optional<std::string> seen = testsupport::AsAnotherUser([] {
            const std::optional<SettingsNotKept> notKept = SettingsCannotBeKept(kApp);
            std::string reason;
            const bool saved = SaveSettings(kApp, kSection, {{"A", "new"}}, &reason);
            return (notKept ? notKept->path + "|" + notKept->reason : std::string("kept")) + "|" +
                   (saved ? std::string("saved") : reason);
        });
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        if (!seen) GTEST_SKIP() << "no second user to ask as";
        EXPECT_EQ(*seen, folder.toStdString() + "|Permission denied|Permission denied");
        EXPECT_EQ(ReadFile(kApp), text);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
}

TEST_F(SettingsStore, ApplicationsAreKeptApart) {
    ASSERT_TRUE(SaveSettings("Tavimo Logger", kSection, {{"DirectPort", "COM2"}}));
    ASSERT_TRUE(SaveSettings("Tavimo Access", kSection, {{"DirectPort", "COM5"}}));
    EXPECT_EQ(GetSetting("Tavimo Logger", kSection, "DirectPort"), "COM2");
    EXPECT_EQ(GetSetting("Tavimo Access", kSection, "DirectPort"), "COM5");
    EXPECT_NE(SettingsFilePath("Tavimo Logger"), SettingsFilePath("Tavimo Access"));
    EXPECT_EQ(GetSetting("Tavimo Flow", kSection, "DirectPort", "none"), "none");
}

TEST_F(SettingsStore, ApplicationNameStaysInsideTheFolder) {
    const std::string folder = SettingsFolder();
    for (const char* app : {"../escape", "a/b", ".hidden", "..", "x%2Fy", "a\nb"}) {
        const std::string path = SettingsFilePath(app);
        EXPECT_EQ(path.rfind(folder + "/", 0), 0u) << app;
        EXPECT_EQ(path.find('/', folder.size() + 1), std::string::npos) << path;
        EXPECT_NE(path.substr(folder.size() + 1, 1), ".") << path;
        ASSERT_TRUE(SaveSettings(app, kSection, {{"K", app}})) << app;
    }
    for (const char* app : {"../escape", "a/b", ".hidden", "..", "x%2Fy", "a\nb"})
        EXPECT_EQ(GetSetting(app, kSection, "K"), app) << app;
    // An escaped name never meets a name that holds the escape as text.
    EXPECT_NE(SettingsFilePath("x/y"), SettingsFilePath("x%2Fy"));
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files).size(), 6);
}

TEST(SettingsFolderTest, FollowsTheEnvironment) {
    QTemporaryDir op;
    ASSERT_TRUE(op.isValid());
    ScopedEnv home("HOME", op.path().toUtf8());
    const std::string opConfig = op.path().toStdString() + "/.config/tavimo";
    {
        ScopedEnv own("TAVIMO_SETTINGS_DIR", QByteArray("/tmp/own/"));
        ScopedEnv xdg("XDG_CONFIG_HOME", QByteArray("/xdg"));
        EXPECT_EQ(SettingsFolder(), "/tmp/own");
        EXPECT_EQ(SettingsFilePath("Tavimo Logger"), "/tmp/own/Tavimo Logger.ini");
    }
    {
        ScopedEnv own("TAVIMO_SETTINGS_DIR", std::nullopt);
        ScopedEnv xdg("XDG_CONFIG_HOME", QByteArray("/xdg"));
        EXPECT_EQ(SettingsFolder(), "/xdg/tavimo");
    }
    {
        ScopedEnv own("TAVIMO_SETTINGS_DIR", QByteArray(""));
        ScopedEnv xdg("XDG_CONFIG_HOME", QByteArray("relative/path")); // ignored, as the standard says
        EXPECT_EQ(SettingsFolder(), opConfig);
    }
    {
        ScopedEnv own("TAVIMO_SETTINGS_DIR", std::nullopt);
        ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
        EXPECT_EQ(SettingsFolder(), opConfig);
    }
}

} // namespace

}  // namespace settings_store_test
