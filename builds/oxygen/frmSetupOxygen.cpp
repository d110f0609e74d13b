/*
 * The DO tab of the setup editor: an Inputs group picks the channel and units of each sensor, with
 * manual values for conductivity and air pressure, and an Outputs group enables the three
 * calculated displays and picks their channels. Load fills the lists and clears the boxes.
 * SettingsToControls and ControlsToSettings move values through a setup::OxygenEntries, using
 * ReadEntries and WriteEntries so that every control is read or written in one place.
 * CheckBeforeProgram passes those entries and the editor's Analog Channels controls to
 * setup::CheckDOSetup, answering each warning with a message box. Any toggled box re-runs
 * UpdateDOControls, which greys out the controls that box governs.
 */
#include "builds/oxygen/frmSetupOxygen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <cmath>

#include "logger/config.h"
#include "logger/windows/CMessage.h"
#include "logger/windows/FitText.h"
#include "logger/windows/MakeControls.h"
#include "logger/windows/QtText.h"
#include "logger/windows/Twips.h"
#include "logger_app/logic/SetupRules.h"

namespace {

using windowparts::Px;
using windowparts::PxRect;
// The height that every one-line control and label shares.
constexpr int kControlHeight = 330;

using windowparts::Fill;
using windowparts::MakeCheck;
using windowparts::MakeList;
using windowparts::MakeText;
using windowparts::MakeTextLabel;
using windowparts::Select;

} // namespace

frmSetupOxygen::frmSetupOxygen(frmSetup& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    // Its controls take the room their texts and lists need.
    setProperty(fittext::kHolder, true);
    BuildInputs();
    BuildOutputs();
    for (QCheckBox* box : {chkConductivityManualEntry, chkAirPressureManualEntry, chkEnableSalinityDisplay,
                           chkEnableO2SaturationDisplay, chkEnableO2ConcentrationDisplay})
        connect(box, &QCheckBox::toggled, this, [this] { UpdateDOControls(); });
    // The manual values: a number as the logger holds it, anything else 0.
    for (QLineEdit* t : {txtConductivityManualEntry, txtAirPressureManualEntry}) {
        // The rule rewrites the text to ManualValueRule's form and always returns true. The text
        // is set only when it differs, so an entry already in that form stays untouched.
        editor_.AddFieldRule(t, [t] {
            const setup::RuleResult r = setup::ManualValueRule(S(t->text()));
            if (t->text() != Q(r.text)) t->setText(Q(r.text));
            return true;
        });
    }
}

void frmSetupOxygen::BuildInputs() {
    fraInputs = new QGroupBox(QStringLiteral("Inputs"), this);
    fraInputs->setObjectName(QStringLiteral("fraInputs"));
    // The Outputs group begins at 2400, just below this group's bottom edge at 60 + 2280 = 2340.
    fraInputs->setGeometry(PxRect(120, 60, 9840, 2280));
    struct Row {
        const char* label;
        QComboBox** channel;
        const char* channelName;
        QComboBox** units;
        const char* unitsName;
    };
    const Row rows[] = {
        {"O2 Sensor Channel:", &cmbPO2SourceChannel, "cmbPO2SourceChannel", &cmbPO2SourceUnits, "cmbPO2SourceUnits"},
        {"Water Temp Sensor Channel:", &cmbWaterTempSourceChannel, "cmbWaterTempSourceChannel",
         &cmbWaterTempSourceUnits, "cmbWaterTempSourceUnits"},
        {"Conductivity Sensor Channel:", &cmbConductivitySourceChannel, "cmbConductivitySourceChannel",
         &cmbConductivitySourceUnits, "cmbConductivitySourceUnits"},
        {"Air Pressure Sensor Channel:", &cmbAirPressureSourceChannel, "cmbAirPressureSourceChannel",
         &cmbAirPressureSourceUnits, "cmbAirPressureSourceUnits"},
    };
    for (int r = 0; r < 4; ++r) {
        // The rows sit 480 apart: 300, 780, 1260 and 1740.
        const int top = 300 + 480 * r;
        MakeTextLabel(fraInputs, {}, rows[r].label, PxRect(120, top, 2340, kControlHeight));
        *rows[r].channel = MakeList(fraInputs, rows[r].channelName, PxRect(2520, top, 660, kControlHeight));
        MakeTextLabel(fraInputs, {}, "Units:", PxRect(3300, top, 600, kControlHeight));
        *rows[r].units = MakeList(fraInputs, rows[r].unitsName, PxRect(3900, top, 1080, kControlHeight));
    }
    // Conductivity is the third row, so its manual controls sit on its line at 300 + 480 * 2 =
    // 1260. Air pressure's sit on the fourth, at 1740.
    const int condTop = 300 + 480 * 2;
    chkConductivityManualEntry = MakeCheck(fraInputs, "chkConductivityManualEntry",
                                           PxRect(5160, condTop, 2220, kControlHeight), "or Select Manual Entry:");
    txtConductivityManualEntry = MakeText(fraInputs, "txtConductivityManualEntry", PxRect(7380, condTop, 900, kControlHeight));
    lblConductivityManualEntryUnits = MakeTextLabel(fraInputs, "lblConductivityManualEntryUnits", "Units:",
                                                PxRect(8340, condTop, 540, kControlHeight));
    cmbConductivityManualEntryUnits = MakeList(fraInputs, "cmbConductivityManualEntryUnits",
                                               PxRect(8880, condTop, 900, kControlHeight));
    const int airTop = 300 + 480 * 3;
    chkAirPressureManualEntry = MakeCheck(fraInputs, "chkAirPressureManualEntry",
                                          PxRect(5160, airTop, 2220, kControlHeight), "or Select Manual Entry:");
    txtAirPressureManualEntry = MakeText(fraInputs, "txtAirPressureManualEntry", PxRect(7380, airTop, 900, kControlHeight));
    // A value read from a logger shows whole, however many digits it has.
    for (QLineEdit* t : {txtConductivityManualEntry, txtAirPressureManualEntry})
        fittext::BoxShows(t, WidestDecimal24Texts());
    lblAirPressureManualEntryUnits = MakeTextLabel(fraInputs, "lblAirPressureManualEntryUnits", "Units:",
                                               PxRect(8340, airTop, 540, kControlHeight));
    cmbAirPressureManualEntryUnits = MakeList(fraInputs, "cmbAirPressureManualEntryUnits",
                                              PxRect(8880, airTop, 900, kControlHeight));
}

void frmSetupOxygen::BuildOutputs() {
    fraOutputs = new QGroupBox(QStringLiteral("Outputs"), this);
    fraOutputs->setObjectName(QStringLiteral("fraOutputs"));
    fraOutputs->setGeometry(PxRect(120, 2400, 9840, 2560));
    struct Row {
        const char* explanation;
        QCheckBox** box;
        const char* boxName;
        const char* boxText;
        QComboBox** channel;
        const char* channelName;
        const char* units;
    };
    const Row rows[] = {
        {"Salinity  can be calculated from a conductivity sensor, and displayed in PSS units (Practical Salinity "
         "Scale).",
         &chkEnableSalinityDisplay, "chkEnableSalinityDisplay", "Enable Salinity Display", &cmbSalinityDisplayChannel,
         "cmbSalinityDisplayChannel", "Units: PSS"},
        {"O2 % Saturation can be calculated from O2 partial pressure, temperature, and air pressure.",
         &chkEnableO2SaturationDisplay, "chkEnableO2SaturationDisplay", "Enable O2 %Saturation Display",
         &cmbO2SaturationDisplayChannel, "cmbO2SaturationDisplayChannel", "Units: %Sat"},
        {"O2 Concentration in mg/L (equivalent to ppm) can be calculated from O2 partial pressure,  temperature, and "
         "conductivity.",
         &chkEnableO2ConcentrationDisplay, "chkEnableO2ConcentrationDisplay", "Enable O2 Concentration Display",
         &cmbO2ConcentrationDisplayChannel, "cmbO2ConcentrationDisplayChannel", "Units: "},
    };
    // The counter runs from 1, so the label arrays use slots 1 to 3 and slot 0 stays null. The
    // object names carry the same 1-based number.
    for (int r = 1; r <= 3; ++r) {
        const Row& row = rows[r - 1];
        // The rows begin at 280, 1040 and 1800. Each row's explanation sits on top, and its box,
        // list and units label sit 320 lower.
        const int top = 280 + 760 * (r - 1);
        MakeTextLabel(fraOutputs, {}, row.explanation, PxRect(120, top, 9600, 280));
        *row.box = MakeCheck(fraOutputs, row.boxName, PxRect(120, top + 320, 3300, kControlHeight), row.boxText);
        lblDisplayOnChannel[static_cast<size_t>(r)] =
            MakeTextLabel(fraOutputs, {}, "Display On Channel:", PxRect(3540, top + 320, 1680, kControlHeight));
        lblDisplayOnChannel[static_cast<size_t>(r)]->setObjectName(QStringLiteral("lblDisplayOnChannel(%1)").arg(r));
        *row.channel = MakeList(fraOutputs, row.channelName, PxRect(5220, top + 320, 660, kControlHeight));
        lblDisplayUnits[static_cast<size_t>(r)] =
            MakeTextLabel(fraOutputs, {}, row.units, PxRect(6060, top + 320, 1080, kControlHeight));
        lblDisplayUnits[static_cast<size_t>(r)]->setObjectName(QStringLiteral("lblDisplayUnits(%1)").arg(r));
    }
    // The third row's "Units: " ends where its list begins.
    lblDisplayUnits[3]->resize(Px(6840 - 6060), lblDisplayUnits[3]->height());
    cmbO2ConcentrationDisplayUnits = MakeList(fraOutputs, "cmbO2ConcentrationDisplayUnits",
                                              PxRect(6840, 280 + 760 * 2 + 320, 900, kControlHeight));
}

// The four input channel lists followed by the three display channel lists. Load gives all seven
// the same channel numbers.
std::array<QComboBox*, 7> frmSetupOxygen::ChannelLists() const {
    return {cmbPO2SourceChannel,       cmbWaterTempSourceChannel,     cmbConductivitySourceChannel,
            cmbAirPressureSourceChannel, cmbSalinityDisplayChannel,   cmbO2SaturationDisplayChannel,
            cmbO2ConcentrationDisplayChannel};
}

void frmSetupOxygen::Load() {
    std::vector<std::string> channels;
    // The entries are the texts "1" up to OxygenChannelItems(NumAnalogChannels). The tests expect
    // 8 channels to give 7 entries, 3 to give 3, and 0 to give none, which leaves every channel
    // list empty.
    for (int n = 1; n <= setup::OxygenChannelItems(NumAnalogChannels); ++n) channels.push_back(std::to_string(n));
    for (QComboBox* c : ChannelLists()) Fill(c, channels);
    Fill(cmbPO2SourceUnits, setup::PO2UnitList());
    Fill(cmbWaterTempSourceUnits, setup::WaterTempUnitList());
    Fill(cmbConductivitySourceUnits, setup::ConductivityUnitList());
    Fill(cmbConductivityManualEntryUnits, setup::ConductivityUnitList());
    Fill(cmbAirPressureSourceUnits, setup::PressureUnitList());
    Fill(cmbAirPressureManualEntryUnits, setup::PressureUnitList());
    Fill(cmbO2ConcentrationDisplayUnits, setup::ConcentrationUnitList());
    txtConductivityManualEntry->setText(QStringLiteral("0"));
    txtAirPressureManualEntry->setText(QStringLiteral("0"));
    chkConductivityManualEntry->setChecked(false);
    chkAirPressureManualEntry->setChecked(false);
    // This runs after the manual boxes are cleared. The display boxes cleared below re-run it
    // through their toggled signals when their state changes.
    UpdateDOControls();
    chkEnableSalinityDisplay->setChecked(false);
    chkEnableO2SaturationDisplay->setChecked(false);
    chkEnableO2ConcentrationDisplay->setChecked(false);
}

void frmSetupOxygen::UpdateDOControls() {
    // Each control's enabled state simply follows its box. Nothing else is checked.
    auto enable = [](QCheckBox* box, std::initializer_list<QWidget*> controls) {
        for (QWidget* w : controls) w->setEnabled(box->isChecked());
    };
    enable(chkConductivityManualEntry,
           {txtConductivityManualEntry, lblConductivityManualEntryUnits, cmbConductivityManualEntryUnits});
    enable(chkAirPressureManualEntry,
           {txtAirPressureManualEntry, lblAirPressureManualEntryUnits, cmbAirPressureManualEntryUnits});
    enable(chkEnableSalinityDisplay, {lblDisplayOnChannel[1], cmbSalinityDisplayChannel, lblDisplayUnits[1]});
    enable(chkEnableO2SaturationDisplay, {lblDisplayOnChannel[2], cmbO2SaturationDisplayChannel, lblDisplayUnits[2]});
    enable(chkEnableO2ConcentrationDisplay, {lblDisplayOnChannel[3], cmbO2ConcentrationDisplayChannel,
                                             lblDisplayUnits[3], cmbO2ConcentrationDisplayUnits});
}

setup::OxygenEntries frmSetupOxygen::ReadEntries() const {
    setup::OxygenEntries e;
    // An empty list reports -1 here, and CheckDOSetup passes over a group whose channel is -1.
    e.po2Channel = cmbPO2SourceChannel->currentIndex();
    e.po2Units = cmbPO2SourceUnits->currentIndex();
    e.waterTempChannel = cmbWaterTempSourceChannel->currentIndex();
    e.waterTempUnits = cmbWaterTempSourceUnits->currentIndex();
    e.conductivityManual = chkConductivityManualEntry->isChecked();
    e.conductivityManualValue = S(txtConductivityManualEntry->text());
    e.conductivityManualUnits = cmbConductivityManualEntryUnits->currentIndex();
    e.conductivityChannel = cmbConductivitySourceChannel->currentIndex();
    e.conductivityUnits = cmbConductivitySourceUnits->currentIndex();
    e.airPressureManual = chkAirPressureManualEntry->isChecked();
    e.airPressureManualValue = S(txtAirPressureManualEntry->text());
    e.airPressureManualUnits = cmbAirPressureManualEntryUnits->currentIndex();
    e.airPressureChannel = cmbAirPressureSourceChannel->currentIndex();
    e.airPressureUnits = cmbAirPressureSourceUnits->currentIndex();
    e.salinity = chkEnableSalinityDisplay->isChecked();
    e.salinityChannel = cmbSalinityDisplayChannel->currentIndex();
    e.saturation = chkEnableO2SaturationDisplay->isChecked();
    e.saturationChannel = cmbO2SaturationDisplayChannel->currentIndex();
    e.concentration = chkEnableO2ConcentrationDisplay->isChecked();
    e.concentrationChannel = cmbO2ConcentrationDisplayChannel->currentIndex();
    e.concentrationUnits = cmbO2ConcentrationDisplayUnits->currentIndex();
    return e;
}

void frmSetupOxygen::WriteEntries(const setup::OxygenEntries& e) {
    Select(cmbPO2SourceChannel, e.po2Channel);
    Select(cmbPO2SourceUnits, e.po2Units);
    Select(cmbWaterTempSourceChannel, e.waterTempChannel);
    Select(cmbWaterTempSourceUnits, e.waterTempUnits);
    chkConductivityManualEntry->setChecked(e.conductivityManual);
    txtConductivityManualEntry->setText(Q(e.conductivityManualValue));
    Select(cmbConductivityManualEntryUnits, e.conductivityManualUnits);
    Select(cmbConductivitySourceChannel, e.conductivityChannel);
    Select(cmbConductivitySourceUnits, e.conductivityUnits);
    chkAirPressureManualEntry->setChecked(e.airPressureManual);
    txtAirPressureManualEntry->setText(Q(e.airPressureManualValue));
    Select(cmbAirPressureManualEntryUnits, e.airPressureManualUnits);
    Select(cmbAirPressureSourceChannel, e.airPressureChannel);
    Select(cmbAirPressureSourceUnits, e.airPressureUnits);
    chkEnableSalinityDisplay->setChecked(e.salinity);
    Select(cmbSalinityDisplayChannel, e.salinityChannel);
    chkEnableO2SaturationDisplay->setChecked(e.saturation);
    Select(cmbO2SaturationDisplayChannel, e.saturationChannel);
    chkEnableO2ConcentrationDisplay->setChecked(e.concentration);
    Select(cmbO2ConcentrationDisplayChannel, e.concentrationChannel);
    Select(cmbO2ConcentrationDisplayUnits, e.concentrationUnits);
}

void frmSetupOxygen::SettingsToControls() {
    // The current controls are read first because OxygenSettingsToEntries leaves an entry
    // unchanged when the setting's code lies beyond its list. Such an entry keeps what the screen
    // already showed. The pO2 channel list's count gives the number of channel entries.
    setup::OxygenEntries e = ReadEntries();
    setup::OxygenSettingsToEntries(e, cmbPO2SourceChannel->count());
    WriteEntries(e);
    UpdateDOControls();
}

// This yields false when a list has no selection or a manual value cannot be taken. The pass stops
// there, so settings written before that point keep their new values.
bool frmSetupOxygen::ControlsToSettings() { return setup::OxygenEntriesToSettings(ReadEntries()); }

setup::AnalogSide frmSetupOxygen::AnalogTab() const {
    setup::AnalogSide side;
    // The walk stops at the first missing enable box, so columns counts only the leading channels
    // that have controls, at most eight.
    for (size_t k = 0; k < 8 && editor_.chkEnable[k]; ++k) {
        side.units[k] = S(editor_.cmbEU[k]->currentText());
        side.enabled[k] = editor_.chkEnable[k]->isChecked();
        side.columns = static_cast<int>(k) + 1;
    }
    return side;
}

bool frmSetupOxygen::CheckBeforeProgram() {
    // Each warning is shown in a message box, and the answer is returned to CheckDOSetup. The
    // tests expect a Cancel to end the check with false.
    return setup::CheckDOSetup(ReadEntries(), AnalogTab(), [](const std::string& prompt) {
        return LocalMsgBox(prompt, setup::kDOSetupStyle, setup::kDOSetupTitle);
    });
}

SetupEditorBuild OxygenSetupEditorBuild(std::array<int, 3> version) {
    SetupEditorBuild build;
    build.program = "TavimoDOMonitor";
    build.version = version;
    build.caption = QStringLiteral("Tavimo DO Monitor Setup");
    build.oxygenUnits = true;
    build.oxygenHelp = true;
    // The editor calls this to make the tab inside its page area and owns the returned tab.
    build.makeTab = [](frmSetup& editor, QWidget* pageArea) -> std::unique_ptr<SetupTab> {
        return std::make_unique<frmSetupOxygen>(editor, pageArea);
    };
    return build;
}
