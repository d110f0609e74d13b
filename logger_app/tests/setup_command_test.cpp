// The main window's Setup command with the real setup editor, against the
// logger emulator: the editor opens on the logger's settings, and once it
// has closed the main window shows what the logger holds, programmed or
// not, also when the line has dropped while the editor was open.
#include <gtest/gtest.h>

#include <QDir>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "builds/oxygen/Oxygen.h"
#include "builds/oxygen/frmSetupOxygen.h"
#include "emulators/lib/LoggerEmulator.h"
#include "logger/Comm.h"
#include "logger/Connect.h"
#include "logger/config.h"
#include "logger/windows/CMessage.h"
#include "logger_app/logic/MainState.h"
#include "logger_app/frmMain.h"
#include "logger_app/frmSetup.h"
#include "platform/LocaleInfo.h"
#include "platform/Ticks.h"
#include "tests/support/MainWindowDriver.h"
#include "tests/support/SetupReadBack.h"

namespace setup_command_test {

using namespace std::chrono_literals;
using testsupport::ConnectAnswer;
using testsupport::DialogAnswer;
using testsupport::PumpUntil;

namespace {

constexpr auto kLong = 20s; // a bound for what normally takes well under a second

class SetupCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        const std::string settings = dir_.filePath(QStringLiteral("settings")).toStdString();
        QDir().mkpath(QString::fromStdString(settings));
        ::setenv("TAVIMO_SETTINGS_DIR", settings.c_str(), 1);
        platform::InjectLocale(platform::LocaleFacts{9, "M/d/yyyy", true});
        platform::SetTickLength(20ms);
        gErrorTrapping = true;

        emu::LoggerOptions opt;
        opt.linkPath = dir_.filePath(QStringLiteral("logger")).toStdString();
        logger_ = std::make_unique<emu::LoggerEmulator>(opt);
        std::string error;
        ASSERT_TRUE(logger_->Start(&error)) << error;
        ::setenv("TAVIMO_COMPORTS", ("COM9=" + opt.linkPath).c_str(), 1);
        // A prepared logger holding the defaults under a name of its own.
        const std::string id = "TL2 219 ";
        logger_->WriteMemory(0, std::span(reinterpret_cast<const uint8_t*>(id.data()), id.size()));
        NumAnalogChannels = static_cast<uint8_t>(opt.analog);
        NumDigitalChannels = static_cast<uint8_t>(opt.pulse);
        SetDefaultSettings();
        LoggerName = "Pegel 7";
        std::vector<uint8_t> image;
        ASSERT_TRUE(oxygen::EncodeSettings(image));
        logger_->WriteMemory(8, std::span(image).subspan(0, 242));
        logger_->WriteMemory(256, std::span(image).subspan(242, 48));
        logger_->WriteMemory(768, std::span(image).subspan(290, 25));

        window_ = std::make_unique<frmMain>(frmMain::Build{"Tavimo DO Monitor", true, {2, 1, 9}});
        window_->SetSetupEditor([](QWidget* owner) { RunSetupEditor(owner, OxygenSetupEditorBuild({2, 1, 9})); });
        ConnectAnswer answer("COM9");
        window_->Form_Load("");
        ASSERT_TRUE(PumpUntil([&] { return answer.Count() > 0 && !window_->HandlerRunning(); }, kLong));
        ASSERT_TRUE(gConnected);
        ASSERT_EQ(window_->lblLoggerName->text(), QStringLiteral("Pegel 7"));
    }

    void TearDown() override {
        if (window_ && !window_->ShutDownDone()) window_->close();
        window_.reset();
        ClosePort();
        gConnected = false;
        if (logger_) logger_->Stop();
        platform::SetTickLength(platform::kRealTickLength);
        platform::InjectLocale(std::nullopt);
        platform::AbortWaits(false);
        ::unsetenv("TAVIMO_COMPORTS");
    }

    // The settings variables as an image.
    static std::vector<uint8_t> Settings() {
        std::vector<uint8_t> image;
        EXPECT_TRUE(oxygen::EncodeSettings(image));
        return image;
    }

    // Until the main window's refresh tick has run twice more.
    void WaitForTicks() {
        int ticks = 0;
        QMetaObject::Connection c = QObject::connect(window_->Timer1, &QTimer::timeout, [&] { ++ticks; });
        EXPECT_TRUE(PumpUntil([&] { return ticks >= 2; }, kLong));
        QObject::disconnect(c);
    }

    QTemporaryDir dir_;
    std::unique_ptr<emu::LoggerEmulator> logger_;
    std::unique_ptr<frmMain> window_;
};

// How the line drops while the editor is open.
struct LineDrop {
    const char* what;
    std::function<void(emu::LoggerEmulator&)> drop;
};
void PrintTo(const LineDrop& d, std::ostream* os) { *os << d.what; }

const LineDrop kLineDrops[] = {
    {"the logger stops answering", [](emu::LoggerEmulator& l) { ASSERT_TRUE(l.AddFaults("noack*")); }},
    {"the port vanishes", [](emu::LoggerEmulator& l) { ASSERT_TRUE(l.Stop()); }},
};

class SetupLineDropTest : public SetupCommandTest, public ::testing::WithParamInterface<LineDrop> {};

INSTANTIATE_TEST_SUITE_P(Drops, SetupLineDropTest, ::testing::ValuesIn(kLineDrops),
                         [](const ::testing::TestParamInfo<LineDrop>& info) {
                             return std::string(info.index == 0 ? "Silent" : "Vanished");
                         });

TEST_F(SetupCommandTest, EditsThatWereNotProgrammedGoWithTheEditor) {
    MessageBoxScript script;
    script.Answer(msgbox::kNo).Answer(msgbox::kNo); // not saved, not programmed
    bool sawLoggerSettings = false;
    DialogAnswer<frmSetup> editor([&](frmSetup& e) {
        sawLoggerSettings = e.txtName->text() == QStringLiteral("Pegel 7") && !gBusy;
        e.txtName->setText(QStringLiteral("Not programmed"));
        e.cmdCancel->click();
    });
    window_->cmdSetup_Click();
    EXPECT_EQ(editor.Count(), 1);
    EXPECT_TRUE(sawLoggerSettings);
    EXPECT_EQ(script.Asked().size(), 2u);
    EXPECT_EQ(LoggerName, "Pegel 7");
    EXPECT_FALSE(gBusy);
    EXPECT_EQ(logger_->Counters(0x07).received, 0);
}

TEST_F(SetupCommandTest, ProgrammedSettingsReachTheMainWindow) {
    MessageBoxScript script;
    script.Answer(msgbox::kYes);                              // program
    for (int i = 0; i < 8; ++i) script.Answer(msgbox::kOk);   // the oxygen warnings
    DialogAnswer<frmSetup> editor([&](frmSetup& e) {
        e.txtName->setText(QStringLiteral("Programmed"));
        e.cmdOK->click();
        // Leaving: asked only whether to save a file.
        MessageBoxScript leave;
        leave.Answer(msgbox::kNo);
        e.cmdCancel->click();
        EXPECT_EQ(leave.Asked().size(), 1u);
    });
    window_->cmdSetup_Click();
    EXPECT_EQ(editor.Count(), 1);
    EXPECT_EQ(LoggerName, "Programmed");
    EXPECT_FALSE(gBusy);
    PumpUntil([&] { return window_->lblLoggerName->text() == QStringLiteral("Programmed"); }, kLong);
    EXPECT_EQ(window_->lblLoggerName->text(), QStringLiteral("Programmed"));
}

TEST_F(SetupCommandTest, AnOxygenBlockThatCannotBeReadOpensNoEditorOnOtherSettings) {
    // The logger's oxygen settings, as Get Sample reads them.
    AirPressureManual = 1234;
    ConductivityManual = 555;
    std::vector<uint8_t> image;
    ASSERT_TRUE(oxygen::EncodeSettings(image));
    logger_->WriteMemory(768, std::span(image).subspan(290, 25));
    SetDefaultSettings();
    window_->cmdGetSettings_Click();
    ASSERT_EQ(AirPressureManual, 1234.0);
    ASSERT_EQ(ConductivityManual, 555.0);

    // Setup's read of the oxygen block (its third read) lost, refused or
    // late in every send of both attempts. A late answer comes long after
    // the last of the six sends however busy the machine (one that came
    // while the read is still being sent again would be taken as the
    // answer); late answers hold back all that the logger says after them,
    // so that case comes last.
    for (const char* fault : {"noack@08#3*6", "badack@08#3*6", "lateack=30s@08#3*6"}) {
        SCOPED_TRACE(fault);
        logger_->ClearFaults();
        ASSERT_TRUE(logger_->AddFaults(fault));
        MessageBoxScript script;
        script.Answer(msgbox::kOk);
        DialogAnswer<frmSetup> editor([](frmSetup& e) { e.cmdCancel->click(); });
        window_->cmdSetup_Click();
        EXPECT_EQ(editor.Count(), 0);
        ASSERT_EQ(script.Asked().size(), 1u);
        EXPECT_EQ(script.Asked()[0].prompt, "Error: unable to establish communication with logger.");
        EXPECT_EQ(AirPressureManual, 1234.0);
        EXPECT_EQ(ConductivityManual, 555.0);
        EXPECT_EQ(LoggerName, "Pegel 7");
        EXPECT_FALSE(gBusy);
    }
}

TEST_P(SetupLineDropTest, ACancelWhoseReadBackFailsKeepsWhatTheLoggerSent) {
    SCOPED_TRACE(GetParam().what);
    const std::vector<uint8_t> sent = Settings(); // as read when connecting
    const double conductivity = ConductivityManual;
    const double airPressure = AirPressureManual;
    MessageBoxScript script;
    testsupport::AnswerLeavingUnprogrammed(script);
    DialogAnswer<frmSetup> editor([&](frmSetup& e) {
        e.txtName->setText(QStringLiteral("Not programmed"));
        auto& oxygenTab = *static_cast<frmSetupOxygen*>(e.BuildTab());
        oxygenTab.txtConductivityManualEntry->setText(QStringLiteral("777"));
        oxygenTab.txtAirPressureManualEntry->setText(QStringLiteral("2500"));
        GetParam().drop(*logger_);
        e.cmdCancel->click();
    });
    window_->cmdSetup_Click();
    ASSERT_EQ(editor.Count(), 1);
    // Not saved, not programmed, and the failed read.
    EXPECT_TRUE(testsupport::LastAskedIsSettingsNotRead(script, 3));
    // The settings as the logger sent them when the editor opened.
    EXPECT_EQ(LoggerName, "Pegel 7");
    EXPECT_EQ(ConductivityManual, conductivity);
    EXPECT_EQ(AirPressureManual, airPressure);
    EXPECT_EQ(Settings(), sent);
    EXPECT_FALSE(gBusy);
    WaitForTicks();
    EXPECT_EQ(window_->lblLoggerName->text(), QStringLiteral("Pegel 7"));
    EXPECT_EQ(logger_->Counters(0x07).received, 0);
}

TEST_P(SetupLineDropTest, AfterAProgramTheFailedReadBackKeepsWhatWasProgrammed) {
    SCOPED_TRACE(GetParam().what);
    MessageBoxScript script;
    script.Answer(msgbox::kYes);                            // program
    for (int i = 0; i < 9; ++i) script.Answer(msgbox::kOk); // the oxygen warnings, the failed read
    std::vector<uint8_t> programmed;
    DialogAnswer<frmSetup> editor([&](frmSetup& e) {
        e.txtName->setText(QStringLiteral("Programmed"));
        e.cmdOK->click();
        programmed = Settings();
        // Then an edit that is never programmed, and the line drops.
        e.txtName->setText(QStringLiteral("Edited later"));
        GetParam().drop(*logger_);
        MessageBoxScript leave;
        leave.Answer(msgbox::kNo).Answer(msgbox::kNo); // not saved, not programmed
        e.cmdCancel->click();
        EXPECT_EQ(leave.Asked().size(), 2u);
    });
    window_->cmdSetup_Click();
    ASSERT_EQ(editor.Count(), 1);
    EXPECT_TRUE(testsupport::LastAskedIsSettingsNotRead(script));
    EXPECT_EQ(LoggerName, "Programmed");
    EXPECT_EQ(Settings(), programmed);
    EXPECT_FALSE(gBusy);
    WaitForTicks();
    EXPECT_EQ(window_->lblLoggerName->text(), QStringLiteral("Programmed"));
}

} // namespace

}  // namespace setup_command_test
