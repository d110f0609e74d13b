// Reads the logger's whole memory (4096 pages x 256 addresses) through
// ReadMemory in 242-byte blocks from the logger emulator program running at
// a real line rate, and sets the time against the wire's limit: the bytes
// actually on the line in both directions (requests, acknowledgements,
// reply frames with their escapes) x 10 bits / baud. The emulator runs as a
// process of its own, so the CPU time reported is the client's.
//
//   memory_read_bench [--baud B] [--pages N]
//
// At 115200 baud the whole memory is about 1.1 MB on the line, so the run
// takes about a minute and a half however fast the client is; --pages reads
// fewer pages for a quick run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/EmulatorProcess.h"
#include "emulators/lib/LoggerMemory.h"
#include "logger/Comm.h"
#include "logger/Frame.h"
#include "logger/Protocol.h"
#include "platform/Ticks.h"

using bench::Arg;
using bench::CpuSeconds;
using bench::Fixed;

int main(int argc, char** argv) {
    const int baud = Arg(argc, argv, "--baud", 115200);
    const int pages = std::clamp(Arg(argc, argv, "--pages", protocol::kPageCount), 1, protocol::kPageCount);

    // A memory full of history (8 analog and 2 pulse channels), so the
    // reply frames carry the escapes that real data brings.
    const bench::TempFolder folder;
    if (!folder.Made()) return 1;
    const std::string dir = folder.Path();
    const std::string image = dir + "/memory.bin";
    const std::string link = dir + "/logger";
    emu::LoggerMemory memory;
    memory.Write(0, std::vector<uint8_t>{'T', 'L', '2', '-', 'B', 'E', 'N', 'C'});
    memory.WriteHistory(1000000, 8, 2, {2024, 1, 1, 0, 0, 0}, 600);
    std::string error;
    if (!memory.Save(image, &error)) {
        std::fprintf(stderr, "memory_read_bench: %s\n", error.c_str());
        return 1;
    }

    // The emulator program, at the line rate.
    const std::string baudText = std::to_string(baud);
    bench::EmulatorProcess emulator({TAVIMO_LOGGER_EMULATOR_PROGRAM, "--link", link, "--memory", image, "--baud",
                                     baudText, "--flash-delay", "0"});
    if (!emulator.Running()) {
        std::fprintf(stderr, "memory_read_bench: the emulator did not start\n");
        return 1;
    }

    ::setenv("TAVIMO_COMPORTS", ("COM9=" + link).c_str(), 1);
    if (!OpenPort(9, baudText + ",N,8,1")) {
        std::fprintf(stderr, "memory_read_bench: cannot open %s\n", link.c_str());
        return 1;
    }
    gCommTimeout = 10;

    const long total = static_cast<long>(pages) * protocol::kAddressesPerPage;
    long wireBytes = 0, reads = 0, failed = 0, wrong = 0;
    std::vector<uint8_t> buffer;
    const double cpu0 = CpuSeconds(RUSAGE_SELF);
    const auto t0 = std::chrono::steady_clock::now();
    for (long address = 0; address < total; address += 242) {
        const int count = static_cast<int>(std::min(242L, total - address));
        ++reads;
        if (!ReadMemory(buffer, 0, count, address)) {
            ++failed;
            continue;
        }
        // What went over the line: the request frame, the acknowledgement
        // and the reply frame (address echo and data), escapes included.
        const std::vector<uint8_t> request{protocol::kCmdReadMemory, static_cast<uint8_t>(address & 0xFF),
                                           static_cast<uint8_t>(address >> 8 & 0xFF),
                                           static_cast<uint8_t>(address >> 16 & 0xFF), static_cast<uint8_t>(count)};
        std::vector<uint8_t> reply(request.begin() + 1, request.end() - 1);
        reply.insert(reply.end(), buffer.begin(), buffer.end());
        wireBytes += static_cast<long>(frame::Encode(request).size() + 1 + frame::Encode(reply).size());
        if (buffer != memory.Read(address, count)) ++wrong;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = CpuSeconds(RUSAGE_SELF) - cpu0;
    ClosePort();
    emulator.Stop();
    const double emulatorCpu = CpuSeconds(RUSAGE_CHILDREN);

    const double wire = static_cast<double>(wireBytes) * 10.0 / baud;
    std::printf("memory read: %d pages, %ld bytes in %ld reads of up to 242 bytes at %d baud\n", pages, total, reads,
                baud);
    std::printf("  failed reads        %ld, wrong data %ld\n", failed, wrong);
    std::printf("  bytes on the line   %ld (both directions, frames and escapes)\n", wireBytes);
    std::printf("  wall time           %s s\n", Fixed(wall, 2).c_str());
    std::printf("  wire limit          %s s (bytes x 10 / baud)\n", Fixed(wire, 2).c_str());
    std::printf("  wall / wire         %s\n", Fixed(wall / wire, 3).c_str());
    std::printf("  client CPU          %s s (%s %% of wall)\n", Fixed(cpu, 2).c_str(), Fixed(100 * cpu / wall, 2).c_str());
    std::printf("  emulator CPU        %s s\n", Fixed(emulatorCpu, 2).c_str());
    return failed || wrong ? 1 : 0;
}
