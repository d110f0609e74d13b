#pragma once
// frmMain: the logger application's main window. Loading it starts the
// program (switches, language, meters, per-user settings, timers, the
// Connect dialog); closing it saves the per-user settings and ends the
// program. Its two 100 ms timers count the ticks of every wait, refresh the
// labels and bars, and run the sampling state machine; its buttons and
// menus run the operator's commands, one at a time.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <functional>
#include <string>

#include "logger_app/logic/MainLogic.h"
#include "logger_app/MeterBar.h"

class QAction;

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    // What the build gives the window: its title ("Tavimo DO Monitor"),
    // whether it has the oxygen help item, and its version.
    struct Build {
        std::string title;
        bool oxygenHelp = false;
        mainwindow::Version version;
    };

    explicit frmMain(Build build, QWidget* parent = nullptr);
    ~frmMain() override;

    // The start-up, from the command line as one text (CommandLineText).
    // Ends by queueing the Connect command, which opens the Connect dialog as
    // soon as the event queue runs.
    void Form_Load(const std::string& commandLine);

    // ---- Commands (buttons and menus) ----
    void cmdConnect_Click();
    void cmdGetSettings_Click();
    void cmdSynchronizeTime_Click();
    void cmdGetHistoryData_Click();
    void cmdClearMemory_Click();
    void cmdSetup_Click();
    void mnuSampleContinuously_Click();
    void mnuResetPulseAccs_Click();
    void mnuFirmwareVersion_Click();
    void mnuLoadLoggerImageFile_Click();
    void mnuLaunchHelp_Click();
    void mnuLaunchDOHelp_Click();
    void mnuAbout_Click();
    void mnuExit_Click();

    // ---- Timers ----
    void Timer1_Timer();
    void Timer2_Timer();

    // The windows of later parts of the program. The Setup and Load Logger
    // Image File commands stay hidden until the build gives their windows.
    // The editor runs modally over the main window and returns when it is
    // closed; the loader does its whole work.
    void SetSetupEditor(std::function<void(QWidget* owner)> editor);
    void SetImageFileLoader(std::function<void(QWidget* owner)> loader);

    // Where the start-up looks for the help files; by default ("") the
    // program's folder. Tests give a folder of their own.
    void SetHelpFolder(std::string folder) { helpFolder_ = std::move(folder); }

    // What File, Exit does: ends the program at once, without the shut-down.
    // Tests put their own in its place.
    void SetExitAction(std::function<void()> action) { exitAction_ = std::move(action); }

    // The window's title as set by the start-up (the About box shows it).
    QString Caption() const { return windowTitle(); }
    // True once the shut-down has run.
    bool ShutDownDone() const { return shutDown_; }
    // True while a command or a sampling exchange runs.
    bool HandlerRunning() const { return handlerDepth_ > 0; }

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
    // The indicators of a relay logger's four relays (general build), in
    // place of meter columns 4 to 8 while gRelayBox is set; hidden at start.
    std::array<QFrame*, 4> pctRelay{};
    std::array<QLabel*, 4> lblRelayNumber{};
    std::array<QLabel*, 4> lblRelayState{};
    QPushButton* cmdConnect = nullptr;
    QPushButton* cmdGetSettings = nullptr;
    QPushButton* cmdGetHistoryData = nullptr;
    QPushButton* cmdClearMemory = nullptr;
    QPushButton* cmdSynchronizeTime = nullptr;
    QPushButton* cmdSetup = nullptr;
    QCheckBox* chkSampleContinuously = nullptr;

    QMenu* mnuFile = nullptr;
    QMenu* mnuAction = nullptr;
    QMenu* imnuAction = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuExit = nullptr;
    QAction* mnuLaunchHelp = nullptr;
    QAction* mnuLaunchDOHelp = nullptr;
    QAction* mnuAbout = nullptr;
    QAction* mnuFirmwareVersion = nullptr;
    // The items of the two Action menus, in the order of their names.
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
        QAction* LoadLoggerImageFile = nullptr;
    };
    ActionItems mnu;  // mnuConnect, mnuDisconnect, ...
    ActionItems imnu; // imnuConnect, imnuDisconnect, ...

    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void BuildWindow();
    QMenu* BuildActionMenu(const QString& prefix, ActionItems& items);
    void ApplyLanguage();
    void Form_Unload();
    void CopyReadingTexts();
    void BuildRelayIndicators(QWidget* client);
    void ShowRelayIndicators();
    void ApplyEnabling(const mainwindow::Enabling& e);
    QWidget* ControlWidget(mainwindow::Control c) const;
    QAction* ControlAction(mainwindow::Control c) const;
    bool CommandGuard() const;
    void ForgetConnection();
    void CloseLink();
    bool PrepareLogger();
    void ShowMessage(long textId, long style, long titleId);
    void UpdateOptionalCommands();
    void SetBusyCursor(bool on);

    Build build_;
    mainwindow::BarGeometry bars_{};
    int meterTop_ = 0; // window y of the column frames, twips
    bool imageFileMenu_ = false;
    std::string helpFolder_;
    std::string helpFile_;
    QString texts_[4]; // ids 11, 12, 13, 14: the connection texts
    std::function<void(QWidget*)> setupEditor_;
    std::function<void(QWidget*)> imageFileLoader_;
    std::function<void()> exitAction_;
    int handlerDepth_ = 0;       // running commands and exchanges (HandlerScope)
    bool closePending_ = false; // a close waits for them to unwind
    bool shutDown_ = false;
    mainwindow::SamplingTicker sampling_;
    bool relayShown_ = false; // gRelayBox as last applied to the window
};
