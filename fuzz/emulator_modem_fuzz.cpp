// The modem emulator's command interpreter: a fault list (a short text,
// taken when it parses), then steps that each send bytes from the program
// or from the far line, let time pass and poll, or lose the far end. Time
// moves only by the steps, so every input runs the same way each time.
#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "emulators/lib/ModemHayes.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace std::chrono_literals;
    FuzzedDataProvider in(data, size);
    emu::HayesModem::Settings settings;
    settings.connectDelay = 50ms;
    settings.escapeGuard = 20ms;
    bool answers = true;
    settings.answer = [&answers] { return answers; };
    emu::HayesModem modem(settings);
    std::vector<emu::ModemFault> faults;
    if (emu::ParseModemFaults(in.ConsumeRandomLengthString(48), faults)) modem.SetFaults(faults);

    emu::ModemTime now{};
    while (in.remaining_bytes() > 0) {
        emu::HayesModem::Output out;
        switch (in.ConsumeIntegralInRange<int>(0, 4)) {
        case 0: modem.FromHost(in.ConsumeRandomLengthString(64), now, out); break;
        case 1: modem.FromLine(in.ConsumeRandomLengthString(64), now, out); break;
        case 2: modem.LineLost(now, out); break;
        case 3: answers = in.ConsumeBool(); break;
        default:
            now += std::chrono::milliseconds(in.ConsumeIntegralInRange<int>(0, 3000));
            modem.Poll(now, out);
            break;
        }
        // Nothing is left waiting in the past once Poll has run at the present.
        emu::HayesModem::Output due;
        modem.Poll(now, due);
        if (auto next = modem.NextEvent()) FUZZ_CHECK(*next >= now);
    }
    return 0;
}
