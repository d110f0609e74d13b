// The multi-logger program's main window offscreen against the radio
// emulator with two emulated loggers: the start-up and the connect dialog,
// client windows from the list, Get Sample, Sample Continuously and Auto
// Update over both loggers, the signal-level meter, Disconnect, and the
// shut-down: refused during an exchange, deferred during a command,
// saving the settings and returning the radio to data mode.
#include "access/network/tests/AccessState.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QCloseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "access/clients/frmClient.h"
#include "access/clients/tests/ClientImage.h"
#include "access/core/AddressBook.h"
#include "access/network/BatchLog.h"
#include "access/network/BookFileDialog.h"
#include "access/core/ClientCommands.h"
#include "access/network/ClientIcons.h"
#include "access/core/ClientRecord.h"
#include "access/core/ClientWindows.h"
#include "access/network/MainShell.h"
#include "access/network/RadioLink.h"
#include "access/network/SamplingEngine.h"
#include "access/network/SignalLevel.h"
#include "access/network/frmConnect.h"
#include "access/network/frmConnectSetup.h"
#include "access/network/frmMain.h"
#include "access/network/frmSignalLevel.h"
#include "access/network/tests/RadioFixture.h"
#include "logger/Comm.h"
#include "logger/Connect.h"
#include "logger/DateText.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "logger/windows/CMessage.h"
#include "logger_app/logic/MainState.h"
#include "platform/LocaleInfo.h"
#include "platform/SettingsStore.h"
#include "platform/Ticks.h"
#include "platform/UserFolders.h"
#include "builds/flow/FlowState.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/FileBytes.h"
#include "tests/support/MainWindowDriver.h"
#include "tests/support/StartUpBoxes.h"
#include "tests/support/WindowEvents.h"

namespace access_main_window_test {

namespace {

using radiotest::kNorth;
using radiotest::kSouth;
using testsupport::DialogAnswer;

constexpr std::chrono::seconds kLimit{20};

bool Pump(const std::function<bool()>& done) { return testsupport::PumpUntil(done, kLimit); }
// A few ticks of the timers.
void Settle() { testsupport::PumpUntil([] { return false; }, std::chrono::milliseconds(100)); }

// A client window over a client record, as the program's client windows
// keep one: what the main window asks of it goes to the logger.
class TestClientWindow : public QWidget, public multi::ClientWindow {
public:
    TestClientWindow() { resize(300, 200); }
    ~TestClientWindow() override { multi::ClientWindowUnloaded(*this); }

    multi::ClientRecord record;
    std::vector<DataPoint> samples;
    int statusReads = 0;

    void ResetDisplay() override {}
    bool GetStatus() override {
        ++statusReads;
        return multi::ReadLoggerStatus(record);
    }
    long NumSamples() override { return record.RecordCount; }
    void ClientSetSharedState() override { multi::CopyRecordToSettings(record); }
    void ClientGetSharedState() override { multi::CopySettingsToRecord(record); }
    void ClientSetNumChannels() override {
        NumAnalogChannels = record.NumAnalogChannels;
        NumDigitalChannels = record.NumDigitalChannels;
    }
    bool GetTime() override { return multi::ReadLoggerClock(record); }
    bool ResetPulseAccs() override { return ResetPulseAccumulators(); }
    bool GetSettings() override {
        SettingsValid = false;
        SettingsValid = multi::ReadSettings(record);
        return SettingsValid;
    }
    void SetDP() override { samples.push_back(multi::gCurrentSample); }
    double CalculateFlow(double, double& v) override { return v = 0; }
    std::string Caption() const override { return windowTitle().toStdString(); }
    void SetCaption(const std::string& c) override { setWindowTitle(QString::fromStdString(c)); }
    std::string LoggerTimeText() const override { return record.LoggerClock; }
    QWidget* Widget() override { return this; }

protected:
    void closeEvent(QCloseEvent* e) override {
        multi::ClientWindowUnloaded(*this);
        e->accept();
    }
};

class AccessMainWindowTest : public ::testing::Test {
protected:
    AccessMainWindowTest() : net_(emu::RadioOptions{}) {
        emu::LoggerOptions north;
        north.firmware = 31;
        north.analog = 3;
        north.pulse = 1;
        emu::LoggerOptions south;
        south.firmware = 47;
        south.analog = 2;
        south.pulse = 0;
        net_.AddLogger(radiotest::RadioOf(kNorth, 200), north);
        net_.AddLogger(radiotest::RadioOf(kSouth, 120), south);
    }

    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        platform::SetTickLength(std::chrono::milliseconds(5));
        book_ = dir_.path().toStdString() + "/Stations.tvb";
        ASSERT_TRUE(radiotest::StartNetworkWithBook(net_, dir_.path().toStdString(), book_, entries_));
        ResetState();
        w_ = std::make_unique<multi::frmMain>(mainwindow::Version{2, 0, 0});
        w_->SetClientWindowFactory([this]() -> multi::ClientWindow* {
            auto* c = new TestClientWindow;
            windows_.push_back(c);
            return c;
        });
    }

    void TearDown() override {
        if (w_ && !w_->ShutDownDone()) {
            multi::gCommBusy = false;
            w_->close();
        }
        w_.reset();
        ClosePort();
        net_.Stop();
        ResetState();
        platform::SetTickLength(platform::kRealTickLength);
        gCommTimeout = 10;
    }

    static void ResetState() { accesstest::ResetAccessState(); }

    // The start-up, connecting in its connect dialog.
    // Starts the program with the Connect dialog cancelled, whatever the
    // settings hold.
    void StartWithoutALink() {
        DialogAnswer<multi::frmConnect> answer([](multi::frmConnect& d) { d.cmdCancel->click(); });
        w_->MDIForm_Load();
        ASSERT_TRUE(Pump([&] { return answer.Count() > 0 && !w_->HandlerRunning(); }));
        EXPECT_FALSE(gConnected);
    }

    void StartConnected() {
        DialogAnswer<multi::frmConnect> answer([](multi::frmConnect& d) { d.cmdConnect->click(); });
        w_->MDIForm_Load();
        ASSERT_TRUE(Pump([this] { return w_->lvwClients->count() == static_cast<int>(entries_.size()); }));
        ASSERT_TRUE(gConnected);
    }

    // Opens the window of entry n (from 1) as a click on its list item does.
    multi::ClientWindow* OpenEntry(int n) {
        w_->lvwClients->setCurrentRow(n - 1);
        w_->mnuViewClient_Click();
        const multi::ClientEntry* e = multi::ClientAt(n);
        if (!e || e->WindowIndex < 0) return nullptr;
        return multi::ClientWindowAt(e->WindowIndex);
    }
    TestClientWindow* OpenWindow(int n) { return static_cast<TestClientWindow*>(OpenEntry(n)); }
    [[nodiscard]] ::testing::AssertionResult Activate(multi::ClientWindow* c) {
        w_->mdiArea->setActiveSubWindow(w_->SubWindowOf(c));
        return testsupport::WaitFor("the client window to become active", [c] { return c->Active; });
    }

    // The boxes so far that named a book as not read.
    int BooksNotRead() const {
        int n = 0;
        for (const auto& asked : boxes_.Asked()) n += asked.title == "Address Book Not Read" ? 1 : 0;
        return n;
    }

    std::string StoredSetting(const char* key) {
        return platform::GetSetting(multi::kAccessSettingsApp, multi::kAccessSettingsSection, key, "<none>");
    }

    QTemporaryDir dir_;
    emu::RadioNetwork net_;
    // The address book, in this order.
    std::vector<multi::ClientEntry> entries_{kNorth, kSouth};
    std::string book_;
    std::unique_ptr<multi::frmMain> w_;
    std::vector<TestClientWindow*> windows_;
    MessageBoxScript boxes_;
};

TEST_F(AccessMainWindowTest, StartUpConnectsToTheServerRadioAndLoadsTheBook) {
    StartConnected();
    EXPECT_EQ(w_->windowTitle().toStdString(), "Tavimo Access - v2.0.0");
    EXPECT_EQ(multi::gLinkState, multi::LinkState::ConnectedCommand);
    EXPECT_TRUE(net_.Radio().CommandMode());
    EXPECT_EQ(w_->txtSystemID->text(), QStringLiteral("42"));
    EXPECT_EQ(w_->lblAddressBook->text(), QStringLiteral("Stations"));
    EXPECT_EQ(w_->lvwClients->item(0)->text(), QStringLiteral("North"));
    EXPECT_EQ(w_->lvwClients->item(1)->text(), QStringLiteral("South"));
    EXPECT_EQ(multi::gDefaultChannel, kNorth.Channel);
    EXPECT_EQ(gCommTimeout, multi::kCommTimeout);
    EXPECT_FALSE(gShowBaudRate);
    // The first timer shows the link and enables by it.
    ASSERT_TRUE(Pump([this] { return w_->txtServerState->text() == QStringLiteral("Connected - Command"); }));
    ASSERT_TRUE(Pump([this] { return w_->cmdConnect->text() == QStringLiteral("Disconnect"); }));
    EXPECT_EQ(w_->txtComPort->text(), QStringLiteral("COM9"));
    EXPECT_TRUE(w_->txtSystemID->isEnabled());
    // The list reaches down to the window's foot (60 twips above it),
    // whatever stands above it, also as the window grows taller, but never
    // gets shorter than 1300 twips.
    auto listFoot = [this] { return w_->lvwClients->mapTo(w_.get(), QPoint(0, w_->lvwClients->height())).y(); };
    for (int height : {700, 900}) {
        w_->resize(900, height);
        ASSERT_TRUE(Pump([&] { return w_->height() == height; }));
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(listFoot(), height - 4) << "window " << height << " px high";
        // The list shows whole in its pane.
        EXPECT_LE(w_->lvwClients->geometry().bottom(), w_->pctLeft->height() - 1);
    }
    w_->resize(900, 200);
    EXPECT_EQ(w_->lvwClients->height(), 87);
    // No window open: no command.
    EXPECT_FALSE(w_->cmdGetSettings->isEnabled());
    EXPECT_FALSE(w_->cmdSampleContinuously->isEnabled());
    EXPECT_TRUE(boxes_.Asked().empty());
}

// A weir list that is there but cannot be read (here: too large) is named
// with the reason at start-up; the program goes on with an empty list.
TEST_F(AccessMainWindowTest, AListThatCannotBeReadIsReportedAtStartUp) {
    QTemporaryDir share;
    ASSERT_TRUE(share.isValid());
    testsupport::EnvGuard data("XDG_DATA_HOME", share.path().toStdString());
    const std::string list = share.path().toStdString() + "/tavimo/weirs.lst";
    std::filesystem::create_directories(std::filesystem::path(list).parent_path());
    std::ofstream(list, std::ios::binary) << "[V90] \"V-notch 90\" E 0 2.48 2.49\r\n";
    std::filesystem::resize_file(list, flow::kMaxFlowFileBytes + 1);
    flow::WeirList = {flow::FlowDevice{}};
    StartConnected();
    ASSERT_EQ(boxes_.Asked().size(), 1u);
    EXPECT_EQ(boxes_.Asked()[0].title, "Device List Not Read");
    EXPECT_EQ(boxes_.Asked()[0].style, msgbox::kOkOnly | msgbox::kExclamation);
    EXPECT_EQ(boxes_.Asked()[0].prompt, "Error: the weir list file\r\n\r\n" + list +
                                            "\r\n\r\nwas not read: it is larger than 8 MB.\r\nThe weir list is empty.");
    EXPECT_TRUE(flow::WeirList.empty());
}

// An address book that an editor saved as UTF-16 holds no line that reads
// as an entry byte by byte: it is named at start-up, once, before the
// connect dialog shows its name; no book is in use, so that no change can
// be written over it, but the settings keep naming it.
TEST_F(AccessMainWindowTest, ABookSavedAsUtf16IsNamedAndNotWrittenOver) {
    std::string book;
    for (const multi::ClientEntry& e : entries_) book += multi::AddressBookLine(e) + "\r\n";
    std::string utf16 = "\xFF\xFE";
    for (char c : book + "\r\n") utf16 += std::string{c, '\0'};
    std::ofstream(book_, std::ios::binary | std::ios::trunc) << utf16;
    size_t boxesBeforeTheDialog = 0;
    {
        DialogAnswer<multi::frmConnect> answer([&](multi::frmConnect& d) {
            boxesBeforeTheDialog = boxes_.Asked().size();
            d.cmdConnect->click();
        });
        w_->MDIForm_Load();
        ASSERT_TRUE(Pump([&] { return answer.Count() > 0 && !w_->HandlerRunning(); }));
    }
    EXPECT_EQ(boxesBeforeTheDialog, 1u);
    ASSERT_EQ(boxes_.Asked().size(), 1u);
    EXPECT_EQ(boxes_.Asked()[0].title, "Address Book Not Read");
    EXPECT_EQ(boxes_.Asked()[0].style, msgbox::kOkOnly | msgbox::kExclamation);
    EXPECT_EQ(boxes_.Asked()[0].prompt,
              "Error: the address book cannot be read (the file is saved as UTF-16; save it as ANSI):\r\n" + book_ +
                  "\r\n\r\nNo address book is loaded; the file is left as it is.");
    EXPECT_EQ(w_->lvwClients->count(), 0);
    EXPECT_EQ(w_->lblAddressBook->text(), QStringLiteral("-- None --"));
    EXPECT_EQ(multi::AddressBook, book_);
    // Adding a client asks for a book first; the file stays as it was.
    boxes_.Answer(msgbox::kOk);
    w_->mnuAddClient_Click();
    ASSERT_EQ(boxes_.Asked().size(), 2u);
    EXPECT_EQ(boxes_.Asked()[1].title, "No Address Book Loaded");
    EXPECT_EQ(testsupport::ReadFile(book_), utf16);
    // The user's choice outlives the run.
    ASSERT_TRUE(Pump([&] {
        if (!multi::gCommBusy && !w_->HandlerRunning()) w_->close();
        return w_->ShutDownDone();
    }));
    EXPECT_EQ(StoredSetting("AddressBook"), book_);
    EXPECT_EQ(testsupport::ReadFile(book_), utf16);
}

// A book the settings name that is there but cannot be read at all: a
// folder, a loop of links (which holds for root too). It is named at
// start-up, once, with the system's reason; no book is in use; the
// settings keep naming it after the run.
struct UnreadableBook {
    const char* name;
    void (*make)(const std::string& path);
    int error; // the system's reason, as errno
};

class ABookThatCannotBeRead : public AccessMainWindowTest, public ::testing::WithParamInterface<UnreadableBook> {};

TEST_P(ABookThatCannotBeRead, IsNamedAtStartUpWithTheSystemsReasonAndKept) {
    std::filesystem::remove(book_);
    GetParam().make(book_);
    StartWithoutALink();
    // The first box; then the one that says a connection is needed.
    ASSERT_EQ(BooksNotRead(), 1);
    EXPECT_EQ(boxes_.Asked()[0].title, "Address Book Not Read");
    EXPECT_EQ(boxes_.Asked()[0].style, msgbox::kOkOnly | msgbox::kExclamation);
    EXPECT_EQ(boxes_.Asked()[0].prompt, "Error: the address book cannot be read (" +
                                            std::string(std::strerror(GetParam().error)) + "):\r\n" + book_ +
                                            "\r\n\r\nNo address book is loaded; the file is left as it is.");
    EXPECT_EQ(multi::AddressBook, book_);
    EXPECT_EQ(w_->lvwClients->count(), 0);
    EXPECT_EQ(w_->lblAddressBook->text(), QStringLiteral("-- None --"));
    ASSERT_TRUE(Pump([&] {
        if (!multi::gCommBusy && !w_->HandlerRunning()) w_->close();
        return w_->ShutDownDone();
    }));
    EXPECT_EQ(StoredSetting("AddressBook"), book_);
    EXPECT_EQ(BooksNotRead(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    AccessMainWindowTest, ABookThatCannotBeRead,
    ::testing::Values(UnreadableBook{"AFolder", [](const std::string& p) { std::filesystem::create_directory(p); },
                                     EISDIR},
                      UnreadableBook{"ALoopOfLinks",
                                     [](const std::string& p) { std::filesystem::create_symlink(p, p); }, ELOOP}),
    [](const ::testing::TestParamInfo<UnreadableBook>& info) { return std::string(info.param.name); });

// A book that could not be read, chosen again once it can be, is read
// anew: in the connect dialog's settings (OK, the same path) as by Load.
class AnUnreadBookChosenAgain : public AccessMainWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AnUnreadBookChosenAgain, IsReadAgain) {
    const bool byLoad = GetParam();
    std::filesystem::remove(book_);
    std::filesystem::create_directory(book_);
    StartWithoutALink();
    ASSERT_EQ(BooksNotRead(), 1);
    EXPECT_EQ(w_->lvwClients->count(), 0);
    // The folder gives way to the book.
    std::filesystem::remove(book_);
    ASSERT_EQ(multi::WriteAddressBook(book_, entries_), multi::BookError::None);
    if (byLoad) {
        multi::SetBookFileDialogHook([this](const multi::BookFileDialog&) { return std::optional(book_); });
        w_->mnuLoadAddressbook_Click();
        multi::SetBookFileDialogHook({});
    } else {
        DialogAnswer<multi::frmConnectSetup> setup([](multi::frmConnectSetup& d) { d.cmdOK->click(); });
        DialogAnswer<multi::frmConnect> connect([](multi::frmConnect& d) {
            d.cmdSetup->click();
            QTimer::singleShot(0, &d, [&d] { d.cmdCancel->click(); });
        });
        w_->cmdConnect_Click();
        EXPECT_EQ(setup.Count(), 1);
    }
    EXPECT_EQ(multi::AddressBook, book_);
    EXPECT_EQ(w_->lvwClients->count(), 2);
    EXPECT_EQ(w_->lblAddressBook->text(), QStringLiteral("Stations"));
    EXPECT_EQ(BooksNotRead(), 1);
}

INSTANTIATE_TEST_SUITE_P(AccessMainWindowTest, AnUnreadBookChosenAgain, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ByLoad" : "InTheConnectDialog");
                         });

// A HOME that names a file is no home: the settings are kept where the
// file dialogs open, and the start-up says so, once.
TEST_F(AccessMainWindowTest, AHomeThatIsAFileIsNamedAtStartUp) {
    const std::string file = dir_.path().toStdString() + "/home-file";
    std::ofstream(file) << "x";
    testsupport::EnvGuard home("HOME", file);
    StartConnected();
    ASSERT_EQ(boxes_.Asked().size(), 1u);
    testsupport::ExpectHomeNotUsedBox(boxes_.Asked(), file, platform::SettingsFolder());
    EXPECT_EQ(platform::HomeFolder(), std::getenv("HOME"));
}

// A settings folder that cannot be made (a file stands on its way, which
// holds for root too) is named once at start-up, the file that blocks it.
TEST_F(AccessMainWindowTest, ASettingsFolderThatCannotBeWrittenIsNamedAtStartUp) {
    const std::string blocker = dir_.path().toStdString() + "/blocker";
    std::ofstream(blocker) << "x";
    testsupport::EnvGuard settings("TAVIMO_SETTINGS_DIR", blocker + "/tavimo");
    StartWithoutALink();
    testsupport::ExpectSettingsNotKeptBox(boxes_.Asked(), blocker);
}

// A settings file that cannot be read as settings is kept beside the new
// one and named once at start-up.
TEST_F(AccessMainWindowTest, AnUnreadableSettingsFileIsKeptAndNamedAtStartUp) {
    const std::string file = platform::SettingsFilePath(multi::kAccessSettingsApp);
    const std::string junk = "Port=COM9\r\n\x01\x02 not settings";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << junk;
    StartWithoutALink();
    testsupport::ExpectSettingsNotReadBox(boxes_.Asked(), file);
    EXPECT_EQ(testsupport::ReadFile(file + ".bad"), junk);
}

// The splash closed by the window system while a start-up box is open
// (it deletes itself): the start-up goes on, and the window shows.
TEST_F(AccessMainWindowTest, TheSplashClosedWhileAStartUpBoxIsOpen) {
    const std::string file = platform::SettingsFilePath(multi::kAccessSettingsApp);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "junk without a section";
    bool closed = false;
    boxes_.OnAsk(testsupport::CloseTheSplashUnderTheBox(closed));
    StartWithoutALink();
    EXPECT_TRUE(closed);
    testsupport::ExpectSettingsNotReadBox(boxes_.Asked(), file);
    EXPECT_TRUE(w_->isVisible());
}

// Settings that cannot be saved at close are named: the file, the reason,
// and that this run's settings are not kept.
TEST_F(AccessMainWindowTest, SettingsNotSavedAtCloseAreNamed) {
    // Without a link, as the Connect dialog escaped leaves it: the close
    // waits for nothing, so the box comes only once the close has returned.
    StartWithoutALink();
    const std::string file = platform::SettingsFilePath(multi::kAccessSettingsApp);
    std::filesystem::remove(file);
    std::filesystem::create_directories(file);
    // The program ends after the box.
    EXPECT_EQ(testsupport::CloseAndRunToTheEnd(*w_, boxes_, kLimit), 0);
    EXPECT_TRUE(w_->ShutDownDone());
    testsupport::ExpectSettingsNotSavedBox(boxes_.Asked(), file);
}

TEST_F(AccessMainWindowTest, ACancelledConnectLeavesTheProgramWithoutALink) {
    DialogAnswer<multi::frmConnect> answer([](multi::frmConnect& d) { d.cmdCancel->click(); });
    w_->MDIForm_Load();
    ASSERT_TRUE(Pump([this] { return w_->lvwClients->count() == 2; }));
    EXPECT_FALSE(gConnected);
    ASSERT_EQ(boxes_.Asked().size(), 1u);
    EXPECT_EQ(boxes_.Asked()[0].title, "Connection Required");
    EXPECT_EQ(boxes_.Asked()[0].captions, std::vector<std::string>{"OK"});
    EXPECT_EQ(multi::gLinkState, multi::LinkState::Disconnected);
    // A window, but no connection: no command.
    ASSERT_NE(OpenWindow(1), nullptr);
    Settle();
    EXPECT_FALSE(w_->cmdGetSettings->isEnabled());
}

TEST_F(AccessMainWindowTest, ClientWindowsOpenFromTheListAndFreeTheirEntryWhenClosed) {
    StartConnected();
    TestClientWindow* north = OpenWindow(1);
    TestClientWindow* south = OpenWindow(2);
    ASSERT_TRUE(north && south);
    EXPECT_EQ(multi::gClientWindowCount, 2);
    EXPECT_EQ(north->ClientIndex, 1);
    EXPECT_EQ(south->ClientIndex, 2);
    EXPECT_EQ(north->windowTitle(), QStringLiteral("North"));
    EXPECT_EQ(multi::ClientAt(2)->State, multi::kEntryWindowOpen);
    // A second click brings the open window forward instead of opening another.
    ASSERT_TRUE(Activate(north));
    EXPECT_EQ(OpenWindow(2), south);
    EXPECT_EQ(multi::gClientWindowCount, 2);
    ASSERT_TRUE(Pump([this] { return w_->cmdGetSettings->isEnabled(); }));

    w_->SubWindowOf(north)->close();
    EXPECT_EQ(multi::gClientWindowCount, 1);
    EXPECT_EQ(multi::ClientAt(1)->WindowIndex, -1);
    EXPECT_EQ(multi::ClientAt(1)->State, multi::kEntryNoWindow);
    EXPECT_EQ(multi::ClientWindowAt(0), nullptr);
    // The freed slot is taken again.
    TestClientWindow* again = OpenWindow(1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(multi::ClientAt(1)->WindowIndex, 0);
}

TEST_F(AccessMainWindowTest, GetSampleRoutesTheRadioAndFillsTheActiveWindow) {
    StartConnected();
    TestClientWindow* north = OpenWindow(1);
    TestClientWindow* south = OpenWindow(2);
    ASSERT_TRUE(north && south);

    ASSERT_TRUE(Activate(south));
    w_->cmdGetSettings_Click();
    ASSERT_EQ(south->samples.size(), 1u);
    EXPECT_TRUE(north->samples.empty());
    EXPECT_FALSE(south->samples[0].TimeText.empty());
    EXPECT_NE(south->samples[0].Value[0], -1);
    EXPECT_EQ(south->record.FirmwareVersion, 47);
    EXPECT_TRUE(south->SettingsValid);
    EXPECT_EQ(net_.Radio().Destination(), (radio::Destination{kSouth.Mac[3], kSouth.Mac[4], kSouth.Mac[5]}));
    EXPECT_EQ(multi::gLinkState, multi::LinkState::ConnectedData);
    EXPECT_FALSE(gBusy);
    // The list shows which logger the radio talks to.
    ASSERT_TRUE(Pump([] { return multi::ClientAt(2)->State == multi::kEntryDestination; }));
    EXPECT_EQ(multi::ClientAt(1)->State, multi::kEntryWindowOpen);

    ASSERT_TRUE(Activate(north));
    w_->cmdGetSettings_Click();
    ASSERT_EQ(north->samples.size(), 1u);
    EXPECT_EQ(north->record.FirmwareVersion, 31);
    ASSERT_TRUE(Pump([] {
        return multi::ClientAt(1)->State == multi::kEntryDestination &&
               multi::ClientAt(2)->State == multi::kEntryWindowOpen;
    }));
    EXPECT_TRUE(boxes_.Asked().empty());
}

// The list and the title bars show each state's one drawing: a state that
// comes back shows the same picture, not a new one.
TEST_F(AccessMainWindowTest, AStateChangeReusesTheStatesIcon) {
    StartConnected();
    TestClientWindow* north = OpenWindow(1);
    TestClientWindow* south = OpenWindow(2);
    ASSERT_TRUE(north && south);
    auto listIcon = [this](int entry) { return w_->lvwClients->item(entry - 1)->icon().cacheKey(); };
    auto titleIcon = [this](multi::ClientWindow* w) { return w_->SubWindowOf(w)->windowIcon().cacheKey(); };
    const qint64 open = multi::EntryStateIcon(multi::kEntryWindowOpen).cacheKey();
    const qint64 destination = multi::EntryStateIcon(multi::kEntryDestination).cacheKey();
    EXPECT_NE(open, destination);
    EXPECT_NE(multi::EntryStateIcon(multi::kEntryNoWindow).cacheKey(), open);
    EXPECT_EQ(multi::VisibleClientIcon().cacheKey(), open);
    EXPECT_EQ(multi::ActiveClientIcon().cacheKey(), destination);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (auto [active, other] : {std::pair{south, north}, std::pair{north, south}}) {
            ASSERT_TRUE(Activate(active));
            w_->cmdGetSettings_Click();
            const int a = active->ClientIndex, o = other->ClientIndex;
            ASSERT_TRUE(Pump([a, o] {
                return multi::ClientAt(a)->State == multi::kEntryDestination &&
                       multi::ClientAt(o)->State == multi::kEntryWindowOpen;
            }));
            EXPECT_EQ(listIcon(a), destination);
            EXPECT_EQ(listIcon(o), open);
            EXPECT_EQ(titleIcon(active), destination);
            EXPECT_EQ(titleIcon(other), open);
        }
    }
    w_->SubWindowOf(north)->close();
    ASSERT_TRUE(Pump([] { return multi::ClientAt(1)->State == multi::kEntryNoWindow; }));
    EXPECT_EQ(listIcon(1), multi::EntryStateIcon(multi::kEntryNoWindow).cacheKey());
    EXPECT_TRUE(boxes_.Asked().empty());
}

TEST_F(AccessMainWindowTest, AWindowClosedWhileItsSampleIsAwaitedLivesUntilTheCommandEnds) {
    StartConnected();
    TestClientWindow* south = OpenWindow(2);
    ASSERT_NE(south, nullptr);
    ASSERT_TRUE(Activate(south));
    QPointer<QWidget> window(south);
    bool closed = false;
    bool aliveAfterClose = false;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (closed || multi::gSamplePending != 2) return;
        closed = true;
        w_->SubWindowOf(south)->close();
        Settle(); // the events run on while the command waits
        aliveAfterClose = !window.isNull();
    });
    poll.start();
    w_->cmdGetSettings_Click();
    poll.stop();
    ASSERT_TRUE(closed);
    EXPECT_TRUE(aliveAfterClose);
    EXPECT_EQ(multi::gClientWindowCount, 0);
    EXPECT_EQ(multi::ClientAt(2)->WindowIndex, -1);
    EXPECT_FALSE(gBusy);
    // Gone once control is back in the event loop (the test has none of its
    // own running: the deferred deletion is carried out here).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(AccessMainWindowTest, SampleContinuouslyCyclesUntilStopped) {
    StartConnected();
    TestClientWindow* north = OpenWindow(1);
    ASSERT_NE(north, nullptr);
    ASSERT_TRUE(Activate(north));
    w_->cmdSampleContinuously_Click();
    EXPECT_EQ(multi::gSampleMode, 1);
    ASSERT_TRUE(Pump([north] { return north->samples.size() >= 3; }));
    EXPECT_GE(north->statusReads, 2);
    for (const auto& s : north->samples) EXPECT_FALSE(s.TimeText.empty());
    ASSERT_TRUE(Pump([this] { return w_->cmdSampleContinuously->text() == QStringLiteral("Stop Sampling"); }));
    // Every other command is off meanwhile, and refuses to run.
    EXPECT_FALSE(w_->cmdGetSettings->isEnabled());

    w_->cmdSampleContinuously_Click();
    ASSERT_TRUE(Pump([] { return multi::gSampleMode == 0; }));
    ASSERT_TRUE(Pump([this] { return w_->cmdSampleContinuously->text() == QStringLiteral("Sample Continuously"); }));
    const size_t taken = north->samples.size();
    Settle();
    EXPECT_EQ(north->samples.size(), taken);
}

TEST_F(AccessMainWindowTest, AutoUpdatePassesOverBothLoggers) {
    StartConnected();
    TestClientWindow* north = OpenWindow(1);
    TestClientWindow* south = OpenWindow(2);
    ASSERT_TRUE(north && south);
    w_->mnuAutoUpdateFACW_Click();
    // A first sample of each window starts it.
    EXPECT_EQ(north->samples.size(), 1u);
    EXPECT_EQ(south->samples.size(), 1u);
    EXPECT_GE(multi::gSampleMode, 4);
    // The first pass only triggers.
    ASSERT_TRUE(Pump([] { return multi::gSampleMode == 6; }));
    EXPECT_EQ(north->samples.size(), 1u);
    ASSERT_TRUE(Pump([this] { return w_->mnuAutoUpdateFACW->isChecked(); }));
    EXPECT_EQ(w_->cmdSampleContinuously->text(), QStringLiteral("Stop Auto Update"));

    // A minute on: each window gets the sample measured then, stamped with
    // its logger's clock.
    multi::gNextUpdate -= 61;
    ASSERT_TRUE(Pump([north, south] { return north->samples.size() == 2 && south->samples.size() == 2; }));
    EXPECT_EQ(north->samples[1].TimeText, north->record.LoggerClock);
    EXPECT_EQ(south->samples[1].TimeText, south->record.LoggerClock);
    EXPECT_NE(north->samples[1].Value[0], -1);

    w_->cmdSampleContinuously_Click(); // "Stop Auto Update"
    ASSERT_TRUE(Pump([] { return multi::gSampleMode == 0; }));
    EXPECT_TRUE(boxes_.Asked().empty());
}

TEST_F(AccessMainWindowTest, TheSignalLevelMeterReadsEachRadioInTurn) {
    StartConnected();
    ASSERT_TRUE(OpenWindow(1) && OpenWindow(2));
    gBusy = true; // as its command holds it
    ASSERT_TRUE(multi::SelectClient(kNorth));
    multi::frmSignalLevel meter(w_.get());
    meter.ClientIndex = 1;
    meter.DisplayClient();
    meter.STATE = 0;
    meter.nextFlag = false;
    EXPECT_EQ(meter.lblClientName->text(), QStringLiteral("North"));
    EXPECT_EQ(meter.lblChannel->text(), QStringLiteral("10"));
    EXPECT_EQ(meter.lblMacAddress->text(), QStringLiteral("00-40-9D-2F-31-C7"));

    std::vector<QString> seen;
    QTimer watch;
    watch.setInterval(1);
    int step = 0;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QString text = meter.lblDBm->text();
        if (seen.empty() || seen.back() != text) seen.push_back(text);
        if (step == 0 && text == QStringLiteral("-94 DBm")) {
            EXPECT_EQ(meter.barSignalLevel->value(), 2);
            EXPECT_TRUE(meter.cmdNext->isEnabled());
            meter.cmdNext->click();
            step = 1;
        } else if (step == 1 && text == QStringLiteral("-79 DBm")) {
            EXPECT_EQ(meter.barSignalLevel->value(), 17);
            meter.cmdExit->click();
            step = 2;
        }
    });
    watch.start();
    QTimer::singleShot(15000, &meter, [&meter] { meter.cmdExit->click(); });
    meter.exec();
    watch.stop();
    EXPECT_EQ(step, 2);
    EXPECT_EQ(meter.STATE, multi::frmSignalLevel::kEnded);
    EXPECT_EQ(meter.ClientIndex, 2);
    EXPECT_EQ(meter.lblClientName->text(), QStringLiteral("South"));
    // The pass that served Next Radio showed no reading.
    EXPECT_NE(std::find(seen.begin(), seen.end(), QStringLiteral("---")), seen.end());
    EXPECT_FALSE(multi::gCommBusy);
    gBusy = false;
}

TEST_F(AccessMainWindowTest, DisconnectClosesTheLinkAndTheNextCommandReopensIt) {
    StartConnected();
    TestClientWindow* south = OpenWindow(2);
    ASSERT_NE(south, nullptr);
    ASSERT_TRUE(Activate(south));
    w_->cmdConnect_Click(); // "Disconnect"
    EXPECT_EQ(multi::gLinkState, multi::LinkState::Disconnected);
    EXPECT_FALSE(MSComm1().port.IsOpen());
    EXPECT_FALSE(net_.Radio().CommandMode());
    EXPECT_TRUE(gConnected);
    ASSERT_TRUE(Pump([this] { return w_->txtServerState->text() == QStringLiteral("Disconnected"); }));

    w_->cmdGetSettings_Click();
    EXPECT_EQ(south->samples.size(), 1u);
    EXPECT_TRUE(MSComm1().port.IsOpen());
    EXPECT_EQ(multi::gLinkState, multi::LinkState::ConnectedData);
    EXPECT_TRUE(boxes_.Asked().empty());
}

TEST_F(AccessMainWindowTest, ClosingDuringAnExchangeIsRefused) {
    StartConnected();
    TestClientWindow* north = OpenWindow(1);
    ASSERT_NE(north, nullptr);
    ASSERT_TRUE(Activate(north));
    bool tried = false;
    bool refused = false;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (tried || !multi::gCommBusy) return;
        tried = true;
        w_->close();
        refused = w_->isVisible() && !w_->ShutDownDone();
    });
    poll.start();
    w_->cmdSampleContinuously_Click();
    ASSERT_TRUE(Pump([&] { return tried; }));
    poll.stop();
    EXPECT_TRUE(refused);
    EXPECT_FALSE(w_->ShutDownDone());
    // Sampling went on.
    const size_t before = north->samples.size();
    ASSERT_TRUE(Pump([&] { return north->samples.size() > before + 1; }));

    // Closing again between exchanges closes the program.
    ASSERT_TRUE(Pump([&] {
        if (!multi::gCommBusy && !w_->HandlerRunning()) w_->close();
        return w_->ShutDownDone();
    }));
    EXPECT_EQ(multi::gSampleMode, 0);
}

TEST_F(AccessMainWindowTest, ClosingWhileACommandWaitsShutsDownOnceItHasUnwound) {
    StartConnected();
    TestClientWindow* south = OpenWindow(2);
    ASSERT_NE(south, nullptr);
    ASSERT_TRUE(Activate(south));
    bool closed = false;
    bool doneAtClose = true;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Get Sample waits for its sample between the two triggers.
        if (closed || multi::gSamplePending != 2 || multi::gCommBusy) return;
        closed = true;
        w_->close();
        doneAtClose = w_->ShutDownDone();
    });
    poll.start();
    w_->cmdGetSettings_Click();
    poll.stop();
    ASSERT_TRUE(closed);
    EXPECT_FALSE(doneAtClose);     // not while the command was on the stack
    EXPECT_TRUE(multi::gShuttingDown);
    EXPECT_TRUE(south->samples.empty()); // its wait ended without a sample
    ASSERT_TRUE(Pump([this] { return w_->ShutDownDone(); }));
    EXPECT_FALSE(w_->isVisible());
    EXPECT_FALSE(MSComm1().port.IsOpen());
    EXPECT_EQ(multi::gClientWindowCount, 0);
    EXPECT_EQ(StoredSetting("Port"), "COM9");
}

TEST_F(AccessMainWindowTest, ShutDownSavesTheSettingsAndReturnsTheRadioToDataMode) {
    StartConnected();
    ASSERT_TRUE(OpenWindow(1) && OpenWindow(2));
    ASSERT_TRUE(net_.Radio().CommandMode());
    multi::AutoDisconnect = "1";
    multi::Baud = "38400";
    w_->mnuExit_Click();
    EXPECT_TRUE(w_->ShutDownDone());
    EXPECT_FALSE(w_->isVisible());
    EXPECT_TRUE(Pump([this] { return !net_.Radio().CommandMode(); }));
    EXPECT_FALSE(MSComm1().port.IsOpen());
    EXPECT_EQ(multi::gLinkState, multi::LinkState::Disconnected);
    EXPECT_EQ(multi::gClientWindowCount, 0);
    EXPECT_EQ(multi::ClientAt(1)->State, multi::kEntryNoWindow);
    EXPECT_TRUE(multi::gShuttingDown);
    EXPECT_EQ(StoredSetting("Port"), "COM9");
    EXPECT_EQ(StoredSetting("Baud"), "38400");
    EXPECT_EQ(StoredSetting("AddressBook"), book_);
    EXPECT_EQ(StoredSetting("AutoDisconnect"), "1");
    EXPECT_EQ(StoredSetting("LastFile3"), "");
    EXPECT_EQ(StoredSetting("CSVDateTimeSingleColumn"), "");
}

TEST_F(AccessMainWindowTest, AChangedBookClosesTheOpenWindowsOnlyWhenTheOperatorAgrees) {
    StartConnected();
    ASSERT_NE(OpenWindow(1), nullptr);
    const std::string other = dir_.path().toStdString() + "/Other.tvb";
    ASSERT_EQ(multi::WriteAddressBook(other, {kSouth}), multi::BookError::None);
    w_->cmdConnect_Click(); // Disconnect
    multi::frmConnectSetup::SetBrowseDialog([other](QWidget*) { return std::optional<std::string>(other); });

    for (const long answer : {msgbox::kCancel, msgbox::kOk}) {
        boxes_.Answer(answer);
        DialogAnswer<multi::frmConnectSetup> setup([](multi::frmConnectSetup& d) {
            d.cmdBrowse->click();
            d.cmdOK->click();
        });
        DialogAnswer<multi::frmConnect> connect([](multi::frmConnect& d) {
            d.cmdSetup->click();
            QTimer::singleShot(0, &d, [&d] { d.cmdConnect->click(); });
        });
        w_->cmdConnect_Click();
        ASSERT_TRUE(gConnected);
        ASSERT_FALSE(boxes_.Asked().empty());
        EXPECT_EQ(boxes_.Asked().back().title, "Address Book Changed");
        if (answer == msgbox::kCancel) {
            EXPECT_EQ(multi::AddressBook, book_);
            EXPECT_EQ(multi::gClientWindowCount, 1);
            EXPECT_EQ(w_->lvwClients->count(), 2);
            w_->cmdConnect_Click(); // Disconnect again
        } else {
            EXPECT_EQ(multi::AddressBook, other);
            EXPECT_EQ(multi::gClientWindowCount, 0);
            EXPECT_EQ(w_->lvwClients->count(), 1);
            EXPECT_EQ(w_->lblAddressBook->text(), QStringLiteral("Other"));
        }
    }
    multi::frmConnectSetup::SetBrowseDialog({});
}

TEST_F(AccessMainWindowTest, TheProgramsClientWindowsTakeTheirSamplesInTurn) {
    w_->SetClientWindowFactory([] { return multi::NewClientWindow(); });
    StartConnected();
    w_->lvwClients->setCurrentRow(0);
    w_->mnuViewClient_Click();
    w_->lvwClients->setCurrentRow(1);
    w_->mnuViewClient_Click();
    auto* north = dynamic_cast<multi::frmClient*>(multi::ClientWindowAt(0));
    auto* south = dynamic_cast<multi::frmClient*>(multi::ClientWindowAt(1));
    ASSERT_TRUE(north && south);
    EXPECT_EQ(north->windowTitle(), QStringLiteral("North"));

    w_->mdiArea->setActiveSubWindow(w_->SubWindowOf(north));
    ASSERT_TRUE(Pump([north] { return north->Active; }));
    w_->cmdGetSettings_Click();
    EXPECT_TRUE(north->SettingsValid);
    EXPECT_EQ(north->Record().FirmwareVersion, 31);
    EXPECT_EQ(north->Record().SampleCount, 1);
    EXPECT_FALSE(south->SettingsValid);

    // Auto Update: a sample of each, then passes over both.
    w_->mnuAutoUpdateFACW_Click();
    EXPECT_EQ(south->Record().FirmwareVersion, 47);
    ASSERT_TRUE(Pump([] { return multi::gSampleMode == 6; }));
    multi::gNextUpdate -= 61;
    ASSERT_TRUE(Pump([north, south] { return north->Record().SampleCount == 3 && south->Record().SampleCount == 2; }));
    w_->mnuAutoUpdateFACW_Click();
    ASSERT_TRUE(Pump([] { return multi::gSampleMode == 0; }));
    EXPECT_TRUE(boxes_.Asked().empty());

    // Closing a window gives its entry back; the shut-down closes the rest.
    w_->SubWindowOf(north)->close();
    EXPECT_EQ(multi::gClientWindowCount, 1);
    EXPECT_EQ(multi::ClientAt(1)->WindowIndex, -1);
    w_->close();
    EXPECT_TRUE(w_->ShutDownDone());
    EXPECT_EQ(multi::gClientWindowCount, 0);
}

// ---- Whose sample a window shows ----

// A third logger, between the two in the book.
const multi::ClientEntry kMiddle = radiotest::Entry("Middle", 0x12, {0x00, 0x40, 0x9D, 0x2F, 0x31, 0xC9});

// Three loggers of different channel counts in the program's own client
// windows, each sending raw values of its own (the logger of entry n sends
// n thousand and some) and running its clock on a day of its own, so that
// whatever a window holds or shows tells which logger sent it.
class SampleOwnerTest : public AccessMainWindowTest {
protected:
    struct Station {
        int logger; // in net_
        int analog, pulse;
        emu::CivilTime clock;
    };
    // By entry: North, Middle, South.
    static constexpr Station kStations[] = {
        {0, 3, 1, {2021, 1, 11, 10, 0, 0}},
        {2, 5, 2, {2022, 2, 12, 10, 0, 0}},
        {1, 2, 0, {2023, 3, 13, 10, 0, 0}},
    };
    static const Station& StationOf(int entry) { return kStations[entry - 1]; }
    static int AnalogValue(int entry, int channel) { return 1000 * entry + 10 * channel; }
    static int PulseValue(int entry, int channel) { return 1000 * entry + 500 + channel; }

    SampleOwnerTest() {
        emu::LoggerOptions middle;
        middle.analog = StationOf(2).analog;
        middle.pulse = StationOf(2).pulse;
        net_.AddLogger(radiotest::RadioOf(kMiddle, 150), middle);
        entries_ = {kNorth, kMiddle, kSouth};
    }

    void SetUp() override {
        AccessMainWindowTest::SetUp();
        platform::LocaleFacts f;
        f.shortDatePattern = "MM/dd/yyyy";
        f.use24Hour = true;
        platform::InjectLocale(f);
        // A tick long enough that a busy machine does not fail a good read.
        platform::SetTickLength(std::chrono::milliseconds(20));
        w_->SetClientWindowFactory([] { return multi::NewClientWindow(); });
        for (int entry = 1; entry <= 3; ++entry) {
            const Station& s = StationOf(entry);
            emu::LoggerEmulator& logger = net_.Logger(s.logger);
            std::vector<int> values;
            for (int c = 0; c < s.analog; ++c) values.push_back(AnalogValue(entry, c));
            for (int p = 0; p < s.pulse; ++p) values.push_back(PulseValue(entry, p));
            logger.SetSampleValues(values);
            logger.SetClock(s.clock);
            clienttest::ImageSpec image;
            image.name = entries_[static_cast<size_t>(entry - 1)].Name;
            clienttest::StoreClientImage(clienttest::EncodeClientImage(image, s.analog, s.pulse).bytes,
                                         [&](long address, std::span<const uint8_t> bytes) {
                                             logger.WriteMemory(address, bytes);
                                         });
        }
    }
    void TearDown() override {
        AccessMainWindowTest::TearDown();
        platform::InjectLocale(std::nullopt);
    }

    emu::LoggerEmulator& LoggerOf(int entry) { return net_.Logger(StationOf(entry).logger); }
    multi::frmClient* Client(int entry) {
        const multi::ClientEntry* e = multi::ClientAt(entry);
        return e ? dynamic_cast<multi::frmClient*>(multi::ClientWindowAt(e->WindowIndex)) : nullptr;
    }
    void OpenAll() {
        for (int entry = 1; entry <= 3; ++entry) ASSERT_NE(dynamic_cast<multi::frmClient*>(OpenEntry(entry)), nullptr);
    }

    static bool IsNoSample(const DataPoint& p) {
        for (int v : p.Value)
            if (v != -1) return false;
        return true;
    }
    // The newest sample of the window is the one its logger sends.
    bool NewestIsOwn(int entry) {
        const multi::ClientRecord& r = Client(entry)->Record();
        if (r.SampleCount == 0) return false;
        const Station& s = StationOf(entry);
        const DataPoint& p = r.Samples[0];
        for (int c = 0; c < s.analog; ++c)
            if (p.Value[static_cast<size_t>(c)] != AnalogValue(entry, c)) return false;
        for (int k = 0; k < s.pulse; ++k)
            if (p.Value[static_cast<size_t>(8 + k)] != PulseValue(entry, k)) return false;
        return true;
    }
    bool NewestIsNone(int entry) {
        const multi::ClientRecord& r = Client(entry)->Record();
        return r.SampleCount > 0 && IsNoSample(r.Samples[0]);
    }
    // What the window of an entry holds or shows that its logger did not
    // send: empty when nothing.
    std::string Foreign(int entry) {
        multi::frmClient* w = Client(entry);
        const multi::ClientRecord& r = w->Record();
        const std::string ownDate = LoggerDateText(StationOf(entry).clock.year, StationOf(entry).clock.month,
                                                   StationOf(entry).clock.day);
        std::string found;
        for (int i = 0; i < r.SampleCount; ++i) {
            const DataPoint& p = r.Samples[static_cast<size_t>(i)];
            const std::string at = "sample " + std::to_string(i) + ": ";
            for (int v : p.Value)
                if (v >= 1000 && v / 1000 != entry) found += at + "value " + std::to_string(v) + "; ";
            if (!p.TimeText.empty() && p.TimeText != kClockFailureText && p.TimeText.rfind(ownDate, 0) != 0)
                found += at + "time " + p.TimeText + "; ";
        }
        // What the window shows of its newest sample.
        const std::string shownTime = w->lblLoggerTime->text().toStdString();
        if (r.SampleCount > 0 && shownTime != r.Samples[0].TimeText) found += "shown time " + shownTime + "; ";
        const bool none = r.SampleCount > 0 && IsNoSample(r.Samples[0]);
        const std::string shownValue = w->View().lblData2[0];
        if (r.SampleCount > 0 && (shownValue == "No sample") != none) found += "shown value " + shownValue + "; ";
        for (int k = 0; k < StationOf(entry).pulse && r.SampleCount > 0; ++k) {
            const std::string shown = w->View().lblPulse2[static_cast<size_t>(k)];
            const std::string own = none ? "No sample" : std::to_string(PulseValue(entry, k)) + " ";
            if (shown.rfind(own, 0) != 0) found += "shown pulse count " + shown + "; ";
        }
        return found;
    }
    void ExpectEveryWindowItsOwn() {
        for (int entry = 1; entry <= 3; ++entry) EXPECT_EQ(Foreign(entry), "") << entries_[static_cast<size_t>(entry - 1)].Name;
    }

    // Runs an Auto Update pass now and returns when it is over.
    void Pass() {
        const double forced = multi::gNextUpdate -= 61;
        ASSERT_TRUE(Pump([forced] { return multi::gNextUpdate != forced && !gBusy; }));
    }
};

// Auto Update reads North, then Middle, then South in each pass; Middle's
// sample replies fail. Middle's window takes no sample, stamped with its own
// clock, and never North's values, pulse count or clock.
TEST_F(SampleOwnerTest, AutoUpdateGivesEachWindowOnlyWhatItsOwnLoggerSent) {
    StartConnected();
    OpenAll();
    w_->mnuAutoUpdateFACW_Click();
    ASSERT_TRUE(Pump([] { return multi::gSampleMode == 6 && !gBusy; }));
    for (int entry = 1; entry <= 3; ++entry) EXPECT_TRUE(NewestIsOwn(entry)) << entry;
    ExpectEveryWindowItsOwn();

    struct Case {
        const char* what;
        const char* fault; // on Middle's logger
    };
    const Case cases[] = {
        {"refused", "noack@0A*"},
        {"a wrong reply byte", "badbyte@0A*"},
        {"cut", "cut@0A*"},
        {"no reply frame", "cut=0@0A*"},
        {"stalled", "stall=500ms@0A*"},
        {"corrupted", "badcrc@0A*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(LoggerOf(2).AddFaults(c.fault));
        const int reads = LoggerOf(2).Counters(0x0A).received;
        Pass();
        EXPECT_EQ(LoggerOf(2).Counters(0x0A).received, reads + 1);
        EXPECT_TRUE(NewestIsOwn(1));
        EXPECT_TRUE(NewestIsNone(2));
        EXPECT_TRUE(NewestIsOwn(3));
        ExpectEveryWindowItsOwn();
        // A good read again.
        LoggerOf(2).ClearFaults();
        Pass();
        for (int entry = 1; entry <= 3; ++entry) EXPECT_TRUE(NewestIsOwn(entry)) << entry;
        ExpectEveryWindowItsOwn();
    }
    w_->mnuAutoUpdateFACW_Click();
    ASSERT_TRUE(Pump([] { return multi::gSampleMode == 0; }));
    EXPECT_TRUE(boxes_.Asked().empty());
}

// North's sample is the last one read when Middle's continuous sampling
// begins with a failed read.
TEST_F(SampleOwnerTest, SampleContinuouslyBeginsWithoutTheSampleOfTheWindowReadBefore) {
    StartConnected();
    OpenAll();
    ASSERT_TRUE(Activate(Client(1)));
    w_->cmdGetSettings_Click();
    ASSERT_TRUE(NewestIsOwn(1));

    ASSERT_TRUE(Activate(Client(2)));
    ASSERT_TRUE(LoggerOf(2).AddFaults("badcrc@0A*"));
    w_->cmdSampleContinuously_Click();
    EXPECT_EQ(multi::gSampleMode, 1);
    ASSERT_TRUE(Pump([this] { return Client(2)->Record().SampleCount >= 2; }));
    w_->cmdSampleContinuously_Click(); // "Stop Sampling"
    ASSERT_TRUE(Pump([] { return multi::gSampleMode == 0; }));
    EXPECT_TRUE(NewestIsNone(2));
    ExpectEveryWindowItsOwn();
    EXPECT_TRUE(boxes_.Asked().empty());
}

} // namespace

}  // namespace access_main_window_test
