// The oxygen build's main window end to end: the real window, connect
// dialog and message boxes against the logger emulator on a pseudo-terminal.
// Message boxes are answered from a script; ticks are shortened.
#include <gtest/gtest.h>

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QTreeView>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "builds/oxygen/Oxygen.h"
#include "emulators/lib/LoggerEmulator.h"
#include "logger/Comm.h"
#include "logger/Connect.h"
#include "logger/DateText.h"
#include "logger/History.h"
#include "logger/LiveReadings.h"
#include "logger/Localize.h"
#include "logger/Main.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "logger/windows/CMessage.h"
#include "logger_app/logic/MainState.h"
#include "logger_app/frmAbout.h"
#include "logger_app/frmGetHistoryData.h"
#include "logger_app/frmHistory.h"
#include "logger_app/frmMain.h"
#include "platform/Help.h"
#include "platform/LocaleInfo.h"
#include "platform/SettingsStore.h"
#include "platform/Ticks.h"
#include "platform/gui/ProgramIcon.h"
#include "tests/support/MainWindowDriver.h"
#include "tests/support/SharedMainWindowCases.h"
#include "tests/support/ShownWindowIcons.h"

using testsupport::ConnectAnswer;
using testsupport::DialogAnswer;
using testsupport::IdInLogger;
using testsupport::PumpUntil;
using testsupport::SecondsFromNow;

namespace {

// The build's name and its three version numbers give the title "Tavimo DO Monitor v2.1.9" that
// the start-up case expects.
const frmMain::Build kBuild{"Tavimo DO Monitor", true, {2, 1, 9}};

// The oxygen build's settings image of the defaults for the emulator's
// channel counts.
std::vector<uint8_t> DefaultImage(const emu::LoggerEmulator& logger) {
    // The global channel counts are set to the emulator's for as long as SetDefaultSettings and
    // the encoding run, so the defaults fit that logger. The old counts are then put back so later
    // cases see them unchanged.
    const auto opt = logger.Options();
    const uint8_t a = NumAnalogChannels, d = NumDigitalChannels;
    NumAnalogChannels = static_cast<uint8_t>(opt.analog);
    NumDigitalChannels = static_cast<uint8_t>(opt.pulse);
    SetDefaultSettings();
    std::vector<uint8_t> image;
    // EXPECT, not ASSERT: a failed encoding still reaches the restore below. GoogleTest's ASSERT
    // macros also cannot return from a function that returns a value.
    EXPECT_TRUE(oxygen::EncodeSettings(image));
    NumAnalogChannels = a;
    NumDigitalChannels = d;
    return image;
}

// The image goes into the logger in three pieces: bytes 0–241 at address 8, 242–289 at 256 and
// 290–314 at 768. The image must therefore hold at least 315 bytes. The preparation case reads
// back these same three pieces.
void WriteOxygenDefaults(emu::LoggerEmulator& logger) {
    const auto image = DefaultImage(logger);
    logger.WriteMemory(8, std::span(image).subspan(0, 242));
    logger.WriteMemory(256, std::span(image).subspan(242, 48));
    logger.WriteMemory(768, std::span(image).subspan(290, 25));
}

// Writes what a preparation writes: our id and the default settings.
void PrepareOxygenLogger(emu::LoggerEmulator& logger) {
    // The eight-character id, trailing space included, goes at address 0. IdInLogger must return
    // exactly this text after a preparation.
    const std::string id = "TL2 219 ";
    logger.WriteMemory(0, std::span(reinterpret_cast<const uint8_t*>(id.data()), id.size()));
    WriteOxygenDefaults(logger);
}

// The oxygen build's main window in the cases every main window passes.
struct OxygenTraits {
    using Window = frmMain;
    using Download = frmGetHistoryData;
    static platform::LocaleFacts Locale() { return {9, "M/d/yyyy", true}; }
    // Each shared case gets a window of this build whose help files are looked for in the folder
    // the case passes.
    static std::unique_ptr<frmMain> Make(const std::string& folder) {
        auto w = std::make_unique<frmMain>(kBuild);
        w->SetHelpFolder(folder);
        return w;
    }
    // Only the record count is set; every other option keeps its default.
    static emu::LoggerOptions Logger(long records) {
        emu::LoggerOptions opt;
        opt.records = records;
        return opt;
    }
    static void Prepare(emu::LoggerEmulator& logger) { PrepareOxygenLogger(logger); }
    // The shared cases reach Clear History through this item of the English menu.
    static QAction* ClearHistoryItem(frmMain& w) { return w.mnu.ClearHistory; }
    // In German, by -l7.
    static testsupport::AboutCase About() { return {"-l7", "Über Tavimo Water", "Tavimo DO Monitor v2.1.9"}; }
};

// Runs every case of the shared suite against this build under the prefix Oxygen.
INSTANTIATE_TYPED_TEST_SUITE_P(Oxygen, SharedMainWindowTest, OxygenTraits);

// The fixture of the oxygen build's own cases.
class MainWindowTest : public SharedMainWindowTest<OxygenTraits> {
protected:
    // A logger on COM9; erased unless prepared is set.
    void StartLogger(emu::LoggerOptions opt = {}) { testsupport::EmulatedWindowTest<frmMain>::StartLogger(opt); }

    // Writes what a preparation writes: our id and the default settings.
    void PrepareInEmulator() { PrepareOxygenLogger(*logger_); }

    // The window of the oxygen build, with its help files looked for in the
    // test's own folder.
    frmMain& Window() { return W(); }
};

// ---- Start-up ----

TEST_F(MainWindowTest, StartUpBuildsTheMetersAndOpensTheConnectDialog) {
    StartWindow(""); // the dialog is cancelled
    frmMain& w = Window();
    EXPECT_EQ(w.windowTitle().toStdString(), "Tavimo DO Monitor v2.1.9");
    EXPECT_TRUE(w.isVisible());
    // Both timers run from start-up even with no logger connected.
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_TRUE(w.Timer2->isActive());
    EXPECT_FALSE(gConnected);
    EXPECT_FALSE(MSComm1().port.IsOpen());
    EXPECT_FALSE(gBusy);
    // All eight meters are built before any sample. Each has its number as title, "0.000" as
    // minimum and maximum, hidden labels and no bar.
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w.fraMeter[i]->title().toStdString(), std::to_string(i + 1));
        EXPECT_EQ(Text(w.lblMin[i]), "0.000");
        EXPECT_EQ(Text(w.lblMax[i]), "0.000");
        EXPECT_FALSE(w.lblMin[i]->isVisible());
        EXPECT_FALSE(w.lblValue[i]->isVisible());
        // Each meter sits i * 1180 / 15 to the right of the first, within a pixel; for i = 3 that
        // is 236.
        EXPECT_NEAR(w.fraMeter[i]->x() - w.fraMeter[0]->x(), i * 1180 / 15.0, 1.0);
        EXPECT_FALSE(w.fraColumn[i]->BarShown());
    }
    EXPECT_EQ(Text(w.lblCommStatus), "Disconnected");
    EXPECT_EQ(w.lblCommStatus->palette().color(QPalette::WindowText), QColor(192, 0, 0));
    EXPECT_TRUE(w.cmdConnect->isEnabled());
    // Before a connection only Connect is enabled; these five controls wait for a logger.
    for (QWidget* c : std::initializer_list<QWidget*>{w.cmdGetSettings, w.cmdGetHistoryData, w.cmdClearMemory,
                                                      w.cmdSynchronizeTime, w.chkSampleContinuously})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_TRUE(w.mnu.Connect->isEnabled());
    EXPECT_FALSE(w.mnu.Disconnect->isEnabled());
    // The firmware-version item, like Disconnect, stays off until a logger answers.
    EXPECT_FALSE(w.mnuFirmwareVersion->isEnabled());
    // No setup editor and no image loader in this build yet, no help files.
    EXPECT_FALSE(w.cmdSetup->isVisibleTo(&w));
    EXPECT_FALSE(w.mnu.Setup->isVisible());
    EXPECT_FALSE(w.mnu.LoadLoggerImageFile->isVisible());
    EXPECT_FALSE(w.mnuLaunchDOHelp->isVisible());
    EXPECT_TRUE(gDOHelpFile.empty());
    // English menus.
    EXPECT_TRUE(w.mnuAction->menuAction()->isVisible());
    EXPECT_FALSE(w.imnuAction->menuAction()->isVisible());
    EXPECT_EQ(w.mnuFile->title().toStdString(), "&File");
    // In this build the GetSettings item reads "&Get Sample".
    EXPECT_EQ(w.mnu.GetSettings->text().toStdString(), "&Get Sample");
    // First-run defaults of the per-user settings.
    EXPECT_EQ(DirectPort, "Com1");
    EXPECT_EQ(DirectBaud, "38400");
    EXPECT_EQ(ModemPort, "Com1");
    EXPECT_EQ(ModemBaud, "38400");
    // This default of 4 is also what the debug-switch case expects when -w is not last on the
    // line.
    EXPECT_EQ(gModemTimeout, 4);
    EXPECT_TRUE(gErrorTrapping);
    EXPECT_TRUE(gShowBaudRate);
}

// -i swaps the menu bar to imnuAction, and -l7 sets Language to 7 and the German texts.
TEST_F(MainWindowTest, SwitchesAndGermanMenus) {
    StartWindow("", "-i -l7");
    frmMain& w = Window();
    EXPECT_EQ(Language, 7);
    EXPECT_FALSE(w.mnuAction->menuAction()->isVisible());
    EXPECT_TRUE(w.imnuAction->menuAction()->isVisible());
    EXPECT_EQ(w.imnuAction->title().toStdString(), "&Aktion");
    EXPECT_EQ(w.imnu.Connect->text().toStdString(), "&Verbinden");
    EXPECT_EQ(w.imnu.ResetPulseAccs->text().toStdString(), "&Impulszähler rücksetzen");
    // Some items keep their English text under -l7, as this and the sensor-help item show.
    EXPECT_EQ(w.imnu.LoadLoggerImageFile->text().toStdString(), "Load Logger Image &File");
    EXPECT_EQ(w.mnuFile->title().toStdString(), "&Datei");
    EXPECT_EQ(w.mnuHelp->title().toStdString(), "&Hilfe");
    EXPECT_EQ(w.mnuAbout->text().toStdString(), "&Info");
    EXPECT_EQ(w.mnuLaunchDOHelp->text().toStdString(), "&Dissolved Oxygen Sensor Help");
    EXPECT_EQ(Text(w.lblCommStatus), "Nicht verbunden");
    EXPECT_EQ(w.cmdConnect->text().toStdString(), "Verbinden");
    // The image-file items appear with -i once a loader is there.
    EXPECT_FALSE(w.imnu.LoadLoggerImageFile->isVisible());
    // The image-file item stays hidden until SetImageFileLoader installs a loader. Triggering the
    // item then calls that loader once.
    int loads = 0;
    w.SetImageFileLoader([&](QWidget*) { ++loads; });
    EXPECT_TRUE(w.imnu.LoadLoggerImageFile->isVisible());
    w.imnu.LoadLoggerImageFile->trigger();
    EXPECT_EQ(loads, 1);
}

// -d turns gErrorTrapping off. "-l 10", with a space before the number, still selects a table.
// That table is English, so mnuAction stays shown, but its check box text breaks over two lines.
TEST_F(MainWindowTest, SecondEnglishTableAndDebugSwitch) {
    StartWindow("", "-d -w 12 -l 10");
    EXPECT_FALSE(gErrorTrapping);
    EXPECT_EQ(gModemTimeout, 4) << "-w is not last on the line";
    EXPECT_EQ(Window().chkSampleContinuously->text().toStdString(), "Sample\nContinuously");
    EXPECT_TRUE(Window().mnuAction->menuAction()->isVisible());
}

// ---- Connect and preparation ----

TEST_F(MainWindowTest, PreparesAnErasedLoggerAndShowsASample) {
    // The logger starts erased, so connecting raises the initialisation box.
    StartLogger();
    MessageBoxScript script;
    // The answer is queued before StartConnected because the box is asked while connecting.
    script.Answer(msgbox::kOk); // "the flash memory has not been programmed"
    StartConnected();
    frmMain& w = Window();

    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].style, 49);
    EXPECT_EQ(script.Asked()[0].title, "Initialization Required");
    EXPECT_NE(script.Asked()[0].prompt.find("has not been programmed"), std::string::npos);

    // Flash initialised, defaults, id and clock written and read back.
    EXPECT_EQ(logger_->Counters(0x06).done, 1);
    EXPECT_EQ(IdInLogger(*logger_), "TL2 219 ");
    // DefaultImage is built from the same emulator, so the three pieces read back must match
    // exactly what WriteOxygenDefaults would write.
    const auto image = DefaultImage(*logger_);
    EXPECT_EQ(logger_->ReadMemory(8, 242), std::vector<uint8_t>(image.begin(), image.begin() + 242));
    EXPECT_EQ(logger_->ReadMemory(256, 48), std::vector<uint8_t>(image.begin() + 242, image.begin() + 290));
    EXPECT_EQ(logger_->ReadMemory(768, 25), std::vector<uint8_t>(image.begin() + 290, image.end()));
    EXPECT_GE(logger_->Counters(0x01).done, 1);
    // The logger's clock must lie within 5 seconds of now, before or after, so the connect wrote
    // the host's time.
    EXPECT_LE(std::llabs(SecondsFromNow(logger_->Clock())), 5);

    // Get Sample ran: settings, two triggers and one read.
    EXPECT_EQ(logger_->Counters(0x09).received, 2);
    EXPECT_EQ(logger_->Counters(0x0A).received, 1);
    // The one sample from the connect makes gRecentCount 1. gBusy and gSampleRequested are clear
    // once it ends.
    EXPECT_EQ(gRecentCount, 1);
    EXPECT_FALSE(gBusy);
    EXPECT_FALSE(gSampleRequested);

    // The three channels of the logger are on the meters.
    EXPECT_EQ(Text(w.lblLoggerName), "Tavimo Logger");
    EXPECT_EQ(Text(w.lblCommStatus), "Connected");
    EXPECT_EQ(w.lblCommStatus->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    EXPECT_EQ(w.cmdConnect->text().toStdString(), "Disconnect");
    EXPECT_TRUE(w.cmdGetSettings->isEnabled());
    EXPECT_FALSE(w.mnu.Connect->isEnabled());
    EXPECT_TRUE(w.mnu.Disconnect->isEnabled());
    // The default emulator has three analog channels, so only meters 1–3 show a value and a bar.
    // Each label shows what gReadingsDisplay holds for that channel.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(w.lblValue[i]->isVisible());
        EXPECT_EQ(Text(w.lblValue[i]), gReadingsDisplay.Value[static_cast<size_t>(i)]);
        EXPECT_FALSE(Text(w.lblValue[i]).empty());
        EXPECT_NE(Text(w.lblValue[i]), "no sample");
        EXPECT_TRUE(w.fraColumn[i]->BarShown());
    }
    EXPECT_EQ(Text(w.lblUnits[2]), "Volts");
    EXPECT_EQ(Text(w.lblMax[2]), "24.00");
    EXPECT_EQ(Text(w.lblMax[0]), "100.00");
    for (int i = 3; i < 8; ++i) EXPECT_FALSE(w.lblValue[i]->isVisible()) << i;
    EXPECT_EQ(Text(w.lblRecordings), "0");
    EXPECT_FALSE(Text(w.lblDateTime).empty());
    EXPECT_EQ(Text(w.lblSampleInterval), "1 day");
    EXPECT_EQ(Text(w.lblWarmup), "3 sec");

    // The bar of channel 1 stands as high as its value on its scale.
    const MeterColumn& col = gMeterColumns[0];
    // BarHeightFor scales channel 1's first value into gBarHeight using the column's Bottom and
    // Top. The bar's top sits that far above the bottom of an area starting at 120 twips, so a
    // height of 0 puts the top at 120 + gBarHeight.
    const int h = mainwindow::BarHeightFor(col.Value[0], col.Bottom, col.Top, gBarHeight);
    EXPECT_EQ(w.fraColumn[0]->BarTopTwips(), 120 + gBarHeight - h);
}

// ---- Sampling ----

TEST_F(MainWindowTest, ContinuousSamplingFillsTheHistoryAndShutsTheCommands) {
    StartLogger();
    // The id and defaults are written before connecting, so the connect meets a programmed logger.
    PrepareInEmulator();
    StartConnected();
    frmMain& w = Window();
    // The counters are cleared after connecting, so the counts below cover only the continuous
    // sampling.
    logger_->ResetCounters();
    w.mnu.SampleContinuously->trigger();
    EXPECT_TRUE(w.chkSampleContinuously->isChecked());
    // Up to kLong is allowed for four samples. Sampling keeps running, so the counts below are
    // lower bounds.
    ASSERT_TRUE(PumpUntil([] { return gRecentCount >= 4; }, kLong));
    EXPECT_TRUE(gSampleContinuously);
    // One read and one status per sample; one trigger before each read.
    EXPECT_GE(logger_->Counters(0x0A).received, 3);
    EXPECT_GE(logger_->Counters(0x0C).received, logger_->Counters(0x0A).received);
    EXPECT_GE(logger_->Counters(0x09).received, logger_->Counters(0x0A).received);
    // Commands shut, except the switch itself and the firmware version.
    for (QWidget* c : std::initializer_list<QWidget*>{w.cmdConnect, w.cmdGetSettings, w.cmdGetHistoryData,
                                                      w.cmdClearMemory, w.cmdSynchronizeTime})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_FALSE(w.mnu.Disconnect->isEnabled());
    EXPECT_FALSE(w.mnu.GetSettings->isEnabled());
    EXPECT_TRUE(w.chkSampleContinuously->isEnabled());
    EXPECT_TRUE(w.mnu.SampleContinuously->isEnabled());
    EXPECT_TRUE(w.mnuFirmwareVersion->isEnabled());
    // The older samples below the newest.
    const QStringList rows = w.lblHistory[0]->text().split(QLatin1Char('\n'));
    EXPECT_EQ(rows.size(), 4);
    EXPECT_FALSE(rows[0].isEmpty());
    // A command does nothing meanwhile.
    const int reads = logger_->Counters(0x08).received;
    w.cmdGetSettings_Click();
    EXPECT_EQ(logger_->Counters(0x08).received, reads);

    w.chkSampleContinuously->setChecked(false);
    // Unchecking does not stop the window at once. The wait lasts until sampling has ended, no
    // exchange is in progress and the commands are enabled again.
    ASSERT_TRUE(PumpUntil([&] { return !gSampleContinuously && !gBusy && w.cmdGetSettings->isEnabled(); }, kLong));
    EXPECT_TRUE(w.cmdConnect->isEnabled());
    EXPECT_TRUE(w.mnu.Disconnect->isEnabled());
}

// Another logger on the port after a disconnect, whose sample replies all
// fail: its sampling, begun with a failed read, shows nothing of the logger
// connected before (values, pulse count or clock).
TEST_F(MainWindowTest, ContinuousSamplingOfTheNextLoggerShowsNothingOfTheOneBefore) {
    // The first logger has three analog channels, one pulse channel and a 2021 clock.
    emu::LoggerOptions first;
    first.analog = 3;
    first.pulse = 1;
    first.clock = emu::CivilTime{2021, 1, 11, 10, 0, 0};
    StartLogger(first);
    PrepareInEmulator();
    // The fourth value, 1500, appears at Value[8] of the first sample. The pulse label is
    // therefore filled before the switch to the next logger.
    logger_->SetSampleValues(std::vector<int>{1000, 1010, 1020, 1500});
    StartConnected();
    frmMain& w = Window();
    ASSERT_EQ(gRecentCount, 1);
    ASSERT_EQ(gRecentSamples[0].Value[8], 1500);
    ASSERT_NE(Text(w.lblPulseValue1), "");

    // While connected, cmdConnect_Click disconnects.
    w.cmdConnect_Click(); // Disconnect
    ASSERT_FALSE(gConnected);
    emu::LoggerOptions next;
    next.analog = 2;
    next.pulse = 2;
    next.clock = emu::CivilTime{2022, 2, 12, 10, 0, 0};
    next.linkPath = Path("logger");
    // Reset gives the same emulator new channel counts and a new clock. Start must succeed before
    // the window can connect again.
    logger_->Reset(next);
    ASSERT_TRUE(logger_->Start());
    // The image is rebuilt from Options(), which now give two analog and two pulse channels.
    PrepareInEmulator();
    ASSERT_TRUE(logger_->AddFaults("badcrc@0A*"));
    {
        // ConnectAnswer answers the Connect dialog with COM9 only while it is in scope; the braces
        // end it once the click returns.
        testsupport::ConnectAnswer answer("COM9");
        w.cmdConnect_Click();
    }
    ASSERT_TRUE(gConnected);
    // Waiting for two sample reads past this count makes sure sampling tried, and failed, at least
    // twice.
    const int reads = logger_->Counters(0x0A).received;
    w.chkSampleContinuously->setChecked(true);
    ASSERT_TRUE(PumpUntil([&] { return logger_->Counters(0x0A).received >= reads + 2; }, kLong));
    w.chkSampleContinuously->setChecked(false);
    ASSERT_TRUE(PumpUntil([] { return !gSampleContinuously && !gBusy; }, kLong));
    // One more tick passes before the labels are read, so they show the state after sampling
    // stopped.
    WaitForTick();

    // Nothing of the first logger survives: no recent samples, and empty value and pulse labels.
    EXPECT_EQ(gRecentCount, 0);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Text(w.lblValue[i]), "") << i;
    EXPECT_EQ(Text(w.lblPulseValue1), "");
    EXPECT_EQ(Text(w.lblPulseValue2), "");
    const std::string clock = Text(w.lblDateTime);
    // The clock label is either empty or begins with the new logger's 2022-02-12 date in
    // LoggerDateText's form, never the 2021 date.
    EXPECT_TRUE(clock.empty() || clock.rfind(LoggerDateText(2022, 2, 12), 0) == 0) << clock;
}

// With no connection, neither the menu item nor checking the box leaves the box checked.
TEST_F(MainWindowTest, SamplingWithoutALoggerUnchecksTheBox) {
    StartWindow("");
    frmMain& w = Window();
    w.mnuSampleContinuously_Click(); // not connected: nothing
    EXPECT_FALSE(w.chkSampleContinuously->isChecked());
    w.chkSampleContinuously->setChecked(true);
    EXPECT_FALSE(w.chkSampleContinuously->isChecked());
}

TEST_F(MainWindowTest, MissingSampleShowsNoSample) {
    StartLogger();
    PrepareInEmulator();
    StartConnected();
    // With the "nosample" fault the read still adds a sample, making two. Its TimeText is empty
    // and meter 1 shows "no sample".
    ASSERT_TRUE(logger_->AddFaults("nosample"));
    Window().cmdGetSettings_Click();
    EXPECT_EQ(gRecentCount, 2);
    EXPECT_EQ(gRecentSamples[0].TimeText, "");
    EXPECT_EQ(Text(Window().lblValue[0]), "no sample");
}

TEST_F(MainWindowTest, GetSampleFromASilentLoggerEndsAfterItsWait) {
    StartLogger();
    PrepareInEmulator();
    StartConnected();
    // With the logger silent, the click must return within kLong without adding a sample, and must
    // leave gBusy and gSampleRequested clear.
    ASSERT_TRUE(logger_->AddFaults("noack*"));
    // The click is timed as a whole, since the checks below run right after it returns.
    const auto started = std::chrono::steady_clock::now();
    Window().cmdGetSettings_Click();
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(gRecentCount, 1) << "no sample added";
    EXPECT_FALSE(gBusy);
    EXPECT_FALSE(gSampleRequested);
    EXPECT_LT(took, kLong);
}

// ---- Commands ----

TEST_F(MainWindowTest, FirmwareVersionAndDisconnect) {
    StartLogger();
    PrepareInEmulator();
    MessageBoxScript script;
    StartConnected();
    script.Answer(msgbox::kOk);
    // The emulator reports firmware version 23, which appears in the box's text.
    Window().mnuFirmwareVersion_Click();
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].prompt, "Logger Firmware Version = 23");
    EXPECT_EQ(script.Asked()[0].title, "Firmware Version");

    // The Connect menu item does nothing while connected; the button
    // disconnects.
    Window().mnu.Connect->trigger();
    EXPECT_TRUE(gConnected);
    Window().cmdConnect->click();
    EXPECT_FALSE(gConnected);
    EXPECT_FALSE(MSComm1().port.IsOpen());
    // Disconnecting closes the port and drops the recent samples.
    EXPECT_EQ(gRecentCount, 0);
    // The labels are checked after a tick, once the window has drawn the disconnected state.
    WaitForTick();
    frmMain& w = Window();
    EXPECT_EQ(Text(w.lblCommStatus), "Disconnected");
    EXPECT_EQ(w.cmdConnect->text().toStdString(), "Connect");
    EXPECT_FALSE(w.cmdGetSettings->isEnabled());
    EXPECT_TRUE(w.mnu.Connect->isEnabled());
    EXPECT_EQ(Text(w.lblLoggerName), "");
    EXPECT_EQ(Text(w.lblRecordings), "");
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(w.lblValue[i]->isVisible()) << i;
        EXPECT_FALSE(w.fraColumn[i]->BarShown()) << i;
    }
}

TEST_F(MainWindowTest, GetHistoryDownloadsAndOpensTheViewer) {
    emu::LoggerOptions opt;
    // The emulator holds 30 records, which the download and the viewer must both see in full.
    opt.records = 30;
    StartLogger(opt);
    PrepareInEmulator();
    StartConnected();
    // Okay once the download has completed (it may have before the
    // dialog is found).
    DialogAnswer<frmGetHistoryData> download([](frmGetHistoryData& d) {
        if (d.cmdOkay->isEnabled())
            d.cmdOkay->click();
        else
            QObject::connect(&d, &frmGetHistoryData::completed, &d, [&d] { d.cmdOkay->click(); });
    });
    int listed = -1;
    DialogAnswer<frmHistory> viewer([&listed](frmHistory& v) {
        // The rows are counted before OK closes the viewer.
        listed = v.Model()->rowCount();
        v.cmdOK->click();
    });
    // The click returns only after both dialogs have been answered, so their counts are checked
    // right away.
    Window().cmdGetHistoryData_Click();
    EXPECT_EQ(download.Count(), 1);
    EXPECT_EQ(viewer.Count(), 1);
    EXPECT_EQ(gHistoryCount, 30);
    EXPECT_EQ(listed, 30);
    EXPECT_FALSE(gBusy);
}

TEST_F(MainWindowTest, SetupReadsTheSettingsAroundTheEditor) {
    StartLogger();
    PrepareInEmulator();
    StartConnected();
    frmMain& w = Window();
    int opened = 0;
    // SetSetupEditor installs the editor and makes cmdSetup visible. The editor runs with gBusy
    // set.
    w.SetSetupEditor([&](QWidget*) {
        ++opened;
        EXPECT_TRUE(gBusy);
    });
    EXPECT_TRUE(w.cmdSetup->isVisibleTo(&w));
    logger_->ResetCounters();
    w.cmdSetup_Click();
    EXPECT_EQ(opened, 1);
    // Each settings read counts three 0x08 commands here, so a read before the editor and one
    // after make 6.
    EXPECT_EQ(logger_->Counters(0x08).received, 2 * 3) << "the settings read before and after";
    EXPECT_FALSE(gBusy);

    // A read that fails does not open the editor on the old settings.
    ASSERT_TRUE(logger_->AddFaults("noack@08*"));
    MessageBoxScript script;
    script.Answer(msgbox::kOk);
    w.cmdSetup_Click();
    // The failed read leaves the editor unopened: opened stays 1, and one error box is asked
    // instead.
    EXPECT_EQ(opened, 1);
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].prompt, "Error: unable to establish communication with logger.");
    EXPECT_FALSE(gBusy);
}

// ---- Shut-down ----

TEST_F(MainWindowTest, ClosingSavesTheSettingsOfTheRun) {
    // Language is saved first, so the end of the case can show that the shut-down leaves it as it
    // was.
    ASSERT_TRUE(platform::SaveSettings(kLoggerSettingsApp, kLoggerSettingsSection, {{"Language", "9"}}));
    StartLogger();
    PrepareInEmulator();
    StartConnected();
    // Connecting through the dialog on COM9 sets DirectPort, which the shut-down then saves.
    EXPECT_EQ(DirectPort, "COM9");
    Window().close();
    // Closing the window runs the shut-down and closes the port.
    EXPECT_TRUE(Window().ShutDownDone());
    EXPECT_FALSE(MSComm1().port.IsOpen());
    EXPECT_EQ(platform::GetSetting(kLoggerSettingsApp, kLoggerSettingsSection, "DirectPort"), "COM9");
    EXPECT_EQ(platform::GetSetting(kLoggerSettingsApp, kLoggerSettingsSection, "DirectBaud"), "38400");
    EXPECT_EQ(platform::GetSetting(kLoggerSettingsApp, kLoggerSettingsSection, "UseModemInit"), "0");
    // These checks show only that the shut-down wrote the keys, whatever their values.
    EXPECT_TRUE(platform::FindSetting(kLoggerSettingsApp, kLoggerSettingsSection, "CSVDateTimeSingleColumn"));
    EXPECT_TRUE(platform::FindSetting(kLoggerSettingsApp, kLoggerSettingsSection, "LastFile3"));
    EXPECT_EQ(platform::GetSetting(kLoggerSettingsApp, kLoggerSettingsSection, "Language"), "9") << "never written";
}

// ---- Help and About ----

TEST_F(MainWindowTest, HelpFilesBesideTheProgram) {
    // Both help files go into the test's folder, where the window looks for its help.
    const QString doHelp = dir_.filePath(QStringLiteral("TavimoDOHelp.chm"));
    const QString help = dir_.filePath(QStringLiteral("TavimoLoggerII.chm"));
    for (const QString& f : {doHelp, help}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("help");
    }
    std::vector<std::string> opened;
    // The viewer records each path it is asked to open instead of showing the file.
    platform::SetHelpViewer([&](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    StartWindow("");
    frmMain& w = Window();
    EXPECT_TRUE(w.mnuLaunchDOHelp->isVisible());
    EXPECT_EQ(gDOHelpFile, doHelp.toStdString());
    // mnuLaunchHelp opens TavimoLoggerII.chm and mnuLaunchDOHelp opens TavimoDOHelp.chm, in the
    // order triggered.
    w.mnuLaunchHelp->trigger();
    w.mnuLaunchDOHelp->trigger();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], help.toStdString());
    EXPECT_EQ(opened[1], doHelp.toStdString());
    // A file that went away opens nothing, and reports nothing.
    QFile::remove(doHelp);
    w.mnuLaunchDOHelp->trigger();
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(MainWindowTest, WithoutHelpFilesHelpOpensNothing) {
    int opened = 0;
    // The viewer counts its calls. Any call would make opened nonzero.
    platform::SetHelpViewer([&](const std::string&) { return ++opened > 0; });
    MessageBoxScript script;
    StartWindow("");
    Window().mnuLaunchHelp->trigger();
    EXPECT_EQ(opened, 0);
    // Without help files the help item neither calls the viewer nor asks a box.
    EXPECT_TRUE(script.Asked().empty());
}

// Every window shows the program's picture as its icon: the main window,
// the Connect dialog it opens at start-up and the About box.
TEST_F(MainWindowTest, EveryWindowShowsTheProgramsPicture) {
    // The icon is set before any window exists, so every window after it shows it. The 32-pixel
    // drawing is the picture each shown icon is compared with.
    platform::SetProgramIcon(platform::Program::DOMonitor);
    const QImage picture = platform::DrawProgramIcon(platform::Program::DOMonitor, 32);
    StartLogger();
    PrepareInEmulator();
    // shown is made before StartConnected so that it also sees the Connect dialog.
    ShownWindowIcons shown;
    MessageBoxScript script;
    StartConnected();
    DialogAnswer<frmAbout> about([](frmAbout& a) { a.close(); });
    Window().mnuAbout->trigger();
    EXPECT_EQ(about.Count(), 1);
    EXPECT_EQ(ShownWindowIcons::IconOf(Window()), picture);
    EXPECT_GE(shown.Shown().size(), 3u) << "the main window, the Connect dialog and the About box at least";
    EXPECT_TRUE(shown.Without(picture).empty()) << "without the picture: " << ::testing::PrintToString(shown.Without(picture));
    // The application icon is cleared so later cases start without it.
    QGuiApplication::setWindowIcon(QIcon());
}

} // namespace
