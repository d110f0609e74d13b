// The history windows: the download dialog against the logger emulator, the
// viewer's Pack and Save to File, and the options dialog.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <sys/stat.h>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "emulators/lib/LoggerEmulator.h"
#include "logger/Comm.h"
#include "logger/History.h"
#include "logger/Localize.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "logger/windows/CMessage.h"
#include "logger_app/frmGetHistoryData.h"
#include "logger_app/frmHistory.h"
#include "logger_app/frmHistoryOptions.h"
#include "platform/LocaleInfo.h"
#include "platform/Ticks.h"
#include "tests/support/EmulatedLoggerTest.h"
#include "tests/support/HistoryRecords.h"

namespace history_windows_test {

namespace {

using namespace std::chrono_literals;

constexpr int kPort = 44;

// Runs action once check holds, looking every few milliseconds while a
// modal window runs its event loop.
void When(std::function<bool()> check, std::function<void()> action) {
    auto* timer = new QTimer;
    timer->setInterval(2);
    QObject::connect(timer, &QTimer::timeout, [timer, check = std::move(check), action = std::move(action)] {
        if (!check()) return;
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

std::string Text(const QLabel* l) { return l->text().toStdString(); }

class DownloadWindowTest : public testsupport::EmulatedLoggerTest {
protected:
    static void SetUpTestSuite() { platform::SetTickLength(5ms); }
    static void TearDownTestSuite() { platform::SetTickLength(platform::kRealTickLength); }

    void Connect(int analog, int pulse, long records, const std::string& faults = "", int baud = 0) {
        emu::LoggerOptions options;
        options.baud = baud;
        options.analog = analog;
        options.pulse = pulse;
        options.records = records;
        StartLogger(options);
        if (!HasFatalFailure()) ConnectLogger(kPort, faults);
    }
    void SetUp() override {
        EmulatedLoggerTest::SetUp();
        savedLanguage_ = Language;
        Language = 9;
    }
    void TearDown() override {
        EmulatedLoggerTest::TearDown();
        Language = savedLanguage_;
    }

    // Shows the dialog as the Get History Data command does.
    void Run(frmGetHistoryData& dlg) {
        dlg.RecordCount = gRecordCount;
        dlg.cmdOkay->setEnabled(false);
        dlg.cmdCancel->setEnabled(true);
        dlg.lblGetHistoryData->clear();
        dlg.exec();
    }

    int savedLanguage_ = 9;
};

TEST_F(DownloadWindowTest, CompletionWaitsForOkay) {
    Connect(3, 1, 250);
    frmGetHistoryData dlg;
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Get History Data");
    EXPECT_EQ(dlg.Tag().toStdString(), "Starting");
    MessageBoxScript script;
    std::string completionText;
    bool okayEnabled = false, stopEnabled = true;
    int progressAtCompletion = -1;
    QObject::connect(&dlg, &frmGetHistoryData::completed, [&] {
        completionText = Text(dlg.lblGetHistoryData);
        progressAtCompletion = dlg.ProgressBar1->value();
        okayEnabled = dlg.cmdOkay->isEnabled();
        stopEnabled = dlg.cmdCancel->isEnabled();
        EXPECT_EQ(dlg.Tag().toStdString(), "Running");
        QTimer::singleShot(0, dlg.cmdOkay, &QPushButton::click);
    });
    Run(dlg);
    EXPECT_EQ(completionText, "Upload complete: 250 records uploaded.");
    EXPECT_TRUE(okayEnabled);
    EXPECT_FALSE(stopEnabled);
    EXPECT_EQ(dlg.Tag().toStdString(), "Okay");
    EXPECT_TRUE(dlg.ShowViewer());
    EXPECT_EQ(gHistoryCount, 250);
    EXPECT_EQ(dlg.ProgressBar1->value(), 250);
    EXPECT_EQ(dlg.ProgressBar1->maximum(), 250);
    // The last page shows with the completion texts, and no count shown
    // later replaces them.
    EXPECT_EQ(progressAtCompletion, 250);
    EXPECT_EQ(Text(dlg.lblGetHistoryData), completionText);
    EXPECT_TRUE(script.Asked().empty());
    EXPECT_TRUE(dlg.isHidden());
}

// The bar and count show every stored page once, from the event queue,
// however fast the pages come.
TEST_F(DownloadWindowTest, ProgressShowsEveryStoredPageOnce) {
    struct Case {
        const char* what;
        long records;
        int baud; // 0: as fast as the pseudo-terminal
    } cases[] = {
        {"100 pages as fast as they come", 2000, 0},
        {"4 pages a quarter second apart", 80, 9600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Connect(3, 1, c.records, "", c.baud);
        frmGetHistoryData dlg;
        std::vector<int> shown;
        std::vector<std::string> counts;
        QObject::connect(dlg.ProgressBar1, &QProgressBar::valueChanged, [&](int v) {
            if (v == 0) return;
            shown.push_back(v);
            counts.push_back(Text(dlg.lblGetHistoryData));
        });
        QObject::connect(&dlg, &frmGetHistoryData::completed,
                         [&] { QTimer::singleShot(0, dlg.cmdOkay, &QPushButton::click); });
        Run(dlg);
        ASSERT_EQ(gHistoryCount, c.records);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), c.records);
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i] % 20, 0) << "showing " << i << " is not a whole page: " << shown[i];
            if (i > 0) {
                EXPECT_GT(shown[i], shown[i - 1]);
            }
        }
        // One showing for each page, in the order they came, the count with
        // the bar.
        std::vector<int> pages;
        for (long r = 20; r <= c.records; r += 20) pages.push_back(static_cast<int>(r));
        EXPECT_EQ(shown, pages);
        ASSERT_EQ(counts.size(), pages.size());
        for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(counts[i], std::to_string(pages[i]) + " Records") << i;
        ClosePort();
        logger_->Stop();
        gHistoryCount = 0;
    }
}

TEST_F(DownloadWindowTest, AnEmptyHistoryCompletesWithNoViewer) {
    Connect(3, 1, 0);
    frmGetHistoryData dlg;
    QObject::connect(&dlg, &frmGetHistoryData::completed, [&] {
        EXPECT_EQ(Text(dlg.lblGetHistoryData), "Upload complete: 0 records uploaded.");
        // The close box after completion is Okay.
        QTimer::singleShot(0, &dlg, &QDialog::close);
    });
    Run(dlg);
    EXPECT_EQ(dlg.Tag().toStdString(), "Okay");
    EXPECT_FALSE(dlg.ShowViewer());
}

TEST_F(DownloadWindowTest, FailedExchangesAreCountedOnTheRetriesLabel) {
    // Three damaged pages in a row, read by 0D (a logger that refuses 08)
    // and read by address (page 8's read, 0D's first page, then three
    // damaged reads of the next page): each a retry on the same label. And
    // the README's demonstration: read by address, the one 0D request (the
    // first page, to check page 8 against) damaged once.
    struct Row {
        const char* faults;
        bool byAddress;
        HistoryDownload::Way way;
        const char* retries = "3 retries";
    };
    for (const Row& row : {Row{"badcrc@0D#2*3", false, HistoryDownload::Way::Pages},
                           Row{"badcrc@08#2*3", true, HistoryDownload::Way::Address},
                           Row{"badcrc@0D#1", true, HistoryDownload::Way::Address, "1 retries"}}) {
        SCOPED_TRACE(row.faults);
        readsByAddress_ = row.byAddress;
        Connect(3, 1, 100, row.faults);
        frmGetHistoryData dlg;
        std::vector<std::string> retries;
        QObject::connect(&dlg, &frmGetHistoryData::completed, [&] {
            retries.push_back(Text(dlg.lblRetries));
            dlg.cmdOkay->click();
        });
        Run(dlg);
        EXPECT_EQ(dlg.Download().ChosenWay(), row.way);
        EXPECT_EQ(retries, (std::vector<std::string>{row.retries}));
        EXPECT_EQ(gHistoryCount, 100);
        EXPECT_TRUE(testsupport::HistoryHoldsLoggerRecords(*logger_, 4));
        ClosePort();
        logger_->Stop();
    }
}

TEST_F(DownloadWindowTest, ALostRequestAcknowledgementOrReplyGivesEveryRecordOnce) {
    // A lost request, a lost acknowledgement and a damaged page: the page is
    // asked for again, and the records arrive once each, in order.
    for (const char* fault : {"noack@0D#3", "lostack@0D#3", "badcrc@0D#3"}) {
        SCOPED_TRACE(fault);
        Connect(3, 1, 200, fault);
        gCommTimeout = 100; // only the injected faults fail, not a slow reply
        frmGetHistoryData dlg;
        MessageBoxScript script;
        std::string completionText;
        QObject::connect(&dlg, &frmGetHistoryData::completed, [&] {
            completionText = Text(dlg.lblGetHistoryData);
            QTimer::singleShot(0, dlg.cmdOkay, &QPushButton::click);
        });
        Run(dlg);
        EXPECT_EQ(completionText, "Upload complete: 200 records uploaded.");
        EXPECT_TRUE(script.Asked().empty());
        EXPECT_GE(dlg.Download().TotalFailures(), 1);
        EXPECT_TRUE(testsupport::HistoryHoldsLoggerRecords(*logger_, 4));
        TearDown();
        SetUp();
    }
}

TEST_F(DownloadWindowTest, StopEndsWithAMessageAndKeepsTheRecords) {
    // A paced line, so that Stop comes long before the last page.
    Connect(8, 2, 1000, "", 19200);
    frmGetHistoryData dlg;
    MessageBoxScript script;
    script.Answer(msgbox::kOk);
    When([&] { return gHistoryCount >= 50; }, [&] { dlg.cmdCancel->click(); });
    Run(dlg);
    ASSERT_EQ(script.Asked().size(), 1u);
    const long got = gHistoryCount;
    EXPECT_GE(got, 50);
    EXPECT_LT(got, 1000);
    EXPECT_EQ(script.Asked()[0].prompt, "Retrieve Cancelled by User.  Received " + std::to_string(got) +
                                            " records of 1000 records.");
    EXPECT_EQ(script.Asked()[0].title, "Get History Data");
    EXPECT_EQ(script.Asked()[0].style, 16);
    EXPECT_EQ(dlg.Tag().toStdString(), "Cancel");
    EXPECT_TRUE(dlg.ShowViewer());
    // The window ends showing every page it stored.
    EXPECT_EQ(dlg.ProgressBar1->value(), got);
    EXPECT_EQ(Text(dlg.lblGetHistoryData), std::to_string(got) + " Records");
}

TEST_F(DownloadWindowTest, TheCloseBoxWhileRunningIsStop) {
    Connect(8, 2, 1000, "", 19200);
    frmGetHistoryData dlg;
    MessageBoxScript script;
    script.Answer(msgbox::kOk);
    When([&] { return gHistoryCount >= 30; }, [&] { dlg.close(); });
    Run(dlg);
    EXPECT_EQ(dlg.Tag().toStdString(), "Cancel");
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].prompt.rfind("Retrieve Cancelled by User.", 0), 0u);
}

TEST_F(DownloadWindowTest, AClosingProgramEndsTheDownloadWithoutAMessage) {
    Connect(8, 2, 1000, "", 19200);
    frmGetHistoryData dlg;
    MessageBoxScript script;
    When([&] { return gHistoryCount >= 30; }, [] { platform::AbortWaits(true); });
    Run(dlg);
    platform::AbortWaits(false);
    EXPECT_TRUE(script.Asked().empty());
    EXPECT_TRUE(dlg.isHidden());
    EXPECT_EQ(dlg.Tag().toStdString(), "Running");
    EXPECT_FALSE(dlg.ShowViewer());
}

TEST_F(DownloadWindowTest, AnErrorEndShowsTheErrorAndNoViewer) {
    Connect(3, 1, 500, "overfull@0D#3");
    frmGetHistoryData dlg;
    MessageBoxScript script;
    script.Answer(msgbox::kOk);
    Run(dlg);
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].prompt, "Error During Retrieval.  Received 40 records of 500 records.");
    EXPECT_EQ(script.Asked()[0].style, 16);
    EXPECT_EQ(dlg.Tag().toStdString(), "Running");
    EXPECT_FALSE(dlg.ShowViewer());
    EXPECT_EQ(gHistoryCount, 40);
}

TEST_F(DownloadWindowTest, AHistoryEndingBeforeTheStatusCountIsAnErrorThatShowsWhatCame) {
    // The logger ends its history early (an empty page, then a short one):
    // the error message, and the viewer opens with what arrived, as after Stop.
    struct Case {
        const char* fault;
        long received;
    } cases[] = {{"emptypage@0D#3", 40}, {"emptypage@0D#1", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Connect(3, 1, 500, c.fault);
        frmGetHistoryData dlg;
        bool completed = false;
        QObject::connect(&dlg, &frmGetHistoryData::completed, [&] { completed = true; });
        MessageBoxScript script;
        script.Answer(msgbox::kOk);
        Run(dlg);
        EXPECT_FALSE(completed);
        ASSERT_EQ(script.Asked().size(), 1u);
        EXPECT_EQ(script.Asked()[0].prompt, "Error During Retrieval.  Received " + std::to_string(c.received) +
                                                " records of 500 records.");
        EXPECT_EQ(script.Asked()[0].style, 16);
        EXPECT_EQ(dlg.Tag().toStdString(), "Cancel");
        EXPECT_EQ(dlg.ShowViewer(), c.received > 0);
        EXPECT_EQ(gHistoryCount, c.received);
        ClosePort();
        logger_->Stop();
    }
}

TEST_F(DownloadWindowTest, AnEndTheRecordsCannotShowSaysWhy) {
    // The end message names the cause, in the language of the program:
    // - the logger's count read after the last page is below the records
    //   that arrived: a page came twice (Error);
    // - the first two pages are a stopped clock's, equal byte for byte, and
    //   the answer for the second is cut on its way back after the logger
    //   moved to it: its x = 2 brings a page equal to the first, taken as
    //   the logger still at the first, so the second page is missed (Short;
    //   only the first page, held before that guess, is shown).
    struct Case {
        int language;
        const char* faults;
        int stoppedPages;  // from the first page on
        long loggerCount;  // after the last page (0: the logger's own)
        const char* received;
        const char* cause;
    } cases[] = {
        {9, "", 0, 40, "60", "More records arrived than the logger holds: a page came twice."},
        {7, "", 0, 40, "60", "Es kamen mehr Datensätze, als der Logger hat: eine Seite kam zweimal."},
        {9, "cut@0D#2", 2, 0, "20",
         "An answer was lost where the logger's next page equals the one before: the records shown end before that "
         "place."},
        {7, "cut@0D#2", 2, 0, "20",
         "Eine Antwort ging verloren, wo die nächste Seite des Loggers der vorigen gleicht: die gezeigten Datensätze "
         "enden vor dieser Stelle."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.language) + ": " + c.cause);
        Language = c.language;
        Connect(3, 1, 60, c.faults);
        if (c.loggerCount > 0) logger_->SetRecordCountOverride(c.loggerCount);
        std::string error;
        if (c.stoppedPages > 0) {
            ASSERT_TRUE(logger_->StopClock(0, c.stoppedPages, &error)) << error;
        }
        frmGetHistoryData dlg;
        MessageBoxScript script;
        script.Answer(msgbox::kOk);
        Run(dlg);
        ASSERT_EQ(script.Asked().size(), 1u);
        const std::string& prompt = script.Asked()[0].prompt;
        EXPECT_EQ(prompt.rfind(GetString(44) + c.received + GetString(45) + "60" + GetString(46), 0), 0u) << prompt;
        EXPECT_NE(prompt.find(c.cause), std::string::npos) << prompt;
        EXPECT_EQ(script.Asked()[0].style, 16);
        ClosePort();
        logger_->Stop();
    }
}

TEST_F(DownloadWindowTest, GermanTexts) {
    Language = 7;
    Connect(3, 1, 60, "overfull@0D#2");
    frmGetHistoryData dlg;
    EXPECT_EQ(dlg.cmdOkay->text().toStdString(), GetString(42));
    EXPECT_EQ(dlg.cmdCancel->text().toStdString(), GetString(43));
    MessageBoxScript script;
    script.Answer(msgbox::kOk);
    Run(dlg);
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].prompt, GetString(44) + "20" + GetString(45) + "60" + GetString(46));
    EXPECT_EQ(Text(dlg.lblGetHistoryData), "20 " + GetString(25));
}

// ---- The viewer ----

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::InjectLocale(platform::LocaleFacts{9, "M/d/yyyy", false});
        savedLanguage_ = Language;
        Language = 9;
        NumAnalogChannels = 2;
        NumDigitalChannels = 1;
        SetDefaultSettings();
        AnalogEnable = {1, 1, 0, 0, 0, 0, 0, 0};
        DigitalEnable = {1, 0};
        EnableSalinityDisplay = EnableO2SaturationDisplay = EnableO2ConcentrationDisplay = 0;
        const std::array<std::string, 3> units{"%", "Volts", "Pulses"};
        EngUnits[0] = units[0];
        EngUnits[1] = units[1];
        EngUnits[8] = units[2];
        DecPlaces[0] = DecPlaces[1] = 2;
        DecPlaces[8] = 0;
        RawScaleLower = {0, 0, 0, 0, 0, 0, 0, 0};
        RawScaleUpper = {10000, 10000, 1, 1, 1, 1, 1, 1};
        LowerLimit = {0, 0, 0, 0, 0, 0, 0, 0};
        UpperLimit = {100, 20, 1, 1, 1, 1, 1, 1};
        PulseUnit = {1, 1};
        LoggerName = "Pond 3";
        CSVDateTimeSingleColumn.clear();
        gHistoryCount = 0;
        Add("5/14/10 20:15:00", 4520, 6255, 3);
        Add("5/14/10 20:30:00", 4520, 6255, 3);
        Add("5/14/10 20:45:00", 4525, 6250, 3);
    }
    void TearDown() override {
        platform::InjectLocale(std::nullopt);
        Language = savedLanguage_;
        gHistoryCount = 0;
        CSVDateTimeSingleColumn.clear();
    }
    static void Add(const std::string& t, int a, int b, int p) {
        DataPoint& r = gHistory[static_cast<size_t>(gHistoryCount++)];
        r.TimeText = t;
        r.Value = {a, b, p, -1, -1, -1, -1, -1, -1, -1};
    }
    int savedLanguage_ = 9;
    QTemporaryDir dir_;
};

TEST_F(ViewerTest, OpensWithEveryRecord) {
    frmHistory viewer;
    EXPECT_EQ(viewer.windowTitle().toStdString(), "Historical Data Viewer");
    EXPECT_EQ(viewer.cmdPack->text().toStdString(), "&Pack");
    EXPECT_EQ(Text(viewer.lblLoggerName), "Pond 3");
    EXPECT_EQ(Text(viewer.lblNumRecords), "3");
    EXPECT_FALSE(viewer.ProgressBar->isVisible());
    auto* model = viewer.lvwHistory->model();
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->columnCount(), 4);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString().toStdString(), "Date / Time");
    EXPECT_EQ(model->data(model->index(2, 1)).toString().toStdString(), "45.25");
    // The design's widths (1500 and 1440 twips) are the least; a column
    // whose texts need more in the font in use is wider.
    const QFontMetrics fm(viewer.lvwHistory->font());
    EXPECT_GE(viewer.lvwHistory->header()->sectionSize(0), 100);
    EXPECT_GT(viewer.lvwHistory->header()->sectionSize(0), fm.horizontalAdvance(QStringLiteral("5/14/10 20:45:00")));
    EXPECT_EQ(viewer.lvwHistory->header()->sectionSize(3), 96);
}

TEST_F(ViewerTest, PackAsksFirst) {
    frmHistory viewer;
    MessageBoxScript script;
    script.Answer(msgbox::kNo).Answer(msgbox::kYes);
    viewer.cmdPack->click();
    EXPECT_EQ(Text(viewer.lblNumRecords), "3");
    viewer.cmdPack->click();
    EXPECT_EQ(Text(viewer.lblNumRecords), "2");
    ASSERT_EQ(script.Asked().size(), 2u);
    EXPECT_EQ(script.Asked()[0].style, 68);
    EXPECT_EQ(script.Asked()[0].title, "Pack History Data");
    EXPECT_EQ(script.Asked()[0].prompt, GetString(159));
    EXPECT_EQ(viewer.Model()->TimeText(1), "5/14/10 20:45:00");
    EXPECT_FALSE(viewer.ProgressBar->isVisible());
}

TEST_F(ViewerTest, SaveToFileWritesTheListAsShown) {
    frmHistory viewer;
    MessageBoxScript script;
    script.Answer(msgbox::kYes);
    viewer.cmdPack->click();
    const QString path = dir_.filePath("pond.csv");
    viewer.ChooseExportFile = [&] { return path; };
    viewer.ExportStampSource = [] { return MakeExportStamp(2010, 5, 14, 20, 29, 18); };
    CSVDateTimeSingleColumn = "Yes";
    viewer.cmdSave->click();
    EXPECT_EQ(viewer.LastExportResult(), CsvResult::Ok);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), "Pond 3,5/14/2010,8:29:18 PM\r\n"
                                         "Date Time, %, Volts, Pulses\r\n"
                                         "5/14/10 20:15:00, 45.20, 12.51, 3\r\n"
                                         "5/14/10 20:45:00, 45.25, 12.50, 3\r\n");
    EXPECT_FALSE(viewer.ProgressBar->isVisible());
    EXPECT_EQ(script.Asked().size(), 1u); // no message after a good export
}

TEST_F(ViewerTest, AFailedSaveIsReported) {
    // A folder that does not exist, and a named pipe that must not be
    // replaced by a plain file.
    const QString pipe = dir_.filePath("pipe.csv");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    const std::pair<QString, std::string> cases[] = {
        {dir_.filePath("no/such/folder/x.csv"), "No such file or directory"},
        {pipe, "it is not a regular file"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path.toStdString());
        frmHistory viewer;
        MessageBoxScript script;
        script.Answer(msgbox::kOk);
        viewer.ChooseExportFile = [chosen = path] { return chosen; };
        viewer.cmdSave->click();
        EXPECT_EQ(viewer.LastExportResult(), CsvResult::OpenFailed);
        ASSERT_EQ(script.Asked().size(), 1u);
        EXPECT_EQ(script.Asked()[0].prompt, "Error: file was not saved correctly.\r\n\r\n" + path.toStdString() +
                                                "\r\n\r\nReason: " + reason + ".");
        EXPECT_EQ(script.Asked()[0].title, "Save To File");
        EXPECT_EQ(script.Asked()[0].style, 16);
    }
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(ViewerTest, ACancelledSaveDialogDoesNothing) {
    frmHistory viewer;
    MessageBoxScript script;
    viewer.ChooseExportFile = [] { return QString(); };
    viewer.cmdSave->click();
    EXPECT_TRUE(viewer.LastExportCancelled());
    EXPECT_TRUE(script.Asked().empty());
}

TEST_F(ViewerTest, OkEmptiesTheList) {
    frmHistory viewer;
    viewer.show();
    viewer.cmdOK->click();
    EXPECT_EQ(viewer.lvwHistory->model()->rowCount(), 0);
    EXPECT_TRUE(viewer.isHidden());
    EXPECT_EQ(gHistoryCount, 3); // the buffer itself stays
}

TEST_F(ViewerTest, OptionsDialogStoresTheChoiceOnCloseOnly) {
    {
        frmHistoryOptions options;
        EXPECT_EQ(options.windowTitle().toStdString(), "History File Options");
        EXPECT_TRUE(options.optComma->isChecked());
        options.optNoComma->setChecked(true);
        options.cmdCancel->click();
        EXPECT_EQ(CSVDateTimeSingleColumn, "");
    }
    {
        frmHistoryOptions options;
        options.optNoComma->setChecked(true);
        options.cmdOK->click();
        EXPECT_EQ(CSVDateTimeSingleColumn, "Yes");
    }
    {
        frmHistoryOptions options;
        EXPECT_TRUE(options.optNoComma->isChecked());
        options.optComma->setChecked(true);
        options.cmdOK->click();
        EXPECT_EQ(CSVDateTimeSingleColumn, "");
    }
}

} // namespace

}  // namespace history_windows_test
