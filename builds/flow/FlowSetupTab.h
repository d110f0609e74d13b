#pragma once
// The flow build's tab of the setup editor, "Flow Calculation": the flow
// mode (none, Manning's equation for a part-full pipe, a flume, a weir or a
// flow table file), the flow and velocity display units and tops, the level
// offset, and the pipe's diameter, slope and roughness. It also gives the
// shared tabs what the flow build changes in them: channel 1's units list
// and rule (a length), the last channel's units ("Volts"), fixed English
// captions and lists.
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "builds/flow/FlowSetupRules.h"
#include "logger_app/frmSetup.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace flow {

// Shows a message of the flow editor in a plain system box; returns the
// button pressed.
long ShowSetupMessage(const SetupMessage& m);

class FlowSetupTab : public QWidget, public SetupTab {
    Q_OBJECT
public:
    FlowSetupTab(frmSetup& editor, QWidget* parent);

    QString Caption() const override { return QStringLiteral("Flow Calculation"); }
    QWidget* Frame() const override { return const_cast<FlowSetupTab*>(this); }
    void Load() override;
    // The flow settings into the tab, after the level channel check.
    void SettingsToControls() override;
    bool ControlsToSettings() override;
    bool CheckBeforeProgram() override { return true; }

    // Enables the tab's controls by the selected flow mode.
    void UpdateFlowControls();
    // Picks a flow table file and loads it into the flow table at once.
    void cmdBrowse_Click();

    FlowEntries ReadEntries() const;
    void WriteEntries(const FlowEntries& e);

    // ---- Controls (object names as in the window design) ----
    QRadioButton* optNoFlow = nullptr;
    QRadioButton* optMannings = nullptr;
    QRadioButton* optFlume = nullptr;
    QComboBox* cmbFlume = nullptr;
    QRadioButton* optWeir = nullptr;
    QComboBox* cmbWeir = nullptr;
    QRadioButton* optTable = nullptr;
    QLineEdit* txtTableFile = nullptr;
    QPushButton* cmdBrowse = nullptr;
    QLabel* lblFlowUnits = nullptr;
    QComboBox* cmbFlowUnits = nullptr;
    QLabel* lblFlowTop = nullptr;
    QLineEdit* txtFlowTop = nullptr;
    QLabel* lblOffset = nullptr;
    QLineEdit* txtOffset = nullptr;
    QComboBox* cmbOffsetUnits = nullptr;
    QGroupBox* frmMannings = nullptr;
    std::array<QLabel*, 6> lblM{}; // lblM1 .. lblM5 at their numbers
    QLineEdit* txtDiameter = nullptr;
    QComboBox* cmbDiameterUnits = nullptr;
    QLineEdit* txtSlope = nullptr;
    QComboBox* cmbSlopeUnits = nullptr;
    QComboBox* cmbRoughness = nullptr;
    QComboBox* cmbVelUnits = nullptr;
    QLineEdit* txtVelTop = nullptr;

private:
    void BuildControls();
    void FlowCaptionsOnSharedTabs();
    void AddRules();
    int SelectedMode() const;

    frmSetup& editor_;
};

// What the flow table file dialog shows.
struct FlowTableDialog {
    std::string title = "Select Flow Table File";
    std::string folder;       // where it opens
    std::string initialPath;  // that folder and "*.tbl"
    std::string filter = "Flow Table File (*.tbl)";
};
// The dialog as the Browse buttons show it: in the folder of the table last
// chosen, else the user's home folder.
FlowTableDialog NewFlowTableDialog();
// Tests answer the flow table file dialog: the hook returns the chosen
// path, or nothing for Cancel. Empty: the real dialog.
void SetFlowTableDialogHook(std::function<std::optional<std::string>(const FlowTableDialog&)> hook);

// Browse for a flow table file (the flow tab's and a client window's): the
// editor's field that had the focus is committed first, then the file is
// asked for over parent (through hook when it is set) and checked. The
// path to show and load, or nothing: a rule refused, the dialog was
// cancelled, or the file was refused (its message shown).
std::optional<std::string> BrowseFlowTable(frmSetup& editor, QWidget* parent,
                                           const std::function<std::optional<std::string>(const FlowTableDialog&)>& hook);

} // namespace flow
