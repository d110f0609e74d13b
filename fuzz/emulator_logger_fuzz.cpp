// The logger emulator's request parser: what a program could send it, on its
// real line. The input's first byte gives the emulated logger's channels and
// whether it is a relay logger, then comes a fault list (a short text, taken
// when it parses), then the bytes sent. One logger, with a stored history,
// serves every input (a fresh one per input would spend the run making
// pseudo-terminals and threads): the inputs are one long session on its
// line, each sent whole and read by the logger before the next.
#include <fcntl.h>
#include <unistd.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "emulators/lib/LoggerEmulator.h"
#include "emulators/lib/LoggerFaults.h"
#include "fuzz/FuzzCheck.h"

namespace {

emu::LoggerEmulator* gLogger = nullptr;
int gLine = -1;
long gSent = 0;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    emu::LoggerOptions options;
    options.records = 25;
    options.clock = emu::CivilTime{2024, 12, 31, 23, 59, 58};
    gLogger = new emu::LoggerEmulator(options);
    std::string error;
    if (!gLogger->Start(&error)) {
        std::fprintf(stderr, "emulator_logger: %s\n", error.c_str());
        std::abort();
    }
    gLine = ::open(gLogger->SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    FUZZ_CHECK(gLine >= 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const uint8_t shape = in.ConsumeIntegral<uint8_t>();
    const std::string faults = in.ConsumeRandomLengthString(48);
    const auto line = in.ConsumeRemainingBytes<uint8_t>();
    if (line.size() > 2048) return 0;

    gLogger->SetChannels(1 + (shape & 7), (shape >> 3) % 3);
    gLogger->SetRelay((shape & 0x40) != 0);
    gLogger->ClearFaults();
    std::vector<emu::Fault> parsed;
    if (emu::ParseFaults(faults, parsed))
        for (const auto& f : parsed) gLogger->AddFault(f);

    // Sends everything, taking the logger's answers as they come, until the
    // logger has read it all.
    size_t sent = 0;
    const long target = gSent + static_cast<long>(line.size());
    uint8_t sink[4096];
    for (long round = 0; round < 20000000 && gLogger->BytesIn() < target; ++round) {
        if (sent < line.size()) {
            const ssize_t n = ::write(gLine, line.data() + sent, line.size() - sent);
            if (n > 0) sent += static_cast<size_t>(n);
        }
        while (::read(gLine, sink, sizeof sink) > 0) {
        }
        std::this_thread::yield();
    }
    gSent = target;
    FUZZ_CHECK(gLogger->BytesIn() == target);
    while (::read(gLine, sink, sizeof sink) > 0) {
    }
    return 0;
}
