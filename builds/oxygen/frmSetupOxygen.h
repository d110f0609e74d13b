#pragma once
// The oxygen build's tab of the setup editor, "DO": which analog channels
// carry the inputs of the oxygen calculations and on which channels the
// salinity, the oxygen saturation and the oxygen concentration are shown.
// Before programming it compares itself with the Analog Channels tab and
// warns, one message at a time, where the two disagree. Its texts are
// English in every language.
#include <QWidget>
#include <array>

#include "builds/oxygen/SetupOxygenRules.h"
#include "logger_app/frmSetup.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

class frmSetupOxygen : public QWidget, public SetupTab {
    Q_OBJECT
public:
    frmSetupOxygen(frmSetup& editor, QWidget* parent);

    QString Caption() const override { return QStringLiteral("DO"); }
    QWidget* Frame() const override { return const_cast<frmSetupOxygen*>(this); }
    void Load() override;
    void SettingsToControls() override;
    bool ControlsToSettings() override;
    // CheckDOSetup: the warnings, answered from message boxes.
    bool CheckBeforeProgram() override;

    // Enables the manual values and the display rows by their boxes.
    void UpdateDOControls();
    setup::OxygenEntries ReadEntries() const;
    void WriteEntries(const setup::OxygenEntries& e);
    // The Analog Channels tab as it stands on the screen.
    setup::AnalogSide AnalogTab() const;

    // ---- Controls (object names as in the window design) ----
    QGroupBox* fraInputs = nullptr;
    QGroupBox* fraOutputs = nullptr;
    QComboBox* cmbPO2SourceChannel = nullptr;
    QComboBox* cmbPO2SourceUnits = nullptr;
    QComboBox* cmbWaterTempSourceChannel = nullptr;
    QComboBox* cmbWaterTempSourceUnits = nullptr;
    QComboBox* cmbConductivitySourceChannel = nullptr;
    QComboBox* cmbConductivitySourceUnits = nullptr;
    QCheckBox* chkConductivityManualEntry = nullptr;
    QLineEdit* txtConductivityManualEntry = nullptr;
    QLabel* lblConductivityManualEntryUnits = nullptr;
    QComboBox* cmbConductivityManualEntryUnits = nullptr;
    QComboBox* cmbAirPressureSourceChannel = nullptr;
    QComboBox* cmbAirPressureSourceUnits = nullptr;
    QCheckBox* chkAirPressureManualEntry = nullptr;
    QLineEdit* txtAirPressureManualEntry = nullptr;
    QLabel* lblAirPressureManualEntryUnits = nullptr;
    QComboBox* cmbAirPressureManualEntryUnits = nullptr;
    QCheckBox* chkEnableSalinityDisplay = nullptr;
    QComboBox* cmbSalinityDisplayChannel = nullptr;
    QCheckBox* chkEnableO2SaturationDisplay = nullptr;
    QComboBox* cmbO2SaturationDisplayChannel = nullptr;
    QCheckBox* chkEnableO2ConcentrationDisplay = nullptr;
    QComboBox* cmbO2ConcentrationDisplayChannel = nullptr;
    QComboBox* cmbO2ConcentrationDisplayUnits = nullptr;
    std::array<QLabel*, 4> lblDisplayOnChannel{}; // rows 1..3
    std::array<QLabel*, 4> lblDisplayUnits{};     // rows 1..3

private:
    void BuildInputs();
    void BuildOutputs();
    std::array<QComboBox*, 7> ChannelLists() const;

    frmSetup& editor_;
};

// What the oxygen build gives its setup editor: the caption "Tavimo DO
// Monitor Setup", the oxygen units, the oxygen help item, the DO tab, and
// the program's name and version for its setup files.
SetupEditorBuild OxygenSetupEditorBuild(std::array<int, 3> version);
