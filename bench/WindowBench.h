#pragma once
// The main of a benchmark that opens windows: offscreen unless
// QT_QPA_PLATFORM names another platform, one QApplication, then the
// benchmarks named on the command line.
//   int main(int argc, char** argv) { return bench::RunWithWindows(argc, argv); }
// atEnd runs before the QApplication goes: a benchmark that keeps windows
// between its runs (in function statics) lets them go there, since a
// widget destroyed after its application ends the process by a crash.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <functional>

namespace bench {

inline int RunWithWindows(int argc, char** argv, const std::function<void()>& atEnd = {}) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (atEnd) atEnd();
    return 0;
}

} // namespace bench
