// TavimoLoggerII's setup editor driven offscreen against the logger
// emulator: three tabs and no oxygen tab, the general units, no oxygen
// checks before programming, the 290-byte image, and setup files without
// the oxygen section. Message boxes are answered from a script.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "builds/general/GeneralWindows.h"
#include "logger/Connect.h"
#include "logger/Localize.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "logger/tests/LoggerLink.h"
#include "logger/windows/CMessage.h"
#include "logger/windows/QtText.h"
#include "logger_app/logic/MainState.h"
#include "logger_app/logic/SetupFile.h"
#include "logger_app/logic/UserSettings.h"
#include "logger_app/frmSetup.h"
#include "platform/LocaleInfo.h"
#include "tests/support/FieldInput.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LoggerExchanges.h"

namespace general_setup_test {

namespace {

using testsupport::Key;
using testsupport::ReadFile;
using testsupport::TypeAndTab;
using testsupport::WriteFile;

std::vector<std::string> Prompts(const MessageBoxScript& script) {
    std::vector<std::string> out;
    for (const auto& a : script.Asked()) out.push_back(a.prompt);
    return out;
}

// A general build on an emulated logger with three analog channels and one
// pulse channel, whose settings the Setup command has just read.
class GeneralSetupTest : public testlink::LoggerLinkTest {
protected:
    GeneralSetupTest() : LoggerLinkTest(Options()) {}
    static emu::LoggerOptions Options() {
        emu::LoggerOptions o;
        o.analog = 3;
        o.pulse = 1;
        return o;
    }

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
        gDOHelpFile.clear();
        NumAnalogChannels = 3;
        NumDigitalChannels = 1;
        LastFile = {"", "", "", ""};
        LastFilePath.clear();
        SetDefaultSettings();
        LoggerName = "Pegel 7";
        ASSERT_TRUE(ProgramSettings());
        SetDefaultSettings();
        ReadSettings();
        ASSERT_EQ(LoggerName, "Pegel 7");
        gBusy = true;
        logger_.ResetCounters();
    }
    void TearDown() override {
        editor_.reset();
        SetSetupFileDialogHook({});
        gConnected = false;
        gBusy = false;
        LoggerLinkTest::TearDown();
    }

    frmSetup& Open() {
        editor_ = std::make_unique<frmSetup>(general::SetupEditorBuildOf({1, 0, 12}));
        editor_->show();
        editor_->activateWindow();
        QApplication::processEvents();
        return *editor_;
    }

    void ShowTab(int t) {
        editor_->TabStrip->setCurrentIndex(t);
        QApplication::processEvents();
        ASSERT_EQ(editor_->CurrentTab(), t);
    }

    // The memory requests in short: "W first..last" or "R address+count".
    std::vector<std::string> MemoryExchanges() const {
        std::vector<std::string> out;
        for (const auto& p : logger_.Requests()) {
            if (p.size() >= 7 && p[0] == 0x07)
                out.push_back("W " + std::to_string(p[3] + 256 * p[4]) + ".." + std::to_string(p[5] + 256 * p[6]));
            else if (p.size() >= 5 && p[0] == 0x08)
                out.push_back("R " + std::to_string(p[1] + 256 * p[2] + 65536 * p[3]) + "+" + std::to_string(p[4]));
        }
        return out;
    }

    // The general part in the emulator's memory, decoded.
    void ReadLoggerMemory() {
        ASSERT_TRUE(DecodeSettings(testsupport::ReadRanges(logger_, {{8, 242}, {256, 48}})));
    }

    std::unique_ptr<frmSetup> editor_;
};

TEST_F(GeneralSetupTest, ThreeTabsTheGeneralUnitsAndNoOxygenHelp) {
    gDOHelpFile = "/somewhere/TavimoDOHelp.chm"; // not this build's, and never shown
    frmSetup& w = Open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tavimo Logger Setup"));
    EXPECT_EQ(w.BuildTab(), nullptr);
    ASSERT_EQ(w.TabStrip->count(), 3);
    EXPECT_EQ(w.TabStrip->tabText(0), QStringLiteral("Analog Channels"));
    EXPECT_EQ(w.TabStrip->tabText(1), QStringLiteral("Digital Channels"));
    EXPECT_EQ(w.TabStrip->tabText(2), QStringLiteral("General"));
    EXPECT_EQ(w.Frames[3], nullptr);
    // The editor opens on General; every tab shows its own page.
    EXPECT_EQ(w.CurrentTab(), 2);
    for (int t : {0, 1, 2, 0}) {
        SCOPED_TRACE(t);
        ShowTab(t);
        for (int f = 0; f < 3; ++f) EXPECT_EQ(w.Frames[static_cast<size_t>(f)]->isVisible(), f == t) << f;
    }
    // The 16 units of the general build, in order.
    std::vector<std::string> units;
    for (int i = 0; i < w.cmbEU[0]->count(); ++i) units.push_back(S(w.cmbEU[0]->itemText(i)));
    EXPECT_EQ(units, (std::vector<std::string>{"mA", "Volts", "mV", "Temp F", "Temp C", "degrees", "%", "Inches",
                                               "Feet", "cm", "Meters", "NTU", "ppm", "uS", "MPH", "KPH"}));
    EXPECT_EQ(w.mnuLaunchDOHelp, nullptr);
    for (QAction* a : w.mnuHelp->actions()) EXPECT_EQ(a->text().indexOf(QStringLiteral("Oxygen")), -1);
}

TEST_F(GeneralSetupTest, ProgramWritesTheGeneralImageWithoutOxygenChecks) {
    // With the oxygen build's settings the inputs on channel 1 would warn;
    // here only the question comes.
    MessageBoxScript script;
    script.Answer(msgbox::kYes);
    frmSetup& w = Open();
    ShowTab(0);
    // A unit the list does not offer can still be typed.
    TypeAndTab(w.cmbEU[0], QStringLiteral("mg/L"));
    EXPECT_EQ(w.cmbEU[0]->currentText(), QStringLiteral("mg/L"));
    ShowTab(2);
    w.txtName->setText(QStringLiteral("Neu"));
    w.cmdOK->click();
    EXPECT_EQ(Prompts(script), (std::vector<std::string>{GetString(164)}));
    EXPECT_EQ(MemoryExchanges(), (std::vector<std::string>{"W 8..135", "W 136..249", "W 256..303", "R 8+242",
                                                           "R 256+48"}));
    EXPECT_EQ(logger_.ReadMemory(768, 25), std::vector<uint8_t>(25, 0xFF));
    SetDefaultSettings();
    ReadLoggerMemory();
    EXPECT_EQ(LoggerName, "Neu");
    EXPECT_EQ(EngUnits[0], "mg/L");
    // The window's images are 290 bytes.
    std::vector<uint8_t> image;
    ASSERT_TRUE(EncodeSettings(image));
    EXPECT_EQ(image.size(), 290u);
}

TEST_F(GeneralSetupTest, LeavingWithChanges) {
    frmSetup& w = Open();
    w.txtName->setText(QStringLiteral("Edited"));
    {
        // Cancel at the logger question keeps the editor, with no further box.
        MessageBoxScript script;
        script.Answer(msgbox::kNo).Answer(msgbox::kCancel);
        w.cmdCancel->click();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(Prompts(script), (std::vector<std::string>{GetString(160), GetString(161)}));
        EXPECT_EQ(MemoryExchanges(), std::vector<std::string>{});
    }
    {
        // Yes programs at once, without oxygen warnings, and closes.
        MessageBoxScript script;
        script.Answer(msgbox::kNo).Answer(msgbox::kYes);
        w.cmdCancel->click();
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(Prompts(script), (std::vector<std::string>{GetString(160), GetString(161)}));
        EXPECT_EQ(MemoryExchanges().size(), 5u);
        SetDefaultSettings();
        ReadLoggerMemory();
        EXPECT_EQ(LoggerName, "Edited");
    }
}

TEST_F(GeneralSetupTest, SetupFilesHaveNoOxygenSection) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string saved = S(dir.filePath(QStringLiteral("general.set")));
    const std::string fromDO = S(dir.filePath(QStringLiteral("oxygen.set")));
    std::string next = saved;
    SetSetupFileDialogHook([&](const SetupFileDialog&) -> std::optional<std::string> { return next; });
    MessageBoxScript script;
    frmSetup& w = Open();
    w.txtName->setText(QStringLiteral("In the file"));
    ASSERT_TRUE(w.SaveSetupFile());
    const std::string text = ReadFile(saved);
    EXPECT_EQ(text.rfind("Program=TavimoLoggerII\r\nVersion=1.0.12\r\n", 0), 0u) << text.substr(0, 60);
    EXPECT_EQ(text.find("[DO]"), std::string::npos);
    EXPECT_EQ(text.find("PO2Channel"), std::string::npos);
    // The file ends with the second alarm block.
    const size_t lastHeader = text.rfind("\r\n[");
    ASSERT_NE(lastHeader, std::string::npos);
    EXPECT_EQ(text.compare(lastHeader, 9, "\r\n[Alarm]"), 0);

    // A file of the oxygen build: its general settings are taken, its "[DO]"
    // section (and a stray oxygen key before it) skipped.
    std::string general = text.substr(text.find("Date="));
    const std::string name = "LoggerName=In the file";
    general.replace(general.find(name), name.size(), "LoggerName=From DO");
    WriteFile(fromDO, "Program=TavimoDOMonitor\r\n" + general +
                          "PO2Units=1\r\n[DO]\r\nPO2Channel=3\r\nConductivityManualEntry=0\r\n"
                          "AirPressureManual=1013.25\r\nO2ConcentrationDisplayUnits=1\r\n");
    PO2Channel = 5;
    PO2Units = 0;
    AirPressureManual = 7;
    next = fromDO;
    w.mnuLoad->trigger();
    ASSERT_TRUE(script.Asked().empty()) << script.Asked()[0].prompt;
    EXPECT_EQ(w.txtName->text(), QStringLiteral("From DO"));
    ASSERT_TRUE(w.ControlsToSettings());
    EXPECT_EQ(LoggerName, "From DO");
    EXPECT_EQ(PO2Channel, 5);
    EXPECT_EQ(PO2Units, 0);
    EXPECT_EQ(AirPressureManual, 7.0);

    // Saved again from this build: the section is gone.
    next = S(dir.filePath(QStringLiteral("again.set")));
    ASSERT_TRUE(w.SaveSetupFile());
    const std::string again = ReadFile(next);
    EXPECT_EQ(again.find("[DO]"), std::string::npos);
    EXPECT_EQ(again.find("PO2"), std::string::npos);
    script.Answer(msgbox::kNo);
    w.cmdCancel->click();
    EXPECT_FALSE(w.isVisible());
}

} // namespace

}  // namespace general_setup_test
