// The connect dialog's rules without a window: port and baud lists and their
// selections, recent numbers, the modem command file and the per-user
// settings.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>
#include <vector>

#include "logger/Connect.h"
#include "logger/Localize.h"
#include "platform/LocaleInfo.h"
#include "platform/SettingsStore.h"

namespace connect_rules_test {

namespace {

// Points the settings store at a fresh folder for one test.
class SettingsFolderScope {
public:
    SettingsFolderScope() {
        const char* old = std::getenv("TAVIMO_SETTINGS_DIR");
        if (old) kept_ = old, hadOld_ = true;
        ::setenv("TAVIMO_SETTINGS_DIR", dir_.path().toUtf8().constData(), 1);
    }
    ~SettingsFolderScope() {
        if (hadOld_) ::setenv("TAVIMO_SETTINGS_DIR", kept_.c_str(), 1);
        else ::unsetenv("TAVIMO_SETTINGS_DIR");
    }
    QString Path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    std::string kept_;
    bool hadOld_ = false;
};

std::string WriteFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
    QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path.toStdString();
}

} // namespace

TEST(ConnectRules, ExtractPort) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (const auto& c : std::vector<Case>{{"COM3 - USB Serial Port", "COM3"},
                                           {"  com12  ", "COM12"},
                                           {"COM1", "COM1"},
                                           {" - Modem", "-"},
                                           {"", ""},
                                           {"Com9 - FT232R USB UART (/dev/ttyUSB0)", "COM9"}})
        EXPECT_EQ(ExtractPort(c.in), c.out) << c.in;
    EXPECT_EQ(PortNumberOf("COM12"), 12);
    EXPECT_EQ(PortNumberOf("Com1"), 1);
    EXPECT_EQ(PortNumberOf("-"), 0);
}

TEST(ConnectRules, PortListsOfferComOneToEightAndTheNamedPorts) {
    struct Case {
        std::vector<std::string> entries;
        std::vector<std::string> items;
    };
    const std::vector<std::string> plain{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"};
    auto with = [&plain](std::vector<std::pair<int, std::string>> changes, std::vector<std::string> tail) {
        auto v = plain;
        for (auto& [i, s] : changes) v[static_cast<size_t>(i)] = s;
        v.insert(v.end(), tail.begin(), tail.end());
        return v;
    };
    const std::vector<Case> cases = {
        {{""}, plain},
        {{}, plain},
        {{"", "COM12 - USB Serial Port"}, with({}, {"COM12 - USB Serial Port"})},
        {{"", "COM3 - USB Serial Port", "COM3 - Second name"}, with({{2, "COM3 - USB Serial Port"}}, {})},
        // A modem without a port matches nothing; an entry above COM16 comes
        // last; the first entry of each port wins, in port order.
        {{"", " - Lost Modem", "COM20 - Modem (/dev/ttyACM0)", "COM9 - Adapter", "COM16 - X", "COM9 - Again"},
         with({}, {"COM9 - Adapter", "COM16 - X", "COM20 - Modem (/dev/ttyACM0)"})},
        // Element 0 is never an entry.
        {{"COM2 - Not an entry"}, plain},
    };
    for (const auto& c : cases) EXPECT_EQ(ConnectPortItems(c.entries), c.items);
}

TEST(ConnectRules, SavedSelections) {
    const std::vector<std::string> items{"COM1", "COM2", "COM3 - USB Serial Port", "COM12 - Modem"};
    EXPECT_EQ(SelectPortItem(items, "COM3"), 2);
    EXPECT_EQ(SelectPortItem(items, "COM12"), 3);
    // The comparison is exact: "Com1" selects item 0 only because it is first.
    EXPECT_EQ(SelectPortItem(items, "Com2"), 0);
    EXPECT_EQ(SelectPortItem(items, "COM99"), 0);

    EXPECT_EQ(SelectBaudItem(DirectBaudItems(), "115200", kDirectBaudFallback), 5);
    EXPECT_EQ(SelectBaudItem(DirectBaudItems(), "12345", kDirectBaudFallback), 3);
    EXPECT_EQ(DirectBaudItems()[kDirectBaudFallback], "38400");
    EXPECT_EQ(SelectBaudItem(ModemBaudItems(), "19200", kModemBaudFallback), 1);
    EXPECT_EQ(SelectBaudItem(ModemBaudItems(), "38400", kModemBaudFallback), 0);
    EXPECT_EQ(ModemBaudItems(), (std::vector<std::string>{"9600", "19200"}));
}

TEST(ConnectRules, RecentNumbersKeepTheFourNewestDistinct) {
    struct Case {
        std::array<std::string, 4> before;
        std::string dialled;
        std::array<std::string, 4> after;
    };
    const std::vector<Case> cases = {
        {{"a", "b", "c", "d"}, "a", {"a", "b", "c", "d"}}, // already first
        {{"a", "b", "c", "d"}, "c", {"c", "a", "b", "d"}}, // position 2 moves up
        {{"a", "b", "c", "d"}, "b", {"b", "a", "c", "d"}},
        {{"a", "b", "c", "d"}, "e", {"e", "a", "b", "c"}}, // a new one drops the oldest
        {{"a", "b", "c", "d"}, "d", {"d", "a", "b", "c"}}, // the fourth is not searched
        {{"", "", "", ""}, "5551234", {"5551234", "", "", ""}},
    };
    for (const auto& c : cases) {
        ModemNumber = c.before;
        RememberPhoneNumber(c.dialled);
        EXPECT_EQ(ModemNumber, c.after) << c.dialled;
    }
    ModemNumber = {};
}

TEST(ConnectRules, CommandFileLinesReadAlikeWithEveryLineEnd) {
    // AT&F with a comment, an empty line and atm0: AT&F and ATM0.
    for (const char* end : {"\r\n", "\n", "\r"}) {
        std::string text = std::string("AT&F ; factory settings") + end + end + "  atm0" + end;
        EXPECT_EQ(ParseModemCommands(text), (std::vector<std::string>{"AT&F", "ATM0"})) << int(end[0]);
    }
    struct Case {
        std::string text;
        std::vector<std::string> commands;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"; only a comment\r\n\r\n   \r\n", {}},
        {"ats0=0;comment", {"ATS0=0"}},
        // Only blanks are trimmed: a tab (or any other control character)
        // at the start leaves an empty command, and the line is skipped.
        {"\tatx3\t; tab\n", {}},
        {"\tATL1\nATM0\n", {"ATM0"}},
        {"  \tATL1\n", {}},
        {"\x0b" "ATL1\n", {}},
        {"  atl1\t; tab after\n", {"ATL1"}},
        {"ATL1\t\n", {"ATL1"}},
        {"at&c1 at&d2\n", {"AT&C1"}}, // a command ends at its first blank
        {"atz", {"ATZ"}},             // no line end at the end
        {"AT\x01X\n", {"AT"}},        // a control character ends it
        {"at\xE9\n", {"AT\xC3\xA9"}}, // Windows-1252 read into UTF-8; only ASCII is raised
    };
    for (const auto& c : cases) EXPECT_EQ(ParseModemCommands(c.text), c.commands) << c.text;
    // At most 256 commands; the lines after the 256th are not read.
    std::string many;
    for (int i = 0; i < 300; ++i) many += "ATS" + std::to_string(i) + "=1\n";
    auto cmds = ParseModemCommands(many);
    ASSERT_EQ(cmds.size(), 256u);
    EXPECT_EQ(cmds.back(), "ATS255=1");
}

TEST(ConnectRules, CommandFilesFromDisk) {
    QTemporaryDir dir;
    std::vector<std::string> cmds{"stale"};
    EXPECT_TRUE(ReadModemCommandFile(WriteFile(dir, "crlf.txt", "AT&F\r\nATM0\r\n"), cmds));
    EXPECT_EQ(cmds, (std::vector<std::string>{"AT&F", "ATM0"}));
    EXPECT_TRUE(ReadModemCommandFile(WriteFile(dir, "empty.txt", ""), cmds));
    EXPECT_TRUE(cmds.empty());

    // A huge file: reading stops after the 256th command; one enormous line
    // keeps only its start.
    QByteArray big;
    for (int i = 0; i < 100000; ++i) big += "ATL1\n";
    EXPECT_TRUE(ReadModemCommandFile(WriteFile(dir, "big.txt", big), cmds));
    EXPECT_EQ(cmds.size(), 256u);
    QByteArray line = "AT" + QByteArray(512 * 1024, 'X') + "\nATM1\n";
    EXPECT_TRUE(ReadModemCommandFile(WriteFile(dir, "long.txt", line), cmds));
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_LE(cmds[0].size(), 1024u);
    EXPECT_EQ(cmds[1], "ATM1");

    // Up to 1 MiB is read; a larger file is refused unread, as a file that
    // cannot be read: even a sparse one of gigabytes without a line end
    // ends at once, and the list stays as it was.
    QByteArray full(static_cast<int>(kMaxModemCommandFileBytes), ' ');
    full.replace(0, 6, "ATL1\n ");
    EXPECT_TRUE(ReadModemCommandFile(WriteFile(dir, "full.txt", full), cmds));
    EXPECT_EQ(cmds, (std::vector<std::string>{"ATL1"}));
    for (const qint64 size : {kMaxModemCommandFileBytes + 1, 3LL << 30}) {
        SCOPED_TRACE(size);
        const std::string path = WriteFile(dir, "huge.txt", "ATL1\n");
        QFile grown(QString::fromStdString(path));
        ASSERT_TRUE(grown.resize(size)); // the rest reads as zero bytes
        cmds = {"kept"};
        EXPECT_FALSE(ReadModemCommandFile(path, cmds));
        EXPECT_EQ(cmds, (std::vector<std::string>{"kept"}));
        EXPECT_FALSE(BuildModemCommands(true, path, cmds));
    }
    // A file that grows past the limit while it is read is refused the same
    // way; up to the limit its bytes give what its text gives.
    cmds = {"kept"};
    EXPECT_FALSE(ReadModemCommandBytes(std::string(static_cast<size_t>(kMaxModemCommandFileBytes) + 1, ' '), cmds));
    EXPECT_EQ(cmds, (std::vector<std::string>{"kept"}));
    EXPECT_TRUE(ReadModemCommandBytes(std::string_view(full.constData(), static_cast<size_t>(full.size())), cmds));
    EXPECT_EQ(cmds, (std::vector<std::string>{"ATL1"}));

    // What is no regular file fails cleanly and leaves the list alone.
    cmds = {"kept"};
    EXPECT_FALSE(ReadModemCommandFile(dir.filePath("missing.txt").toStdString(), cmds));
    EXPECT_FALSE(ReadModemCommandFile(dir.path().toStdString(), cmds));
    EXPECT_FALSE(ReadModemCommandFile("/dev/zero", cmds));
    EXPECT_FALSE(ReadModemCommandFile("", cmds));
    EXPECT_EQ(cmds, (std::vector<std::string>{"kept"}));

    // The list of one dial.
    EXPECT_TRUE(BuildModemCommands(false, "/whatever", cmds));
    EXPECT_EQ(cmds, (std::vector<std::string>{"ATZ", "ATE1V1Q0"}));
    EXPECT_TRUE(BuildModemCommands(true, "", cmds));
    EXPECT_EQ(cmds, (std::vector<std::string>{"ATZ", "ATE1V1Q0"}));
    EXPECT_TRUE(BuildModemCommands(true, WriteFile(dir, "cr.txt", "at&f\rats7=60\r"), cmds));
    EXPECT_EQ(cmds, (std::vector<std::string>{"ATZ", "AT&F", "ATS7=60"}));
    EXPECT_TRUE(BuildModemCommands(true, WriteFile(dir, "none.txt", "; nothing\n"), cmds));
    EXPECT_EQ(cmds, (std::vector<std::string>{"ATZ"}));
    EXPECT_FALSE(BuildModemCommands(true, dir.filePath("missing.txt").toStdString(), cmds));
}

TEST(ConnectSettings, DefaultsOnAFirstRunAndARoundTrip) {
    SettingsFolderScope folder;
    DirectPort = "x";
    ModemNumber = {"1", "2", "3", "4"};
    UseModemInit = 5;
    LoadConnectionSettings();
    EXPECT_EQ(DirectPort, "Com1");
    EXPECT_EQ(DirectBaud, "38400");
    EXPECT_EQ(ModemPort, "Com1");
    EXPECT_EQ(ModemBaud, "38400");
    EXPECT_EQ(ModemNumber, (std::array<std::string, 4>{}));
    EXPECT_EQ(ModemInit, "");
    EXPECT_EQ(UseModemInit, 0);
    EXPECT_EQ(gPhoneNumber, "");

    DirectPort = "COM9";
    DirectBaud = "115200";
    ModemPort = "COM12";
    ModemBaud = "19200";
    ModemNumber = {"555,123", "(0711) 1", "", "9W1"};
    ModemInit = "/home/op/modem, init.txt";
    UseModemInit = 1;
    ASSERT_TRUE(platform::SaveSettings(kLoggerSettingsApp, kLoggerSettingsSection, ConnectionSettingValues()));
    EXPECT_EQ(platform::GetSetting("Tavimo Logger", "Configuration", "UseModemInit"), "1");
    EXPECT_EQ(platform::GetSetting("Tavimo Logger", "Configuration", "ModemNumber0"), "555,123");

    DirectPort = DirectBaud = ModemPort = ModemBaud = ModemInit = "";
    ModemNumber = {};
    UseModemInit = 0;
    LoadConnectionSettings();
    EXPECT_EQ(DirectPort, "COM9");
    EXPECT_EQ(DirectBaud, "115200");
    EXPECT_EQ(ModemPort, "COM12");
    EXPECT_EQ(ModemBaud, "19200");
    EXPECT_EQ(ModemNumber, (std::array<std::string, 4>{"555,123", "(0711) 1", "", "9W1"}));
    EXPECT_EQ(ModemInit, "/home/op/modem, init.txt");
    EXPECT_EQ(UseModemInit, 1);
    EXPECT_EQ(gPhoneNumber, "555,123");

    // A stored flag that is no whole number counts as absent.
    ASSERT_TRUE(platform::SaveSettings("Tavimo Logger", "Configuration", {{"UseModemInit", "yes"}}));
    LoadConnectionSettings();
    EXPECT_EQ(UseModemInit, 0);

    const auto values = ConnectionSettingValues();
    std::vector<std::string> keys;
    for (const auto& [k, v] : values) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"DirectPort", "DirectBaud", "ModemPort", "ModemBaud", "ModemNumber0",
                                              "ModemNumber1", "ModemNumber2", "ModemNumber3", "ModemInit",
                                              "UseModemInit"}));
}

// "UseModemInit" and "Language" are stored as decimal texts and read back by
// one rule: blanks and tabs around the number, an optional sign, the 16-bit
// range; anything else counts as absent.
TEST(ConnectSettings, StoredNumbersReadAsTheLanguageIs) {
    SettingsFolderScope folder;
    platform::LocaleFacts facts;
    facts.languageId = 9;
    platform::InjectLocale(facts);
    const int savedLanguage = Language;
    struct Case {
        const char* stored;
        int useModemInit; // absent: 0
        int language;     // absent: the system's, 9
    } cases[] = {
        {"1", 1, 1},       {" 1\t", 1, 1},   {"+1", 1, 1},      {"-1", -1, -1}, {"32767", 32767, 32767},
        {"32768", 0, 9},   {"1.0", 0, 9},    {"yes", 0, 9},     {"", 0, 9},     {"1 2", 0, 9},
        {"++1", 0, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("stored \"") + c.stored + "\"");
        ASSERT_TRUE(platform::SaveSettings(kLoggerSettingsApp, kLoggerSettingsSection,
                                           {{"UseModemInit", c.stored}, {"Language", c.stored}}));
        UseModemInit = 5;
        LoadConnectionSettings();
        EXPECT_EQ(UseModemInit, c.useModemInit);
        EXPECT_EQ(ChooseLanguage(""), c.language);
    }
    platform::InjectLocale(std::nullopt);
    Language = savedLanguage;
}

}  // namespace connect_rules_test
