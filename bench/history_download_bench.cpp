// The history download of 20000 records of 3 analog and 1 pulse channel
// from the logger emulator program on a line paced at a real baud rate, as
// the operator runs it: through the Get History Data window (offscreen),
// with the main window's 100 ms tick running. The emulator is a process of
// its own; the CPU figures are this whole process's, every thread.
//
//   history_download_bench [--baud B] [--records N] [--engine 1] [--lost P]
//                          [--emulator PATH]
//
// Without --baud it runs at 38400 and at 115200 baud. --engine 1 drives the
// download steps without the window, for the link's share alone. --lost P
// measures a lossy line instead: P in a hundred of the page requests lost,
// of the reads by address (08) and of 0D's alike (the same seeded choice
// every run), through the download steps, by
// default over 10000 records at 38400 baud; it adds the failed exchanges.
// --emulator runs another build of the logger emulator program (to set two
// side by side under the same load).
//
// Reported per run: the bytes that crossed the port both ways, the wire's
// time for them (x 10 bits / baud), wall time and wall / wire, the
// process's CPU as a share of the wall time, its wake-ups a second
// (voluntary context switches), the emulator's CPU, and the load average.
// Through the steps on a clean line also each exchange's time beyond its
// share of the wire (from one stored page to the next): median, mean and
// the 90th and 99th percentiles, which show whether the time beyond the
// wire is every exchange's or a few late wake-ups'. On a clean line, window
// or not, a tap on the port splits each exchange in two: from writing the request to taking the reply's last
// byte, beyond the wire time of the bytes both ways (the pseudo-terminal's
// hops, the emulator's late hand-overs, the program's wake-up), and from
// taking that byte to writing the next request (the program's own reaction).
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bench/EmulatorProcess.h"
#include "emulators/lib/LoggerFaults.h"
#include "logger/Comm.h"
#include "logger/History.h"
#include "logger/Localize.h"
#include "logger/Protocol.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "logger_app/frmGetHistoryData.h"
#include "platform/LocaleInfo.h"
#include "platform/SerialPort.h"

namespace {

constexpr int kPort = 47;

// The logger emulator program.
std::string gEmulator = TAVIMO_LOGGER_EMULATOR_PROGRAM;

// The failed exchanges of the last download through the steps.
int gFailedExchanges = 0;
// When each page was stored, in the last download through the steps.
std::vector<std::chrono::steady_clock::time_point> gPageTimes;

// Each request written and what the program took after it, as the port
// shows them, in the last download through the steps.
class ExchangeTap final : public platform::PortTap {
public:
    struct Exchange {
        std::chrono::steady_clock::time_point written, lastTaken;
        long out = 0, in = 0;
    };
    void Taken(std::span<const uint8_t> bytes) override {
        if (exchanges_.empty()) return;
        exchanges_.back().lastTaken = std::chrono::steady_clock::now();
        exchanges_.back().in += static_cast<long>(bytes.size());
    }
    void Written(std::span<const uint8_t> bytes) override {
        const auto now = std::chrono::steady_clock::now();
        exchanges_.push_back({now, now, static_cast<long>(bytes.size()), 0});
    }
    const std::vector<Exchange>& Exchanges() const { return exchanges_; }
    void Clear() { exchanges_.clear(); }

private:
    std::vector<Exchange> exchanges_;
};
ExchangeTap gTap;

// "median M us, mean A us, 90th P us, 99th Q us" of values in seconds.
std::string Spread(std::vector<double> v) {
    if (v.empty()) return "none";
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (const double x : v) sum += x;
    const auto at = [&](double q) { return bench::Fixed(1e6 * v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))], 0); };
    return "median " + at(0.5) + " us, mean " + bench::Fixed(1e6 * sum / static_cast<double>(v.size()), 0) + " us, 90th " +
           at(0.9) + " us, 99th " + at(0.99) + " us";
}

bool DownloadOnce(bool window) {
    if (!window) {
        HistoryDownload download(gRecordCount);
        gPageTimes.clear();
        gPageTimes.reserve(static_cast<size_t>(gRecordCount / 10 + 16));
        HistoryDownload::Hooks hooks;
        hooks.pageStored = [] { gPageTimes.push_back(std::chrono::steady_clock::now()); };
        download.SetHooks(std::move(hooks));
        download.Begin();
        while (download.Step() == DownloadEnd::None) {
        }
        gFailedExchanges = download.TotalFailures();
        return download.End() == DownloadEnd::Complete;
    }
    frmGetHistoryData dlg;
    dlg.RecordCount = gRecordCount;
    dlg.cmdOkay->setEnabled(false);
    dlg.cmdCancel->setEnabled(true);
    QObject::connect(&dlg, &frmGetHistoryData::completed,
                     [&] { QTimer::singleShot(0, dlg.cmdOkay, &QPushButton::click); });
    dlg.exec();
    return dlg.ShowViewer();
}

bool Download(bool window) {
    gTap.Clear();
    MSComm1().port.SetTap(&gTap);
    const bool complete = DownloadOnce(window);
    MSComm1().port.SetTap(nullptr);
    return complete;
}

int Run(int baud, long records, bool window, int lost) {
    const bench::TempFolder folder;
    if (!folder.Made()) return 1;
    const std::string dir = folder.Path();
    const std::string link = dir + "/logger";
    std::vector<std::string> args{gEmulator, "--link", link, "--analog", "3", "--pulse", "1",
                                  "--records", std::to_string(records), "--baud", std::to_string(baud)};
    std::string faults;
    if (lost > 0) {
        // Page requests with the retries: 20 records a page. The pages are
        // read by address (08) where the logger's memory allows, else by
        // 0D: the same seeded losses on both.
        const int requests = static_cast<int>(2 * (records / 20) + 200);
        for (const int code : {int{protocol::kCmdReadMemory}, int{protocol::kCmdHistoryPage}}) {
            const std::string some = emu::RandomFaults(emu::FaultKind::NoAck, code, lost, requests, 8);
            if (!some.empty()) faults += (faults.empty() ? "" : ",") + some;
        }
        if (!faults.empty()) {
            args.push_back("--fault");
            args.push_back(faults);
        }
    }
    bench::EmulatorProcess logger(args);
    if (!logger.Running()) {
        std::fprintf(stderr, "history_download_bench: the emulator did not start\n");
        return 1;
    }
    ::setenv("TAVIMO_COMPORTS", ("COM" + std::to_string(kPort) + "=" + link).c_str(), 1);
    gCommTimeout = 10;
    if (!OpenPort(kPort, std::to_string(baud) + ",N,8,1") || !ReadLoggerInfo() || !ReadLoggerStatus()) {
        std::fprintf(stderr, "history_download_bench: no logger\n");
        return 1;
    }
    gHistoryCount = 0;
    auto& port = MSComm1().port;
    const long in0 = port.BytesIn(), out0 = port.BytesOut();
    const double emu0 = logger.CpuSeconds();
    const long sleeps0 = bench::Sleeps();
    const double cpu0 = bench::CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    const bool complete = Download(window);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = bench::CpuSeconds() - cpu0;
    const long sleeps = bench::Sleeps() - sleeps0;
    const double emulatorCpu = logger.CpuSeconds() - emu0;
    const long bytes = port.BytesIn() - in0 + port.BytesOut() - out0;
    ClosePort();
    logger.Stop();

    const double wire = static_cast<double>(bytes) * 10.0 / baud;
    std::printf("history download, %s: %ld records (3+1 channels) at %d baud\n",
                window ? "Get History Data window" : "download steps, no window", static_cast<long>(gHistoryCount), baud);
    std::printf("  complete            %s\n", complete && gHistoryCount == records ? "yes" : "NO");
    if (lost > 0) {
        const long lostRequests = static_cast<long>(std::count(faults.begin(), faults.end(), ',')) + (faults.empty() ? 0 : 1);
        std::printf("  lossy line          %d %% of the page requests lost (%ld of the first listed, 08 and 0D)\n", lost,
                    lostRequests);
        std::printf("  failed exchanges    %d\n", gFailedExchanges);
    }
    std::printf("  bytes on the line   %ld (both directions)\n", bytes);
    std::printf("  wire limit          %s s (bytes x 10 / baud)\n", bench::Fixed(wire, 2).c_str());
    std::printf("  wall time           %s s\n", bench::Fixed(wall, 2).c_str());
    std::printf("  wall / wire         %s\n", bench::Fixed(wall / wire, 4).c_str());
    if (!window && gPageTimes.size() > 2 && lost == 0) {
        // From one stored page to the next: one exchange, clean. Its wire
        // time is the download's bytes a page.
        std::vector<double> over;
        const double wirePerPage = wire / static_cast<double>(gPageTimes.size());
        for (size_t i = 1; i < gPageTimes.size(); ++i)
            over.push_back(std::chrono::duration<double>(gPageTimes[i] - gPageTimes[i - 1]).count() - wirePerPage);
        std::printf("  an exchange beyond its wire time: %s (%zu exchanges)\n", Spread(over).c_str(), over.size());
    }
    if (lost == 0) {
        std::vector<double> line, reaction;
        const auto& x = gTap.Exchanges();
        for (size_t i = 0; i + 1 < x.size(); ++i) {
            const double bytesWire = static_cast<double>(x[i].out + x[i].in) * 10.0 / baud;
            line.push_back(std::chrono::duration<double>(x[i].lastTaken - x[i].written).count() - bytesWire);
            reaction.push_back(std::chrono::duration<double>(x[i + 1].written - x[i].lastTaken).count());
        }
        std::printf("  an exchange by the port's tap (%zu exchanges):\n", line.size());
        std::printf("    request written to reply's last byte taken, beyond the wire: %s\n", Spread(line).c_str());
        std::printf("    reply's last byte taken to next request written (the program): %s\n", Spread(reaction).c_str());
    }
    std::printf("  process CPU         %s s = %s %% of wall (all threads)\n", bench::Fixed(cpu, 3).c_str(),
                bench::Fixed(100 * cpu / wall, 2).c_str());
    std::printf("  wake-ups            %s a second\n", bench::Fixed(static_cast<double>(sleeps) / wall, 0).c_str());
    std::printf("  emulator CPU        %s s (its own process)\n", bench::Fixed(emulatorCpu, 3).c_str());
    std::printf("  load average        %s\n", bench::LoadAverage().c_str());
    return complete && gHistoryCount == records ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // Its windows are offscreen unless the caller names a platform: the
    // bench runs where there is no display.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    platform::InjectLocale(platform::LocaleFacts{9, "M/d/yyyy", false});
    Language = 9;
    // The main window's tick, which counts the waits down while it runs.
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [] {
        if (gTickCount > 0) --gTickCount;
    });
    tick.start(100);

    for (int i = 1; i + 1 < argc; ++i)
        if (std::string_view(argv[i]) == "--emulator") gEmulator = argv[i + 1];
    const int lost = bench::Arg(argc, argv, "--lost", 0);
    const long records = bench::Arg(argc, argv, "--records", lost > 0 ? 10000 : 20000);
    const bool window = lost == 0 && bench::Arg(argc, argv, "--engine", 0) == 0;
    const int baud = bench::Arg(argc, argv, "--baud", lost > 0 ? 38400 : 0);
    int failed = 0;
    for (int b : baud > 0 ? std::vector<int>{baud} : std::vector<int>{38400, 115200})
        failed += Run(b, records, window, lost);
    return failed ? 1 : 0;
}
