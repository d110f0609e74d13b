// The history chart over the viewer's list, one record every 5 minutes with
// a stop in logging, at 20000 and 200000 records (the buffer's capacity),
// with 1 and 8 analog channels whose values are one of:
//   smooth  values that wander a few counts a record, a spike in every 997;
//   zigzag  the logger emulator's own readings (a triangle wave of 48 to
//           132 records around each channel's level, with a ripple);
//   noisy   a wandering level with noise of up to a tenth of the range at
//           every record, as a turbid or windy site gives.
// A pixel column of a whole-history view holds hundreds of records, so the
// smooth series is one short segment a column, the zigzag and noisy ones a
// tall one: the chart's cost is in the tall ones.
//
// Open (the chart's data read from the list, the window laid out and
// painted once), Plot until shown (the viewer's Plot button clicked until
// the chart has painted, wall time), and every redraw: a zoom to 1 % of the
// history and back to the whole (Home), one wheel step in and out, a
// keyboard pan, a check box off and on; and Save Picture (the PNG made and
// written through the safe writer).
//
// Arguments: records, channels, series (0 smooth, 1 zigzag, 2 noisy).
// Counters: rows, peak_rss_mb (the process's high-water mark so far) and,
// for the open, chart_added_mb: the most memory in use that an open chart
// added to the viewer alone (run one size alone, e.g.
// --benchmark_filter=ChartOpen/records:200000/channels:8/series:2, for a
// figure that memory freed by an earlier run does not hide).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/BenchMemory.h"
#include "bench/WindowBench.h"
#include "emulators/lib/LoggerMemory.h"
#include "logger/History.h"
#include "logger/config.h"
#include "logger_app/frmHistory.h"
#include "logger_app/frmHistoryPlot.h"
#include "platform/LocaleInfo.h"
#include "platform/TextHelpers.h"

namespace {

using bench::StatusMb;

enum Kind { kSmooth = 0, kZigzag = 1, kNoisy = 2 };

void Settings(int channels) {
    platform::InjectLocale(platform::LocaleFacts{9, "M/d/yyyy", false});
    NumAnalogChannels = channels;
    NumDigitalChannels = 0;
    SetDefaultSettings();
    AnalogEnable.fill(0);
    for (int ch = 0; ch < channels; ++ch) AnalogEnable[static_cast<size_t>(ch)] = 1;
    DigitalEnable.fill(0);
    for (int ch = 0; ch < 8; ++ch) {
        const auto i = static_cast<size_t>(ch);
        EngUnits[i] = ch < 4 ? "mg/L" : ch < 6 ? "°C" : "m";
        DecPlaces[i] = 2;
        RawScaleLower[i] = 0;
        RawScaleUpper[i] = 65535;
        LowerLimit[i] = 0;
        UpperLimit[i] = 100;
    }
    EnableSalinityDisplay = EnableO2SaturationDisplay = EnableO2ConcentrationDisplay = 0;
    LoggerName = "Bench logger";
}

// records records, one every 5 minutes, with a day's stop after the first
// third; channels values of the kind.
void FillBuffer(int records, int channels, Kind kind) {
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    std::array<int, 8> level{};
    level.fill(30000);
    for (int i = 0; i < records; ++i) {
        DataPoint& r = gHistory[static_cast<size_t>(i)];
        const int minutes = i * 5 + (i >= records / 3 ? 1440 : 0);
        const int day = minutes / 1440;
        r.TimeText = std::to_string(day / 28 % 12 + 1) + "/" + std::to_string(day % 28 + 1) + "/" +
                     std::to_string(10 + day / 336) + " " + TwoDigits(minutes / 60 % 24) + ":" +
                     TwoDigits(minutes % 60) + ":00";
        r.Value.fill(-1);
        for (int c = 0; c < channels; ++c) {
            int& l = level[static_cast<size_t>(c)];
            int v = 0;
            switch (kind) {
            case kSmooth:
                l = std::clamp(l + static_cast<int>(next() >> 28) - 7, 0, 65535);
                v = i % 997 == c ? 65535 : l;
                break;
            case kZigzag: v = emu::GeneratedValue(i, c, channels); break;
            case kNoisy:
                l = std::clamp(l + static_cast<int>(next() >> 26) - 31, 10000, 55000);
                v = std::clamp(l + static_cast<int>(next() >> 19) - 4096, 0, 65535);
                break;
            }
            r.Value[static_cast<size_t>(c)] = v;
        }
    }
    gHistoryCount = records;
}

// The viewer that the chart opens from, filled once per history.
std::unique_ptr<frmHistory>& TheViewer() {
    static std::unique_ptr<frmHistory> viewer;
    return viewer;
}

frmHistory& Viewer(const benchmark::State& state) {
    static std::array<int64_t, 3> filled{-1, -1, -1};
    const std::array<int64_t, 3> wanted{state.range(0), state.range(1), state.range(2)};
    std::unique_ptr<frmHistory>& viewer = TheViewer();
    if (filled != wanted || !viewer) {
        viewer.reset();
        Settings(static_cast<int>(wanted[1]));
        FillBuffer(static_cast<int>(wanted[0]), static_cast<int>(wanted[1]), static_cast<Kind>(wanted[2]));
        viewer = std::make_unique<frmHistory>();
        // Open and painted, as the operator sees it before Plot.
        viewer->show();
        (void)viewer->grab();
        filled = wanted;
    }
    return *viewer;
}

void Counters(benchmark::State& state, int rows) {
    state.counters["rows"] = rows;
    state.counters["peak_rss_mb"] = StatusMb("VmHWM:");
}

// Every history: records x channels x series.
void Histories(benchmark::internal::Benchmark* b) {
    b->ArgNames({"records", "channels", "series"});
    for (int records : {20000, 200000})
        for (int channels : {1, 8})
            for (int kind : {kSmooth, kZigzag, kNoisy}) b->Args({records, channels, kind});
    b->Unit(benchmark::kMillisecond);
}

void BM_ChartOpen(benchmark::State& state) {
    frmHistory& viewer = Viewer(state);
    const double before = StatusMb("VmRSS:");
    double added = 0;
    for (auto _ : state) {
        frmHistoryPlot chart(*viewer.Model(), &viewer);
        chart.show();
        // Painted whole, whether or not the platform has exposed the window yet.
        (void)chart.grab();
        state.PauseTiming();
        added = std::max(added, StatusMb("VmRSS:") - before);
        chart.hide();
        state.ResumeTiming();
    }
    state.counters["chart_added_mb"] = added;
    Counters(state, viewer.Model()->Rows());
}
BENCHMARK(BM_ChartOpen)->Apply(Histories);

// The viewer's Plot button until the chart has painted its first picture,
// wall time: the chart is modal, so it is closed from inside its own loop
// right after that paint.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->objectName() == QLatin1String("picChart") && !painted) {
            painted = true;
            auto* chart = qobject_cast<QDialog*>(static_cast<QWidget*>(o)->window());
            QTimer::singleShot(0, chart, [this, chart] {
                shown = std::chrono::steady_clock::now();
                chart->reject();
            });
        }
        return false;
    }
    bool painted = false;
    std::chrono::steady_clock::time_point shown;
};

void BM_PlotUntilShown(benchmark::State& state) {
    frmHistory& viewer = Viewer(state);
    for (auto _ : state) {
        FirstPaint watch;
        QApplication::instance()->installEventFilter(&watch);
        const auto start = std::chrono::steady_clock::now();
        viewer.cmdPlot->click();
        QApplication::instance()->removeEventFilter(&watch);
        if (!watch.painted) {
            state.SkipWithError("the chart did not paint");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(watch.shown - start).count());
    }
    Counters(state, viewer.Model()->Rows());
}
BENCHMARK(BM_PlotUntilShown)->Apply(Histories)->UseManualTime();

// The chart's data alone, read from the list (most of an open), beside the
// list's cell texts alone and the numbers the chart takes from the list.
void BM_ChartData(benchmark::State& state) {
    frmHistory& viewer = Viewer(state);
    for (auto _ : state) benchmark::DoNotOptimize(plot::PlotDataOf(*viewer.Model()));
    Counters(state, viewer.Model()->Rows());
}
BENCHMARK(BM_ChartData)->ArgNames({"records", "channels", "series"})->Args({200000, 8, kNoisy})->Unit(benchmark::kMillisecond);

// Every row of the list: its cell texts, or the numbers those cells show,
// made without their texts (what the chart reads).
template <typename Cells> void EveryRow(benchmark::State& state, Cells cells) {
    frmHistory& viewer = Viewer(state);
    const HistoryListModel& model = *viewer.Model();
    for (auto _ : state)
        for (int r = 0; r < model.Rows(); ++r) benchmark::DoNotOptimize(cells(model, r).data());
    Counters(state, model.Rows());
}

void BM_ListCellTexts(benchmark::State& state) {
    EveryRow(state, [](const HistoryListModel& m, int r) -> const auto& { return m.CellTexts(r); });
}
BENCHMARK(BM_ListCellTexts)->ArgNames({"records", "channels", "series"})->Args({200000, 8, kNoisy})->Unit(benchmark::kMillisecond);

void BM_ListCellNumbers(benchmark::State& state) {
    EveryRow(state, [](const HistoryListModel& m, int r) -> const auto& { return m.CellNumbers(r); });
}
BENCHMARK(BM_ListCellNumbers)->ArgNames({"records", "channels", "series"})->Args({200000, 8, kNoisy})->Unit(benchmark::kMillisecond);

// A redraw: the chart open on the whole history, `prepare` (untimed) and
// then `change` (timed) each followed by a repaint.
template <typename Prepare, typename Change>
void Redraw(benchmark::State& state, Prepare prepare, Change change) {
    frmHistory& viewer = Viewer(state);
    frmHistoryPlot chart(*viewer.Model(), &viewer);
    chart.show();
    (void)chart.grab();
    HistoryPlotView* view = chart.View();
    const int computed = view->Recomputed();
    for (auto _ : state) {
        state.PauseTiming();
        prepare(chart);
        (void)view->grab();
        state.ResumeTiming();
        change(chart);
        (void)view->grab();
    }
    // How often the pixel columns were computed: once for each repaint.
    state.counters["recomputed"] = view->Recomputed() - computed;
    Counters(state, viewer.Model()->Rows());
}

// The middle hundredth of the history.
void Narrow(frmHistoryPlot& chart) {
    HistoryPlotView* view = chart.View();
    view->ResetView();
    const double x0 = view->ViewStart(), x1 = view->ViewEnd();
    const double mid = (x0 + x1) / 2, part = (x1 - x0) / 200;
    view->SetView(mid - part, mid + part);
}

void Key(frmHistoryPlot& chart, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(chart.View(), &press);
}

void Wheel(frmHistoryPlot& chart, int delta) {
    HistoryPlotView* view = chart.View();
    const QPoint at = view->ChartArea().center();
    QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
}

void BM_ChartZoomTo1Percent(benchmark::State& state) {
    Redraw(state, [](frmHistoryPlot& c) { c.View()->ResetView(); }, Narrow);
}
BENCHMARK(BM_ChartZoomTo1Percent)->Apply(Histories);

void BM_ChartHome(benchmark::State& state) {
    Redraw(state, Narrow, [](frmHistoryPlot& c) { Key(c, Qt::Key_Home); });
}
BENCHMARK(BM_ChartHome)->Apply(Histories);

// One wheel step in about the middle of the whole history.
void BM_ChartWheelIn(benchmark::State& state) {
    Redraw(state, [](frmHistoryPlot& c) { c.View()->ResetView(); }, [](frmHistoryPlot& c) { Wheel(c, 120); });
}
BENCHMARK(BM_ChartWheelIn)->Apply(Histories);

// The Right key on a view of a tenth of the history.
void BM_ChartPan(benchmark::State& state) {
    auto tenth = [](frmHistoryPlot& c) {
        HistoryPlotView* view = c.View();
        view->ResetView();
        const double x0 = view->ViewStart(), x1 = view->ViewEnd();
        view->SetView(x0 + (x1 - x0) * 0.3, x0 + (x1 - x0) * 0.4);
    };
    Redraw(state, tenth, [](frmHistoryPlot& c) { Key(c, Qt::Key_Right); });
}
BENCHMARK(BM_ChartPan)->Apply(Histories);

// The first line's check box off and on by turns, on the whole history
// (with one channel, off leaves an empty chart, so the figure is half of
// a full redraw).
void BM_ChartCheckBox(benchmark::State& state) {
    frmHistory& viewer = Viewer(state);
    frmHistoryPlot chart(*viewer.Model(), &viewer);
    chart.show();
    (void)chart.grab();
    HistoryPlotView* view = chart.View();
    for (auto _ : state) {
        chart.chkSeries[0]->setChecked(!chart.chkSeries[0]->isChecked());
        (void)view->grab();
    }
    Counters(state, viewer.Model()->Rows());
}
BENCHMARK(BM_ChartCheckBox)->Apply(Histories);

void BM_ChartSavePicture(benchmark::State& state) {
    frmHistory& viewer = Viewer(state);
    frmHistoryPlot chart(*viewer.Model(), &viewer);
    chart.show();
    QTemporaryDir dir;
    const QString path = dir.filePath("chart.png");
    chart.ChoosePictureFile = [&](const QString&, const QString&) { return path; };
    for (auto _ : state) {
        chart.cmdSavePicture_Click();
        if (!chart.LastSaveError().empty()) {
            state.SkipWithError("the picture was not saved");
            break;
        }
    }
    state.counters["file_kb"] = static_cast<double>(QFileInfo(path).size()) / 1024.0;
    Counters(state, viewer.Model()->Rows());
}
BENCHMARK(BM_ChartSavePicture)
    ->ArgNames({"records", "channels", "series"})
    ->Args({20000, 8, kNoisy})
    ->Args({200000, 8, kNoisy})
    ->Unit(benchmark::kMillisecond);

} // namespace

// The viewer goes while the application still stands.
int main(int argc, char** argv) {
    return bench::RunWithWindows(argc, argv, [] { TheViewer().reset(); });
}
