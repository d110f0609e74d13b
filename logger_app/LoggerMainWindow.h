#pragma once
// LoggerMainWindow: what the main windows of the logger application and of
// the flow build have in common. It holds the controls both show by the
// same names (the logger's state along the top, the meter columns, the
// settings below them, the commands down the right side, the menus' common
// items, the two timers) and runs the steps both take: the connect
// sequence, the logger commands, the refresh and sampling ticks, the
// start-up's shared parts and the shut-down. A build's own steps (its
// texts and messages, its connect dialog, its download and viewer windows,
// its layout besides the meters, its per-user settings) are the hooks each
// main window gives.
#include <QCheckBox>
#include <QColor>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <cstddef>
#include <functional>
#include <string>

#include "logger/ErrorTrapping.h"
#include "logger/LiveReadings.h"
#include "logger/cmd.h"
#include "logger/windows/ControlText.h"
#include "logger/windows/Hourglass.h"
#include "logger/windows/MakeControls.h"
#include "logger/windows/Twips.h"
#include "logger_app/MeterBar.h"
#include "logger_app/logic/MainLogic.h"

class QAction;
class frmSplash;

class LoggerMainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The procedures of the build that the shared steps call: the status
    // read (record count and logging state) and the flash initialisation
    // differ between builds.
    struct LoggerSteps {
        bool (*readLoggerStatus)() = nullptr;
        bool (*initializeFlash)() = nullptr;
    };

    // The items of the Action menu that every main window has, in the
    // order of their names.
    struct ActionItems {
        QAction* Connect = nullptr;
        QAction* Disconnect = nullptr;
        QAction* SampleContinuously = nullptr;
        QAction* GetSettings = nullptr;
        QAction* GetHistoryData = nullptr;
        QAction* ClearHistory = nullptr;
        QAction* SynchronizeTime = nullptr;
        QAction* Setup = nullptr;
        QAction* ResetPulseAccs = nullptr;
    };

    ~LoggerMainWindow() override;

    // ---- Commands (buttons and menus) ----
    void cmdConnect_Click();
    void cmdGetSettings_Click();
    void cmdSynchronizeTime_Click();
    void cmdGetHistoryData_Click();
    void cmdClearMemory_Click();
    void cmdSetup_Click();
    void mnuSampleContinuously_Click();
    void mnuResetPulseAccs_Click();
    void mnuLaunchHelp_Click();
    void mnuExit_Click();

    // ---- Timers ----
    void Timer1_Timer();
    void Timer2_Timer();

    // The setup editor, run modally over the main window; Setup stays
    // hidden until it is given.
    void SetSetupEditor(std::function<void(QWidget* owner)> editor);
    // What File, Exit does: ends the program at once, without the shut-down.
    // Tests put their own in its place.
    void SetExitAction(std::function<void()> action) { exitAction_ = std::move(action); }

    // The window's title as set by the start-up (the About box shows it).
    QString Caption() const { return windowTitle(); }
    // True once the shut-down has run.
    bool ShutDownDone() const { return shutDown_; }
    // True while a command or a sampling exchange runs.
    bool HandlerRunning() const { return handlerDepth_ > 0; }
    const std::string& HelpFile() const { return helpFile_; }

    // ---- Controls (object names as in the window design) ----
    QLabel* lblCommStatus = nullptr;
    QLabel* lblLoggerName = nullptr;
    QLabel* lblDateTime = nullptr;
    QLabel* lblLoggingState = nullptr;
    QLabel* lblRecordings = nullptr;
    QLabel* lblSampleInterval = nullptr;
    QLabel* lblWarmup = nullptr;
    std::array<QLabel*, 2> lblAlarm{};
    QLabel* lblPulseValue1 = nullptr;
    QLabel* lblPulseValue2 = nullptr;
    QGroupBox* fraCommStatus = nullptr;
    QGroupBox* fraLoggerName = nullptr;
    QGroupBox* fraDateTime = nullptr;
    QGroupBox* fraLoggingState = nullptr;
    QGroupBox* fraRecordings = nullptr;
    QGroupBox* fraInterval = nullptr;
    QGroupBox* fraWarmup = nullptr;
    QGroupBox* fraAlarm1 = nullptr;
    QGroupBox* fraAlarm2 = nullptr;
    QGroupBox* fraPulse1 = nullptr;
    QGroupBox* fraPulse2 = nullptr;
    std::array<QGroupBox*, 8> fraMeter{};
    std::array<MeterBar*, 8> fraColumn{};
    std::array<QLabel*, 8> lblMax{};
    std::array<QLabel*, 8> lblMin{};
    std::array<QLabel*, 8> lblValue{};
    std::array<QLabel*, 8> lblHistory{};
    std::array<QLabel*, 8> lblUnits{};
    QPushButton* cmdConnect = nullptr;
    QPushButton* cmdGetSettings = nullptr;
    QPushButton* cmdGetHistoryData = nullptr;
    QPushButton* cmdClearMemory = nullptr;
    QPushButton* cmdSynchronizeTime = nullptr;
    QPushButton* cmdSetup = nullptr;
    QCheckBox* chkSampleContinuously = nullptr;

    QMenu* mnuFile = nullptr;
    QMenu* mnuAction = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuExit = nullptr;
    QAction* mnuLaunchHelp = nullptr;
    QAction* mnuAbout = nullptr;
    QAction* mnuFirmwareVersion = nullptr;

    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;

protected:
    // The messages of the shared steps; each build words them its own way.
    enum class MainMessage {
        NoCommunication,        // the logger id could not be read
        InitializationRequired, // a logger that is not ours (OK or Cancel)
        InitializationError,    // its preparation failed
        SynchronizeTime,        // the question of Synchronize Time (Yes or No)
        UploadFailed,           // the status read before a download failed
        NoHistory,              // no records to download
        ClearHistory,           // the question of Clear History (Yes or No)
        SettingsNotRead,        // Setup could not read the logger's settings (before or after the editor)
    };

    // ---- Window design (twips, client coordinates) ----
    static constexpr int kMeterLeft = 120; // column frame 0
    static constexpr int kMeterTop = 840;
    static constexpr int kMeterWidth = 1120;
    static constexpr int kMeterHeight = 4560;
    static constexpr mainwindow::Rect kBarFrame{280, 480, 560, 2400}; // fraColumn(0) inside fraMeter(0)
    static constexpr int kButtonLeft = 9720;
    static constexpr int kButtonWidth = 2160;
    static constexpr int kClientWidth = 12300;
    static constexpr int kClientHeight = 6300;

    LoggerMainWindow(mainwindow::Version version, LoggerSteps steps, QWidget* parent);

    // ---- The build's own steps ----
    // Asks or tells what a shared step has to say; the answer of the box.
    virtual long Ask(MainMessage message) = 0;
    // The Connect dialog, run modally; it opens the port and wakes the logger.
    virtual void RunConnectDialog() = 0;
    // Whether the connected logger is one this build serves; a refusal has
    // told the operator why. The link is closed after it.
    virtual bool AcceptsLogger() { return true; }
    // Whether the logger of this id is offered the preparation.
    virtual bool OffersPreparation(const std::string& id) const;
    // What follows the settings and the sample of a new connection.
    virtual void AfterConnect() {}
    // The download window over the history of gRecordCount records, then
    // the viewer when the download gave records to view.
    virtual void DownloadAndView() = 0;
    // The menu item of a control of the enabling tables, if the window has it.
    virtual QAction* ControlAction(mainwindow::Control c) const = 0;
    // The texts of the meter columns, the settings and the window's own
    // parts, copied from the readings after every change.
    virtual void CopyReadingTexts() = 0;
    // Shows or hides the commands whose windows the build gives.
    virtual void UpdateOptionalCommands() = 0;
    // The colour of column i's bar.
    virtual QColor BarColour(int /*i*/) const { return MeterBar::DefaultColour(); }
    // How many meter columns the refresh tick draws.
    virtual std::size_t DrawnColumns() const { return gMeterColumns.size(); }
    // What follows a change of the connection on the refresh tick, before
    // the commands follow it.
    virtual void OnConnectionChange() {}
    // The build's own last step of the refresh tick.
    virtual void AfterRefresh() {}
    // The per-user settings: read at the start-up, saved at the shut-down.
    virtual void LoadSettings() = 0;
    virtual void SaveSettings() = 0;

    // ---- Parts of the window design ----
    // The window's client area, of the design's size, under the title.
    QWidget* BuildClient(const QString& title);
    // The logger's state along the top, meter column 0's frame and the
    // settings below the meters, each frame with the caption of its place
    // in captions (top row left to right, then bottom row), or none.
    void BuildStateFrames(QWidget* client, const std::array<const char*, 11>* captions);
    // The commands down the right side, all but Connect disabled; the Get
    // History button has its build's caption.
    void BuildCommands(QWidget* client, const char* getHistoryCaption);
    void BuildTimers();
    // The Action menu and its items, named prefix + "Action" and prefix +
    // the item's name: Connect, Disconnect, a separator, then the logger
    // commands. Connect runs only when not connected, Disconnect only when
    // connected.
    QMenu* BuildActionMenu(const QString& prefix, ActionItems& items);
    // The enabled states of the design: the items that need a logger are
    // off, and so is Firmware Version.
    void DisableLoggerItems(const ActionItems& items);

    // ---- Parts of the start-up ----
    // The splash window of the title, for as long as the start-up runs. It
    // goes when it is closed (the window system may close it while a
    // start-up box is open): the pointer is empty then.
    static QPointer<frmSplash> ShowSplash(const QString& title);
    // The link and sampling flags: not connected, nothing asked for.
    void ResetLinkState();
    // No logger yet: its name, state and settings texts are empty.
    void ClearLoggerTexts();
    // The bar geometry from column 0, then the other columns, every one
    // empty and numbered.
    void BuildMeterColumns();
    // The readings texts, the per-user settings, then the window shows,
    // the splash goes, the timers run and the Connect dialog is queued.
    void FinishStartUp(const QPointer<frmSplash>& splash);

    // ---- Shut-down ----
    void closeEvent(QCloseEvent* e) override;

    // The download window, then the viewer when showViewer says so of the
    // ended download and the window is not closing.
    template <class Download, class Viewer, class ShowViewer>
    void RunDownloadAndViewer(ShowViewer showViewer) {
        Download download(this);
        download.RecordCount = gRecordCount;
        download.cmdOkay->setEnabled(false);
        download.cmdCancel->setEnabled(true);
        download.lblGetHistoryData->clear();
        download.exec();
        if (showViewer(download) && !closePending_) {
            windowparts::Hourglass h(this);
            steps_.readLoggerStatus();
            Viewer viewer(this);
            viewer.exec();
        }
    }

    mainwindow::Version version_;
    LoggerSteps steps_;
    std::string helpFile_;
    // The texts of ids 11, 12, 13, 14: Connect, Disconnect, Connected, Not
    // Connected, in the window's language.
    std::array<QString, 4> texts_;
    std::function<void(QWidget*)> setupEditor_;
    bool closePending_ = false; // a close waits for the running handlers to unwind

private:
    void MakeMeterColumn(QWidget* client, int i);
    void Form_Unload();
    void ApplyEnabling(const mainwindow::Enabling& e);
    QWidget* ControlWidget(mainwindow::Control c) const;
    bool CommandGuard() const;
    void ForgetConnection();
    void CloseLink();
    bool PrepareLogger();
    void FollowReadings();
    // ReadSettings; true when it decoded the logger's settings (an error
    // that ends it early leaves the observer to the handler's error path,
    // which follows the readings again).
    bool ReadSettingsDecoded();

    mainwindow::BarGeometry bars_{};
    int meterTop_ = 0; // window y of the column frames, twips
    std::function<void()> exitAction_;
    int handlerDepth_ = 0; // running commands and exchanges (HandlerScope)
    bool shutDown_ = false;
    mainwindow::SamplingTicker sampling_;
};
