#pragma once
// The main of a benchmark that opens windows: offscreen unless
// QT_QPA_PLATFORM names another platform, one QApplication, then the
// benchmarks named on the command line.
//   int main(int argc, char** argv) { return bench::RunWithWindows(argc, argv); }
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

namespace bench {

inline int RunWithWindows(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
