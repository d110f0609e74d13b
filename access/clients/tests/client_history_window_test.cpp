// The history of one remote logger offscreen against the radio emulator with
// two emulated loggers: the download from the selected logger into gHistory,
// the viewer with the flow its window computes, and the export (golden file
// in golden/) with the flow parameters, the logger's name in the default
// file name and the folder of the last export.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "access/clients/ClientHistory.h"
#include "access/clients/ClientHistoryWindows.h"
#include "access/clients/tests/ClientFixture.h"
#include "builds/flow/windows/frmFlowGetHistoryData.h"
#include "logger/History.h"
#include "logger/windows/CMessage.h"
#include "logger_app/frmHistory.h"
#include "tests/support/HistoryChartCheck.h"
#include "tests/support/HistoryRecords.h"
#include "tests/support/MainWindowDriver.h"

namespace client_history_window_test {

using namespace multi;
using namespace clienttest;

namespace {

const std::filesystem::path kGoldenDir = std::filesystem::path(__FILE__).parent_path() / "golden";

std::string ReadFile(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

// Okay once the download has ended (a short history may have ended before
// the dialog is first seen).
class DownloadOkay : public testsupport::DialogAnswer<flow::frmFlowGetHistoryData> {
public:
    DownloadOkay()
        : DialogAnswer<flow::frmFlowGetHistoryData>([](flow::frmFlowGetHistoryData& d) {
              auto* poll = new QTimer(&d);
              QObject::connect(poll, &QTimer::timeout, &d, [&d] {
                  if (d.Download().End() == DownloadEnd::None || !d.cmdOkay->isEnabled()) return;
                  d.cmdOkay->click();
              });
              poll->start(2);
          }) {}
};

class ClientHistoryWindowTest : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        ASSERT_TRUE(dir_.isValid());
        ASSERT_EQ(Logger(0).GenerateHistory(30), 30);
        ASSERT_EQ(Logger(1).GenerateHistory(7), 7);
        // Channel 1 fills the north logger's 1 ft pipe part way.
        north_.rawUpper0 = 20000;
        north_.upper0 = 2;
        north_.decimals0 = 3;
        Store(Logger(0), MakeImage(north_, 3, 1));
        Store(Logger(1), MakeImage(south_, 2, 0));
        gLastExportFolder.clear();
        CSVDateTimeSingleColumn.clear();
        gConnected = true;
    }
    void TearDown() override {
        SetExportDialogHook({});
        CSVDateTimeSingleColumn.clear();
        gHistoryCount = 0;
        ClientFixture::TearDown();
    }

    // The Get History command up to the viewer, on the window's logger;
    // beforePages runs after the status read, before the first page request.
    bool Download(frmClient& w, const std::function<void()>& beforePages = {}) {
        if (!SelectClient(gClients[static_cast<size_t>(w.ClientIndex - 1)])) return false;
        if (!w.GetStatus()) return false;
        w.ClientSetSharedState();
        if (beforePages) beforePages();
        gHistoryCount = 0;
        DownloadOkay okay;
        return RunHistoryDownload(nullptr, w.NumSamples());
    }

    QTemporaryDir dir_;
};

TEST_F(ClientHistoryWindowTest, DownloadFromOneLoggerAndExport) {
    frmClient* north = Open(1);
    frmClient* south = Open(2);
    ASSERT_TRUE(ReadSettingsOf(*north));
    ASSERT_TRUE(ReadSettingsOf(*south)); // the radio now points at the other logger
    EXPECT_EQ(south->Record().LoggerName, "South Pipe");

    ASSERT_TRUE(Download(*north));
    ASSERT_EQ(gHistoryCount, 30);
    EXPECT_EQ(gHistory[0].Value[0], Logger(0).Record(0)[4] + 256 * Logger(0).Record(0)[5]);

    MessageBoxScript script;
    std::unique_ptr<frmHistory> viewer = OpenHistoryViewer(nullptr, SlotOf(north));
    EXPECT_TRUE(script.Asked().empty());
    EXPECT_EQ(viewer->windowTitle(), "Historical Data Viewer");
    EXPECT_EQ(viewer->cmdOptions->text(), "&Options");
    EXPECT_EQ(viewer->lblLoggerName->text(), "North Weir");
    EXPECT_EQ(viewer->lblNumRecords->text(), "30");
    HistoryListModel& m = *viewer->Model();
    ASSERT_EQ(m.DataColumns().size(), 6u);
    EXPECT_EQ(m.DataColumns()[4].header, "Flow (CFS)");
    EXPECT_EQ(m.DataColumns()[5].header, "Vel (FPS)");
    // The flow of a record is the north window's, from its record.
    double vel = 0;
    const double level = ScaleClientChannel(north->Record(), 0, gHistory[3].Value[0]);
    const double flow = north->CalculateFlow(level, vel);
    EXPECT_GT(level, 0.5);
    EXPECT_LT(level, 1);
    EXPECT_EQ(m.CellTexts(3)[4], FormatValue(flow, 3));
    EXPECT_EQ(m.CellTexts(3)[5], FormatValue(vel, 3));
    // The chart plots those cells, flow and velocity too.
    EXPECT_EQ(testsupport::ExpectPlotShowsTheList(*viewer), 6u);

    // The export: the default name after the logger, in the program folder.
    std::vector<std::pair<std::string, std::string>> dialogs;
    const std::string path = dir_.filePath(QStringLiteral("north.csv")).toStdString();
    SetExportDialogHook([&](const QString& folder, const QString& name) {
        dialogs.emplace_back(folder.toStdString(), name.toStdString());
        return QString::fromStdString(path);
    });
    viewer->ExportStampSource = [] { return ExportStamp{"12/10/2026", "2:05:00 PM"}; };
    viewer->cmdSave_Click();
    ASSERT_EQ(viewer->LastExportResult(), CsvResult::Ok);
    ASSERT_EQ(dialogs.size(), 1u);
    // At home, never in the program's folder.
    EXPECT_EQ(dialogs[0].first, QDir::homePath().toStdString());
    EXPECT_EQ(dialogs[0].second.rfind("North Weir 20", 0), 0u) << dialogs[0].second;
    EXPECT_EQ(dialogs[0].second.size(), std::string("North Weir 20261210-1405.csv").size());
    const std::string written = ReadFile(path);
    const auto golden = kGoldenDir / "client_history.csv";
    if (std::getenv("TAVIMO_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << written;
    EXPECT_EQ(written, ReadFile(golden.string()));

    // The next export opens in the folder of the first; one date-and-time
    // column when the options say so.
    CSVDateTimeSingleColumn = "Yes";
    viewer->cmdSave_Click();
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[1].first, dir_.path().toStdString());
    const std::string single = ReadFile(path);
    const size_t line2 = single.find("\r\n") + 2;
    EXPECT_EQ(single.substr(line2, 11), "Date Time, ");
    EXPECT_NE(single.find("\r\n03/01/24 08:00:00, "), std::string::npos);

    // The south logger's record and its window are as they were.
    EXPECT_EQ(south->Record().LoggerName, "South Pipe");
    EXPECT_EQ(south->Record().RecordCount, 7);
}

TEST_F(ClientHistoryWindowTest, ALostRequestAcknowledgementOrReplyGivesEveryRecordOnce) {
    // Lost at the logger or on the air: a request that never arrives, an
    // answer that never comes back, a page cut short. Every record of the
    // north logger arrives once, in order.
    ASSERT_EQ(Logger(0).GenerateHistory(200), 200);
    frmClient* north = Open(1);
    ASSERT_TRUE(ReadSettingsOf(*north));
    // Only the injected faults fail, not a slow reply: a page that came
    // after its wait would be taken for the reply to the next request.
    gCommTimeout = 100;
    struct Case {
        const char* fault;
        bool radio; // a fault of the air link, else of the logger
    };
    const Case cases[] = {
        // The pages are read by address: the faults hit the third read.
        {"noack@08#3", false},   // the logger never takes the request
        {"lostack@08#3", false}, // it sends the page, its acknowledgement is lost
        {"badcrc@08#3", false},  // it sends a damaged page
        {"silent@c1#3", true},   // the request is lost on the air
        {"drop=0@c1#3", true},   // the whole answer is lost on the air
        {"drop=100@c1#3", true}, // the page is cut short on the air
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Logger(0).ClearFaults();
        Radio().ClearFaults();
        ASSERT_TRUE(Download(*north, [&] {
            if (c.radio) RadioFault(c.fault);
            else LoggerFault(0, c.fault);
        }));
        EXPECT_TRUE(testsupport::HistoryHoldsLoggerRecords(Logger(0), 4));
    }
}

TEST_F(ClientHistoryWindowTest, ChannelOneWithoutALengthHasNoFlowColumn) {
    north_.units0 = "ft";
    Store(Logger(0), MakeImage(north_, 3, 1));
    frmClient* north = Open(1);
    MessageBoxScript script;
    script.Answer(msgbox::kOk);
    ASSERT_TRUE(ReadSettingsOf(*north));
    ASSERT_TRUE(Download(*north));

    script.Answer(msgbox::kOk);
    std::unique_ptr<frmHistory> viewer = OpenHistoryViewer(nullptr, SlotOf(north));
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].title, "Bad Units");
    EXPECT_EQ(script.Asked()[0].style, msgbox::kInformation);
    EXPECT_NE(script.Asked()[0].prompt.find("(ft)"), std::string::npos);
    EXPECT_EQ(viewer->Model()->DataColumns().size(), 4u);

    const std::string path = dir_.filePath(QStringLiteral("ft.csv")).toStdString();
    SetExportDialogHook([&](const QString&, const QString&) { return QString::fromStdString(path); });
    viewer->ExportStampSource = [] { return ExportStamp{"12/10/2026", "2:05:00 PM"}; };
    viewer->cmdSave_Click();
    const std::string written = ReadFile(path);
    EXPECT_EQ(written.substr(0, written.find("\r\n")), "North Weir,12/10/2026,2:05:00 PM");
}

TEST_F(ClientHistoryWindowTest, CancelledExportKeepsTheFolder) {
    frmClient* north = Open(1);
    ASSERT_TRUE(ReadSettingsOf(*north));
    ASSERT_TRUE(Download(*north));
    std::unique_ptr<frmHistory> viewer = OpenHistoryViewer(nullptr, SlotOf(north));
    SetExportDialogHook([](const QString&, const QString&) { return QString(); });
    viewer->cmdSave_Click();
    EXPECT_TRUE(viewer->LastExportCancelled());
    EXPECT_EQ(gLastExportFolder, QDir::homePath().toStdString());
}

} // namespace

}  // namespace client_history_window_test
