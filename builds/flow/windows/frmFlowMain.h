#pragma once
// The flow build's main window (frmMain of TavimoFlowMonitor). Loading it
// starts the program: switches, help file, splash, the flume and weir
// lists, the meter columns (three analog channels, then Flow and Velocity)
// with the flow-mode frame beside them, the per-user settings, the timers,
// and the Connect dialog. Its two 100 ms timers count the ticks of every
// wait, refresh the labels and bars and run the sampling; its buttons and
// menus run the operator's commands one at a time. Texts are fixed English;
// messages are plain system boxes.
#include <QCheckBox>
#include <QFrame>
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

namespace flow {

class frmFlowMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmFlowMain(mainwindow::Version version, QWidget* parent = nullptr);
    ~frmFlowMain() override;

    // The start-up, from the command line as one text (CommandLineText).
    // Ends by queueing the Connect command.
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
    void mnuLaunchHelp_Click();
    void mnuAbout_Click();
    void mnuExit_Click();

    // ---- Timers ----
    void Timer1_Timer();
    void Timer2_Timer();

    // The setup editor, run modally over the main window; Setup stays
    // hidden until it is given.
    void SetSetupEditor(std::function<void(QWidget* owner)> editor);
    // What File, Exit does: ends the program at once. Tests put their own.
    void SetExitAction(std::function<void()> action) { exitAction_ = std::move(action); }

    QString Caption() const { return windowTitle(); }
    bool ShutDownDone() const { return shutDown_; }
    bool HandlerRunning() const { return handlerDepth_ > 0; }
    // -i: every connect offers the flash initialisation.
    bool ForceInitialize() const { return forceInitialize_; }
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
    // The flow-mode frame: each caption label with its value label.
    QGroupBox* fraFlowMode = nullptr;
    QLabel* lblFlowMode2 = nullptr;
    QLabel* lblFlowMode = nullptr;
    QLabel* lblFWT = nullptr;
    QLabel* lblFWT2 = nullptr;
    QLabel* lblOffset = nullptr;
    QLabel* lblOffset2 = nullptr;
    QLabel* lblPipeDiameter = nullptr;
    QLabel* lblPipeDiameter2 = nullptr;
    QLabel* lblSlope = nullptr;
    QLabel* lblSlope2 = nullptr;
    QLabel* lblRoughness = nullptr;
    QLabel* lblRoughness2 = nullptr;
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
    QAction* mnuConnect = nullptr;
    QAction* mnuDisconnect = nullptr;
    QAction* mnuSampleContinuously = nullptr;
    QAction* mnuGetSettings = nullptr;
    QAction* mnuGetHistoryData = nullptr;
    QAction* mnuClearHistory = nullptr;
    QAction* mnuSynchronizeTime = nullptr;
    QAction* mnuSetup = nullptr;
    QAction* mnuResetPulseAccs = nullptr;
    QAction* mnuLaunchHelp = nullptr;
    QAction* mnuAbout = nullptr;
    QAction* mnuFirmwareVersion = nullptr;

    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void BuildWindow();
    void BuildFlowModeFrame(QWidget* client);
    void MakeMeterColumn(QWidget* client, int i);
    void Form_Unload();
    void CopyReadingTexts();
    void ApplyEnabling(const mainwindow::Enabling& e);
    QWidget* ControlWidget(mainwindow::Control c) const;
    QAction* ControlAction(mainwindow::Control c) const;
    bool CommandGuard() const;
    void ForgetConnection();
    void CloseLink();
    bool PrepareLogger();
    long Message(const std::string& text, long style, const std::string& title);
    void UpdateSetupCommand();

    mainwindow::Version version_;
    mainwindow::BarGeometry bars_{};
    int meterTop_ = 0; // window y of the column frames, twips
    bool forceInitialize_ = false;
    std::string helpFile_;
    std::function<void(QWidget*)> setupEditor_;
    std::function<void()> exitAction_;
    int handlerDepth_ = 0;       // running commands and exchanges (HandlerScope)
    bool closePending_ = false; // a close waits for them to unwind
    bool shutDown_ = false;
    mainwindow::SamplingTicker sampling_;
};

} // namespace flow
