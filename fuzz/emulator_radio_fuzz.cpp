// The radio emulator's server radio: a fault list (a short text, taken when
// it parses), then steps that each send bytes from the program (in one read,
// or a byte at a time) or from one of three client radios, or let time pass
// and poll. Time moves only by the steps.
//
// Bytes reach a client only in data mode: a byte the radio takes in command
// mode, and the byte that ends the escape text, pass nothing on the air. One
// read may hold the exit command, data and the escape text again, so a read
// that begins and ends in command mode may still have passed the data in
// between; it passes nothing only when no exit command came in it.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "emulators/lib/RadioServer.h"
#include "fuzz/FuzzCheck.h"

namespace {

bool NothingOnTheAir(const emu::RadioServer::Output& out) {
    return std::all_of(out.toClients.begin(), out.toClients.end(), [](const auto& c) { return c.empty(); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace std::chrono_literals;
    FuzzedDataProvider in(data, size);
    std::vector<emu::RadioClientSettings> clients(3);
    for (int i = 0; i < 3; ++i) {
        clients[static_cast<size_t>(i)].channel = static_cast<uint8_t>(0x10 + i % 2);
        clients[static_cast<size_t>(i)].address = {0x2F, 0x31, static_cast<uint8_t>(0xC0 + i)};
    }
    emu::RadioServerSettings settings;
    settings.destination = clients[0].address;
    emu::RadioServer server(settings, clients);
    std::vector<emu::RadioFault> faults;
    if (emu::ParseRadioFaults(in.ConsumeRandomLengthString(48), faults)) server.SetFaults(faults);

    emu::TimePoint now{};
    while (in.remaining_bytes() > 0) {
        emu::RadioServer::Output out;
        const bool commandModeBefore = server.CommandMode();
        const int step = in.ConsumeIntegralInRange<int>(0, 4);
        if (step == 0) {
            const auto bytes = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 64));
            const size_t commandsBefore = server.Commands().size();
            server.FromHost(bytes, now, out);
            const auto& commands = server.Commands();
            const auto first = commands.begin() + static_cast<long>(commandsBefore);
            const bool exited = std::find(first, commands.end(), "exit") != commands.end();
            if (commandModeBefore && !exited) FUZZ_CHECK(NothingOnTheAir(out));
        } else if (step == 1) {
            const auto bytes = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 64));
            for (uint8_t b : bytes) {
                const bool inCommandMode = server.CommandMode();
                emu::RadioServer::Output one;
                server.FromHost(std::span<const uint8_t>(&b, 1), now, one);
                if (inCommandMode || server.CommandMode()) FUZZ_CHECK(NothingOnTheAir(one));
            }
        } else if (step == 2 || step == 3) {
            const int client = in.ConsumeIntegralInRange<int>(0, 2);
            const auto bytes = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 64));
            server.FromClient(client, bytes, now, out);
        } else {
            now += std::chrono::milliseconds(in.ConsumeIntegralInRange<int>(0, 1000));
            server.Poll(now, out);
        }
        FUZZ_CHECK(server.Addressed() >= -1 && server.Addressed() < 3);
    }
    return 0;
}
