// TavimoAccess's windows (offscreen, and on a virtual X display through
// WindowsOnX) against the radio emulator with two
// emulated loggers (fixed English texts, run under an English and a German
// locale): the main window disconnected and connected, its connect and
// connection set-up dialogs, the address-book wizard and edit dialog, the
// client list's selection dialog, the signal meter, the batch log, client
// windows in every layout, the setup editor on every tab, the history
// download and viewer, the About box and the longest messages. Every label,
// button, box, tab, group title and column header has room for its whole
// text in its own font, nothing overlaps, no text inside a frame runs into
// the frame's caption or sits on its top border, and every window fits a
// 1366x768 screen (TextRoom.h). The first logger is a flow logger, so that
// the Flow layout shows its flow and velocity columns.
#include <gtest/gtest.h>

#include <tuple>

#include <QApplication>
#include <QTabBar>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <span>
#include <string>

#include "access/clients/frmClient.h"
#include "access/clients/tests/ClientImage.h"
#include "access/core/AddressBook.h"
#include "access/network/ClientEntryRules.h"
#include "access/network/MainShell.h"
#include "access/network/frmClientWizard.h"
#include "access/network/frmConnect.h"
#include "access/network/frmConnectSetup.h"
#include "access/network/frmLog.h"
#include "access/network/frmMain.h"
#include "access/network/frmSelectClient.h"
#include "access/network/frmSignalLevel.h"
#include "access/network/tests/AccessState.h"
#include "access/network/tests/RadioFixture.h"
#include "builds/flow/FlowSetupRules.h"
#include "builds/flow/FlowState.h"
#include "builds/flow/windows/frmFlowGetHistoryData.h"
#include "logger/History.h"
#include "logger/StartUpNotices.h"
#include "logger/windows/CMessage.h"
#include "logger/windows/FMessage.h"
#include "logger_app/frmAbout.h"
#include "logger_app/frmHistory.h"
#include "logger_app/frmHistoryPlot.h"
#include "logger_app/frmSetup.h"
#include "platform/LocaleInfo.h"
#include "platform/SettingsStore.h"
#include "tests/support/MainWindowDriver.h"
#include "tests/support/MessageBoxTexts.h"
#include "tests/support/TextRoom.h"
#include "tests/support/WindowEvents.h"

namespace access_window_texts_test {

namespace {

using radiotest::kNorth;
using radiotest::kSouth;
using testsupport::DialogAnswer;

constexpr std::chrono::seconds kLimit{30};
bool Pump(const std::function<bool()>& done) { return testsupport::PumpUntil(done, kLimit); }
void Settle() { testsupport::PumpUntil([] { return false; }, std::chrono::milliseconds(100)); }

class AccessWindowTexts : public ::testing::TestWithParam<std::tuple<int, int>> {
protected:
    AccessWindowTexts() : net_(emu::RadioOptions{}) {
        emu::LoggerOptions north;
        north.analog = 3;
        north.pulse = 2;
        north.records = 30;
        net_.AddLogger(radiotest::RadioOf(kNorth, 200), north);
        emu::LoggerOptions south;
        south.analog = 2;
        south.pulse = 0;
        net_.AddLogger(radiotest::RadioOf(kSouth, 120), south);
    }

    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        platform::SetTickLength(std::chrono::milliseconds(5));
        platform::InjectLocale(testsupport::CheckLocale(std::get<0>(GetParam())));
        book_ = dir_.path().toStdString() + "/Pumping Stations North District.tvb";
        ASSERT_TRUE(radiotest::StartNetworkWithBook(net_, dir_.path().toStdString(), book_, {kNorth, kSouth}));
        // The first logger measures a level in feet and gives flow by
        // Manning's equation, so that its Flow layout shows the flow and
        // velocity columns with their units.
        clienttest::ImageSpec flowLogger;
        flowLogger.name = "Mill Creek Flow";
        flowLogger.units0 = "Feet";
        flowLogger.upper0 = 2;
        flowLogger.flow.FlowMode = flow::kManning;
        const clienttest::EncodedImage image = clienttest::EncodeClientImage(flowLogger, 3, 2);
        ASSERT_TRUE(image.general && image.flow);
        clienttest::StoreClientImage(image.bytes, [this](long address, std::span<const uint8_t> bytes) {
            net_.Logger(0).WriteMemory(address, bytes);
        });
        accesstest::ResetAccessState();
        w_ = std::make_unique<multi::frmMain>(mainwindow::Version{2, 0, 0});
        w_->SetClientWindowFactory([] { return multi::NewClientWindow(); });
    }

    void TearDown() override {
        if (w_ && !w_->ShutDownDone()) {
            multi::gCommBusy = false;
            w_->close();
        }
        w_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ClosePort();
        net_.Stop();
        accesstest::ResetAccessState();
        gHistoryCount = 0;
        platform::InjectLocale(std::nullopt);
        platform::SetTickLength(platform::kRealTickLength);
        gCommTimeout = 10;
    }

    QString Name(const QString& window) const {
        return QStringLiteral("TavimoAccess-%1-%2").arg(std::get<0>(GetParam()) == 7 ? QStringLiteral("de") : QStringLiteral("en"),
                                                         window);
    }

    multi::frmClient* OpenWindow(int n) {
        w_->lvwClients->setCurrentRow(n - 1);
        w_->mnuViewClient_Click();
        const multi::ClientEntry* e = multi::ClientAt(n);
        if (!e || e->WindowIndex < 0) return nullptr;
        return dynamic_cast<multi::frmClient*>(multi::ClientWindowAt(e->WindowIndex));
    }

    // The font is set before the main window is made, as the program's is.
    testsupport::ApplicationFont font_{std::get<1>(GetParam())};
    QTemporaryDir dir_;
    emu::RadioNetwork net_;
    std::string book_;
    std::unique_ptr<multi::frmMain> w_;
    MessageBoxScript boxes_;
    testsupport::TextRoomReport report_{testsupport::FontName(std::get<1>(GetParam()))};
};

TEST_P(AccessWindowTexts, EveryTextShowsWhole) {
    w_->show();
    {
        // The connect dialog at start-up with its set-up dialog, cancelled.
        DialogAnswer<multi::frmConnectSetup> setup([this](multi::frmConnectSetup& d) {
            report_.Check(&d, Name(QStringLiteral("frmConnectSetup")));
            d.cmdCancel->click();
        });
        DialogAnswer<multi::frmConnect> connect([this](multi::frmConnect& d) {
            report_.Check(&d, Name(QStringLiteral("frmConnect")));
            d.cmdSetup->click();
            d.cmdCancel->click();
        });
        w_->MDIForm_Load();
        ASSERT_TRUE(Pump([&] { return connect.Count() > 0 && !w_->HandlerRunning(); }));
    }
    Settle();
    report_.Check(w_.get(), Name(QStringLiteral("frmMain-disconnected")));
    {
        // Connected; the dialog shows the book now loaded.
        DialogAnswer<multi::frmConnect> connect([this](multi::frmConnect& d) {
            report_.Check(&d, Name(QStringLiteral("frmConnect-book")));
            d.cmdConnect->click();
        });
        w_->cmdConnect_Click();
        ASSERT_TRUE(Pump([this] { return gConnected && !w_->HandlerRunning(); }));
    }
    ASSERT_TRUE(Pump([this] { return w_->cmdConnect->text() == QStringLiteral("Disconnect"); }));
    report_.Check(w_.get(), Name(QStringLiteral("frmMain-connected")));
    {
        // Made taller, the client list still reaches down to the window's foot.
        const QSize was = w_->size();
        const int taller = was.height() + 100;
        w_->resize(was.width(), taller);
        ASSERT_TRUE(Pump([&] { return w_->height() == taller; }));
        Settle();
        const int foot = w_->lvwClients->mapTo(w_.get(), QPoint(0, w_->lvwClients->height())).y();
        EXPECT_GE(foot, taller - 8) << "list ends at " << foot << " in a window " << taller << " px high";
        report_.Check(w_.get(), Name(QStringLiteral("frmMain-taller")));
        w_->resize(was);
        ASSERT_TRUE(Pump([&] { return w_->size() == was; }));
    }

    // The address-book wizard's two pages, then the edit dialog.
    {
        DialogAnswer<multi::frmAddClient1> page1([this](multi::frmAddClient1& d) {
            report_.Check(&d, Name(QStringLiteral("frmAddClient1")));
            d.txtClientRadioName->setText(QStringLiteral("East Weir"));
            d.cmdNext->click();
        });
        DialogAnswer<multi::frmAddClient2> page2([this](multi::frmAddClient2& d) {
            report_.Check(&d, Name(QStringLiteral("frmAddClient2")));
            d.cmdCancel->click();
        });
        w_->mnuAddClient_Click();
        EXPECT_EQ(page2.Count(), 1);
    }
    {
        w_->lvwClients->setCurrentRow(0);
        DialogAnswer<multi::frmEditClient> edit([this](multi::frmEditClient& d) {
            report_.Check(&d, Name(QStringLiteral("frmEditClient")));
            d.cmdCancel->click();
        });
        w_->mnuEditClient_Click();
        EXPECT_EQ(edit.Count(), 1);
    }
    {
        DialogAnswer<multi::frmSelectClient> select([this](multi::frmSelectClient& d) {
            report_.Check(&d, Name(QStringLiteral("frmSelectClient")));
            d.close();
        });
        w_->lvwClients->setCurrentRow(-1);
        w_->lvwClients->clearSelection();
        w_->ChooseClient();
        EXPECT_EQ(select.Count(), 1);
    }

    // Client windows: the first in every layout after a sample.
    multi::frmClient* north = OpenWindow(1);
    ASSERT_NE(north, nullptr);
    multi::frmClient* south = OpenWindow(2);
    ASSERT_NE(south, nullptr);
    w_->mdiArea->setActiveSubWindow(w_->SubWindowOf(north));
    ASSERT_TRUE(Pump([north] { return north->Active; }));
    w_->cmdGetSettings_Click();
    ASSERT_TRUE(testsupport::WaitFor("the command to end", [this] { return !w_->HandlerRunning(); }));
    Settle();
    const std::pair<const char*, void (multi::frmClient::*)()> layouts[] = {
        {"Small", &multi::frmClient::cmdSmall_Click}, {"Medium", &multi::frmClient::cmdMedium_Click},
        {"Wide", &multi::frmClient::cmdWide_Click},   {"Meter", &multi::frmClient::cmdMeter_Click},
        {"Flow", &multi::frmClient::cmdFlow_Click}};
    for (const auto& [name, click] : layouts) {
        (north->*click)();
        Settle();
        if (QLatin1String(name) == QLatin1String("Flow")) {
            // A flow logger's columns: flow and velocity with their units.
            EXPECT_EQ(north->Mode, multi::kModeFlow);
            EXPECT_EQ(north->fraMeter[3]->title(), QStringLiteral("Flow"));
            EXPECT_FALSE(north->lblUnits[3]->text().isEmpty()) << "flow column without its units";
            EXPECT_EQ(north->lblUnits[4]->text(), QStringLiteral("FPS"));
            EXPECT_FALSE(north->lblValue[3]->text().isEmpty()) << "flow column without a value";
        }
        report_.CheckWithOneFont(north, Name(QStringLiteral("frmClient-%1").arg(QLatin1String(name))));
        report_.Check(w_.get(), Name(QStringLiteral("frmMain-client-%1").arg(QLatin1String(name))));
    }
    north->cmdMedium_Click();

    // The signal meter.
    {
        DialogAnswer<multi::frmSignalLevel> meter([this](multi::frmSignalLevel& d) {
            testsupport::PumpUntil([] { return false; }, std::chrono::milliseconds(200));
            report_.Check(&d, Name(QStringLiteral("frmSignalLevel")));
            d.cmdExit->click();
        });
        w_->cmdSignalLevel_Click();
        EXPECT_EQ(meter.Count(), 1);
    }
    // The setup editor of the active logger on every tab.
    {
        DialogAnswer<frmSetup> editor([this](frmSetup& d) {
            for (int i = 0; i < d.TabStrip->count(); ++i) {
                d.TabStrip->setCurrentIndex(i);
                d.TabStrip_Click();
                report_.CheckWithOneFont(&d, Name(QStringLiteral("frmSetup-tab%1").arg(i)));
                const testsupport::WidestEntriesChosen widest(&d);
                report_.Check(&d, Name(QStringLiteral("frmSetup-tab%1-widest").arg(i)));
            }
            // Leave without saving to a file or programming the logger.
            MessageBoxScript leave;
            leave.Answer(msgbox::kNo).Answer(msgbox::kNo);
            d.cmdCancel_Click();
        });
        w_->mdiArea->setActiveSubWindow(w_->SubWindowOf(north));
        w_->cmdSetup_Click();
        ASSERT_TRUE(testsupport::WaitFor("the command to end", [this] { return !w_->HandlerRunning(); }));
        EXPECT_EQ(editor.Count(), 1);
    }
    // The history download and viewer.
    {
        DialogAnswer<frmGetHistoryData> download([this](frmGetHistoryData& d) {
            report_.Check(&d, Name(QStringLiteral("frmGetHistoryData")));
            auto* poll = new QTimer(&d);
            QObject::connect(poll, &QTimer::timeout, &d, [&d] {
                if (d.Download().End() == DownloadEnd::None || !d.cmdOkay->isEnabled()) return;
                d.cmdOkay->click();
            });
            poll->start(2);
        });
        // The chart of the list, from the viewer's Plot button.
        DialogAnswer<frmHistoryPlot> chart([this](frmHistoryPlot& c) {
            report_.Check(&c, Name(QStringLiteral("frmHistoryPlot")));
            c.cmdClose->click();
        });
        DialogAnswer<frmHistory> viewer([this](frmHistory& v) {
            report_.Check(&v, Name(QStringLiteral("frmHistory")));
            v.cmdPlot->click();
            v.cmdOK->click();
        });
        w_->mdiArea->setActiveSubWindow(w_->SubWindowOf(north));
        w_->cmdGetHistory_Click();
        ASSERT_TRUE(testsupport::WaitFor("the command to end", [this] { return !w_->HandlerRunning(); }));
        EXPECT_EQ(viewer.Count(), 1);
        EXPECT_EQ(chart.Count(), 1);
    }
    // The batch log of a For All run.
    w_->mnuGetSettingsFACW_Click();
    ASSERT_TRUE(testsupport::WaitFor("the command to end", [this] { return !w_->HandlerRunning(); }));
    ASSERT_NE(w_->BatchLogWindow(), nullptr);
    report_.Check(w_.get(), Name(QStringLiteral("frmMain-batch")));
    {
        DialogAnswer<frmAbout> about([this](frmAbout& a) {
            report_.Check(&a, Name(QStringLiteral("frmAbout")));
            a.close();
        });
        w_->mnuAbout->trigger();
        EXPECT_EQ(about.Count(), 1);
    }
    // The program's own messages, the longest first.
    const char* messages[][2] = {{multi::kConnectionRequiredText, multi::kConnectionRequiredTitle},
                                 {multi::kBookChangedText, multi::kBookChangedTitle},
                                 {multi::kBookNotFoundText, multi::kBookNotFoundTitle}};
    for (const auto& [text, title] : messages)
        testsupport::CheckMessage(report_, Name(QStringLiteral("message-%1").arg(QLatin1String(title))), text, title,
                                  {msgbox::kOkCancel | msgbox::kInformation, msgbox::kOkOnly});
    // Files that are there but were not read: the lines of a device list,
    // a table saved as UTF-16, the address book.
    const std::string folder = "/home/operator/.local/share/tavimo";
    const flow::TableFileRead utf16{flow::TableFileError::Utf16, folder + "/parshall-12in.tbl", ""};
    const std::vector<flow::SkippedLine> lines{
        {2, "[P12] \"Parshall 12 in\" F \"parshall-12in.tbl\"",
         "the table file " + utf16.path + " was not read: " + utf16.Reason()},
        {5, "[P9] \"Parshall 9 in\" E 0 1.53", "fewer than three numbers after E"},
        {7, "[CREEK] \"Creek\" F \"creek.tbl\"",
         "the table file " + folder + "/creek.tbl was not read: there is no such file"}};
    flow::FlowSettings flume;
    flume.FlumeTag = "P12";
    flume.TablePath = "parshall-12in.tbl";
    struct Box {
        std::string title, text;
        long style;
    };
    const auto list = *flow::DeviceListProblemText(flow::DeviceListKind::Flumes, folder + "/flumes.lst",
                                                   platform::FileReadError::None, lines);
    // The most lines the box shows, each with a table file, and the rest
    // counted.
    std::vector<flow::SkippedLine> many;
    for (int n = 1; n <= 12; ++n) many.push_back({n, lines[0].text, lines[0].reason});
    const auto longest = *flow::DeviceListProblemText(flow::DeviceListKind::Weirs, folder + "/weirs.lst",
                                                      platform::FileReadError::None, many);
    const auto notFound = flow::DeviceProblemText(flow::DeviceProblem::FlumeNotFound, flume, utf16);
    const auto noTable = flow::DeviceProblemText(flow::DeviceProblem::TableMissingOrEmpty, flume, utf16);
    const flow::SetupMessage browsed = flow::TableLoadedMessage(0, utf16);
    const Box boxes[] = {
        {list.title, list.text, list.Style()},
        {longest.title + " (longest)", longest.text, longest.Style()},
        {notFound.title, notFound.text, notFound.Style()},
        {noTable.title, noTable.text, noTable.Style()},
        {browsed.title, browsed.text, browsed.style},
        {multi::kBookNotReadTitle, multi::BookInUseNotReadText(folder + "/Stations.tvb", multi::BookError::Utf16),
         msgbox::kOkOnly | msgbox::kExclamation},
    };
    for (const Box& box : boxes)
        testsupport::CheckMessage(report_, Name(QStringLiteral("message-%1").arg(QString::fromStdString(box.title))),
                                  box.text, box.title, {box.style});

    // The boxes about the program's own files, with paths as long as a
    // user's may be.
    const std::string configFolder = "/home/operator-with-a-long-name/.config/tavimo";
    const std::string file = configFolder + "/Tavimo Access.ini";
    const FileNotice notices[] = {
        HomeNotUsedNotice({"/home/operator-with-a-long-name/missing", "it does not exist"}, configFolder),
        SettingsNotReadNotice({file, "it is not in the form of a settings file", file + ".bad", ""}),
        SettingsNotKeptNotice({"/home/operator-with-a-long-name/.config", "Permission denied"}),
        SettingsNotSavedNotice(multi::kAccessSettingsApp, "No space left on device"),
        PortListNotSavedNotice(configFolder + "/comports", "Disk quota exceeded"),
    };
    for (const FileNotice& n : notices)
        testsupport::CheckMessage(report_, Name(QStringLiteral("message-%1").arg(QString::fromStdString(n.title))),
                                  n.text, n.title, {msgbox::kOkOnly | msgbox::kExclamation});

    EXPECT_GE(report_.Windows(), 20);
    EXPECT_TRUE(report_.Clips().empty()) << report_.Clips().size() << " texts cut:\n" << report_.Text();
}

INSTANTIATE_TEST_SUITE_P(Locales, AccessWindowTexts, ::testing::Combine(::testing::Values(9, 7), ::testing::ValuesIn(testsupport::kCheckFontSizes)),
                         [](const auto& info) { return testsupport::CheckCaseName("Locale", info.param); });

} // namespace

}  // namespace access_window_texts_test
