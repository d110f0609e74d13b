#pragma once
// The flow build's main window (frmMain of TavimoFlowMonitor). Loading it
// starts the program: switches, help file, splash, the flume and weir
// lists, the meter columns (three analog channels, then Flow and Velocity)
// with the flow-mode frame beside them, the per-user settings, the timers,
// and the Connect dialog. Its two 100 ms timers count the ticks of every
// wait, refresh the labels and bars and run the sampling; its buttons and
// menus run the operator's commands one at a time. Texts are fixed English;
// messages are plain system boxes.
#include <QGroupBox>
#include <QLabel>
#include <cstddef>
#include <string>

#include "logger_app/LoggerMainWindow.h"
#include "logger_app/logic/MainLogic.h"

class QAction;

namespace flow {

class frmFlowMain : public LoggerMainWindow {
    Q_OBJECT
public:
    explicit frmFlowMain(mainwindow::Version version, QWidget* parent = nullptr);
    ~frmFlowMain() override;

    // The start-up, from the command line as one text (CommandLineText).
    // Ends by queueing the Connect command.
    void Form_Load(const std::string& commandLine);

    // ---- Commands of this window's own (the shared ones come with the base) ----
    void mnuFirmwareVersion_Click();
    void mnuAbout_Click();

    // -i: every connect offers the flash initialisation.
    bool ForceInitialize() const { return forceInitialize_; }

    // ---- Controls of this window's own (object names as in the window design) ----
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

    ActionItems mnu; // mnuConnect, mnuDisconnect, ...

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void BuildWindow();
    void BuildFlowModeFrame(QWidget* client);
    long Message(const std::string& text, long style, const std::string& title);

    // The steps of this build in the shared ones.
    long Ask(MainMessage message) override;
    void RunConnectDialog() override;
    bool AcceptsLogger() override;
    bool OffersPreparation(const std::string& id) const override;
    void AfterConnect() override;
    void DownloadAndView() override;
    QAction* ControlAction(mainwindow::Control c) const override;
    void CopyReadingTexts() override;
    void UpdateOptionalCommands() override;
    QColor BarColour(int i) const override;
    std::size_t DrawnColumns() const override;
    void OnConnectionChange() override;
    void AfterRefresh() override;
    void LoadSettings() override;
    void SaveSettings() override;

    bool forceInitialize_ = false;
};

} // namespace flow
