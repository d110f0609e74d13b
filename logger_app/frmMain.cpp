#include "logger_app/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QMenuBar>
#include <cmath>
#include <exception>
#include <vector>

#include "logger/Comm.h"
#include "logger/Connect.h"
#include "logger/History.h"
#include "logger/LiveReadings.h"
#include "logger/Localize.h"
#include "logger/Main.h"
#include "logger/Protocol.h"
#include "logger/Relay.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "logger/windows/CMessage.h"
#include "logger/windows/FitText.h"
#include "logger/windows/frmConnect.h"
#include "logger_app/HandlerScope.h"
#include "logger_app/logic/MainState.h"
#include "logger_app/ReadingLabels.h"
#include "logger_app/logic/UserSettings.h"
#include "logger_app/WindowParts.h"
#include "logger_app/frmAbout.h"
#include "logger_app/frmGetHistoryData.h"
#include "logger_app/frmHistory.h"
#include "logger_app/frmSplash.h"
#include "platform/Help.h"
#include "platform/Ticks.h"

using namespace mainwindow;
using namespace windowparts;

namespace {

// ---- Window design (twips, client coordinates) ----
constexpr int kMeterLeft = 120;        // column frame 0
constexpr int kMeterTop = 840;
constexpr int kMeterWidth = 1120;
constexpr int kMeterHeight = 4560;
constexpr Rect kBarFrame{280, 480, 560, 2400}; // fraColumn(0) inside fraMeter(0)
constexpr int kButtonLeft = 9720;
constexpr int kButtonWidth = 2160;
constexpr int kClientWidth = 12300;
constexpr int kClientHeight = 6300;

const QColor kDisconnectedColour(192, 0, 0);
const QColor kConnectedColour(0, 128, 0);

// A frame with one label filling it below its caption.
QLabel* FramedLabel(QWidget* parent, QGroupBox*& frame, const QString& frameName, const QString& labelName,
                    int left, int top, int width) {
    frame = MakeFrame(parent, frameName, left, top, width, 660);
    return MakeLabel(frame, labelName, PxRect(60, 270, width - 120, 300));
}

} // namespace

// ---- Construction: the window design ----

frmMain::frmMain(Build build, QWidget* parent) : QMainWindow(parent), build_(std::move(build)) {
    setObjectName(QStringLiteral("frmMain"));
    exitAction_ = [] {
        // Ends the program at once: any wait still running returns, and the
        // shut-down does not run.
        platform::AbortWaits(true);
        QCoreApplication::exit(0);
    };
    BuildWindow();
}

frmMain::~frmMain() {
    SetReadingsObserver({});
    Timer1->stop();
    Timer2->stop();
}

QMenu* frmMain::BuildActionMenu(const QString& p, ActionItems& items) {
    QMenu* menu = menuBar()->addMenu(QStringLiteral("&Action"));
    menu->setObjectName(p + QStringLiteral("Action"));
    auto add = [&](QAction*& a, const char* name, const char* caption, void (frmMain::*handler)()) {
        a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(p + QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    add(items.Connect, "Connect", "Co&nnect", nullptr);
    add(items.Disconnect, "Disconnect", "&Disconnect", nullptr);
    menu->addSeparator();
    add(items.SampleContinuously, "SampleContinuously", "S&ample Continuously", &frmMain::mnuSampleContinuously_Click);
    add(items.GetSettings, "GetSettings", "&Get Sample", &frmMain::cmdGetSettings_Click);
    add(items.GetHistoryData, "GetHistoryData", "Get &History Data", &frmMain::cmdGetHistoryData_Click);
    add(items.ClearHistory, "ClearHistory", "&Clear History", &frmMain::cmdClearMemory_Click);
    add(items.SynchronizeTime, "SynchronizeTime", "Synchronize &Time", &frmMain::cmdSynchronizeTime_Click);
    add(items.Setup, "Setup", "&Setup", &frmMain::cmdSetup_Click);
    add(items.ResetPulseAccs, "ResetPulseAccs", "&Reset Pulse Accumulators", &frmMain::mnuResetPulseAccs_Click);
    menu->addSeparator();
    add(items.LoadLoggerImageFile, "LoadLoggerImageFile", "Load Logger Image &File",
        &frmMain::mnuLoadLoggerImageFile_Click);
    // Connect only when not connected, Disconnect only when connected.
    disconnect(items.Connect, nullptr, this, nullptr);
    disconnect(items.Disconnect, nullptr, this, nullptr);
    connect(items.Connect, &QAction::triggered, this, [this] {
        if (!gConnected) cmdConnect_Click();
    });
    connect(items.Disconnect, &QAction::triggered, this, [this] {
        if (gConnected) cmdConnect_Click();
    });
    return menu;
}

void frmMain::BuildWindow() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    client->setFixedSize(Px(kClientWidth), Px(kClientHeight));
    setWindowTitle(QStringLiteral("Tavimo Logger"));

    // Menus, with the design captions in English.
    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuExit = mnuFile->addAction(QStringLiteral("E&xit"));
    mnuExit->setObjectName(QStringLiteral("mnuExit"));
    connect(mnuExit, &QAction::triggered, this, &frmMain::mnuExit_Click);
    mnuAction = BuildActionMenu(QStringLiteral("mnu"), mnu);
    imnuAction = BuildActionMenu(QStringLiteral("imnu"), imnu);
    mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("Help"));
    mnuLaunchHelp = mnuHelp->addAction(QStringLiteral("&Help"));
    mnuLaunchHelp->setObjectName(QStringLiteral("mnuLaunchHelp"));
    connect(mnuLaunchHelp, &QAction::triggered, this, &frmMain::mnuLaunchHelp_Click);
    mnuLaunchDOHelp = mnuHelp->addAction(QStringLiteral("&Dissolved Oxygen Sensor Help"));
    mnuLaunchDOHelp->setObjectName(QStringLiteral("mnuLaunchDOHelp"));
    connect(mnuLaunchDOHelp, &QAction::triggered, this, &frmMain::mnuLaunchDOHelp_Click);
    mnuHelp->addSeparator();
    mnuFirmwareVersion = mnuHelp->addAction(QStringLiteral("&Firmware Version"));
    mnuFirmwareVersion->setObjectName(QStringLiteral("mnuFirmwareVersion"));
    connect(mnuFirmwareVersion, &QAction::triggered, this, &frmMain::mnuFirmwareVersion_Click);
    mnuHelp->addSeparator();
    mnuAbout = mnuHelp->addAction(QStringLiteral("&About"));
    mnuAbout->setObjectName(QStringLiteral("mnuAbout"));
    connect(mnuAbout, &QAction::triggered, this, &frmMain::mnuAbout_Click);

    // The logger's state along the top.
    lblCommStatus = FramedLabel(client, fraCommStatus, "fraCommStatus", "lblCommStatus", 120, 60, 1500);
    lblLoggerName = FramedLabel(client, fraLoggerName, "fraLoggerName", "lblLoggerName", 1680, 60, 2700);
    lblDateTime = FramedLabel(client, fraDateTime, "fraDateTime", "lblDateTime", 4440, 60, 1980);
    lblLoggingState = FramedLabel(client, fraLoggingState, "fraLoggingState", "lblLoggingState", 6480, 60, 2160);
    lblRecordings = FramedLabel(client, fraRecordings, "fraRecordings", "lblRecordings", 8700, 60, 860);

    // Meter column 0; the start-up makes the other seven from it.
    fraMeter[0] = MakeFrame(client, Indexed("fraMeter", 0), kMeterLeft, kMeterTop, kMeterWidth, kMeterHeight);
    meterTop_ = kMeterTop;

    // The settings below the meters.
    lblSampleInterval = FramedLabel(client, fraInterval, "fraInterval", "lblSampleInterval", 120, 5520, 1560);
    lblWarmup = FramedLabel(client, fraWarmup, "fraWarmup", "lblWarmup", 1740, 5520, 1080);
    lblAlarm[0] = FramedLabel(client, fraAlarm1, "fraAlarm1", Indexed("lblAlarm", 0), 2880, 5520, 1500);
    lblAlarm[1] = FramedLabel(client, fraAlarm2, "fraAlarm2", Indexed("lblAlarm", 1), 4440, 5520, 1500);
    lblPulseValue1 = FramedLabel(client, fraPulse1, "fraPulse1", "lblPulseValue1", 6000, 5520, 1740);
    lblPulseValue2 = FramedLabel(client, fraPulse2, "fraPulse2", "lblPulseValue2", 7800, 5520, 1760);
    QFont bold = lblLoggerName->font();
    bold.setBold(true);
    lblLoggerName->setFont(bold);
    lblCommStatus->setFont(bold);

    // The commands down the right side.
    auto button = [&](QPushButton*& b, const char* name, const char* caption, int top,
                      void (frmMain::*handler)()) {
        b = new QPushButton(QString::fromUtf8(caption), client);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(PxRect(kButtonLeft, top, kButtonWidth, 495));
        connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    button(cmdConnect, "cmdConnect", "Connect", 180, &frmMain::cmdConnect_Click);
    button(cmdGetSettings, "cmdGetSettings", "Get Sample", 840, &frmMain::cmdGetSettings_Click);
    chkSampleContinuously = new QCheckBox(QStringLiteral("Sample Continuously"), client);
    chkSampleContinuously->setObjectName(QStringLiteral("chkSampleContinuously"));
    chkSampleContinuously->setGeometry(PxRect(kButtonLeft + 30, 1440, kClientWidth - kButtonLeft - 60, 600));
    connect(chkSampleContinuously, &QCheckBox::toggled, this, [this](bool checked) {
        // A box checked while no logger is connected unchecks itself.
        if (checked && !gConnected) chkSampleContinuously->setChecked(false);
    });
    button(cmdGetHistoryData, "cmdGetHistoryData", "Get History", 2160, &frmMain::cmdGetHistoryData_Click);
    button(cmdClearMemory, "cmdClearMemory", "Clear History", 2820, &frmMain::cmdClearMemory_Click);
    button(cmdSynchronizeTime, "cmdSynchronizeTime", "Sync Time", 3480, &frmMain::cmdSynchronizeTime_Click);
    button(cmdSetup, "cmdSetup", "Setup", 4140, &frmMain::cmdSetup_Click);

    // The enabled states of the design: of the buttons only Connect; in the
    // menus everything that needs a logger is off, but the German Action
    // menu starts with every item on (its commands guard themselves).
    for (QWidget* w : std::initializer_list<QWidget*>{cmdGetSettings, cmdGetHistoryData, cmdClearMemory,
                                                      cmdSynchronizeTime, cmdSetup, chkSampleContinuously})
        w->setEnabled(false);
    for (QAction* a : {mnu.Disconnect, mnu.SampleContinuously, mnu.GetSettings, mnu.GetHistoryData,
                       mnu.ClearHistory, mnu.SynchronizeTime, mnu.Setup, mnu.ResetPulseAccs, mnuFirmwareVersion})
        a->setEnabled(false);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &frmMain::Timer1_Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    connect(Timer2, &QTimer::timeout, this, &frmMain::Timer2_Timer);

    BuildRelayIndicators(client);
    UpdateOptionalCommands();
    // Every text keeps room in the font and language in use.
    fittext::KeepTextsWhole(client);
}

// ---- Relay indicators (a relay logger in the general build) ----

void frmMain::BuildRelayIndicators(QWidget* client) {
    for (size_t i = 0; i < pctRelay.size(); ++i) {
        const int n = static_cast<int>(i);
        auto* box = new QFrame(client);
        box->setObjectName(Indexed("pctRelay", n));
        box->setFrameShape(QFrame::Box);
        box->setGeometry(PxRect(5760, 1680 + 1080 * n, 3012, 492));
        box->setAutoFillBackground(true);
        pctRelay[i] = box;
        lblRelayNumber[i] = MakeLabel(box, Indexed("lblRelayNumber", n), PxRect(60, 90, 1380, 312));
        lblRelayState[i] = MakeLabel(box, Indexed("lblRelayState", n), PxRect(1560, 90, 1380, 312));
        for (QLabel* l : {lblRelayNumber[i], lblRelayState[i]}) l->setAutoFillBackground(true);
        box->hide();
    }
}

// Shows or hides the indicators with gRelayBox and paints them from
// gRelayModes. While they are shown, meter columns 4 to 8 are hidden.
void frmMain::ShowRelayIndicators() {
    if (!pctRelay[0]) return;
    const bool on = gRelayBox;
    if (on != relayShown_) {
        relayShown_ = on;
        for (size_t k = 3; k < fraMeter.size(); ++k)
            if (fraMeter[k]) fraMeter[k]->setVisible(!on);
        if (on) {
            for (size_t i = 0; i < lblRelayNumber.size(); ++i)
                lblRelayNumber[i]->setText(QStringLiteral("Relay %1").arg(i + 1));
        } else {
            for (QFrame* box : pctRelay) box->hide();
        }
    }
    if (!on) return;
    for (size_t i = 0; i < pctRelay.size(); ++i) {
        const int mode = gRelayModes[i];
        const QString text = QString::fromLatin1(RelayModeText(mode));
        if (lblRelayState[i]->text() != text) lblRelayState[i]->setText(text);
        const uint32_t bgr = RelayModeColour(mode);
        const QColor colour = bgr == kRelayButtonFace
                                  ? QApplication::palette().color(QPalette::Button)
                                  : QColor(static_cast<int>(bgr & 0xFF), static_cast<int>(bgr >> 8 & 0xFF),
                                           static_cast<int>(bgr >> 16 & 0xFF));
        for (QWidget* w : std::initializer_list<QWidget*>{pctRelay[i], lblRelayNumber[i], lblRelayState[i]}) {
            if (w->palette().color(QPalette::Window) == colour) continue;
            QPalette p = w->palette();
            p.setColor(QPalette::Window, colour);
            w->setPalette(p);
        }
    }
    for (QFrame* box : pctRelay) box->show();
}

// Column i's frame with its bar frame and five labels, hidden, at the same
// places as in column 0.
static void MakeMeterColumn(frmMain& w, QWidget* client, int i) {
    if (i > 0)
        w.fraMeter[static_cast<size_t>(i)] =
            MakeFrame(client, Indexed("fraMeter", i), kMeterLeft + i * kColumnSpacing, kMeterTop, kMeterWidth,
                      kMeterHeight);
    QGroupBox* frame = w.fraMeter[static_cast<size_t>(i)];
    const size_t k = static_cast<size_t>(i);
    w.lblMax[k] = MakeLabel(frame, Indexed("lblMax", i), PxRect(30, 240, kMeterWidth - 60, 240));
    w.lblMin[k] = MakeLabel(frame, Indexed("lblMin", i), PxRect(30, 2895, kMeterWidth - 60, 240));
    w.lblValue[k] = MakeLabel(frame, Indexed("lblValue", i), PxRect(30, 3150, kMeterWidth - 60, 270));
    w.lblUnits[k] = MakeLabel(frame, Indexed("lblUnits", i), PxRect(30, 3420, kMeterWidth - 60, 240));
    w.lblHistory[k] = MakeLabel(frame, Indexed("lblHistory", i), PxRect(30, 3660, kMeterWidth - 60, 870),
                                Qt::AlignHCenter | Qt::AlignTop);
    QFont bold = w.lblValue[k]->font();
    bold.setBold(true);
    w.lblValue[k]->setFont(bold);
    QFont small = w.lblHistory[k]->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    w.lblHistory[k]->setFont(small);
    for (QLabel* l : {w.lblMax[k], w.lblMin[k], w.lblValue[k], w.lblUnits[k], w.lblHistory[k]}) l->hide();
    auto* bar = new MeterBar(frame);
    bar->setObjectName(Indexed("fraColumn", i));
    bar->setGeometry(PxRect(kBarFrame.left, kBarFrame.top, kBarFrame.width, kBarFrame.height));
    w.fraColumn[k] = bar;
    frame->show();
    bar->show();
}

void frmMain::UpdateOptionalCommands() {
    // The setup editor and the image-file loader come with later parts of
    // the program; until the build gives them, their commands are hidden.
    const bool setup = static_cast<bool>(setupEditor_);
    cmdSetup->setVisible(setup);
    mnu.Setup->setVisible(setup);
    imnu.Setup->setVisible(setup);
    const bool image = imageFileMenu_ && static_cast<bool>(imageFileLoader_);
    mnu.LoadLoggerImageFile->setVisible(image);
    imnu.LoadLoggerImageFile->setVisible(image);
}

void frmMain::SetSetupEditor(std::function<void(QWidget*)> editor) {
    setupEditor_ = std::move(editor);
    UpdateOptionalCommands();
}

void frmMain::SetImageFileLoader(std::function<void(QWidget*)> loader) {
    imageFileLoader_ = std::move(loader);
    UpdateOptionalCommands();
}

// ---- Window texts by language ----

void frmMain::ApplyLanguage() {
    const bool german = Language == 7;
    struct MenuText {
        QAction* ActionItems::*item;
        const char* english;
        const char* german;
    };
    static const MenuText kItems[] = {
        {&ActionItems::Connect, "Co&nnect", "&Verbinden"},
        {&ActionItems::Disconnect, "&Disconnect", "&Trennen"},
        {&ActionItems::SampleContinuously, "S&ample Continuously", "&Kontinuierlich messen"},
        {&ActionItems::GetSettings, "&Get Sample", "&Einzelmessung"},
        {&ActionItems::GetHistoryData, "Get &History Data", "Speicherdaten &abrufen"},
        {&ActionItems::ClearHistory, "&Clear History", "Speicherdaten &löschen"},
        {&ActionItems::SynchronizeTime, "Synchronize &Time", "&Zeit synchronisieren"},
        {&ActionItems::Setup, "&Setup", "&Setup"},
        {&ActionItems::ResetPulseAccs, "&Reset Pulse Accumulators", "&Impulszähler rücksetzen"},
        {&ActionItems::LoadLoggerImageFile, "Load Logger Image &File", "Load Logger Image &File"},
    };
    // The items go to the Action menu of the chosen language; the hidden
    // one keeps its design captions.
    ActionItems& shown = german ? imnu : mnu;
    for (const auto& t : kItems) (shown.*(t.item))->setText(QString::fromUtf8(german ? t.german : t.english));
    if (german) {
        imnuAction->setTitle(QStringLiteral("&Aktion"));
    } else {
        mnuAction->setTitle(QStringLiteral("&Action"));
    }
    mnuAction->menuAction()->setVisible(!german);
    imnuAction->menuAction()->setVisible(german);
    mnuFile->setTitle(german ? QStringLiteral("&Datei") : QStringLiteral("&File"));
    mnuExit->setText(german ? QStringLiteral("&Beenden") : QStringLiteral("E&xit"));
    mnuHelp->setTitle(german ? QStringLiteral("&Hilfe") : QStringLiteral("&Help"));
    mnuLaunchHelp->setText(german ? QStringLiteral("&Hilfe") : QStringLiteral("&Help"));
    mnuAbout->setText(german ? QStringLiteral("&Info") : QStringLiteral("&About"));
    mnuFirmwareVersion->setText(german ? QStringLiteral("&Firmware-Version") : QStringLiteral("&Firmware Version"));

    auto text = [](long id) { return WidgetText(GetString(id)); };
    fraPulse1->setTitle(text(7) + QStringLiteral(" 1"));
    fraPulse2->setTitle(text(7) + QStringLiteral(" 2"));
    fraAlarm1->setTitle(text(8) + QStringLiteral(" 1"));
    fraAlarm2->setTitle(text(8) + QStringLiteral(" 2"));
    fraCommStatus->setTitle(text(20));
    fraLoggerName->setTitle(text(21));
    fraDateTime->setTitle(text(22));
    fraInterval->setTitle(text(23));
    fraWarmup->setTitle(text(24));
    fraRecordings->setTitle(text(25));
    fraLoggingState->setTitle(text(26));
    cmdGetSettings->setText(text(27));
    cmdGetHistoryData->setText(text(28));
    cmdClearMemory->setText(text(29));
    cmdSynchronizeTime->setText(text(30));
    cmdSetup->setText(text(31));
    for (int i = 0; i < 4; ++i) texts_[i] = text(11 + i);
    cmdConnect->setText(texts_[0]);
    chkSampleContinuously->setText(text(32));
}

// ---- Start-up ----

void frmMain::Form_Load(const std::string& commandLine) {
    // 1-2. The language, then the window's texts in it.
    ChooseLanguage(commandLine);
    ApplyLanguage();
    // 3. The full meter grid is built before any logger is known.
    NumAnalogChannels = 8;
    NumDigitalChannels = 2;
    // 4-7. The switches.
    const Switches sw = ParseSwitches(commandLine);
    gErrorTrapping = sw.errorTrapping;
    imageFileMenu_ = sw.imageFileMenu;
    UpdateOptionalCommands();
    gShowBaudRate = true;
    gModemTimeout = sw.modemTimeout;
    // 8-10. The title and the help files beside the program.
    setWindowTitle(QString::fromStdString(build_.title));
    gDOHelpFile.clear();
    if (build_.oxygenHelp) gDOHelpFile = platform::HelpFileIn(helpFolder_, "TavimoDOHelp.chm");
    mnuLaunchDOHelp->setVisible(!gDOHelpFile.empty());
    helpFile_ = platform::HelpFileIn(helpFolder_, "TavimoLoggerII.chm");

    // 11. The splash window, for as long as the start-up runs.
    auto* splash = new frmSplash(QString::fromStdString(build_.title));
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();

    // 12-14. Link and sampling flags.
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

    // 15. The version after the title.
    setWindowTitle(QString::fromStdString(CaptionWithVersion(windowTitle().toStdString(), build_.version)));

    // 16. No logger yet.
    LoggerName.clear();
    SampleInterval.clear();
    gLoggingState.clear();
    for (QLabel* l : {lblLoggerName, lblDateTime, lblSampleInterval, lblWarmup, lblLoggingState, lblRecordings,
                      lblAlarm[0], lblAlarm[1]})
        l->clear();
    gReadingsDisplay.SampleInterval.clear();
    gReadingsDisplay.Warmup.clear();
    gReadingsDisplay.Alarm = {};

    // 17-18. The bar geometry from column 0, then the other seven columns.
    QWidget* client = centralWidget();
    MakeMeterColumn(*this, client, 0);
    bars_ = BarGeometryFrom({kMeterLeft, kMeterTop, kMeterWidth, kMeterHeight}, kBarFrame);
    gBarTop = bars_.top;
    gBarLeft = bars_.left;
    gBarHeight = bars_.height;
    gBarWidth = bars_.width;
    for (int i = 1; i < NumAnalogChannels; ++i) MakeMeterColumn(*this, client, i);

    // 19. Every column empty, its range 0.000 to 0.000, numbered 1 to 8.
    EmptyMeterColumns(NumAnalogChannels);
    for (int i = 0; i < NumAnalogChannels; ++i) fraMeter[static_cast<size_t>(i)]->setTitle(QString::number(i + 1));
    CopyReadingTexts();
    SetReadingsObserver([this](ReadingsChange) { CopyReadingTexts(); });

    // 20. The per-user settings.
    LoadUserSettings();

    // 21-24. The splash goes, the window shows, the timers run.
    splash->close();
    // The window's size limits are settled before it has a platform window.
    layout()->activate();
    show();
    Timer1->start(platform::TickLength());
    Timer2->start(platform::TickLength());
    gBarsSuspended = false;

    // 25. The Connect dialog opens over the main window.
    QTimer::singleShot(0, this, [this] { cmdConnect_Click(); });
}

void frmMain::CopyReadingTexts() {
    CopyReadingLabels(*this);
    ShowRelayIndicators();
}

// ---- Shut-down ----

void frmMain::closeEvent(QCloseEvent* e) {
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

void frmMain::Form_Unload() {
    Timer1->stop();
    Timer2->stop();
    SetReadingsObserver({});
    // 1. The per-user settings of the run, all but the language.
    SaveUserSettings();
    // 2. The port.
    if (MSComm1().port.IsOpen()) ClosePort();
    gConnected = false;
    // 3. Every other window; this one closes when the close event returns.
    FinishShutDown(this, shutDown_, closePending_);
}

void frmMain::mnuExit_Click() {
    if (exitAction_) exitAction_();
}

// ---- Refresh tick ----

void frmMain::ApplyEnabling(const Enabling& e) {
    ApplyEnabledStates(
        e, [this](Control c) { return ControlWidget(c); }, [this](Control c) { return ControlAction(c); });
    if (e.connectCaptionId) cmdConnect->setText(texts_[*e.connectCaptionId == 12 ? 1 : 0]);
    if (e.statusTextId) {
        lblCommStatus->setText(texts_[*e.statusTextId == 13 ? 2 : 3]);
        SetTextColour(lblCommStatus, e.statusConnectedColour ? kConnectedColour : kDisconnectedColour);
    }
}

QWidget* frmMain::ControlWidget(Control c) const {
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

QAction* frmMain::ControlAction(Control c) const {
    switch (c) {
    case Control::mnuConnect: return mnu.Connect;
    case Control::imnuConnect: return imnu.Connect;
    case Control::mnuDisconnect: return mnu.Disconnect;
    case Control::imnuDisconnect: return imnu.Disconnect;
    case Control::mnuFirmwareVersion: return mnuFirmwareVersion;
    case Control::mnuSampleContinuously: return mnu.SampleContinuously;
    case Control::imnuSampleContinuously: return imnu.SampleContinuously;
    case Control::mnuGetSettings: return mnu.GetSettings;
    case Control::imnuGetSettings: return imnu.GetSettings;
    case Control::mnuGetHistoryData: return mnu.GetHistoryData;
    case Control::imnuGetHistoryData: return imnu.GetHistoryData;
    case Control::mnuClearHistory: return mnu.ClearHistory;
    case Control::imnuClearHistory: return imnu.ClearHistory;
    case Control::mnuSynchronizeTime: return mnu.SynchronizeTime;
    case Control::imnuSynchronizeTime: return imnu.SynchronizeTime;
    case Control::mnuSetup: return mnu.Setup;
    case Control::imnuSetup: return imnu.Setup;
    case Control::mnuResetPulseAccs: return mnu.ResetPulseAccs;
    case Control::imnuResetPulseAccs: return imnu.ResetPulseAccs;
    default: return nullptr;
    }
}

void frmMain::Timer1_Timer() {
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
    const ContinuousOutcome out =
        StepContinuous({chkSampleContinuously->isChecked(), gConnected, gBusy}, cs);
    gSampleContinuously = cs.sampleContinuously;
    gSampleState = cs.sampleState;
    gLastConnected = cs.lastConnected;
    if (out.uncheckBox) chkSampleContinuously->setChecked(false);
    if (out.clearClock) {
        gLoggerClock.clear();
        lblDateTime->clear();
    }

    // 5-6. Bars and column labels. Every column is looked at, so that the
    // columns of a logger with more channels than the one now connected do
    // not keep their bars and labels.
    if (!gBarsSuspended) {
        const int y0 = meterTop_ + bars_.top;
        for (size_t k = 0; k < gMeterColumns.size(); ++k) {
            MeterColumn& col = gMeterColumns[k];
            if (!fraColumn[k]) continue;
            int yTop = 0;
            if (StepBar(col, y0, bars_.height, yTop)) fraColumn[k]->SetBar(yTop - y0 + 120, col.Visible, bars_);
        }
        for (size_t k = 0; k < gMeterColumns.size(); ++k) {
            MeterColumn& col = gMeterColumns[k];
            if (!fraColumn[k] || col.Visible == col.DrawnVisible) continue;
            col.DrawnVisible = col.Visible;
            for (QLabel* l : {lblMax[k], lblMin[k], lblUnits[k], lblValue[k], lblHistory[k]}) l->setVisible(col.Visible);
        }
    }

    // 7. The commands follow a change of the connection.
    if (gConnected != gLastConnected && !gBusy && !gSampleContinuously) {
        ApplyEnabling(EnablingForConnection(gConnected));
        gLastConnected = gConnected;
    }
    // 8. While sampling continuously the logger commands are shut.
    if (gSampleContinuously) ApplyEnabling(EnablingWhileSampling());
}

// ---- Sampling tick ----

void frmMain::Timer2_Timer() {
    sampling_.Tick([this](SampleAction action, bool continuous) {
        HandlerScope scope(this, handlerDepth_, closePending_);
        Trapped([&] { RunSampleExchange(action, continuous, &::ReadLoggerStatus); }, [] {});
    });
}


// ---- Commands ----

bool frmMain::CommandGuard() const { return gConnected && !gBusy && !gSampleContinuously; }

void frmMain::ShowMessage(long textId, long style, long titleId) {
    // Nobody is left to read a message while the window closes.
    if (closePending_) return;
    LocalMsgBox(GetString(textId), style, GetString(titleId));
}

void frmMain::ForgetConnection() {
    gRecentCount = 0;
    ShowReadings(); // with no sample held it shows no values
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

void frmMain::CloseLink() {
    gConnected = false;
    if (MSComm1().port.IsOpen()) ClosePort();
}

void frmMain::cmdConnect_Click() {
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
        frmConnect dialog(this);
        dialog.exec();
    }
    if (!gConnected || closePending_) {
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
        ShowMessage(170, 48, 148);
        CloseLink();
        return;
    }
    // 6. A logger that is not ours is offered the preparation.
    if (!IsPreparedLoggerId(id)) {
        const long answer = closePending_ ? 0 : LocalMsgBox(GetString(165), 49, GetString(191));
        if (answer != msgbox::kOk) {
            CloseLink();
            gBusy = false;
            return;
        }
        if (!PrepareLogger()) {
            gBusy = false;
            ShowMessage(166, 16, 192);
            CloseLink();
            return;
        }
    }
    // 7. Settings and one sample.
    gBusy = false;
    if (!closePending_) cmdGetSettings_Click();
}

bool frmMain::PrepareLogger() {
    Hourglass h(this);
    if (!InitializeFlash()) return false; // up to 45 seconds
    const std::string newId = PreparedLoggerId(build_.version);
    SetDefaultSettings();
    if (!ProgramSettings()) return false;
    if (!WriteLoggerId(newId)) return false;
    if (ReadLoggerId() != newId) return false;
    SetLoggerClock(NowStamp());
    return true;
}

void frmMain::cmdGetSettings_Click() {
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

void frmMain::cmdSynchronizeTime_Click() {
    // The question comes before the guard.
    const long answer = LocalMsgBox(GetString(157), 68, GetString(187));
    if (answer != msgbox::kYes || !CommandGuard()) return;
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

void frmMain::cmdGetHistoryData_Click() {
    if (!CommandGuard()) return;
    HandlerScope scope(this, handlerDepth_, closePending_);
    gBusy = true;
    Trapped(
        [this] {
            gHistoryCount = 0;
            if (!ReadLoggerStatus()) {
                ShowMessage(168, 16, 41);
                return;
            }
            if (gRecordCount == 0) {
                ShowMessage(167, 64, 41);
                return;
            }
            // The download window copies the records into the history
            // buffer as soon as it shows.
            {
                frmGetHistoryData download(this);
                download.RecordCount = gRecordCount;
                download.cmdOkay->setEnabled(false);
                download.cmdCancel->setEnabled(true);
                download.lblGetHistoryData->clear();
                download.exec();
                const QString tag = download.Tag();
                if ((tag == QLatin1String("Cancel") || tag == QLatin1String("Okay")) && gHistoryCount > 0 &&
                    !closePending_) {
                    Hourglass h(this);
                    ReadLoggerStatus();
                    frmHistory viewer(this);
                    viewer.exec();
                }
            }
            ReadLoggerStatus();
            gLoggerClock = ReadLoggerClock();
        },
        [this] { ShowMessage(168, 16, 41); });
    gBusy = false;
}

void frmMain::cmdClearMemory_Click() {
    if (!CommandGuard()) return;
    HandlerScope scope(this, handlerDepth_, closePending_);
    gBusy = true;
    Trapped(
        [this] {
            if (closePending_) return;
            if (LocalMsgBox(GetString(158), 36, GetString(188)) != msgbox::kYes) return;
            ClearMemory(); // the record count read next tells whether it worked
            ReadLoggerStatus();
            gLoggerClock = ReadLoggerClock();
        },
        [] {});
    gBusy = false;
}

void frmMain::cmdSetup_Click() {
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
            ReadSettings();
            SetReadingsObserver([this](ReadingsChange) { CopyReadingTexts(); });
            if (!settingsRead) {
                ShowMessage(170, 48, 31);
                return;
            }
            if (closePending_) return;
            setupEditor_(this);
            // The logger's settings as they are now: edits that were not
            // programmed do not outlive the editor.
            gBusy = true;
            Hourglass h(this);
            ReadSettings();
        },
        [this] { SetReadingsObserver([this](ReadingsChange) { CopyReadingTexts(); }); });
    gBusy = false;
}

void frmMain::mnuSampleContinuously_Click() {
    if (!gConnected) return;
    chkSampleContinuously->setChecked(!chkSampleContinuously->isChecked());
}

void frmMain::mnuResetPulseAccs_Click() {
    if (!CommandGuard()) return;
    HandlerScope scope(this, handlerDepth_, closePending_);
    gBusy = true;
    Trapped(
        [] {
            ResetPulseAccumulators(); // the display is cleared in any case
            if (gRecentCount >= 1) {
                gRecentSamples[0].Value[8] = 0;
                gRecentSamples[0].Value[9] = 0;
                ShowReadings();
            }
        },
        [] {});
    gBusy = false;
}

void frmMain::mnuFirmwareVersion_Click() {
    LocalMsgBox(GetString(10) + " = " + std::to_string(gFirmwareVersion), 0, GetString(9));
}

void frmMain::mnuLoadLoggerImageFile_Click() {
    if (imageFileLoader_) imageFileLoader_(this);
}

// ---- Help and About ----

void frmMain::mnuLaunchHelp_Click() {
    Trapped([this] { platform::OpenHelpFile(helpFile_); }, [] {});
}

void frmMain::mnuLaunchDOHelp_Click() {
    Trapped([] { platform::OpenHelpFile(gDOHelpFile); }, [] {});
}

void frmMain::mnuAbout_Click() {
    frmAbout about(windowTitle(), this);
    about.exec();
}
