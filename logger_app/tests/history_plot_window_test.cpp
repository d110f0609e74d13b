// The history chart opened from the viewer: its lines are the list's cells
// (the oxygen build's computed columns too), its axis follows the records'
// times, a stop in logging leaves a gap, the mouse and keys zoom and pan,
// and Save Picture writes a PNG through the safe writer into the folder of
// the last file chosen, naming the file and the reason when it cannot.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "logger/History.h"
#include "logger/Localize.h"
#include "logger/MessageBoxRules.h"
#include "logger/config.h"
#include "logger/windows/CMessage.h"
#include "logger_app/frmHistory.h"
#include "logger_app/frmHistoryPlot.h"
#include "platform/LocaleInfo.h"
#include "platform/UserFolders.h"
#include "tests/support/HistoryChartCheck.h"
#include "tests/support/TextRoom.h"

namespace history_plot_window_test {

namespace {

// Fixture for the chart tests. SetUp fixes the global settings: four analog channels with units C,
// mm Hg, mS/cm and %, one pulse channel, raw counts 0 to 10000 set against limits such as 0 to 40
// for channel 1, no computed oxygen or salinity columns, a logger named Pond 3 and an empty
// history. SetUp assigns these globals again before each test, so a test may change them freely.
// TearDown puts back only the language, the locale, the remembered dialog folders and the history
// count.
class HistoryChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The language is saved here and put back in TearDown, because GermanTexts and
        // TheTitleAndThePictureNameTheLogger change it.
        savedLanguage_ = Language;
        Language = 9;
        // Injects a locale whose date pattern puts the month first, as in the time texts the tests
        // write (5/14/10), instead of the machine's own locale.
        platform::InjectLocale(platform::LocaleFacts{9, "M/d/yyyy", false});
        // Each test starts with no remembered dialog folder, so the folder a picture dialog opens
        // in depends only on what that test remembers.
        platform::ForgetDialogFolders();
        NumAnalogChannels = 4;
        NumDigitalChannels = 1;
        // Defaults come first and the assignments below overwrite them. Reversing the order would
        // lose the units, scales and limits the tests check.
        SetDefaultSettings();
        // Eight analog enables and two pulse enables: channels 1 to 4 and pulse channel 1 are on,
        // so the list and the chart have five lines.
        AnalogEnable = {1, 1, 1, 1, 0, 0, 0, 0};
        DigitalEnable = {1, 0};
        EngUnits[0] = "C";
        EngUnits[1] = "mm Hg";
        EngUnits[2] = "mS/cm";
        EngUnits[3] = "%";
        // Index 8 holds the unit of pulse channel 1; the legend test expects "Pulse Channel 1
        // (Pulses)".
        EngUnits[8] = "Pulses";
        DecPlaces[0] = DecPlaces[1] = DecPlaces[2] = DecPlaces[3] = 2;
        DecPlaces[8] = 0;
        RawScaleLower = {0, 0, 0, 0, 0, 0, 0, 0};
        // Raw 0 to 10000 is set against limits 0 to 40, 0 to 200, 0 to 60 and 0 to 100 for the
        // four analog channels.
        RawScaleUpper = {10000, 10000, 10000, 10000, 1, 1, 1, 1};
        LowerLimit = {0, 0, 0, 0, 0, 0, 0, 0};
        UpperLimit = {40, 200, 60, 100, 1, 1, 1, 1};
        PulseUnit = {1, 1};
        // Computed columns are off, so a test's lines are the five channels unless it turns one
        // on, as the first test does.
        EnableSalinityDisplay = EnableO2SaturationDisplay = EnableO2ConcentrationDisplay = 0;
        LoggerName = "Pond 3";
        // An empty history: AddRun and the tests' own loops append from record 0.
        gHistoryCount = 0;
    }
    void TearDown() override {
        // With no injected locale, the program reads the real one again.
        platform::InjectLocale(std::nullopt);
        platform::ForgetDialogFolders();
        Language = savedLanguage_;
        gHistoryCount = 0;
    }
    // n records from the time text's minute on, one every 5 minutes of
    // 5/14/10, each channel wandering.
    static void AddRun(int fromMinute, int n) {
        // Worked example: AddRun(0, 3) writes 5/14/10 00:00:00, 00:05:00 and 00:10:00. AddRun(3 *
        // 1440, 1) writes 5/17/10 00:00:00, because m / 1440 adds whole days, m / 60 % 24 gives
        // the hour and m % 60 the minute.
        for (int i = 0; i < n; ++i) {
            const int m = fromMinute + 5 * i;
            // gHistoryCount grows with each record, so a second AddRun appends after the first.
            // The stop-in-logging tests depend on this.
            DataPoint& r = gHistory[static_cast<size_t>(gHistoryCount++)];
            char text[40];
            std::snprintf(text, sizeof text, "5/%d/10 %02d:%02d:00", 14 + m / 1440, m / 60 % 24, m % 60);
            r.TimeText = text;
            // Channel 1 repeats every 11 records and channel 2 every 7. Channel 3 rises by 11 each
            // record and channel 4 stays at 5000. The fifth value, the pulse count, equals the
            // record's index (0 for the first record), and the last five are -1.
            r.Value = {5000 + 37 * (i % 11), 7000 - 23 * (i % 7), 3000 + 11 * i, 5000, i, -1, -1, -1, -1, -1};
        }
    }
    // Temporary folder for the pictures, the named pipe and the dialog folders; it is removed with
    // the fixture.
    QTemporaryDir dir_;
    int savedLanguage_ = 9;
};

// The viewer of gHistory and its chart, shown at 900 x 600.
struct ShownChart {
    // The chart is shown at a fixed size so that the pixel columns and chart widths the tests
    // measure come from a known layout.
    ShownChart() {
        chart.resize(900, 600);
        chart.show();
    }
    // Members are built in declaration order: the viewer first, then the chart from its model with
    // the viewer as parent, then view from the built chart. Reordering them would read a member
    // that is not built yet.
    frmHistory viewer;
    frmHistoryPlot chart{*viewer.Model(), &viewer};
    HistoryPlotView* view = chart.View();
};

TEST_F(HistoryChartTest, LinesAreTheCellsOfTheListComputedColumnsToo) {
    // Salinity in column 3 from the conductivity of channel 3, saturation in
    // column 4 from temperature, pO2 and a typed air pressure; then an
    // oxygen column whose source is not enabled, which shows "---".
    WaterTempChannel = 0;
    // pO2 from channel 2, conductivity from channel 3 in the unit setting 1, air pressure typed as
    // 760 instead of read from a channel.
    PO2Channel = 1;
    ConductivityChannel = 2;
    ConductivityUnits = 1;
    ConductivityManualEntry = 0;
    AirPressureManualEntry = 1;
    AirPressureManual = 760;
    EnableSalinityDisplay = 1;
    SalinityDisplayChannel = 2;
    EnableO2SaturationDisplay = 1;
    O2SaturationDisplayChannel = 3;
    // Forty records, so the list has enough rows to compare with the chart's lines.
    AddRun(0, 40);
    {
        frmHistory viewer;
        // The helper compares the chart's lines with the list's cells; the test expects it to
        // return 5 both before and after the pack.
        EXPECT_EQ(testsupport::ExpectPlotShowsTheList(viewer), 5u);
        // The pack asks a question; the script answers Yes so the click goes on without a real
        // message box.
        MessageBoxScript script;
        script.Answer(msgbox::kYes);
        viewer.cmdPack->click();
        EXPECT_EQ(testsupport::ExpectPlotShowsTheList(viewer), 5u);
    }
    // Channel 7 is off in AnalogEnable, so the saturation column has no source.
    PO2Channel = 6; // not enabled: saturation shows "---"
    frmHistory viewer;
    // Row 0, column 3 must show "---" before the chart is built from the same model.
    ASSERT_EQ(viewer.Model()->CellTexts(0)[3], "---");
    frmHistoryPlot chart(*viewer.Model());
    // The chart is built without a parent and must still match a list that holds "---" cells.
    EXPECT_TRUE(testsupport::ChartShowsTheList(viewer, chart.Data()));
}

TEST_F(HistoryChartTest, AHistoryWhoseTimesDoNotRiseOpensOnTheRecordAxisAndSaysWhy) {
    struct Case {
        const char* what;
        std::vector<std::string> times;
        bool timeAxis;
        std::string note;
    };
    const Case cases[] = {
        {"rising", {"5/14/10 20:15:00", "5/14/10 20:30:00", "5/14/10 20:45:00"}, true, ""},
        {"a stopped clock", {"1/1/00 00:00:00", "1/1/00 00:00:00", "1/1/00 00:00:00"}, false,
         "Every record carries the same time (the logger's clock had stopped): plotted by record number."},
        {"a clock set back", {"5/14/10 20:15:00", "5/14/10 20:30:00", "5/14/10 09:00:00"}, false,
         "The time goes back at record 3 (the clock was set back): plotted by record number."},
        {"a clock that stopped partway",
         {"5/14/10 20:15:00", "5/14/10 20:30:00", "5/14/10 20:30:00", "5/14/10 20:30:00", "5/14/10 21:15:00"}, false,
         "The time stands still from record 2 to record 4 (the logger's clock had stopped): plotted by record number."},
    };
    // Each case resets gHistoryCount, so the history holds only that case's records.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gHistoryCount = 0;
        for (const std::string& t : c.times) {
            DataPoint& r = gHistory[static_cast<size_t>(gHistoryCount++)];
            r.TimeText = t;
            // All records get the same values: only the times differ between cases.
            r.Value = {100, 200, 300, 400, 1, -1, -1, -1, -1, -1};
        }
        frmHistory viewer;
        frmHistoryPlot chart(*viewer.Model(), &viewer);
        // Times that do not rise must leave the time choice unchecked and disabled, with the
        // record axis chosen. Rising times check and enable it.
        EXPECT_EQ(chart.optTime->isChecked(), c.timeAxis);
        EXPECT_EQ(chart.optRecord->isChecked(), !c.timeAxis);
        EXPECT_EQ(chart.optTime->isEnabled(), c.timeAxis);
        EXPECT_EQ(chart.View()->TimeAxis(), c.timeAxis);
        EXPECT_EQ(chart.lblNote->text().toStdString(), c.note);
        // The note is shown only when it has text, that is, only when the record axis was forced.
        EXPECT_EQ(chart.lblNote->isVisibleTo(&chart), !c.note.empty());
        chart.resize(900, 600);
        testsupport::SaveWindowPicture(&chart, QStringLiteral("chart-") + QString::fromUtf8(c.what));
        // Only rising times offer the time axis, so the switch back is tried only then.
        if (c.timeAxis) {
            // The switch puts the record numbers on the axis.
            chart.optRecord->setChecked(true);
            EXPECT_FALSE(chart.View()->TimeAxis());
            // Record numbers start at 1: three records give a view from 1 to 3.
            EXPECT_EQ(chart.View()->ViewStart(), 1);
            EXPECT_EQ(chart.View()->ViewEnd(), 3);
        }
    }
}

// Whether a pixel of colour lies in the rectangle of the picture.
bool ColourIn(const QImage& image, const QRect& rect, const QColor& colour) {
    // Clipping to the image lets callers pass rectangles that reach past its edge, such as last +
    // 2, without reading outside it. An empty intersection returns false. Only an exact colour
    // match counts, so smoothed edges of other shades do not.
    const QRect r = rect.intersected(image.rect());
    for (int x = r.left(); x <= r.right(); ++x)
        for (int y = r.top(); y <= r.bottom(); ++y)
            if (QColor(image.pixel(x, y)) == colour) return true;
    return false;
}

// One wheel step at a point of the chart: in for delta 120, out for -120.
void Wheel(HistoryPlotView* view, const QPoint& at, int delta) {
    // The angle delta is (0, delta) with no pixel delta; 120 is one step of a common mouse wheel
    // in Qt's units. sendEvent delivers at once, so the view has changed when Wheel returns.
    QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
}

// The pixel column of the chart that axis value x falls in.
int ColumnOfX(HistoryPlotView* view, double x) {
    // Worked example: a record axis from 1 to 576 on a chart 700 pixels wide maps x = 288.5 to
    // PlotLeft + floor(287.5 * 700 / 575) = PlotLeft + 350, the middle column.
    return view->PlotLeft() + static_cast<int>(std::floor((x - view->ViewStart()) * view->ChartWidth() /
                                                          (view->ViewEnd() - view->ViewStart())));
}

TEST_F(HistoryChartTest, OneRecordIsAPointInTheMiddleOnTheTimeAxis) {
    // A single record: the time span is zero, yet the time axis must still be offered.
    AddRun(0, 1);
    ShownChart shown;
    frmHistoryPlot& chart = shown.chart;
    HistoryPlotView* view = shown.view;
    // One record does not count as times that fail to rise: the time axis stays chosen and
    // enabled, with no note.
    EXPECT_TRUE(chart.optTime->isChecked());
    EXPECT_TRUE(chart.optTime->isEnabled());
    EXPECT_EQ(chart.lblNote->text().toStdString(), "");
    EXPECT_FALSE(chart.lblNote->isVisibleTo(&chart));
    for (bool time : {true, false}) {
        SCOPED_TRACE(time ? "time axis" : "record axis");
        (time ? chart.optTime : chart.optRecord)->setChecked(true);
        testsupport::SaveWindowPicture(&chart, time ? QStringLiteral("chart-one-record-time")
                                                    : QStringLiteral("chart-one-record-record"));
        const QImage image = view->grab().toImage();
        const QColor colour = HistoryPlotView::SeriesColour(0);
        // A dot a few pixels across, in the middle of the chart, nothing else.
        const QRect area = view->ChartArea();
        // left starts at the image width and right at -1, so the first pixel found sets both.
        int pixels = 0, left = image.width(), right = -1;
        for (int x = area.left(); x <= area.right(); ++x)
            for (int y = area.top(); y <= area.bottom(); ++y)
                if (QColor(image.pixel(x, y)) == colour) {
                    ++pixels;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        // At least 9 pixels, about a dot 3 pixels across, spanning at most 7 columns, with its
        // centre within 3 pixels of the chart area's centre.
        EXPECT_GE(pixels, 9);
        EXPECT_LE(right - left, 6);
        EXPECT_NEAR((left + right) / 2.0, area.center().x(), 3);
        // Zoom and pan leave it where it is.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
        QApplication::sendEvent(view, &key);
        // The view is read after the Left key, so the two checks below compare the wheel step; the
        // key only has to leave a view that the wheel then keeps.
        const double x0 = view->ViewStart(), x1 = view->ViewEnd();
        Wheel(view, area.center(), 120);
        EXPECT_EQ(view->ViewStart(), x0);
        EXPECT_EQ(view->ViewEnd(), x1);
    }
}

TEST_F(HistoryChartTest, TheLastRecordIsDrawnAtEveryZoom) {
    // A day of records, then logging stopped, then one record alone: it is
    // joined to none, and the view ends on it.
    AddRun(0, 288);
    // The day's run ends at 5/14/10 23:55 (record 288, minute 1435). This record is at 5/17/10
    // 00:00, more than two days later, so no line joins it.
    AddRun(3 * 1440, 1);
    ShownChart shown;
    frmHistoryPlot& chart = shown.chart;
    HistoryPlotView* view = shown.view;
    // Only series 0 stays shown, so any pixel of its colour belongs to its line or dots.
    for (size_t k = 1; k < chart.chkSeries.size(); ++k) chart.chkSeries[k]->setChecked(false);
    const QColor colour = HistoryPlotView::SeriesColour(0);
    const QRect area = view->ChartArea();
    for (bool time : {true, false}) {
        SCOPED_TRACE(time ? "time axis" : "record axis");
        (time ? chart.optTime : chart.optRecord)->setChecked(true);
        // x0 and x1 are the whole history's ends; each narrower view below still ends on x1.
        const double x0 = view->ViewStart(), x1 = view->ViewEnd();
        // The whole history, then views that end on the last record, down
        // to the narrowest.
        for (double part : {1.0, 0.5, 0.1, 0.01, 1e-9}) {
            SCOPED_TRACE("view of " + std::to_string(part));
            // A part of 1e-9 asks for a span far below the spacing of two records. Whatever span
            // the view keeps, its end must stay on the last record.
            view->SetView(x1 - (x1 - x0) * part, x1);
            ASSERT_EQ(view->ViewEnd(), x1);
            if (part == 1.0)
                testsupport::SaveWindowPicture(&chart, time ? QStringLiteral("chart-lone-last-record-time")
                                                            : QStringLiteral("chart-lone-last-record-record"));
            const QImage image = view->grab().toImage();
            // The rightmost column of the plotting width. The last record's dot must reach into
            // the four columns up to it and two columns past it.
            const int last = view->PlotLeft() + view->ChartWidth() - 1;
            EXPECT_TRUE(ColourIn(image, QRect(last - 3, area.top(), 4, area.height()), colour))
                << "no pixel of the last record";
            // Its dot whole: out to two pixels right of its column too.
            EXPECT_TRUE(ColourIn(image, QRect(last + 2, area.top(), 1, area.height()), colour))
                << "the last record's dot is cut by the frame";
            // Inside the frame, not on it.
            EXPECT_FALSE(ColourIn(image, QRect(area.right(), area.top(), 1, area.height()), colour));
        }
        // The first record too, at the view's start.
        view->ResetView();
        const QImage image = view->grab().toImage();
        // PlotLeft is inside the chart area. The first record is drawn there, and the frame column
        // at area.left() stays free of it.
        EXPECT_TRUE(ColourIn(image, QRect(view->PlotLeft(), area.top(), 1, area.height()), colour));
        EXPECT_FALSE(ColourIn(image, QRect(area.left(), area.top(), 1, area.height()), colour));
    }
}

TEST_F(HistoryChartTest, ZoomAndPanStayOnTheRecords) {
    AddRun(0, 2000);
    ShownChart shown;
    frmHistoryPlot& chart = shown.chart;
    HistoryPlotView* view = shown.view;
    for (bool time : {true, false}) {
        SCOPED_TRACE(time ? "time axis" : "record axis");
        (time ? chart.optTime : chart.optRecord)->setChecked(true);
        const double first = view->ViewStart(), last = view->ViewEnd();
        // On the time axis records are 300 apart, 5 minutes in seconds; on the record axis they
        // are 1 apart.
        const double step = time ? 300 : 1;
        if (!time) {
            EXPECT_EQ(first, 1);
        }
        // Worked example: 2000 records span 1999 steps, 599700 seconds on the time axis and 1999
        // on the record axis.
        EXPECT_EQ(last - first, 1999 * step);
        // The least span is 4 steps, five records, whichever axis is chosen.
        EXPECT_EQ(view->LeastSpan(), 4 * step);
        // Thirty wheel turns in: no fewer than five records across.
        const QPoint at = view->ChartArea().center();
        // Each step in keeps 0.8 of the span, as the next test shows. Thirty steps would give 1999
        // * 0.8^30, about 2.5 steps, below the least span, so the view must stop at 4 steps.
        for (int i = 0; i < 30; ++i) Wheel(view, at, 120);
        EXPECT_NEAR(view->ViewEnd() - view->ViewStart(), 4 * step, 1e-6 * step);
        // Left presses enough to go far past the start: the view stops at
        // the first record.
        QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
        // Each press pans a tenth of the 4-step span, 0.4 steps. 3000 presses make 1200 steps,
        // more than the roughly 1000 steps from the zoom's centre back to the first record.
        for (int i = 0; i < 3000; ++i) QApplication::sendEvent(view, &left);
        EXPECT_EQ(view->ViewStart(), first);
        EXPECT_NEAR(view->ViewEnd(), first + 4 * step, 1e-6 * step);
        // Right drags far to the left: the view stops at the last record.
        const QPoint from = view->ChartArea().center(), to = from - QPoint(600, 0);
        // Each right drag goes 600 pixels to the left and moves the view toward later records. A
        // thousand of them overshoot the end by far.
        for (int i = 0; i < 1000; ++i) {
            QMouseEvent press(QEvent::MouseButtonPress, from, view->mapToGlobal(from), Qt::RightButton,
                              Qt::RightButton, Qt::NoModifier);
            QMouseEvent move(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, Qt::RightButton,
                             Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, to, view->mapToGlobal(to), Qt::RightButton,
                                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(view, &press);
            QApplication::sendEvent(view, &move);
            QApplication::sendEvent(view, &release);
        }
        EXPECT_NEAR(view->ViewEnd(), last, 1e-6 * step);
        EXPECT_GE(view->ViewStart(), first);
        // Wheel turns out: never more than the whole history.
        for (int i = 0; i < 30; ++i) Wheel(view, at, -120);
        EXPECT_EQ(view->ViewStart(), first);
        EXPECT_EQ(view->ViewEnd(), last);
    }
}

TEST_F(HistoryChartTest, TheCursorLineFollowsThePointerWhenTheKeysMoveTheView) {
    AddRun(0, 100);
    ShownChart shown;
    frmHistoryPlot& chart = shown.chart;
    HistoryPlotView* view = shown.view;
    chart.optRecord->setChecked(true);
    // The records on the record axis from 11 to 31, a span of 20.
    view->SetView(11, 31); // records 11 to 31
    // Worked example: the middle column is 11 + 20 * 0.5 = 21, so the cursor line names record 21.
    // The three spaces after the number keep "Record 2" from matching "Record 21".
    const QPoint at(view->PlotLeft() + view->ChartWidth() / 2, view->ChartArea().top() + 10);
    QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    EXPECT_NE(chart.lblCursor->text().toStdString().find("Record 21   "), std::string::npos)
        << chart.lblCursor->text().toStdString();
    // Right pans by a tenth, two records: the pointer is over record 23.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(view, &right);
    // After the pan the view runs from 13 to 33, and the pointer's column now lies at 23. Record
    // 23 is gHistory[22] because the history counts from 0 and the records from 1.
    EXPECT_NE(chart.lblCursor->text().toStdString().find("Record 23   " + gHistory[22].TimeText), std::string::npos)
        << chart.lblCursor->text().toStdString();
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    QApplication::sendEvent(view, &home);
    // After Home the view spans records 1 to 100. Whether the pointer falls on record 50 or 51
    // depends on whether ChartWidth is even or odd, so the expected record is worked out from the
    // view in the same way.
    const int nearest = static_cast<int>(std::lround(view->ViewStart() + (view->ViewEnd() - view->ViewStart()) *
                                                                          (at.x() - view->PlotLeft()) /
                                                                          view->ChartWidth()));
    EXPECT_NE(chart.lblCursor->text().toStdString().find("Record " + std::to_string(nearest) + "   "),
              std::string::npos)
        << chart.lblCursor->text().toStdString();
}

// The colour of series k in the middle row of the chart's first pane, by
// pixel column of the chart's picture.
std::vector<bool> LineColumns(frmHistoryPlot& chart, size_t k) {
    // Every row of every column is scanned. A column counts as drawn when any of its pixels has
    // exactly the colour of series k.
    const QImage image = chart.View()->grab().toImage();
    const QColor colour = HistoryPlotView::SeriesColour(k);
    std::vector<bool> columns(static_cast<size_t>(image.width()), false);
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (QColor(image.pixel(x, y)) == colour) columns[static_cast<size_t>(x)] = true;
    return columns;
}

TEST_F(HistoryChartTest, AStopInLoggingLeavesAGap) {
    // Two days of records at 5 minutes, a day without any between.
    AddRun(0, 288);
    // The first run ends at 5/14/10 23:55 and the second starts at 5/16/10 00:00, so 5/15 has no
    // records.
    AddRun(2 * 1440, 288);
    ShownChart shown;
    frmHistoryPlot& chart = shown.chart;
    // Only series 0 is drawn, so the columns found are its own.
    for (size_t k = 1; k < chart.chkSeries.size(); ++k) chart.chkSeries[k]->setChecked(false);
    const std::vector<bool> line = LineColumns(chart, 0);
    // The chart spans 3 days: the middle third holds no line, the thirds
    // beside it do.
    int drawn = 0, inGap = 0;
    for (bool b : line) drawn += b ? 1 : 0;
    // The first and last column drawn are the history's ends.
    size_t first = 0, last = line.size() - 1;
    while (first < line.size() && !line[first]) ++first;
    while (last > 0 && !line[last]) --last;
    ASSERT_LT(first, last);
    // Worked example: the history runs from minute 0 to minute 4315 and the gap from 1435 to 2880,
    // that is from 0.333 to 0.667 of it. Checking only 0.36 to 0.64 leaves room for the dots at
    // the lines' ends.
    const double span = static_cast<double>(last - first);
    for (size_t x = first; x <= last; ++x) {
        const double f = static_cast<double>(x - first) / span;
        if (f > 0.36 && f < 0.64 && line[x]) ++inGap;
    }
    // More than 100 drawn columns, so an empty picture cannot pass for one with a gap.
    EXPECT_GT(drawn, 100);
    EXPECT_EQ(inGap, 0) << "a line drawn across the day without records";

    // On the record axis the records stand side by side: the stop is a
    // dashed line through the pane between records 288 and 289, and the
    // line is not joined across it.
    chart.optRecord->setChecked(true);
    HistoryPlotView* view = shown.view;
    testsupport::SaveWindowPicture(&chart, QStringLiteral("chart-stop-in-logging-record-axis"));
    const QImage image = view->grab().toImage();
    // 288.5 lies between records 288 and 289, the last of the first day and the first of the
    // third.
    const int at = ColumnOfX(view, 288.5);
    const QRect area = view->ChartArea();
    // Grey 0x99 must appear within a column of that place. The top and bottom rows of the area are
    // left out, so the frame itself does not count.
    EXPECT_TRUE(ColourIn(image, QRect(at - 1, area.top() + 1, 3, area.height() - 2), QColor(0x99, 0x99, 0x99)))
        << "no mark of the stop";
    // No grey at record 100, in the middle of the first run.
    EXPECT_FALSE(ColourIn(image, QRect(ColumnOfX(view, 100), area.top() + 1, 1, area.height() - 2),
                          QColor(0x99, 0x99, 0x99)))
        << "a mark where logging went on";
}

TEST_F(HistoryChartTest, MouseAndKeysZoomAndPanAndHomeResets) {
    AddRun(0, 2000);
    ShownChart shown;
    frmHistoryPlot& chart = shown.chart;
    HistoryPlotView* view = shown.view;
    const double x0 = view->ViewStart(), x1 = view->ViewEnd();
    const QPoint inChart(view->width() / 2, view->height() / 3);
    // The count of pixel column computations; the checks below count how many a grab adds.
    const int computed = view->Recomputed();
    (void)view->grab();
    // The first picture computes the columns once.
    EXPECT_EQ(view->Recomputed(), computed + 1);

    // The wheel over the chart zooms the time axis about the cursor.
    QWheelEvent in(inChart, view->mapToGlobal(inChart), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &in);
    EXPECT_GT(view->ViewStart(), x0);
    EXPECT_LT(view->ViewEnd(), x1);
    // One step in keeps 0.8 of the span and moves both ends inward.
    EXPECT_NEAR((view->ViewEnd() - view->ViewStart()) / (x1 - x0), 0.8, 1e-9);
    // A zoom computes the pixel columns anew, once per picture.
    (void)view->grab();
    (void)view->grab();
    // Two pictures after one zoom add only one computation: the columns are reused until the view
    // changes.
    EXPECT_EQ(view->Recomputed(), computed + 2);

    // The arrow keys pan by a tenth; Home shows the whole history again.
    const double before = view->ViewStart(), width = view->ViewEnd() - view->ViewStart();
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(view, &right);
    // Right pans by a tenth of the current span, so the start moves by width / 10.
    EXPECT_NEAR(view->ViewStart(), before + width / 10, 1e-6);
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    QApplication::sendEvent(view, &home);
    EXPECT_EQ(view->ViewStart(), x0);
    EXPECT_EQ(view->ViewEnd(), x1);

    // A box dragged with the left button: its span is the new view.
    const std::string unit = "C";
    const auto yBefore = view->PaneRange(unit);
    // The box runs from a third to a half of the view's width and from y 20 to 40, inside the top
    // pane.
    const QPoint from(view->width() / 3, 20), to(view->width() / 2, 40);
    QMouseEvent press(QEvent::MouseButtonPress, from, view->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, to, view->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, to, view->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    QApplication::sendEvent(view, &move);
    QApplication::sendEvent(view, &release);
    // The new view lies inside the box's span, past a tenth and short of two thirds of the old
    // one. The pane's value range narrows too, from the box's height.
    EXPECT_GT(view->ViewStart(), x0 + (x1 - x0) / 10);
    EXPECT_LT(view->ViewEnd(), x1 - (x1 - x0) / 3);
    const auto yAfter = view->PaneRange(unit);
    EXPECT_LT(yAfter.second - yAfter.first, yBefore.second - yBefore.first);

    // The right button drags the view along.
    const double dragged = view->ViewStart();
    QMouseEvent rpress(QEvent::MouseButtonPress, to, view->mapToGlobal(to), Qt::RightButton, Qt::RightButton,
                       Qt::NoModifier);
    // Dragging 100 pixels to the left moves the view toward later records, so the start grows.
    const QPoint further = to + QPoint(-100, 0);
    QMouseEvent rmove(QEvent::MouseMove, further, view->mapToGlobal(further), Qt::NoButton, Qt::RightButton,
                      Qt::NoModifier);
    QMouseEvent rrelease(QEvent::MouseButtonRelease, further, view->mapToGlobal(further), Qt::RightButton,
                         Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &rpress);
    QApplication::sendEvent(view, &rmove);
    QApplication::sendEvent(view, &rrelease);
    EXPECT_GT(view->ViewStart(), dragged);

    // The wheel over a pane's value axis zooms that axis, not the time.
    const double spanBefore = view->ViewEnd() - view->ViewStart();
    const auto yRange = view->PaneRange(unit);
    // x = 5 lies on the top pane's value axis, left of the chart.
    const QPoint onAxis(5, 30);
    QWheelEvent axis(onAxis, view->mapToGlobal(onAxis), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &axis);
    // The time span stays exactly the same; only the pane's value range grows.
    EXPECT_EQ(view->ViewEnd() - view->ViewStart(), spanBefore);
    EXPECT_GT(view->PaneRange(unit).second - view->PaneRange(unit).first, yRange.second - yRange.first);

    // Reset View does as Home does.
    chart.cmdReset->click();
    EXPECT_EQ(view->ViewStart(), x0);
    EXPECT_EQ(view->ViewEnd(), x1);
}

TEST_F(HistoryChartTest, TheCursorNamesTheRecordItsTimeAndItsValues) {
    AddRun(0, 10);
    ShownChart shown;
    frmHistoryPlot& chart = shown.chart;
    HistoryPlotView* view = shown.view;
    // 10 records at 5-minute steps: a point a little right of record 5 is
    // nearer it than record 6.
    const QRect area = view->ChartArea();
    // Worked example: ten records span 9 steps, record 1 at step 0 and record 6 at step 5. 4.3
    // steps is 0.3 from record 5 and 0.7 from record 6.
    const double x = view->ViewStart() + (view->ViewEnd() - view->ViewStart()) * 4.3 / 9;
    // The point is placed by area.width(), not ChartWidth, and the test expects record 5 to be the
    // nearest either way.
    const QPoint at(area.left() + static_cast<int>((x - view->ViewStart()) / (view->ViewEnd() - view->ViewStart()) *
                                                   area.width()),
                    area.top() + 10);
    QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    const std::string text = chart.lblCursor->text().toStdString();
    // Record 5 is gHistory[4], since the history counts from 0.
    const std::string time = gHistory[4].TimeText;
    EXPECT_NE(text.find("Record 5   " + time), std::string::npos) << text;
    // The cursor gives the list's own cell text for the value, then the unit.
    EXPECT_NE(text.find("Channel 1: " + shown.viewer.Model()->CellTexts(4)[0] + " C"), std::string::npos) << text;
    // Only the lines of the pane under the cursor.
    EXPECT_EQ(text.find("Channel 2"), std::string::npos) << text;
}

TEST_F(HistoryChartTest, EachUnitHasItsPaneAndTheLegendHidesALine) {
    // Giving channel 4 the unit C puts it in channel 1's pane; there is still one check box per
    // line.
    EngUnits[3] = "C"; // channels 1 and 4 share a pane
    AddRun(0, 10);
    frmHistory viewer;
    frmHistoryPlot chart(*viewer.Model(), &viewer);
    ASSERT_EQ(chart.chkSeries.size(), 5u);
    EXPECT_EQ(chart.chkSeries[0]->text().toStdString(), "Channel 1 (C)");
    EXPECT_EQ(chart.chkSeries[4]->text().toStdString(), "Pulse Channel 1 (Pulses)");
    // Unchecking a line's box hides only that line.
    chart.chkSeries[1]->setChecked(false);
    EXPECT_FALSE(chart.View()->Shown(1));
    EXPECT_TRUE(chart.View()->Shown(0));
}

TEST_F(HistoryChartTest, SavePictureWritesAPngInTheFolderOfTheLastFileChosen) {
    AddRun(0, 50);
    frmHistory viewer;
    // The last export went to a folder of its own: the picture's dialog
    // opens there, and the export's next one opens where the picture went.
    QDir(dir_.path()).mkdir(QStringLiteral("exports"));
    QDir(dir_.path()).mkdir(QStringLiteral("pictures"));
    platform::RememberDialogFile(platform::FileKind::HistoryExport, dir_.filePath("exports/pond.csv").toStdString());
    QString opened;
    const QString path = dir_.filePath("pictures/pond.png");
    int charts = 0;
    // The function is given the chart that the Plot button opens; the test expects it to run once
    // during the click.
    testsupport::DialogAnswer<frmHistoryPlot> answer([&](frmHistoryPlot& chart) {
        ++charts;
        // Replaces the file dialog: it records the folder offered and returns a fixed path.
        chart.ChoosePictureFile = [&](const QString& folder, const QString&) {
            opened = folder;
            return path;
        };
        // A script with no answers: the test expects nothing to be asked at all.
        MessageBoxScript script;
        chart.cmdSavePicture->click();
        EXPECT_TRUE(script.Asked().empty());
        EXPECT_EQ(chart.LastSaveError(), "");
        const QImage written(path);
        EXPECT_FALSE(written.isNull());
        // The file on disk has the size of the chart's picture.
        EXPECT_EQ(written.size(), chart.Picture().size());
        // Closing the chart ends the window the Plot button opened.
        chart.cmdClose->click();
    });
    viewer.cmdPlot->click();
    EXPECT_EQ(charts, 1);
    EXPECT_EQ(opened, dir_.filePath("exports"));
    // The saved picture moves the export kind's folder to pictures.
    EXPECT_EQ(platform::DialogFolder(platform::FileKind::HistoryExport), dir_.filePath("pictures").toStdString());
}

TEST_F(HistoryChartTest, AFailedPictureSaveNamesTheFileAndTheReason) {
    AddRun(0, 50);
    const QString pipe = dir_.filePath("pipe.png");
    // A named pipe at a .png name: a path that exists but is not a regular file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    const std::pair<QString, std::string> cases[] = {
        {dir_.filePath("no/such/folder/x.png"), "No such file or directory"},
        {pipe, "it is not a regular file"},
    };
    frmHistory viewer;
    frmHistoryPlot chart(*viewer.Model(), &viewer);
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path.toStdString());
        MessageBoxScript script;
        script.Answer(msgbox::kOk);
        // The path is copied into the lambda, which stays in the chart after the loop's iteration
        // ends.
        chart.ChoosePictureFile = [chosen = path](const QString&, const QString&) { return chosen; };
        // Calls the button's handler directly; the chart is not shown.
        chart.cmdSavePicture_Click();
        ASSERT_EQ(script.Asked().size(), 1u);
        // The prompt puts the path and the reason on lines of their own, separated by CRLF pairs.
        EXPECT_EQ(script.Asked()[0].prompt, "The picture could not be saved.\r\n\r\n" + path.toStdString() +
                                                "\r\n\r\nReason: " + reason + ".");
        EXPECT_EQ(script.Asked()[0].title, "Save Picture");
        EXPECT_EQ(script.Asked()[0].style, msgbox::kCritical);
        // LastSaveError holds the same text as the message box.
        EXPECT_EQ(chart.LastSaveError(), script.Asked()[0].prompt);
    }
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &st), 0);
    // The pipe is still a pipe: the failed save did not replace it with a file.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // A cancelled dialog writes nothing and says nothing.
    MessageBoxScript script;
    // An empty path stands for a cancelled dialog.
    chart.ChoosePictureFile = [](const QString&, const QString&) { return QString(); };
    chart.cmdSavePicture_Click();
    EXPECT_TRUE(script.Asked().empty());
    EXPECT_EQ(chart.LastSaveError(), "");
}

TEST_F(HistoryChartTest, AFailedSaveLeavesTheNextDialogWhereTheLastPictureWent) {
    AddRun(0, 20);
    frmHistory viewer;
    frmHistoryPlot chart(*viewer.Model(), &viewer);
    // The folder hooks are tied to the export kind, so the folder offered next is whatever that
    // kind remembers.
    chart.PictureFolder = [] { return platform::DialogFolder(platform::FileKind::HistoryExport); };
    chart.RememberPictureFile = [](const std::string& chosen) {
        platform::RememberDialogFile(platform::FileKind::HistoryExport, chosen);
    };
    QDir(dir_.path()).mkdir(QStringLiteral("good"));
    QStringList opened;
    QString next;
    chart.ChoosePictureFile = [&](const QString& folder, const QString&) {
        opened << folder;
        return next;
    };
    MessageBoxScript script;
    script.Answer(msgbox::kOk);
    // A good save remembers the good folder.
    next = dir_.filePath("good/a.png");
    chart.cmdSavePicture_Click();
    ASSERT_EQ(chart.LastSaveError(), "");
    // The folder gone does not exist, so this save fails. The next dialog must still open in good.
    next = dir_.filePath("gone/b.png");
    chart.cmdSavePicture_Click();
    ASSERT_NE(chart.LastSaveError(), "");
    // The third, cancelled call only records the folder it was offered.
    next = QString();
    chart.cmdSavePicture_Click();
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[2], dir_.filePath("good")) << "not the folder of the failure";
}

TEST_F(HistoryChartTest, APictureIsPngDataUnderAPngName) {
    AddRun(0, 20);
    frmHistory viewer;
    frmHistoryPlot chart(*viewer.Model(), &viewer);
    struct Case {
        const char* chosen;
        const char* written; // "" = nothing written, the operator told why
    };
    const Case cases[] = {
        {"chart.png", "chart.png"},
        {"plain", "plain.png"},
        {"upper.PNG", "upper.PNG"},
        {"chart.jpg", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        const QString chosen = dir_.filePath(QString::fromLatin1(c.chosen));
        chart.ChoosePictureFile = [&](const QString&, const QString&) { return chosen; };
        MessageBoxScript script;
        script.Answer(msgbox::kOk);
        chart.cmdSavePicture_Click();
        // A non-empty written name means a file is expected under that name.
        if (*c.written) {
            EXPECT_TRUE(script.Asked().empty());
            QFile file(dir_.filePath(QString::fromLatin1(c.written)));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // The file's first eight bytes must be the PNG signature, whatever the name's case.
            EXPECT_TRUE(file.read(8) == QByteArray("\x89PNG\r\n\x1a\n", 8));
        } else {
            ASSERT_EQ(script.Asked().size(), 1u);
            EXPECT_EQ(script.Asked()[0].prompt, "The picture could not be saved.\r\n\r\n" + chosen.toStdString() +
                                                    "\r\n\r\nReason: a picture is saved as PNG: its name must end in "
                                                    ".png.");
            // A refused name leaves no file, neither under its own name nor with .png added.
            EXPECT_FALSE(QFile::exists(chosen));
            EXPECT_FALSE(QFile::exists(chosen + QStringLiteral(".png")));
        }
    }
}

TEST_F(HistoryChartTest, GermanTexts) {
    // The language is set before the viewer and chart are built, so their texts come out in
    // German.
    Language = 7;
    AddRun(0, 3);
    frmHistory viewer;
    EXPECT_EQ(viewer.cmdPlot->text().toStdString(), "&Diagramm");
    frmHistoryPlot chart(*viewer.Model(), &viewer);
    EXPECT_EQ(chart.windowTitle().toStdString(), "Diagramm der Speicherdaten");
    EXPECT_EQ(chart.cmdClose->text().toStdString(), "Schließen");
    EXPECT_EQ(chart.optRecord->text().toStdString(), "&Datensatznummer");
    EXPECT_EQ(chart.chkSeries[0]->text().toStdString(), "Kanal 1 (C)");
    // A unit of the setup editor's lists stored in English shows in German,
    // in the legend and in the cursor line.
    EXPECT_EQ(chart.chkSeries[4]->text().toStdString(), "Impulskanal 1 (Impulse)");
    chart.resize(900, 600);
    chart.show();
    HistoryPlotView* view = chart.View();
    const QRect area = view->ChartArea();
    // Two pixels inside the bottom left of the chart area: the lowest pane, the pulse pane, at the
    // first record, whose pulse value is 0.
    const QPoint at(area.left() + 2, area.bottom() - 2);
    QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    const std::string cursor = chart.lblCursor->text().toStdString();
    EXPECT_NE(cursor.find("Impulskanal 1: 0 Impulse"), std::string::npos) << cursor;
    // The stored English unit must not appear in the German cursor line.
    EXPECT_EQ(cursor.find("Pulses"), std::string::npos) << cursor;
}

TEST_F(HistoryChartTest, TheTitleAndThePictureNameTheLogger) {
    // A clock that stopped: the note says why the record axis was chosen.
    for (int i = 0; i < 20; ++i) {
        DataPoint& r = gHistory[static_cast<size_t>(gHistoryCount++)];
        r.TimeText = "1/1/00 00:00:00";
        r.Value = {100 + 7 * i, 200, 300, 400, i, -1, -1, -1, -1, -1};
    }
    for (int language : {9, 7}) {
        SCOPED_TRACE(language);
        Language = language;
        // The title under Language 9 is History Chart; under 7 it is the German one.
        const std::string title = language == 7 ? "Diagramm der Speicherdaten" : "History Chart";
        std::vector<QImage> pictures;
        for (const char* name : {"Pond 3", "Weir 12"}) {
            LoggerName = name;
            frmHistory viewer;
            testsupport::DialogAnswer<frmHistoryPlot> answer([&](frmHistoryPlot& chart) {
                EXPECT_EQ(chart.windowTitle().toStdString(), title + " - " + name);
                ASSERT_FALSE(chart.lblNote->text().isEmpty());
                chart.resize(900, 600);
                // fraChart is the chart and its legend as they stand in the window; the picture is
                // compared with it.
                const QImage grabbed = chart.findChild<QWidget*>(QStringLiteral("fraChart"))->grab().toImage();
                const QImage picture = chart.Picture();
                // The chart and its legend whole, with a band above and below.
                EXPECT_EQ(picture.width(), grabbed.width());
                // The picture is as wide as the chart and taller by more than two lines of text:
                // one band for the heading and one for the note.
                EXPECT_GT(picture.height(), grabbed.height() + 2 * QFontMetrics(chart.font()).height());
                pictures.push_back(picture);
                chart.cmdClose->click();
            });
            viewer.cmdPlot->click();
            EXPECT_EQ(answer.Count(), 1);
        }
        ASSERT_EQ(pictures.size(), 2u);
        // The pictures differ in their heading only: its band holds the
        // name; the band below the chart holds the note.
        const QImage& a = pictures[0];
        const QImage& b = pictures[1];
        ASSERT_EQ(a.size(), b.size());
        // The heading band is taken as two lines of the application's font.
        const int headingBand = QFontMetrics(QApplication::font()).height() * 2;
        int differ = 0, differBelow = 0, inkBelow = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                // Pixels that differ are counted apart above and below the band. Only the logger's
                // name differs, so the lower count must stay 0.
                if (a.pixel(x, y) != b.pixel(x, y)) (y < headingBand ? differ : differBelow)++;
                // Dark pixels in the bottom band show that the note is drawn there.
                if (y > a.height() - headingBand && QColor(a.pixel(x, y)).lightness() < 100) ++inkBelow;
            }
        EXPECT_GT(differ, 20) << "the logger's name heads the picture";
        EXPECT_EQ(differBelow, 0);
        EXPECT_GT(inkBelow, 20) << "the note stands below the chart";
    }
}

TEST_F(HistoryChartTest, TheRecordAxisGivesTheTimesOfTheRecordsAtItsEnds) {
    AddRun(0, 30);
    ShownChart shown;
    frmHistoryPlot& chart = shown.chart;
    // On the time axis the ends are an empty pair.
    EXPECT_EQ(shown.view->RecordAxisEnds(), (std::pair<QString, QString>{})) << "the time axis has its own dates";
    chart.optRecord->setChecked(true);
    EXPECT_EQ(shown.view->RecordAxisEnds(),
              (std::pair{QString::fromStdString(gHistory[0].TimeText), QString::fromStdString(gHistory[29].TimeText)}));
    // Zoomed in: the records at the view's ends.
    shown.view->SetView(10.5, 20.2);
    EXPECT_EQ(shown.view->RecordAxisEnds(), (std::pair{QString::fromStdString(gHistory[10].TimeText),
                                                       QString::fromStdString(gHistory[19].TimeText)}));
}

TEST_F(HistoryChartTest, EveryValueAxisHasThreeNumbersAtEveryHeightTheWindowAllows) {
    // Nine panes: the flow program's short Feet near 20, a level that never
    // moves, a wide range, tiny values, negatives.
    NumAnalogChannels = 8;
    NumDigitalChannels = 1;
    AnalogEnable = {1, 1, 1, 1, 1, 1, 1, 1};
    const char* units[] = {"Feet", "Temp C", "Volts", "mS/cm", "%", "mm", "NTU", "ppm"};
    for (int c = 0; c < 8; ++c) {
        EngUnits[static_cast<size_t>(c)] = units[c];
        DecPlaces[static_cast<size_t>(c)] = 3;
        RawScaleLower[static_cast<size_t>(c)] = 0;
        RawScaleUpper[static_cast<size_t>(c)] = 10000;
    }
    // Feet spans 19.9 to 20.1, Temp C has equal limits of 20, Volts spans 0 to 20000, mS/cm runs
    // negative from -5, and % spans only 0 to 0.002.
    LowerLimit = {19.9, 20, 0, -5, 0, 0, 0, 0};
    UpperLimit = {20.1, 20, 20000, 5, 0.002, 100, 100, 100};
    for (int i = 0; i < 300; ++i) {
        DataPoint& r = gHistory[static_cast<size_t>(gHistoryCount++)];
        const int m = 5 * i;
        char text[40];
        std::snprintf(text, sizeof text, "5/%d/10 %02d:%02d:00", 14 + m / 1440, m / 60 % 24, m % 60);
        r.TimeText = text;
        // Temp C stays at 5000, Volts and mS/cm rise with the record, and % wanders by one count
        // in a cycle of 3.
        r.Value = {4000 + (i % 7) * 300, 5000, 5000 + i, i * 30, 5000 + i % 3, 100 * (i % 50), 9000, 1, i, -1};
    }
    frmHistory viewer;
    frmHistoryPlot chart(*viewer.Model(), &viewer);
    chart.show();
    HistoryPlotView* view = chart.View();
    // The smallest size the window asks for; the sizes tried run from it up to 1200 by 1000.
    const QSize least = chart.minimumSizeHint();
    for (const QSize size : {least, QSize(least.width(), least.height() + 37), QSize(940, 620), QSize(1200, 1000)}) {
        // expandedTo keeps each size at least at the window's least size.
        chart.resize(size.expandedTo(least));
        // Processes events so that the resize has been laid out before the labels are read.
        QApplication::processEvents();
        for (const char* unit : {"Feet", "Temp C", "Volts", "mS/cm", "%", "mm", "NTU", "ppm", "Pulses"}) {
            SCOPED_TRACE(std::string(unit) + " at " + std::to_string(chart.height()));
            const std::vector<std::string> labels = view->ValueLabels(unit);
            ASSERT_GE(labels.size(), 3u);
            // No two neighbouring labels may read the same: three decimals must still tell tiny
            // steps apart.
            for (size_t k = 1; k < labels.size(); ++k) EXPECT_NE(labels[k], labels[k - 1]);
        }
    }
    // Zoomed out on one pane's axis, it keeps three.
    for (int turn = 0; turn < 5; ++turn) {
        // Steps out on the top pane's value axis; the test checks Feet's labels after each one.
        const QPoint onAxis(5, view->ChartArea().top() + 10);
        QWheelEvent out(onAxis, view->mapToGlobal(onAxis), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &out);
        EXPECT_GE(view->ValueLabels("Feet").size(), 3u);
    }
}

} // namespace

}  // namespace history_plot_window_test
