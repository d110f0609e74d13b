#pragma once
// Opens every window of a logger application build (the oxygen or the
// general build) against the logger emulator and checks that each shows its
// texts whole (TextRoom.h): the main window disconnected and connected, the
// Connect dialog, the modem dialog, the setup editor on every tab, every
// page of the calibration wizard, the history download, viewer, chart and options,
// the About box, the splash and progress windows, the image-file dialog and
// message boxes with the longest texts of the string table. The main window
// must also keep its meter columns and the row below them evenly spaced.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabBar>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "logger/DateText.h"
#include "logger/Localize.h"
#include "logger/SettingsTransfer.h"
#include "logger/config.h"
#include "logger/MessageBoxRules.h"
#include "logger/windows/CMessage.h"
#include "logger/windows/FMessage.h"
#include "logger/windows/frmConnect.h"
#include "logger/windows/frmModem.h"
#include "logger_app/logic/MainState.h"
#include "logger_app/frmAbout.h"
#include "logger_app/frmCalibrate.h"
#include "logger_app/frmGetHistoryData.h"
#include "logger_app/frmHistory.h"
#include "logger_app/frmHistoryOptions.h"
#include "logger_app/frmHistoryPlot.h"
#include "logger_app/frmImportSetup.h"
#include "logger_app/frmMain.h"
#include "logger_app/frmProgress.h"
#include "logger_app/frmSetup.h"
#include "logger_app/frmSplash.h"
#include "tests/support/EmulatedWindowTest.h"
#include "tests/support/MainWindowDriver.h"
#include "tests/support/MessageBoxTexts.h"
#include "tests/support/TextRoom.h"
#include "tests/support/WindowEvents.h"
#include "platform/TextHelpers.h"

namespace testsupport {

// What a build gives the tour.
struct LoggerAppTourBuild {
    QString program;                 // the first part of each window's name
    QString title;                   // the splash window's subtitle
    std::function<SetupEditorBuild()> setupEditor;
    emu::LoggerOptions logger;       // channel counts and the like
    // Writes a prepared logger into the emulator; empty: our id and the
    // build's default settings (PrepareLogger).
    std::function<void()> prepare;
    // The string table's message boxes and the image-file dialog (the
    // builds that have them).
    bool stringTableMessages = true;
};

// The languages of the string table: English, German, the second English.
inline constexpr int kTourLanguages[] = {9, 7, 10};

// Our id and the build's default settings for the emulator's channels, as
// a preparation leaves them, at the places of the build's block table (by
// default the general part at 8 and 256 and the oxygen block at 768).
inline void PrepareLogger(emu::LoggerEmulator& logger, std::span<const SettingsBlock> blocks = {}) {
    const std::string id = "TL2 1012";
    logger.WriteMemory(0, std::span(reinterpret_cast<const uint8_t*>(id.data()), id.size()));
    NumAnalogChannels = static_cast<uint8_t>(logger.Options().analog);
    NumDigitalChannels = static_cast<uint8_t>(logger.Options().pulse);
    SetDefaultSettings();
    std::vector<uint8_t> image;
    ASSERT_TRUE(EncodeSettings(image));
    ASSERT_GE(image.size(), 290u);
    if (blocks.empty()) {
        logger.WriteMemory(8, std::span(image).subspan(0, 242));
        logger.WriteMemory(256, std::span(image).subspan(242, 48));
        if (image.size() > 290) logger.WriteMemory(768, std::span(image).subspan(290));
        return;
    }
    for (const SettingsBlock& b : blocks)
        logger.WriteMemory(b.address,
                           std::span(image).subspan(static_cast<size_t>(b.imageOffset), static_cast<size_t>(b.count)));
}

// What breaks the main window's spacing where its texts made room, one
// line each, empty when nothing does: the meter columns stand at even steps
// on one line, and the boxes of the bottom row stand in their order, as
// close to each other as the columns are and right below the columns (the
// design leaves twice the columns' gap there).
inline std::string MainWindowSpacing(QWidget* window, const QString& name) {
    std::string out;
    auto say = [&](const QString& what) {
        out += (name + QStringLiteral(": ") + what + QLatin1Char('\n')).toStdString();
    };
    auto shown = [window](const QString& objectName) {
        QWidget* w = window->findChild<QWidget*>(objectName);
        return w && w->isVisibleTo(window) ? w : nullptr;
    };
    std::vector<QWidget*> meters;
    for (int i = 0; i < 8; ++i)
        if (QWidget* m = shown(QStringLiteral("fraMeter(%1)").arg(i))) meters.push_back(m);
    if (meters.size() < 2) {
        say(QStringLiteral("%1 meter columns shown").arg(meters.size()));
        return out;
    }
    // The first two columns, which nothing stands left of, show the design.
    const int step = meters[1]->x() - meters[0]->x();
    const int gap = step - meters[0]->width();
    int lowest = 0;
    for (size_t i = 0; i < meters.size(); ++i) {
        const QWidget* m = meters[i];
        lowest = std::max(lowest, m->y() + m->height());
        if (m->y() != meters[0]->y())
            say(QStringLiteral("%1 stands at y %2, column 1 at %3")
                    .arg(m->objectName())
                    .arg(m->y())
                    .arg(meters[0]->y()));
        if (i == 0) continue;
        const QWidget* p = meters[i - 1];
        if (std::abs(m->x() - p->x() - step) > 1)
            say(QStringLiteral("%1 stands %2 px right of %3, column 2 %4 px right of column 1")
                    .arg(m->objectName()).arg(m->x() - p->x()).arg(p->objectName()).arg(step));
    }
    if (QWidget* flow = shown(QStringLiteral("fraFlowMode"))) lowest = std::max(lowest, flow->y() + flow->height());
    const QWidget* previous = nullptr;
    for (const char* n : {"fraInterval", "fraWarmup", "fraAlarm1", "fraAlarm2", "fraPulse1", "fraPulse2"}) {
        QWidget* b = shown(QLatin1String(n));
        if (!b) continue;
        const int below = b->y() - lowest;
        if (below < 0 || below > 2 * gap + 1)
            say(QStringLiteral("%1 stands %2 px below the meter columns, the design %3")
                    .arg(QLatin1String(n))
                    .arg(below)
                    .arg(2 * gap));
        if (previous) {
            const int apart = b->x() - previous->x() - previous->width();
            if (apart < 0 || apart > gap + 1)
                say(QStringLiteral("%1 stands %2 px right of %3, the columns %4 px apart")
                        .arg(QLatin1String(n)).arg(apart).arg(previous->objectName()).arg(gap));
        }
        previous = b;
    }
    return out;
}

template <class Fixture, class MainWindow = frmMain>
class LoggerAppWindowTour {
public:
    LoggerAppWindowTour(Fixture& f, LoggerAppTourBuild build, int language)
        : f_(f), build_(std::move(build)), language_(language) {}

    QString Name(const QString& window) const {
        return QStringLiteral("%1-%2-%3").arg(build_.program, LanguageName(), window);
    }
    QString LanguageName() const {
        return language_ == 7 ? QStringLiteral("de") : language_ == 10 ? QStringLiteral("en2") : QStringLiteral("en");
    }

    void Run(TextRoomReport& report) {
        using namespace std::chrono_literals;
        MessageBoxScript boxes;
        f_.StartLogger(build_.logger);
        if (build_.prepare)
            build_.prepare();
        else
            PrepareLogger(f_.Logger());
        MainWindow& w = f_.Window();
        w.SetExitAction([] {});
        const std::string switches = "-l" + std::to_string(language_);
        {
            // The Connect dialog as the start-up opens it, then cancelled.
            DialogAnswer<frmConnect> connect([&](frmConnect& d) {
                report.Check(&d, Name(QStringLiteral("frmConnect")));
                d.cmdCancel()->click();
            });
            w.Form_Load(switches);
            ASSERT_TRUE(PumpUntil([&] { return connect.Count() > 0 && !w.HandlerRunning(); }, 20s));
        }
        PumpUntil([] { return false; }, 50ms);
        report.Check(&w, Name(QStringLiteral("frmMain-disconnected")));
        EXPECT_EQ(MainWindowSpacing(&w, Name(QStringLiteral("frmMain-disconnected"))), "");
        {
            ConnectAnswer connect("COM9");
            w.cmdConnect_Click();
            ASSERT_TRUE(PumpUntil([&] { return !w.HandlerRunning(); }, 20s));
        }
        ASSERT_TRUE(gConnected);
        w.chkSampleContinuously->setChecked(true);
        ASSERT_TRUE(WaitFor("two live samples", [] { return gRecentCount >= 2; }));
        w.chkSampleContinuously->setChecked(false);
        ASSERT_TRUE(WaitFor("the sampling to end", [&] { return !w.HandlerRunning(); }));
        PumpUntil([] { return false; }, 100ms);
        report.Check(&w, Name(QStringLiteral("frmMain-connected")));
        EXPECT_EQ(MainWindowSpacing(&w, Name(QStringLiteral("frmMain-connected"))), "");

        SetupEditorAndCalibration(report);
        HistoryWindows(report, w);
        {
            DialogAnswer<frmAbout> about([&](frmAbout& a) {
                report.Check(&a, Name(QStringLiteral("frmAbout")));
                a.close();
            });
            w.mnuAbout->trigger();
        }
        SmallWindows(report);
        if (build_.stringTableMessages) {
            CheckLongestMessages(report, Name(QString()), 6);
            DownloadEndMessages(report);
        }
    }

private:
    void SetupEditorAndCalibration(TextRoomReport& report) {
        frmSetup editor(build_.setupEditor());
        editor.show();
        for (int i = 0; i < editor.TabStrip->count(); ++i) {
            editor.TabStrip->setCurrentIndex(i);
            editor.TabStrip_Click();
            report.CheckWithOneFont(&editor, Name(QStringLiteral("frmSetup-tab%1").arg(i)));
            // Once more as it looks with the widest entry of each list chosen.
            const WidestEntriesChosen widest(&editor);
            report.Check(&editor, Name(QStringLiteral("frmSetup-tab%1-widest").arg(i)));
        }
        // Every page of the wizard, going Next with a value, Cancel on the last.
        int pages = 0;
        SetCalibrationPageHook([&](frmCalibrate& page) {
            QObject::connect(&page, &frmCalibrate::stepShown, &page, [&](int mode) {
                report.Check(&page, Name(QStringLiteral("frmCalibrate-step%1").arg(mode)));
                ++pages;
                if (mode >= 4) {
                    page.cmdCancel->click();
                    return;
                }
                page.txtCalibrate->setText(mode == 1 ? QStringLiteral("50") : QStringLiteral("10"));
                page.cmdNext->click();
                if (page.isVisible()) page.cmdCancel->click();
            });
        });
        RunCalibrationWizard(nullptr, CalibrationRequest{0, "100", "0", "%"});
        SetCalibrationPageHook({});
        EXPECT_EQ(pages, 4) << "calibration pages seen";
        editor.hide();
        gBusy = false;
    }

    void HistoryWindows(TextRoomReport& report, MainWindow& w) {
        // The dialog as it shows, and once more with its completion texts:
        // the second picture is taken whether the download had ended by the
        // first look or ends later, so that every tour takes as many.
        int donePictures = 0;
        DialogAnswer<frmGetHistoryData> download([&](frmGetHistoryData& d) {
            report.Check(&d, Name(QStringLiteral("frmGetHistoryData")));
            auto done = [&report, &d, &donePictures, this] {
                report.Check(&d, Name(QStringLiteral("frmGetHistoryData-done")));
                ++donePictures;
                d.cmdOkay->click();
            };
            if (d.cmdOkay->isEnabled())
                done();
            else
                QObject::connect(&d, &frmGetHistoryData::completed, &d, done);
        });
        DialogAnswer<frmHistoryOptions> options([&](frmHistoryOptions& o) {
            report.Check(&o, Name(QStringLiteral("frmHistoryOptions")));
            o.close();
        });
        QString chartCase = QStringLiteral("frmHistoryPlot");
        bool recordAxis = false;
        DialogAnswer<frmHistoryPlot> chart([&](frmHistoryPlot& c) {
            if (recordAxis) c.optRecord->click();
            report.Check(&c, Name(chartCase));
            // And as Save Picture writes it.
            report.Save(c.Picture(), Name(chartCase + QStringLiteral("-picture")));
            c.cmdClose->click();
        });
        DialogAnswer<frmHistory> viewer([&](frmHistory& v) {
            report.Check(&v, Name(QStringLiteral("frmHistory")));
            if (v.cmdOptions) v.cmdOptions->click();
            v.cmdPlot->click();
            // The chart of the histories a logger may bring home besides.
            for (const ChartCase& c : ChartCases()) {
                FillHistory(c);
                v.FillList(false);
                chartCase = QStringLiteral("frmHistoryPlot-%1").arg(QLatin1String(c.name));
                recordAxis = c.recordAxis;
                v.cmdPlot->click();
            }
            v.cmdOK->click();
        });
        w.cmdGetHistoryData_Click();
        EXPECT_EQ(donePictures, 1) << "download window looked at once it had completed";
        EXPECT_EQ(viewer.Count(), 1) << "history viewer opened";
        EXPECT_EQ(chart.Count(), 1 + static_cast<int>(ChartCases().size())) << "history charts opened";
    }

    // Histories for the chart: a clock that stood still, one that stopped
    // for 60 of 288 records, a day's stop in logging on the record axis, and
    // a single record; records every 5 minutes from 14 May 2010.
    struct ChartCase {
        const char* name;
        int records;
        bool recordAxis;
        int (*minute)(int record); // -1: the clock's start, 1/1/2000 00:00:00
    };
    static const std::vector<ChartCase>& ChartCases() {
        static const std::vector<ChartCase> cases = {
            {"stoppedClock", 60, false, [](int) { return -1; }},
            {"stoppedPartway", 288, false, [](int i) { return 5 * (i >= 100 && i < 160 ? 100 : i); }},
            {"gapOnRecordAxis", 200, true, [](int i) { return 5 * i + (i >= 120 ? 1440 : 0); }},
            {"oneRecord", 1, false, [](int) { return 0; }},
        };
        return cases;
    }
    static void FillHistory(const ChartCase& c) {
        gHistoryCount = 0;
        for (int i = 0; i < c.records; ++i) {
            DataPoint& r = gHistory[static_cast<size_t>(gHistoryCount++)];
            const int m = c.minute(i);
            r.TimeText = m < 0 ? LoggerDateText(2000, 1, 1) + " 00:00:00"
                               : LoggerDateText(2010, 5, 14 + m / 1440) + " " + TwoDigits(m / 60 % 24) + ":" +
                                     TwoDigits(m % 60) + ":00";
            for (size_t k = 0; k < r.Value.size(); ++k)
                r.Value[k] = static_cast<int32_t>(2000 + 900 * k + (37 * i + 211 * k) % 600);
        }
    }

    // The message of a download that ended short or with the error, with
    // each paragraph that names what the records could not show.
    void DownloadEndMessages(TextRoomReport& report) {
        const std::pair<DownloadCause, const char*> causes[] = {
            {DownloadCause::MoreThanTheLogger, "MoreThanTheLogger"},
            {DownloadCause::Unverified, "Unverified"},
            {DownloadCause::AnswerSentTwice, "AnswerSentTwice"},
            {DownloadCause::AnswerLost, "AnswerLost"},
        };
        for (const auto& [cause, name] : causes)
            CheckMessage(report, Name(QStringLiteral("download end %1").arg(QLatin1String(name))),
                         GetString(44) + "5880" + GetString(45) + "6000" + GetString(46) +
                             frmGetHistoryData::CauseText(cause),
                         GetString(41), {msgbox::kOkOnly | msgbox::kCritical});
    }

    void SmallWindows(TextRoomReport& report) {
        {
            frmSplash splash(build_.title);
            splash.show();
            report.Check(&splash, Name(QStringLiteral("frmSplash")));
        }
        {
            frmProgress progress;
            progress.show();
            report.Check(&progress, Name(QStringLiteral("frmProgress")));
        }
        if (build_.stringTableMessages) {
            frmImportSetup import;
            import.show();
            report.Check(&import, Name(QStringLiteral("frmImportSetup")));
        }
        {
            // The dialler over the open link: looked at, then cancelled.
            frmModem modem;
            modem.show();
            report.Check(&modem, Name(QStringLiteral("frmModem")));
            modem.CancelButton()->click();
        }
    }

    Fixture& f_;
    LoggerAppTourBuild build_;
    int language_;
};

// The window check of one program: its tour in one language under the
// application font of that size, with every cut text reported; at least
// `leastWindows` windows are to be measured.
template <class Fixture, class MainWindow = frmMain>
void CheckEveryTextShowsWhole(Fixture& f, LoggerAppTourBuild build, int language, int fontSize, int leastWindows) {
    const ApplicationFont font(fontSize);
    const QFontInfo inUse(QApplication::font());
    std::printf("font in use: %s %d pt\n", inUse.family().toStdString().c_str(), inUse.pointSize());
    TextRoomReport report(FontName(fontSize));
    LoggerAppWindowTour<Fixture, MainWindow>(f, std::move(build), language).Run(report);
    EXPECT_GE(report.Windows(), leastWindows);
    EXPECT_TRUE(report.Clips().empty()) << report.Clips().size() << " texts cut in " << report.Windows() << " windows:\n" << report.Text();
}

} // namespace testsupport
