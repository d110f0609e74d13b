// The main window's refresh tick stepped by hand (its timers stopped): the
// tick count-down, the logger texts, continuous sampling by the check box,
// the enabling of the commands and the bars and labels of the meters.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "logger/Comm.h"
#include "logger/Connect.h"
#include "logger/LiveReadings.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "logger_app/logic/MainState.h"
#include "logger_app/frmMain.h"
#include "platform/LocaleInfo.h"
#include "tests/support/BarPainting.h"
#include "tests/support/MainWindowDriver.h"

namespace main_window_refresh_test {

using namespace std::chrono_literals;

namespace {

class RefreshTick : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ::setenv("TAVIMO_SETTINGS_DIR", dir_.path().toLocal8Bit().constData(), 1);
        platform::InjectLocale(platform::LocaleFacts{9, "M/d/yyyy", true});
        w_ = std::make_unique<frmMain>(frmMain::Build{"Tavimo DO Monitor", true, {2, 1, 9}});
        testsupport::ConnectAnswer cancel("");
        w_->Form_Load("");
        // Events are pumped until the connect dialog has been answered with an empty port and the
        // load handler has returned, so every test starts with the window loaded and not
        // connected.
        ASSERT_TRUE(testsupport::PumpUntil([&] { return cancel.Count() > 0 && !w_->HandlerRunning(); }, 10s));
        // Both timers are stopped after loading. From then on, only Tick() runs the refresh
        // handler, and nothing else changes the shared state between ticks.
        w_->Timer1->stop();
        w_->Timer2->stop();
        // These channel counts apply only to the tests. Column 5 in the bars test lies beyond the
        // three analog channels and one digital channel.
        NumAnalogChannels = 3;
        NumDigitalChannels = 1;
    }
    // The connection, busy and sampling flags are globals that outlive the window. They are reset
    // here so that one test's state cannot leak into the next.
    void TearDown() override {
        gConnected = false;
        gBusy = false;
        gSampleContinuously = false;
        w_->close();
        w_.reset();
        platform::InjectLocale(std::nullopt);
    }
    // Each call runs exactly one refresh, as one timeout of Timer1 would.
    void Tick() { w_->Timer1_Timer(); }
    std::string Text(QLabel* l) const { return l->text().toStdString(); }

    QTemporaryDir dir_;
    std::unique_ptr<frmMain> w_;
};

// Each tick lowers gTickCount by one and stops at zero. Starting from 2, three ticks give 1, then
// 0, then 0 again.
TEST_F(RefreshTick, CountsTheTicksDownToZero) {
    gTickCount = 2;
    Tick();
    EXPECT_EQ(gTickCount, 1);
    Tick();
    EXPECT_EQ(gTickCount, 0);
    Tick();
    EXPECT_EQ(gTickCount, 0) << "never below 0";
}

TEST_F(RefreshTick, LoggerTextsFollowTheConnection) {
    gConnected = true;
    LoggerName = "Pond 3";
    gLoggerClock = "3/1/24 08:15:00";
    gLoggingState = "Logging";
    gRecordCount = 42;
    Tick();
    EXPECT_EQ(Text(w_->lblLoggerName), "Pond 3");
    EXPECT_EQ(Text(w_->lblDateTime), "3/1/24 08:15:00");
    EXPECT_EQ(Text(w_->lblLoggingState), "Logging");
    EXPECT_EQ(Text(w_->lblRecordings), "42");
    // Once disconnected, the tick clears LoggerName and gLoggerClock themselves as well as their
    // labels, so stale values are not shown again after a reconnect.
    gConnected = false;
    Tick();
    EXPECT_EQ(LoggerName, "");
    EXPECT_EQ(gLoggerClock, "");
    for (QLabel* l : {w_->lblLoggerName, w_->lblDateTime, w_->lblLoggingState, w_->lblRecordings})
        EXPECT_EQ(Text(l), "") << l->objectName().toStdString();
}

// While gBusy is set, the tick leaves the commands and the status label as they were. The label
// still reads "Disconnected" although gConnected is already true. The change is applied, and
// gLastConnected recorded, only at the first tick after gBusy clears.
TEST_F(RefreshTick, CommandsFollowAConnectionChangeOnceNoCommandRuns) {
    gConnected = true;
    gBusy = true;
    Tick();
    EXPECT_FALSE(w_->cmdGetSettings->isEnabled()) << "not while a command runs";
    EXPECT_EQ(Text(w_->lblCommStatus), "Disconnected");
    gBusy = false;
    Tick();
    EXPECT_TRUE(w_->cmdGetSettings->isEnabled());
    EXPECT_TRUE(w_->mnu.Disconnect->isEnabled());
    EXPECT_FALSE(w_->mnu.Connect->isEnabled());
    EXPECT_EQ(w_->cmdConnect->text().toStdString(), "Disconnect");
    EXPECT_EQ(Text(w_->lblCommStatus), "Connected");
    // The status text is green, (0, 128, 0), when connected and red, (192, 0, 0), when not.
    EXPECT_EQ(w_->lblCommStatus->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    EXPECT_TRUE(gLastConnected);
    gConnected = false;
    Tick();
    EXPECT_FALSE(w_->cmdGetSettings->isEnabled());
    EXPECT_TRUE(w_->mnu.Connect->isEnabled());
    EXPECT_EQ(w_->cmdConnect->text().toStdString(), "Connect");
    EXPECT_EQ(w_->lblCommStatus->palette().color(QPalette::WindowText), QColor(192, 0, 0));
}

// The check box is read at the tick, not at the click. Sampling starts only once no command runs.
// Starting it sets gSampleState to 0, clears the logger clock and disables the logger commands,
// while the box and the firmware menu stay usable.
TEST_F(RefreshTick, ContinuousSamplingFollowsTheBox) {
    gConnected = true;
    Tick();
    gLoggerClock = "3/1/24 08:15:00";
    gSampleState = 7;
    w_->chkSampleContinuously->setChecked(true);
    gBusy = true;
    Tick();
    EXPECT_FALSE(gSampleContinuously) << "waits for the running command";
    gBusy = false;
    Tick();
    EXPECT_TRUE(gSampleContinuously);
    EXPECT_EQ(gSampleState, 0);
    EXPECT_EQ(gLoggerClock, "");
    EXPECT_FALSE(w_->cmdGetSettings->isEnabled());
    EXPECT_FALSE(w_->cmdConnect->isEnabled());
    EXPECT_TRUE(w_->chkSampleContinuously->isEnabled());
    EXPECT_TRUE(w_->mnuFirmwareVersion->isEnabled());
    w_->chkSampleContinuously->setChecked(false);
    Tick();
    EXPECT_FALSE(gSampleContinuously);
    EXPECT_TRUE(w_->cmdGetSettings->isEnabled()) << "enabled again at the tick that ends sampling";
    EXPECT_TRUE(w_->cmdConnect->isEnabled());

    // A lost connection unchecks the box.
    w_->chkSampleContinuously->setChecked(true);
    Tick();
    ASSERT_TRUE(gSampleContinuously);
    // Losing the connection takes two ticks: the first one unchecks the box, and the next one
    // stops sampling.
    gConnected = false;
    Tick();
    EXPECT_FALSE(w_->chkSampleContinuously->isChecked());
    Tick();
    EXPECT_FALSE(gSampleContinuously);
}

TEST_F(RefreshTick, BarsAndLabelsOfTheColumns) {
    MeterColumn& c0 = gMeterColumns[0];
    c0.Visible = true;
    c0.Bottom = 0;
    c0.Top = 100;
    c0.Value[0] = 25;
    Tick();
    EXPECT_TRUE(w_->fraColumn[0]->BarShown());
    // The bar's top is 120 twips plus the empty part of the column. With a value of 25 on a scale
    // of 0 to 100, the top is 120 + gBarHeight minus the height returned by BarHeightFor. A value
    // above Top is treated as a full bar with its top at 120, and a value of 0 puts the top at 120
    // + gBarHeight.
    EXPECT_EQ(w_->fraColumn[0]->BarTopTwips(), 120 + gBarHeight - mainwindow::BarHeightFor(25, 0, 100, gBarHeight));
    EXPECT_TRUE(w_->lblValue[0]->isVisibleTo(w_.get()));
    EXPECT_TRUE(w_->lblHistory[0]->isVisibleTo(w_.get()));
    EXPECT_FALSE(w_->lblValue[1]->isVisibleTo(w_.get()));
    c0.Value[0] = 150; // above the top: a full bar
    Tick();
    EXPECT_EQ(w_->fraColumn[0]->BarTopTwips(), 120);

    // A column beyond the channels of the logger now connected loses the
    // bar and labels it had from a logger with more channels.
    MeterColumn& c5 = gMeterColumns[5];
    c5.Visible = true;
    c5.Top = 10;
    c5.Value[0] = 5;
    Tick();
    ASSERT_TRUE(w_->fraColumn[5]->BarShown());
    c5.Visible = false;
    Tick();
    EXPECT_FALSE(w_->fraColumn[5]->BarShown());
    EXPECT_FALSE(w_->lblValue[5]->isVisibleTo(w_.get()));

    // Nothing is drawn while the columns are being built.
    gBarsSuspended = true;
    c0.Value[0] = 0;
    Tick();
    EXPECT_EQ(w_->fraColumn[0]->BarTopTwips(), 120);
    gBarsSuspended = false;
    Tick();
    EXPECT_EQ(w_->fraColumn[0]->BarTopTwips(), 120 + gBarHeight);
}

// Each of the eight bars paints inside its own column only, whatever its
// value and scale, also after the columns grew for their texts.
TEST_F(RefreshTick, BarsPaintInsideTheirOwnColumns) {
    // The helper checks all columns in fraMeter and calls Tick after each change it makes to the
    // values, scales or window.
    testsupport::ExpectBarsInsideTheirColumnsAsTheWindowChanges(*w_, w_->fraMeter.size(), [this] { Tick(); });
}

} // namespace

}  // namespace main_window_refresh_test
