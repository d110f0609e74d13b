// TavimoFlowMonitor's main window end to end against the logger emulator:
// start-up layout and switches, the connect sequence with its checks, flow
// and velocity on the meters for a known level, the commands, the history
// download, viewer and flow export (golden files in golden/). Message boxes
// are answered from a script; ticks are shortened.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "builds/flow/FlowBuild.h"
#include "builds/flow/FlowDisplay.h"
#include "builds/flow/FlowSetup.h"
#include "builds/flow/FlowSetupTab.h"
#include "builds/flow/windows/FlowTexts.h"
#include "builds/flow/windows/frmFlowGetHistoryData.h"
#include "builds/flow/windows/frmFlowHistory.h"
#include "tests/support/HistoryChartCheck.h"
#include "builds/flow/windows/frmFlowMain.h"
#include "emulators/lib/LoggerEmulator.h"
#include "emulators/lib/ModemEmulator.h"
#include "logger/Comm.h"
#include "logger/Connect.h"
#include "logger/History.h"
#include "logger/LiveReadings.h"
#include "logger/Main.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "logger/windows/CMessage.h"
#include "logger/windows/frmModem.h"
#include "logger_app/logic/MainState.h"
#include "logger_app/frmAbout.h"
#include "logger_app/frmSetup.h"
#include "platform/LocaleInfo.h"
#include "platform/SettingsStore.h"
#include "platform/Ticks.h"
#include "tests/support/BarPainting.h"
#include "tests/support/EmulatedWindowTest.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/HistoryRecords.h"
#include "tests/support/MainWindowDriver.h"
#include "tests/support/QuietLink.h"
#include "tests/support/SetupReadBack.h"
#include "tests/support/SharedMainWindowCases.h"

using namespace std::chrono_literals;
using flow::frmFlowGetHistoryData;
using flow::frmFlowHistory;
using flow::frmFlowMain;
using testsupport::ConnectAnswer;
using testsupport::DialogAnswer;
using testsupport::FindVisible;
using testsupport::PumpUntil;

namespace {

const std::filesystem::path kGoldenDir = std::filesystem::path(__FILE__).parent_path() / "golden";

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The number at the start of a label text.
double ShownNumber(const QLabel* l) { return LeadingNumber(l->text().toStdString()); }

// Manning's pipe of the defaults (1 ft, 1 %, n 0.014) half full: the flow
// and velocity of Q = 1.486/n A R^0.667 S^0.5 (the exponent the loggers'
// software has always used in place of 2/3), worked by hand.
constexpr double kHalfPipeFlow = 1.65340;
constexpr double kHalfPipeVelocity = 4.21034;

// A flow logger: three analog channels and one pulse channel.
emu::LoggerOptions FlowLogger(long records = 0) {
    emu::LoggerOptions opt;
    opt.analog = 3;
    opt.pulse = 1;
    opt.records = records;
    opt.clock = emu::CivilTime{2026, 12, 10, 14, 0, 0};
    return opt;
}

// Our id and the flow build's settings in the logger: the defaults with
// channel 1 measuring 0..2 feet over raw 0..20000 (a count is 0.0001 ft),
// then whatever the case changes.
void PrepareFlowLogger(emu::LoggerEmulator& logger, const std::function<void()>& change = {}) {
    const std::string id = "TL2 1012";
    logger.WriteMemory(0, std::span(reinterpret_cast<const uint8_t*>(id.data()), id.size()));
    const auto opt = logger.Options();
    NumAnalogChannels = static_cast<uint8_t>(opt.analog);
    NumDigitalChannels = static_cast<uint8_t>(opt.pulse);
    SetDefaultSettings();
    LoggerName = "Creek";
    RawScaleUpper[0] = 20000;
    UpperLimit[0] = 2;
    DisplayTop[0] = 2;
    if (change) change();
    std::vector<uint8_t> image;
    ASSERT_TRUE(EncodeSettings(image));
    ASSERT_EQ(image.size(), static_cast<size_t>(flow::kFlowImageSize));
    for (const SettingsBlock& b : flow::kFlowSettingsBlocks)
        logger.WriteMemory(b.address,
                           std::span(image).subspan(static_cast<size_t>(b.imageOffset), static_cast<size_t>(b.count)));
}

// The flow build's main window in the cases every main window passes.
struct FlowTraits {
    using Window = frmFlowMain;
    using Download = frmFlowGetHistoryData;
    static platform::LocaleFacts Locale() { return {9, "M/d/yyyy", false}; }
    static std::unique_ptr<frmFlowMain> Make(const std::string&) {
        return std::make_unique<frmFlowMain>(mainwindow::Version{1, 0, 12});
    }
    static emu::LoggerOptions Logger(long records) { return FlowLogger(records); }
    static void Prepare(emu::LoggerEmulator& logger) { PrepareFlowLogger(logger); }
    static QAction* ClearHistoryItem(frmFlowMain& w) { return w.mnu.ClearHistory; }
    // Its own caption, the version from the window's title.
    static testsupport::AboutCase About() { return {"", "About Tavimo Water", "Tavimo Flow Monitor v1.0.12"}; }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Flow, SharedMainWindowTest, FlowTraits);

// The fixture of the flow build's own cases.
class FlowWindowTest : public SharedMainWindowTest<FlowTraits> {
protected:
    // A logger on COM9 of the options given; erased until prepared.
    void StartLogger(emu::LoggerOptions opt) { testsupport::EmulatedWindowTest<frmFlowMain>::StartLogger(opt); }

    // Our id and the flow build's settings in the logger.
    void PrepareInEmulator(const std::function<void()>& change = {}) { PrepareFlowLogger(*logger_, change); }

    frmFlowMain& Window() { return W(); }

    // A prepared flow logger on COM9, and the window with the flow build's
    // setup editor connected to it.
    void StartWithSetupEditor() {
        StartLogger(FlowLogger());
        PrepareInEmulator();
        Window().SetSetupEditor([](QWidget* owner) { flow::RunSetupEditor(owner, {1, 0, 12}); });
        StartWindow("COM9");
    }

    void StartWindow(const std::string& port, const std::string& commandLine = "") {
        ConnectAnswer answer(port);
        Window().Form_Load(commandLine);
        ASSERT_TRUE(PumpUntil([&] { return answer.Count() > 0 && !Window().HandlerRunning(); }, kLong));
        Ticks(2);
    }

    void ClickConnect(const std::string& port) {
        ConnectAnswer answer(port);
        Window().cmdConnect_Click();
        ASSERT_TRUE(PumpUntil([&] { return !Window().HandlerRunning(); }, kLong));
        Ticks(2);
    }

    // Lets the screen timer run n times.
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) Window().Timer1_Timer();
    }

    // A written file against its golden copy; TAVIMO_UPDATE_GOLDEN=1 writes
    // the golden copy anew instead.
    static void ExpectGolden(const std::string& path, const char* golden) {
        const std::string written = ReadFile(path);
        ASSERT_FALSE(written.empty()) << path;
        if (std::getenv("TAVIMO_UPDATE_GOLDEN")) {
            std::ofstream(kGoldenDir / golden, std::ios::binary) << written;
            return;
        }
        EXPECT_EQ(written, ReadFile(kGoldenDir / golden)) << golden;
    }

};

// ---- Start-up ----

TEST_F(FlowWindowTest, StartUpBuildsThreeMetersFlowVelocityAndTheFlowModeFrame) {
    StartWindow("");
    frmFlowMain& w = Window();
    EXPECT_EQ(w.windowTitle().toStdString(), "Tavimo Flow Monitor v1.0.12");
    const std::vector<std::string> titles{"1", "2", "3", "Flow", "Velocity"};
    for (size_t k = 0; k < titles.size(); ++k) {
        EXPECT_EQ(w.fraMeter[k]->title().toStdString(), titles[k]);
        EXPECT_TRUE(w.fraMeter[k]->isVisible()) << k;
        // 1180 twips (15 to a pixel) apart.
        EXPECT_EQ(w.fraMeter[k]->x(), static_cast<int>(std::nearbyint((120 + 1180.0 * static_cast<double>(k)) / 15)));
    }
    for (size_t k = 5; k < 8; ++k) EXPECT_FALSE(w.fraMeter[k]->isVisible()) << k;
    EXPECT_FALSE(w.fraMeter[3]->isEnabled());
    EXPECT_FALSE(w.fraMeter[4]->isEnabled());
    // The flow-mode frame stands in the place of columns 6 to 8, clear of
    // the commands, and shows nothing while no logger is connected.
    EXPECT_TRUE(w.fraFlowMode->isVisible());
    EXPECT_EQ(w.fraFlowMode->x(), w.fraMeter[5]->x());
    EXPECT_LT(w.fraFlowMode->geometry().right(), w.cmdConnect->x());
    EXPECT_FALSE(w.lblFlowMode->isVisible());
    EXPECT_FALSE(w.lblOffset2->isVisible());
    EXPECT_EQ(NumAnalogChannels, 3);
    // Fixed English captions; no image-file menu, no language switch.
    EXPECT_EQ(w.cmdGetHistoryData->text().toStdString(), "Get History ");
    EXPECT_EQ(Text(w.lblCommStatus), "Not Connected");
    EXPECT_FALSE(gConnected);
}

TEST_F(FlowWindowTest, SwitchesOfTheCommandLine) {
    struct Case {
        const char* line;
        bool trapping;
        bool forceInit;
        int modemTimeout;
    };
    const Case cases[] = {
        {"", true, false, 4},     {"-w12", true, false, 12},  {"-d -W 12", false, false, 12},
        {"-D -I", true, false, 4}, {"-i -d", false, true, 4},
    };
    for (const Case& c : cases) {
        window_.reset();
        StartWindow("", c.line);
        EXPECT_EQ(gErrorTrapping, c.trapping) << c.line;
        EXPECT_EQ(Window().ForceInitialize(), c.forceInit) << c.line;
        EXPECT_EQ(gModemTimeout, c.modemTimeout) << c.line;
        Window().close();
    }
}

// The three analog and the two computed columns: each bar paints inside its
// own column only, whatever its value and scale, also after the columns grew
// for their texts.
TEST_F(FlowWindowTest, BarsPaintInsideTheirOwnColumns) {
    StartWindow("");
    frmFlowMain& w = Window();
    w.Timer1->stop();
    w.Timer2->stop();
    testsupport::ExpectBarsInsideTheirColumnsAsTheWindowChanges(w, 5, [this] { Ticks(1); });
}

// ---- Connect sequence and live display ----

TEST_F(FlowWindowTest, ConnectedFlowLoggerShowsFlowAndVelocityOfAKnownLevel) {
    StartLogger(FlowLogger());
    PrepareInEmulator();
    // Channel 1 at 0.5 ft: the 1 ft pipe is half full.
    logger_->SetSampleValues(std::vector<int>{5000, 30000, 40000, 7});
    MessageBoxScript script;
    StartWindow("COM9");
    ASSERT_TRUE(gConnected);
    EXPECT_TRUE(script.Asked().empty()); // a prepared logger with a length unit: no question
    frmFlowMain& w = Window();
    EXPECT_EQ(Text(w.lblCommStatus), "Connected");
    EXPECT_EQ(w.cmdConnect->text().toStdString(), "Disconnect");
    EXPECT_EQ(Text(w.lblLoggerName), "Creek");

    // Channel 1 and the computed columns.
    EXPECT_EQ(Text(w.lblValue[0]), "0.50");
    EXPECT_EQ(Text(w.lblUnits[0]), "Feet");
    const double step = std::pow(10.0, -flow::FlowDecimals);
    EXPECT_NEAR(ShownNumber(w.lblValue[3]), kHalfPipeFlow, step / 2 + 1e-4) << Text(w.lblValue[3]);
    EXPECT_NEAR(ShownNumber(w.lblValue[4]), kHalfPipeVelocity, std::pow(10.0, -flow::VelocityDecimals) / 2 + 1e-4)
        << Text(w.lblValue[4]);
    EXPECT_EQ(Text(w.lblUnits[3]), "CFS");
    EXPECT_EQ(Text(w.lblUnits[4]), "FPS");
    // Their ranges always with two decimals, from 0 to the settings' tops.
    EXPECT_EQ(Text(w.lblMax[3]), "100.00");
    EXPECT_EQ(Text(w.lblMin[3]), "0.00");
    EXPECT_EQ(Text(w.lblMax[4]), "100.00");
    EXPECT_TRUE(w.fraMeter[3]->isEnabled());
    EXPECT_TRUE(w.fraMeter[4]->isEnabled());
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(w.lblValue[k]->isVisible()) << k;
    // The bars: analog in blue, computed in magenta.
    EXPECT_TRUE(w.fraColumn[0]->BarShown());
    EXPECT_TRUE(w.fraColumn[3]->BarShown());
    EXPECT_EQ(w.fraColumn[0]->Colour(), QColor(128, 128, 255));
    EXPECT_EQ(w.fraColumn[3]->Colour(), QColor(255, 128, 255));
    EXPECT_EQ(Text(w.lblPulseValue1), "7 Pulses");

    // The flow-mode frame of the default Manning's pipe.
    EXPECT_TRUE(w.lblFlowMode->isVisible());
    EXPECT_EQ(Text(w.lblFlowMode), " Manning's Equation");
    EXPECT_FALSE(w.lblFWT->isVisible());
    EXPECT_EQ(Text(w.lblOffset2), " 0 Inches");
    EXPECT_EQ(Text(w.lblPipeDiameter2), " 1 Foot");
    EXPECT_EQ(Text(w.lblSlope2), " 1 %");
    EXPECT_EQ(Text(w.lblRoughness2), " 0.014");
    for (QLabel* l : {w.lblOffset, w.lblPipeDiameter, w.lblSlope, w.lblRoughness, w.lblRoughness2})
        EXPECT_TRUE(l->isVisible()) << l->objectName().toStdString();

    // A new sample: the pipe full, the history rows move down.
    logger_->SetSampleValues(std::vector<int>{10000, 30000, 40000, 8});
    w.cmdGetSettings_Click();
    Ticks(1);
    EXPECT_EQ(Text(w.lblValue[0]), "1.00");
    EXPECT_NEAR(ShownNumber(w.lblValue[3]), 2 * kHalfPipeFlow, step / 2 + 1e-4);
    EXPECT_TRUE(w.lblHistory[3]->text().startsWith(w.lblHistory[3]->text().section(QLatin1Char('\n'), 0, 0)));
    EXPECT_EQ(w.lblHistory[0]->text().section(QLatin1Char('\n'), 0, 0).toStdString(), "0.50");
    EXPECT_NEAR(w.lblHistory[4]->text().section(QLatin1Char('\n'), 0, 0).toDouble(), kHalfPipeVelocity,
                std::pow(10.0, -flow::VelocityDecimals) / 2 + 1e-4);

    // Disconnect: the settings labels empty, the columns and frame hidden.
    ClickConnect("");
    EXPECT_FALSE(gConnected);
    Ticks(2);
    EXPECT_EQ(Text(w.lblCommStatus), "Not Connected");
    EXPECT_EQ(Text(w.lblSampleInterval), "");
    EXPECT_EQ(Text(w.lblWarmup), "");
    EXPECT_EQ(Text(w.lblAlarm[0]), "");
    EXPECT_EQ(Text(w.lblRecordings), "");
    for (int k = 0; k < 5; ++k) EXPECT_FALSE(w.lblValue[k]->isVisible()) << k;
    EXPECT_FALSE(w.lblFlowMode->isVisible());
    EXPECT_FALSE(w.fraMeter[3]->isEnabled());
    EXPECT_FALSE(MSComm1().port.IsOpen());
}

TEST_F(FlowWindowTest, FlowModesOtherThanManningShowNoVelocity) {
    StartLogger(FlowLogger());
    PrepareInEmulator([] { flow::FlowMode = flow::kNoFlow; });
    StartWindow("COM9");
    ASSERT_TRUE(gConnected);
    frmFlowMain& w = Window();
    EXPECT_EQ(Text(w.lblFlowMode), " No Flow Calculation");
    EXPECT_TRUE(w.lblFlowMode->isVisible());
    EXPECT_FALSE(w.lblOffset2->isVisible());
    EXPECT_FALSE(w.lblValue[3]->isVisible());
    EXPECT_FALSE(w.lblValue[4]->isVisible());
    EXPECT_FALSE(w.fraMeter[3]->isEnabled());
    EXPECT_FALSE(w.fraColumn[3]->BarShown());
}

TEST_F(FlowWindowTest, ChannelOneUnitsThatAreNoLengthWarnAndSwitchTheFlowOff) {
    StartLogger(FlowLogger());
    PrepareInEmulator([] { EngUnits[0] = "Volts"; });
    MessageBoxScript script;
    script.Answer(msgbox::kOk);
    StartWindow("COM9");
    ASSERT_EQ(script.Asked().size(), 1u);
    const AskedMessage& m = script.Asked()[0];
    EXPECT_EQ(m.title, "Bad Units");
    EXPECT_EQ(m.style, 64);
    EXPECT_NE(m.prompt.find("The current unit's name (Volts) is not supported."), std::string::npos);
    EXPECT_NE(m.prompt.find("\r\n\r\nUse the Setup mode"), std::string::npos);
    // Still connected, flow display off, the units label red with its tip.
    EXPECT_TRUE(gConnected);
    frmFlowMain& w = Window();
    EXPECT_FALSE(w.lblValue[3]->isVisible());
    EXPECT_FALSE(w.lblValue[4]->isVisible());
    EXPECT_TRUE(w.lblUnits[0]->autoFillBackground());
    EXPECT_EQ(w.lblUnits[0]->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(w.lblUnits[0]->toolTip().toStdString(), flow::kLevelUnitsToolTip);
}

TEST_F(FlowWindowTest, FlumeMissingFromTheListIsReported) {
    // No flumes.lst beside the program: the logger's flume cannot be found.
    StartLogger(FlowLogger());
    PrepareInEmulator([] {
        flow::FlowMode = flow::kFlume;
        flow::FlumeTag = "PARSH3";
    });
    MessageBoxScript script;
    script.Answer(msgbox::kOk);
    StartWindow("COM9");
    ASSERT_TRUE(gConnected);
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].title, "Bad Flume Tag");
    EXPECT_EQ(script.Asked()[0].style, 16);
    EXPECT_NE(script.Asked()[0].prompt.find("\"PARSH3\""), std::string::npos);
    frmFlowMain& w = Window();
    EXPECT_EQ(Text(w.lblFlowMode), " Flume");
    EXPECT_TRUE(w.lblFWT->isVisible());
    EXPECT_EQ(Text(w.lblFWT), "Flume Name:");
    EXPECT_TRUE(w.lblOffset2->isVisible());
    EXPECT_FALSE(w.lblPipeDiameter2->isVisible());
    // A flow column, no velocity.
    EXPECT_TRUE(w.lblValue[3]->isVisible());
    EXPECT_FALSE(w.lblValue[4]->isVisible());
}

// A flume list that is there but cannot be read (here: too large) is named
// with the reason at start-up, and the program goes on with an empty list.
TEST_F(FlowWindowTest, AListThatCannotBeReadIsReportedAtStartUp) {
    QTemporaryDir share;
    ASSERT_TRUE(share.isValid());
    testsupport::EnvGuard data("XDG_DATA_HOME", share.path().toStdString());
    const std::string list = share.path().toStdString() + "/tavimo/flumes.lst";
    std::filesystem::create_directories(std::filesystem::path(list).parent_path());
    std::ofstream(list, std::ios::binary) << "[PF1] \"Parshall 1 ft\" E 0 1.522 4\r\n";
    std::filesystem::resize_file(list, flow::kMaxFlowFileBytes + 1);
    flow::FlumeList = {flow::FlowDevice{}};
    MessageBoxScript script;
    script.Answer(msgbox::kOk);
    StartWindow("");
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].title, "Device List Not Read");
    EXPECT_EQ(script.Asked()[0].style, msgbox::kOkOnly | msgbox::kExclamation);
    EXPECT_EQ(script.Asked()[0].prompt, "Error: the flume list file\r\n\r\n" + list +
                                            "\r\n\r\nwas not read: it is larger than 8 MB.\r\nThe flume list is empty.");
    EXPECT_TRUE(flow::FlumeList.empty());
    EXPECT_TRUE(Window().isVisible());
}

// A flow table saved as UTF-16 gives no flow of 0 in silence: its entry in
// the flume list is named at start-up, with its line and the reason, and
// left out of the list; a logger whose table mode names it gets the
// message of a missing or empty table, with the reason.
TEST_F(FlowWindowTest, ATableSavedAsUtf16IsNamed) {
    QTemporaryDir share;
    ASSERT_TRUE(share.isValid());
    testsupport::EnvGuard data("XDG_DATA_HOME", share.path().toStdString());
    const std::string own = share.path().toStdString() + "/tavimo";
    std::filesystem::create_directories(own);
    std::string table = "\xFF\xFE";
    for (char c : std::string("0 0\r\n14.88 246.5\r\n")) table += std::string{c, '\0'};
    std::ofstream(own + "/creek.tbl", std::ios::binary) << table;
    std::ofstream(own + "/flumes.lst", std::ios::binary) << "[CR] \"Creek\" F \"creek.tbl\"\r\n";
    StartLogger(FlowLogger());
    PrepareInEmulator([] {
        flow::FlowMode = flow::kTable;
        flow::TablePath = "creek.tbl";
    });
    MessageBoxScript script;
    script.Answer(msgbox::kOk).Answer(msgbox::kOk);
    StartWindow("COM9");
    ASSERT_TRUE(gConnected);
    const std::string notRead = "was not read: it is saved as UTF-16; save it as ANSI or UTF-8.";
    ASSERT_EQ(script.Asked().size(), 2u);
    EXPECT_EQ(script.Asked()[0].title, "Device List Not Read");
    EXPECT_EQ(script.Asked()[0].prompt, "Error: 1 line of the flume list file\r\n\r\n" + own +
                                            "/flumes.lst\r\n\r\nwas not read:\r\n\r\nLine 1: the table file " + own +
                                            "/creek.tbl " + notRead + "\r\n[CR] \"Creek\" F \"creek.tbl\"\r\n\r\n"
                                            "This entry is not in the flume list.");
    EXPECT_TRUE(flow::FlumeList.empty());
    EXPECT_EQ(script.Asked()[1].title, "Missing or Empty Flow Table File");
    EXPECT_EQ(script.Asked()[1].style, msgbox::kOkOnly | msgbox::kExclamation);
    EXPECT_EQ(script.Asked()[1].prompt, "Error: missing or empty flow table file:\r\n\r\ncreek.tbl\r\n\r\n"
                                        "The table file\r\n" + own + "/creek.tbl\r\n" + notRead);
    EXPECT_TRUE(flow::gSelectedDevice.Table.Empty());
}

TEST_F(FlowWindowTest, LoggerWithoutThreeAnalogChannelsIsRefused) {
    emu::LoggerOptions opt = FlowLogger();
    opt.analog = 8;
    StartLogger(opt);
    MessageBoxScript script;
    script.Answer(msgbox::kOk);
    StartWindow("COM9");
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].title, "Wrong Logger Type");
    EXPECT_EQ(script.Asked()[0].style, 16);
    EXPECT_EQ(script.Asked()[0].prompt,
              "Error: The Tavimo Flow Monitor software only works correctly\r\n"
              "with loggers that have three analog channels.");
    EXPECT_FALSE(gConnected);
    EXPECT_FALSE(MSComm1().port.IsOpen());
    // Its settings were not read.
    EXPECT_EQ(logger_->Counters(0x08).received, 0);
}

TEST_F(FlowWindowTest, UnpreparedLoggerIsOfferedTheFlashInitialisation) {
    StartLogger(FlowLogger());
    // Cancel: nothing is written, the program stays disconnected.
    {
        MessageBoxScript script;
        script.Answer(msgbox::kCancel);
        StartWindow("COM9");
        ASSERT_EQ(script.Asked().size(), 1u);
        EXPECT_EQ(script.Asked()[0].title, "Initialization Required");
        EXPECT_EQ(script.Asked()[0].style, 49);
        EXPECT_FALSE(gConnected);
        EXPECT_EQ(logger_->Counters(0x06).received, 0);
    }
    // OK: the flow logger's image, our id and the clock.
    MessageBoxScript script;
    script.Answer(msgbox::kOk);
    ClickConnect("COM9");
    ASSERT_TRUE(gConnected);
    EXPECT_EQ(script.Asked().size(), 1u);
    const std::vector<uint8_t> id = logger_->ReadMemory(0, 8);
    EXPECT_EQ(std::string(id.begin(), id.end()), "TL2 1012");
    NumAnalogChannels = 3;
    NumDigitalChannels = 1;
    SetDefaultSettings();
    std::vector<uint8_t> image;
    ASSERT_TRUE(EncodeSettings(image));
    for (const SettingsBlock& b : flow::kFlowSettingsBlocks)
        EXPECT_EQ(logger_->ReadMemory(b.address, b.count),
                  std::vector<uint8_t>(image.begin() + b.imageOffset, image.begin() + b.imageOffset + b.count))
            << b.address;
    EXPECT_EQ(logger_->Counters(0x01).received, 1);
    EXPECT_EQ(Text(Window().lblUnits[0]), "Feet");
}

TEST_F(FlowWindowTest, ForcedInitialisationAndItsFailure) {
    StartLogger(FlowLogger());
    PrepareInEmulator();
    // -i asks even for a prepared logger; the flash initialisation that
    // never reports done fails the preparation.
    ASSERT_TRUE(logger_->AddFaults("nodone@06"));
    MessageBoxScript script;
    script.Answer(msgbox::kOk).Answer(msgbox::kOk);
    StartWindow("COM9", "-i");
    ASSERT_EQ(script.Asked().size(), 2u);
    EXPECT_EQ(script.Asked()[0].title, "Initialization Required");
    EXPECT_EQ(script.Asked()[1].title, "Initialization Error");
    EXPECT_EQ(script.Asked()[1].prompt, "Initialization Error: unable to correctly initialize the flash memory.");
    EXPECT_FALSE(gConnected);
    EXPECT_FALSE(gBusy);
    EXPECT_FALSE(MSComm1().port.IsOpen());
    // No settings were programmed after the failed step.
    EXPECT_EQ(logger_->Counters(0x07).received, 0);
}

TEST_F(FlowWindowTest, ConnectDialogUsesTheFlowTextsAndPlainBoxes) {
    {
        std::string direct, caption;
        DialogAnswer<frmConnect> look([&](frmConnect& d) {
            direct = d.optDirect()->text().toStdString();
            caption = d.windowTitle().toStdString();
            d.optDirect()->setChecked(true);
            d.cmbPort1()->setCurrentIndex(0); // COM1: no such port here
            d.cmdConnect()->click();
        });
        ::setenv("TAVIMO_COMPORTS", ("COM1=" + Path("nothing")).c_str(), 1);
        MessageBoxScript script;
        script.Answer(msgbox::kOk);
        Window().Form_Load("");
        ASSERT_TRUE(PumpUntil([&] { return look.Count() > 0 && !Window().HandlerRunning(); }, kLong));
        EXPECT_EQ(direct, "Direct ");
        EXPECT_EQ(caption, "Connect");
        ASSERT_EQ(script.Asked().size(), 1u);
        EXPECT_EQ(script.Asked()[0].title, "Connect Error");
        EXPECT_EQ(script.Asked()[0].prompt,
                  "Error opening port.  If this port exists, it \r\nmay be in use by another application.");
        EXPECT_EQ(script.Asked()[0].captions, (std::vector<std::string>{"OK"}));
        EXPECT_FALSE(gConnected);
    }

    // A modem whose command file is missing: the flow build's title.
    StartLogger(FlowLogger());
    DialogAnswer<frmConnect> modem([&](frmConnect& d) {
        d.optModem()->setChecked(true);
        for (int i = 0; i < d.cmbPort2()->count(); ++i)
            if (d.cmbPort2()->itemText(i).startsWith(QStringLiteral("COM9"))) d.cmbPort2()->setCurrentIndex(i);
        d.cmbNumber()->setEditText(QStringLiteral("5551234"));
        d.chkInitFile()->setChecked(true);
        d.txtConfiguration()->setText(QString::fromStdString(Path("missing.txt")));
        d.cmdConnect()->click();
    });
    MessageBoxScript modemScript;
    modemScript.Answer(msgbox::kOk);
    Window().cmdConnect_Click();
    ASSERT_TRUE(PumpUntil([&] { return modem.Count() > 0 && !Window().HandlerRunning(); }, kLong));
    ASSERT_EQ(modemScript.Asked().size(), 1u);
    EXPECT_EQ(modemScript.Asked()[0].title, "Modem Initialization");
    EXPECT_EQ(modemScript.Asked()[0].prompt, "Error: cannot open modem command file");
    EXPECT_EQ(modemScript.Asked()[0].style, 16);
    EXPECT_FALSE(gConnected);
    EXPECT_FALSE(MSComm1().port.IsOpen());
    gUseModem = false;
}

TEST_F(FlowWindowTest, TheConnectDialogHidesForTheDiallerAndStaysHiddenUntilItCloses) {
    StartLogger(FlowLogger());
    PrepareInEmulator();
    emu::ModemOptions mo;
    mo.linkPath = Path("modem");
    mo.loggerPath = logger_->SlavePath();
    mo.connectDelay = 50ms;
    emu::ModemEmulator modem(mo);
    std::string error;
    ASSERT_TRUE(modem.Start(&error)) << error;
    ::setenv("TAVIMO_COMPORTS", ("COM9=" + Path("logger") + ",COM10=" + Path("modem")).c_str(), 1);
    // The dialog of the start-up is cancelled. A reply time-out of a second
    // over the modem: a wait ends the moment its bytes are there, so a long
    // one costs nothing but room for a slow machine.
    StartWindow("", "-w 50");
    ASSERT_EQ(gModemTimeout, 50);

    // Any connect dialog of the program, shown or hidden.
    auto connectDialog = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<frmConnect*>(w)) return d;
        return static_cast<frmConnect*>(nullptr);
    };
    struct Case {
        const char* name;
        const char* loggerFaults; // after the modem connected
        bool closeDialler;        // the dialler's close box
        const char* message;      // "" none
        const char* title;
    };
    const std::vector<Case> cases = {
        {"connected", "", false, "", ""},
        {"logger answering wrongly", "badwake*,badack*", false,
         "Error: unable to establish communication with logger.", "Connect Error"},
        {"dialler closed", "", true, "Unable to communicate with a modem on this port at selected rate.",
         "Modem Initialization"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logger_->ClearFaults();
        if (*c.loggerFaults) {
            ASSERT_TRUE(logger_->AddFaults(c.loggerFaults));
        }
        DialogAnswer<frmConnect> dial([](frmConnect& d) {
            d.optModem()->setChecked(true);
            for (int i = 0; i < d.cmbPort2()->count(); ++i)
                if (d.cmbPort2()->itemText(i).startsWith(QStringLiteral("COM10 "))) d.cmbPort2()->setCurrentIndex(i);
            d.cmbNumber()->setEditText(QStringLiteral("555.1234"));
            d.chkInitFile()->setChecked(false);
            d.cmdConnect()->click();
        });
        // Seen while the dialler is open: the connect dialog loaded but
        // hidden. The modem acknowledges nothing until then, so the dialler
        // stays open however slowly the test looks.
        ASSERT_TRUE(modem.AddFaults("nook*"));
        bool dialogLoaded = false, dialogShown = true;
        DialogAnswer<frmModem> dialler([&](frmModem& m) {
            dialogLoaded = connectDialog() != nullptr;
            dialogShown = FindVisible<frmConnect>() != nullptr;
            modem.ClearFaults();
            if (c.closeDialler) m.close();
        });
        // Seen as the message is asked: the same.
        bool loadedAtMessage = false, shownAtMessage = true;
        MessageBoxScript script;
        script.Answer(msgbox::kOk).OnAsk([&](const AskedMessage&) {
            loadedAtMessage = connectDialog() != nullptr;
            shownAtMessage = FindVisible<frmConnect>() != nullptr;
        });
        const size_t before = modem.Commands().size();
        Window().cmdConnect_Click();
        ASSERT_TRUE(PumpUntil([&] { return !Window().HandlerRunning(); }, kLong));
        EXPECT_EQ(dial.Count(), 1);
        ASSERT_EQ(dialler.Count(), 1);
        EXPECT_TRUE(dialogLoaded);
        EXPECT_FALSE(dialogShown);
        EXPECT_EQ(connectDialog(), nullptr); // unloaded at the end
        if (*c.message) {
            ASSERT_EQ(script.Asked().size(), 1u);
            EXPECT_EQ(script.Asked()[0].prompt, c.message);
            EXPECT_EQ(script.Asked()[0].title, c.title);
            EXPECT_TRUE(loadedAtMessage);
            EXPECT_FALSE(shownAtMessage);
            EXPECT_FALSE(gConnected);
            EXPECT_FALSE(MSComm1().port.IsOpen());
        } else {
            EXPECT_TRUE(script.Asked().empty());
            EXPECT_TRUE(gConnected);
            const auto commands = modem.Commands();
            ASSERT_GT(commands.size(), before);
            EXPECT_EQ(commands.back(), "ATDT555.1234");
            EXPECT_EQ(ModemNumber[0], "555.1234");
            // Disconnect for the next case.
            Window().cmdConnect_Click();
            ASSERT_TRUE(PumpUntil([&] { return !Window().HandlerRunning(); }, kLong));
            EXPECT_FALSE(gConnected);
        }
    }
    gUseModem = false;
    modem.Stop();
}

// ---- Commands ----

TEST_F(FlowWindowTest, CommandsAndTheirQuestions) {
    StartLogger(FlowLogger(5));
    PrepareInEmulator();
    StartWindow("COM9");
    ASSERT_TRUE(gConnected);
    frmFlowMain& w = Window();
    {
        MessageBoxScript script;
        script.Answer(msgbox::kOk);
        w.mnuFirmwareVersion->trigger();
        ASSERT_EQ(script.Asked().size(), 1u);
        EXPECT_EQ(script.Asked()[0].prompt, "Logger firmware version = 23");
        EXPECT_EQ(script.Asked()[0].title, "Firmware Version");
        EXPECT_EQ(script.Asked()[0].style, 0);
    }
    {
        // While sampling continuously, Clear History asks nothing.
        w.chkSampleContinuously->setChecked(true);
        Ticks(1);
        ASSERT_TRUE(gSampleContinuously);
        MessageBoxScript script;
        w.cmdClearMemory_Click();
        EXPECT_TRUE(script.Asked().empty());
        EXPECT_FALSE(w.cmdConnect->isEnabled());
        w.chkSampleContinuously->setChecked(false);
        ASSERT_TRUE(PumpUntil([&] { return !w.HandlerRunning() && !gBusy; }, kLong));
        Ticks(2);
        EXPECT_FALSE(gSampleContinuously);
        EXPECT_TRUE(w.cmdConnect->isEnabled());
    }
}

TEST_F(FlowWindowTest, SetupOpensTheFlowSetupEditorAndReadsTheSettingsAfterIt) {
    StartWithSetupEditor();
    ASSERT_TRUE(gConnected);
    frmFlowMain& w = Window();
    EXPECT_TRUE(w.cmdSetup->isVisible());
    ASSERT_TRUE(w.cmdSetup->isEnabled());
    std::string caption, name;
    bool busyWhileOpen = true;
    DialogAnswer<frmSetup> editor([&](frmSetup& e) {
        caption = e.windowTitle().toStdString();
        name = e.txtName->text().toStdString();
        busyWhileOpen = gBusy;
        // A new name programmed into the logger, then back to the main window.
        e.txtName->setText(QStringLiteral("Dam"));
        e.cmdOK_Click();
        e.cmdCancel_Click();
    });
    MessageBoxScript script;
    script.Answer(msgbox::kYes); // program the settings
    script.Answer(msgbox::kNo);  // no setup file
    w.cmdSetup->click();
    ASSERT_TRUE(PumpUntil([&] { return !w.HandlerRunning(); }, kLong));
    Ticks(1);
    ASSERT_EQ(editor.Count(), 1);
    EXPECT_EQ(caption, "Tavimo Flow Monitor Setup");
    EXPECT_EQ(name, "Creek");
    EXPECT_FALSE(busyWhileOpen); // the editor's own commands may run
    EXPECT_FALSE(gBusy);
    // The settings read back after the editor closed.
    std::vector<std::string> titles;
    for (const auto& a : script.Asked()) titles.push_back(a.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Program Settings", "Data Has Changed"}));
    EXPECT_EQ(Text(w.lblLoggerName), "Dam");
    EXPECT_EQ(Text(w.lblFlowMode), " Manning's Equation");
}

TEST_F(FlowWindowTest, ACancelledSetupWhoseReadBackFailsKeepsWhatTheLoggerSent) {
    StartWithSetupEditor();
    ASSERT_TRUE(gConnected);
    frmFlowMain& w = Window();
    // The settings as read when connecting.
    std::vector<uint8_t> sent;
    ASSERT_TRUE(EncodeSettings(sent));
    DialogAnswer<frmSetup> editor([&](frmSetup& e) {
        // A new name and no flow, never programmed; then the line drops.
        e.txtName->setText(QStringLiteral("Dam"));
        dynamic_cast<flow::FlowSetupTab&>(*e.BuildTab()).optNoFlow->setChecked(true);
        ASSERT_TRUE(logger_->AddFaults("noack*"));
        e.cmdCancel_Click();
    });
    MessageBoxScript script;
    testsupport::AnswerLeavingUnprogrammed(script);
    w.cmdSetup->click();
    ASSERT_TRUE(PumpUntil([&] { return !w.HandlerRunning(); }, kLong));
    Ticks(1);
    ASSERT_EQ(editor.Count(), 1);
    // Not saved, not programmed, and the failed read.
    EXPECT_TRUE(testsupport::LastAskedIsSettingsNotRead(script, 3));
    EXPECT_FALSE(gBusy);
    EXPECT_EQ(LoggerName, "Creek");
    std::vector<uint8_t> now;
    ASSERT_TRUE(EncodeSettings(now));
    EXPECT_EQ(now, sent);
    EXPECT_EQ(Text(w.lblLoggerName), "Creek");
    EXPECT_EQ(Text(w.lblFlowMode), " Manning's Equation");
    EXPECT_EQ(logger_->Counters(0x07).received, 0);
}

TEST_F(FlowWindowTest, ClosingSavesTheFlowBuildsSettings) {
    StartWindow("");
    DirectBaud = "19200";
    ModemNumber[0] = "5551234";
    Window().close();
    ASSERT_TRUE(Window().ShutDownDone());
    EXPECT_EQ(platform::GetSetting("Tavimo Logger", "Configuration", "DirectBaud"), "19200");
    EXPECT_EQ(platform::GetSetting("Tavimo Logger", "Configuration", "ModemNumber0"), "5551234");
    EXPECT_EQ(platform::GetSetting("Tavimo Logger", "Configuration", "UseModemInit"), "0");
    EXPECT_TRUE(platform::FindSetting("Tavimo Logger", "Configuration", "LastFile3").has_value());
    // The flow build has no history options.
    EXPECT_FALSE(platform::FindSetting("Tavimo Logger", "Configuration", "CSVDateTimeSingleColumn").has_value());
}

// ---- History ----

// Okay once the download has ended (a short history may have ended before
// the dialog is first seen).
class DownloadOkay : public DialogAnswer<frmFlowGetHistoryData> {
public:
    DownloadOkay()
        : DialogAnswer<frmFlowGetHistoryData>([this](frmFlowGetHistoryData& d) {
              auto* poll = new QTimer(&d);
              QObject::connect(poll, &QTimer::timeout, &d, [this, &d] {
                  if (d.Download().End() == DownloadEnd::None || !d.cmdOkay->isEnabled()) return;
                  completion = d.lblGetHistoryData->text().toStdString();
                  d.cmdOkay->click();
              });
              poll->start(2);
          }) {}
    std::string completion;
};

TEST_F(FlowWindowTest, HistoryDownloadViewerAndFlowExport) {
    StartLogger(FlowLogger(30));
    PrepareInEmulator();
    StartWindow("COM9");
    ASSERT_TRUE(gConnected);
    DownloadOkay download;
    std::vector<std::string> headers;
    std::string records;
    const std::string csvPath = Path("export.csv");
    DialogAnswer<frmFlowHistory> viewer([&](frmFlowHistory& v) {
        HistoryListModel* m = v.Model();
        for (int c = 0; c < m->columnCount(); ++c)
            headers.push_back(m->headerData(c, Qt::Horizontal).toString().toStdString());
        records = v.lblNumRecords->text().toStdString();
        v.ExportStampSource = [] { return MakeExportStamp(2026, 12, 10, 14, 5, 0); };
        v.ChooseExportFile = [&] { return QString::fromStdString(csvPath); };
        v.cmdSave->click();
        // The chart: a line for each column, flow and velocity too.
        EXPECT_EQ(testsupport::ExpectPlotShowsTheList(v), 6u);
        v.cmdOK->click();
    });
    Window().cmdGetHistoryData_Click();
    ASSERT_EQ(viewer.Count(), 1);
    EXPECT_EQ(download.completion, "Upload complete: 30 records uploaded.");
    EXPECT_EQ(records, "30");
    EXPECT_EQ(headers, (std::vector<std::string>{"Date / Time", "Feet", "Temp C", "Volts", "Pulses", "Flow (CFS)",
                                                 "Vel (FPS)"}));
    // The export byte for byte (TAVIMO_UPDATE_GOLDEN=1 writes it anew). Its
    // rows were checked by hand: 0.80 ft in the 1 ft pipe gives 4.80 ft/s
    // and 3.23 cfs, a level above the crown the full pipe's 3.31 cfs.
    ExpectGolden(csvPath, "flow_history.csv");
    // The record count and clock are read again afterwards.
    EXPECT_EQ(gRecordCount, 30);
    EXPECT_FALSE(gBusy);
}

TEST_F(FlowWindowTest, ALostRequestAcknowledgementOrReplyGivesEveryRecordOnce) {
    StartLogger(FlowLogger(200));
    PrepareInEmulator();
    StartWindow("COM9");
    ASSERT_TRUE(gConnected);
    // Only the injected faults fail, not a slow reply.
    struct KeepTimeout {
        int ticks = gCommTimeout;
        ~KeepTimeout() { gCommTimeout = ticks; }
    } keep;
    gCommTimeout = 100;
    // The pages are read by address: the faults hit the third read.
    for (const char* fault : {"noack@08#3", "lostack@08#3", "badcrc@08#3"}) {
        SCOPED_TRACE(fault);
        logger_->ClearFaults();
        ASSERT_TRUE(logger_->AddFaults(fault));
        DownloadOkay download;
        std::string viewed;
        DialogAnswer<frmFlowHistory> viewer([&](frmFlowHistory& v) {
            viewed = v.lblNumRecords->text().toStdString();
            v.cmdOK->click();
        });
        Window().cmdGetHistoryData_Click();
        EXPECT_EQ(download.completion, "Upload complete: 200 records uploaded.");
        EXPECT_EQ(viewed, "200");
        EXPECT_TRUE(testsupport::HistoryHoldsLoggerRecords(*logger_, 4));
        EXPECT_FALSE(gBusy);
    }
}

TEST_F(FlowWindowTest, PackedExportDropsRepeatedRecords) {
    // Records held from an earlier download: channel 1 at 0.5 ft twice,
    // then 0.6 ft, then 0.6 ft again with another temperature, then twice
    // the same; the pulse channel off. Flow and velocity follow channel 1.
    StartLogger(FlowLogger());
    PrepareInEmulator([] { DigitalEnable[0] = 0; });
    StartWindow("COM9");
    ASSERT_TRUE(gConnected);
    const int raws[][3] = {{5000, 30000, 40000}, {5000, 30000, 40000}, {6000, 30000, 40000},
                           {6000, 31000, 40000}, {6000, 31000, 40000}, {6000, 31000, 40000}};
    gHistoryCount = 0;
    for (const auto& r : raws) {
        DataPoint& p = gHistory[static_cast<size_t>(gHistoryCount)];
        p = DataPoint{};
        p.TimeText = "12/10/26 14:" + std::to_string(10 + gHistoryCount) + ":00";
        for (int c = 0; c < 3; ++c) p.Value[static_cast<size_t>(c)] = r[c];
        p.Value[3] = 4;
        ++gHistoryCount;
    }
    MessageBoxScript script;
    script.Answer(msgbox::kNo).Answer(msgbox::kYes);
    frmFlowHistory v(&Window());
    EXPECT_EQ(v.lblNumRecords->text().toStdString(), "6");
    v.cmdPack->click(); // No: nothing changes
    EXPECT_EQ(v.Model()->Rows(), 6);
    v.cmdPack->click();
    ASSERT_EQ(script.Asked().size(), 2u);
    EXPECT_EQ(script.Asked()[1].title, "Pack History Data");
    EXPECT_EQ(script.Asked()[1].style, 68);
    EXPECT_EQ(script.Asked()[1].prompt,
              "This operation will remove each record from the displayed data that has identical\r\n"
              "measurements compared with the previous record. \r\n\r\n"
              "Note that this will not change the history data in the logger.\r\n\r\n"
              "Select YES to proceed.");
    EXPECT_EQ(v.Model()->Rows(), 3);
    EXPECT_EQ(v.lblNumRecords->text().toStdString(), "3");
    const std::string path = Path("packed.csv");
    v.ExportStampSource = [] { return MakeExportStamp(2026, 12, 10, 14, 5, 0); };
    v.ChooseExportFile = [&] { return QString::fromStdString(path); };
    v.cmdSave_Click();
    EXPECT_EQ(v.LastExportResult(), CsvResult::Ok);
    ExpectGolden(path, "flow_packed.csv");

    // A file that cannot be written is reported; a cancelled dialog is not.
    MessageBoxScript failure;
    failure.Answer(msgbox::kOk);
    v.ChooseExportFile = [&] { return QString::fromStdString(Path("no-such-folder/x.csv")); };
    v.cmdSave_Click();
    ASSERT_EQ(failure.Asked().size(), 1u);
    EXPECT_EQ(failure.Asked()[0].prompt, "Error: file was not saved correctly.\r\n\r\n" + Path("no-such-folder/x.csv") +
                                             "\r\n\r\nReason: No such file or directory.");
    v.ChooseExportFile = [] { return QString(); };
    v.cmdSave_Click();
    EXPECT_TRUE(v.LastExportCancelled());
    EXPECT_EQ(failure.Asked().size(), 1u);
    v.cmdOK_Click();
}

TEST_F(FlowWindowTest, ExportLineOneNamesTheFlowDevice) {
    // The first line by flow mode, with the frame's captions as shown.
    StartLogger(FlowLogger(3));
    PrepareInEmulator([] {
        flow::LevelOffset = 1;
        flow::LevelOffsetType = flow::kFeet;
        flow::ManningsS = 0.5;
        flow::ManningsSType = 0;
    });
    StartWindow("COM9");
    ASSERT_TRUE(gConnected);
    EXPECT_EQ(flow::ExportFlowParameters(), ",Offset= 1 Foot,Mannings,Roughness= 0.014,Slope= 0.5,Diameter= 1 Foot");
    flow::FlowMode = flow::kWeir;
    flow::DeviceName = "V-Notch 90";
    flow::UpdateFlowModeDisplay();
    EXPECT_EQ(flow::ExportFlowParameters(), ",Offset= 1 Foot,Weir=V-Notch 90");
    flow::FlowMode = flow::kNoFlow;
    EXPECT_EQ(flow::ExportFlowParameters(), "");
    EXPECT_EQ(flow::HistoryFileName(2026, 12, 10, 9, 5), "2026-12-10-0905.csv");
    EXPECT_EQ(flow::HistoryFileName(2027, 1, 2, 23, 59), "2027-01-02-2359.csv");
}

TEST_F(FlowWindowTest, StoppedOrShortDownloadShowsWhatArrivedAndAFailedOneNothing) {
    StartLogger(FlowLogger(100));
    PrepareInEmulator();
    StartWindow("COM9");
    ASSERT_TRUE(gConnected);
    // Get History Data with OK to its message: the message and the rows
    // viewed (-1: no viewer).
    struct Outcome {
        std::vector<AskedMessage> asked;
        int viewed = -1;
    };
    auto getHistory = [&] {
        Outcome o;
        DialogAnswer<frmFlowHistory> viewer([&](frmFlowHistory& v) {
            o.viewed = v.Model()->Rows();
            v.cmdOK->click();
        });
        MessageBoxScript script;
        script.Answer(msgbox::kOk);
        Window().cmdGetHistoryData_Click();
        o.asked = script.Asked();
        return o;
    };
    {
        // The faults are the 0D rule's: the logger refuses reads by address
        // (badack@08*), so that the pages are read by 0D.
        // Stop while the second page is awaited, whose acknowledgement
        // comes too late (seconds after the wait for it has ended, however
        // busy the machine): the download ends after that failed exchange
        // and its pause, and the first page is viewed.
        ASSERT_TRUE(logger_->AddFaults("lateack=5s@0D#2*,badack@08*"));
        DialogAnswer<frmFlowGetHistoryData> stop([](frmFlowGetHistoryData& d) {
            auto* poll = new QTimer(&d);
            QObject::connect(poll, &QTimer::timeout, &d, [&d, poll] {
                if (gHistoryCount < 20) return;
                poll->stop();
                d.cmdCancel->click();
            });
            poll->start(2);
        });
        const Outcome o = getHistory();
        ASSERT_EQ(o.asked.size(), 1u);
        EXPECT_EQ(o.asked[0].title, "Get History Data");
        EXPECT_EQ(o.asked[0].style, 64);
        // Three analog and one pulse channel: 20 records a page.
        EXPECT_EQ(o.asked[0].prompt, "Retrieval cancelled by user. Received 20 records of 100 records.");
        EXPECT_EQ(o.viewed, 20);
    }
    {
        // A page that claims more than fits ends the download with an
        // error; the records before it are not viewed.
        logger_->ClearFaults();
        ASSERT_TRUE(testsupport::WaitForQuietLink(*logger_)); // the late acknowledgements go by
        MSComm1().port.DiscardInput();
        ASSERT_TRUE(logger_->AddFaults("overfull@0D#2,badack@08*"));
        DownloadOkay download;
        const Outcome o = getHistory();
        ASSERT_EQ(o.asked.size(), 1u);
        EXPECT_EQ(o.asked[0].style, 16);
        EXPECT_EQ(o.asked[0].prompt, "Error during retrieval. Received 20 records of 100 records.");
        EXPECT_EQ(o.viewed, -1);
        EXPECT_FALSE(gBusy);
    }
    {
        // The logger ends its history before the status count: the error
        // message, and the records that came are viewed.
        logger_->ClearFaults();
        ASSERT_TRUE(logger_->AddFaults("emptypage@0D#3,badack@08*"));
        const Outcome o = getHistory();
        ASSERT_EQ(o.asked.size(), 1u);
        EXPECT_EQ(o.asked[0].style, 16);
        EXPECT_EQ(o.asked[0].prompt, "Error during retrieval. Received 40 records of 100 records.");
        EXPECT_EQ(o.viewed, 40);
        EXPECT_FALSE(gBusy);
    }
}

} // namespace
