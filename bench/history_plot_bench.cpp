// The history chart over the viewer's list: 8 analog channels of values
// that change at every record, with spikes, one record every 5 minutes and
// a stop in logging, at 20000 and 200000 records (the buffer's capacity).
// Open (the chart's data read from the list, the window laid out and
// painted once), a zoom to 1 % of the history and back (each repainted),
// and Save Picture (the PNG made and written through the safe writer).
//
// Counters: rows, peak_rss_mb (the process's high-water mark so far) and,
// for the open, chart_added_mb: the most memory in use that an open chart
// added to the viewer alone (run one record count alone, e.g.
// --benchmark_filter=ChartOpen/records:200000, for a figure that memory
// freed by an earlier run does not hide).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/BenchMemory.h"
#include "bench/WindowBench.h"
#include "logger/History.h"
#include "logger/config.h"
#include "logger_app/frmHistory.h"
#include "logger_app/frmHistoryPlot.h"
#include "platform/LocaleInfo.h"
#include "platform/TextHelpers.h"

namespace {

using bench::StatusMb;

void Settings() {
    platform::InjectLocale(platform::LocaleFacts{9, "M/d/yyyy", false});
    NumAnalogChannels = 8;
    NumDigitalChannels = 0;
    SetDefaultSettings();
    AnalogEnable.fill(1);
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

constexpr auto Two = TwoDigits; // a time field, "05"

// records records, one every 5 minutes, with a day's stop after the first
// third; values that wander, and a spike in every 997 records.
void FillBuffer(int records) {
    if (gHistoryCount == records) return;
    uint32_t seed = 12345;
    std::array<int, 8> level{};
    level.fill(30000);
    for (int i = 0; i < records; ++i) {
        DataPoint& r = gHistory[static_cast<size_t>(i)];
        const int minutes = i * 5 + (i >= records / 3 ? 1440 : 0);
        const int day = minutes / 1440;
        r.TimeText = std::to_string(day / 28 % 12 + 1) + "/" + std::to_string(day % 28 + 1) + "/" +
                     std::to_string(10 + day / 336) + " " + Two(minutes / 60 % 24) + ":" + Two(minutes % 60) + ":00";
        for (int c = 0; c < 8; ++c) {
            seed = seed * 1664525u + 1013904223u;
            level[static_cast<size_t>(c)] = std::clamp(level[static_cast<size_t>(c)] + static_cast<int>(seed >> 28) - 7, 0, 65535);
            r.Value[static_cast<size_t>(c)] = i % 997 == c ? 65535 : level[static_cast<size_t>(c)];
        }
        r.Value[8] = r.Value[9] = -1;
    }
    gHistoryCount = records;
}

// The viewer that the chart opens from, filled once per record count.
frmHistory& Viewer(int records) {
    static std::unique_ptr<frmHistory> viewer;
    static int filled = -1;
    if (filled != records) {
        viewer.reset();
        Settings();
        FillBuffer(records);
        viewer = std::make_unique<frmHistory>();
        // Open and painted, as the operator sees it before Plot.
        viewer->show();
        (void)viewer->grab();
        filled = records;
    }
    return *viewer;
}

void Counters(benchmark::State& state, int rows) {
    state.counters["rows"] = rows;
    state.counters["peak_rss_mb"] = StatusMb("VmHWM:");
}

void BM_ChartOpen(benchmark::State& state) {
    frmHistory& viewer = Viewer(static_cast<int>(state.range(0)));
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
BENCHMARK(BM_ChartOpen)->ArgNames({"records"})->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The chart's data alone, read from the list (most of an open), beside the
// list's cell texts alone.
void BM_ChartData(benchmark::State& state) {
    frmHistory& viewer = Viewer(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(plot::PlotDataOf(*viewer.Model()));
    Counters(state, viewer.Model()->Rows());
}
BENCHMARK(BM_ChartData)->ArgNames({"records"})->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_ListCellTexts(benchmark::State& state) {
    frmHistory& viewer = Viewer(static_cast<int>(state.range(0)));
    const HistoryListModel& model = *viewer.Model();
    for (auto _ : state)
        for (int r = 0; r < model.Rows(); ++r) benchmark::DoNotOptimize(model.CellTexts(r).data());
    Counters(state, model.Rows());
}
BENCHMARK(BM_ListCellTexts)->ArgNames({"records"})->Arg(200000)->Unit(benchmark::kMillisecond);

// zoomIn: the view narrowed to 1 % of the history in its middle and
// repainted; else the whole history again from there.
void Zoom(benchmark::State& state, bool zoomIn) {
    frmHistory& viewer = Viewer(static_cast<int>(state.range(0)));
    frmHistoryPlot chart(*viewer.Model(), &viewer);
    chart.show();
    (void)chart.grab();
    HistoryPlotView* view = chart.View();
    const double x0 = view->ViewStart(), x1 = view->ViewEnd();
    const double mid = (x0 + x1) / 2, part = (x1 - x0) / 200;
    auto narrow = [&] {
        view->SetView(mid - part, mid + part);
        (void)view->grab();
    };
    auto whole = [&] {
        view->ResetView();
        (void)view->grab();
    };
    for (auto _ : state) {
        state.PauseTiming();
        if (zoomIn) whole();
        else narrow();
        state.ResumeTiming();
        if (zoomIn) narrow();
        else whole();
    }
    // How often the pixel columns were computed: once for each repaint.
    state.counters["recomputed"] = view->Recomputed();
    Counters(state, viewer.Model()->Rows());
}

void BM_ChartZoomTo1Percent(benchmark::State& state) { Zoom(state, true); }
BENCHMARK(BM_ChartZoomTo1Percent)->ArgNames({"records"})->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_ChartZoomBack(benchmark::State& state) { Zoom(state, false); }
BENCHMARK(BM_ChartZoomBack)->ArgNames({"records"})->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_ChartSavePicture(benchmark::State& state) {
    frmHistory& viewer = Viewer(static_cast<int>(state.range(0)));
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
BENCHMARK(BM_ChartSavePicture)->ArgNames({"records"})->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return bench::RunWithWindows(argc, argv); }
