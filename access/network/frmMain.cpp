#include "access/network/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <cmath>
#include <exception>

#include "access/clients/ClientSetup.h"
#include "access/network/BatchLog.h"
#include "access/network/ClientEntryRules.h"
#include "access/network/ClientIcons.h"
#include "access/network/MainShell.h"
#include "access/network/RadioLink.h"
#include "access/network/frmConnect.h"
#include "builds/flow/FlowState.h"
#include "logger/Comm.h"
#include "logger/Connect.h"
#include "logger/ErrorTrapping.h"
#include "logger/Main.h"
#include "logger/StartUpNotices.h"
#include "logger/windows/CMessage.h"
#include "logger/windows/FitText.h"
#include "logger/windows/Twips.h"
#include "logger_app/frmSplash.h"
#include "logger_app/logic/MainState.h"
#include "platform/Help.h"
#include "platform/Ticks.h"
#include "platform/UserFolders.h"

namespace multi {

namespace {

// The window is designed in twips.
using windowparts::Px;

constexpr const char* kCaption = "Tavimo Access";
constexpr int kWindowWidth = 13400;   // twips, as the start-up sizes the window
constexpr int kWindowHeight = 9500;
constexpr int kListMargin = 3300;     // window height less the list's, as designed
constexpr int kListFoot = 60;         // below the list, to the window's foot
constexpr int kMinListHeight = 1300;
constexpr int kLeftPaneWidth = 2700;
constexpr int kListTop = 1140;        // inside the left pane
constexpr int kSplashTicks = 10;
// Connect waits this long for a stopped sampling machine; it cannot stop
// while Connect runs inside one of its steps.
constexpr int kStopSamplingTicks = 20;

const QColor kHighlight(kHighlightRed, kHighlightGreen, kHighlightBlue);


// A command button of the top row.
void AddButton(QWidget* parent, QHBoxLayout* row, QPushButton*& b, const char* name, const char* caption) {
    b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumWidth(Px(1500));
    row->addWidget(b);
}

// A read-only box of the server radio's status.
void AddStatusBox(QWidget* parent, QLineEdit*& e, const char* name, int width) {
    e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    e->setFixedWidth(Px(width));
}

void AddItem(QMenu* menu, QAction*& a, const char* name, const char* caption) {
    a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(QLatin1String(name));
}

void SetEnabledIfDiffers(QWidget* w, bool on) {
    if (w->isEnabled() != on) w->setEnabled(on);
}
void SetEnabledIfDiffers(QAction* a, bool on) {
    if (a->isEnabled() != on) a->setEnabled(on);
}

} // namespace

// ---- The sampling engine's host: the link, plus this window ----

class frmMain::Host : public LinkSamplingHost {
public:
    explicit Host(frmMain* w) : w_(w) {}
    void Hourglass(bool on) override { w_->SetBusyCursor(on); }
    void Message(const std::string& prompt, long style, const std::string& title) override {
        w_->Message(prompt, style, title);
    }

private:
    frmMain* w_;
};

// The frame of a client window in the MDI area. Closing it closes the
// client window first (its unload), then hands the frame to the main
// window, which deletes it once no command is using the window any more.
class frmMain::ClientSubWindow : public QMdiSubWindow {
public:
    ClientSubWindow(frmMain* owner, ClientWindow* client) : QMdiSubWindow(owner->mdiArea), owner_(owner), client_(client) {
        setAttribute(Qt::WA_DeleteOnClose, false);
    }
    ClientWindow* Client() const { return client_; }

protected:
    void closeEvent(QCloseEvent* e) override {
        QMdiSubWindow::closeEvent(e);
        if (e->isAccepted()) owner_->SubWindowClosed(this);
    }

private:
    frmMain* owner_;
    ClientWindow* client_;
};

// ---- Handlers that may wait ----

HandlerScope frmMain::Handling() {
    return HandlerScope(this, handlerDepth_, closePending_, [this] { DisposeClosedWindows(); });
}

// ---- Construction ----

frmMain::frmMain(mainwindow::Version version, QWidget* parent)
    : QMainWindow(parent), version_(version), host_(std::make_unique<Host>(this)), engine_(*host_) {
    setObjectName(QStringLiteral("frmMain"));
    BuildWindow();
    ConnectCommands();
    SetClientListIconHandler([this](int entry, int icon) { SetListIcon(entry, icon); });
    SetClientPopupMenuHandler([this] { ShowClientMenu(); });
}

frmMain::~frmMain() {
    Timer1->stop();
    Timer2->stop();
    SetClientListIconHandler({});
    SetClientPopupMenuHandler({});
}

void frmMain::BuildWindow() {
    setWindowTitle(QString::fromLatin1(kCaption));
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    setCentralWidget(central);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(BuildCommandButtons(central));
    outer->addWidget(BuildServerStatus(central));
    outer->addLayout(BuildClientPane(central), 1);
    BuildMenus();
    BuildPopupMenus();
    ConnectWindowCommands();
    BuildTimers();
    DisableCommandsUntilStartup();
}

// The command buttons.
QWidget* frmMain::BuildCommandButtons(QWidget* central) {
    Picture1 = new QWidget(central);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    auto* tools = new QHBoxLayout(Picture1);
    tools->setContentsMargins(4, 4, 4, 4);
    AddButton(Picture1, tools, cmdGetSettings, "cmdGetSettings", "Get Sample");
    AddButton(Picture1, tools, cmdSampleContinuously, "cmdSampleContinuously", "Sample Continuously");
    AddButton(Picture1, tools, cmdSignalLevel, "cmdSignalLevel", "Signal Level");
    AddButton(Picture1, tools, cmdGetHistory, "cmdGetHistory", "Get History");
    AddButton(Picture1, tools, cmdClearHistory, "cmdClearHistory", "Clear History");
    AddButton(Picture1, tools, cmdSyncTime, "cmdSyncTime", "Sync Time");
    AddButton(Picture1, tools, cmdSetup, "cmdSetup", "Setup");
    tools->addStretch();
    cmdSampleContinuously->setAutoFillBackground(true);
    return Picture1;
}

// The server radio's status.
QWidget* frmMain::BuildServerStatus(QWidget* central) {
    pctTop = new QWidget(central);
    pctTop->setObjectName(QStringLiteral("pctTop"));
    auto* status = new QHBoxLayout(pctTop);
    status->setContentsMargins(4, 2, 4, 2);
    status->addWidget(new QLabel(QStringLiteral("Server Radio Status"), pctTop));
    AddStatusBox(pctTop, txtServerState, "txtServerState", 2200);
    // The design's width is the least: the box shows every state of the link whole.
    {
        int widest = 0;
        for (LinkState st : {LinkState::Disconnected, LinkState::Connecting, LinkState::ConnectedData,
                             LinkState::ConnectedCommand})
            widest = std::max(widest, txtServerState->fontMetrics().horizontalAdvance(QString::fromLatin1(LinkStateText(st))));
        // The frame and the text margins of a line edit.
        const int chrome = txtServerState->sizeHint().width() -
                           txtServerState->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 17;
        txtServerState->setFixedWidth(std::max(txtServerState->width(), widest + std::max(chrome, 8)));
    }
    status->addWidget(txtServerState);
    lblSystemID = new QLabel(QStringLiteral("System ID:"), pctTop);
    lblSystemID->setObjectName(QStringLiteral("lblSystemID"));
    status->addWidget(lblSystemID);
    AddStatusBox(pctTop, txtSystemID, "txtSystemID", 700);
    status->addWidget(txtSystemID);
    lblComPort = new QLabel(QStringLiteral("Com Port:"), pctTop);
    lblComPort->setObjectName(QStringLiteral("lblComPort"));
    status->addWidget(lblComPort);
    AddStatusBox(pctTop, txtComPort, "txtComPort", 900);
    status->addWidget(txtComPort);
    cmdConnect = new QPushButton(QStringLiteral("Connect"), pctTop);
    cmdConnect->setObjectName(QStringLiteral("cmdConnect"));
    status->addWidget(cmdConnect);
    status->addStretch();
    return pctTop;
}

// The client list beside the child windows.
QHBoxLayout* frmMain::BuildClientPane(QWidget* central) {
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    pctLeft = new QWidget(central);
    pctLeft->setObjectName(QStringLiteral("pctLeft"));
    pctLeft->setFixedWidth(Px(kLeftPaneWidth));
    auto* bookCaption = new QLabel(QStringLiteral("Address Book:"), pctLeft);
    bookCaption->setGeometry(Px(60), Px(60), Px(kLeftPaneWidth - 120), Px(255));
    lblAddressBook = new QLabel(pctLeft);
    lblAddressBook->setObjectName(QStringLiteral("lblAddressBook"));
    lblAddressBook->setGeometry(Px(60), Px(330), Px(kLeftPaneWidth - 120), Px(255));
    QFont bold = lblAddressBook->font();
    bold.setBold(true);
    lblAddressBook->setFont(bold);
    auto* listCaption = new QLabel(QStringLiteral("Client Radios"), pctLeft);
    listCaption->setGeometry(Px(60), Px(840), Px(kLeftPaneWidth - 120), Px(255));
    lvwClients = new QListWidget(pctLeft);
    lvwClients->setObjectName(QStringLiteral("lvwClients"));
    lvwClients->setGeometry(Px(60), Px(kListTop), Px(kLeftPaneWidth - 120), Px(kWindowHeight - kListMargin));
    lvwClients->setIconSize(QSize(16, 16));
    lvwClients->setSelectionMode(QAbstractItemView::SingleSelection);
    lvwClients->viewport()->installEventFilter(this);
    // The list reaches down to the window's foot (resizeEvent): the pane's
    // texts, not the list, set how small the window may be.
    lvwClients->setProperty(fittext::kFollowsWindow, true);
    // The pane is laid out after the window's own resize: the list follows
    // it then.
    pctLeft->installEventFilter(this);
    body->addWidget(pctLeft);
    // The pane widens where the book's name or a caption needs it.
    fittext::KeepTextsWhole(pctLeft);
    mdiArea = new QMdiArea(central);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    // A child window that stands beyond the area's edge is reached by
    // scrolling, as in a multiple-document window.
    mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    body->addWidget(mdiArea, 1);
    connect(mdiArea, &QMdiArea::subWindowActivated, this, &frmMain::SubWindowActivated);
    return body;
}

// The menu bar.
void frmMain::BuildMenus() {
    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    AddItem(mnuFile, mnuLoadAddressbook, "mnuLoadAddressbook", "Load Address Book");
    AddItem(mnuFile, mnuNewAddressBook, "mnuNewAddressBook", "New Blank Address Book");
    mnuFile->addSeparator();
    AddItem(mnuFile, mnuExit, "mnuExit", "E&xit");
    mnuClient = menuBar()->addMenu(QStringLiteral("&Client"));
    mnuClient->setObjectName(QStringLiteral("mnuClient"));
    AddItem(mnuClient, mnuAddClient2, "mnuAddClient2", "Add New Client Radio");
    AddItem(mnuClient, mnuEditClient2, "mnuEditClient2", "Edit Client Radio From List");
    AddItem(mnuClient, mnuViewClient2, "mnuViewClient2", "View Client Logger From List");
    AddItem(mnuClient, mnuDeleteClient2, "mnuDeleteClient2", "Delete Client Radio From List");
    mnuForAll = menuBar()->addMenu(QStringLiteral("For &All"));
    mnuForAll->setObjectName(QStringLiteral("mnuForAll"));
    AddItem(mnuForAll, mnuGetSampleFACW, "mnuGetSampleFACW", "Get Sample for All Client Windows");
    AddItem(mnuForAll, mnuAutoUpdateFACW, "mnuAutoUpdateFACW", "Update All Client Windows Every Minute");
    mnuAutoUpdateFACW->setCheckable(true);
    AddItem(mnuForAll, mnuClearHistoryFACW, "mnuClearHistoryFACW", "Clear History for All Client Windows");
    AddItem(mnuForAll, mnuSyncTimeFACW, "mnuSyncTimeFACW", "Sync Time for All Client Windows");
    AddItem(mnuForAll, mnuRestartSamplingFACW, "mnuRestartSamplingFACW", "Restart Sampling for All Client Windows");
    mnuWindow = menuBar()->addMenu(QStringLiteral("&Window"));
    mnuWindow->setObjectName(QStringLiteral("mnuWindow"));
    connect(mnuWindow, &QMenu::aboutToShow, this, &frmMain::FillWindowMenu);
    mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    AddItem(mnuHelp, mnuLaunchHelp, "mnuLaunchHelp", "&Help");
    AddItem(mnuHelp, mnuAbout, "mnuAbout", "&About");
}

// The right-click menus of the client list and of a client window.
void frmMain::BuildPopupMenus() {
    mnuClientS = new QMenu(QStringLiteral("ClientsPopUp"), this);
    mnuClientS->setObjectName(QStringLiteral("mnuClientS"));
    AddItem(mnuClientS, mnuAddClient, "mnuAddClient", "Add New Client Radio");
    AddItem(mnuClientS, mnuEditClient, "mnuEditClient", "Edit Client Settings");
    AddItem(mnuClientS, mnuViewClient, "mnuViewClient", "View Client Logger ");
    AddItem(mnuClientS, mnuDeleteClient, "mnuDeleteClient", "Delete Client Radio");

    mnuClientPopup = new QMenu(QStringLiteral("ClientPopUp"), this);
    mnuClientPopup->setObjectName(QStringLiteral("mnuClientPopup"));
    AddItem(mnuClientPopup, mnuClientGetSettings, "mnuClientGetSettings", "Get Sample");
    AddItem(mnuClientPopup, mnuClientSampleContinuously, "mnuClientSampleContinuously", "Sample Continuously");
    AddItem(mnuClientPopup, mnuClientSignalLevel, "mnuClientSignalLevel", "Signal Level");
    AddItem(mnuClientPopup, mnuClientGetHistory, "mnuClientGetHistory", "Get History");
    AddItem(mnuClientPopup, mnuClientClearHistory, "mnuClientClearHistory", "Clear History");
    AddItem(mnuClientPopup, mnuClientSyncTime, "mnuClientSyncTime", "Sync Time");
    AddItem(mnuClientPopup, mnuClientSetup, "mnuClientSetup", "Setup");
    AddItem(mnuClientPopup, mnuClientFirmwareVersion, "mnuClientFirmwareVersion", "Firmware Version");
    AddItem(mnuClientPopup, mnuClientResetPulseAccs, "mnuClientResetPulseAccs", "Reset Pulse Accumulators");
}

// The commands of this window.
void frmMain::ConnectWindowCommands() {
    connect(cmdConnect, &QPushButton::clicked, this, &frmMain::cmdConnect_Click);
    connect(cmdGetSettings, &QPushButton::clicked, this, &frmMain::cmdGetSettings_Click);
    connect(cmdSampleContinuously, &QPushButton::clicked, this, &frmMain::cmdSampleContinuously_Click);
    connect(mnuClientGetSettings, &QAction::triggered, this, &frmMain::cmdGetSettings_Click);
    connect(mnuClientSampleContinuously, &QAction::triggered, this, &frmMain::cmdSampleContinuously_Click);
    connect(mnuAutoUpdateFACW, &QAction::triggered, this, [this] {
        // The check mark follows the sampling mode, not the click.
        mnuAutoUpdateFACW->setChecked(gSampleMode >= 4);
        mnuAutoUpdateFACW_Click();
    });
    connect(mnuViewClient, &QAction::triggered, this, &frmMain::mnuViewClient_Click);
    connect(mnuExit, &QAction::triggered, this, &frmMain::mnuExit_Click);
    connect(mnuLaunchHelp, &QAction::triggered, this, &frmMain::mnuLaunchHelp_Click);
    connect(mnuAbout, &QAction::triggered, this, &frmMain::mnuAbout_Click);
}

void frmMain::BuildTimers() {
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &frmMain::Timer1_Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    connect(Timer2, &QTimer::timeout, this, &frmMain::Timer2_Timer);
}

// Nothing to command before the start-up has looked.
void frmMain::DisableCommandsUntilStartup() {
    for (QWidget* w : std::initializer_list<QWidget*>{cmdGetSettings, cmdSampleContinuously, cmdSignalLevel,
                                                      cmdGetHistory, cmdClearHistory, cmdSyncTime, cmdSetup})
        w->setEnabled(false);
    for (QAction* a : {mnuGetSampleFACW, mnuAutoUpdateFACW, mnuClearHistoryFACW, mnuSyncTimeFACW,
                       mnuRestartSamplingFACW, mnuEditClient2, mnuViewClient2, mnuDeleteClient2, mnuEditClient,
                       mnuViewClient, mnuDeleteClient})
        a->setEnabled(false);
}

// ---- Start-up ----

void frmMain::MDIForm_Load() {
    // 1. The list's margin to the window's foot.
    listMargin_ = Px(kListMargin);
    minListHeight_ = Px(kMinListHeight);
    // 2. No book yet; handlers always trap; the setup editor has no baud rate.
    gClients.clear();
    gErrorTrapping = true;
    gShowBaudRate = false;
    // 3. The caption with the version.
    setWindowTitle(QStringLiteral("%1 - v%2.%3.%4")
                       .arg(QLatin1String(kCaption))
                       .arg(version_.major)
                       .arg(version_.minor)
                       .arg(version_.revision));
    // 4. The help file beside the program.
    helpFile_ = platform::HelpFileBesideProgram("Tavimo_Access.chm");
    // 5. The splash window. It goes when it is closed (the window system
    // may close it while a start-up box is open): the pointer is empty then.
    const QPointer<frmSplash> splash = new frmSplash(QString::fromLatin1(kCaption));
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();
    // 6. The reply time-out and the settings.
    gCommTimeout = kCommTimeout;
    // Where the settings are kept, and what stands in their way: said once.
    ShowStartUpNotices(kAccessSettingsApp, LocalMsgBox);
    LoadAccessSettings();
    NameBookNotRead();
    // 7. No link yet.
    gLinkState = LinkState::Disconnected;
    UpdateServerStatus();
    txtSystemID->clear();
    txtComPort->clear();
    for (QWidget* w : std::initializer_list<QWidget*>{txtSystemID, lblSystemID, txtComPort, lblComPort})
        w->setEnabled(false);
    // 8. The window's size.
    resize(Px(kWindowWidth), Px(kWindowHeight));
    // 9. One second of splash, counted by the first timer.
    gTickCount = kSplashTicks;
    Timer1->start(platform::TickLength());
    platform::PumpUntil([] { return gTickCount <= 0; }, platform::TickDeadline(kSplashTicks + 2));
    if (splash) splash->close();
    // 10. The flume and weir lists.
    // A list that is there but cannot be read says so.
    Trapped([this] {
        for (const flow::DeviceProblemMessage& m : flow::LoadDeviceLists(AppFolder())) Message(m.text, m.Style(), m.title);
    });
    // 11. The window shows; the sampling timer runs.
    lblAddressBook->clear();
    // The size limits are settled before the window has a platform window;
    // texts that change later do not change them.
    layout()->setSizeConstraint(QLayout::SetNoConstraint);
    layout()->activate();
    show();
    Timer2->start(platform::TickLength());
    // 12-14. The connect dialog, then the address book.
    QTimer::singleShot(0, this, &frmMain::StartupConnect);
}

void frmMain::StartupConnect() {
    if (shutDown_ || closePending_) return;
    const HandlerScope scope = Handling();
    {
        frmConnect dialog(this, [this](const std::string& id) { txtSystemID->setText(QString::fromStdString(id)); });
        dialog.exec();
        // A book chosen in the dialog is named if it cannot be read, even
        // the one named just now.
        if (dialog.BookChosen()) bookNamed_.clear();
    }
    if (closePending_) return;
    LoadAddressBook(AddressBook);
    ForgetRadioSettings();
    ProposeFromFirstEntry();
}

// ---- Shut-down ----

void frmMain::closeEvent(QCloseEvent* e) {
    if (shutDown_) {
        e->accept();
        return;
    }
    // A frame or radio exchange runs: the close is refused.
    if (gCommBusy) {
        e->ignore();
        return;
    }
    if (handlerDepth_ > 0) {
        // A command waits between exchanges: its waits end at once, the
        // windows it shows are closed, and the shut-down runs once it has
        // unwound.
        closePending_ = true;
        gShuttingDown = true;
        gStopSampling = true;
        platform::AbortWaits(true);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != this && w->isVisible()) w->close();
        e->ignore();
        return;
    }
    Form_Unload();
    e->accept();
}

void frmMain::Form_Unload() {
    // No sampling step may start between the exchanges of the shut-down.
    Timer2->stop();
    gSampleMode = 0;
    gStopSampling = false;
    // Nothing waits any more: the radio's pause before data mode runs in full.
    platform::AbortWaits(false);
    Trapped([this] {
        // 2. The settings; a failed save is said, even while the window closes.
        std::string reason;
        const bool saved = SaveAccessSettings(&reason);
        ShowUnlessSaved(saved, kAccessSettingsApp, reason, LocalMsgBox);
        // 3. The radio back to data mode, the port closed.
        if (!gCommBusy) {
            gCommBusy = true;
            setCursor(Qt::WaitCursor);
            if (gLinkState == LinkState::ConnectedCommand) ExitCommandMode();
            if (gLinkState != LinkState::Disconnected) ClosePort();
            gLinkState = LinkState::Disconnected;
            unsetCursor();
            gCommBusy = false;
        }
        // 4. Every other window.
        UnloadOtherWindows();
    });
    // 5.
    gShuttingDown = true;
    gCommBusy = false;
    Timer1->stop();
    DisposeClosedWindows();
    closePending_ = false;
    shutDown_ = true;
}

void frmMain::UnloadOtherWindows() {
    const QList<QMdiSubWindow*> subs = mdiArea->subWindowList(QMdiArea::CreationOrder);
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if ((*it)->isVisible()) (*it)->close();
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (*it != this && (*it)->isVisible()) (*it)->close();
}

void frmMain::mnuExit_Click() { close(); }

// ---- Resizing ----

void frmMain::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    ListToFoot();
}

void frmMain::ListToFoot() {
    if (listMargin_ == 0) return; // before the start-up
    // The margin is what stands above the list (the menu bar, the status
    // line, the pane's captions, in the font in use) and the design's foot
    // below it: the list reaches down to the window's foot however tall
    // those are.
    listMargin_ = lvwClients->mapTo(this, QPoint(0, 0)).y() + Px(kListFoot);
    const int h = std::max(height() - listMargin_, minListHeight_);
    if (lvwClients->height() != h) lvwClients->resize(lvwClients->width(), h);
}

// ---- First timer ----

void frmMain::Timer1_Timer() {
    Trapped([this] {
        // 1. The count-down of every wait, also before the window shows.
        if (gTickCount > 0) --gTickCount;
        // 2.
        if (!isVisible()) return;
        // 3. The idle disconnect, put off while a command runs.
        IdleTick(gBusy);
        // 4-8.
        if (gLinkState != gShownLinkState) UpdateServerStatus();
        ApplyShellView();
        ApplyEntryStates();
        const QString port = QString::fromStdString(gComPortText);
        if (txtComPort->text() != port) txtComPort->setText(port);
    });
}

void frmMain::UpdateServerStatus() {
    txtServerState->setText(QString::fromLatin1(LinkStateText(gLinkState)));
    const Rgb c = LinkStateColour(gLinkState);
    QPalette p = txtServerState->palette();
    p.setColor(QPalette::Text, QColor(c.red, c.green, c.blue));
    txtServerState->setPalette(p);
    gShownLinkState = gLinkState;
}

void frmMain::ApplyShellView() {
    const ShellView v = ShellViewFor({gConnected, gClientWindowCount, gSampleMode, gLinkState, lvwClients->count()});
    for (QWidget* w : std::initializer_list<QWidget*>{txtSystemID, lblSystemID, txtComPort, lblComPort})
        SetEnabledIfDiffers(w, v.serverBoxesEnabled);
    const QString connectCaption = QString::fromStdString(v.connectCaption);
    if (cmdConnect->text() != connectCaption) cmdConnect->setText(connectCaption);

    SetEnabledIfDiffers(cmdSampleContinuously, v.samplingEnabled);
    SetEnabledIfDiffers(mnuAutoUpdateFACW, v.samplingEnabled);
    if (mnuAutoUpdateFACW->isChecked() != v.autoUpdateChecked) mnuAutoUpdateFACW->setChecked(v.autoUpdateChecked);
    const QString samplingCaption = QString::fromStdString(v.samplingCaption);
    if (cmdSampleContinuously->text() != samplingCaption) {
        cmdSampleContinuously->setText(samplingCaption);
        QPalette p = cmdSampleContinuously->palette();
        p.setColor(QPalette::Button, v.samplingHighlighted ? kHighlight : cmdGetSettings->palette().color(QPalette::Button));
        cmdSampleContinuously->setPalette(p);
    }

    for (QWidget* w : std::initializer_list<QWidget*>{cmdGetSettings, cmdGetHistory, cmdSyncTime, cmdSetup,
                                                      cmdClearHistory, cmdSignalLevel})
        SetEnabledIfDiffers(w, v.commandsEnabled);
    for (QAction* a : {mnuGetSampleFACW, mnuClearHistoryFACW, mnuSyncTimeFACW, mnuRestartSamplingFACW})
        SetEnabledIfDiffers(a, v.commandsEnabled);
    for (QAction* a : {mnuEditClient2, mnuViewClient2, mnuDeleteClient2, mnuEditClient, mnuViewClient, mnuDeleteClient})
        SetEnabledIfDiffers(a, v.listCommandsEnabled);
}

void frmMain::ApplyEntryStates() {
    for (const auto& [entry, state] : UpdateEntryStates()) {
        SetListIcon(entry, state);
        const ClientEntry* e = ClientAt(entry);
        if (!e || e->WindowIndex == -1) continue;
        if (QMdiSubWindow* sub = SubWindowOf(ClientWindowAt(e->WindowIndex)))
            sub->setWindowIcon(state == kEntryDestination ? ActiveClientIcon() : VisibleClientIcon());
    }
}

void frmMain::SetListIcon(int entry, int icon) {
    if (QListWidgetItem* it = lvwClients->item(entry - 1)) it->setIcon(EntryStateIcon(icon));
}

// ---- Second timer ----

void frmMain::Timer2_Timer() {
    const HandlerScope scope = Handling();
    engine_.Tick();
}

// ---- Sampling commands ----

void frmMain::cmdGetSettings_Click() {
    // An all-windows run takes its samples itself; the operator's click in
    // the middle of one is refused as any other command.
    if (gBatch) return;
    const HandlerScope scope = Handling();
    engine_.GetSample();
}

void frmMain::cmdSampleContinuously_Click() {
    const HandlerScope scope = Handling();
    engine_.SampleContinuously();
}

void frmMain::mnuAutoUpdateFACW_Click() {
    const HandlerScope scope = Handling();
    engine_.AutoUpdate(AutoDisconnect);
}

void frmMain::SetBusyCursor(bool on) {
    if (on)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

long frmMain::Message(const std::string& prompt, long style, const std::string& title) {
    // Nobody is left to answer while the window closes.
    if (closePending_ || shutDown_) return msgbox::kResultNone;
    return LocalMsgBox(prompt, style, title);
}

// ---- Connect and Disconnect ----

void frmMain::cmdConnect_Click() {
    const HandlerScope scope = Handling();
    // 1. Sampling stops first.
    if (gLinkState != LinkState::Disconnected && gSampleMode >= 1) {
        gStopSampling = true;
        platform::PumpUntil([] { return gSampleMode == 0; }, platform::TickDeadline(kStopSamplingTicks));
    }
    // 2.
    if (gBusy || gSampleMode != 0) return;
    gBusy = true;
    // 3. Disconnect; gConnected stays, so the next command reconnects.
    if (gLinkState != LinkState::Disconnected) {
        if (!gCommBusy) {
            SetBusyCursor(true);
            gCommBusy = true;
            if (gLinkState == LinkState::ConnectedCommand) ExitCommandMode();
            ClosePort();
            gLinkState = LinkState::Disconnected;
            gCommBusy = false;
            SetBusyCursor(false);
        }
        gBusy = false;
        return;
    }
    // 4. Connect.
    const std::string oldBook = AddressBook;
    bool bookChosen = false;
    {
        frmConnect dialog(this, [this](const std::string& id) { txtSystemID->setText(QString::fromStdString(id)); });
        dialog.exec();
        bookChosen = dialog.BookChosen();
    }
    Trapped([&] {
        // 5. The book in use again is no change; a book that was not read,
        // chosen again, is read anew (as Load does).
        if ((AddressBook == oldBook && (BookInUse() || !bookChosen)) || closePending_) return;
        // 6-7.
        if (!oldBook.empty() && gClientWindowCount >= 1) {
            if (Message(kBookChangedText, msgbox::kOkCancel | msgbox::kInformation, kBookChangedTitle) != msgbox::kOk) {
                AddressBook = oldBook;
                return;
            }
            UnloadOtherWindows();
        }
        LoadAddressBook(AddressBook);
    });
    // 8.
    gBusy = false;
}

// ---- The client list and the client windows ----

// A book that the settings name but that cannot be read is named as the
// program starts, before the connect dialog shows its name.
void frmMain::NameBookNotRead() {
    if (AddressBook.empty()) return;
    std::vector<ClientEntry> entries;
    const BookError e = ReadAddressBook(AddressBook, entries);
    if (e == BookError::None) return;
    Message(BookInUseNotReadText(AddressBook, e), msgbox::kOkOnly | msgbox::kExclamation, kBookNotReadTitle);
    bookNamed_ = AddressBook;
}

void frmMain::LoadAddressBook(const std::string& path) {
    // The windows of the old book are closed by the callers first.
    const BookError e = multi::LoadAddressBook(path);
    bookInUse_ = e == BookError::None ? path : std::string();
    // A book read as empty would be written over by the next change (a
    // UTF-16 book, whose lines read byte by byte are none): it is named,
    // and no book is in use.
    if (e != BookError::None && path != bookNamed_)
        Message(BookInUseNotReadText(path, e), msgbox::kOkOnly | msgbox::kExclamation, kBookNotReadTitle);
    bookNamed_.clear();
    lblAddressBook->setText(QString::fromStdString(FileTitle(bookInUse_)));
    RefreshClientList();
}

frmMain::BookBefore frmMain::BookAsSaved() const { return {gClients, gSampleClient}; }

bool frmMain::SaveChangedBook(const BookBefore& before, bool confirm) {
    std::string reason;
    const BookError e = BookInUse() ? SaveAddressBook(AddressBook, &reason) : BookError::WriteFailed;
    if (e == BookError::None) {
        if (confirm) Message(kBookUpdatedText, msgbox::kOkOnly | msgbox::kInformation, "");
        return true;
    }
    // The file is as it was, and so is the window: the change is undone
    // before the box says so (its event loop lets windows come and go).
    gClients = before.clients;
    gSampleClient = before.sampleClient;
    for (int n = 1; n <= ClientCount(); ++n) {
        const ClientEntry& entry = *ClientAt(n);
        if (entry.WindowIndex == -1) continue;
        if (ClientWindow* w = ClientWindowAt(entry.WindowIndex)) {
            w->ClientIndex = n;
            w->SetCaption(entry.Name);
            if (QMdiSubWindow* sub = SubWindowOf(w)) sub->setWindowTitle(QString::fromStdString(entry.Name));
        }
    }
    RefreshClientList();
    Message(BookWriteErrorText(AddressBook, e, reason), msgbox::kOkOnly | msgbox::kExclamation, kBookErrorTitle);
    return false;
}

void frmMain::RefreshClientList() {
    lvwClients->clear();
    for (int n = 1; n <= ClientCount(); ++n) {
        const ClientEntry& e = *ClientAt(n);
        lvwClients->addItem(new QListWidgetItem(EntryStateIcon(e.State), QString::fromStdString(e.Name)));
    }
}

bool frmMain::eventFilter(QObject* watched, QEvent* e) {
    if (watched == pctLeft && e->type() == QEvent::Resize) ListToFoot();
    if (watched == lvwClients->viewport() && e->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(e);
        const Qt::MouseButton button = me->button();
        const QPoint pos = me->position().toPoint();
        // After the list has taken the click (selection first).
        QTimer::singleShot(0, this, [this, button, pos] { lvwClients_MouseUp(button, pos); });
    }
    return QMainWindow::eventFilter(watched, e);
}

void frmMain::lvwClients_MouseUp(Qt::MouseButton button, const QPoint& pos) {
    Trapped([&] {
        if (button == Qt::RightButton) {
            mnuClientS->popup(lvwClients->viewport()->mapToGlobal(pos));
            return;
        }
        QListWidgetItem* item = lvwClients->currentItem();
        if (!item || !item->isSelected()) return;
        const int i = lvwClients->row(item) + 1;
        ClientEntry* entry = ClientAt(i);
        if (!entry) return;
        if (entry->WindowIndex != -1) {
            if (ClientWindow* w = ClientWindowAt(entry->WindowIndex)) {
                if (QMdiSubWindow* sub = SubWindowOf(w)) {
                    if (sub->isMinimized()) {
                        sub->showNormal();
                    } else {
                        mdiArea->setActiveSubWindow(sub);
                        w->Widget()->setFocus();
                    }
                }
                return;
            }
        }
        const int slot = OpenClientWindow(*entry);
        if (slot < 0) return;
        entry = ClientAt(i);
        if (!entry) return;
        entry->WindowIndex = slot;
        ClientWindowAt(slot)->ClientIndex = i;
        SetListIcon(i, kEntryWindowOpen);
        entry->State = kEntryWindowOpen;
    });
}

void frmMain::mnuViewClient_Click() { lvwClients_MouseUp(Qt::LeftButton, QPoint(0, 0)); }

int frmMain::OpenClientWindow(const ClientEntry& entry) {
    if (!factory_) return -1;
    ClientWindow* w = factory_();
    if (!w) return -1;
    QWidget* widget = w->Widget();
    if (!widget) {
        delete w;
        return -1;
    }
    const int slot = AddClientWindow(w);
    auto* sub = new ClientSubWindow(this, w);
    sub->setWidget(widget);
    sub->setWindowIcon(VisibleClientIcon());
    mdiArea->addSubWindow(sub);
    const std::string name = entry.Name; // the entry may move while the window loads
    w->SetCaption(name);
    sub->setWindowTitle(QString::fromStdString(name));
    w->ResetDisplay();
    sub->show();
    return slot;
}

QMdiSubWindow* frmMain::SubWindowOf(ClientWindow* window) const {
    if (!window || !window->Widget()) return nullptr;
    return qobject_cast<QMdiSubWindow*>(window->Widget()->parentWidget());
}

void frmMain::SubWindowActivated(QMdiSubWindow* sub) {
    // The application losing the focus to another window does not take the
    // activation from the current child window.
    QMdiSubWindow* current = sub ? sub : mdiArea->currentSubWindow();
    if (current && !current->isVisible()) current = nullptr;
    for (ClientWindow* w : gClientWindows)
        if (w) w->Active = current && SubWindowOf(w) == current;
}

void frmMain::SubWindowClosed(QMdiSubWindow* sub) {
    auto* frame = static_cast<ClientSubWindow*>(sub);
    // The window has unloaded itself; should it not have, its slot is freed
    // here all the same.
    if (ClientWindow* w = frame->Client()) {
        w->Active = false;
        ClientWindowUnloaded(*w);
    }
    closedWindows_.push_back(sub);
    if (handlerDepth_ == 0) DisposeClosedWindows();
}

void frmMain::DisposeClosedWindows() {
    for (QMdiSubWindow* sub : closedWindows_) sub->deleteLater();
    closedWindows_.clear();
}

void frmMain::FillWindowMenu() {
    mnuWindow->clear();
    for (QMdiSubWindow* sub : mdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isVisible() && !sub->isMinimized()) continue;
        QAction* a = mnuWindow->addAction(sub->windowTitle());
        a->setCheckable(true);
        a->setChecked(sub == mdiArea->currentSubWindow());
        connect(a, &QAction::triggered, this, [this, sub] {
            if (mdiArea->subWindowList().contains(sub)) mdiArea->setActiveSubWindow(sub);
        });
    }
}

void frmMain::ShowClientMenu() {
    mnuClientSampleContinuously->setText(gSampleMode != 0 ? QStringLiteral("Stop Sample Continuously")
                                                          : QStringLiteral("Sample Continuously"));
    mnuClientPopup->popup(QCursor::pos());
}

// ---- Help ----

void frmMain::mnuLaunchHelp_Click() {
    Trapped([this] { platform::OpenHelpFile(helpFile_); });
}

void frmMain::mnuAbout_Click() {
    const HandlerScope scope = Handling();
    ShowAboutBox(this, windowTitle());
}

} // namespace multi
