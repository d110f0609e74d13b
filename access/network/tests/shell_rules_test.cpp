// The main window's rules without the window: what its first timer enables
// and shows, the list icons that follow the radio's destination, the stored
// settings, the connection dialogs' lists and texts, the signal-level
// conversion, Next Radio and the window table's bookkeeping.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "access/core/AddressBook.h"
#include "access/core/ClientWindows.h"
#include "access/network/MainShell.h"
#include "access/network/RadioLink.h"
#include "access/network/SignalLevel.h"
#include "logger/History.h"
#include "logger_app/logic/UserSettings.h"
#include "platform/SettingsStore.h"

namespace shell_rules_test {

using namespace multi;

namespace {

// ---- The first timer ----

TEST(ShellView, CommandsFollowWindowsConnectionAndSampling) {
    // Each case gives a ShellState, filled by position, and the view ShellViewFor must make of it;
    // the case name says what situation the input stands for.
    struct Case {
        const char* what;
        ShellState in;
        bool sampling, checked, commands, highlighted;
        const char* caption;
    };
    // The last case shows that the auto-update check mark follows the third value alone: with no
    // window open it stays checked, while sampling is disabled and the caption goes back to
    // "Sample Continuously".
    const Case cases[] = {
        {"nothing open", {true, 0, 0, LinkState::ConnectedData, 3}, false, false, false, false, "Sample Continuously"},
        {"never connected", {false, 2, 0, LinkState::Disconnected, 3}, false, false, false, false,
         "Sample Continuously"},
        {"ready", {true, 1, 0, LinkState::ConnectedData, 3}, true, false, true, false, "Sample Continuously"},
        // The port closed by the idle timer: the next command reopens it.
        {"idle closed", {true, 1, 0, LinkState::Disconnected, 3}, true, false, true, false, "Sample Continuously"},
        {"sampling", {true, 1, 2, LinkState::ConnectedData, 3}, true, false, false, true, "Stop Sampling"},
        {"auto update", {true, 2, 6, LinkState::ConnectedData, 3}, true, true, false, true, "Stop Auto Update"},
        {"auto update, last window closed", {true, 0, 5, LinkState::ConnectedData, 3}, false, true, false, false,
         "Sample Continuously"},
    };
    // Each expectation streams the case name, so a failure names the row that broke.
    for (const auto& c : cases) {
        const ShellView v = ShellViewFor(c.in);
        EXPECT_EQ(v.samplingEnabled, c.sampling) << c.what;
        EXPECT_EQ(v.autoUpdateChecked, c.checked) << c.what;
        EXPECT_EQ(v.commandsEnabled, c.commands) << c.what;
        EXPECT_EQ(v.samplingHighlighted, c.highlighted) << c.what;
        EXPECT_EQ(v.samplingCaption, c.caption) << c.what;
    }
}

// The server boxes and the Disconnect caption come on in every link state except Disconnected,
// even while still connecting.
TEST(ShellView, ServerBoxesConnectCaptionAndListItems) {
    struct Case {
        LinkState link;
        bool boxes;
        const char* caption;
    };
    const Case cases[] = {
        {LinkState::Disconnected, false, "Connect"},
        {LinkState::Connecting, true, "Disconnect"},
        {LinkState::ConnectedData, true, "Disconnect"},
        {LinkState::ConnectedCommand, true, "Disconnect"},
    };
    for (const auto& c : cases) {
        const ShellView v = ShellViewFor({false, 0, 0, c.link, 0});
        EXPECT_EQ(v.serverBoxesEnabled, c.boxes);
        EXPECT_EQ(v.connectCaption, c.caption);
        EXPECT_FALSE(v.listCommandsEnabled);
    }
    EXPECT_TRUE(ShellViewFor({false, 0, 0, LinkState::Disconnected, 1}).listCommandsEnabled);
}

// Every test entry shares the first five MAC bytes, so only the last byte tells them apart; an
// entry made in the no-window state gets WindowIndex -1, and any other state gets slot 0.
ClientEntry Entry(const std::string& name, uint8_t last, uint8_t state) {
    ClientEntry e;
    e.Name = name;
    e.Mac = {0x00, 0x40, 0x9D, 0x2F, 0x31, last};
    e.State = state;
    e.WindowIndex = state == kEntryNoWindow ? -1 : 0;
    return e;
}

// UpdateEntryStates reads and writes process-wide globals, so every test resets them here; without
// this, one test's clients and link state would leak into the next.
class EntryStates : public ::testing::Test {
protected:
    void TearDown() override {
        gClients.clear();
        gLinkState = LinkState::Disconnected;
        ForgetRadioSettings();
    }
};

// The radio destination is three bytes matched against the end of each MAC, so 0xC8 picks entry B.
// By the case names, 3 is an open window and 4 is the destination's window shown active. Only data
// mode with a destination set gives a 4; every other case turns a 4 back into 3.
TEST_F(EntryStates, TheDestinationShowsActiveOnlyInDataMode) {
    struct Case {
        const char* what;
        LinkState link;
        bool destinationSet;
        uint8_t destination;
        std::vector<uint8_t> before, after;
    };
    const Case cases[] = {
        {"data mode: the destination's open window", LinkState::ConnectedData, true, 0xC8, {3, 3, 2}, {3, 4, 2}},
        {"no window: stays without", LinkState::ConnectedData, true, 0xC9, {3, 3, 2}, {3, 3, 2}},
        {"destination moved on", LinkState::ConnectedData, true, 0xC7, {3, 4, 2}, {4, 3, 2}},
        {"command mode: none active", LinkState::ConnectedCommand, true, 0xC8, {3, 4, 2}, {3, 3, 2}},
        {"port closed: none active", LinkState::Disconnected, true, 0xC8, {4, 4, 2}, {3, 3, 2}},
        {"no destination set yet", LinkState::ConnectedData, false, 0xC8, {3, 3, 3}, {3, 3, 3}},
    };
    for (const auto& c : cases) {
        gClients = {Entry("A", 0xC7, c.before[0]), Entry("B", 0xC8, c.before[1]), Entry("C", 0xC9, c.before[2])};
        gLinkState = c.link;
        gRadioDestSet = c.destinationSet;
        gRadioDest = {0x2F, 0x31, c.destination};
        // The expected changes are pairs of a 1-based entry number and its new state, for changed
        // entries only. For example, "destination moved on" ({3,4,2} to {4,3,2}) expects
        // {(1,4),(2,3)}.
        std::vector<std::pair<int, uint8_t>> expectedChanges;
        for (size_t i = 0; i < 3; ++i)
            if (c.before[i] != c.after[i]) expectedChanges.emplace_back(static_cast<int>(i) + 1, c.after[i]);
        EXPECT_EQ(UpdateEntryStates(), expectedChanges) << c.what;
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(gClients[i].State, c.after[i]) << c.what << " entry " << i + 1;
        // A second call on unchanged input must report no changes, so the icons are only redrawn
        // when something actually changed.
        EXPECT_TRUE(UpdateEntryStates().empty()) << c.what << ": a second look changes nothing";
    }
}

// ---- Settings ----

class AccessSettings : public ::testing::Test {
protected:
    // The settings store is pointed at a fresh temporary folder through TAVIMO_SETTINGS_DIR, and
    // any earlier value is kept so TearDown can put it back.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        const char* old = std::getenv("TAVIMO_SETTINGS_DIR");
        if (old) old_ = old;
        hadOld_ = old != nullptr;
        ::setenv("TAVIMO_SETTINGS_DIR", dir_.path().toStdString().c_str(), 1);
    }
    // The globals are reset to the values DefaultsWhenNothingIsStored expects, so the order in
    // which tests run does not matter.
    void TearDown() override {
        if (hadOld_)
            ::setenv("TAVIMO_SETTINGS_DIR", old_.c_str(), 1);
        else
            ::unsetenv("TAVIMO_SETTINGS_DIR");
        Port = "Com1";
        Baud = "38400";
        AddressBook.clear();
        AutoDisconnect.clear();
        LastFilePath.clear();
        LastFile = {};
        CSVDateTimeSingleColumn.clear();
    }
    std::string Path(const std::string& name) const { return dir_.path().toStdString() + "/" + name; }

    QTemporaryDir dir_;
    std::string old_;
    bool hadOld_ = false;
};

// Non-default values are set first, so the test passes only if loading from an empty store writes
// the defaults over them.
TEST_F(AccessSettings, DefaultsWhenNothingIsStored) {
    Port = "COM7";
    AddressBook = "x";
    LoadAccessSettings();
    EXPECT_EQ(Port, "Com1");
    EXPECT_EQ(Baud, "38400");
    EXPECT_EQ(AddressBook, "");
    EXPECT_EQ(AutoDisconnect, "");
    EXPECT_EQ(LastFilePath, "");
    EXPECT_EQ(CSVDateTimeSingleColumn, "");
}

TEST_F(AccessSettings, TheTenKeysGoAndComeBackInTheirSection) {
    const std::string book = Path("North.tvb");
    // The book file must exist: loading forgets a book whose path holds nothing, as the test below
    // shows.
    std::ofstream(book) << "\r\n";
    Port = "COM9";
    Baud = "19200";
    AddressBook = book;
    LastFilePath = "/data/setups";
    // An empty slot and a name with a comma and an equals sign check that these survive the trip
    // through the store unchanged.
    LastFile = {"/a.set", "/b.set", "", "/d,e=f.set"};
    AutoDisconnect = "1";
    CSVDateTimeSingleColumn = "Yes";
    ASSERT_TRUE(SaveAccessSettings());

    std::vector<std::string> keys;
    for (const auto& [k, v] : AccessSettingValues()) keys.push_back(k);
    // The keys must come out in exactly this order: Port, Baud, AddressBook, LastFilePath,
    // LastFile0 to LastFile3, AutoDisconnect, CSVDateTimeSingleColumn.
    EXPECT_EQ(keys, (std::vector<std::string>{"Port", "Baud", "AddressBook", "LastFilePath", "LastFile0", "LastFile1",
                                              "LastFile2", "LastFile3", "AutoDisconnect", "CSVDateTimeSingleColumn"}));
    EXPECT_EQ(platform::GetSetting("Tavimo Access", "Configuration", "Port"), "COM9");
    // Not the logger application's.
    EXPECT_FALSE(platform::FindSetting("Tavimo Logger", "Configuration", "Port"));

    // Everything is cleared, so each value checked below can only have come from the store.
    Port = Baud = AddressBook = LastFilePath = AutoDisconnect = CSVDateTimeSingleColumn = "";
    LastFile = {};
    LoadAccessSettings();
    EXPECT_EQ(Port, "COM9");
    EXPECT_EQ(Baud, "19200");
    EXPECT_EQ(AddressBook, book);
    EXPECT_EQ(LastFilePath, "/data/setups");
    EXPECT_EQ(LastFile[3], "/d,e=f.set");
    EXPECT_EQ(AutoDisconnect, "1");
    EXPECT_EQ(CSVDateTimeSingleColumn, "Yes");
}

// Only a book with nothing at its path is forgotten; one that is there but
// cannot be read (a folder) stays, to be named at start-up.
TEST_F(AccessSettings, ABookThatIsNoLongerThereIsForgotten) {
    const std::string book = Path("Gone.tvb");
    const std::string folder = dir_.path().toStdString();
    // The first pair stores a missing file and expects it to load as empty; the second stores an
    // existing folder and expects it to be kept.
    for (const auto& [stored, kept] : {std::pair{book, std::string()}, std::pair{folder, folder}}) {
        ASSERT_TRUE(platform::SaveSettings("Tavimo Access", "Configuration", {{"AddressBook", stored}}));
        LoadAccessSettings();
        EXPECT_EQ(AddressBook, kept) << stored;
    }
}

// ---- Connection dialogs ----

TEST(ConnectDialogs, SixteenPortsNamedByTheirFirstEntry) {
    // The input has an empty line, COM5 twice and COM17, which is out of range. The result is
    // always COM1 to COM16; each item is named by the first entry for that port, or is bare when
    // none names it.
    const std::vector<std::string> entries{"", "COM5 - USB Serial Port", "COM5 - Modem", "COM17 - Far Away",
                                           "COM1 - Built-in", "COM12 - Radio (/dev/pts/3)"};
    const auto items = RadioPortItems(entries);
    ASSERT_EQ(items.size(), 16u);
    EXPECT_EQ(items[0], "COM1 - Built-in");
    EXPECT_EQ(items[1], "COM2");
    EXPECT_EQ(items[4], "COM5 - USB Serial Port");
    EXPECT_EQ(items[11], "COM12 - Radio (/dev/pts/3)");
    EXPECT_EQ(items[15], "COM16");

    struct Case {
        const char* port;
        int index;
    };
    // The stored "Com1" of a first run matches nothing exactly: COM1 all the same.
    const Case cases[] = {{"Com1", 0}, {"COM5", 4}, {"COM12", 11}, {"COM17", 0}, {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(SelectRadioPortItem(items, c.port), c.index) << c.port;

    EXPECT_EQ(RadioBaudItems(), (std::vector<std::string>{"9600", "19200", "28800", "38400", "57600", "115200"}));
    EXPECT_EQ(SelectRadioBaudItem("57600"), 4);
    // A baud rate that is not in the list selects index 3, which is "38400".
    EXPECT_EQ(SelectRadioBaudItem("4800"), 3);
}

TEST(ConnectDialogs, TheConnectDialogsLabels) {
    Port = "COM9";
    Baud = "19200";
    AutoDisconnect = "1";
    AddressBook = "/books/North Side.tvb";
    ConnectLabels l = ConnectLabelsFor(2);
    EXPECT_EQ(l.port, "Port: COM9");
    EXPECT_EQ(l.baud, "Baud: 19200");
    EXPECT_EQ(l.autoDisconnect, "Auto Disconnnect Enabled");
    // The book label shows only the file name, without folder or extension, after a blank line;
    // with no book it shows "-- None --" after a single line break.
    EXPECT_EQ(l.addressBook, "Address Book:\r\n\r\nNorth Side");
    AutoDisconnect = "0";
    AddressBook.clear();
    l = ConnectLabelsFor(1);
    EXPECT_EQ(l.autoDisconnect, "Auto Disconnect Disabled");
    EXPECT_EQ(l.addressBook, "Address Book:\r\n-- None --");
    // This test has no fixture, so it puts the globals back itself.
    Port = "Com1";
    Baud = "38400";
    AutoDisconnect.clear();
}

// ---- Signal level ----

TEST(SignalLevel, RawStrengthToDbmAndTheBar) {
    struct Case {
        int raw, dbm, bar;
    };
    // Raw values 0 to 12 all read -40 dBm. The bar is dBm plus 96, held between 0 and 56: -86
    // gives 10, -104 would give -8 and is held at 0, and -20 is held at 56.
    const Case cases[] = {
        {0, -40, 56},   {12, -40, 56},  {13, -46, 50},  {14, -49, 47},  {15, -50, 46},  {17, -52, 44},
        {18, -53, 43},  {23, -56, 40},  {64, -66, 30},  {120, -79, 17}, {122, -80, 16}, {130, -82, 14},
        {154, -86, 10}, {155, -86, 10}, {173, -89, 7},  {189, -92, 4},  {255, -104, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RawToDbm(c.raw), c.dbm) << c.raw;
        EXPECT_EQ(BarValue(RawToDbm(c.raw)), c.bar) << c.raw;
    }
    EXPECT_EQ(DbmText(-73), "-73 DBm");
    EXPECT_EQ(DbmText(kNoReading), "---");
    EXPECT_EQ(BarValue(kNoReading), 0);
    EXPECT_EQ(BarValue(-20), 56);
}

// Worked example: 122 on the segment gives -79 + (2/12)(-3) = -79.5, which rounds to -80; 130
// gives -81.5, which rounds to -82. Both halves go to the even neighbour.
TEST(SignalLevel, HalvesGoToTheEvenNeighbour) {
    // -79.5 and -81.5 on the segment from (120, -79) to (132, -82).
    EXPECT_EQ(InterpolateDbm(122, 132, -82, 120, -79), -80);
    EXPECT_EQ(InterpolateDbm(130, 132, -82, 120, -79), -82);
}

// A window of the table for the bookkeeping tests.
class TableWindow : public ClientWindow {
public:
    // Every override does nothing and reports success, so these tests exercise only the table's
    // slot and entry bookkeeping.
    void ResetDisplay() override {}
    bool GetStatus() override { return true; }
    long NumSamples() override { return 0; }
    void ClientSetSharedState() override {}
    void ClientGetSharedState() override {}
    void ClientSetNumChannels() override {}
    bool GetTime() override { return true; }
    bool ResetPulseAccs() override { return true; }
    bool GetSettings() override { return true; }
    void SetDP() override {}
    // The output argument is set to 0 and that same value is returned.
    double CalculateFlow(double, double& v) override { return v = 0; }
    std::string Caption() const override { return {}; }
    void SetCaption(const std::string&) override {}
    std::string LoggerTimeText() const override { return {}; }
    QWidget* Widget() override { return nullptr; }
};

class WindowTable : public ::testing::Test {
protected:
    // There are four entries with no window open, and every icon change the table sends is
    // recorded as an (entry, icon) pair so the tests can check it.
    void SetUp() override {
        gClients = {Entry("A", 1, 2), Entry("B", 2, 2), Entry("C", 3, 2), Entry("D", 4, 2)};
        for (auto& e : gClients) e.WindowIndex = -1;
        SetClientListIconHandler([this](int entry, int icon) { icons_.emplace_back(entry, icon); });
    }
    // The table, its count and the icon handler are global, so they are cleared after each test.
    void TearDown() override {
        gClients.clear();
        gClientWindows.clear();
        gClientWindowCount = 0;
        SetClientListIconHandler({});
    }
    // Open does by hand what opening a window does: it takes a slot, links the window and its
    // 1-based entry in both directions, and marks the entry as open.
    void Open(TableWindow& w, int entry) {
        const int slot = AddClientWindow(&w);
        w.ClientIndex = entry;
        gClients[static_cast<size_t>(entry - 1)].WindowIndex = slot;
        gClients[static_cast<size_t>(entry - 1)].State = kEntryWindowOpen;
    }
    std::vector<std::pair<int, int>> icons_;
};

// Unloading b frees slot 1, clears its entry and sends one icon change; d then reuses slot 1, so
// the table does not grow past three.
TEST_F(WindowTable, FreedSlotsAreTakenFirstAndClosingMarksTheEntry) {
    TableWindow a, b, c, d;
    Open(a, 1);
    Open(b, 2);
    Open(c, 3);
    EXPECT_EQ(gClientWindowCount, 3);
    ClientWindowUnloaded(b);
    EXPECT_EQ(gClientWindowCount, 2);
    EXPECT_EQ(ClientWindowAt(1), nullptr);
    EXPECT_EQ(gClients[1].WindowIndex, -1);
    EXPECT_EQ(gClients[1].State, kEntryNoWindow);
    EXPECT_EQ(icons_, (std::vector<std::pair<int, int>>{{2, kEntryNoWindow}}));
    Open(d, 4);
    EXPECT_EQ(gClients[3].WindowIndex, 1);
    EXPECT_EQ(gClientWindows.size(), 3u);
    // A second unload of the same window changes nothing.
    ClientWindowUnloaded(b);
    EXPECT_EQ(gClientWindowCount, 3);
    EXPECT_EQ(ClientWindowAt(1), &d);
}

// The entry was removed before its window unloaded. The slot is still freed and the count drops,
// but no icon is sent for an entry that no longer exists.
TEST_F(WindowTable, AWindowWhoseEntryWentStillGivesUpItsSlot) {
    TableWindow a;
    Open(a, 4);
    gClients.pop_back(); // deleted meanwhile
    ClientWindowUnloaded(a);
    EXPECT_EQ(ClientWindowAt(0), nullptr);
    EXPECT_EQ(gClientWindowCount, 0);
    EXPECT_TRUE(icons_.empty());
}

// No active flag gives nullptr. When both b and c are active, b wins because it sits in the lower
// slot, whatever order the flags were set in.
TEST_F(WindowTable, ActiveWindowIsTheFirstBySlot) {
    TableWindow a, b, c;
    Open(a, 1);
    Open(b, 2);
    Open(c, 3);
    EXPECT_EQ(ActiveClientWindow(), nullptr);
    c.Active = true;
    b.Active = true;
    EXPECT_EQ(ActiveClientWindow(), &b);
}

// Next Radio walks the slot order 0, 1, 2 (entries 3, 1, 4) and wraps back to slot 0.
TEST_F(WindowTable, NextRadioGoesRoundTheOpenWindows) {
    TableWindow a, b, c;
    Open(a, 3); // slot 0
    Open(b, 1); // slot 1
    Open(c, 4); // slot 2
    struct Case {
        const char* what;
        int from, to;
    };
    const Case cases[] = {
        {"next slot", 3, 1},
        {"and the next", 1, 4},
        {"from the last slot to slot 0", 4, 3},
        {"an entry without a window starts at slot 0", 2, 3},
    };
    for (const auto& cs : cases) EXPECT_EQ(NextRadioClient(cs.from), cs.to) << cs.what;
    // A free slot is passed over.
    ClientWindowUnloaded(b);
    // With slot 1 now free, entry 3 goes straight on to entry 4.
    EXPECT_EQ(NextRadioClient(3), 4);
    // Alone: stays where it is.
    ClientWindowUnloaded(c);
    // With only one window left, the next radio is the current one.
    EXPECT_EQ(NextRadioClient(3), 3);
}

} // namespace

}  // namespace shell_rules_test
