#pragma once
// frmSetup: the setup editor. A modal window in which the operator edits
// every setting of the logger on three tabs (analog channels, pulse
// channels, general settings) and, in a build that has one, a tab of the
// build's own (the oxygen build's "DO" tab). It programs the logger on
// request, sets the defaults, and asks before it closes with entries that
// differ from the last setup file or from what the logger holds.
//
// Opening: the opener leaves the logger's settings in the settings
// variables (the Setup command reads them just before) and holds gBusy; the
// editor clears gBusy once it has loaded, sets it for its own logger
// exchanges, and sets it again when it closes. The opener clears it after
// its follow-up (the Setup command reads the logger's settings again, so
// edits that were not programmed do not outlive the window).
//
// Field rules run when the focus leaves a field (Tab, Backtab, mouse,
// shortcut), from a queued call; a refused entry keeps the focus. Every
// action (buttons, menu commands, tab change, leaving) first commits the
// field that had the focus and stops when its rule refuses.
#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "logger/windows/FieldRules.h"
#include "logger_app/logic/SetupRules.h"
#include "logger_app/logic/SetupSession.h"
#include "logger_app/frmCalibrate.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QTabBar;
class QTimer;
class QWidget;
class frmSetup;
struct SetupFileDialog;

// A tab of a build's own (the oxygen build's "DO" tab). The editor creates
// it at load, places its frame as the last tab and calls it at each step
// that moves entries or programs.
class SetupTab {
public:
    virtual ~SetupTab() = default;
    // The tab's caption (also its key).
    virtual QString Caption() const = 0;
    // Its frame, a child of the editor's page area.
    virtual QWidget* Frame() const = 0;
    // Lists and entries as the editor's load prepares them.
    virtual void Load() = 0;
    // The build's settings into the tab's controls (a value a control
    // cannot take leaves it as it was).
    virtual void SettingsToControls() = 0;
    // The tab's entries into the build's settings; false when an entry
    // could not be converted (the pass stops there).
    virtual bool ControlsToSettings() = 0;
    // The checks before programming; false when the operator cancelled.
    virtual bool CheckBeforeProgram() = 0;
};

// What a build gives its setup editor.
struct SetupEditorBuild {
    // The window caption; empty keeps the language's "Tavimo Logger Setup".
    QString caption;
    // The analog unit list with the oxygen build's seven units.
    bool oxygenUnits = false;
    // The oxygen sensor help item in the Help menu (shown when the main
    // window shows its own, that is when gDOHelpFile is set).
    bool oxygenHelp = false;
    // The program and its version, for the first lines of a setup file.
    std::string program;
    std::array<int, 3> version{};
    // Creates the build's own tab, or nothing.
    std::function<std::unique_ptr<SetupTab>(frmSetup& editor, QWidget* pageArea)> makeTab;
    // Every message box of the editor; empty: LocalMsgBox.
    std::function<long(const std::string& prompt, long style, const std::string& title)> messageBox;
    // Titles of the setup-file messages (overwrite, save failed; load
    // failed); empty: the string table's.
    std::string saveFileTitle;
    std::string loadFileTitle;
    // Alarm times always on a 12-hour clock with A.M./P.M., whatever the
    // locale's clock.
    bool twelveHourClock = false;
    // Which stored alarm hours the 12-hour clock shows as hour - 12.
    AfternoonHours alarmAfternoon = AfternoonHours::AboveTwelve;
    // The help file beside the program; empty: "TavimoLoggerII.chm".
    std::string helpFile;
    // How the calibration wizard's page looks and speaks.
    CalibrationPageStyle calibration;
};

class frmSetup : public QDialog {
    Q_OBJECT
public:
    // Builds and loads the window from the settings variables (the load
    // clears gBusy). Show it with exec().
    explicit frmSetup(SetupEditorBuild build, QWidget* parent = nullptr);
    ~frmSetup() override;

    // ---- Commands ----
    void TabStrip_Click();
    void Timer1_Timer();
    void cmdOK_Click();          // Program Settings (also Action > Program Settings)
    void cmdCancel_Click();      // Back to Main Window (also File > Exit, Esc, the close box)
    void mnuInitialize_Click();  // Initialize to Default Values
    void cmdCalibrate_Click(int index);
    void mnuSave_Click();
    void mnuLoad_Click();
    void mnuHist_Click(int index);
    void mnuLaunchHelp_Click();
    void mnuLaunchDOHelp_Click();
    void mnuAbout_Click();

    // ---- For the setup files, the calibration wizard and the build's tab ----
    // Every control from the settings variables; false when a value could
    // not be shown before the first channel's decimal places (it is then
    // shown at the nearest entry).
    bool SettingsToControls();
    // The entries into the settings variables; false at the first entry
    // that could not be converted.
    bool ControlsToSettings();
    // The leave question about the setup file; true: the operator chose to
    // stay (cancelled, or the save did not happen).
    bool CheckSavedToFile();
    // Save Setup File: asks for a file and writes the entries into it; true
    // when the file was written (the saved image then follows it).
    bool SaveSetupFile();
    setup::SetupSession& Session() { return session_; }
    // Runs the rule of the field that had the focus; false when it refused
    // (the focus is back in the field).
    bool CommitField();
    // Adds a field with a rule run when the focus leaves it; the rule
    // returns false to refuse (the focus then stays in the field). A field
    // that has a rule already gets the new one in its place.
    void AddFieldRule(QWidget* field, std::function<bool()> rule);
    // A message box of this editor (the build's, or LocalMsgBox).
    long Message(const std::string& prompt, long style, const std::string& title) const;
    // Alarm times on a 24-hour clock (the locale's clock, unless the build
    // always uses a 12-hour one).
    bool Use24Hour() const;

    // The file name of the last setup file loaded or saved; empty after load.
    std::string SetupFileName;
    int CurrentTab() const { return currentTab_; }
    SetupTab* BuildTab() const { return tab_.get(); }

    // ---- Controls (object names as in the window design) ----
    QTabBar* TabStrip = nullptr;
    std::array<QWidget*, 4> Frames{};
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QTimer* Timer1 = nullptr;

    // Analog channels: column i has controls only for i < NumAnalogChannels
    // (column 0 always); the others are null.
    std::array<QGroupBox*, 8> fraSetup{};
    std::array<QCheckBox*, 8> chkEnable{};
    std::array<QComboBox*, 8> cmbEU{};
    std::array<QLineEdit*, 8> txtHighEU{};
    std::array<QLineEdit*, 8> txtLowEU{};
    std::array<QLineEdit*, 8> txtHighRaw{};
    std::array<QLineEdit*, 8> txtLowRaw{};
    std::array<QLineEdit*, 8> txtTop{};
    std::array<QLineEdit*, 8> txtBottom{};
    std::array<QComboBox*, 8> cmbPrecision{};
    std::array<QPushButton*, 8> cmdCalibrate{};
    std::array<QLabel*, 12> Label{}; // Label1 .. Label11 at their numbers

    // Pulse channels.
    std::array<QGroupBox*, 2> fraPulse{};
    std::array<QCheckBox*, 2> chkPulseEnable{};
    std::array<QComboBox*, 2> cmbPulseEU{};
    std::array<QLineEdit*, 2> txtPulseUnit{};
    std::array<QComboBox*, 2> cmbPulsePrecision{};
    std::array<QLabel*, 2> lblPulse1{};
    std::array<QLabel*, 2> lblPulse2{};
    std::array<QLabel*, 2> lblPulse3{};

    // General settings.
    QLineEdit* txtName = nullptr;
    QComboBox* cmbWarmup = nullptr;
    QCheckBox* chkWrap = nullptr;
    QCheckBox* chkSOD = nullptr;
    QComboBox* cmbBaud = nullptr;
    QLabel* lblBaudRate = nullptr;
    QGroupBox* fraSampling = nullptr;
    QRadioButton* optPeriodic = nullptr;
    QRadioButton* optFastMode = nullptr;
    QRadioButton* optLogarithmic = nullptr;
    QLineEdit* txtSampleInterval = nullptr;
    QComboBox* cmbSampleInterval = nullptr;
    QCheckBox* chkException = nullptr;
    QLineEdit* txtException = nullptr;
    QLabel* lblExceptionUnits = nullptr;
    std::array<QCheckBox*, 2> chkAlarm{};
    std::array<QLabel*, 2> lblAlarm{};
    std::array<QLineEdit*, 2> txtAlarm{};
    std::array<QComboBox*, 2> cmbAlarm{};

    // Menus.
    QMenuBar* menuBar = nullptr;
    QMenu* mnuFile = nullptr;
    QAction* mnuSave = nullptr;
    QAction* mnuLoad = nullptr;
    std::array<QAction*, 4> mnuHist{};
    QAction* mnuExit = nullptr;
    QMenu* mnuAction = nullptr;
    QAction* mnuDownload = nullptr;
    QAction* mnuInitialize = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuLaunchHelp = nullptr;
    QAction* mnuLaunchDOHelp = nullptr;
    QAction* mnuAbout = nullptr;

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow();
    void BuildMenus();
    void BuildAnalogFrame(QWidget* frame);
    void BuildColumnControls(int i);
    void BuildDigitalFrame(QWidget* frame);
    void BuildGeneralFrame(QWidget* frame);
    void AddRules();
    void ApplyLanguage();
    void Form_Load();
    void FillUnitsCombo(QComboBox* combo, bool analog);
    setup::SetupEntries ReadEntries() const;
    void WriteEntries(const setup::SetupEntries& e);
    void CloseNow();
    void LoadSetupFile();
    std::string SaveFileTitle() const;

    // Field rules: each returns false when it refuses.
    bool ApplyRule(QLineEdit* field, const setup::RuleResult& r);
    bool ApplyListRule(QComboBox* field, const setup::RuleResult& r);

    SetupEditorBuild build_;
    setup::SetupSession session_;
    std::unique_ptr<SetupTab> tab_;
    FieldRules fieldRules_{this};
    int currentTab_ = 0;
    int handlerDepth_ = 0;   // an action of this window runs
    bool closed_ = false;
};

// Tests answer the Save and Load file dialogs: the hook gets the dialog's
// set-up and returns the chosen path, or nothing for Cancel. Empty: the
// real dialog.
void SetSetupFileDialogHook(std::function<std::optional<std::string>(const SetupFileDialog&)> hook);

// Opens the setup editor of a build modally over owner and returns when it
// has closed (it has then set gBusy for the opener's follow-up).
void RunSetupEditor(QWidget* owner, const SetupEditorBuild& build);
