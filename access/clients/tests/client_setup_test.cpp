// The multi-logger program's setup editor offscreen against the radio
// emulator with two emulated loggers: it edits the logger whose record the
// Setup command copied into the shared settings and programs that logger
// only; the Flow Calculation tab of a three-channel logger, the analog unit
// lists, the warnings about channel 1's units, the hidden baud rates and
// the browse button that leaves every logger's flow table alone; the About
// box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <fstream>

#include "access/clients/ClientSetup.h"
#include "access/clients/tests/ClientFixture.h"
#include "logger/Localize.h"
#include "logger/windows/CMessage.h"
#include "logger/windows/QtText.h"
#include "logger_app/logic/MainState.h"
#include "logger_app/logic/UserSettings.h"
#include "logger_app/frmAbout.h"
#include "tests/support/MainWindowDriver.h"

namespace client_setup_test {

using namespace multi;
using namespace clienttest;

namespace {

void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

QWidget* Typed(QWidget* field) {
    if (auto* c = qobject_cast<QComboBox*>(field); c && c->lineEdit()) return c->lineEdit();
    return field;
}

// Puts the focus into a field, types over its text and tabs out.
void TypeAndTab(QWidget* field, const QString& text) {
    field->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    QWidget* target = Typed(field);
    Key(target, Qt::Key_A, Qt::ControlModifier);
    Key(target, Qt::Key_Delete);
    for (QChar c : text) Key(target, 0, Qt::NoModifier, QString(c));
    Key(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
    QApplication::processEvents();
}

bool HasFocus(QWidget* field) {
    QWidget* f = QApplication::focusWidget();
    return f == field || f == Typed(field);
}

std::vector<std::string> Titles(const MessageBoxScript& script) {
    std::vector<std::string> out;
    for (const auto& a : script.Asked()) out.push_back(a.title);
    return out;
}

class ClientSetupTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        Language = 9;
        gShowBaudRate = false;
        gErrorTrapping = true;
        gSampleContinuously = false;
        gConnected = true;
        LastFile = {"", "", "", ""};
        LastFilePath.clear();
    }
    void TearDown() override {
        editor_.reset();
        SetClientTableDialogHook({});
        gBusy = false;
        gShowBaudRate = true;
        ClientFixture::TearDown();
    }

    // The Setup command up to the editor: the logger selected, its settings
    // read into its window and copied into the shared settings, gBusy held.
    frmSetup& OpenEditor(frmClient& w) {
        EXPECT_TRUE(SelectClient(gClients[static_cast<size_t>(w.ClientIndex - 1)]));
        EXPECT_TRUE(w.GetSettings());
        w.ClientSetSharedState();
        gBusy = true;
        editor_ = std::make_unique<frmSetup>(SetupEditorBuildOf({2, 0, 0}));
        editor_->show();
        editor_->activateWindow();
        QApplication::processEvents();
        return *editor_;
    }
    ClientFlowSetupTab& Tab() { return *dynamic_cast<ClientFlowSetupTab*>(editor_->BuildTab()); }
    void ShowTab(int t) {
        editor_->TabStrip->setCurrentIndex(t);
        QApplication::processEvents();
    }

    std::unique_ptr<frmSetup> editor_;
};

TEST_F(ClientSetupTest, ProgramsOnlyTheEditedLogger) {
    frmClient* north = Open(1);
    frmClient* south = Open(2);
    ASSERT_TRUE(ReadSettingsOf(*south));
    const std::vector<uint8_t> southBefore = Held(Logger(1));

    MessageBoxScript script;
    frmSetup& w = OpenEditor(*north);
    EXPECT_FALSE(gBusy);
    EXPECT_TRUE(script.Asked().empty()) << script.Asked()[0].prompt;
    EXPECT_EQ(S(w.windowTitle()), "Tavimo Logger Setup");
    EXPECT_EQ(S(w.txtName->text()), "North Weir");

    TypeAndTab(w.txtName, QStringLiteral("North Renamed"));
    script.Answer(msgbox::kYes); // "Are you sure you want to program settings into logger memory?"
    w.cmdOK->click();
    ASSERT_EQ(Titles(script), std::vector<std::string>{"Program Settings"});
    EXPECT_FALSE(gBusy);

    // The north logger holds the edit; the south logger is untouched.
    EXPECT_EQ(Held(Logger(1)), southBefore);
    const std::vector<uint8_t> north_image = Held(Logger(0));
    EXPECT_EQ(std::string(north_image.begin(), north_image.begin() + 13), "North Renamed");

    // Leaving: the file check asks (the edit was not saved to a file).
    script.Answer(msgbox::kNo);
    w.cmdCancel->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(gBusy);

    // The Setup command reads the settings again: only the north window's
    // record follows; nothing was copied back from the shared settings.
    ASSERT_TRUE(north->GetSettings());
    gBusy = false;
    EXPECT_EQ(north->Record().LoggerName, "North Renamed");
    EXPECT_EQ(north->lblLoggerName->text(), "North Renamed");
    EXPECT_EQ(south->Record().LoggerName, "South Pipe");
}

TEST_F(ClientSetupTest, FlowTabOnlyForThreeChannelLoggers) {
    frmClient* south = Open(2);
    frmSetup& w2 = OpenEditor(*south);
    EXPECT_EQ(w2.TabStrip->count(), 3);
    for (int t = 0; t < w2.TabStrip->count(); ++t) EXPECT_NE(S(w2.TabStrip->tabText(t)), "Flow Calculation");
    EXPECT_EQ(w2.cmbEU[1]->count(), 16); // the supply channel too
    EXPECT_TRUE(w2.cmbBaud->isHidden());
    EXPECT_TRUE(w2.lblBaudRate->isHidden());
    // Leaving unchanged asks nothing, although the flow tab's controls were
    // filled and read back.
    MessageBoxScript script;
    w2.cmdCancel->click();
    EXPECT_TRUE(script.Asked().empty());
    editor_.reset();

    frmClient* north = Open(1);
    frmSetup& w = OpenEditor(*north);
    ASSERT_EQ(w.TabStrip->count(), 4);
    EXPECT_EQ(S(w.TabStrip->tabText(3)), "Flow Calculation");
    EXPECT_EQ(w.cmbEU[0]->count(), 16);
    EXPECT_EQ(w.cmbEU[2]->count(), 16);
    EXPECT_EQ(S(w.cmbEU[0]->currentText()), "Feet");
    EXPECT_TRUE(w.cmbBaud->isHidden());
    EXPECT_TRUE(Tab().Tab()->optMannings->isChecked());
}

TEST_F(ClientSetupTest, ChannelOneUnitsAreWarnedAboutNeverRefused) {
    frmClient* north = Open(1);
    frmSetup& w = OpenEditor(*north);
    ShowTab(0);
    MessageBoxScript script;
    script.Answer(msgbox::kOk);
    TypeAndTab(w.cmbEU[0], QStringLiteral("ft"));
    ASSERT_EQ(Titles(script), std::vector<std::string>{"Bad Unit"});
    EXPECT_EQ(script.Asked()[0].style, msgbox::kInformation);
    EXPECT_FALSE(HasFocus(w.cmbEU[0])); // the field may be left
    EXPECT_EQ(S(w.cmbEU[0]->currentText()), "ft");

    TypeAndTab(w.cmbEU[0], QStringLiteral("FEET "));
    EXPECT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(S(w.cmbEU[0]->currentText()), "FEET");

    TypeAndTab(w.cmbEU[1], QStringLiteral("abcdefghijkl"));
    EXPECT_EQ(S(w.cmbEU[1]->currentText()), "abcdefghi");

    // Selecting a flow method while channel 1 shows "%": "Bad Units" naming it.
    ShowTab(3);
    flow::FlowSetupTab& t = *Tab().Tab();
    w.cmbEU[0]->setEditText(QStringLiteral("%"));
    t.optNoFlow->setChecked(true);
    EXPECT_EQ(script.Asked().size(), 1u);
    script.Answer(msgbox::kOk);
    t.optFlume->setChecked(true);
    ASSERT_EQ(script.Asked().size(), 2u);
    EXPECT_EQ(script.Asked()[1].title, "Bad Units");
    EXPECT_NE(script.Asked()[1].prompt.find("The current unit's name (%) is not supported."), std::string::npos);

    // With no flow calculation, no warning on leaving channel 1.
    t.optNoFlow->setChecked(true);
    ShowTab(0);
    TypeAndTab(w.cmbEU[0], QStringLiteral("ft"));
    EXPECT_EQ(script.Asked().size(), 2u);
}

TEST_F(ClientSetupTest, BrowsingATableLeavesEveryWindowsTableAlone) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath(QStringLiteral("big.tbl")).toStdString();
    {
        std::ofstream f(path, std::ios::binary);
        for (int i = 0; i < 250; ++i) f << i << " " << i * 2 << "\r\n";
    }
    north_.flow.FlowMode = flow::kTable;
    north_.flow.TablePath = dir.filePath(QStringLiteral("small.tbl")).toStdString();
    std::ofstream(north_.flow.TablePath, std::ios::binary) << "0 0\r\n10 100\r\n";
    Store(Logger(0), MakeImage(north_, 3, 1));
    frmClient* north = Open(1);
    frmSetup& w = OpenEditor(*north);
    ASSERT_EQ(north->Record().Device.Table.Size(), 2);

    SetClientTableDialogHook([&](const flow::FlowTableDialog&) { return std::optional<std::string>(path); });
    ShowTab(3);
    MessageBoxScript script;
    script.Answer(msgbox::kOk);
    Tab().Tab()->cmdBrowse->click();
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].prompt, "The selected table file has 250 entries.");
    EXPECT_EQ(S(Tab().Tab()->txtTableFile->text()), path);
    EXPECT_EQ(north->Record().Device.Table.Size(), 2);
    double v = 0;
    EXPECT_DOUBLE_EQ(north->CalculateFlow(5, v), 50);
    (void)w;
}

TEST_F(ClientSetupTest, InitializeGivesThisProgramsDefaults) {
    frmClient* north = Open(1);
    frmSetup& w = OpenEditor(*north);
    FixedBaudRate = 4;
    MessageBoxScript script;
    script.Answer(msgbox::kYes);
    w.mnuInitialize->trigger();
    EXPECT_EQ(S(w.cmbEU[0]->currentText()), "%");
    EXPECT_EQ(S(w.cmbEU[2]->currentText()), "Volts");
    EXPECT_TRUE(Tab().Tab()->optNoFlow->isChecked());
    EXPECT_EQ(Titles(script), std::vector<std::string>{"Initialize to Default Values"});
}

TEST_F(ClientSetupTest, AboutBox) {
    testsupport::DialogAnswer<frmAbout> about([](frmAbout& a) {
        EXPECT_EQ(a.windowTitle(), "About Tavimo Water");
        EXPECT_EQ(a.lblVersion->text(), "Tavimo Access - v2.0.0");
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&a, &esc);
    });
    ShowAboutBox(nullptr, QStringLiteral("Tavimo Access - v2.0.0"));
    EXPECT_EQ(about.Count(), 1);
}

} // namespace

}  // namespace client_setup_test
