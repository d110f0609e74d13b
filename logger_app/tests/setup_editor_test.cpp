// The setup editor driven offscreen against the logger emulator: the
// editor opens on the settings read from the logger, fields are changed by
// typing and moving the focus, Program writes the logger, and leaving asks
// what it must. Message boxes are answered from a script.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <sys/stat.h>
#include <optional>
#include <string>
#include <vector>

#include "builds/oxygen/frmSetupOxygen.h"
#include "logger/Connect.h"
#include "logger/Localize.h"
#include "logger/MessageBoxRules.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "logger/tests/LoggerLink.h"
#include "logger/windows/CMessage.h"
#include "logger/windows/FMessage.h"
#include "logger/windows/FitText.h"
#include "logger/windows/QtText.h"
#include "logger_app/logic/MainState.h"
#include "tests/support/TextRoom.h"
#include "logger_app/logic/SetupFile.h"
#include "logger_app/logic/UserSettings.h"
#include "logger_app/frmCalibrate.h"
#include "logger_app/frmSetup.h"
#include "platform/LocaleInfo.h"
#include "platform/Ticks.h"

namespace setup_editor_test {

namespace {

// ---- Operator input ----

// The widget that takes the keys of w (an editable list's line edit).
QWidget* KeyTarget(QWidget* w) {
    if (auto* c = qobject_cast<QComboBox*>(w); c && c->lineEdit()) return c->lineEdit();
    return w;
}

void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

// Clicks w with the mouse: the focus moves as the mouse moves it (the
// window system's press gives it, as Qt gives it to a real click).
void Click(QWidget* w) {
    if (w->focusPolicy() & Qt::ClickFocus) w->setFocus(Qt::MouseFocusReason);
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    QApplication::processEvents();
}

// Puts the focus into a field, selects its text and types over it.
void TypeInto(QWidget* field, const QString& text) {
    field->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    QWidget* target = KeyTarget(field);
    Key(target, Qt::Key_A, Qt::ControlModifier);
    Key(target, Qt::Key_Delete);
    for (QChar c : text) Key(target, 0, Qt::NoModifier, QString(c));
}

// Tab out of the focused field and let the queued rule run.
void Tab(bool back = false) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    Key(focus, back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
    QApplication::processEvents();
    QApplication::processEvents();
}

bool HasFocus(QWidget* field) {
    QWidget* f = QApplication::focusWidget();
    return f == field || f == KeyTarget(field);
}

std::vector<std::string> Prompts(const MessageBoxScript& script) {
    std::vector<std::string> out;
    for (const auto& a : script.Asked()) out.push_back(a.prompt);
    return out;
}

// ---- The fixture ----

emu::LoggerOptions Channels(int analog, int pulse) {
    emu::LoggerOptions o;
    o.analog = analog;
    o.pulse = pulse;
    return o;
}

class SetupEditorTest : public testlink::LoggerLinkTest {
protected:
    explicit SetupEditorTest(emu::LoggerOptions o = Channels(3, 1)) : LoggerLinkTest(o), options_(o) {}

    void SetUp() override {
        LoggerLinkTest::SetUp();
        platform::LocaleFacts f;
        f.decimalPoint = '.';
        f.use24Hour = true;
        platform::InjectLocale(f);
        Language = 9;
        gUse24Hour = true;
        gShowBaudRate = true;
        gErrorTrapping = true;
        gSODSupported = true;
        gSampleContinuously = false;
        gConnected = true;
        NumAnalogChannels = static_cast<uint8_t>(options_.analog);
        NumDigitalChannels = static_cast<uint8_t>(options_.pulse);
        LastFile = {"", "", "", ""};
        LastFilePath.clear();
        // The logger holds the defaults under a name of its own.
        SetDefaultSettings();
        LoggerName = "Pegel 7";
        ASSERT_TRUE(ProgramSettings());
        // The Setup command reads the settings and holds gBusy.
        SetDefaultSettings();
        ReadSettings();
        ASSERT_EQ(LoggerName, "Pegel 7");
        gBusy = true;
        logger_.ResetCounters();
    }
    void TearDown() override {
        editor_.reset();
        SetSetupFileDialogHook({});
        SetCalibrationPageHook({});
        gConnected = false;
        gBusy = false;
        gUse24Hour = true;
        Language = 9;
        LoggerLinkTest::TearDown();
    }

    frmSetup& Open() {
        editor_ = std::make_unique<frmSetup>(OxygenSetupEditorBuild({2, 1, 9}));
        editor_->show();
        editor_->activateWindow();
        QApplication::processEvents();
        return *editor_;
    }

    frmSetupOxygen& DOTab() { return *static_cast<frmSetupOxygen*>(editor_->BuildTab()); }

    void ShowTab(int t) {
        editor_->TabStrip->setCurrentIndex(t);
        QApplication::processEvents();
        ASSERT_EQ(editor_->CurrentTab(), t);
    }

    // The settings image in the emulator's memory, decoded into the
    // settings variables.
    void ReadLoggerMemory() {
        auto image = logger_.ReadMemory(8, 242);
        const auto b2 = logger_.ReadMemory(256, 48);
        const auto b3 = logger_.ReadMemory(768, 25);
        image.insert(image.end(), b2.begin(), b2.end());
        image.insert(image.end(), b3.begin(), b3.end());
        ASSERT_TRUE(DecodeSettings(image));
    }

    int MemoryWrites() const { return logger_.Counters(0x07).received; }

    emu::LoggerOptions options_;
    std::unique_ptr<frmSetup> editor_;
};

TEST_F(SetupEditorTest, OpensOnTheLoggersSettingsOnTheGeneralTab) {
    frmSetup& w = Open();
    EXPECT_FALSE(gBusy);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tavimo DO Monitor Setup"));
    EXPECT_EQ(w.CurrentTab(), 2);
    EXPECT_TRUE(w.Frames[2]->isVisible());
    EXPECT_FALSE(w.Frames[0]->isVisible());
    ASSERT_EQ(w.TabStrip->count(), 4);
    EXPECT_EQ(w.TabStrip->tabText(0), QStringLiteral("Analog Channels"));
    EXPECT_EQ(w.TabStrip->tabText(3), QStringLiteral("DO"));
    EXPECT_EQ(w.txtName->text(), QStringLiteral("Pegel 7"));
    EXPECT_EQ(w.txtSampleInterval->text(), QStringLiteral("1"));
    EXPECT_EQ(w.cmbSampleInterval->currentIndex(), 3);
    EXPECT_EQ(w.cmbWarmup->currentText(), QStringLiteral("3"));
    EXPECT_EQ(w.cmbWarmup->count(), 61);
    EXPECT_EQ(w.cmbBaud->currentText(), QStringLiteral("Auto Baud Rate"));
    EXPECT_TRUE(w.chkWrap->isChecked());
    EXPECT_TRUE(w.chkSOD->isEnabled());
    EXPECT_TRUE(w.optPeriodic->isChecked());
    // Three analog columns with their controls, the others empty.
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const size_t k = static_cast<size_t>(i);
        EXPECT_EQ(w.fraSetup[k]->title(), QString::number(i + 1));
        EXPECT_EQ(w.fraSetup[k]->isEnabled(), i < 3);
        EXPECT_EQ(w.cmbEU[k] != nullptr, i < 3);
    }
    EXPECT_EQ(w.cmbEU[2]->currentText(), QStringLiteral("Volts"));
    EXPECT_EQ(w.txtHighEU[2]->text(), QStringLiteral("24"));
    EXPECT_EQ(w.txtHighRaw[2]->text(), QStringLiteral("62384"));
    EXPECT_EQ(w.cmbPrecision[1]->currentText(), QStringLiteral("2"));
    EXPECT_EQ(w.cmbEU[1]->count(), 23);
    EXPECT_EQ(w.chkEnable[2]->text(), QStringLiteral("Enable"));
    EXPECT_EQ(w.cmdCalibrate[1]->text(), QStringLiteral("Calibrate"));
    // One pulse channel.
    EXPECT_EQ(w.fraPulse[0]->title(), QStringLiteral("Pulse Channel 1"));
    EXPECT_TRUE(w.fraPulse[0]->isEnabled());
    EXPECT_FALSE(w.fraPulse[1]->isEnabled());
    EXPECT_FALSE(w.cmbPulseEU[1]->isEnabled());
    EXPECT_EQ(w.cmbPulseEU[0]->currentText(), QStringLiteral("Pulses"));
    EXPECT_EQ(w.cmbPulseEU[1]->currentText(), QString());
    // The oxygen tab: channels 1 to 3; manual entries as the defaults say.
    frmSetupOxygen& o = DOTab();
    EXPECT_EQ(o.cmbPO2SourceChannel->count(), 3);
    EXPECT_EQ(o.cmbO2ConcentrationDisplayChannel->count(), 3);
    EXPECT_TRUE(o.chkConductivityManualEntry->isChecked());
    EXPECT_TRUE(o.txtConductivityManualEntry->isEnabled());
    EXPECT_EQ(o.cmbAirPressureManualEntryUnits->currentText(), QStringLiteral("feet"));
    EXPECT_FALSE(o.cmbSalinityDisplayChannel->isEnabled());
    // Nothing was sent to the logger.
    EXPECT_EQ(logger_.Requests().size(), 0u);
}

// In a larger font every tab needs more room, each its own; the window
// takes the room of the widest tab from the start and keeps that one size
// whichever tab is shown, in either language, and a number box shows a
// value with a mantissa above 999999 (erased memory's -0.1048575) whole.
TEST_F(SetupEditorTest, KeepsOneSizeAcrossItsTabsInALargerFont) {
    for (int language : {9, 7}) {
        SCOPED_TRACE(language);
        Language = language;
        QFont big(QStringLiteral("DejaVu Sans"));
        big.setPointSize(11);
        const QFont saved = QApplication::font();
        QApplication::setFont(big);
        UpperLimit[0] = DecodeDecimal24(0xFFFFFF);
        frmSetup& w = Open();
        auto settle = [] {
            for (int i = 0; i < 3; ++i) {
                QCoreApplication::sendPostedEvents();
                QApplication::processEvents();
            }
        };
        settle();
        const QSize first = w.size();
        for (int t : {0, 1, 3, 2, 0}) {
            ShowTab(t);
            settle();
            EXPECT_EQ(w.size(), first) << "tab " << t;
        }
        QLineEdit* box = w.txtHighEU[0];
        ASSERT_EQ(box->text(), QStringLiteral("-0.1048575"));
        EXPECT_EQ(testsupport::DescribeClips(testsupport::NumberBoxesCut(&w, QStringLiteral("frmSetup"))), "");
        editor_.reset();
        QApplication::setFont(saved);
    }
}

// Erased memory's alarm times decode as 165:165:165, the widest an alarm
// box may show: both boxes show it whole in the platform's font and in a
// larger one.
TEST_F(SetupEditorTest, AnErasedLoggersAlarmTimesShowWhole) {
    logger_.WriteMemory(8, std::vector<uint8_t>(242, 0xFF));
    logger_.WriteMemory(256, std::vector<uint8_t>(48, 0xFF));
    for (int size : testsupport::kCheckFontSizes) {
        SCOPED_TRACE(testsupport::FontName(size));
        testsupport::ApplicationFont font(size);
        SetDefaultSettings();
        ReadSettings();
        frmSetup& w = Open();
        for (QLineEdit* box : w.txtAlarm) EXPECT_EQ(box->text(), QStringLiteral("165:165:165"));
        // The window settled, its texts fitted, every text and number box checked.
        EXPECT_EQ(testsupport::DescribeClips(testsupport::CheckWindowTexts(&w, QStringLiteral("frmSetup"))), "");
        editor_.reset();
    }
}

TEST_F(SetupEditorTest, ClickingTheTabShownChangesNothing) {
    frmSetup& w = Open();
    ShowTab(0);
    ShowTab(0);
    EXPECT_TRUE(w.Frames[0]->isVisible());
    ShowTab(3);
    EXPECT_TRUE(w.Frames[3]->isVisible());
    EXPECT_FALSE(w.Frames[0]->isVisible());
}

TEST_F(SetupEditorTest, TypedValuesTakeTheirNormalFormWhenTheFocusLeaves) {
    MessageBoxScript script;
    frmSetup& w = Open();
    ShowTab(0);
    TypeInto(w.txtHighEU[0], QStringLiteral("12.3456789"));
    Tab();
    EXPECT_EQ(w.txtHighEU[0]->text(), QStringLiteral("12.3457"));
    EXPECT_FALSE(HasFocus(w.txtHighEU[0]));
    // Leaving by the mouse.
    TypeInto(w.txtTop[0], QStringLiteral("2000000"));
    Click(w.txtBottom[0]);
    EXPECT_EQ(w.txtTop[0]->text(), QStringLiteral("999999"));
    EXPECT_TRUE(HasFocus(w.txtBottom[0]));
    // Back by Backtab.
    TypeInto(w.txtLowRaw[1], QStringLiteral("70000"));
    Tab(true);
    EXPECT_EQ(w.txtLowRaw[1]->text(), QStringLiteral("65535"));
    // Lists select their entry.
    TypeInto(w.cmbPrecision[1], QStringLiteral("9"));
    Tab();
    EXPECT_EQ(w.cmbPrecision[1]->currentIndex(), 6);
    TypeInto(w.cmbEU[1], QStringLiteral("  Kubikmeter  "));
    Tab();
    EXPECT_EQ(w.cmbEU[1]->currentText(), QStringLiteral("Kubikmete"));
    ShowTab(2);
    TypeInto(w.cmbWarmup, QStringLiteral("90"));
    Tab();
    EXPECT_EQ(w.cmbWarmup->currentIndex(), 60);
    w.chkAlarm[0]->setChecked(true);
    w.Timer1_Timer();
    TypeInto(w.txtAlarm[0], QStringLiteral("7:5"));
    Tab();
    EXPECT_EQ(w.txtAlarm[0]->text(), QStringLiteral("7:05:00"));
    EXPECT_TRUE(script.Asked().empty());
}

TEST_F(SetupEditorTest, ARefusedEntryKeepsTheFocus) {
    MessageBoxScript script;
    script.Answer(msgbox::kOk);
    frmSetup& w = Open();
    TypeInto(w.txtSampleInterval, QStringLiteral("0"));
    Tab();
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].prompt, GetString(178));
    EXPECT_EQ(script.Asked()[0].style, 16);
    EXPECT_EQ(script.Asked()[0].title, "Format Error");
    EXPECT_TRUE(HasFocus(w.txtSampleInterval));
    EXPECT_EQ(w.txtSampleInterval->text(), QStringLiteral("0"));
    // Mended, the focus moves on.
    TypeInto(w.txtSampleInterval, QStringLiteral("15"));
    Tab();
    EXPECT_FALSE(HasFocus(w.txtSampleInterval));
    EXPECT_EQ(script.Asked().size(), 1u);

    // A silent refusal.
    ShowTab(0);
    TypeInto(w.txtHighRaw[0], QStringLiteral("-1"));
    Click(w.txtLowRaw[0]);
    EXPECT_TRUE(HasFocus(w.txtHighRaw[0]));
    EXPECT_EQ(w.txtHighRaw[0]->text(), QStringLiteral("-1"));
    EXPECT_EQ(script.Asked().size(), 1u);
    // Another tab is not shown while the entry is refused.
    w.TabStrip->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_EQ(w.CurrentTab(), 0);
    EXPECT_EQ(w.TabStrip->currentIndex(), 0);
    EXPECT_TRUE(HasFocus(w.txtHighRaw[0]));
}

TEST_F(SetupEditorTest, ARealMessageBoxSendsTheFocusBackToTheRefusedField) {
    // The box takes the focus and gives it back when it closes; the field
    // the Tab went to is checked again, and the refused one keeps the focus.
    frmSetup& w = Open();
    int boxes = 0;
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<FMessage*>(QApplication::activeModalWidget())) {
            ++boxes;
            box->Button(0)->click();
        }
    });
    answer.start();
    TypeInto(w.txtException, QStringLiteral("-4"));
    Tab();
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(HasFocus(w.txtException));
    EXPECT_EQ(w.txtException->text(), QStringLiteral("-4"));
}

TEST_F(SetupEditorTest, AnAlarmHourOutsideTheClockIsRefusedWithItsMessage) {
    MessageBoxScript script;
    script.Answer(msgbox::kOk).Answer(msgbox::kOk);
    frmSetup& w = Open();
    w.chkAlarm[1]->setChecked(true);
    w.Timer1_Timer();
    TypeInto(w.txtAlarm[1], QStringLiteral("24:00"));
    Tab();
    TypeInto(w.txtAlarm[1], QStringLiteral("23:61"));
    Tab();
    EXPECT_EQ(Prompts(script), (std::vector<std::string>{GetString(175), GetString(176)}));
    EXPECT_TRUE(HasFocus(w.txtAlarm[1]));
}

TEST_F(SetupEditorTest, ProgramCommitsTheFieldBeingTypedAndWritesTheLogger) {
    MessageBoxScript script;
    script.Answer(msgbox::kYes).Answer(msgbox::kOk).Answer(msgbox::kOk).Answer(msgbox::kOk).Answer(msgbox::kOk);
    frmSetup& w = Open();
    ShowTab(0);
    w.cmbEU[0]->setEditText(QStringLiteral("hPa"));
    w.chkEnable[1]->setChecked(false);
    ShowTab(2);
    w.cmbSampleInterval->setCurrentIndex(1);
    w.chkAlarm[0]->setChecked(true);
    w.optLogarithmic->setChecked(true);
    TypeInto(w.txtSampleInterval, QStringLiteral("15"));
    TypeInto(w.txtName, QStringLiteral("  Neu  "));
    // The mouse goes straight to the button: the name's rule runs first.
    Click(w.cmdOK);
    EXPECT_EQ(w.txtName->text(), QStringLiteral("Neu"));
    EXPECT_FALSE(gBusy);
    EXPECT_TRUE(w.cmdCancel->isEnabled());
    EXPECT_TRUE(w.cmdCancel->hasFocus());
    EXPECT_GT(MemoryWrites(), 0);
    EXPECT_EQ(logger_.Counters(0x0B).received, 1); // sampling restarted
    // The question, then the oxygen warnings (the inputs on channel 1).
    ASSERT_GE(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].prompt, GetString(164));
    for (size_t i = 1; i < script.Asked().size(); ++i) EXPECT_EQ(script.Asked()[i].title, "DO Setup Problem");

    SetDefaultSettings();
    ReadLoggerMemory();
    EXPECT_EQ(LoggerName, "Neu");
    EXPECT_EQ(SampleInterval, "15 minutes");
    EXPECT_EQ(EngUnits[0], "hPa");
    EXPECT_EQ(AnalogEnable[1], 0);
    EXPECT_EQ(AlarmEnable[0], 1);
    EXPECT_EQ(LoggingStyle, 1);

    // Programmed: leaving asks about the file only.
    MessageBoxScript leave;
    leave.Answer(msgbox::kNo);
    w.cmdCancel->click();
    EXPECT_EQ(Prompts(leave), (std::vector<std::string>{GetString(160)}));
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(gBusy);
}

TEST_F(SetupEditorTest, ProgramStopsAtARefusedField) {
    MessageBoxScript script;
    script.Answer(msgbox::kOk);
    frmSetup& w = Open();
    TypeInto(w.txtException, QStringLiteral("70000"));
    Click(w.cmdOK);
    EXPECT_EQ(Prompts(script), (std::vector<std::string>{GetString(179)}));
    EXPECT_TRUE(HasFocus(w.txtException));
    EXPECT_EQ(MemoryWrites(), 0);
    // The menu item does the same.
    script.Answer(msgbox::kOk);
    w.mnuDownload->trigger();
    QApplication::processEvents();
    EXPECT_EQ(script.Asked().size(), 2u);
    EXPECT_EQ(MemoryWrites(), 0);
}

TEST_F(SetupEditorTest, AnsweringNoToProgramWritesNothing) {
    MessageBoxScript script;
    script.Answer(msgbox::kNo);
    frmSetup& w = Open();
    w.txtName->setText(QStringLiteral("Other"));
    w.cmdOK->click();
    EXPECT_EQ(Prompts(script), (std::vector<std::string>{GetString(164)}));
    EXPECT_EQ(MemoryWrites(), 0);
    EXPECT_FALSE(gBusy);
    EXPECT_TRUE(w.cmdCancel->isEnabled());
}

TEST_F(SetupEditorTest, ProgramDoesNothingWhileSamplingOrDisconnected) {
    MessageBoxScript script;
    frmSetup& w = Open();
    gSampleContinuously = true;
    w.cmdOK->click();
    gSampleContinuously = false;
    gConnected = false;
    w.cmdOK->click();
    EXPECT_TRUE(script.Asked().empty());
    EXPECT_EQ(logger_.Requests().size(), 0u);
}

TEST_F(SetupEditorTest, TheOxygenWarningsCanStopTheProgramming) {
    MessageBoxScript script;
    script.Answer(msgbox::kYes).Answer(msgbox::kCancel);
    frmSetup& w = Open();
    w.txtName->setText(QStringLiteral("Other"));
    w.cmdOK->click();
    ASSERT_EQ(script.Asked().size(), 2u);
    EXPECT_EQ(script.Asked()[1].title, "DO Setup Problem");
    EXPECT_EQ(script.Asked()[1].style, 65);
    EXPECT_EQ(script.Asked()[1].prompt.substr(0, 38), "Warning: units for O2 Sensor Channel #");
    EXPECT_EQ(MemoryWrites(), 0);
    EXPECT_FALSE(gBusy);
}

TEST_F(SetupEditorTest, TheOxygenTabComparesWhatTheScreenShows) {
    MessageBoxScript script;
    frmSetup& w = Open();
    frmSetupOxygen& o = DOTab();
    // Inputs on matching channels, air pressure and conductivity manual.
    w.cmbEU[0]->setEditText(QStringLiteral("hPa"));
    w.cmbEU[1]->setEditText(QStringLiteral("Temp C"));
    o.cmbWaterTempSourceChannel->setCurrentIndex(1);
    EXPECT_TRUE(o.CheckBeforeProgram());
    EXPECT_TRUE(script.Asked().empty());
    // A display on a channel that is not enabled.
    o.chkEnableO2SaturationDisplay->setChecked(true);
    EXPECT_TRUE(o.cmbO2SaturationDisplayChannel->isEnabled());
    o.cmbO2SaturationDisplayChannel->setCurrentIndex(2);
    w.chkEnable[2]->setChecked(false);
    w.cmbEU[2]->setEditText(QStringLiteral("%sat"));
    script.Answer(msgbox::kOk);
    EXPECT_TRUE(o.CheckBeforeProgram());
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].prompt.substr(0, 70),
              "Warning: On the DO tab, O2 Saturation Display is enabled for Channel #");
}

TEST_F(SetupEditorTest, LeavingWithoutChangesAsksNothing) {
    MessageBoxScript script;
    frmSetup& w = Open();
    // Visiting fields normalises nothing that was already in its form.
    ShowTab(0);
    TypeInto(w.txtHighEU[0], w.txtHighEU[0]->text());
    Tab();
    w.cmdCancel->click();
    EXPECT_TRUE(script.Asked().empty());
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(gBusy); // for the opener's follow-up
    EXPECT_EQ(logger_.Requests().size(), 0u);
}

TEST_F(SetupEditorTest, LeavingAnErasedLoggersSettingsAsksBothQuestions) {
    // Erased settings (all 0xFF) hold values the editor cannot show as they
    // are: logging style 0xFF (mode 3 shows as logarithmic and writes back
    // as 1, bits 2 to 6 as 0), a fixed-rate code of 127 (the list has
    // codes 0 to 6), a sample-on-demand flag of 255 (the box writes 0 or
    // 1) and 255 decimal places (the lists end at 6), those of the
    // connected channels, behind the alarm times that the image cannot
    // hold. The entries' image differs from the logger's in those bytes
    // only, so leaving untouched entries asks about the file and the logger.
    logger_.WriteMemory(8, std::vector<uint8_t>(242, 0xFF));
    logger_.WriteMemory(256, std::vector<uint8_t>(48, 0xFF));
    logger_.WriteMemory(768, std::vector<uint8_t>(25, 0xFF));
    SetDefaultSettings();
    ReadSettings();
    MessageBoxScript script;
    frmSetup& w = Open();
    const std::vector<uint8_t> logger = w.Session().ProgrammedImage();
    ASSERT_TRUE(w.Session().EntriesChanged(logger));
    std::vector<uint8_t> entries;
    EncodeSettings(entries);
    ASSERT_EQ(entries.size(), logger.size());
    std::vector<size_t> differ;
    for (size_t k = 0; k < entries.size(); ++k)
        if (entries[k] != logger[k]) differ.push_back(k);
    EXPECT_EQ(differ, (std::vector<size_t>{39, 44, 45, 146, 147, 148, 154}));
    EXPECT_EQ(entries[39], 6 * 2 + 1); // the last fixed rate, wrapping
    EXPECT_EQ(entries[44], 0);
    EXPECT_EQ(entries[45], 0x81); // logarithmic with exception logging
    for (size_t k : {146, 147, 148, 154}) EXPECT_EQ(entries[k], 6) << k; // three analog channels, one pulse channel
    script.Answer(msgbox::kNo).Answer(msgbox::kNo);
    w.cmdCancel->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(Prompts(script), (std::vector<std::string>{GetString(160), GetString(161)}));
    EXPECT_EQ(MemoryWrites(), 0);
}

TEST_F(SetupEditorTest, LeavingWithChanges) {
    MessageBoxScript script;
    frmSetup& w = Open();
    w.txtName->setText(QStringLiteral("Edited"));
    // Cancel at the first question: the window stays.
    script.Answer(msgbox::kCancel);
    w.cmdCancel->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(gBusy);
    // Cancel at the second.
    script.Answer(msgbox::kNo).Answer(msgbox::kCancel);
    w.cmdCancel->click();
    EXPECT_TRUE(w.isVisible());
    // No and No: closed, nothing written.
    script.Answer(msgbox::kNo).Answer(msgbox::kNo);
    w.cmdCancel->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(Prompts(script), (std::vector<std::string>{GetString(160), GetString(160), GetString(161),
                                                         GetString(160), GetString(161)}));
    EXPECT_EQ(MemoryWrites(), 0);
}

TEST_F(SetupEditorTest, EscAndTheCloseBoxLeaveLikeBack) {
    MessageBoxScript script;
    frmSetup& w = Open();
    w.txtName->setText(QStringLiteral("Edited"));
    script.Answer(msgbox::kCancel);
    Key(&w, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    script.Answer(msgbox::kCancel);
    w.close();
    EXPECT_TRUE(w.isVisible());
    script.Answer(msgbox::kCancel);
    w.mnuExit->trigger();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(Prompts(script), std::vector<std::string>(3, GetString(160)));
    // While a logger exchange of the window runs, no close at all.
    gBusy = true;
    w.close();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(script.Asked().size(), 3u);
    gBusy = false;
}

TEST_F(SetupEditorTest, YesToProgrammingOnLeaveWritesTheLogger) {
    MessageBoxScript script;
    // No about the file, Yes about the logger, OK to every oxygen warning.
    script.Answer(msgbox::kNo).Answer(msgbox::kYes);
    for (int i = 0; i < 8; ++i) script.Answer(msgbox::kOk);
    frmSetup& w = Open();
    w.txtName->setText(QStringLiteral("Leaving"));
    w.cmdCancel->click();
    EXPECT_FALSE(w.isVisible());
    SetDefaultSettings();
    ReadLoggerMemory();
    EXPECT_EQ(LoggerName, "Leaving");
}

TEST_F(SetupEditorTest, YesToProgrammingOnLeaveWithoutALogger) {
    MessageBoxScript script;
    frmSetup& w = Open();
    gConnected = false;
    w.txtName->setText(QStringLiteral("Leaving"));
    script.Answer(msgbox::kNo).Answer(msgbox::kYes);
    for (int i = 0; i < 8; ++i) script.Answer(msgbox::kOk);
    script.Answer(msgbox::kOk);
    w.cmdCancel->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(script.Asked().back().prompt, GetString(162));
    EXPECT_EQ(script.Asked().back().style, 16);
    // No closes it.
    MessageBoxScript again;
    again.Answer(msgbox::kNo).Answer(msgbox::kNo);
    w.cmdCancel->click();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(SetupEditorTest, InitialiseShowsTheDefaults) {
    MessageBoxScript script;
    frmSetup& w = Open();
    script.Answer(msgbox::kNo);
    w.mnuInitialize->trigger();
    EXPECT_EQ(w.txtName->text(), QStringLiteral("Pegel 7"));
    script.Answer(msgbox::kYes);
    w.mnuInitialize->trigger();
    EXPECT_EQ(w.txtName->text(), QStringLiteral("Tavimo Logger"));
    EXPECT_EQ(script.Asked()[0].prompt, GetString(163));
    EXPECT_EQ(script.Asked()[0].style, 36);
    // Nothing was programmed or saved: both questions.
    script.Answer(msgbox::kNo).Answer(msgbox::kNo);
    w.cmdCancel->click();
    EXPECT_EQ(Prompts(script), (std::vector<std::string>{GetString(163), GetString(163), GetString(160),
                                                         GetString(161)}));
    EXPECT_EQ(logger_.Requests().size(), 0u);
}

TEST_F(SetupEditorTest, AlarmBoxesEnableTheirTimeFields) {
    frmSetup& w = Open();
    EXPECT_FALSE(w.txtAlarm[0]->isEnabled());
    w.chkAlarm[0]->setChecked(true);
    w.Timer1_Timer();
    EXPECT_TRUE(w.txtAlarm[0]->isEnabled());
    EXPECT_TRUE(w.lblAlarm[0]->isEnabled());
    EXPECT_TRUE(w.cmbAlarm[0]->isEnabled());
    EXPECT_FALSE(w.txtAlarm[1]->isEnabled());
    w.chkAlarm[0]->setChecked(false);
    w.Timer1_Timer();
    EXPECT_FALSE(w.txtAlarm[0]->isEnabled());
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_EQ(w.Timer1->interval(), 250);
}

TEST_F(SetupEditorTest, RecentFileCaptions) {
    LastFile = {"/data/setups/a.set", "", "/b.set", ""};
    frmSetup& w = Open();
    EXPECT_EQ(w.mnuHist[0]->text(), QStringLiteral("&1 a.set"));
    EXPECT_EQ(w.mnuHist[1]->text(), QStringLiteral("&2 "));
    EXPECT_EQ(w.mnuHist[2]->text(), QStringLiteral("&3 /b.set"));
    LastFile[1] = "/x/c.set";
    w.Timer1_Timer();
    EXPECT_EQ(w.mnuHist[1]->text(), QStringLiteral("&2 c.set"));
}

TEST_F(SetupEditorTest, TextFieldsRefuseCharactersWithoutAWindows1252Code) {
    frmSetup& w = Open();
    TypeInto(w.txtName, QStringLiteral("A€Ω\u00e4"));
    EXPECT_EQ(w.txtName->text(), QStringLiteral("A€\u00e4"));
    ShowTab(0);
    TypeInto(w.cmbEU[0], QStringLiteral("m³/s→"));
    EXPECT_EQ(w.cmbEU[0]->currentText(), QStringLiteral("m³/s"));
}

TEST_F(SetupEditorTest, SaveAndLoadSetupFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = S(dir.filePath(QStringLiteral("pegel.set")));
    std::vector<std::string> dialogs;
    SetSetupFileDialogHook([&](const SetupFileDialog& d) -> std::optional<std::string> {
        dialogs.push_back(d.title);
        return path;
    });
    MessageBoxScript script;
    {
        frmSetup& w = Open();
        w.txtName->setText(QStringLiteral("In the file"));
        w.mnuSave->trigger();
        EXPECT_EQ(dialogs, (std::vector<std::string>{GetString(140)}));
        EXPECT_EQ(w.SetupFileName, "pegel.set");
        EXPECT_EQ(LastFile[0], path);
        // Saved, not programmed: only the logger question.
        script.Answer(msgbox::kNo);
        w.cmdCancel->click();
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(Prompts(script), (std::vector<std::string>{GetString(161)}));
    }
    // A second save to the same file asks before replacing it.
    SetDefaultSettings();
    ReadSettings();
    gBusy = true;
    {
        frmSetup& w = Open();
        script.Answer(msgbox::kNo);
        EXPECT_FALSE(w.SaveSetupFile());
        EXPECT_EQ(script.Asked().back().prompt, GetString(184));
        // Loading the file shows its settings.
        w.mnuLoad->trigger();
        EXPECT_EQ(w.txtName->text(), QStringLiteral("In the file"));
        script.Answer(msgbox::kNo);
        w.cmdCancel->click();
        EXPECT_EQ(script.Asked().back().prompt, GetString(161));
        EXPECT_FALSE(w.isVisible());
    }
}

TEST_F(SetupEditorTest, YesToSavingOnLeaveWritesTheFile) {
    QTemporaryDir dir;
    const std::string path = S(dir.filePath(QStringLiteral("leave.set")));
    bool cancelDialog = true;
    SetSetupFileDialogHook([&](const SetupFileDialog&) -> std::optional<std::string> {
        if (cancelDialog) return std::nullopt;
        return path;
    });
    MessageBoxScript script;
    frmSetup& w = Open();
    w.txtName->setText(QStringLiteral("Saved on leaving"));
    // Yes, then the dialog cancelled: the window stays.
    script.Answer(msgbox::kYes);
    w.cmdCancel->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(QFile::exists(Q(path)));
    // Yes, saved; then No about the logger.
    cancelDialog = false;
    script.Answer(msgbox::kYes).Answer(msgbox::kNo);
    w.cmdCancel->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(Prompts(script), (std::vector<std::string>{GetString(160), GetString(160), GetString(161)}));
    SetDefaultSettings();
    ASSERT_TRUE(ReadSetupFile(path).ok());
    EXPECT_EQ(LoggerName, "Saved on leaving");
}

TEST_F(SetupEditorTest, ALoadThatFailsSaysSo) {
    QTemporaryDir dir;
    const std::string path = S(dir.filePath(QStringLiteral("bad.set")));
    {
        QFile f(Q(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("LoggerName=Bad\r\n[Analog Channel]\r\nChannel=8\r\nEnable=1\r\n");
    }
    SetSetupFileDialogHook([&](const SetupFileDialog&) -> std::optional<std::string> { return path; });
    MessageBoxScript script;
    script.Answer(msgbox::kOk);
    frmSetup& w = Open();
    w.mnuLoad->trigger();
    EXPECT_EQ(Prompts(script), (std::vector<std::string>{GetString(182)}));
    EXPECT_EQ(w.txtName->text(), QStringLiteral("Pegel 7"));
    // The dialog cancelled: nothing at all.
    SetSetupFileDialogHook([](const SetupFileDialog&) -> std::optional<std::string> { return std::nullopt; });
    w.mnuLoad->trigger();
    EXPECT_EQ(script.Asked().size(), 1u);
}

TEST_F(SetupEditorTest, ASaveOverANamedPipeSaysSoAndKeepsThePipe) {
    QTemporaryDir dir;
    const std::string path = S(dir.filePath(QStringLiteral("pipe.set")));
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    SetSetupFileDialogHook([&](const SetupFileDialog&) -> std::optional<std::string> { return path; });
    MessageBoxScript script;
    frmSetup& w = Open();
    // Yes to replacing what is there, then the error.
    script.Answer(msgbox::kYes).Answer(msgbox::kOk);
    EXPECT_FALSE(w.SaveSetupFile());
    // The error names the file and why.
    EXPECT_EQ(Prompts(script), (std::vector<std::string>{GetString(184), GetString(183) + "\r\n\r\n" + path +
                                                                          "\r\n\r\nReason: it is not a regular file."}));
    EXPECT_EQ(script.Asked().back().title, GetString(140));
    EXPECT_EQ(script.Asked().back().style, 16);
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("pipe.set")});
}

TEST_F(SetupEditorTest, CalibrationFillsTheChannelsFields) {
    logger_.SetSampleValues(std::vector<int>{1000, 2000, 30000, 5});
    SetCalibrationPageHook([](frmCalibrate& page) {
        QObject::connect(&page, &frmCalibrate::stepShown, &page, [&page](int mode) {
            if (mode == 1) page.txtCalibrate->setText(QStringLiteral("50"));
            if (mode == 2) page.txtCalibrate->setText(QStringLiteral("40000"));
            if (mode == 3) page.txtCalibrate->setText(QStringLiteral("-5"));
            if (mode == 4) page.txtCalibrate->setText(QStringLiteral("100"));
            QTimer::singleShot(0, &page, [&page] { page.cmdNext->click(); });
        });
    });
    frmSetup& w = Open();
    ShowTab(0);
    w.cmdCalibrate[1]->click();
    EXPECT_EQ(w.txtHighEU[1]->text(), QStringLiteral("50"));
    EXPECT_EQ(w.txtHighRaw[1]->text(), QStringLiteral("40000"));
    EXPECT_EQ(w.txtLowEU[1]->text(), QStringLiteral("-5"));
    EXPECT_EQ(w.txtLowRaw[1]->text(), QStringLiteral("100"));
    EXPECT_FALSE(gBusy);
}

TEST_F(SetupEditorTest, TwelveHourClockShowsTheAmPmLists) {
    gUse24Hour = false;
    AlarmHour[1] = 13;
    frmSetup& w = Open();
    EXPECT_TRUE(w.cmbAlarm[1]->isVisible());
    EXPECT_EQ(w.txtAlarm[1]->text(), QStringLiteral("1:00:00"));
    EXPECT_EQ(w.cmbAlarm[1]->currentText(), QStringLiteral("P.M."));
}

TEST_F(SetupEditorTest, TwentyFourHourClockHidesThem) {
    frmSetup& w = Open();
    EXPECT_FALSE(w.cmbAlarm[0]->isVisible());
    EXPECT_FALSE(w.cmbAlarm[1]->isVisible());
}

TEST_F(SetupEditorTest, GermanCaptionsAndLayout) {
    Language = 7;
    frmSetup& w = Open();
    EXPECT_EQ(w.mnuFile->title(), QStringLiteral("&Datei"));
    EXPECT_EQ(w.mnuDownload->text(), QStringLiteral("&Logger programmieren"));
    EXPECT_EQ(w.cmdOK->text(), Q(GetString(79)));
    // The oxygen tab keeps its English texts.
    EXPECT_EQ(DOTab().chkEnableSalinityDisplay->text(), QStringLiteral("Enable Salinity Display"));
    const int german = w.txtException->x();
    // The German box's text stands whole before its field.
    EXPECT_GE(german, w.chkException->x() + fittext::NeededSize(w.chkException).width());
    editor_.reset();
    Language = 9;
    gBusy = true;
    frmSetup& e = Open();
    // At least 400 twips further right; more where the font needs it.
    EXPECT_GE(german - e.txtException->x(), 27);
    EXPECT_EQ(e.lblExceptionUnits->x() - e.txtException->x(), 104);
}

TEST_F(SetupEditorTest, TheProgramClosingTakesTheEditorWithoutQuestions) {
    MessageBoxScript script;
    frmSetup& w = Open();
    w.txtName->setText(QStringLiteral("Edited"));
    platform::AbortWaits(true);
    w.Timer1_Timer();
    platform::AbortWaits(false);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(script.Asked().empty());
    EXPECT_TRUE(gBusy);
}

TEST_F(SetupEditorTest, WithoutAnalogChannelsTheTabStaysEmpty) {
    // Only a logger image file can give no analog channels.
    NumAnalogChannels = 0;
    MessageBoxScript script;
    frmSetup& w = Open();
    EXPECT_FALSE(w.fraSetup[0]->isEnabled());
    EXPECT_EQ(DOTab().cmbPO2SourceChannel->count(), 0);
    EXPECT_EQ(DOTab().cmbPO2SourceChannel->currentIndex(), -1);
    w.cmdCancel->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(script.Asked().empty());
}

TEST_F(SetupEditorTest, WithoutABuildTabTheEditorHasThreeTabs) {
    // The general build's editor: no oxygen tab, no oxygen units, its own
    // caption from the language.
    MessageBoxScript script;
    SetupEditorBuild general;
    general.program = "TavimoLoggerII";
    editor_ = std::make_unique<frmSetup>(general);
    frmSetup& w = *editor_;
    w.show();
    EXPECT_EQ(w.TabStrip->count(), 3);
    EXPECT_EQ(w.Frames[3], nullptr);
    EXPECT_EQ(w.BuildTab(), nullptr);
    EXPECT_EQ(w.mnuLaunchDOHelp, nullptr);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tavimo Logger Setup"));
    EXPECT_EQ(w.cmbEU[0]->count(), 16);
    for (int t : {0, 1, 2, 1, 0}) {
        w.TabStrip->setCurrentIndex(t);
        EXPECT_TRUE(w.Frames[static_cast<size_t>(t)]->isVisible());
    }
    // Programming asks no oxygen question.
    w.txtName->setText(QStringLiteral("General"));
    script.Answer(msgbox::kYes);
    w.cmdOK->click();
    EXPECT_EQ(Prompts(script), (std::vector<std::string>{GetString(164)}));
    SetDefaultSettings();
    ReadLoggerMemory();
    EXPECT_EQ(LoggerName, "General");
}

class EightChannelEditorTest : public SetupEditorTest {
protected:
    EightChannelEditorTest() : SetupEditorTest(Channels(8, 2)) {}
};

TEST_F(EightChannelEditorTest, EveryColumnAndSevenOxygenChannels) {
    frmSetup& w = Open();
    for (size_t k = 0; k < 8; ++k) {
        EXPECT_TRUE(w.fraSetup[k]->isEnabled());
        EXPECT_NE(w.txtBottom[k], nullptr);
    }
    EXPECT_TRUE(w.fraPulse[1]->isEnabled());
    EXPECT_EQ(DOTab().cmbSalinityDisplayChannel->count(), 7);
    EXPECT_EQ(DOTab().cmbSalinityDisplayChannel->itemText(6), QStringLiteral("7"));
}

} // namespace

}  // namespace setup_editor_test
