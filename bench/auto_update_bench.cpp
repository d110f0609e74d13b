// TavimoAccess's Auto Update ("Update All Client Windows Every Minute")
// through the program's main window (offscreen) against the radio emulator
// program on a line paced at a real baud rate, with a logger behind each of
// N client radios and a client window open for each, as the operator runs
// it. The emulator is a process of its own; the CPU figures are this whole
// process's, every thread.
//
//   auto_update_bench [--loggers N] [--baud B]
//
// Without --loggers it runs itself once for 5, 20 and 50 loggers (each run
// a fresh program and a fresh radio network). One pass that reads every
// logger (the passes after the first, which only triggers) is timed from
// the timer tick that starts it to its last byte.
//
// The floor of one pass is what the line and the program's own pauses
// allow: every byte that crossed the port, both ways, at 10 bits a byte,
// plus for each logger the two plain delays of its exchange: the 5-tick
// pause before "ATO" that returns the radio to data mode once its
// destination is set, and the 2-tick wait of the first send after it, which
// finds the radio's "DAT" answer waiting (every logger here has an address
// of its own, so the radio is addressed anew for each).
//
// Reported per run: the bytes of the pass, the floor, wall time, seconds a
// logger against the floor's, the ratio, the process's CPU as a share of
// the wall time, its wake-ups a second, the emulator's CPU and the load
// average.
#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "access/clients/frmClient.h"
#include "access/clients/tests/ClientImage.h"
#include "access/core/AddressBook.h"
#include "access/core/ClientWindows.h"
#include "access/network/MainShell.h"
#include "access/network/SamplingEngine.h"
#include "access/network/frmConnect.h"
#include "access/network/frmMain.h"
#include "bench/EmulatorProcess.h"
#include "emulators/lib/LoggerMemory.h"
#include "logger/Comm.h"
#include "logger/Connect.h"
#include "logger/windows/CMessage.h"
#include "logger_app/logic/MainState.h"
#include "platform/LocaleInfo.h"
#include "platform/SettingsStore.h"
#include "platform/Ticks.h"
#include "tests/support/MainWindowDriver.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint8_t kChannel = 0x10;
// The plain delays of one logger's part of a pass, in ticks: the pause
// before "ATO" and the wait of a send that finds input waiting.
constexpr int kPauseBeforeDataMode = 5;
constexpr int kWaitForStaleInput = 2;

std::array<uint8_t, 6> MacOf(int n) {
    return {0x00, 0x40, 0x9D, 0x2F, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n & 0xFF)};
}

// The address book, a memory image holding valid settings for each logger,
// and the program's settings (the server radio on COM9 at the baud rate);
// returns the radio emulator's --client arguments.
std::vector<std::string> PrepareNetwork(const std::string& dir, int loggers, int baud) {
    std::vector<multi::ClientEntry> book;
    std::vector<std::string> clients;
    for (int n = 1; n <= loggers; ++n) {
        clienttest::ImageSpec wanted;
        wanted.name = "Logger " + std::to_string(n);
        const clienttest::EncodedImage image = clienttest::EncodeClientImage(wanted, 3, 1);
        if (!image.general || !image.flow) return {};
        emu::LoggerMemory memory;
        clienttest::StoreClientImage(image.bytes,
                                     [&](long address, std::span<const uint8_t> bytes) { memory.Write(address, bytes); });
        const std::string path = dir + "/logger" + std::to_string(n) + ".bin";
        if (!memory.Save(path, nullptr)) return {};
        multi::ClientEntry e;
        e.Name = wanted.name;
        e.Channel = kChannel;
        e.Mac = MacOf(n);
        book.push_back(e);
        char radio[64];
        std::snprintf(radio, sizeof radio, "%02X:%02X%02X%02X:analog=3:pulse=1:records=96:memory=", kChannel,
                      e.Mac[3], e.Mac[4], e.Mac[5]);
        clients.push_back(radio + path);
    }
    const std::string bookPath = dir + "/Bench.tvb";
    if (multi::WriteAddressBook(bookPath, book) != multi::BookError::None) return {};
    if (!platform::SaveSettings(multi::kAccessSettingsApp, multi::kAccessSettingsSection,
                                {{"Port", "COM9"},
                                 {"Baud", std::to_string(baud)},
                                 {"AddressBook", bookPath},
                                 {"AutoDisconnect", "0"}}))
        return {};
    return clients;
}

int Run(int loggers, int baud) {
    const bench::TempFolder folder;
    if (!folder.Made()) return 1;
    const std::string dir = folder.Path();
    std::filesystem::create_directory(dir + "/settings");
    ::setenv("TAVIMO_SETTINGS_DIR", (dir + "/settings").c_str(), 1);
    const std::vector<std::string> clients = PrepareNetwork(dir, loggers, baud);
    if (clients.empty()) {
        std::fprintf(stderr, "auto_update_bench: the network could not be written\n");
        return 1;
    }
    const std::string link = dir + "/radio";
    std::vector<std::string> args{TAVIMO_RADIO_EMULATOR_PROGRAM, "--link", link, "--baud", std::to_string(baud)};
    for (const std::string& c : clients) {
        args.push_back("--client");
        args.push_back(c);
    }
    bench::EmulatorProcess radio(args);
    if (!radio.Running()) {
        std::fprintf(stderr, "auto_update_bench: the radio emulator did not start\n");
        return 1;
    }
    ::setenv("TAVIMO_COMPORTS", ("COM9=" + link).c_str(), 1);

    MessageBoxScript boxes; // any message is answered, and reported below
    multi::frmMain main({1, 0, 0});
    main.SetClientWindowFactory([] { return multi::NewClientWindow(); });
    {
        // Connect as the operator would, and open every logger's window
        // from the list.
        testsupport::DialogAnswer<multi::frmConnect> connect([](multi::frmConnect& d) { d.cmdConnect->click(); });
        main.MDIForm_Load();
        if (!testsupport::PumpUntil([&] { return main.lvwClients->count() == loggers && connect.Count() > 0; }, 120s) ||
            !gConnected) {
            std::fprintf(stderr, "auto_update_bench: no server radio answered on COM9 (%d loggers listed)\n",
                         main.lvwClients->count());
            for (const auto& asked : boxes.Asked())
                std::fprintf(stderr, "  message \"%s\": %s\n", asked.title.c_str(), asked.prompt.c_str());
            return 1;
        }
    }
    for (int n = 1; n <= loggers; ++n) {
        main.lvwClients->setCurrentRow(n - 1);
        main.mnuViewClient_Click();
        const multi::ClientEntry* e = multi::ClientAt(n);
        if (!e || e->WindowIndex < 0) {
            std::fprintf(stderr, "auto_update_bench: the window of logger %d did not open\n", n);
            return 1;
        }
    }
    // Auto Update: a first sample of every window, then the pass that only
    // triggers.
    main.mnuAutoUpdateFACW_Click();
    if (!testsupport::PumpUntil([] { return multi::gSampleMode == 6 && !gBusy; }, 600s)) {
        std::fprintf(stderr, "auto_update_bench: Auto Update did not start (mode %d)\n", multi::gSampleMode);
        return 1;
    }
    for (int n = 1; n <= loggers; ++n) {
        auto* w = dynamic_cast<multi::frmClient*>(multi::ClientWindowAt(multi::ClientAt(n)->WindowIndex));
        if (!w || !w->SettingsValid) {
            std::fprintf(stderr, "auto_update_bench: logger %d has no valid settings\n", n);
            return 1;
        }
    }

    // The next pass is due at once: it starts at the second timer's next
    // tick. A 1 ms poll notes the last moment before it (and goes once it
    // has seen the pass begin); nothing else wakes the process meanwhile.
    auto& port = MSComm1().port;
    long in0 = 0, out0 = 0;
    double cpu0 = 0, emu0 = 0;
    long sleeps0 = 0;
    Clock::time_point t0{};
    bool started = false;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (gBusy) {
            started = true;
            poll.stop();
            return;
        }
        in0 = port.BytesIn();
        out0 = port.BytesOut();
        cpu0 = bench::CpuSeconds();
        sleeps0 = bench::Sleeps();
        emu0 = radio.CpuSeconds();
        t0 = Clock::now();
    });
    poll.start();
    multi::gNextUpdate -= 61;
    const platform::Deadline limit(std::chrono::milliseconds(600000));
    while (!(started && !gBusy) && !limit.Expired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    const auto t1 = Clock::now();
    const double cpu = bench::CpuSeconds() - cpu0;
    const long sleeps = bench::Sleeps() - sleeps0;
    const double emulatorCpu = radio.CpuSeconds() - emu0;
    const long bytes = port.BytesIn() - in0 + port.BytesOut() - out0;
    const bool passed = started && !gBusy && multi::gSampleMode == 6;
    // Auto Update stops at the next tick; the program then shuts down.
    multi::gStopSampling = true;
    testsupport::PumpUntil([] { return multi::gSampleMode == 0; }, 10s);

    const double wall = std::chrono::duration<double>(t1 - t0).count();
    const double pauses = loggers * (kPauseBeforeDataMode + kWaitForStaleInput) * 0.1;
    const double floor = static_cast<double>(bytes) * 10.0 / baud + pauses;
    std::printf("Auto Update pass, TavimoAccess main window: %d loggers at %d baud\n", loggers, baud);
    std::printf("  pass complete       %s\n", passed && boxes.Asked().empty() ? "yes" : "NO");
    std::printf("  bytes on the line   %ld (both directions), %s a logger\n", bytes,
                bench::Fixed(static_cast<double>(bytes) / loggers, 1).c_str());
    std::printf("  floor               %s s = %s s of bytes + %s s of pauses; %s s a logger\n",
                bench::Fixed(floor, 3).c_str(), bench::Fixed(floor - pauses, 3).c_str(),
                bench::Fixed(pauses, 1).c_str(), bench::Fixed(floor / loggers, 4).c_str());
    std::printf("  wall time           %s s; %s s a logger\n", bench::Fixed(wall, 3).c_str(),
                bench::Fixed(wall / loggers, 4).c_str());
    std::printf("  wall / floor        %s\n", bench::Fixed(wall / floor, 4).c_str());
    // The pauses count down on the main window's 100 ms timer, so a pause of
    // n ticks ends at that timer's n-th tick: n - 1 to n ticks after it
    // began. Once the bytes between two pauses take less than a tick, each
    // logger costs exactly its 7 ticks and its bytes hide inside them.
    std::printf("  beyond 7 ticks      %s ms (wall - %d x %d ticks)\n",
                bench::Fixed(1000 * (wall - pauses), 1).c_str(), loggers,
                kPauseBeforeDataMode + kWaitForStaleInput);
    std::printf("  process CPU         %s s = %s %% of wall (all threads)\n", bench::Fixed(cpu, 3).c_str(),
                bench::Fixed(100 * cpu / wall, 2).c_str());
    std::printf("  wake-ups            %s a second\n", bench::Fixed(static_cast<double>(sleeps) / wall, 0).c_str());
    std::printf("  emulator CPU        %s s (its own process)\n", bench::Fixed(emulatorCpu, 3).c_str());
    std::printf("  load average        %s\n", bench::LoadAverage().c_str());
    for (const auto& asked : boxes.Asked())
        std::printf("  message \"%s\": %s\n", asked.title.c_str(), asked.prompt.c_str());
    std::fflush(stdout);
    return passed ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const int baud = bench::Arg(argc, argv, "--baud", 38400);
    const int loggers = bench::Arg(argc, argv, "--loggers", 0);
    if (loggers <= 0) {
        // One process a size: the program's state is for one run.
        int failed = 0;
        for (int n : {5, 20, 50}) {
            std::vector<std::string> args{"/proc/self/exe", "--loggers", std::to_string(n), "--baud",
                                          std::to_string(baud)};
            failed += bench::RunToEnd(args) == 0 ? 0 : 1;
        }
        return failed ? 1 : 0;
    }
    // Its windows are offscreen unless the caller names a platform: the
    // bench runs where there is no display.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    platform::InjectLocale(platform::LocaleFacts{9, "M/d/yyyy", false});
    return Run(loggers, baud);
}
