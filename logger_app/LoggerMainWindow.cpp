#include "logger_app/LoggerMainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QMenuBar>
#include <exception>

#include "logger/Comm.h"
#include "logger/Connect.h"
#include "logger/History.h"
#include "logger/LiveReadings.h"
#include "logger/Main.h"
#include "logger/MessageBoxRules.h"
#include "logger/Protocol.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "logger_app/HandlerScope.h"
#include "logger_app/logic/MainState.h"
#include "logger_app/frmSplash.h"
#include "platform/Help.h"
#include "platform/Ticks.h"

using namespace mainwindow;
using namespace windowparts;

namespace {

const QColor kDisconnectedColour(192, 0, 0);
const QColor kConnectedColour(0, 128, 0);

// The close event of the window while handlers may run: with one running
// (depth above 0) the close waits for it: closePending is set, every wait
// ends with failure at once, the event is ignored and true is returned.
bool DeferCloseWhileHandling(QCloseEvent* e, int depth, bool& closePending) {
    if (depth <= 0) return false;
    closePending = true;
    platform::AbortWaits(true);
    e->ignore();
    return true;
}

// The last steps of a main window's shut-down: every other window closes
// (the main window itself when its close event returns), the shut-down is
// marked done, no close is pending any more and waits may run again.
void FinishShutDown(QWidget* mainWindow, bool& shutDown, bool& closePending) {
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows)
        if (w != mainWindow && w->isVisible()) w->close();
    shutDown = true;
    closePending = false;
    platform::AbortWaits(false);
}

} // namespace

// ---- Construction ----

LoggerMainWindow::LoggerMainWindow(Version version, LoggerSteps steps, QWidget* parent)
    : QMainWindow(parent), version_(version), steps_(steps) {
    setObjectName(QStringLiteral("frmMain"));
    exitAction_ = [] {
        // Ends the program at once: any wait still running returns, and the
        // shut-down does not run.
        platform::AbortWaits(true);
        QCoreApplication::exit(0);
    };
}

LoggerMainWindow::~LoggerMainWindow() {
    SetReadingsObserver({});
    if (Timer1) Timer1->stop();
    if (Timer2) Timer2->stop();
}

QWidget* LoggerMainWindow::BuildClient(const QString& title) {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    client->setFixedSize(Px(kClientWidth), Px(kClientHeight));
    setWindowTitle(title);
    return client;
}

void LoggerMainWindow::BuildStateFrames(QWidget* client, const std::array<const char*, 11>* captions) {
    struct Place {
        QGroupBox* LoggerMainWindow::*frame;
        const char* frameName;
        const char* labelName;
        int left;
        int top;
        int width;
    };
    // The top row, then the row below the meters.
    static const Place kPlaces[] = {
        {&LoggerMainWindow::fraCommStatus, "fraCommStatus", "lblCommStatus", 120, 60, 1500},
        {&LoggerMainWindow::fraLoggerName, "fraLoggerName", "lblLoggerName", 1680, 60, 2700},
        {&LoggerMainWindow::fraDateTime, "fraDateTime", "lblDateTime", 4440, 60, 1980},
        {&LoggerMainWindow::fraLoggingState, "fraLoggingState", "lblLoggingState", 6480, 60, 2160},
        {&LoggerMainWindow::fraRecordings, "fraRecordings", "lblRecordings", 8700, 60, 860},
        {&LoggerMainWindow::fraInterval, "fraInterval", "lblSampleInterval", 120, 5520, 1560},
        {&LoggerMainWindow::fraWarmup, "fraWarmup", "lblWarmup", 1740, 5520, 1080},
        {&LoggerMainWindow::fraAlarm1, "fraAlarm1", "lblAlarm(0)", 2880, 5520, 1500},
        {&LoggerMainWindow::fraAlarm2, "fraAlarm2", "lblAlarm(1)", 4440, 5520, 1500},
        {&LoggerMainWindow::fraPulse1, "fraPulse1", "lblPulseValue1", 6000, 5520, 1740},
        {&LoggerMainWindow::fraPulse2, "fraPulse2", "lblPulseValue2", 7800, 5520, 1760},
    };
    QLabel** labels[] = {&lblCommStatus, &lblLoggerName,  &lblDateTime, &lblLoggingState,
                         &lblRecordings, &lblSampleInterval, &lblWarmup, &lblAlarm[0],
                         &lblAlarm[1],   &lblPulseValue1, &lblPulseValue2};
    // A frame with one label filling it below its caption.
    auto framed = [&](size_t i) {
        const Place& p = kPlaces[i];
        const QString caption = captions ? QString::fromUtf8((*captions)[i]) : QString();
        QGroupBox*& frame = this->*p.frame;
        frame = MakeFrame(client, QLatin1String(p.frameName), p.left, p.top, p.width, 660, caption);
        *labels[i] = MakeLabel(frame, QLatin1String(p.labelName), PxRect(60, 270, p.width - 120, 300));
    };
    for (size_t i = 0; i < 5; ++i) framed(i);

    // Meter column 0; the start-up makes the other seven from it.
    fraMeter[0] = MakeFrame(client, Indexed("fraMeter", 0), kMeterLeft, kMeterTop, kMeterWidth, kMeterHeight);
    meterTop_ = kMeterTop;

    // The settings below the meters.
    for (size_t i = 5; i < std::size(kPlaces); ++i) framed(i);
    QFont bold = lblLoggerName->font();
    bold.setBold(true);
    lblLoggerName->setFont(bold);
    lblCommStatus->setFont(bold);
}

void LoggerMainWindow::BuildCommands(QWidget* client, const char* getHistoryCaption) {
    auto button = [&](QPushButton*& b, const char* name, const char* caption, int top,
                      void (LoggerMainWindow::*handler)()) {
        b = new QPushButton(QString::fromUtf8(caption), client);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(PxRect(kButtonLeft, top, kButtonWidth, 495));
        connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    button(cmdConnect, "cmdConnect", "Connect", 180, &LoggerMainWindow::cmdConnect_Click);
    button(cmdGetSettings, "cmdGetSettings", "Get Sample", 840, &LoggerMainWindow::cmdGetSettings_Click);
    chkSampleContinuously = new QCheckBox(QStringLiteral("Sample Continuously"), client);
    chkSampleContinuously->setObjectName(QStringLiteral("chkSampleContinuously"));
    chkSampleContinuously->setGeometry(PxRect(kButtonLeft + 30, 1440, kClientWidth - kButtonLeft - 60, 600));
    connect(chkSampleContinuously, &QCheckBox::toggled, this, [this](bool checked) {
        // A box checked while no logger is connected unchecks itself.
        if (checked && !gConnected) chkSampleContinuously->setChecked(false);
    });
    button(cmdGetHistoryData, "cmdGetHistoryData", getHistoryCaption, 2160,
           &LoggerMainWindow::cmdGetHistoryData_Click);
    button(cmdClearMemory, "cmdClearMemory", "Clear History", 2820, &LoggerMainWindow::cmdClearMemory_Click);
    button(cmdSynchronizeTime, "cmdSynchronizeTime", "Sync Time", 3480, &LoggerMainWindow::cmdSynchronizeTime_Click);
    button(cmdSetup, "cmdSetup", "Setup", 4140, &LoggerMainWindow::cmdSetup_Click);

    // The enabled states of the design: of the buttons only Connect.
    for (QWidget* w : std::initializer_list<QWidget*>{cmdGetSettings, cmdGetHistoryData, cmdClearMemory,
                                                      cmdSynchronizeTime, cmdSetup, chkSampleContinuously})
        w->setEnabled(false);
}

QMenu* LoggerMainWindow::BuildActionMenu(const QString& prefix, ActionItems& items) {
    QMenu* menu = menuBar()->addMenu(QStringLiteral("&Action"));
    menu->setObjectName(prefix + QStringLiteral("Action"));
    auto add = [&](QAction*& a, const char* name, const char* caption, void (LoggerMainWindow::*handler)()) {
        a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(prefix + QLatin1String(name));
        if (handler) connect(a, &QAction::triggered, this, handler);
    };
    add(items.Connect, "Connect", "Co&nnect", nullptr);
    add(items.Disconnect, "Disconnect", "&Disconnect", nullptr);
    menu->addSeparator();
    add(items.SampleContinuously, "SampleContinuously", "S&ample Continuously",
        &LoggerMainWindow::mnuSampleContinuously_Click);
    add(items.GetSettings, "GetSettings", "&Get Sample", &LoggerMainWindow::cmdGetSettings_Click);
    add(items.GetHistoryData, "GetHistoryData", "Get &History Data", &LoggerMainWindow::cmdGetHistoryData_Click);
    add(items.ClearHistory, "ClearHistory", "&Clear History", &LoggerMainWindow::cmdClearMemory_Click);
    add(items.SynchronizeTime, "SynchronizeTime", "Synchronize &Time", &LoggerMainWindow::cmdSynchronizeTime_Click);
    add(items.Setup, "Setup", "&Setup", &LoggerMainWindow::cmdSetup_Click);
    add(items.ResetPulseAccs, "ResetPulseAccs", "&Reset Pulse Accumulators",
        &LoggerMainWindow::mnuResetPulseAccs_Click);
    connect(items.Connect, &QAction::triggered, this, [this] {
        if (!gConnected) cmdConnect_Click();
    });
    connect(items.Disconnect, &QAction::triggered, this, [this] {
        if (gConnected) cmdConnect_Click();
    });
    return menu;
}

void LoggerMainWindow::DisableLoggerItems(const ActionItems& items) {
    for (QAction* a : {items.Disconnect, items.SampleContinuously, items.GetSettings, items.GetHistoryData,
                       items.ClearHistory, items.SynchronizeTime, items.Setup, items.ResetPulseAccs, mnuFirmwareVersion})
        a->setEnabled(false);
}

void LoggerMainWindow::BuildTimers() {
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &LoggerMainWindow::Timer1_Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    connect(Timer2, &QTimer::timeout, this, &LoggerMainWindow::Timer2_Timer);
}

// Column i's frame with its bar frame and five labels, hidden, at the same
// places as in column 0.
void LoggerMainWindow::MakeMeterColumn(QWidget* client, int i) {
    const size_t k = static_cast<size_t>(i);
    if (i > 0)
        fraMeter[k] = MakeFrame(client, Indexed("fraMeter", i), kMeterLeft + i * kColumnSpacing, kMeterTop,
                                kMeterWidth, kMeterHeight);
    QGroupBox* frame = fraMeter[k];
    lblMax[k] = MakeLabel(frame, Indexed("lblMax", i), PxRect(30, 240, kMeterWidth - 60, 240));
    lblMin[k] = MakeLabel(frame, Indexed("lblMin", i), PxRect(30, 2895, kMeterWidth - 60, 240));
    lblValue[k] = MakeLabel(frame, Indexed("lblValue", i), PxRect(30, 3150, kMeterWidth - 60, 270));
    lblUnits[k] = MakeLabel(frame, Indexed("lblUnits", i), PxRect(30, 3420, kMeterWidth - 60, 240));
    lblHistory[k] = MakeLabel(frame, Indexed("lblHistory", i), PxRect(30, 3660, kMeterWidth - 60, 870),
                              Qt::AlignHCenter | Qt::AlignTop);
    QFont bold = lblValue[k]->font();
    bold.setBold(true);
    lblValue[k]->setFont(bold);
    QFont small = lblHistory[k]->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    lblHistory[k]->setFont(small);
    for (QLabel* l : {lblMax[k], lblMin[k], lblValue[k], lblUnits[k], lblHistory[k]}) l->hide();
    auto* bar = new MeterBar(BarColour(i), frame);
    bar->setObjectName(Indexed("fraColumn", i));
    bar->setGeometry(PxRect(kBarFrame.left, kBarFrame.top, kBarFrame.width, kBarFrame.height));
    fraColumn[k] = bar;
    frame->show();
    bar->show();
}

void LoggerMainWindow::SetSetupEditor(std::function<void(QWidget*)> editor) {
    setupEditor_ = std::move(editor);
    UpdateOptionalCommands();
}

// ---- Start-up ----

QPointer<frmSplash> LoggerMainWindow::ShowSplash(const QString& title) {
    auto* splash = new frmSplash(title);
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();
    return splash;
}

void LoggerMainWindow::ResetLinkState() {
    gBarsSuspended = true;
    gSampleState = 0;
    gSampleTimeout = 0;
    Timer2->stop();
    gLastConnected = false;
    gConnected = false;
    lblCommStatus->setText(texts_[3]);
    SetTextColour(lblCommStatus, kDisconnectedColour);
    lblPulseValue1->clear();
    lblPulseValue2->clear();
    gBusy = false;
    gSampleContinuously = false;
    gSampleRequested = false;
    gRecentCount = 0;
}

void LoggerMainWindow::ClearLoggerTexts() {
    LoggerName.clear();
    SampleInterval.clear();
    gLoggingState.clear();
    for (QLabel* l : {lblLoggerName, lblDateTime, lblSampleInterval, lblWarmup, lblLoggingState, lblRecordings,
                      lblAlarm[0], lblAlarm[1]})
        l->clear();
    gReadingsDisplay.SampleInterval.clear();
    gReadingsDisplay.Warmup.clear();
    gReadingsDisplay.Alarm = {};
}

void LoggerMainWindow::BuildMeterColumns() {
    QWidget* client = centralWidget();
    MakeMeterColumn(client, 0);
    bars_ = BarGeometryFrom({kMeterLeft, kMeterTop, kMeterWidth, kMeterHeight}, kBarFrame);
    gBarTop = bars_.top;
    gBarLeft = bars_.left;
    gBarHeight = bars_.height;
    gBarWidth = bars_.width;
    for (int i = 1; i < NumAnalogChannels; ++i) MakeMeterColumn(client, i);

    // Every column empty, its range 0.000 to 0.000, numbered 1 to 8.
    EmptyMeterColumns(NumAnalogChannels);
    for (int i = 0; i < NumAnalogChannels; ++i) fraMeter[static_cast<size_t>(i)]->setTitle(QString::number(i + 1));
}

void LoggerMainWindow::FollowReadings() {
    SetReadingsObserver([this](ReadingsChange) { CopyReadingTexts(); });
}

bool LoggerMainWindow::ReadSettingsDecoded() {
    bool decoded = false;
    SetReadingsObserver([this, &decoded](ReadingsChange what) {
        if (what == ReadingsChange::Settings) decoded = true;
        CopyReadingTexts();
    });
    ReadSettings();
    FollowReadings();
    return decoded;
}

void LoggerMainWindow::FinishStartUp(const QPointer<frmSplash>& splash) {
    CopyReadingTexts();
    FollowReadings();
    LoadSettings();

    if (splash) splash->close();
    // The window's size limits are settled before it has a platform window.
    layout()->activate();
    show();
    Timer1->start(platform::TickLength());
    Timer2->start(platform::TickLength());
    gBarsSuspended = false;

    // The Connect dialog opens over the main window.
    QTimer::singleShot(0, this, [this] { cmdConnect_Click(); });
}

// ---- Shut-down ----

void LoggerMainWindow::closeEvent(QCloseEvent* e) {
    if (shutDown_) {
        e->accept();
        return;
    }
    // A command waiting for the logger fails at once; the window closes when
    // it has unwound.
    if (DeferCloseWhileHandling(e, handlerDepth_, closePending_)) return;
    Form_Unload();
    e->accept();
}

void LoggerMainWindow::Form_Unload() {
    Timer1->stop();
    Timer2->stop();
    SetReadingsObserver({});
    // 1. The per-user settings of the run.
    SaveSettings();
    // 2. The port.
    if (MSComm1().port.IsOpen()) ClosePort();
    gConnected = false;
    // 3. Every other window; this one closes when the close event returns.
    FinishShutDown(this, shutDown_, closePending_);
}

void LoggerMainWindow::mnuExit_Click() {
    if (exitAction_) exitAction_();
}

// ---- Refresh tick ----

void LoggerMainWindow::ApplyEnabling(const Enabling& e) {
    // Each control the table names, on its widget or else on its menu item;
    // a control that already is so is left alone.
    for (int i = 0; i < kControlCount; ++i) {
        const auto c = static_cast<Control>(i);
        const std::optional<bool> on = e[c];
        if (!on) continue;
        if (QWidget* w = ControlWidget(c)) {
            if (w->isEnabled() != *on) w->setEnabled(*on);
        } else if (QAction* a = ControlAction(c)) {
            if (a->isEnabled() != *on) a->setEnabled(*on);
        }
    }
    if (e.connectCaptionId) cmdConnect->setText(texts_[*e.connectCaptionId == 12 ? 1 : 0]);
    if (e.statusTextId) {
        lblCommStatus->setText(texts_[*e.statusTextId == 13 ? 2 : 3]);
        SetTextColour(lblCommStatus, e.statusConnectedColour ? kConnectedColour : kDisconnectedColour);
    }
}

QWidget* LoggerMainWindow::ControlWidget(Control c) const {
    switch (c) {
    case Control::cmdConnect: return cmdConnect;
    case Control::cmdGetSettings: return cmdGetSettings;
    case Control::cmdGetHistoryData: return cmdGetHistoryData;
    case Control::cmdClearMemory: return cmdClearMemory;
    case Control::cmdSynchronizeTime: return cmdSynchronizeTime;
    case Control::cmdSetup: return cmdSetup;
    case Control::chkSampleContinuously: return chkSampleContinuously;
    default: return nullptr;
    }
}

void LoggerMainWindow::Timer1_Timer() {
    // 1. The count-down of every wait.
    if (gTickCount > 0) --gTickCount;
    // 2-3. The logger's texts.
    if (!gConnected) {
        LoggerName.clear();
        gLoggerClock.clear();
        gLoggingState.clear();
    }
    SetTextIfDiffers(lblLoggerName, LoggerName);
    SetTextIfDiffers(lblDateTime, gLoggerClock);
    SetTextIfDiffers(lblLoggingState, gLoggingState);
    SetTextIfDiffers(lblRecordings, gConnected ? std::to_string(gRecordCount) : std::string());

    // 4. Continuous sampling follows the check box.
    ContinuousState cs{gSampleContinuously, gSampleState, gLastConnected};
    const ContinuousOutcome out = StepContinuous({chkSampleContinuously->isChecked(), gConnected, gBusy}, cs);
    gSampleContinuously = cs.sampleContinuously;
    gSampleState = cs.sampleState;
    gLastConnected = cs.lastConnected;
    if (out.uncheckBox) chkSampleContinuously->setChecked(false);
    if (out.clearClock) {
        gLoggerClock.clear();
        lblDateTime->clear();
    }

    // 5-6. Bars and column labels. Every drawn column is looked at, so that
    // the columns of a logger with more channels than the one now connected
    // do not keep their bars and labels.
    if (!gBarsSuspended) {
        const int y0 = meterTop_ + bars_.top;
        const size_t drawn = DrawnColumns();
        for (size_t k = 0; k < drawn; ++k) {
            MeterColumn& col = gMeterColumns[k];
            if (!fraColumn[k]) continue;
            int yTop = 0;
            if (StepBar(col, y0, bars_.height, yTop)) fraColumn[k]->SetBar(yTop - y0 + 120, col.Visible, bars_);
        }
        for (size_t k = 0; k < drawn; ++k) {
            MeterColumn& col = gMeterColumns[k];
            if (!fraColumn[k] || col.Visible == col.DrawnVisible) continue;
            col.DrawnVisible = col.Visible;
            for (QLabel* l : {lblMax[k], lblMin[k], lblUnits[k], lblValue[k], lblHistory[k]}) l->setVisible(col.Visible);
        }
    }

    // 7. The commands follow a change of the connection.
    if (gConnected != gLastConnected && !gBusy && !gSampleContinuously) {
        OnConnectionChange();
        ApplyEnabling(EnablingForConnection(gConnected));
        gLastConnected = gConnected;
    }
    // 8. While sampling continuously the logger commands are shut.
    if (gSampleContinuously) ApplyEnabling(EnablingWhileSampling());

    AfterRefresh();
}

// ---- Sampling tick ----

void LoggerMainWindow::Timer2_Timer() {
    sampling_.Tick([this](SampleAction action, bool continuous) {
        HandlerScope scope(this, handlerDepth_, closePending_);
        Trapped([&] { RunSampleExchange(action, continuous, steps_.readLoggerStatus); }, [] {});
    });
}

// ---- Commands ----

bool LoggerMainWindow::CommandGuard() const { return gConnected && !gBusy && !gSampleContinuously; }

void LoggerMainWindow::ForgetConnection() {
    gRecentCount = 0;
    ::ShowReadings(); // with no sample held it shows no values
    LoggerName.clear();
    gReadingsDisplay.SampleInterval.clear();
    gReadingsDisplay.Warmup.clear();
    gReadingsDisplay.Alarm = {};
    gLoggingState.clear();
    lblLoggingState->clear();
    gRecordCount = 0;
    for (MeterColumn& col : gMeterColumns) col.Visible = false;
    CopyReadingTexts();
}

void LoggerMainWindow::CloseLink() {
    gConnected = false;
    if (MSComm1().port.IsOpen()) ClosePort();
}

bool LoggerMainWindow::OffersPreparation(const std::string& id) const { return !IsPreparedLoggerId(id); }

void LoggerMainWindow::cmdConnect_Click() {
    // 1. Not while another command runs or sampling goes on.
    if (gBusy || gSampleContinuously || shutDown_) return;
    HandlerScope scope(this, handlerDepth_, closePending_);
    // 2. Forget the live data of the last logger.
    gBusy = true;
    ForgetConnection();
    // 3. Disconnect.
    if (gConnected) {
        CloseLink();
        gBusy = false;
        return;
    }
    // 4. Connect: the dialog opens the port and wakes the logger.
    RunConnectDialog();
    if (!gConnected || closePending_ || !AcceptsLogger()) {
        CloseLink();
        gBusy = false;
        return;
    }
    // 5. The logger id tells whether this software prepared the logger.
    std::string id;
    {
        Hourglass h(this);
        id = ReadLoggerId();
    }
    if (id.empty()) {
        // An id that cannot be read is a failed connection. Preparing such a
        // logger would erase a memory that may well hold its history.
        gBusy = false;
        Ask(MainMessage::NoCommunication);
        CloseLink();
        return;
    }
    // 6. A logger that is not ours is offered the preparation.
    if (OffersPreparation(id)) {
        if (Ask(MainMessage::InitializationRequired) != msgbox::kOk) {
            CloseLink();
            gBusy = false;
            return;
        }
        if (!PrepareLogger()) {
            gBusy = false;
            Ask(MainMessage::InitializationError);
            CloseLink();
            return;
        }
    }
    // 7. Settings and one sample.
    gBusy = false;
    if (closePending_) return;
    cmdGetSettings_Click();
    AfterConnect();
}

bool LoggerMainWindow::PrepareLogger() {
    Hourglass h(this);
    if (!steps_.initializeFlash()) return false; // up to the build's own wait
    const std::string newId = PreparedLoggerId(version_);
    SetDefaultSettings();
    if (!ProgramSettings()) return false;
    if (!WriteLoggerId(newId)) return false;
    if (ReadLoggerId() != newId) return false;
    SetLoggerClock(NowStamp()); // its outcome is not looked at
    return true;
}

void LoggerMainWindow::cmdGetSettings_Click() {
    if (!CommandGuard()) return;
    HandlerScope scope(this, handlerDepth_, closePending_);
    gBusy = true;
    Hourglass h(this);
    Trapped(
        [] {
            ReadSettings();
            WaitForOneSample();
        },
        [] { gSampleRequested = false; });
    gBusy = false;
}

void LoggerMainWindow::cmdSynchronizeTime_Click() {
    // The question comes before the guard.
    if (Ask(MainMessage::SynchronizeTime) != msgbox::kYes || !CommandGuard()) return;
    HandlerScope scope(this, handlerDepth_, closePending_);
    gBusy = true;
    Hourglass h(this);
    Trapped(
        [this] {
            SetLoggerClock(NowStamp());
            steps_.readLoggerStatus();
            gLoggerClock = ReadLoggerClock();
        },
        [] {});
    gBusy = false;
}

void LoggerMainWindow::cmdGetHistoryData_Click() {
    if (!CommandGuard()) return;
    HandlerScope scope(this, handlerDepth_, closePending_);
    gBusy = true;
    Trapped(
        [this] {
            gHistoryCount = 0;
            if (!steps_.readLoggerStatus()) {
                Ask(MainMessage::UploadFailed);
                return;
            }
            if (gRecordCount == 0) {
                Ask(MainMessage::NoHistory);
                return;
            }
            // The download window copies the records into the history
            // buffer as soon as it shows.
            DownloadAndView();
            steps_.readLoggerStatus();
            gLoggerClock = ReadLoggerClock();
        },
        [this] { Ask(MainMessage::UploadFailed); });
    gBusy = false;
}

void LoggerMainWindow::cmdClearMemory_Click() {
    if (!CommandGuard()) return;
    HandlerScope scope(this, handlerDepth_, closePending_);
    gBusy = true;
    Trapped(
        [this] {
            if (Ask(MainMessage::ClearHistory) != msgbox::kYes) return;
            ClearMemory(); // the record count read next tells whether it worked
            steps_.readLoggerStatus();
            gLoggerClock = ReadLoggerClock();
        },
        [] {});
    gBusy = false;
}

void LoggerMainWindow::cmdSetup_Click() {
    if (!CommandGuard() || !setupEditor_) return;
    HandlerScope scope(this, handlerDepth_, closePending_);
    gBusy = true;
    Trapped(
        [this] {
            // The editor starts from the logger's settings: when they cannot
            // be read it does not open on the settings of another logger.
            if (!ReadSettingsDecoded()) {
                Ask(MainMessage::SettingsNotRead);
                return;
            }
            if (closePending_) return;
            setupEditor_(this);
            // The logger's settings as they are now: edits that were not
            // programmed do not outlive the editor.
            gBusy = true;
            {
                Hourglass h(this);
                if (ReadSettingsDecoded()) return;
                // The read failed, and the settings variables still hold
                // the editor's last entries: back to what the logger last
                // sent (at the read above, or when the editor programmed
                // it).
                RestoreLoggerSettings();
            }
            Ask(MainMessage::SettingsNotRead);
        },
        [this] { FollowReadings(); });
    gBusy = false;
}

void LoggerMainWindow::mnuSampleContinuously_Click() {
    if (!gConnected) return;
    chkSampleContinuously->setChecked(!chkSampleContinuously->isChecked());
}

void LoggerMainWindow::mnuResetPulseAccs_Click() {
    if (!CommandGuard()) return;
    HandlerScope scope(this, handlerDepth_, closePending_);
    gBusy = true;
    Trapped(
        [] {
            ResetPulseAccumulators(); // the display is cleared in any case
            if (gRecentCount >= 1) {
                gRecentSamples[0].Value[8] = 0;
                gRecentSamples[0].Value[9] = 0;
                ::ShowReadings();
            }
        },
        [] {});
    gBusy = false;
}

// ---- Help ----

void LoggerMainWindow::mnuLaunchHelp_Click() {
    Trapped([this] { platform::OpenHelpFile(helpFile_); }, [] {});
}
