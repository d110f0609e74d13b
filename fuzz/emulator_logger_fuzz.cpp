// The logger emulator's request parser: what a program could send it, on its
// real line. The input's first byte gives the emulated logger's channels and
// whether it is a relay logger, then comes a fault list (a short text, taken
// when it parses), then the bytes sent. Each input meets a logger made new
// (reset and started again on a line of its own, with the same stored
// history and clock), so nothing an earlier input left in its parser, memory
// or counters reaches the next: the bytes are sent whole, the replies taken
// as they come, and the input ends when the logger has read every byte.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "emulators/lib/LoggerEmulator.h"
#include "emulators/lib/LoggerFaults.h"
#include "fuzz/FuzzCheck.h"

namespace {

// One logger, reset for each input: a new one would map its whole memory
// afresh every time.
emu::LoggerEmulator gLogger;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const uint8_t shape = in.ConsumeIntegral<uint8_t>();
    const std::string faults = in.ConsumeRandomLengthString(48);
    const auto line = in.ConsumeRemainingBytes<uint8_t>();
    if (line.size() > 2048) return 0;

    emu::LoggerOptions options;
    options.records = 25;
    options.clock = emu::CivilTime{2024, 12, 31, 23, 59, 58};
    const fuzzsupport::Channels channels = fuzzsupport::ChannelsOf(shape);
    options.analog = channels.analog;
    options.pulse = channels.pulse;
    options.relay = (shape & 0x40) != 0;
    std::vector<emu::Fault> parsed;
    if (emu::ParseFaults(faults, parsed)) options.faults = parsed;
    emu::LoggerEmulator& logger = gLogger;
    logger.Reset(options);
    std::string error;
    if (!logger.Start(&error)) {
        std::fprintf(stderr, "emulator_logger: %s\n", error.c_str());
        std::abort();
    }
    const int fd = ::open(logger.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    FUZZ_CHECK(fd >= 0);

    // Sends everything, taking the logger's answers as they come, until the
    // logger has read it all. A logger that stops reading its line hangs
    // here, and the fuzzer's time-out reports it.
    const long target = static_cast<long>(line.size());
    size_t sent = 0;
    uint8_t sink[4096];
    for (;;) {
        while (sent < line.size()) {
            const ssize_t n = ::write(fd, line.data() + sent, line.size() - sent);
            if (n > 0) sent += static_cast<size_t>(n);
            else if (n < 0 && errno == EINTR) continue;
            else break;
        }
        while (::read(fd, sink, sizeof sink) > 0) {
        }
        if (sent == line.size()) {
            if (logger.WaitBytesIn(target, std::chrono::milliseconds(100))) break;
        } else {
            pollfd p{fd, POLLOUT | POLLIN, 0};
            ::poll(&p, 1, 100);
        }
    }
    FUZZ_CHECK(logger.BytesIn() == target);
    while (::read(fd, sink, sizeof sink) > 0) {
    }
    ::close(fd);
    logger.Stop();
    return 0;
}
