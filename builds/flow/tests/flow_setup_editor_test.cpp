// TavimoFlowMonitor's setup editor driven offscreen against the logger
// emulator: it opens on the settings read from the logger, with the flow
// tab, channel 1's length units and the flume and weir lists of a folder;
// a device chosen there is programmed into the logger as the 458-byte
// image; the flow tab's fields, the flow table file, the calibration page,
// Initialize and setup files in the flow build's form. Message boxes are
// plain system boxes, answered from a script.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "builds/flow/FlowBuild.h"
#include "builds/flow/FlowSetup.h"
#include "builds/flow/FlowSetupTab.h"
#include "builds/flow/FlowState.h"
#include "logger/Comm.h"
#include "logger/Connect.h"
#include "logger/Localize.h"
#include "logger/Main.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "logger/tests/LoggerLink.h"
#include "logger/windows/CMessage.h"
#include "logger/windows/QtText.h"
#include "logger_app/logic/Calibration.h"
#include "logger_app/logic/MainState.h"
#include "logger_app/logic/SetupFile.h"
#include "logger_app/logic/UserSettings.h"
#include "logger_app/frmCalibrate.h"
#include "logger_app/frmSetup.h"
#include "platform/LocaleInfo.h"
#include "platform/UserFolders.h"
#include "tests/support/FieldInput.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LoggerExchanges.h"

namespace flow_setup_editor_test {

namespace {

using namespace flow;

using testsupport::HasFocus;
using testsupport::Key;
using testsupport::ReadFile;
using testsupport::TypeAndTab;
using testsupport::WriteFile;

std::vector<std::string> Items(const QComboBox* c) {
    std::vector<std::string> out;
    for (int i = 0; i < c->count(); ++i) out.push_back(S(c->itemText(i)));
    return out;
}

// "title: first line" of each box asked.
std::vector<std::string> Asked(const MessageBoxScript& script) {
    std::vector<std::string> out;
    for (const auto& a : script.Asked()) out.push_back(a.title + ": " + a.prompt.substr(0, a.prompt.find('\r')));
    return out;
}

// A flow logger (three analog channels, one pulse channel) on the emulator
// whose settings the Setup command has just read; flumes.lst and weirs.lst
// in a folder of their own.
class FlowSetupEditorTest : public testlink::LoggerLinkTest {
protected:
    FlowSetupEditorTest() : LoggerLinkTest(Options()) {}
    static emu::LoggerOptions Options() {
        emu::LoggerOptions o;
        o.analog = 3;
        o.pulse = 1;
        return o;
    }

    void SetUp() override {
        LoggerLinkTest::SetUp();
        platform::ForgetDialogFolders();
        platform::LocaleFacts f;
        f.decimalPoint = '.';
        f.use24Hour = true; // the flow build keeps its 12-hour alarm times
        platform::InjectLocale(f);
        Language = 0;
        gUse24Hour = true;
        gShowBaudRate = false; // the flow build shows its baud rates anyway
        gErrorTrapping = true;
        gSODSupported = true;
        gSampleContinuously = false;
        gConnected = true;
        NumAnalogChannels = 3;
        NumDigitalChannels = 1;
        LastFile = {"", "", "", ""};
        LastFilePath.clear();
        ASSERT_TRUE(lists_.isValid());
        WriteFile(S(lists_.filePath(QStringLiteral("flumes.lst"))),
                  "[PF1] \"Parshall 1 ft\" E 0 1.522 4\r\n"
                  "[PF3] \"Parshall 3 in\" E 0 1.547 0.992\r\n");
        WriteFile(S(lists_.filePath(QStringLiteral("weirs.lst"))), "[V90] \"V-notch 90\" E 0 2.48 2.49\r\n");
        LoadDeviceLists(S(lists_.path()));
        ASSERT_EQ(FlumeList.size(), 2u);
        ASSERT_EQ(WeirList.size(), 1u);
    }
    void TearDown() override {
        editor_.reset();
        SetSetupFileDialogHook({});
        SetFlowTableDialogHook({});
        SetCalibrationPageHook({});
        FlumeList.clear();
        WeirList.clear();
        gSelectedDevice = {};
        gConnected = false;
        gBusy = false;
        gUse24Hour = false;
        LoggerLinkTest::TearDown();
    }

    // Programs settings into the logger and reads them back as the Setup
    // command does before it opens the editor.
    void StoreInLogger(const std::function<void()>& edit) {
        ::SetDefaultSettings();
        LoggerName = "Mill Creek";
        edit();
        ASSERT_TRUE(::ProgramSettings());
        ::SetDefaultSettings();
        LoggerName.clear();
        ::ReadSettings();
        ASSERT_EQ(LoggerName, "Mill Creek");
        gBusy = true;
        logger_.ResetCounters();
    }

    frmSetup& Open() {
        editor_ = std::make_unique<frmSetup>(SetupEditorBuildOf({2, 0, 3}));
        editor_->show();
        editor_->activateWindow();
        QApplication::processEvents();
        return *editor_;
    }
    FlowSetupTab& Tab() { return *dynamic_cast<FlowSetupTab*>(editor_->BuildTab()); }

    void ShowTab(int t) {
        editor_->TabStrip->setCurrentIndex(t);
        QApplication::processEvents();
        ASSERT_EQ(editor_->CurrentTab(), t);
    }

    // The memory requests in short: "W first..last", "R address+count", or
    // the command code in hex.
    std::vector<std::string> Exchanges() const { return testsupport::Exchanges(logger_); }

    // The 458-byte image in the emulator's memory.
    std::vector<uint8_t> LoggerImage() const {
        return testsupport::ReadRanges(logger_, {{8, 242}, {256, 48}, {512, 168}});
    }

    QTemporaryDir lists_;
    std::unique_ptr<frmSetup> editor_;
};

TEST_F(FlowSetupEditorTest, OpensOnTheLoggersSettingsWithTheFlowTab) {
    StoreInLogger([] {
        FlowMode = kFlume;
        FlumeTag = "PF1";
        FlowUnits = kGpm;
        FlowTop = 250;
        LevelOffset = 1.5;
        ManningsN = 0.013;
        AlarmEnable[0] = 1;
        AlarmHour[0] = 15;
        AlarmMin[0] = 5;
        AlarmSec[0] = 0;
        AlarmHour[1] = 25; // no hour of a day: shown as stored
        AlarmMin[1] = 5;
        AlarmSec[1] = 7;
    });
    MessageBoxScript script;
    frmSetup& w = Open();
    EXPECT_FALSE(gBusy);
    EXPECT_TRUE(script.Asked().empty()) << Asked(script)[0];
    EXPECT_EQ(S(w.windowTitle()), "Tavimo Flow Monitor Setup");
    ASSERT_EQ(w.TabStrip->count(), 4);
    EXPECT_EQ(S(w.TabStrip->tabText(3)), "Flow Calculation");
    EXPECT_EQ(w.CurrentTab(), 2); // the General tab
    EXPECT_EQ(S(w.mnuExit->text()), "E&xit Back to Main Window");

    // Channel 1 is the level, channel 3 the supply voltage; columns 4 to 8
    // are empty and disabled.
    EXPECT_EQ(Items(w.cmbEU[0]), (std::vector<std::string>{"Feet", "Inches", "Meters", "cm"}));
    EXPECT_EQ(S(w.cmbEU[0]->currentText()), "Feet");
    EXPECT_EQ(w.cmbEU[1]->count(), 16);
    EXPECT_EQ(S(w.cmbEU[1]->currentText()), "Temp C");
    EXPECT_EQ(Items(w.cmbEU[2]), (std::vector<std::string>{"Volts"}));
    for (size_t i = 3; i < 8; ++i) {
        EXPECT_FALSE(w.fraSetup[i]->isEnabled()) << i;
        EXPECT_EQ(w.cmbEU[i], nullptr) << i;
    }
    EXPECT_EQ(S(w.Label[2]->text()), "High EU");
    EXPECT_EQ(S(w.Label[10]->text()), "Disp High");
    EXPECT_TRUE(w.fraPulse[0]->isEnabled());
    EXPECT_FALSE(w.fraPulse[1]->isEnabled());
    EXPECT_FALSE(w.txtPulseUnit[1]->isEnabled());

    // General: the name, the baud rates, a 12-hour alarm time.
    EXPECT_EQ(S(w.txtName->text()), "Mill Creek");
    EXPECT_FALSE(w.cmbBaud->isHidden());
    EXPECT_EQ(S(w.cmbBaud->itemText(1)), "Fixed 9600");
    EXPECT_EQ(S(w.txtAlarm[0]->text()), "3:05:00");
    EXPECT_EQ(S(w.cmbAlarm[0]->currentText()), "P.M.");
    EXPECT_FALSE(w.cmbAlarm[0]->isHidden());
    EXPECT_EQ(S(w.txtAlarm[1]->text()), "25:05:07");
    EXPECT_EQ(S(w.cmbAlarm[1]->currentText()), "A.M.");
    EXPECT_EQ(S(w.chkAlarm[0]->text()), "Use Alarm 1 To Specify Sampling Start Time");

    // The flow tab shows the flume as the logger holds it.
    ShowTab(3);
    FlowSetupTab& t = Tab();
    EXPECT_TRUE(t.isVisible());
    EXPECT_TRUE(t.optFlume->isChecked());
    EXPECT_EQ(Items(t.cmbFlume), (std::vector<std::string>{"- None -", "Parshall 1 ft", "Parshall 3 in"}));
    EXPECT_EQ(Items(t.cmbWeir), (std::vector<std::string>{"- None -", "V-notch 90"}));
    EXPECT_EQ(t.cmbFlume->currentIndex(), 1);
    EXPECT_EQ(t.cmbWeir->currentIndex(), 0);
    EXPECT_EQ(S(t.cmbFlowUnits->currentText()), "gpm - gallons per minute");
    EXPECT_EQ(S(t.txtFlowTop->text()), "250");
    EXPECT_EQ(S(t.txtOffset->text()), "1.5");
    EXPECT_EQ(S(t.cmbOffsetUnits->currentText()), "inches");
    EXPECT_EQ(S(t.cmbRoughness->currentText()), "0.013");
    EXPECT_EQ(S(t.cmbSlopeUnits->currentText()), "percent");
    EXPECT_TRUE(t.cmbFlume->isEnabled());
    EXPECT_FALSE(t.cmbWeir->isEnabled());
    EXPECT_FALSE(t.txtTableFile->isEnabled());
    EXPECT_FALSE(t.frmMannings->isEnabled());
    EXPECT_TRUE(t.txtFlowTop->isEnabled());

    // Nothing changed: leaving asks nothing.
    w.cmdCancel->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(script.Asked().empty());
    EXPECT_TRUE(gBusy); // for the Setup command's follow-up
    EXPECT_TRUE(logger_.Requests().empty());
}

TEST_F(FlowSetupEditorTest, EachFlowModeEnablesItsControls) {
    StoreInLogger([] {});
    Open();
    ShowTab(3);
    FlowSetupTab& t = Tab();
    EXPECT_TRUE(t.optMannings->isChecked()); // the flow defaults
    struct Case {
        QRadioButton* option;
        std::vector<QWidget*> enabled;
    };
    const std::vector<QWidget*> flow{t.cmbFlowUnits, t.txtFlowTop, t.txtOffset, t.cmbOffsetUnits};
    auto with = [&flow](std::vector<QWidget*> more) {
        more.insert(more.end(), flow.begin(), flow.end());
        return more;
    };
    const std::vector<QWidget*> all{t.cmbFlume,       t.cmbWeir,     t.txtTableFile,    t.cmdBrowse,   t.cmbFlowUnits,
                                    t.txtFlowTop,     t.txtOffset,   t.cmbOffsetUnits,  t.frmMannings, t.txtDiameter,
                                    t.cmbDiameterUnits, t.txtSlope,  t.cmbSlopeUnits,   t.cmbRoughness, t.cmbVelUnits,
                                    t.txtVelTop,      t.lblM[1],     t.lblM[5]};
    const Case cases[] = {
        {t.optNoFlow, {}},
        {t.optFlume, with({t.cmbFlume})},
        {t.optWeir, with({t.cmbWeir})},
        {t.optTable, with({t.txtTableFile, t.cmdBrowse})},
        {t.optMannings, with({t.frmMannings, t.txtDiameter, t.cmbDiameterUnits, t.txtSlope, t.cmbSlopeUnits,
                              t.cmbRoughness, t.cmbVelUnits, t.txtVelTop, t.lblM[1], t.lblM[5]})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(S(c.option->text()));
        c.option->click();
        for (QWidget* x : all) {
            const bool expected = std::find(c.enabled.begin(), c.enabled.end(), x) != c.enabled.end();
            EXPECT_EQ(x->isEnabled(), expected) << S(x->objectName());
        }
        for (QWidget* x : std::initializer_list<QWidget*>{t.lblFlowUnits, t.lblFlowTop, t.lblOffset, t.optNoFlow})
            EXPECT_TRUE(x->isEnabled()) << S(x->objectName());
    }
}

// A flume chosen from the folder's list is programmed into the logger: the
// image read back from the emulator's memory is the editor's.
TEST_F(FlowSetupEditorTest, AFlumeFromTheListIsProgrammedAsTheImage) {
    StoreInLogger([] {});
    MessageBoxScript script;
    frmSetup& w = Open();
    ShowTab(3);
    FlowSetupTab& t = Tab();
    t.optFlume->click();
    t.cmbFlume->setCurrentIndex(2); // "Parshall 3 in"
    TypeAndTab(t.txtFlowTop, QStringLiteral("1234.5678"));
    EXPECT_EQ(S(t.txtFlowTop->text()), "1234.57");
    t.cmbFlowUnits->setCurrentIndex(kLps);
    TypeAndTab(t.txtOffset, QStringLiteral("-2.25"));
    t.cmbOffsetUnits->setCurrentIndex(kCentimeters);

    script.Answer(msgbox::kYes);
    w.cmdOK->click();
    EXPECT_EQ(Asked(script),
              (std::vector<std::string>{"Program Settings: Are you sure you want to program settings into logger memory?"}));
    EXPECT_EQ(Exchanges(), (std::vector<std::string>{"W 8..135", "W 136..249", "W 256..303", "W 512..679", "R 8+242",
                                                     "R 256+48", "R 512+168", "0B"}));
    EXPECT_FALSE(gBusy);
    EXPECT_TRUE(w.cmdCancel->isEnabled());

    const std::vector<uint8_t> image = LoggerImage();
    ASSERT_EQ(image.size(), 458u);
    std::vector<uint8_t> expected;
    ASSERT_TRUE(w.ControlsToSettings());
    ASSERT_TRUE(::EncodeSettings(expected));
    EXPECT_EQ(image, expected);
    FlowSettings read;
    ASSERT_EQ(DecodeFlowBlock(image, read, FlowDefaults()), FlowBlockRead::Decoded);
    EXPECT_EQ(read.FlowMode, kFlume);
    EXPECT_EQ(read.FlumeTag, "PF3");
    EXPECT_EQ(read.WeirTag, "");
    EXPECT_DOUBLE_EQ(read.FlowTop, 1234.57);
    EXPECT_EQ(read.FlowUnits, kLps);
    EXPECT_DOUBLE_EQ(read.LevelOffset, -2.25);
    EXPECT_EQ(read.LevelOffsetType, kCentimeters);
    EXPECT_EQ(ReadFlowImageText(image, kOffFlumeTag, kTagWidth), "PF3");

    // Programmed, not saved: leaving asks about the file only.
    script.Answer(msgbox::kNo);
    w.cmdCancel->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(Asked(script).size(), 2u);
    EXPECT_EQ(Asked(script)[1],
              "Data Has Changed: The settings information has changed without being saved to a file.");
    EXPECT_EQ(script.Asked()[1].style, 67);
}

TEST_F(FlowSetupEditorTest, LeavingWithoutProgrammingAndWithTheLinkDown) {
    StoreInLogger([] {});
    frmSetup& w = Open();
    ShowTab(3);
    Tab().optWeir->click();
    Tab().cmbWeir->setCurrentIndex(1);
    const std::string saveQ = "Data Has Changed: The settings information has changed without being saved to a file.";
    const std::string programQ =
        "Data Has Changed: The settings information has changed without being programmed to the logger.";
    {
        // Yes to program while the link is down: the error, and the editor stays.
        gConnected = false;
        MessageBoxScript script;
        script.Answer(msgbox::kNo).Answer(msgbox::kYes).Answer(msgbox::kOk);
        w.cmdCancel->click();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(Asked(script), (std::vector<std::string>{
                                     saveQ, programQ, "Program Settings: Error: programming not completed successfully."}));
        EXPECT_EQ(script.Asked()[2].style, 16);
        gConnected = true;
    }
    {
        // No at both: the editor closes and nothing is written.
        MessageBoxScript script;
        script.Answer(msgbox::kNo).Answer(msgbox::kNo);
        w.cmdCancel->click();
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(Asked(script), (std::vector<std::string>{saveQ, programQ}));
        EXPECT_EQ(logger_.Counters(0x07).received, 0);
    }
}

TEST_F(FlowSetupEditorTest, ChannelOneMustNameALength) {
    {
        // "feet" is shown as "Feet": a setting the editor cannot show as
        // stored, so leaving counts it as a change.
        StoreInLogger([] { EngUnits[0] = "feet"; });
        MessageBoxScript script;
        frmSetup& w = Open();
        EXPECT_TRUE(script.Asked().empty());
        EXPECT_EQ(S(w.cmbEU[0]->currentText()), "Feet");
        script.Answer(msgbox::kNo).Answer(msgbox::kNo);
        w.cmdCancel->click();
        EXPECT_EQ(script.Asked().size(), 2u);
        editor_.reset();
    }
    StoreInLogger([] { EngUnits[0] = "ft"; });
    MessageBoxScript script;
    script.Answer(msgbox::kOk);
    frmSetup& w = Open();
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].title, "Bad Units");
    EXPECT_EQ(script.Asked()[0].style, 64);
    EXPECT_NE(script.Asked()[0].prompt.find("The current unit's name (ft) is not supported."), std::string::npos);
    EXPECT_EQ(S(w.cmbEU[0]->currentText()), "ft"); // left as it is

    // Leaving the field with a text that names no length: the message, and
    // the focus stays.
    ShowTab(0);
    script.Answer(msgbox::kOk);
    TypeAndTab(w.cmbEU[0], QStringLiteral("  furlongs per fortnight"));
    ASSERT_EQ(Asked(script).size(), 2u);
    EXPECT_EQ(Asked(script)[1], "Bad Unit: The first analog channel must be feet, inches, meters or cm.");
    EXPECT_EQ(script.Asked()[1].style, 16);
    EXPECT_EQ(S(w.cmbEU[0]->currentText()), "furlongs ");
    EXPECT_TRUE(HasFocus(w.cmbEU[0]));
    TypeAndTab(w.cmbEU[0], QStringLiteral("METERS "));
    EXPECT_EQ(S(w.cmbEU[0]->currentText()), "Meters");
    EXPECT_EQ(w.cmbEU[0]->currentIndex(), 2);
    EXPECT_FALSE(HasFocus(w.cmbEU[0]));
    // The other channels keep the shared units rule.
    TypeAndTab(w.cmbEU[1], QStringLiteral(" Degrees Celsius "));
    EXPECT_EQ(S(w.cmbEU[1]->currentText()), "Degrees C");
    EXPECT_EQ(Asked(script).size(), 2u);
}

// An erased logger (alarm times 165:165:165, which the image cannot hold):
// saved to a setup file, then edited after the alarm times (decimal places,
// a raw value, a limit): leaving asks about the file again, then about the
// logger.
TEST_F(FlowSetupEditorTest, AnErasedLoggersEditAfterTheAlarmTimesCountsWhenLeaving) {
    logger_.WriteMemory(8, std::vector<uint8_t>(242, 0xFF));
    logger_.WriteMemory(256, std::vector<uint8_t>(48, 0xFF));
    logger_.WriteMemory(512, std::vector<uint8_t>(168, 0xFF));
    ::SetDefaultSettings();
    ::ReadSettings();
    ASSERT_EQ(AlarmHour[0], 165);
    gBusy = true;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = S(dir.filePath(QStringLiteral("erased.set")));
    SetSetupFileDialogHook([&](const SetupFileDialog&) -> std::optional<std::string> { return file; });
    const std::string saveQ = "Data Has Changed: The settings information has changed without being saved to a file.";
    const std::string programQ =
        "Data Has Changed: The settings information has changed without being programmed to the logger.";
    struct Case {
        const char* name;
        std::function<void(frmSetup&)> edit;
    };
    const Case cases[] = {
        {"decimal places", [](frmSetup& w) { w.cmbPrecision[1]->setCurrentIndex(4); }},
        {"a raw value", [](frmSetup& w) { TypeAndTab(w.txtHighRaw[0], QStringLiteral("40000")); }},
        {"a limit", [](frmSetup& w) { TypeAndTab(w.txtLowEU[2], QStringLiteral("-5")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBoxScript script;
        script.Answer(msgbox::kOk); // channel 1's erased units name no length
        frmSetup& w = Open();
        ASSERT_EQ(script.Asked().size(), 1u);
        EXPECT_EQ(script.Asked()[0].title, "Bad Units");
        ShowTab(0);
        QFile::remove(Q(file));
        ASSERT_TRUE(w.SaveSetupFile());
        c.edit(w);
        script.Answer(msgbox::kNo).Answer(msgbox::kNo);
        w.cmdCancel->click();
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(Asked(script), (std::vector<std::string>{Asked(script)[0], saveQ, programQ}));
        EXPECT_EQ(logger_.Counters(0x07).received, 0);
        editor_.reset();
        gBusy = true;
    }
}

TEST_F(FlowSetupEditorTest, FlowTabFieldRules) {
    StoreInLogger([] {});
    MessageBoxScript script;
    frmSetup& w = Open();
    ShowTab(3);
    FlowSetupTab& t = Tab();
    // Numbers as the logger holds them; no number keeps the focus, silently.
    TypeAndTab(t.txtDiameter, QStringLiteral("2e7"));
    EXPECT_EQ(S(t.txtDiameter->text()), "999999");
    TypeAndTab(t.txtSlope, QStringLiteral("steep"));
    EXPECT_TRUE(HasFocus(t.txtSlope));
    EXPECT_EQ(S(t.txtSlope->text()), "steep");
    TypeAndTab(t.txtSlope, QStringLiteral("0.5"));
    EXPECT_FALSE(HasFocus(t.txtSlope));
    EXPECT_TRUE(script.Asked().empty());

    // A roughness preset leaves its number.
    t.cmbRoughness->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    t.cmbRoughness->setCurrentIndex(4);
    EXPECT_EQ(S(t.cmbRoughness->currentText()), "0.013 - Finished concrete");
    Key(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(S(t.cmbRoughness->currentText()), "0.013");
    // Zero: the message; the text shows the number and the focus stays.
    script.Answer(msgbox::kOk);
    TypeAndTab(t.cmbRoughness, QStringLiteral("0 - none"));
    EXPECT_EQ(Asked(script), (std::vector<std::string>{"Illegal Value: The roughness value must be greater than zero!"}));
    EXPECT_EQ(S(t.cmbRoughness->currentText()), "0");
    EXPECT_TRUE(HasFocus(t.cmbRoughness));
    // Program commits the field first and stops on its refusal.
    script.Answer(msgbox::kOk);
    w.cmdOK->click();
    EXPECT_EQ(Asked(script).size(), 2u);
    EXPECT_EQ(logger_.Counters(0x07).received, 0);
    TypeAndTab(t.cmbRoughness, QStringLiteral("0.017"));
    ASSERT_TRUE(w.ControlsToSettings());
    EXPECT_DOUBLE_EQ(ManningsN, 0.017);
    EXPECT_DOUBLE_EQ(ManningsS, 0.5);
    EXPECT_DOUBLE_EQ(ManningsD, 999999);
}

TEST_F(FlowSetupEditorTest, BrowsingForAFlowTableLoadsItAtOnce) {
    StoreInLogger([] {});
    // Files inside the program's folder are stored relative to it.
    QTemporaryDir inside(Q(AppFolder() + "/flowsetup-XXXXXX"));
    ASSERT_TRUE(inside.isValid());
    const std::string folderName = S(QDir(Q(AppFolder())).relativeFilePath(inside.path()));
    const std::string three = S(inside.filePath(QStringLiteral("creek.tbl")));
    WriteFile(three, "Level Flow\r\n0 0\r\n0.5 1.25\r\n1 4\r\n");
    const std::string empty = S(inside.filePath(QStringLiteral("empty.tbl")));
    WriteFile(empty, "no points here\r\n");
    std::string big;
    for (int i = 0; i < 1005; ++i) big += std::to_string(i) + " " + std::to_string(2 * i) + "\r\n";
    const std::string large = S(inside.filePath(QStringLiteral("large.tbl")));
    WriteFile(large, big);
    std::string exact;
    for (int i = 0; i < 1000; ++i) exact += std::to_string(i) + " " + std::to_string(i) + "\r\n";
    const std::string thousand = S(inside.filePath(QStringLiteral("thousand.tbl")));
    WriteFile(thousand, exact);

    std::optional<std::string> next;
    std::vector<FlowTableDialog> dialogs;
    SetFlowTableDialogHook([&](const FlowTableDialog& d) {
        dialogs.push_back(d);
        return next;
    });
    MessageBoxScript script;
    frmSetup& w = Open();
    ShowTab(3);
    FlowSetupTab& t = Tab();
    t.optTable->click();
    EXPECT_TRUE(t.cmdBrowse->isEnabled());

    // Cancel changes nothing.
    t.cmdBrowse->click();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "Select Flow Table File");
    // At home at first, never in the program's folder.
    EXPECT_EQ(dialogs[0].folder, S(QDir::homePath()));
    EXPECT_EQ(dialogs[0].initialPath, S(QDir::homePath()) + "/*.tbl");
    EXPECT_EQ(dialogs[0].filter, "Flow Table File (*.tbl)");
    EXPECT_EQ(S(t.txtTableFile->text()), "");
    EXPECT_TRUE(script.Asked().empty());

    struct Case {
        std::string chosen;
        std::string shown;
        int points;
        std::string message;
    };
    const Case cases[] = {
        {three, folderName + "/creek.tbl", 3, "Flow Table File: The selected table file has 3 entries."},
        {empty, folderName + "/empty.tbl", 0,
         "Bad Flow Table File: Error: selected file does not appear to be a valid flow table file."},
        {thousand, folderName + "/thousand.tbl", 1000, "Flow Table File: The selected table file has 1000 entries."},
        {large, folderName + "/large.tbl", 1001, "Bad Flow Table File: Error: selected file has more than 1000 entries,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        MessageBoxScript one;
        one.Answer(msgbox::kOk);
        next = c.chosen;
        t.cmdBrowse->click();
        EXPECT_EQ(S(t.txtTableFile->text()), c.shown);
        EXPECT_EQ(gSelectedDevice.Table.Size(), c.points);
        EXPECT_EQ(Asked(one), (std::vector<std::string>{c.message}));
    }

    // A table saved as UTF-16 is not read, and the message says why.
    {
        std::string utf16 = "\xFF\xFE";
        for (char c : std::string("0 0\r\n1 4\r\n")) utf16 += std::string{c, '\0'};
        const std::string unicode = S(inside.filePath(QStringLiteral("unicode.tbl")));
        WriteFile(unicode, utf16);
        MessageBoxScript one;
        one.Answer(msgbox::kOk);
        next = unicode;
        t.cmdBrowse->click();
        EXPECT_EQ(S(t.txtTableFile->text()), folderName + "/unicode.tbl");
        EXPECT_EQ(gSelectedDevice.Table.Size(), 0);
        ASSERT_EQ(one.Asked().size(), 1u);
        EXPECT_EQ(one.Asked()[0].title, "Bad Flow Table File");
        EXPECT_EQ(one.Asked()[0].prompt,
                  "Error: selected file does not appear to be a valid flow table file.\r\n\r\nThe table file\r\n" +
                      unicode + "\r\nwas not read: it is saved as UTF-16; save it as ANSI or UTF-8.");
        next = large;
        one.Answer(msgbox::kOk);
        t.cmdBrowse->click();
    }

    // Then in the folder of the table last chosen.
    EXPECT_EQ(dialogs.back().folder, S(inside.path()));

    // A path too long for the settings image is refused; the last one stays.
    {
        MessageBoxScript one;
        one.Answer(msgbox::kOk);
        next = "/" + std::string(200, 'x') + "/a.tbl";
        t.cmdBrowse->click();
        EXPECT_EQ(Asked(one), (std::vector<std::string>{
                                  "File Path Too Long: Error: the file path is longer than 128 characters which is the limit."}));
        EXPECT_EQ(S(t.txtTableFile->text()), folderName + "/large.tbl");
        EXPECT_EQ(gSelectedDevice.Table.Size(), 1001);
    }

    // The path reaches the logger with the settings.
    next = three;
    {
        MessageBoxScript one;
        one.Answer(msgbox::kOk).Answer(msgbox::kYes);
        t.cmdBrowse->click();
        w.cmdOK->click();
        EXPECT_EQ(one.Asked().size(), 2u);
    }
    const std::vector<uint8_t> image = LoggerImage();
    EXPECT_EQ(image[kOffFlowMode], kTable);
    EXPECT_EQ(ReadFlowImageText(image, kOffTablePath, kTablePathWidth), folderName + "/creek.tbl");
}

// The wizard page in the flow build's form: its own captions and a Help
// button, its messages in plain boxes.
TEST_F(FlowSetupEditorTest, CalibrationPageCaptions) {
    StoreInLogger([] {
        UpperLimit[1] = 50;
        LowerLimit[1] = 10;
    });
    logger_.SetSampleValues(std::vector<int>{1000, 2000, 30000, 5});
    calibrate::Wizard::SetTState(0);
    std::deque<std::function<void(frmCalibrate&, int)>> steps;
    std::vector<std::string> nextCaptions;
    SetCalibrationPageHook([&](frmCalibrate& page) {
        QObject::connect(&page, &frmCalibrate::stepShown, &page, [&](int mode) {
            nextCaptions.push_back(std::to_string(mode) + " " + S(page.cmdNext->text()));
            if (steps.empty()) {
                page.cmdCancel->click();
                return;
            }
            auto act = std::move(steps.front());
            steps.pop_front();
            act(page, mode);
            if (page.isVisible()) {
                ADD_FAILURE() << "step " << mode << " was left open";
                page.cmdCancel->click();
            }
        });
    });
    MessageBoxScript script;
    frmSetup& w = Open();
    ShowTab(0);
    const std::vector<std::string> before{S(w.txtHighEU[1]->text()), S(w.txtLowEU[1]->text()),
                                          S(w.txtHighRaw[1]->text()), S(w.txtLowRaw[1]->text())};
    auto next = [](const char* text) {
        return [text](frmCalibrate& page, int) {
            page.txtCalibrate->setText(QString::fromLatin1(text));
            page.cmdNext->click();
        };
    };
    steps = {
        [&](frmCalibrate& page, int) {
            EXPECT_EQ(S(page.windowTitle()), "Calibrate Channel 2 (Temp C)");
            EXPECT_EQ(S(page.cmdBack->text()), "< &Back");
            EXPECT_EQ(S(page.cmdCancel->text()), "Cancel");
            ASSERT_NE(page.cmdHelp, nullptr);
            EXPECT_EQ(S(page.cmdHelp->text()), "Help");
            EXPECT_EQ(S(page.txtCalibrate->text()), "50");
            // 1000000 is refused in a plain box; the step stays open.
            script.Answer(msgbox::kOk);
            page.txtCalibrate->setText(QStringLiteral("1000000"));
            page.cmdNext->click();
            EXPECT_TRUE(page.isVisible());
            page.txtCalibrate->setText(QStringLiteral("999999.4"));
            page.cmdNext->click();
        },
        next("65535"),
        [](frmCalibrate& page, int) { page.cmdBack->click(); }, // step 3 back to step 2
        next("60000"),
        next("4"),
        [](frmCalibrate& page, int) { page.cmdBack->click(); }, // step 4 back to step 3
        [&](frmCalibrate& page, int) {
            page.txtCalibrate->setText(QStringLiteral("-1000000"));
            page.cmdNext->click();
            EXPECT_TRUE(page.isVisible()); // refused
            page.cmdCancel->click();
        },
    };
    script.Answer(msgbox::kOk);
    w.cmdCalibrate_Click(1);
    EXPECT_EQ(Asked(script),
              (std::vector<std::string>{"Bad Number: Value must be a floating point number in the range -999999 to 999999!",
                                        "Bad Number: Value must be a floating point number in the range -999999 to 999999!"}));
    EXPECT_EQ(script.Asked()[0].style, 48);
    // Next keeps "&Next >" on the high steps until the low value names it
    // "Next"; the low raw count names it "Finish".
    EXPECT_EQ(nextCaptions, (std::vector<std::string>{"1 &Next >", "2 &Next >", "3 Next", "2 Next", "3 Next",
                                                      "4 Finish", "3 Next"}));
    // Cancelled: the fields are as they were.
    EXPECT_EQ((std::vector<std::string>{S(w.txtHighEU[1]->text()), S(w.txtLowEU[1]->text()),
                                        S(w.txtHighRaw[1]->text()), S(w.txtLowRaw[1]->text())}),
              before);
    EXPECT_FALSE(gBusy);

    // Finish fills them.
    nextCaptions.clear();
    steps = {next("20"), next("4000"), next("2"), next("400")};
    w.cmdCalibrate_Click(1);
    EXPECT_EQ((std::vector<std::string>{S(w.txtHighEU[1]->text()), S(w.txtLowEU[1]->text()),
                                        S(w.txtHighRaw[1]->text()), S(w.txtLowRaw[1]->text())}),
              (std::vector<std::string>{"20", "2", "4000", "400"}));
}

TEST_F(FlowSetupEditorTest, InitializeGivesTheFlowDefaults) {
    StoreInLogger([] {
        EngUnits[0] = "Volts";
        FlowMode = kNoFlow;
    });
    MessageBoxScript script;
    script.Answer(msgbox::kOk); // the units warning at the opening
    frmSetup& w = Open();
    ShowTab(3);
    EXPECT_TRUE(Tab().optNoFlow->isChecked());
    script.Answer(msgbox::kYes);
    w.mnuInitialize->trigger();
    EXPECT_EQ(Asked(script)[1],
              "Initialize to Default Values: This action will reset all setup values to defaults, but will not program the");
    EXPECT_EQ(script.Asked()[1].style, 36);
    EXPECT_EQ(S(w.cmbEU[0]->currentText()), "Feet");
    EXPECT_TRUE(Tab().optMannings->isChecked());
    EXPECT_TRUE(Tab().frmMannings->isEnabled());
    EXPECT_EQ(S(Tab().cmbRoughness->currentText()), "0.014");
    EXPECT_EQ(script.Asked().size(), 2u); // no warning: the defaults name a length
}

TEST_F(FlowSetupEditorTest, SetupFilesOfTheFlowBuild) {
    StoreInLogger([] {
        FlowMode = kWeir;
        WeirTag = "V90";
        ManningsN = 0.012;
    });
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::string next = S(dir.filePath(QStringLiteral("flow.set")));
    SetSetupFileDialogHook([&](const SetupFileDialog&) -> std::optional<std::string> { return next; });
    MessageBoxScript script;
    frmSetup& w = Open();
    ASSERT_TRUE(w.SaveSetupFile());
    const std::string text = ReadFile(next);
    EXPECT_EQ(text.rfind("Program=TavimoFlowMonitor\r\nVersion=2.0.3\r\n", 0), 0u) << text.substr(0, 60);
    const size_t flowKeys = text.find("FlowMode=3\r\n");
    ASSERT_NE(flowKeys, std::string::npos);
    EXPECT_GT(flowKeys, text.rfind("[Alarm]"));
    EXPECT_NE(text.find("ManningsN=0.012\r\n"), std::string::npos);
    EXPECT_NE(text.find("WeirTag=V90\r\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 12), "TablePath=\r\n");

    // Saving over it asks in a plain box titled "Save Setup"; No writes nothing.
    script.Answer(msgbox::kNo);
    EXPECT_FALSE(w.SaveSetupFile());
    EXPECT_EQ(Asked(script),
              (std::vector<std::string>{"Save Setup: The setup file already exists, do you want to overwrite it?"}));
    EXPECT_EQ(script.Asked()[0].style, 68);

    // A file whose flow mode is no byte fails to load, in a box titled "Load Setup".
    next = S(dir.filePath(QStringLiteral("bad.set")));
    WriteFile(next, "LoggerName=Elsewhere\r\nFlowMode=256\r\n");
    script.Answer(msgbox::kOk);
    w.mnuLoad->trigger();
    EXPECT_EQ(Asked(script).back(), "Load Setup: Error: file was not loaded correctly.");
    EXPECT_EQ(S(w.txtName->text()), "Mill Creek");

    // A file of the flow keys selects its device in the flow tab.
    next = S(dir.filePath(QStringLiteral("flume.set")));
    WriteFile(next, "LoggerName=Elsewhere\r\n[Alarm]\r\nFlumeTag=PF3\r\nFlowMode=2\r\nManningsN=0,02\r\n");
    w.mnuLoad->trigger();
    EXPECT_EQ(S(w.txtName->text()), "Elsewhere");
    EXPECT_TRUE(Tab().optFlume->isChecked());
    EXPECT_EQ(S(Tab().cmbFlume->currentText()), "Parshall 3 in");
    EXPECT_EQ(S(Tab().cmbRoughness->currentText()), "0.02");
    script.Answer(msgbox::kNo);
    w.cmdCancel->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(Asked(script).back(),
              "Data Has Changed: The settings information has changed without being programmed to the logger.");
}

} // namespace

}  // namespace flow_setup_editor_test
