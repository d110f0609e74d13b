#include "access/clients/ClientSetup.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

#include "access/clients/ClientFlow.h"
#include "builds/flow/FlowSetup.h"
#include "builds/flow/FlowSetupRules.h"
#include "builds/flow/FlowState.h"
#include "platform/TextHelpers.h"
#include "logger/windows/QtText.h"
#include "logger_app/logic/MainState.h"
#include "logger/Main.h"
#include "logger/MessageBoxRules.h"
#include "logger/config.h"
#include "logger_app/logic/SetupRules.h"
#include "logger/windows/FitText.h"
#include "logger/windows/MakeControls.h"
#include "logger_app/frmAbout.h"

namespace multi {

namespace {

std::function<std::optional<std::string>(const flow::FlowTableDialog&)>& TableDialogHook() {
    static std::function<std::optional<std::string>(const flow::FlowTableDialog&)> hook;
    return hook;
}

constexpr const char* kBadUnitText =
    "Warning: for the flow calculation to be done properly, the first analog channel\r\n"
    "unit's name must be one of Feet, Inches, Meters or cm (centimeters).\r\n\r\n"
    "You should select one of the acceptable units, or select the option \"No Flow Calculation\"\r\n"
    "on the Flow Calculation setup tab.";

} // namespace

void SetClientTableDialogHook(std::function<std::optional<std::string>(const flow::FlowTableDialog&)> hook) {
    TableDialogHook() = std::move(hook);
}

ClientFlowSetupTab::ClientFlowSetupTab(frmSetup& editor, QWidget* pageArea)
    : editor_(editor), tab_(new flow::FlowSetupTab(editor, pageArea)), context_(std::make_unique<QObject>()) {}

ClientFlowSetupTab::~ClientFlowSetupTab() = default;

void ClientFlowSetupTab::Load() {
    tab_->Load();
    frmSetup& w = editor_;
    // Every live analog column offers the 16 analog units.
    for (QComboBox* c : w.cmbEU)
        if (c) windowparts::Fill(c, flow::AnalogUnitsList());
    // The baud rate: hidden in this program, its setting still passes through.
    w.cmbBaud->setVisible(gShowBaudRate);
    w.lblBaudRate->setVisible(gShowBaudRate);
    // Channel 1's units are warned about, never refused.
    if (QComboBox* level = w.cmbEU[0]) w.AddFieldRule(level, [this] { return LevelUnitsLeft(); });
    for (QRadioButton* o : {tab_->optNoFlow, tab_->optMannings, tab_->optFlume, tab_->optWeir, tab_->optTable})
        QObject::connect(o, &QRadioButton::toggled, context_.get(), [this](bool on) {
            if (on && !filling_) UnitsWarning();
        });
    // The browse button counts the table's points without keeping the table.
    QObject::disconnect(tab_->cmdBrowse, &QPushButton::clicked, tab_, nullptr);
    QObject::connect(tab_->cmdBrowse, &QPushButton::clicked, context_.get(), [this] { cmdBrowse_Click(); });
    // Only a logger with three analog channels has the Flow Calculation tab.
    if (NumAnalogChannels != 3) {
        for (int t = w.TabStrip->count() - 1; t >= 0; --t)
            if (w.TabStrip->tabData(t).toString() == Caption()) w.TabStrip->removeTab(t);
        // A page no tab shows takes no room in the window.
        tab_->setProperty(fittext::kPage, false);
    }
}

void ClientFlowSetupTab::SettingsToControls() {
    filling_ = true;
    flow::FlowEntries e = tab_->ReadEntries();
    flow::FlowSettingsToEntries(flow::gFlowSettings, flow::FlumeList, flow::WeirList, e);
    tab_->WriteEntries(e);
    filling_ = false;
    UnitsWarning();
}

void ClientFlowSetupTab::UnitsWarning() {
    QComboBox* level = editor_.cmbEU[0];
    if (NumAnalogChannels != 3 || !level || tab_->optNoFlow->isChecked()) return;
    const std::string shown = S(level->currentText());
    if (IsLengthUnits(shown)) return;
    flow::ShowSetupMessage(flow::LevelUnitsWarning(shown));
}

bool ClientFlowSetupTab::LevelUnitsLeft() {
    QComboBox* level = editor_.cmbEU[0];
    const std::string typed = S(level->currentText());
    if (NumAnalogChannels == 3 && !tab_->optNoFlow->isChecked() && !IsLengthUnits(typed))
        flow::ShowSetupMessage({kBadUnitText, msgbox::kOkOnly | msgbox::kInformation, "Bad Unit"});
    const QString kept = Q(setup::FirstCharacters(TrimBlanks(typed), 9));
    if (level->currentText() != kept) level->setEditText(kept);
    return true;
}

void ClientFlowSetupTab::cmdBrowse_Click() {
    const std::optional<std::string> path = flow::BrowseFlowTable(editor_, tab_, TableDialogHook());
    if (!path) return;
    if (tab_->txtTableFile->text() != Q(*path)) tab_->txtTableFile->setText(Q(*path));
    // Loaded only to count its points: every logger's table stays as its
    // window loaded it until its settings are read again.
    flow::FlowTable table;
    const flow::TableFileRead read = flow::ReadFlowTableFile(*path, table, AppFolder());
    flow::ShowSetupMessage(flow::TableLoadedMessage(table.Size(), read));
}

SetupEditorBuild SetupEditorBuildOf(std::array<int, 3> version) {
    SetupEditorBuild build = flow::SetupEditorBuildOf(version);
    build.caption = QString::fromLatin1(kSetupCaption);
    build.program = kSetupProgramName;
    build.helpFile = kHelpFile;
    build.makeTab = [](frmSetup& editor, QWidget* pageArea) -> std::unique_ptr<SetupTab> {
        return std::make_unique<ClientFlowSetupTab>(editor, pageArea);
    };
    return build;
}

void RunSetupEditor(QWidget* owner, std::array<int, 3> version) { ::RunSetupEditor(owner, SetupEditorBuildOf(version)); }

void ShowAboutBox(QWidget* owner, const QString& mainCaption) {
    frmAbout about(mainCaption, owner);
    about.setWindowTitle(QStringLiteral("About Tavimo Water"));
    about.exec();
}

} // namespace multi
