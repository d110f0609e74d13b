// TavimoLoggerII's main window end to end: the general build's caption and
// help, and a relay logger's indicators, against the logger emulator.
// Message boxes are answered from a script; ticks are shortened.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "builds/general/GeneralWindows.h"
#include "emulators/lib/LoggerEmulator.h"
#include "logger/Comm.h"
#include "logger/Connect.h"
#include "logger/History.h"
#include "logger/LiveReadings.h"
#include "logger/Localize.h"
#include "logger/Main.h"
#include "logger/Relay.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "logger/windows/CMessage.h"
#include "logger_app/logic/MainState.h"
#include "logger_app/frmAbout.h"
#include "logger_app/frmGetHistoryData.h"
#include "logger_app/frmHistory.h"
#include "tests/support/HistoryChartCheck.h"
#include "logger_app/frmMain.h"
#include "logger_app/frmSetup.h"
#include "platform/Help.h"
#include "platform/LocaleInfo.h"
#include "platform/Ticks.h"
#include "tests/support/EmulatedWindowTest.h"
#include "tests/support/MainWindowDriver.h"
#include "tests/support/SetupReadBack.h"

namespace general_window_test {

using namespace std::chrono_literals;
using testsupport::ConnectAnswer;
using testsupport::DialogAnswer;
using testsupport::PumpUntil;

namespace {

constexpr auto kLong = 20s; // a bound for what normally takes well under a second

// Channel 2 with the default range 0..100 % at raw 0..65535 and two
// decimals: the raw count that shows a given relay code value.
int RawShowing(double value) { return static_cast<int>(std::nearbyint(value / 100.0 * 65535.0)); }

QColor Colour(uint32_t bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>(bgr >> 8 & 0xFF), static_cast<int>(bgr >> 16 & 0xFF));
}

class GeneralWindowTest : public testsupport::EmulatedWindowTest<frmMain> {
protected:
    GeneralWindowTest() : EmulatedWindowTest(platform::LocaleFacts{9, "M/d/yyyy", true}) {}

    void SetUp() override {
        EmulatedWindowTest::SetUp();
        gRelayBox = false;
        gDeviceType = 0;
    }

    void TearDown() override {
        EmulatedWindowTest::TearDown();
        gRelayBox = false;
        gDeviceType = 0;
    }

    static emu::LoggerOptions Relay(long records = 0) {
        emu::LoggerOptions opt;
        opt.analog = 3;
        opt.pulse = 1;
        opt.relay = true;
        opt.records = records;
        return opt;
    }

    // Our id and the general build's default settings in the logger.
    void PrepareInEmulator() {
        const std::string id = "TL2 1012";
        logger_->WriteMemory(0, std::span(reinterpret_cast<const uint8_t*>(id.data()), id.size()));
        const auto opt = logger_->Options();
        NumAnalogChannels = static_cast<uint8_t>(opt.analog);
        NumDigitalChannels = static_cast<uint8_t>(opt.pulse);
        SetDefaultSettings();
        std::vector<uint8_t> image;
        ASSERT_TRUE(EncodeSettings(image));
        ASSERT_EQ(image.size(), 290u);
        logger_->WriteMemory(8, std::span(image).subspan(0, 242));
        logger_->WriteMemory(256, std::span(image).subspan(242, 48));
    }

    frmMain& Window() {
        if (!window_) window_ = std::make_unique<frmMain>(general::MainWindowBuild({1, 0, 12}));
        return *window_;
    }

    void StartWindow(const std::string& port, const std::string& commandLine = "") {
        ConnectAnswer answer(port);
        Window().Form_Load(commandLine);
        ASSERT_TRUE(PumpUntil([&] { return answer.Count() > 0 && !Window().HandlerRunning(); }, kLong));
    }

    // Connect (or disconnect) with the button, the dialog answered with port.
    void ClickConnect(const std::string& port) {
        ConnectAnswer answer(port);
        Window().cmdConnect_Click();
        ASSERT_TRUE(PumpUntil([&] { return !Window().HandlerRunning(); }, kLong));
    }

    std::string Text(QLabel* l) const { return l->text().toStdString(); }

    // The four state texts as the window shows them.
    std::vector<std::string> States() {
        std::vector<std::string> s;
        for (QLabel* l : Window().lblRelayState) s.push_back(Text(l));
        return s;
    }

    void ExpectRelaysShown(bool shown) {
        frmMain& w = Window();
        for (int i = 0; i < 4; ++i) EXPECT_EQ(w.pctRelay[i]->isVisible(), shown) << "relay " << i;
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(w.fraMeter[i]->isVisible()) << "meter " << i;
        for (int i = 3; i < 8; ++i) EXPECT_EQ(w.fraMeter[i]->isVisible(), !shown) << "meter " << i;
    }

};

TEST_F(GeneralWindowTest, CaptionIsTheDesignedOneWithTheVersionInEveryLanguage) {
    // An oxygen help file beside the program is not looked for.
    const QString folder = QCoreApplication::applicationDirPath();
    const QString doHelp = folder + QStringLiteral("/TavimoDOHelp.chm");
    {
        QFile file(doHelp);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("help");
    }
    StartWindow("", "-l7");
    frmMain& w = Window();
    EXPECT_EQ(w.windowTitle().toStdString(), "Tavimo Logger v1.0.12");
    EXPECT_FALSE(w.mnuLaunchDOHelp->isVisible());
    EXPECT_TRUE(gDOHelpFile.empty());
    QFile::remove(doHelp);
    // No relay indicators at start-up.
    ExpectRelaysShown(false);

    std::string version;
    DialogAnswer<frmAbout> about([&](frmAbout& a) {
        version = a.lblVersion->text().toStdString();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&a, &esc);
    });
    w.mnuAbout->trigger();
    EXPECT_EQ(about.Count(), 1);
    EXPECT_EQ(version, "Tavimo Logger v1.0.12");
}

TEST_F(GeneralWindowTest, PreparingAnErasedLoggerWritesTheGeneralImageOnly) {
    StartLogger(Relay());
    MessageBoxScript script;
    script.Answer(msgbox::kOk); // "the flash memory has not been programmed"
    StartWindow("COM9");
    ASSERT_TRUE(gConnected);
    EXPECT_EQ(script.Asked().size(), 1u);
    NumAnalogChannels = 3;
    NumDigitalChannels = 1;
    SetDefaultSettings();
    std::vector<uint8_t> image;
    ASSERT_TRUE(EncodeSettings(image));
    EXPECT_EQ(logger_->ReadMemory(8, 242), std::vector<uint8_t>(image.begin(), image.begin() + 242));
    EXPECT_EQ(logger_->ReadMemory(256, 48), std::vector<uint8_t>(image.begin() + 242, image.end()));
    // The oxygen block's addresses stay erased.
    EXPECT_EQ(logger_->ReadMemory(768, 25), std::vector<uint8_t>(25, 0xFF));
}

TEST_F(GeneralWindowTest, ACancelledSetupWhoseReadBackFailsKeepsWhatTheLoggerSent) {
    StartLogger(Relay());
    PrepareInEmulator();
    Window().SetSetupEditor([](QWidget* owner) { RunSetupEditor(owner, general::SetupEditorBuildOf({1, 0, 12})); });
    StartWindow("COM9");
    ASSERT_TRUE(gConnected);
    const std::string name = LoggerName;
    std::vector<uint8_t> sent; // the settings as read when connecting
    ASSERT_TRUE(EncodeSettings(sent));
    const std::string units = Text(Window().lblUnits[0]);
    DialogAnswer<frmSetup> editor([&](frmSetup& e) {
        // A new name and new units for channel 1, never programmed; then the
        // line drops.
        e.txtName->setText(QStringLiteral("Not programmed"));
        e.cmbEU[0]->setEditText(QStringLiteral("Feet"));
        ASSERT_TRUE(logger_->AddFaults("noack*"));
        e.cmdCancel->click();
    });
    MessageBoxScript script;
    testsupport::AnswerLeavingUnprogrammed(script);
    Window().cmdSetup_Click();
    ASSERT_EQ(editor.Count(), 1);
    // Not saved, not programmed, and the failed read.
    EXPECT_TRUE(testsupport::LastAskedIsSettingsNotRead(script, 3));
    EXPECT_FALSE(gBusy);
    EXPECT_EQ(LoggerName, name);
    std::vector<uint8_t> now;
    ASSERT_TRUE(EncodeSettings(now));
    EXPECT_EQ(now, sent);
    Window().Timer1_Timer();
    EXPECT_EQ(Text(Window().lblLoggerName), name);
    EXPECT_EQ(Text(Window().lblUnits[0]), units);
    EXPECT_EQ(logger_->Counters(0x07).received, 0);
}

TEST_F(GeneralWindowTest, RelayLoggerShowsItsRelaysInPlaceOfMeters4To8) {
    StartLogger(Relay());
    PrepareInEmulator();
    // Channel 2 shows 2.00: relay 1 Off, relays 2 to 4 On.
    logger_->SetSampleValues(std::vector<int>{1000, RawShowing(2.0), 1000, 0});
    StartWindow("COM9");
    ASSERT_TRUE(gConnected);
    frmMain& w = Window();
    ExpectRelaysShown(true);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Text(w.lblRelayNumber[i]), "Relay " + std::to_string(i + 1));
    EXPECT_EQ(Text(w.lblValue[1]), "2.00");
    EXPECT_EQ(States(), (std::vector<std::string>{"Off", "On", "On", "On"}));
    // Box and both labels take the state's colour.
    for (QWidget* c : std::initializer_list<QWidget*>{w.pctRelay[0], w.lblRelayNumber[0], w.lblRelayState[0]})
        EXPECT_EQ(c->palette().color(QPalette::Window), Colour(0x8080FF)) << c->objectName().toStdString();
    EXPECT_EQ(w.pctRelay[1]->palette().color(QPalette::Window), Colour(0x80FF80));

    // Get Sample decodes the next value: 4.05 is every relay on Pulse.
    logger_->SetSampleValues(std::vector<int>{1000, RawShowing(4.05), 1000, 0});
    w.cmdGetSettings_Click();
    EXPECT_EQ(Text(w.lblValue[1]), "4.05");
    EXPECT_EQ(States(), (std::vector<std::string>{"Pulse", "Pulse", "Pulse", "Pulse"}));
    EXPECT_EQ(w.lblRelayState[3]->palette().color(QPalette::Window), Colour(0x80FFFF));

    // A missing sample: unknown, in the button face colour.
    logger_->SetSampleValues(std::vector<int>{1000, RawShowing(5.0), 1000, 0});
    w.cmdGetSettings_Click();
    EXPECT_EQ(States(), (std::vector<std::string>{"Unknown", "Unknown", "Unknown", "Unknown"}));
    EXPECT_EQ(w.pctRelay[2]->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));

    // Disconnecting leaves the display as it is ...
    ClickConnect("");
    ASSERT_FALSE(gConnected);
    ExpectRelaysShown(true);
    // ... the next connection decides: an ordinary logger brings the meters back.
    logger_->SetRelay(false);
    ClickConnect("COM9");
    ASSERT_TRUE(gConnected);
    EXPECT_FALSE(gRelayBox);
    ExpectRelaysShown(false);
}

TEST_F(GeneralWindowTest, HistoryOfARelayLoggerHasFourRelayColumns) {
    StartLogger(Relay(20));
    PrepareInEmulator();
    StartWindow("COM9");
    ASSERT_TRUE(gConnected);
    std::vector<std::string> headers;
    std::vector<std::string> firstRow;
    // Okay once the download has ended; a short history may have ended
    // before the dialog is first seen here.
    DialogAnswer<frmGetHistoryData> download([](frmGetHistoryData& d) {
        auto* poll = new QTimer(&d);
        QObject::connect(poll, &QTimer::timeout, &d, [&d] {
            if (d.Download().End() != DownloadEnd::None && d.cmdOkay->isEnabled()) d.cmdOkay->click();
        });
        poll->start(2);
    });
    DialogAnswer<frmHistory> viewer([&](frmHistory& v) {
        HistoryListModel* m = v.Model();
        for (int c = 0; c < m->columnCount(); ++c)
            headers.push_back(m->headerData(c, Qt::Horizontal).toString().toStdString());
        if (m->rowCount() > 0) firstRow = m->CellTexts(0);
        // The chart: the channels' lines, none for the relay states.
        EXPECT_EQ(testsupport::ExpectPlotShowsTheList(v), 4u);
        v.cmdOK->click();
    });
    Window().cmdGetHistoryData_Click();
    ASSERT_EQ(viewer.Count(), 1);
    EXPECT_EQ(headers, (std::vector<std::string>{"Date / Time", "%", "%", "Volts", "Relay 1", "Relay 2", "Relay 3",
                                                 "Relay 4", "Pulses"}));
    // The relay cells decode channel 2's unrounded value of the record.
    ASSERT_EQ(firstRow.size(), 8u);
    std::array<double, 8> eng{};
    HistoryEngineeringValues(gHistory[0], eng);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(firstRow[static_cast<size_t>(3 + r)], RelayStateText(eng[1], r)) << r;
}

} // namespace

}  // namespace general_window_test
