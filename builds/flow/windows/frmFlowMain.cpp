#include "builds/flow/windows/frmFlowMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QMenuBar>
#include <cmath>
#include <exception>
#include <vector>

#include "builds/flow/FlowBuild.h"
#include "builds/flow/FlowDisplay.h"
#include "builds/flow/windows/FlowTexts.h"
#include "builds/flow/windows/frmFlowGetHistoryData.h"
#include "builds/flow/windows/frmFlowHistory.h"
#include "logger/Comm.h"
#include "logger/Connect.h"
#include "logger/History.h"
#include "logger/LiveReadings.h"
#include "logger/Main.h"
#include "logger/MessageBoxRules.h"
#include "logger/Protocol.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "logger/windows/frmConnect.h"
#include "logger/windows/FitText.h"
#include "logger_app/HandlerScope.h"
#include "logger_app/logic/MainState.h"
#include "logger_app/ReadingLabels.h"
#include "logger_app/WindowParts.h"
#include "logger_app/frmAbout.h"
#include "logger_app/frmSplash.h"
#include "platform/Help.h"
#include "platform/Ticks.h"

namespace flow {

using namespace mainwindow;
using namespace windowparts;

namespace {

// ---- Window design (twips, client coordinates) ----
constexpr int kMeterLeft = 120; // column frame 0
constexpr int kMeterTop = 840;
constexpr int kMeterWidth = 1120;
constexpr int kMeterHeight = 4560;
constexpr Rect kBarFrame{280, 480, 560, 2400}; // fraColumn(0) inside fraMeter(0)
constexpr int kButtonLeft = 9720;
constexpr int kButtonWidth = 2160;
constexpr int kClientWidth = 12300;
constexpr int kClientHeight = 6300;
// Columns 0..2 are the analog channels, 3 and 4 Flow and Velocity; the
// flow-mode frame stands where columns 6 to 8 would be.
constexpr int kFlowFrameColumn = 5;

constexpr const char* kTitle = "Tavimo Flow Monitor";
constexpr const char* kHelpFileName = "TavimoFlowMonitor.chm";
constexpr const char* kAboutCaption = "About Tavimo Water";

const QColor kAnalogBarColour(128, 128, 255);
const QColor kComputedBarColour(255, 128, 255);
const QColor kDisconnectedColour(192, 0, 0);
const QColor kConnectedColour(0, 128, 0);
const QColor kBadUnitsColour(255, 0, 0);

// A frame with one label filling it below its caption.
QLabel* FramedLabel(QWidget* parent, QGroupBox*& frame, const char* frameName, const char* caption,
                    const char* labelName, int left, int top, int width) {
    frame = MakeFrame(parent, QLatin1String(frameName), left, top, width, 660, QString::fromUtf8(caption));
    return MakeLabel(frame, QLatin1String(labelName), PxRect(60, 270, width - 120, 300));
}

constexpr int kDrawnColumns = 3 + kComputedColumns; // analog columns of the flow logger, Flow, Velocity

} // namespace

// ---- Construction: the window design ----

frmFlowMain::frmFlowMain(Version version, QWidget* parent) : QMainWindow(parent), version_(version) {
    setObjectName(QStringLiteral("frmMain"));
    exitAction_ = [] {
        // Ends the program at once: any wait still running returns, and the
        // shut-down does not run.
        platform::AbortWaits(true);
        QCoreApplication::exit(0);
    };
    BuildWindow();
}

frmFlowMain::~frmFlowMain() {
    SetReadingsObserver({});
    SetDeviceProblemHandler({});
    Timer1->stop();
    Timer2->stop();
}

void frmFlowMain::BuildWindow() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    client->setFixedSize(Px(kClientWidth), Px(kClientHeight));
    setWindowTitle(QString::fromLatin1(kTitle));

    // Menus.
    auto add = [this](QMenu* menu, QAction*& a, const char* name, const char* caption, void (frmFlowMain::*handler)()) {
        a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QLatin1String(name));
        if (handler) connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    add(mnuFile, mnuExit, "mnuExit", "E&xit", &frmFlowMain::mnuExit_Click);
    mnuAction = menuBar()->addMenu(QStringLiteral("&Action"));
    mnuAction->setObjectName(QStringLiteral("mnuAction"));
    add(mnuAction, mnuConnect, "mnuConnect", "Co&nnect", nullptr);
    add(mnuAction, mnuDisconnect, "mnuDisconnect", "&Disconnect", nullptr);
    mnuAction->addSeparator();
    add(mnuAction, mnuSampleContinuously, "mnuSampleContinuously", "S&ample Continuously",
        &frmFlowMain::mnuSampleContinuously_Click);
    add(mnuAction, mnuGetSettings, "mnuGetSettings", "&Get Sample", &frmFlowMain::cmdGetSettings_Click);
    add(mnuAction, mnuGetHistoryData, "mnuGetHistoryData", "Get &History Data", &frmFlowMain::cmdGetHistoryData_Click);
    add(mnuAction, mnuClearHistory, "mnuClearHistory", "&Clear History", &frmFlowMain::cmdClearMemory_Click);
    add(mnuAction, mnuSynchronizeTime, "mnuSynchronizeTime", "Synchronize &Time",
        &frmFlowMain::cmdSynchronizeTime_Click);
    add(mnuAction, mnuSetup, "mnuSetup", "&Setup", &frmFlowMain::cmdSetup_Click);
    add(mnuAction, mnuResetPulseAccs, "mnuResetPulseAccs", "&Reset Pulse Accumulators",
        &frmFlowMain::mnuResetPulseAccs_Click);
    // Connect only when not connected, Disconnect only when connected.
    connect(mnuConnect, &QAction::triggered, this, [this] {
        if (!gConnected) cmdConnect_Click();
    });
    connect(mnuDisconnect, &QAction::triggered, this, [this] {
        if (gConnected) cmdConnect_Click();
    });
    mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("Help"));
    add(mnuHelp, mnuLaunchHelp, "mnuLaunchHelp", "&Help...", &frmFlowMain::mnuLaunchHelp_Click);
    add(mnuHelp, mnuAbout, "mnuAbout", "&About...", &frmFlowMain::mnuAbout_Click);
    add(mnuHelp, mnuFirmwareVersion, "mnuFirmwareVersion", "&Firmware Version", &frmFlowMain::mnuFirmwareVersion_Click);

    // The logger's state along the top.
    lblCommStatus = FramedLabel(client, fraCommStatus, "fraCommStatus", "Comm Status", "lblCommStatus", 120, 60, 1500);
    lblLoggerName = FramedLabel(client, fraLoggerName, "fraLoggerName", "Logger Name", "lblLoggerName", 1680, 60, 2700);
    lblDateTime = FramedLabel(client, fraDateTime, "fraDateTime", "Logger Time", "lblDateTime", 4440, 60, 1980);
    lblLoggingState =
        FramedLabel(client, fraLoggingState, "fraLoggingState", "Logging State", "lblLoggingState", 6480, 60, 2160);
    lblRecordings = FramedLabel(client, fraRecordings, "fraRecordings", "Records", "lblRecordings", 8700, 60, 860);
    lblCommStatus->setText(QStringLiteral("Not Connected"));

    // Meter column 0; the start-up makes the other seven from it.
    fraMeter[0] = MakeFrame(client, Indexed("fraMeter", 0), kMeterLeft, kMeterTop, kMeterWidth, kMeterHeight);
    meterTop_ = kMeterTop;

    // The settings below the meters.
    lblSampleInterval =
        FramedLabel(client, fraInterval, "fraInterval", "Interval", "lblSampleInterval", 120, 5520, 1560);
    lblWarmup = FramedLabel(client, fraWarmup, "fraWarmup", "Warmup", "lblWarmup", 1740, 5520, 1080);
    lblAlarm[0] = FramedLabel(client, fraAlarm1, "fraAlarm1", "Alarm 1", "lblAlarm(0)", 2880, 5520, 1500);
    lblAlarm[1] = FramedLabel(client, fraAlarm2, "fraAlarm2", "Alarm 2", "lblAlarm(1)", 4440, 5520, 1500);
    lblPulseValue1 = FramedLabel(client, fraPulse1, "fraPulse1", "Pulse Channel 1", "lblPulseValue1", 6000, 5520, 1740);
    lblPulseValue2 = FramedLabel(client, fraPulse2, "fraPulse2", "Pulse Channel 2", "lblPulseValue2", 7800, 5520, 1760);
    QFont bold = lblLoggerName->font();
    bold.setBold(true);
    lblLoggerName->setFont(bold);
    lblCommStatus->setFont(bold);

    // The commands down the right side.
    auto button = [&](QPushButton*& b, const char* name, const char* caption, int top,
                      void (frmFlowMain::*handler)()) {
        b = new QPushButton(QString::fromUtf8(caption), client);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(PxRect(kButtonLeft, top, kButtonWidth, 495));
        connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    button(cmdConnect, "cmdConnect", "Connect", 180, &frmFlowMain::cmdConnect_Click);
    button(cmdGetSettings, "cmdGetSettings", "Get Sample", 840, &frmFlowMain::cmdGetSettings_Click);
    chkSampleContinuously = new QCheckBox(QStringLiteral("Sample Continuously"), client);
    chkSampleContinuously->setObjectName(QStringLiteral("chkSampleContinuously"));
    chkSampleContinuously->setGeometry(PxRect(kButtonLeft + 30, 1440, kClientWidth - kButtonLeft - 60, 600));
    connect(chkSampleContinuously, &QCheckBox::toggled, this, [this](bool checked) {
        // A box checked while no logger is connected unchecks itself.
        if (checked && !gConnected) chkSampleContinuously->setChecked(false);
    });
    button(cmdGetHistoryData, "cmdGetHistoryData", "Get History ", 2160, &frmFlowMain::cmdGetHistoryData_Click);
    button(cmdClearMemory, "cmdClearMemory", "Clear History", 2820, &frmFlowMain::cmdClearMemory_Click);
    button(cmdSynchronizeTime, "cmdSynchronizeTime", "Sync Time", 3480, &frmFlowMain::cmdSynchronizeTime_Click);
    button(cmdSetup, "cmdSetup", "Setup", 4140, &frmFlowMain::cmdSetup_Click);

    // The enabled states of the design: of the buttons only Connect, of the
    // logger commands in the menus none.
    for (QWidget* w : std::initializer_list<QWidget*>{cmdGetSettings, cmdGetHistoryData, cmdClearMemory,
                                                      cmdSynchronizeTime, cmdSetup, chkSampleContinuously})
        w->setEnabled(false);
    for (QAction* a : {mnuDisconnect, mnuSampleContinuously, mnuGetSettings, mnuGetHistoryData, mnuClearHistory,
                       mnuSynchronizeTime, mnuSetup, mnuResetPulseAccs, mnuFirmwareVersion})
        a->setEnabled(false);

    BuildFlowModeFrame(client);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &frmFlowMain::Timer1_Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    connect(Timer2, &QTimer::timeout, this, &frmFlowMain::Timer2_Timer);

    UpdateSetupCommand();
    // Every text keeps room in the font and language in use.
    fittext::KeepTextsWhole(client);
}

void frmFlowMain::BuildFlowModeFrame(QWidget* client) {
    // Placed by the start-up where columns 6 to 8 would stand.
    fraFlowMode = MakeFrame(client, QStringLiteral("fraFlowMode"), 0, kMeterTop, 1000, kMeterHeight);
    fraFlowMode->hide();
    struct Pair {
        QLabel** caption;
        const char* captionName;
        const char* captionText;
        QLabel** value;
        const char* valueName;
    };
    const Pair pairs[] = {
        {&lblFlowMode2, "lblFlowMode2", "Flow Mode:", &lblFlowMode, "lblFlowMode"},
        {&lblFWT, "lblFWT", "", &lblFWT2, "lblFWT2"},
        {&lblOffset, "lblOffset", "Level Offset:", &lblOffset2, "lblOffset2"},
        {&lblPipeDiameter, "lblPipeDiameter", "Pipe Diameter:", &lblPipeDiameter2, "lblPipeDiameter2"},
        {&lblSlope, "lblSlope", "Slope:", &lblSlope2, "lblSlope2"},
        {&lblRoughness, "lblRoughness", "Roughness:", &lblRoughness2, "lblRoughness2"},
    };
    int top = 300;
    for (const Pair& p : pairs) {
        *p.caption = MakeLabel(fraFlowMode, QLatin1String(p.captionName), PxRect(120, top, 3300, 255),
                               Qt::AlignLeft | Qt::AlignVCenter);
        (*p.caption)->setText(QString::fromUtf8(p.captionText));
        *p.value = MakeLabel(fraFlowMode, QLatin1String(p.valueName), PxRect(240, top + 255, 3180, 255),
                             Qt::AlignLeft | Qt::AlignVCenter);
        QFont bold = (*p.value)->font();
        bold.setBold(true);
        (*p.value)->setFont(bold);
        (*p.caption)->hide();
        (*p.value)->hide();
        top += 600;
    }
}

// Column i's frame with its bar frame and five labels, hidden, at the same
// places as in column 0.
void frmFlowMain::MakeMeterColumn(QWidget* client, int i) {
    const size_t k = static_cast<size_t>(i);
    if (i > 0)
        fraMeter[k] = MakeFrame(client, Indexed("fraMeter", i), kMeterLeft + i * kColumnSpacing, kMeterTop,
                                kMeterWidth, kMeterHeight);
    QGroupBox* frame = fraMeter[k];
    lblMin[k] = MakeLabel(frame, Indexed("lblMin", i), PxRect(30, 2895, kMeterWidth - 60, 240));
    lblMax[k] = MakeLabel(frame, Indexed("lblMax", i), PxRect(30, 240, kMeterWidth - 60, 240));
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
    auto* bar = new MeterBar(i < 3 ? kAnalogBarColour : kComputedBarColour, frame);
    bar->setObjectName(Indexed("fraColumn", i));
    bar->setGeometry(PxRect(kBarFrame.left, kBarFrame.top, kBarFrame.width, kBarFrame.height));
    fraColumn[k] = bar;
    frame->show();
    bar->show();
}

void frmFlowMain::UpdateSetupCommand() {
    const bool setup = static_cast<bool>(setupEditor_);
    cmdSetup->setVisible(setup);
    mnuSetup->setVisible(setup);
}

void frmFlowMain::SetSetupEditor(std::function<void(QWidget*)> editor) {
    setupEditor_ = std::move(editor);
    UpdateSetupCommand();
}

// ---- Start-up ----

void frmFlowMain::Form_Load(const std::string& commandLine) {
    // 2. The full meter grid is built before any logger is known.
    NumAnalogChannels = 8;
    NumDigitalChannels = 2;
    // 3. The switches: -d, -i and -w with the modem reply time-out.
    const Switches sw = ParseSwitches(commandLine);
    gErrorTrapping = sw.errorTrapping;
    forceInitialize_ = sw.imageFileMenu; // in this build -i asks to initialise at every connect
    gModemTimeout = sw.modemTimeout;
    gShowBaudRate = true;
    // 4. The help file beside the program.
    helpFile_ = platform::HelpFileBesideProgram(kHelpFileName);

    // 5. The splash window, for as long as the start-up runs.
    auto* splash = new frmSplash(QString::fromLatin1(kTitle));
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();

    // 6. Link and sampling flags.
    gBarsSuspended = true;
    gSampleState = 0;
    gSampleTimeout = 0;
    Timer2->stop();
    gConnected = false;
    gLastConnected = false;
    lblCommStatus->setText(QStringLiteral("Not Connected"));
    SetTextColour(lblCommStatus, kDisconnectedColour);
    lblPulseValue1->clear();
    lblPulseValue2->clear();
    gBusy = false;
    gSampleContinuously = false;
    gSampleRequested = false;
    gRecentCount = 0;

    // 7. The flume and weir lists beside the program.
    LoadDeviceLists(AppFolder());
    SetDeviceProblemHandler([this](const DeviceProblemMessage& m) {
        const long icon = m.icon == DeviceProblemMessage::Icon::Critical ? msgbox::kCritical : msgbox::kExclamation;
        Message(m.text, msgbox::kOkOnly | icon, m.title);
    });

    // 8. The caption with the version.
    setWindowTitle(QString::fromStdString(CaptionWithVersion(kTitle, version_)));

    // 9. No logger yet.
    LoggerName.clear();
    SampleInterval.clear();
    gLoggingState.clear();
    for (QLabel* l : {lblLoggerName, lblDateTime, lblSampleInterval, lblWarmup, lblLoggingState, lblRecordings,
                      lblAlarm[0], lblAlarm[1]})
        l->clear();
    gReadingsDisplay.SampleInterval.clear();
    gReadingsDisplay.Warmup.clear();
    gReadingsDisplay.Alarm = {};

    // 10-11. The bar geometry from column 0, then the other seven columns.
    QWidget* client = centralWidget();
    MakeMeterColumn(client, 0);
    bars_ = BarGeometryFrom({kMeterLeft, kMeterTop, kMeterWidth, kMeterHeight}, kBarFrame);
    gBarTop = bars_.top;
    gBarLeft = bars_.left;
    gBarHeight = bars_.height;
    gBarWidth = bars_.width;
    for (int i = 1; i < NumAnalogChannels; ++i) MakeMeterColumn(client, i);

    // 12. Every column empty, its range 0.000 to 0.000, numbered 1 to 8.
    EmptyMeterColumns(NumAnalogChannels);
    for (int i = 0; i < NumAnalogChannels; ++i) fraMeter[static_cast<size_t>(i)]->setTitle(QString::number(i + 1));

    // 13. The flow layout: Flow and Velocity, then the flow-mode frame in
    // place of the last three columns, up to the commands.
    fraMeter[kFlowColumn]->setTitle(QStringLiteral("Flow"));
    fraMeter[kFlowColumn]->setEnabled(false);
    fraMeter[kVelocityColumn]->setTitle(QStringLiteral("Velocity"));
    fraMeter[kVelocityColumn]->setEnabled(false);
    for (size_t k = kFlowFrameColumn; k < fraMeter.size(); ++k) fraMeter[k]->hide();
    const int frameLeft = kMeterLeft + kFlowFrameColumn * kColumnSpacing;
    fraFlowMode->setGeometry(PxRect(frameLeft, kMeterTop, kButtonLeft - frameLeft - 150, kMeterHeight));
    fraFlowMode->show();

    // 14. The flow logger's three channels and the two computed columns.
    NumAnalogChannels = 3;
    gFlowDisplay = FlowDisplayState{};
    CopyReadingTexts();
    SetReadingsObserver([this](ReadingsChange) { CopyReadingTexts(); });

    // 15. The per-user settings.
    LoadFlowUserSettings();

    // 16. The splash goes, the window shows, the timers run.
    splash->close();
    layout()->activate();
    show();
    Timer1->start(platform::TickLength());
    Timer2->start(platform::TickLength());
    gBarsSuspended = false;

    // 17. The Connect dialog opens over the main window.
    QTimer::singleShot(0, this, [this] { cmdConnect_Click(); });
}

void frmFlowMain::CopyReadingTexts() {
    CopyReadingLabels(*this);

    // The flow part: the units warning, the computed columns and the frame.
    const FlowDisplayState& f = gFlowDisplay;
    if (lblUnits[0]) {
        const QString tip = QString::fromStdString(f.LevelUnitsToolTip);
        if (lblUnits[0]->toolTip() != tip) lblUnits[0]->setToolTip(tip);
    }
    if (fraMeter[kFlowColumn]) {
        fraMeter[kFlowColumn]->setEnabled(f.FlowColumnEnabled);
        fraMeter[kVelocityColumn]->setEnabled(f.VelocityColumnEnabled);
    }
    const FlowModeFrame& m = f.Frame;
    auto pair = [](QLabel* caption, QLabel* value, bool shown, const std::string& valueText) {
        SetTextIfDiffers(value, valueText);
        caption->setVisible(shown);
        value->setVisible(shown);
    };
    pair(lblFlowMode2, lblFlowMode, m.modeShown, m.mode);
    SetTextIfDiffers(lblFWT, m.deviceCaption);
    pair(lblFWT, lblFWT2, m.deviceShown, m.deviceName);
    pair(lblOffset, lblOffset2, m.offsetShown, m.offset);
    pair(lblPipeDiameter, lblPipeDiameter2, m.pipeShown, m.pipeDiameter);
    pair(lblSlope, lblSlope2, m.pipeShown, m.slope);
    pair(lblRoughness, lblRoughness2, m.pipeShown, m.roughness);
}

// ---- Shut-down ----

void frmFlowMain::closeEvent(QCloseEvent* e) {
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

void frmFlowMain::Form_Unload() {
    Timer1->stop();
    Timer2->stop();
    SetReadingsObserver({});
    SetDeviceProblemHandler({});
    // 1. The per-user settings.
    SaveFlowUserSettings();
    // 2. The port.
    if (MSComm1().port.IsOpen()) ClosePort();
    gConnected = false;
    // 3. Every other window; this one closes when the close event returns.
    FinishShutDown(this, shutDown_, closePending_);
}

void frmFlowMain::mnuExit_Click() {
    if (exitAction_) exitAction_();
}

void frmFlowMain::paintEvent(QPaintEvent* e) {
    QMainWindow::paintEvent(e);
    // The next tick draws every bar anew.
    for (int i = 0; i < kDrawnColumns; ++i) gMeterColumns[static_cast<size_t>(i)].DrawnTop = 0;
}

// ---- Refresh tick ----

void frmFlowMain::ApplyEnabling(const Enabling& e) {
    ApplyEnabledStates(
        e, [this](Control c) { return ControlWidget(c); }, [this](Control c) { return ControlAction(c); });
    if (e.connectCaptionId) cmdConnect->setText(*e.connectCaptionId == 12 ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
    if (e.statusTextId) {
        lblCommStatus->setText(e.statusConnectedColour ? QStringLiteral("Connected") : QStringLiteral("Not Connected"));
        SetTextColour(lblCommStatus, e.statusConnectedColour ? kConnectedColour : kDisconnectedColour);
    }
}

QWidget* frmFlowMain::ControlWidget(Control c) const {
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

QAction* frmFlowMain::ControlAction(Control c) const {
    // The flow build has one Action menu; the second menu's items of the
    // shared tables have no control here.
    switch (c) {
    case Control::mnuConnect: return mnuConnect;
    case Control::mnuDisconnect: return mnuDisconnect;
    case Control::mnuFirmwareVersion: return mnuFirmwareVersion;
    case Control::mnuSampleContinuously: return mnuSampleContinuously;
    case Control::mnuGetSettings: return mnuGetSettings;
    case Control::mnuGetHistoryData: return mnuGetHistoryData;
    case Control::mnuClearHistory: return mnuClearHistory;
    case Control::mnuSynchronizeTime: return mnuSynchronizeTime;
    case Control::mnuSetup: return mnuSetup;
    case Control::mnuResetPulseAccs: return mnuResetPulseAccs;
    default: return nullptr;
    }
}

void frmFlowMain::Timer1_Timer() {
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

    // 5-6. Bars and column labels of the three analog and two computed
    // columns; the columns behind them are never drawn.
    if (!gBarsSuspended) {
        const int y0 = meterTop_ + bars_.top;
        for (int i = 0; i < kDrawnColumns; ++i) {
            const size_t k = static_cast<size_t>(i);
            MeterColumn& col = gMeterColumns[k];
            int yTop = 0;
            if (StepBar(col, y0, bars_.height, yTop)) fraColumn[k]->SetBar(yTop - y0 + 120, col.Visible, bars_);
        }
        for (int i = 0; i < kDrawnColumns; ++i) {
            const size_t k = static_cast<size_t>(i);
            MeterColumn& col = gMeterColumns[k];
            if (col.Visible == col.DrawnVisible) continue;
            col.DrawnVisible = col.Visible;
            for (QLabel* l : {lblMax[k], lblMin[k], lblUnits[k], lblValue[k], lblHistory[k]}) l->setVisible(col.Visible);
        }
    }

    // 7. The commands and the flow display follow a change of the connection.
    if (gConnected != gLastConnected && !gBusy && !gSampleContinuously) {
        UpdateFlowModeDisplay();
        ApplyEnabling(EnablingForConnection(gConnected));
        gLastConnected = gConnected;
    }
    // 8. While sampling continuously the logger commands are shut.
    if (gSampleContinuously) ApplyEnabling(EnablingWhileSampling());

    // 9. Channel 1's units label is red while its units are no length.
    if (lblUnits[0]) {
        const QColor want = BadLevelUnits ? kBadUnitsColour : lblMin[0]->palette().color(QPalette::Window);
        if (lblUnits[0]->palette().color(QPalette::Window) != want || lblUnits[0]->autoFillBackground() != BadLevelUnits) {
            QPalette p = lblUnits[0]->palette();
            p.setColor(QPalette::Window, want);
            lblUnits[0]->setPalette(p);
            lblUnits[0]->setAutoFillBackground(BadLevelUnits);
        }
    }
}

// ---- Sampling tick ----

void frmFlowMain::Timer2_Timer() {
    sampling_.Tick([this](SampleAction action, bool continuous) {
        HandlerScope scope(this, handlerDepth_, closePending_);
        Trapped([&] { RunSampleExchange(action, continuous, &flow::ReadLoggerStatus); }, [] {});
    });
}


// ---- Commands ----

bool frmFlowMain::CommandGuard() const { return gConnected && !gBusy && !gSampleContinuously; }

long frmFlowMain::Message(const std::string& text, long style, const std::string& title) {
    // Nobody is left to read a message while the window closes.
    if (closePending_) return msgbox::kResultNone;
    return ShowFlowMessage(text, style, title);
}

void frmFlowMain::ForgetConnection() {
    gRecentCount = 0;
    ShowReadings(); // with no sample held it shows no values
    LoggerName.clear();
    gReadingsDisplay.SampleInterval.clear();
    gReadingsDisplay.Warmup.clear();
    gReadingsDisplay.Alarm = {};
    lblLoggingState->clear();
    gRecordCount = 0;
    for (MeterColumn& col : gMeterColumns) col.Visible = false;
    CopyReadingTexts();
}

void frmFlowMain::CloseLink() {
    gConnected = false;
    if (MSComm1().port.IsOpen()) ClosePort();
}

void frmFlowMain::cmdConnect_Click() {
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
    {
        frmConnect dialog(FlowConnectLook(), this);
        dialog.exec();
    }
    if (!gConnected || closePending_) {
        CloseLink();
        gBusy = false;
        return;
    }
    // 5. Only the three-channel flow logger.
    if (NumAnalogChannels != 3) {
        Message(messages::kWrongLoggerType.text, messages::kWrongLoggerType.style, messages::kWrongLoggerType.title);
        CloseLink();
        gBusy = false;
        return;
    }
    // 6. The logger id tells whether this software prepared the logger.
    std::string id;
    {
        Hourglass h(this);
        id = ReadLoggerId();
    }
    if (id.empty()) {
        // An id that cannot be read is a failed connection; the preparation
        // would erase a memory that may well hold its history.
        gBusy = false;
        Message(messages::kNoCommunication.text, messages::kNoCommunication.style, messages::kNoCommunication.title);
        CloseLink();
        return;
    }
    // 7. A logger that is not ours, or any logger with -i, is offered the
    // preparation.
    if (!IsPreparedLoggerId(id) || forceInitialize_) {
        const FlowMessage& q = messages::kInitializationRequired;
        if (Message(q.text, q.style, q.title) != msgbox::kOk) {
            CloseLink();
            gBusy = false;
            return;
        }
        if (!PrepareLogger()) {
            gBusy = false;
            const FlowMessage& e = messages::kInitializationError;
            Message(e.text, e.style, e.title);
            CloseLink();
            return;
        }
    }
    // 8. Settings and one sample.
    gBusy = false;
    if (closePending_) return;
    cmdGetSettings_Click();
    // 9. Channel 1 must measure a length for the flow.
    if (BadLevelUnits && gConnected) Message(BadUnitsText(EngUnits[0]), kBadUnitsStyle, kBadUnitsTitle);
}

bool frmFlowMain::PrepareLogger() {
    Hourglass h(this);
    if (!InitializeFlash()) return false; // the flow logger's own, shorter wait
    const std::string newId = PreparedLoggerId(version_);
    ::SetDefaultSettings();
    if (!::ProgramSettings()) return false;
    if (!WriteLoggerId(newId)) return false;
    if (ReadLoggerId() != newId) return false;
    SetLoggerClock(NowStamp()); // its outcome is not looked at
    return true;
}

void frmFlowMain::cmdGetSettings_Click() {
    if (!CommandGuard()) return;
    HandlerScope scope(this, handlerDepth_, closePending_);
    gBusy = true;
    Hourglass h(this);
    Trapped(
        [] {
            ::ReadSettings();
            WaitForOneSample();
        },
        [] { gSampleRequested = false; });
    gBusy = false;
}

void frmFlowMain::cmdSynchronizeTime_Click() {
    // The question comes before the guard.
    const FlowMessage& q = messages::kSynchronizeTime;
    if (Message(q.text, q.style, q.title) != msgbox::kYes || !CommandGuard()) return;
    HandlerScope scope(this, handlerDepth_, closePending_);
    gBusy = true;
    Hourglass h(this);
    Trapped(
        [] {
            SetLoggerClock(NowStamp());
            ReadLoggerStatus();
            gLoggerClock = ReadLoggerClock();
        },
        [] {});
    gBusy = false;
}

void frmFlowMain::cmdGetHistoryData_Click() {
    if (!CommandGuard()) return;
    HandlerScope scope(this, handlerDepth_, closePending_);
    gBusy = true;
    const FlowMessage& failed = messages::kUploadFailed;
    Trapped(
        [this] {
            gHistoryCount = 0;
            if (!ReadLoggerStatus()) {
                Message(failed.text, failed.style, failed.title);
                return;
            }
            if (gRecordCount == 0) {
                Message(messages::kNoHistory.text, messages::kNoHistory.style, messages::kNoHistory.title);
                return;
            }
            {
                frmFlowGetHistoryData download(this);
                download.RecordCount = gRecordCount;
                download.cmdOkay->setEnabled(false);
                download.cmdCancel->setEnabled(true);
                download.lblGetHistoryData->clear();
                download.exec();
                if (download.ShowViewer() && !closePending_) {
                    Hourglass h(this);
                    ReadLoggerStatus();
                    frmFlowHistory viewer(this);
                    viewer.exec();
                }
            }
            ReadLoggerStatus();
            gLoggerClock = ReadLoggerClock();
        },
        [this] { Message(failed.text, failed.style, failed.title); });
    gBusy = false;
}

void frmFlowMain::cmdClearMemory_Click() {
    if (!CommandGuard()) return;
    HandlerScope scope(this, handlerDepth_, closePending_);
    gBusy = true;
    Trapped(
        [this] {
            const FlowMessage& q = messages::kClearHistory;
            if (Message(q.text, q.style, q.title) != msgbox::kYes) return;
            ClearMemory(); // the record count read next tells whether it worked
            ReadLoggerStatus();
            gLoggerClock = ReadLoggerClock();
        },
        [] {});
    gBusy = false;
}

void frmFlowMain::cmdSetup_Click() {
    if (!CommandGuard() || !setupEditor_) return;
    HandlerScope scope(this, handlerDepth_, closePending_);
    gBusy = true;
    Trapped(
        [this] {
            // The editor starts from the logger's settings: when they cannot
            // be read it does not open on the settings of another logger.
            bool settingsRead = false;
            SetReadingsObserver([this, &settingsRead](ReadingsChange what) {
                if (what == ReadingsChange::Settings) settingsRead = true;
                CopyReadingTexts();
            });
            ::ReadSettings();
            SetReadingsObserver([this](ReadingsChange) { CopyReadingTexts(); });
            if (!settingsRead) {
                const FlowMessage& e = messages::kSettingsNotRead;
                Message(e.text, e.style, e.title);
                return;
            }
            if (closePending_) return;
            setupEditor_(this);
            // The logger's settings as they are now: edits that were not
            // programmed do not outlive the editor.
            gBusy = true;
            Hourglass h(this);
            ::ReadSettings();
        },
        [this] { SetReadingsObserver([this](ReadingsChange) { CopyReadingTexts(); }); });
    gBusy = false;
}

void frmFlowMain::mnuSampleContinuously_Click() {
    if (!gConnected) return;
    chkSampleContinuously->setChecked(!chkSampleContinuously->isChecked());
}

void frmFlowMain::mnuResetPulseAccs_Click() {
    if (!CommandGuard()) return;
    HandlerScope scope(this, handlerDepth_, closePending_);
    gBusy = true;
    Trapped(
        [] {
            ResetPulseAccumulators();
            if (gRecentCount >= 1) {
                gRecentSamples[0].Value[8] = 0;
                gRecentSamples[0].Value[9] = 0;
                ShowReadings();
            }
        },
        [] {});
    gBusy = false;
}

void frmFlowMain::mnuFirmwareVersion_Click() {
    Message(FirmwareVersionText(gFirmwareVersion), msgbox::kOkOnly, "Firmware Version");
}

// ---- Help and About ----

void frmFlowMain::mnuLaunchHelp_Click() {
    Trapped([this] { platform::OpenHelpFile(helpFile_); }, [] {});
}

void frmFlowMain::mnuAbout_Click() {
    frmAbout about(windowTitle(), this);
    about.setWindowTitle(QString::fromLatin1(kAboutCaption));
    about.exec();
}

} // namespace flow
