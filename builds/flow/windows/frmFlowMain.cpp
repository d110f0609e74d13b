#include "builds/flow/windows/frmFlowMain.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <array>

#include "builds/flow/FlowBuild.h"
#include "builds/flow/FlowDisplay.h"
#include "builds/flow/windows/FlowTexts.h"
#include "builds/flow/windows/frmFlowGetHistoryData.h"
#include "builds/flow/windows/frmFlowHistory.h"
#include "logger/Comm.h"
#include "logger/Connect.h"
#include "logger/History.h"
#include "logger/LiveReadings.h"
#include "logger/Localize.h"
#include "logger/Main.h"
#include "logger/MessageBoxRules.h"
#include "logger/Protocol.h"
#include "logger/StartUpNotices.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "logger/windows/ControlText.h"
#include "logger/windows/FitText.h"
#include "logger/windows/MakeControls.h"
#include "logger/windows/Twips.h"
#include "logger/windows/frmConnect.h"
#include "logger_app/ReadingLabels.h"
#include "logger_app/frmAbout.h"
#include "logger_app/frmSplash.h"
#include "logger_app/logic/MainState.h"
#include "platform/Help.h"
#include "platform/UserFolders.h"

namespace flow {

using namespace mainwindow;
using namespace windowparts;

namespace {

// Columns 0..2 are the analog channels, 3 and 4 Flow and Velocity; the
// flow-mode frame stands where columns 6 to 8 would be.
constexpr int kFlowFrameColumn = 5;

constexpr const char* kTitle = "Tavimo Flow Monitor";
constexpr const char* kHelpFileName = "TavimoFlowMonitor.chm";
constexpr const char* kAboutCaption = "About Tavimo Water";

const QColor kAnalogBarColour(128, 128, 255);
const QColor kComputedBarColour(255, 128, 255);
const QColor kBadUnitsColour(255, 0, 0);

// The captions of the frames of the logger's state and of the settings.
const std::array<const char*, 11> kFrameCaptions{"Comm Status", "Logger Name",     "Logger Time",    "Logging State",
                                                 "Records",     "Interval",        "Warmup",         "Alarm 1",
                                                 "Alarm 2",     "Pulse Channel 1", "Pulse Channel 2"};

constexpr int kDrawnColumns = 3 + kComputedColumns; // analog columns of the flow logger, Flow, Velocity

} // namespace

// ---- Construction: the window design ----

frmFlowMain::frmFlowMain(Version version, QWidget* parent)
    : LoggerMainWindow(version, {&flow::ReadLoggerStatus, &flow::InitializeFlash}, parent) {
    texts_ = {QStringLiteral("Connect"), QStringLiteral("Disconnect"), QStringLiteral("Connected"),
              QStringLiteral("Not Connected")};
    BuildWindow();
}

frmFlowMain::~frmFlowMain() { SetDeviceProblemHandler({}); }

void frmFlowMain::BuildWindow() {
    QWidget* client = BuildClient(QString::fromLatin1(kTitle));

    // Menus.
    auto add = [this](QMenu* menu, QAction*& a, const char* name, const char* caption, void (frmFlowMain::*handler)()) {
        a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QLatin1String(name));
        if (handler) connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    add(mnuFile, mnuExit, "mnuExit", "E&xit", &frmFlowMain::mnuExit_Click);
    mnuAction = BuildActionMenu(QStringLiteral("mnu"), mnu);
    mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("Help"));
    add(mnuHelp, mnuLaunchHelp, "mnuLaunchHelp", "&Help...", &frmFlowMain::mnuLaunchHelp_Click);
    add(mnuHelp, mnuAbout, "mnuAbout", "&About...", &frmFlowMain::mnuAbout_Click);
    add(mnuHelp, mnuFirmwareVersion, "mnuFirmwareVersion", "&Firmware Version", &frmFlowMain::mnuFirmwareVersion_Click);

    // The logger's state along the top, meter column 0 and the settings
    // below the meters.
    BuildStateFrames(client, &kFrameCaptions);
    lblCommStatus->setText(texts_[3]);
    // The commands down the right side.
    BuildCommands(client, "Get History ");

    // The enabled states of the design: of the logger commands in the menus
    // none.
    DisableLoggerItems(mnu);

    BuildFlowModeFrame(client);

    BuildTimers();

    UpdateOptionalCommands();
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

QColor frmFlowMain::BarColour(int i) const { return i < 3 ? kAnalogBarColour : kComputedBarColour; }

void frmFlowMain::UpdateOptionalCommands() {
    const bool setup = static_cast<bool>(setupEditor_);
    cmdSetup->setVisible(setup);
    mnu.Setup->setVisible(setup);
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
    const QPointer<frmSplash> splash = ShowSplash(QString::fromLatin1(kTitle));

    // 6. Link and sampling flags.
    ResetLinkState();

    // 7. The flume and weir lists beside the program; a list that is there
    // but cannot be read says so.
    auto show = [this](const DeviceProblemMessage& m) { Message(m.text, m.Style(), m.title); };
    for (const DeviceProblemMessage& m : LoadDeviceLists(AppFolder())) show(m);
    SetDeviceProblemHandler(show);

    // 8. The caption with the version.
    setWindowTitle(QString::fromStdString(CaptionWithVersion(kTitle, version_)));

    // 9. No logger yet.
    ClearLoggerTexts();

    // 10-12. The bar geometry from column 0, then the other seven columns,
    // every column empty, its range 0.000 to 0.000, numbered 1 to 8.
    BuildMeterColumns();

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

    // 15-17. The per-user settings; the splash goes, the window shows, the
    // timers run and the Connect dialog opens over the main window.
    FinishStartUp(splash);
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

void frmFlowMain::LoadSettings() {
    // Where the settings are kept, and what stands in their way: said once.
    ShowStartUpNotices(kLoggerSettingsApp, ShowFlowMessage);
    LoadFlowUserSettings();
}

void frmFlowMain::SaveSettings() {
    SetDeviceProblemHandler({});
    // Said even while the window closes: the settings of the run are lost.
    std::string reason;
    const bool saved = SaveFlowUserSettings(&reason);
    ShowUnlessSaved(saved, kLoggerSettingsApp, reason, ShowFlowMessage);
}

void frmFlowMain::paintEvent(QPaintEvent* e) {
    QMainWindow::paintEvent(e);
    // The next tick draws every bar anew.
    for (int i = 0; i < kDrawnColumns; ++i) gMeterColumns[static_cast<size_t>(i)].DrawnTop = 0;
}

// ---- The steps of this build in the shared ones ----

QAction* frmFlowMain::ControlAction(Control c) const {
    // The flow build has one Action menu; the second menu's items of the
    // shared tables have no control here.
    switch (c) {
    case Control::mnuConnect: return mnu.Connect;
    case Control::mnuDisconnect: return mnu.Disconnect;
    case Control::mnuFirmwareVersion: return mnuFirmwareVersion;
    case Control::mnuSampleContinuously: return mnu.SampleContinuously;
    case Control::mnuGetSettings: return mnu.GetSettings;
    case Control::mnuGetHistoryData: return mnu.GetHistoryData;
    case Control::mnuClearHistory: return mnu.ClearHistory;
    case Control::mnuSynchronizeTime: return mnu.SynchronizeTime;
    case Control::mnuSetup: return mnu.Setup;
    case Control::mnuResetPulseAccs: return mnu.ResetPulseAccs;
    default: return nullptr;
    }
}

std::size_t frmFlowMain::DrawnColumns() const { return kDrawnColumns; }

// The flow display follows a change of the connection.
void frmFlowMain::OnConnectionChange() { UpdateFlowModeDisplay(); }

void frmFlowMain::AfterRefresh() {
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

long frmFlowMain::Message(const std::string& text, long style, const std::string& title) {
    // Nobody is left to read a message while the window closes.
    if (closePending_) return msgbox::kResultNone;
    return ShowFlowMessage(text, style, title);
}

long frmFlowMain::Ask(MainMessage message) {
    // A case for every message, so that a message without its text does not
    // compile.
    auto textOf = [](MainMessage m) -> const FlowMessage& {
        switch (m) {
        case MainMessage::NoCommunication: return messages::kNoCommunication;
        case MainMessage::InitializationRequired: return messages::kInitializationRequired;
        case MainMessage::InitializationError: return messages::kInitializationError;
        case MainMessage::SynchronizeTime: return messages::kSynchronizeTime;
        case MainMessage::UploadFailed: return messages::kUploadFailed;
        case MainMessage::NoHistory: return messages::kNoHistory;
        case MainMessage::ClearHistory: return messages::kClearHistory;
        case MainMessage::SettingsNotRead: return messages::kSettingsNotRead;
        }
        return messages::kNoCommunication;
    };
    const FlowMessage& m = textOf(message);
    return Message(m.text, m.style, m.title);
}

void frmFlowMain::RunConnectDialog() {
    frmConnect dialog(FlowConnectLook(), this);
    dialog.exec();
}

// Only the three-channel flow logger.
bool frmFlowMain::AcceptsLogger() {
    if (NumAnalogChannels == 3) return true;
    Message(messages::kWrongLoggerType.text, messages::kWrongLoggerType.style, messages::kWrongLoggerType.title);
    return false;
}

// A logger that is not ours, or any logger with -i, is offered the
// preparation.
bool frmFlowMain::OffersPreparation(const std::string& id) const {
    return LoggerMainWindow::OffersPreparation(id) || forceInitialize_;
}

// Channel 1 must measure a length for the flow.
void frmFlowMain::AfterConnect() {
    if (BadLevelUnits && gConnected) Message(BadUnitsText(EngUnits[0]), kBadUnitsStyle, kBadUnitsTitle);
}

void frmFlowMain::DownloadAndView() {
    RunDownloadAndViewer<frmFlowGetHistoryData, frmFlowHistory>(
        [](frmFlowGetHistoryData& download) { return download.ShowViewer(); });
}

void frmFlowMain::mnuFirmwareVersion_Click() {
    Message(FirmwareVersionText(gFirmwareVersion), msgbox::kOkOnly, "Firmware Version");
}

// ---- About ----

void frmFlowMain::mnuAbout_Click() {
    frmAbout about(windowTitle(), this);
    about.setWindowTitle(QString::fromLatin1(kAboutCaption));
    about.exec();
}

} // namespace flow
