/*
 * Builds the flow tab's controls, fills its lists and the lists the flow build changes on the
 * shared tabs, and attaches the enable rule and the field rules to the editor. Settings move
 * through a FlowEntries snapshot: ReadEntries copies the controls, FlowSettingsToEntries or
 * FlowEntriesToSettings converts it against gFlowSettings and the flume and weir lists, and
 * WriteEntries puts it back. The Browse button goes through BrowseFlowTable, which commits the
 * focused field, asks for a file through the test hook or a QFileDialog, and checks it; the chosen
 * table is then loaded into gSelectedDevice.Table at once.
 */
#include "builds/flow/FlowSetupTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QValidator>
#include <cmath>

#include "builds/flow/FlowBuild.h"
#include "builds/flow/FlowState.h"
#include "logger/Main.h"
#include "logger/config.h"
#include "logger/windows/ControlText.h"
#include "logger/windows/Cp1252Validator.h"
#include "logger/windows/FitText.h"
#include "logger/windows/MakeControls.h"
#include "logger/windows/QtText.h"
#include "logger/windows/SystemMsgBox.h"
#include "logger/windows/Twips.h"
#include "logger_app/logic/SetupRules.h"
#include "platform/Cp1252.h"
#include "platform/UserFolders.h"

namespace flow {
namespace {

// The tab is designed in twips, as the rest of the editor.
using windowparts::Px;
using windowparts::PxRect;
constexpr int kRowHeight = 330;

// A function-local static, so the hook exists before its first use. While it is empty,
// BrowseFlowTable opens the real dialog.
std::function<std::optional<std::string>(const FlowTableDialog&)>& DialogHook() {
    static std::function<std::optional<std::string>(const FlowTableDialog&)> hook;
    return hook;
}

using windowparts::Fill;
using windowparts::MakeList;
using windowparts::MakeOption;
using windowparts::MakeText;
using windowparts::MakeTextLabel;
using windowparts::Select;
using windowparts::Typing;

} // namespace

// Returns the code SystemMsgBox gives back; the callers in this file do not use it.
long ShowSetupMessage(const SetupMessage& m) { return SystemMsgBox(m.text, m.style, m.title); }

FlowTableDialog NewFlowTableDialog() {
    FlowTableDialog d;
    d.folder = platform::DialogFolder(platform::FileKind::FlowTable);
    d.initialPath = d.folder + "/*.tbl";
    return d;
}

// Later Browse clicks on every tab use this hook. Passing an empty function brings back the
// QFileDialog.
void SetFlowTableDialogHook(std::function<std::optional<std::string>(const FlowTableDialog&)> hook) {
    DialogHook() = std::move(hook);
}

// The editor is held by reference, so it must outlive the tab. The controls are built here, but
// their lists stay empty until Load.
FlowSetupTab::FlowSetupTab(frmSetup& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    // Its controls take the room their texts and lists need.
    setProperty(fittext::kHolder, true);
    BuildControls();
}

void FlowSetupTab::BuildControls() {
    // The flow mode: the option buttons down the left, each device choice
    // beside its option.
    optNoFlow = MakeOption(this, "optNoFlow", "No Flow Calculation", PxRect(240, 240, 3000, kRowHeight));
    optMannings = MakeOption(this, "optMannings", "Manning's Equation", PxRect(240, 640, 3000, kRowHeight));
    optFlume = MakeOption(this, "optFlume", "Flume:", PxRect(240, 1040, 1200, kRowHeight));
    cmbFlume = MakeList(this, "cmbFlume", PxRect(1440, 1040, 3300, kRowHeight));
    optWeir = MakeOption(this, "optWeir", "Weir:", PxRect(240, 1440, 1200, kRowHeight));
    cmbWeir = MakeList(this, "cmbWeir", PxRect(1440, 1440, 3300, kRowHeight));
    optTable = MakeOption(this, "optTable", "Table File:", PxRect(240, 1840, 1200, kRowHeight));
    txtTableFile = MakeText(this, "txtTableFile", PxRect(1440, 1840, 2800, kRowHeight));
    // Typed paths are limited to kTablePathWidth characters and to what Cp1252Validator accepts. A
    // path from the dialog is checked by ChooseTablePath instead.
    txtTableFile->setMaxLength(kTablePathWidth);
    txtTableFile->setValidator(new Cp1252Validator(txtTableFile));
    cmdBrowse = new QPushButton(QStringLiteral("..."), this);
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    cmdBrowse->setGeometry(PxRect(4320, 1840, 420, kRowHeight));
    // Without this, Return pressed in the editor could press the Browse button.
    cmdBrowse->setAutoDefault(false);

    // What every flow mode uses.
    lblFlowUnits = MakeTextLabel(this, "lblFlowUnits", "Flow Display Units:", PxRect(240, 2520, 2100, kRowHeight));
    cmbFlowUnits = MakeList(this, "cmbFlowUnits", PxRect(2400, 2520, 2340, kRowHeight));
    lblFlowTop = MakeTextLabel(this, "lblFlowTop", "Flow Display Top Value:", PxRect(240, 2920, 2100, kRowHeight));
    txtFlowTop = MakeText(this, "txtFlowTop", PxRect(2400, 2920, 1200, kRowHeight));
    lblOffset = MakeTextLabel(this, "lblOffset", "Level Offset:", PxRect(240, 3320, 2100, kRowHeight));
    txtOffset = MakeText(this, "txtOffset", PxRect(2400, 3320, 1200, kRowHeight));
    cmbOffsetUnits = MakeList(this, "cmbOffsetUnits", PxRect(3660, 3320, 1080, kRowHeight));

    // Manning's equation: the pipe and the velocity display.
    frmMannings = new QGroupBox(QStringLiteral("Manning's Equation Parameters"), this);
    frmMannings->setObjectName(QStringLiteral("frmMannings"));
    frmMannings->setGeometry(PxRect(5040, 160, 4900, 2500));
    // Entry 0 is empty so that caption m belongs to lblM[m]; lblM[0] stays null. The rows are 420
    // twips apart from 300, so lblM3 sits at 1140, level with cmbRoughness.
    const char* captions[] = {"", "Pipe Diameter:", "Slope:", "Roughness Number:", "Velocity Display Units:",
                              "Velocity Display Top:"};
    for (int m = 1; m <= 5; ++m) {
        const std::string name = "lblM" + std::to_string(m);
        lblM[static_cast<size_t>(m)] =
            MakeTextLabel(frmMannings, name.c_str(), captions[m], PxRect(120, 300 + 420 * (m - 1), 1920, kRowHeight));
    }
    txtDiameter = MakeText(frmMannings, "txtDiameter", PxRect(2100, 300, 1200, kRowHeight));
    cmbDiameterUnits = MakeList(frmMannings, "cmbDiameterUnits", PxRect(3360, 300, 1080, kRowHeight));
    txtSlope = MakeText(frmMannings, "txtSlope", PxRect(2100, 720, 1200, kRowHeight));
    cmbSlopeUnits = MakeList(frmMannings, "cmbSlopeUnits", PxRect(3360, 720, 1440, kRowHeight));
    // The roughness box accepts typed text, because its presets are only suggestions.
    cmbRoughness = MakeList(frmMannings, "cmbRoughness", PxRect(2100, 1140, 2700, kRowHeight), Typing::Allowed);
    cmbVelUnits = MakeList(frmMannings, "cmbVelUnits", PxRect(2100, 1560, 2700, kRowHeight));
    txtVelTop = MakeText(frmMannings, "txtVelTop", PxRect(2100, 1980, 1200, kRowHeight));
    // A value read from a logger shows whole, however many digits it has.
    for (QLineEdit* t : {txtFlowTop, txtOffset, txtDiameter, txtSlope, txtVelTop})
        fittext::BoxShows(t, WidestDecimal24Texts());

    // Selecting a mode, by the operator or from the settings, applies the
    // enable rule.
    for (QRadioButton* o : {optNoFlow, optMannings, optFlume, optWeir, optTable})
        connect(o, &QRadioButton::toggled, this, [this](bool on) {
            // Both the button that turns off and the one that turns on emit toggled. Acting only
            // on the one turning on updates the controls once per change.
            if (on) UpdateFlowControls();
        });
    connect(cmdBrowse, &QPushButton::clicked, this, &FlowSetupTab::cmdBrowse_Click);
}

// ---- Load ----

void FlowSetupTab::Load() {
    FlowCaptionsOnSharedTabs();
    // The devices of the lists read at start-up, "- None -" selected.
    Fill(cmbFlume, DeviceEntries(FlumeList));
    // Entry 0 is "- None -", and device k appears at entry k + 1.
    cmbFlume->setCurrentIndex(0);
    Fill(cmbWeir, DeviceEntries(WeirList));
    cmbWeir->setCurrentIndex(0);
    // Texts empty, lists without a selection until the settings come.
    for (QLineEdit* t : {txtTableFile, txtFlowTop, txtOffset, txtDiameter, txtVelTop, txtSlope}) t->clear();
    Fill(cmbFlowUnits, FlowUnitsList());
    Fill(cmbOffsetUnits, LengthUnitsList());
    Fill(cmbDiameterUnits, LengthUnitsList());
    Fill(cmbVelUnits, VelocityUnitsList());
    Fill(cmbRoughness, RoughnessPresets());
    // A chosen preset becomes its number: that is what the closed list shows.
    QStringList numbers;
    for (const std::string& preset : RoughnessPresets()) {
        const FlowRuleResult r = RoughnessRule(preset);
        numbers << QString::fromStdString(r.rewrite ? r.text : preset);
    }
    cmbRoughness->setProperty(fittext::kListKeeps, numbers);
    Fill(cmbSlopeUnits, SlopeUnitsList());
    // Index -1 means no unit shows. FlowEntriesToSettings keeps the setting of a list without a
    // selection, so a list the settings never filled does not overwrite it.
    for (QComboBox* c : {cmbFlowUnits, cmbOffsetUnits, cmbDiameterUnits, cmbVelUnits, cmbRoughness, cmbSlopeUnits})
        c->setCurrentIndex(-1);
    // The editable roughness box also gets its typed text cleared, so it starts empty like the
    // text fields.
    cmbRoughness->setEditText(QString());
    AddRules();
    // After Load no option is checked, so SelectedMode gives kNoFlow and every mode-dependent
    // control starts disabled.
    UpdateFlowControls();
}

void FlowSetupTab::FlowCaptionsOnSharedTabs() {
    frmSetup& w = editor_;
    w.mnuExit->setText(QStringLiteral("E&xit Back to Main Window"));
    // The numbers are indexes into the shared tab's Label array. A label that is not there (null)
    // is skipped.
    const std::pair<int, const char*> labels[] = {{1, "Units"},     {2, "High EU"},   {3, "Low EU"},
                                                  {4, "High Raw"},  {5, "Low Raw"},   {10, "Disp High"},
                                                  {11, "Disp Low"}, {6, "Decimal Places"}};
    for (const auto& [n, text] : labels)
        if (QLabel* l = w.Label[static_cast<size_t>(n)]) l->setText(QString::fromLatin1(text));
    w.chkAlarm[0]->setText(QStringLiteral("Use Alarm 1 To Specify Sampling Start Time"));
    w.optLogarithmic->setText(QStringLiteral("Logarithmic timing"));
    // The pulse frames stand further left than in the other builds.
    w.fraPulse[0]->move(Px(500), w.fraPulse[0]->y());
    w.fraPulse[1]->move(Px(5000), w.fraPulse[1]->y());
    // The baud-rate list is always there.
    w.cmbBaud->setVisible(true);
    w.lblBaudRate->setVisible(true);

    // The lists in their fixed English form. Channel 1 is the level: a
    // length; the last channel is the supply voltage.
    Fill(w.cmbEU[0], LevelUnitsList());
    // Channels 1 to 7 get the analog units, except channel NumAnalogChannels - 1, which offers
    // only "Volts". A channel without a list is skipped.
    for (int i = 1; i < 8; ++i) {
        QComboBox* c = w.cmbEU[static_cast<size_t>(i)];
        if (!c) continue;
        if (i == NumAnalogChannels - 1) Fill(c, {"Volts"});
        else Fill(c, AnalogUnitsList());
    }
    // Pulse lists start with no selection and an empty text until the settings fill them.
    for (QComboBox* c : w.cmbPulseEU) {
        Fill(c, PulseUnitsList());
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    }
    Fill(w.cmbSampleInterval, IntervalUnitsList());
    Fill(w.cmbBaud, BaudRateList());
}

void FlowSetupTab::AddRules() {
    // The number fields of the tab keep what the logger can hold.
    for (QLineEdit* t : {txtFlowTop, txtOffset, txtDiameter, txtVelTop, txtSlope}) {
        // A refused value leaves the text as typed. An accepted one is written back in the form
        // EngineeringValueRule returns.
        editor_.AddFieldRule(t, [t] {
            const setup::RuleResult r = setup::EngineeringValueRule(S(t->text()));
            if (!r.accepted) return false;
            SetText(t, r.text);
            return true;
        });
    }
    // The entry is selected before the text is rewritten, so a rewritten text replaces the
    // selected entry's text. The message comes last. The returned acceptance decides whether the
    // focus may leave the field.
    auto apply = [](QComboBox* c, const FlowRuleResult& r) {
        if (r.index >= 0) Select(c, r.index);
        if (r.rewrite) SetEditText(c, r.text);
        if (r.message) ShowSetupMessage(*r.message);
        return r.accepted;
    };
    // The box is captured by value, so the rule does not depend on this.
    editor_.AddFieldRule(cmbRoughness, [c = cmbRoughness, apply] { return apply(c, RoughnessRule(S(c->currentText()))); });
    // Channel 1's units must name a length; in place of the shared units rule.
    if (QComboBox* level = editor_.cmbEU[0])
        editor_.AddFieldRule(level, [level, apply] { return apply(level, LevelUnitsRule(S(level->currentText()))); });
}

// ---- Enable rule ----

int FlowSetupTab::SelectedMode() const {
    // With none of the four checked (optNoFlow, or nothing yet), the mode is kNoFlow.
    if (optMannings->isChecked()) return kManning;
    if (optFlume->isChecked()) return kFlume;
    if (optWeir->isChecked()) return kWeir;
    if (optTable->isChecked()) return kTable;
    return kNoFlow;
}

void FlowSetupTab::UpdateFlowControls() {
    const FlowControlsEnabled on = ControlsEnabledFor(SelectedMode());
    cmbFlume->setEnabled(on.flume);
    cmbWeir->setEnabled(on.weir);
    txtTableFile->setEnabled(on.table);
    cmdBrowse->setEnabled(on.table);
    // The list is typed explicitly because the controls have different types, so a plain brace
    // list could not be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{cmbFlowUnits, txtFlowTop, txtOffset, cmbOffsetUnits})
        w->setEnabled(on.flow);
    frmMannings->setEnabled(on.mannings);
    for (QWidget* w : std::initializer_list<QWidget*>{txtDiameter, cmbDiameterUnits, txtSlope, cmbSlopeUnits,
                                                      cmbRoughness, cmbVelUnits, txtVelTop})
        w->setEnabled(on.mannings);
    for (int m = 1; m <= 5; ++m) lblM[static_cast<size_t>(m)]->setEnabled(on.mannings);
}

// ---- Transfer ----

FlowEntries FlowSetupTab::ReadEntries() const {
    FlowEntries e;
    e.mode = SelectedMode();
    // currentIndex is -1 without a selection, and FlowEntriesToSettings then keeps the old
    // setting.
    e.flume = cmbFlume->currentIndex();
    e.weir = cmbWeir->currentIndex();
    e.tablePath = S(txtTableFile->text());
    e.flowUnits = cmbFlowUnits->currentIndex();
    e.flowTop = S(txtFlowTop->text());
    e.offset = S(txtOffset->text());
    e.offsetUnits = cmbOffsetUnits->currentIndex();
    e.diameter = S(txtDiameter->text());
    e.diameterUnits = cmbDiameterUnits->currentIndex();
    e.slope = S(txtSlope->text());
    e.slopeUnits = cmbSlopeUnits->currentIndex();
    // The roughness is taken as shown, description included; FlowEntriesToSettings reads only its
    // leading number.
    e.roughness = S(cmbRoughness->currentText());
    e.velUnits = cmbVelUnits->currentIndex();
    e.velTop = S(txtVelTop->text());
    return e;
}

void FlowSetupTab::WriteEntries(const FlowEntries& e) {
    QRadioButton* options[] = {optNoFlow, optMannings, optFlume, optWeir, optTable};
    // The array order matches the mode codes, 0 none to 4 table. Any other mode checks optNoFlow.
    options[e.mode >= kManning && e.mode <= kTable ? e.mode : kNoFlow]->setChecked(true);
    Select(cmbFlume, e.flume);
    Select(cmbWeir, e.weir);
    SetText(txtTableFile, e.tablePath);
    Select(cmbFlowUnits, e.flowUnits);
    SetText(txtFlowTop, e.flowTop);
    SetText(txtOffset, e.offset);
    Select(cmbOffsetUnits, e.offsetUnits);
    SetText(txtDiameter, e.diameter);
    Select(cmbDiameterUnits, e.diameterUnits);
    SetText(txtSlope, e.slope);
    Select(cmbSlopeUnits, e.slopeUnits);
    SetEditText(cmbRoughness, e.roughness);
    Select(cmbVelUnits, e.velUnits);
    SetText(txtVelTop, e.velTop);
    // setChecked emits no toggled signal when the button was already checked, so the enable rule
    // is applied here as well.
    UpdateFlowControls();
}

void FlowSetupTab::SettingsToControls() {
    // Channel 1 is the level: its units must name a length.
    if (NumAnalogChannels >= 1) {
        QComboBox* level = editor_.cmbEU[0];
        // A length unit in any letter case, with blanks around it, is replaced by the list's own
        // spelling: " METERS " selects entry 2 and shows "Meters". Any other unit only raises the
        // warning, and its text stays.
        if (const auto index = LevelUnitsIndex(S(level->currentText()))) {
            level->setCurrentIndex(*index);
            SetEditText(level, LevelUnitsList()[static_cast<size_t>(*index)]);
        } else {
            ShowSetupMessage(LevelUnitsWarning(S(level->currentText())));
        }
    }
    // The conversion starts from what the controls hold now, so a code that its list does not
    // offer leaves the current entry in place.
    FlowEntries e = ReadEntries();
    FlowSettingsToEntries(gFlowSettings, FlumeList, WeirList, e);
    WriteEntries(e);
}

bool FlowSetupTab::ControlsToSettings() {
    // Always reports success; this tab never stops the transfer.
    FlowEntriesToSettings(ReadEntries(), FlumeList, WeirList, gFlowSettings);
    return true;
}

// ---- Flow table file ----

std::optional<std::string> BrowseFlowTable(frmSetup& editor, QWidget* parent,
                                           const std::function<std::optional<std::string>(const FlowTableDialog&)>& hook) {
    // A refused field keeps the focus, and no dialog opens.
    if (!editor.CommitField()) return std::nullopt;
    const FlowTableDialog d = NewFlowTableDialog();
    std::optional<std::string> chosen;
    if (hook) {
        chosen = hook(d);
    } else {
        QFileDialog dialog(parent, Q(d.title), Q(d.folder), Q(d.filter));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = S(dialog.selectedFiles().first());
    }
    // An empty path counts as Cancel.
    if (!chosen || chosen->empty()) return std::nullopt; // cancelled: nothing changes
    // The file is remembered before the path check, so the next dialog opens in its folder even if
    // the path is refused.
    platform::RememberDialogFile(platform::FileKind::FlowTable, *chosen);
    // With the program folder "/opt/app", a choice of "/opt/app/tables/a.tbl" is stored as
    // "tables/a.tbl"; a file outside that folder keeps its whole path.
    const TablePathChoice c = ChooseTablePath(*chosen, AppFolder());
    if (!c.accepted) {
        if (c.refusal) ShowSetupMessage(*c.refusal);
        return std::nullopt;
    }
    return c.path;
}

void FlowSetupTab::cmdBrowse_Click() {
    const std::optional<std::string> path = BrowseFlowTable(editor_, this, DialogHook());
    if (!path) return;
    // The field shows the path as it will be stored. Reading it with AppFolder uses the same
    // folder the path was made relative to.
    SetText(txtTableFile, *path);
    // The table is loaded at once; the main window uses it until the
    // settings are read again.
    const TableFileRead read = ReadFlowTableFile(*path, gSelectedDevice.Table, AppFolder());
    // Size is the number of points the table holds after the read (0 for none). The read result
    // adds why a file that exists was not read.
    ShowSetupMessage(TableLoadedMessage(gSelectedDevice.Table.Size(), read));
}

} // namespace flow
