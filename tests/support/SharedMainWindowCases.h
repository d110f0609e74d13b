#pragma once
// The cases that every main window of the logger application passes the
// same way: the connect sequence's failures, the logger commands and their
// questions, the shut-down. Written once over a description of the window
// (Traits) and instantiated in each build's window test, since a test
// program links one build only:
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(Flow, SharedMainWindowTest, FlowTraits);
//
// (from the global namespace or one inside it, such as the test's own
// unnamed namespace).
//
// Traits gives:
//   using Window;            the main window's class
//   using Download;          its history download window
//   static platform::LocaleFacts Locale();
//   static std::unique_ptr<Window> Make(const std::string& folder);
//   static emu::LoggerOptions Logger(long records);  a logger the build serves
//   static void Prepare(emu::LoggerEmulator&);       our id and settings in it
//   static QAction* ClearHistoryItem(Window&);       Clear History in the menu
//   static AboutCase About();                        the About box it shows
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QObject>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "emulators/lib/LoggerEmulator.h"
#include "logger/Comm.h"
#include "logger/Connect.h"
#include "logger/LiveReadings.h"
#include "logger/Localize.h"
#include "logger/Main.h"
#include "logger/cmd.h"
#include "logger/windows/CMessage.h"
#include "logger_app/logic/MainState.h"
#include "logger_app/frmAbout.h"
#include "platform/SettingsStore.h"
#include "platform/Ticks.h"
#include "platform/UserFolders.h"
#include "tests/support/EmulatedWindowTest.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/FileBytes.h"
#include "tests/support/MainWindowDriver.h"
#include "tests/support/StartUpBoxes.h"
#include "tests/support/WindowEvents.h"

namespace testsupport {

// The id bytes at logger address 0 as text.
inline std::string IdInLogger(const emu::LoggerEmulator& logger) {
    auto bytes = logger.ReadMemory(0, 8);
    return std::string(bytes.begin(), bytes.end());
}

// How far a logger clock is from now, in seconds.
inline long long SecondsFromNow(const emu::CivilTime& t) {
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime then(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
    return now.secsTo(then);
}

// The About box of a main window started with a command line: its caption
// and the program's version line.
struct AboutCase {
    const char* commandLine;
    const char* caption;
    const char* version;
};

} // namespace testsupport

// The suite stands outside testsupport: each test program instantiates it
// from its own namespace.
template <class Traits>
class SharedMainWindowTest : public testsupport::EmulatedWindowTest<typename Traits::Window> {
protected:
    using Window = typename Traits::Window;
    static constexpr std::chrono::seconds kLong{20}; // a bound for what normally takes well under a second

    SharedMainWindowTest() : testsupport::EmulatedWindowTest<Window>(Traits::Locale()) {}

    Window& W() {
        if (!this->window_) this->window_ = Traits::Make(this->dir_.path().toStdString());
        return *this->window_;
    }

    // A logger of the build on COM9 with records in its history; erased
    // unless prepared.
    void StartLogger(long records = 0, bool prepared = true) {
        testsupport::EmulatedWindowTest<Window>::StartLogger(Traits::Logger(records));
        if (prepared) Traits::Prepare(*this->logger_);
    }

    // Starts the window; the Connect dialog it opens is answered with port.
    // Returns when the connect command has ended.
    void StartWindow(const std::string& port, const std::string& commandLine = "") {
        testsupport::ConnectAnswer answer(port);
        W().Form_Load(commandLine);
        ASSERT_TRUE(testsupport::PumpUntil([&] { return answer.Count() > 0 && !W().HandlerRunning(); }, kLong));
    }

    // Starts the window and connects to the emulator.
    void StartConnected() {
        StartWindow("COM9");
        ASSERT_TRUE(gConnected);
        WaitForTick();
    }

    // Until the refresh tick has run at least twice more.
    void WaitForTick() {
        int ticks = 0;
        QMetaObject::Connection c = QObject::connect(W().Timer1, &QTimer::timeout, [&] { ++ticks; });
        EXPECT_TRUE(testsupport::WaitFor("two ticks of the refresh timer", [&] { return ticks >= 2; }, kLong));
        QObject::disconnect(c);
    }

    static std::string Text(const QLabel* l) { return l->text().toStdString(); }
};

TYPED_TEST_SUITE_P(SharedMainWindowTest);

// ---- Connect sequence ----

TYPED_TEST_P(SharedMainWindowTest, PreparedLoggerConnectsWithoutQuestion) {
    this->StartLogger();
    MessageBoxScript script;
    this->StartConnected();
    EXPECT_TRUE(script.Asked().empty());
    EXPECT_EQ(this->logger_->Counters(0x06).received, 0) << "no flash initialisation";
    EXPECT_EQ(this->logger_->Counters(0x07).received, 0) << "nothing written";
    EXPECT_EQ(gRecentCount, 1);
}

TYPED_TEST_P(SharedMainWindowTest, UnreadableIdIsAFailedConnection) {
    this->StartLogger(0, false);
    ASSERT_TRUE(this->logger_->AddFaults("noack@08*"));
    MessageBoxScript script;
    script.Answer(msgbox::kOk);
    this->StartWindow("COM9");
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].prompt, "Error: unable to establish communication with logger.");
    EXPECT_EQ(script.Asked()[0].style, 48);
    EXPECT_FALSE(gConnected);
    EXPECT_FALSE(gBusy);
    EXPECT_FALSE(MSComm1().port.IsOpen());
    EXPECT_EQ(this->logger_->Counters(0x06).received, 0) << "never an offer to erase the logger";
}

TYPED_TEST_P(SharedMainWindowTest, DecliningThePreparationDisconnects) {
    this->StartLogger(0, false);
    MessageBoxScript script;
    script.Answer(msgbox::kCancel);
    this->StartWindow("COM9");
    EXPECT_EQ(script.Asked().size(), 1u);
    EXPECT_FALSE(gConnected);
    EXPECT_FALSE(MSComm1().port.IsOpen());
    EXPECT_EQ(this->logger_->Counters(0x06).received, 0);
    EXPECT_EQ(testsupport::IdInLogger(*this->logger_), std::string(8, '\xFF'));
}

TYPED_TEST_P(SharedMainWindowTest, FailedPreparationReportsAndDisconnects) {
    this->StartLogger(0, false);
    ASSERT_TRUE(this->logger_->AddFaults("noack@07*")); // no memory write is taken
    MessageBoxScript script;
    script.Answer(msgbox::kOk).Answer(msgbox::kOk);
    this->StartWindow("COM9");
    ASSERT_EQ(script.Asked().size(), 2u);
    EXPECT_EQ(script.Asked()[1].prompt, "Initialization Error: unable to correctly initialize the flash memory.");
    EXPECT_EQ(script.Asked()[1].style, 16);
    EXPECT_EQ(script.Asked()[1].title, "Initialization Error");
    EXPECT_FALSE(gConnected);
    EXPECT_FALSE(gBusy);
    EXPECT_FALSE(MSComm1().port.IsOpen());
}

// ---- Commands ----

TYPED_TEST_P(SharedMainWindowTest, SyncTimeSetsTheLoggerClock) {
    this->StartLogger();
    this->StartConnected();
    this->logger_->SetClock({2001, 2, 3, 4, 5, 6});
    this->logger_->ResetCounters();
    MessageBoxScript script;
    script.Answer(msgbox::kNo);
    this->W().cmdSynchronizeTime_Click();
    EXPECT_EQ(this->logger_->Clock().year, 2001) << "No leaves the clock";
    script.Answer(msgbox::kYes);
    this->W().cmdSynchronizeTime_Click();
    ASSERT_EQ(script.Asked().size(), 2u);
    EXPECT_EQ(script.Asked()[1].title, "Synchronize Time");
    EXPECT_EQ(script.Asked()[1].style, 68);
    EXPECT_EQ(this->logger_->Counters(0x01).received, 1);
    EXPECT_LE(std::llabs(testsupport::SecondsFromNow(this->logger_->Clock())), 5);
    EXPECT_NE(gLoggerClock, kClockFailureText);
    this->WaitForTick();
    EXPECT_EQ(this->Text(this->W().lblDateTime), gLoggerClock);

    // Synchronize Time while not connected asks, then sends nothing.
    this->W().cmdConnect_Click();
    ASSERT_FALSE(gConnected);
    MessageBoxScript notConnected;
    notConnected.Answer(msgbox::kYes);
    this->logger_->ResetCounters();
    this->W().cmdSynchronizeTime_Click();
    EXPECT_EQ(notConnected.Asked().size(), 1u);
    EXPECT_EQ(this->logger_->Counters(0x01).received, 0);
}

TYPED_TEST_P(SharedMainWindowTest, ClearHistoryErasesTheRecordsOnYes) {
    this->StartLogger(50);
    this->StartConnected();
    EXPECT_EQ(this->Text(this->W().lblRecordings), "50");
    MessageBoxScript script;
    script.Answer(msgbox::kNo).Answer(msgbox::kYes);
    this->W().cmdClearMemory_Click();
    EXPECT_EQ(this->logger_->RecordCount(), 50);
    // The menu item runs the same command.
    TypeParam::ClearHistoryItem(this->W())->trigger();
    ASSERT_EQ(script.Asked().size(), 2u);
    EXPECT_EQ(script.Asked()[1].prompt, "Are you sure you want to erase the history buffer?");
    EXPECT_EQ(script.Asked()[1].style, 36);
    EXPECT_EQ(this->logger_->RecordCount(), 0);
    EXPECT_EQ(gRecordCount, 0);
    this->WaitForTick();
    EXPECT_EQ(this->Text(this->W().lblRecordings), "0");
    EXPECT_FALSE(gBusy);
}

TYPED_TEST_P(SharedMainWindowTest, ResetPulseAccumulatorsClearsTheCounts) {
    this->StartLogger();
    this->logger_->SetPulseCount(0, 1234);
    this->StartConnected();
    const int count = gRecentSamples[0].Value[8];
    EXPECT_GE(count, 1234);
    EXPECT_EQ(this->Text(this->W().lblPulseValue1), std::to_string(count) + " Pulses");
    EXPECT_FALSE(this->W().fraPulse2->isEnabled()) << "one pulse channel";
    this->W().mnuResetPulseAccs_Click();
    EXPECT_EQ(this->logger_->Counters(0x0E).done, 1);
    EXPECT_EQ(this->logger_->PulseCount(0), 0);
    EXPECT_EQ(this->Text(this->W().lblPulseValue1), "0 Pulses");
    EXPECT_EQ(gRecentSamples[0].Value[8], 0);
}

TYPED_TEST_P(SharedMainWindowTest, GetHistoryOfAnEmptyLogger) {
    this->StartLogger();
    this->StartConnected();
    MessageBoxScript script;
    script.Answer(msgbox::kOk);
    testsupport::DialogAnswer<typename TypeParam::Download> none(
        [](typename TypeParam::Download& d) { d.cmdCancel->click(); });
    this->W().cmdGetHistoryData_Click();
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].prompt, "No history in memory!");
    EXPECT_EQ(script.Asked()[0].style, 64);
    EXPECT_EQ(script.Asked()[0].title, "Get History Data");
    EXPECT_EQ(none.Count(), 0);
    EXPECT_FALSE(gBusy);
}

// ---- About ----

// Its caption of the build and the version from the window's title; Esc
// closes it.
TYPED_TEST_P(SharedMainWindowTest, AboutBoxShowsTheTitleAndClosesOnEsc) {
    const testsupport::AboutCase expected = TypeParam::About();
    this->StartWindow("", expected.commandLine);
    std::string caption, version;
    testsupport::DialogAnswer<frmAbout> about([&](frmAbout& a) {
        caption = a.windowTitle().toStdString();
        version = a.lblVersion->text().toStdString();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&a, &esc);
    });
    this->W().mnuAbout->trigger();
    EXPECT_EQ(about.Count(), 1);
    EXPECT_EQ(caption, expected.caption);
    EXPECT_EQ(version, expected.version);
}

// ---- Start-up ----

// A HOME that names a file is no home: the settings are kept where the file
// dialogs open, and the start-up says so with the reason, once.
TYPED_TEST_P(SharedMainWindowTest, AHomeThatIsAFileIsNamedAtStartUp) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = dir.path().toStdString() + "/home-file";
    std::ofstream(file) << "x";
    testsupport::EnvGuard home("HOME", file);
    MessageBoxScript script;
    this->StartWindow("");
    testsupport::ExpectHomeNotUsedBox(script.Asked(), file, platform::SettingsFolder());
    EXPECT_EQ(platform::HomeFolder(), std::getenv("HOME"));
}

// A settings folder that cannot be made (a file stands on its way, which
// holds for root too) is named once at start-up, the file that blocks it.
TYPED_TEST_P(SharedMainWindowTest, ASettingsFolderThatCannotBeWrittenIsNamedAtStartUp) {
    const std::string blocker = this->Path("blocker");
    std::ofstream(blocker) << "x";
    testsupport::EnvGuard settings("TAVIMO_SETTINGS_DIR", blocker + "/tavimo");
    MessageBoxScript script;
    this->StartWindow("");
    testsupport::ExpectSettingsNotKeptBox(script.Asked(), blocker);
}

// A settings file that cannot be read as settings is kept beside the new
// one and named once at start-up; the run starts from the defaults.
TYPED_TEST_P(SharedMainWindowTest, AnUnreadableSettingsFileIsKeptAndNamedAtStartUp) {
    const std::string file = platform::SettingsFilePath(kLoggerSettingsApp);
    const std::string junk = "DirectBaud=57600\r\n\x01\x02 not settings";
    std::ofstream(file, std::ios::binary) << junk;
    MessageBoxScript script;
    this->StartWindow("");
    testsupport::ExpectSettingsNotReadBox(script.Asked(), file);
    EXPECT_EQ(testsupport::ReadFile(file + ".bad"), junk);
}

// The splash closed by the window system while a start-up box is open
// (it deletes itself): the start-up goes on, and the window shows.
TYPED_TEST_P(SharedMainWindowTest, TheSplashClosedWhileAStartUpBoxIsOpen) {
    const std::string file = platform::SettingsFilePath(kLoggerSettingsApp);
    std::ofstream(file, std::ios::binary) << "junk without a section";
    MessageBoxScript script;
    bool closed = false;
    script.OnAsk(testsupport::CloseTheSplashUnderTheBox(closed));
    this->StartWindow("");
    EXPECT_TRUE(closed);
    testsupport::ExpectSettingsNotReadBox(script.Asked(), file);
    EXPECT_TRUE(this->W().isVisible());
}

// Settings that cannot be saved at close are named: the file, the reason,
// and that this run's settings are not kept.
TYPED_TEST_P(SharedMainWindowTest, SettingsNotSavedAtCloseAreNamed) {
    this->StartWindow("");
    const std::string file = platform::SettingsFilePath(kLoggerSettingsApp);
    std::filesystem::remove(file);
    std::filesystem::create_directories(file);
    MessageBoxScript script;
    // The box comes once the close has returned; the program ends after it.
    EXPECT_EQ(testsupport::CloseAndRunToTheEnd(this->W(), script, this->kLong), 0);
    EXPECT_TRUE(this->W().ShutDownDone());
    testsupport::ExpectSettingsNotSavedBox(script.Asked(), file);
}

// ---- Shut-down ----

TYPED_TEST_P(SharedMainWindowTest, ExitLeavesTheSettingsAsTheyWere) {
    this->StartLogger();
    this->StartConnected();
    int exits = 0;
    this->W().SetExitAction([&] { ++exits; });
    this->W().mnuExit->trigger();
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(this->W().ShutDownDone());
    EXPECT_FALSE(platform::FindSetting(kLoggerSettingsApp, kLoggerSettingsSection, "DirectPort"));
}

TYPED_TEST_P(SharedMainWindowTest, ClosingWhileACommandWaitsEndsTheWaitAndThenShutsDown) {
    using namespace std::chrono_literals;
    this->StartLogger();
    this->StartConnected();
    auto& w = this->W();
    ASSERT_TRUE(this->logger_->AddFaults("noack*")); // every exchange would wait out its time
    bool closeAsked = false;
    QTimer::singleShot(100, &w, [&] {
        closeAsked = true;
        EXPECT_TRUE(w.HandlerRunning());
        w.close();
        EXPECT_FALSE(w.ShutDownDone()) << "not while the command is on the stack";
    });
    const auto started = std::chrono::steady_clock::now();
    w.cmdGetSettings_Click();
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(closeAsked);
    EXPECT_LT(took, 3s) << "the waits end at once";
    ASSERT_TRUE(testsupport::PumpUntil([&] { return w.ShutDownDone(); }, this->kLong));
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(MSComm1().port.IsOpen());
    EXPECT_FALSE(platform::WaitsAborted());
    EXPECT_EQ(platform::GetSetting(kLoggerSettingsApp, kLoggerSettingsSection, "DirectPort"), "COM9");
}

TYPED_TEST_P(SharedMainWindowTest, ClosingDuringContinuousSampling) {
    this->StartLogger();
    this->StartConnected();
    auto& w = this->W();
    w.chkSampleContinuously->setChecked(true);
    ASSERT_TRUE(testsupport::PumpUntil([] { return gRecentCount >= 2; }, this->kLong));
    ASSERT_TRUE(this->logger_->AddFaults("noack*"));
    // Close in the middle of an exchange: the refresh tick runs while the
    // sampling tick waits for the logger.
    bool closedWhileWaiting = false;
    QObject::connect(w.Timer1, &QTimer::timeout, &w, [&] {
        if (closedWhileWaiting || !w.HandlerRunning()) return;
        closedWhileWaiting = true;
        w.close();
    });
    ASSERT_TRUE(testsupport::PumpUntil([&] { return w.ShutDownDone(); }, this->kLong));
    EXPECT_TRUE(closedWhileWaiting);
    EXPECT_FALSE(MSComm1().port.IsOpen());
}

REGISTER_TYPED_TEST_SUITE_P(SharedMainWindowTest, PreparedLoggerConnectsWithoutQuestion, UnreadableIdIsAFailedConnection, DecliningThePreparationDisconnects,
                            FailedPreparationReportsAndDisconnects, SyncTimeSetsTheLoggerClock,
                            ClearHistoryErasesTheRecordsOnYes, ResetPulseAccumulatorsClearsTheCounts,
                            GetHistoryOfAnEmptyLogger, AboutBoxShowsTheTitleAndClosesOnEsc,
                            AHomeThatIsAFileIsNamedAtStartUp, ASettingsFolderThatCannotBeWrittenIsNamedAtStartUp,
                            AnUnreadableSettingsFileIsKeptAndNamedAtStartUp, TheSplashClosedWhileAStartUpBoxIsOpen,
                            SettingsNotSavedAtCloseAreNamed,
                            ExitLeavesTheSettingsAsTheyWere,
                            ClosingWhileACommandWaitsEndsTheWaitAndThenShutsDown, ClosingDuringContinuousSampling);
