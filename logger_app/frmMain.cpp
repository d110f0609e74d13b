#include "logger_app/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>

#include "logger/Comm.h"
#include "logger/Connect.h"
#include "logger/ErrorTrapping.h"
#include "logger/History.h"
#include "logger/LiveReadings.h"
#include "logger/Localize.h"
#include "logger/Main.h"
#include "logger/Protocol.h"
#include "logger/Relay.h"
#include "logger/StartUpNotices.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "logger/windows/CMessage.h"
#include "logger/windows/ControlText.h"
#include "logger/windows/FitText.h"
#include "logger/windows/MakeControls.h"
#include "logger/windows/Twips.h"
#include "logger/windows/frmConnect.h"
#include "logger_app/ReadingLabels.h"
#include "logger_app/frmAbout.h"
#include "logger_app/frmGetHistoryData.h"
#include "logger_app/frmHistory.h"
#include "logger_app/frmSplash.h"
#include "logger_app/logic/MainState.h"
#include "logger_app/logic/UserSettings.h"
#include "platform/Help.h"
#include "platform/UserFolders.h"

using namespace mainwindow;
using namespace windowparts;


// ---- Construction: the window design ----

frmMain::frmMain(Build build, QWidget* parent)
    : LoggerMainWindow(build.version, {&::ReadLoggerStatus, &::InitializeFlash}, parent),
      build_(std::move(build)) {
    BuildWindow();
}

void frmMain::BuildWindow() {
    QWidget* client = BuildClient(QStringLiteral("Tavimo Logger"));

    // Menus, with the design captions in English.
    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuExit = mnuFile->addAction(QStringLiteral("E&xit"));
    mnuExit->setObjectName(QStringLiteral("mnuExit"));
    connect(mnuExit, &QAction::triggered, this, &frmMain::mnuExit_Click);
    // Each Action menu ends with Load Logger Image File.
    auto buildActionMenu = [this](const QString& prefix, ActionItems& items) {
        QMenu* menu = BuildActionMenu(prefix, items);
        menu->addSeparator();
        items.LoadLoggerImageFile = menu->addAction(QStringLiteral("Load Logger Image &File"));
        items.LoadLoggerImageFile->setObjectName(prefix + QStringLiteral("LoadLoggerImageFile"));
        connect(items.LoadLoggerImageFile, &QAction::triggered, this, &frmMain::mnuLoadLoggerImageFile_Click);
        return menu;
    };
    mnuAction = buildActionMenu(QStringLiteral("mnu"), mnu);
    imnuAction = buildActionMenu(QStringLiteral("imnu"), imnu);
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

    // The logger's state along the top, meter column 0 and the settings
    // below the meters; their captions come with the language.
    BuildStateFrames(client, nullptr);
    // The commands down the right side.
    BuildCommands(client, "Get History");

    // The enabled states of the design: in the menus everything that needs
    // a logger is off, but the German Action menu starts with every item on
    // (its commands guard themselves).
    DisableLoggerItems(mnu);

    BuildTimers();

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
    for (size_t i = 0; i < texts_.size(); ++i) texts_[i] = text(11 + static_cast<long>(i));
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
    const QPointer<frmSplash> splash = ShowSplash(QString::fromStdString(build_.title));

    // 12-14. Link and sampling flags.
    ResetLinkState();

    // 15. The version after the title.
    setWindowTitle(QString::fromStdString(CaptionWithVersion(windowTitle().toStdString(), build_.version)));

    // 16. No logger yet.
    ClearLoggerTexts();

    // 17-19. The bar geometry from column 0, then the other seven columns,
    // every column empty, its range 0.000 to 0.000, numbered 1 to 8.
    BuildMeterColumns();

    // 20-25. The per-user settings; the splash goes, the window shows, the
    // timers run and the Connect dialog opens over the main window.
    FinishStartUp(splash);
}

void frmMain::CopyReadingTexts() {
    CopyReadingLabels(*this);
    ShowRelayIndicators();
}

void frmMain::LoadSettings() {
    // Where the settings are kept, and what stands in their way: said once.
    ShowStartUpNotices(kLoggerSettingsApp, LocalMsgBox);
    LoadUserSettings();
}

// The per-user settings of the run, all but the language; a failed save is
// said.
void frmMain::SaveSettings() {
    std::string reason;
    const bool saved = SaveUserSettings(&reason);
    ShowUnlessSaved(saved, kLoggerSettingsApp, reason, LocalMsgBox);
}

// ---- The steps of this build in the shared ones ----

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

long frmMain::Ask(MainMessage message) {
    struct Text {
        long text;
        long style;
        long title;
    };
    // A case for every message, so that a message without its texts does
    // not compile.
    auto textOf = [](MainMessage m) -> Text {
        switch (m) {
        case MainMessage::NoCommunication: return {170, 48, 148};
        case MainMessage::InitializationRequired: return {165, 49, 191};
        case MainMessage::InitializationError: return {166, 16, 192};
        case MainMessage::SynchronizeTime: return {157, 68, 187};
        case MainMessage::UploadFailed: return {168, 16, 41};
        case MainMessage::NoHistory: return {167, 64, 41};
        case MainMessage::ClearHistory: return {158, 36, 188};
        case MainMessage::SettingsNotRead: return {170, 48, 31};
        }
        return {170, 48, 148};
    };
    // Nobody is left to read a message while the window closes; only the
    // question of Synchronize Time, which comes before any command runs, is
    // asked all the same.
    if (closePending_ && message != MainMessage::SynchronizeTime) return msgbox::kResultNone;
    const Text t = textOf(message);
    return LocalMsgBox(GetString(t.text), t.style, GetString(t.title));
}

void frmMain::RunConnectDialog() {
    frmConnect dialog(this);
    dialog.exec();
}

void frmMain::DownloadAndView() {
    RunDownloadAndViewer<frmGetHistoryData, frmHistory>([](frmGetHistoryData& download) {
        const QString tag = download.Tag();
        return (tag == QLatin1String("Cancel") || tag == QLatin1String("Okay")) && gHistoryCount > 0;
    });
}

void frmMain::mnuFirmwareVersion_Click() {
    LocalMsgBox(GetString(10) + " = " + std::to_string(gFirmwareVersion), 0, GetString(9));
}

void frmMain::mnuLoadLoggerImageFile_Click() {
    if (imageFileLoader_) imageFileLoader_(this);
}

// ---- Help and About ----

void frmMain::mnuLaunchDOHelp_Click() {
    Trapped([] { platform::OpenHelpFile(gDOHelpFile); }, [] {});
}

void frmMain::mnuAbout_Click() {
    frmAbout about(windowTitle(), this);
    about.exec();
}
