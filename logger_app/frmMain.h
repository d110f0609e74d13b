#pragma once
// frmMain: the logger application's main window. Loading it starts the
// program (switches, language, meters, per-user settings, timers, the
// Connect dialog); closing it saves the per-user settings and ends the
// program. Its two 100 ms timers count the ticks of every wait, refresh the
// labels and bars, and run the sampling state machine; its buttons and
// menus run the operator's commands, one at a time.
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <array>
#include <functional>
#include <string>

#include "logger_app/LoggerMainWindow.h"
#include "logger_app/logic/MainLogic.h"

class QAction;

class frmMain : public LoggerMainWindow {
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

    // The start-up, from the command line as one text (CommandLineText).
    // Ends by queueing the Connect command, which opens the Connect dialog as
    // soon as the event queue runs.
    void Form_Load(const std::string& commandLine);

    // ---- Commands of this window's own (the shared ones come with the base) ----
    void mnuFirmwareVersion_Click();
    void mnuLoadLoggerImageFile_Click();
    void mnuLaunchDOHelp_Click();
    void mnuAbout_Click();

    // The windows of later parts of the program. The Setup and Load Logger
    // Image File commands stay hidden until the build gives their windows.
    // The editor (SetSetupEditor) runs modally over the main window and
    // returns when it is closed; the loader does its whole work.
    void SetImageFileLoader(std::function<void(QWidget* owner)> loader);

    // Where the start-up looks for the help files; by default ("") the
    // program's folder. Tests give a folder of their own.
    void SetHelpFolder(std::string folder) { helpFolder_ = std::move(folder); }

    // ---- Controls of this window's own (object names as in the window design) ----
    // The indicators of a relay logger's four relays (general build), in
    // place of meter columns 4 to 8 while gRelayBox is set; hidden at start.
    std::array<QFrame*, 4> pctRelay{};
    std::array<QLabel*, 4> lblRelayNumber{};
    std::array<QLabel*, 4> lblRelayState{};

    QMenu* imnuAction = nullptr;
    QAction* mnuLaunchDOHelp = nullptr;
    // The items of the two Action menus: the shared ones, then Load Logger
    // Image File.
    struct ActionItems : LoggerMainWindow::ActionItems {
        QAction* LoadLoggerImageFile = nullptr;
    };
    ActionItems mnu;  // mnuConnect, mnuDisconnect, ...
    ActionItems imnu; // imnuConnect, imnuDisconnect, ...

private:
    void BuildWindow();
    void ApplyLanguage();
    void BuildRelayIndicators(QWidget* client);
    void ShowRelayIndicators();

    // The steps of this build in the shared ones.
    long Ask(MainMessage message) override;
    void RunConnectDialog() override;
    void DownloadAndView() override;
    QAction* ControlAction(mainwindow::Control c) const override;
    void CopyReadingTexts() override;
    void UpdateOptionalCommands() override;
    void LoadSettings() override;
    void SaveSettings() override;

    Build build_;
    bool imageFileMenu_ = false;
    std::string helpFolder_;
    std::function<void(QWidget*)> imageFileLoader_;
    bool relayShown_ = false; // gRelayBox as last applied to the window
};
