// The history viewer with a full buffer: 200000 records of 8 analog and 2
// pulse channels, all enabled, two of the columns showing oxygen values.
// Fill (the list as the viewer opens: its rows counted, no text made, so
// it takes microseconds), every row's cell texts made once (what scrolling
// the whole list costs) and every row's cell numbers (what the chart reads,
// without the texts), Pack (every record compared), the CSV export of the
// unpacked list, the viewer window itself opening and packing, and the
// process's peak memory.
//
// Arguments: oxygen (two derived columns or none) and repeat (the values
// change at every repeat-th record; 1 = every record differs, the most
// work for the oxygen maths).
// Counters: rows (listed rows), peak_rss_mb (the process's high-water mark
// so far), added_rss_mb (memory in use added since before the first fill).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <cstdlib>
#include <memory>
#include <fstream>
#include <string>

#include "bench/BenchMemory.h"
#include "bench/Leftovers.h"
#include "bench/WindowBench.h"
#include "logger/History.h"
#include "logger/config.h"
#include "logger/windows/CMessage.h"
#include "logger_app/logic/HistoryCsv.h"
#include "logger_app/logic/HistoryListModel.h"
#include "logger_app/frmHistory.h"
#include "platform/LocaleInfo.h"

namespace {

using bench::StatusMb;

double gRssBeforeFill = 0;

// The settings of a full logger: 8 analog channels with 2 decimals, 2 pulse
// channels; with oxygen, salinity in column 7 and oxygen saturation in
// column 6.
void Settings(bool oxygen = true) {
    platform::InjectLocale(platform::LocaleFacts{9, "M/d/yyyy", false});
    NumAnalogChannels = 8;
    NumDigitalChannels = 2;
    SetDefaultSettings();
    AnalogEnable.fill(1);
    DigitalEnable.fill(1);
    for (int ch = 0; ch < 8; ++ch) {
        const auto i = static_cast<size_t>(ch);
        EngUnits[i] = "ch" + std::to_string(ch + 1);
        DecPlaces[i] = 2;
        RawScaleLower[i] = 0;
        RawScaleUpper[i] = 65535;
        LowerLimit[i] = 0;
        UpperLimit[i] = 100;
    }
    EngUnits[8] = "Pulses";
    EngUnits[9] = "m3";
    DecPlaces[8] = 0;
    DecPlaces[9] = 2;
    PulseUnit = {1, 0.01};
    WaterTempChannel = 0;
    PO2Channel = 1;
    ConductivityManualEntry = 0;
    ConductivityChannel = 2;
    ConductivityUnits = 1;
    AirPressureManualEntry = 1;
    EnableSalinityDisplay = oxygen ? 1 : 0;
    SalinityDisplayChannel = 6;
    EnableO2SaturationDisplay = oxygen ? 1 : 0;
    O2SaturationDisplayChannel = 5;
    LoggerName = "Bench logger";
}

// 200000 records, one every 5 minutes; the values change at every
// `repeat`th record, so Pack keeps one record in `repeat`.
int gRepeat = 0;
void FillBuffer(int repeat = 3) {
    if (gHistoryCount == kHistoryCapacity && gRepeat == repeat) return;
    gRepeat = repeat;
    if (gRssBeforeFill == 0) {
        (void)gHistory[0]; // the buffer is made on first use: not counted as added
        gRssBeforeFill = StatusMb("VmRSS:");
    }
    for (int i = 0; i < kHistoryCapacity; ++i) {
        DataPoint& r = gHistory[static_cast<size_t>(i)];
        const int minutes = i * 5;
        const int day = minutes / 1440;
        r.TimeText = std::to_string(day / 28 % 12 + 1) + "/" + std::to_string(day % 28 + 1) + "/" +
                     std::to_string(10 + day / 336) + " ";
        const int h = minutes / 60 % 24, m = minutes % 60;
        r.TimeText += (h < 10 ? "0" : "") + std::to_string(h) + ":" + (m < 10 ? "0" : "") + std::to_string(m) + ":00";
        for (int c = 0; c < 10; ++c) r.Value[static_cast<size_t>(c)] = (i / repeat * 13 * (c + 1)) & 0xFFFF;
    }
    gHistoryCount = kHistoryCapacity;
}

void Counters(benchmark::State& state, int rows) {
    state.counters["rows"] = rows;
    state.counters["peak_rss_mb"] = StatusMb("VmHWM:");
    // What the run added to the memory in use since before the first fill
    // (the buffer's 200000 entries themselves, made before it, are not).
    state.counters["added_rss_mb"] = StatusMb("VmRSS:") - gRssBeforeFill;
    state.counters["history_array_mb"] = static_cast<double>(sizeof(DataPoint) * gHistory.size()) / (1024.0 * 1024.0);
}

void BM_Fill(benchmark::State& state) {
    Settings(state.range(0) != 0);
    FillBuffer(static_cast<int>(state.range(1)));
    HistoryListModel model;
    for (auto _ : state) model.Fill(false);
    Counters(state, model.Rows());
}
BENCHMARK(BM_Fill)->ArgNames({"oxygen", "repeat"})->Args({0, 3})->Args({0, 1})->Args({1, 3})->Args({1, 1})->Unit(benchmark::kMicrosecond);

// Every row's cells of the unpacked list, as texts or as numbers.
template <typename Cells> void EveryRow(benchmark::State& state, Cells cells) {
    Settings(state.range(0) != 0);
    FillBuffer(static_cast<int>(state.range(1)));
    HistoryListModel model;
    model.Fill(false);
    size_t made = 0;
    for (auto _ : state) {
        for (int row = 0; row < model.Rows(); ++row) made += cells(model, row).size();
        benchmark::DoNotOptimize(made);
    }
    Counters(state, model.Rows());
}

void BM_CellTexts(benchmark::State& state) {
    EveryRow(state, [](const HistoryListModel& m, int row) -> const auto& { return m.CellTexts(row); });
}
BENCHMARK(BM_CellTexts)->ArgNames({"oxygen", "repeat"})->Args({0, 3})->Args({0, 1})->Args({1, 3})->Args({1, 1})->Unit(benchmark::kMillisecond);

void BM_CellNumbers(benchmark::State& state) {
    EveryRow(state, [](const HistoryListModel& m, int row) -> const auto& { return m.CellNumbers(row); });
}
BENCHMARK(BM_CellNumbers)->ArgNames({"oxygen", "repeat"})->Args({0, 3})->Args({0, 1})->Args({1, 3})->Args({1, 1})->Unit(benchmark::kMillisecond);

void BM_Pack(benchmark::State& state) {
    Settings(state.range(0) != 0);
    FillBuffer(static_cast<int>(state.range(1)));
    HistoryListModel model;
    for (auto _ : state) model.Fill(true);
    Counters(state, model.Rows());
}
BENCHMARK(BM_Pack)->ArgNames({"oxygen", "repeat"})->Args({0, 3})->Args({0, 1})->Args({1, 3})->Args({1, 1})->Unit(benchmark::kMillisecond);

void BM_ExportCsv(benchmark::State& state) {
    Settings(state.range(0) != 0);
    FillBuffer(static_cast<int>(state.range(1)));
    HistoryListModel model;
    model.Fill(false);
    const bench::TempFolder dir;
    const QString path = QString::fromStdString(dir.Path() + "/history.csv");
    CsvOptions options;
    options.loggerName = LoggerName;
    options.stamp = MakeExportStamp(2024, 3, 1, 8, 0, 0);
    for (auto _ : state) {
        if (WriteHistoryCsv(path, model, options) != CsvResult::Ok) {
            state.SkipWithError("export failed");
            break;
        }
    }
    state.counters["file_mb"] = static_cast<double>(QFileInfo(path).size()) / (1024.0 * 1024.0);
    Counters(state, model.Rows());
}
BENCHMARK(BM_ExportCsv)->ArgNames({"oxygen", "repeat"})->Args({0, 3})->Args({0, 1})->Args({1, 3})->Args({1, 1})->Unit(benchmark::kMillisecond);

// The viewer window: opening (the list filled, the view laid out and
// painted once) and Pack through its button.
void BM_ViewerOpen(benchmark::State& state) {
    Settings(state.range(0) != 0);
    FillBuffer(static_cast<int>(state.range(1)));
    int rows = 0;
    for (auto _ : state) {
        frmHistory viewer;
        viewer.show();
        viewer.repaint();
        rows = viewer.Model()->Rows();
        state.PauseTiming();
        viewer.hide();
        state.ResumeTiming();
    }
    Counters(state, rows);
}
BENCHMARK(BM_ViewerOpen)->ArgNames({"oxygen", "repeat"})->Args({0, 3})->Args({0, 1})->Args({1, 3})->Args({1, 1})->Unit(benchmark::kMillisecond);

// The viewer opened (filled, laid out, painted) and closed three times in a
// row, as an operator looks at a download again: the time of the three and
// the process's peak memory afterwards, so memory that one viewer leaves
// behind shows as growth.
void BM_ViewerOpenedThreeTimes(benchmark::State& state) {
    Settings(state.range(0) != 0);
    FillBuffer(static_cast<int>(state.range(1)));
    int rows = 0;
    double afterFirst = 0;
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            auto viewer = std::make_unique<frmHistory>();
            viewer->show();
            viewer->repaint();
            rows = viewer->Model()->Rows();
            viewer->close();
            viewer.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (i == 0) afterFirst = StatusMb("VmRSS:");
        }
    }
    Counters(state, rows);
    state.counters["rss_growth_after_first_mb"] = StatusMb("VmRSS:") - afterFirst;
}
BENCHMARK(BM_ViewerOpenedThreeTimes)
    ->ArgNames({"oxygen", "repeat"})
    ->Args({1, 3})
    ->Args({1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_ViewerPack(benchmark::State& state) {
    Settings(state.range(0) != 0);
    FillBuffer(static_cast<int>(state.range(1)));
    frmHistory viewer;
    viewer.show();
    for (auto _ : state) {
        MessageBoxScript script;
        script.Answer(6); // Yes
        viewer.cmdPack->click();
        viewer.repaint();
    }
    Counters(state, viewer.Model()->Rows());
}
BENCHMARK(BM_ViewerPack)->ArgNames({"oxygen", "repeat"})->Args({0, 3})->Args({0, 1})->Args({1, 3})->Args({1, 1})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return bench::RunWithWindows(argc, argv); }
