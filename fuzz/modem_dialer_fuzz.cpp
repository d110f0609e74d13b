// The modem dialler reading a modem's answers: the commands and number, then
// steps that each give it ticks, text from the modem (a chosen answer or
// any bytes), the operator's Cancel or a failed port. What it does with an
// answer is checked against what the answer says, step by step:
// - text only counts while it reads; otherwise nothing changes;
// - a reading ends with a line or when its ticks run out: a command is
//   taken as acknowledged only when its reading held "OK", the line is
//   taken as connected only when a reading after dialling held "CONNECT";
// - what it sends is the command of its step, or the dial once every
//   command was acknowledged;
// - once finished it never changes again.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "logger/ModemDialer.h"

namespace {

using Phase = ModemDialer::Phase;

struct Snapshot {
    Phase phase;
    int step;
    int ticks;
    ModemOutcome outcome;
    std::string reply;
};

Snapshot Take(const ModemDialer& d) {
    return {d.CurrentPhase(), d.Step(), d.TicksLeft(), d.Outcome(), d.Reply()};
}

bool Same(const Snapshot& a, const Snapshot& b) {
    return a.phase == b.phase && a.step == b.step && a.ticks == b.ticks && a.outcome == b.outcome &&
           a.reply == b.reply;
}

bool Empty(const ModemDialer::Actions& a) {
    return !a.discardInput && a.send.empty() && !a.connected && !a.finished;
}

bool IsRead(Phase p) { return p == Phase::FirstRead || p == Phase::SecondRead || p == Phase::Listening; }

bool Holds(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

const char* const kAnswers[] = {"OK\r\n", "ERROR\r\n", "CONNECT 9600\r\n", "NO CARRIER\r\n", "BUSY\r\n",
                                "O", "K\r\n", "CONN", "ECT\r\n", "\r\n", "RING\r\n", "NO DIALTONE\r\n"};

// The checks of one reading that ended (by a line or its ticks) with the
// text `heard`, from the state before.
void CheckEndedRead(const Snapshot& before, const std::string& heard, const ModemDialer& d,
                    const ModemDialer::Actions& a, size_t commands) {
    switch (before.phase) {
    case Phase::FirstRead:
        if (Holds(heard, "OK")) {
            FUZZ_CHECK(d.Step() == before.step + 1 && d.CurrentPhase() == Phase::Ready);
        } else {
            FUZZ_CHECK(d.Step() == before.step && d.CurrentPhase() == Phase::SecondRead && d.Reply().empty());
        }
        break;
    case Phase::SecondRead:
        FUZZ_CHECK(d.Step() == before.step + (Holds(heard, "OK") ? 1 : 0));
        FUZZ_CHECK(d.CurrentPhase() == Phase::Ready);
        break;
    case Phase::Listening:
        if (Holds(heard, "CONNECT")) {
            FUZZ_CHECK(d.Outcome() == ModemOutcome::Connect && d.CurrentPhase() == Phase::Connected && a.connected);
        } else {
            FUZZ_CHECK(d.CurrentPhase() == Phase::Listening && d.Reply().empty() && !a.connected);
            FUZZ_CHECK(d.Outcome() == before.outcome);
        }
        break;
    default: FUZZ_CHECK(false);
    }
    FUZZ_CHECK(a.send.empty() && !a.finished);
    FUZZ_CHECK(static_cast<size_t>(d.Step()) <= commands);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    std::vector<std::string> commands;
    const int count = in.ConsumeIntegralInRange<int>(0, 4);
    for (int i = 0; i < count; ++i) {
        std::string c = in.ConsumeRandomLengthString(12);
        commands.push_back(c.empty() ? "ATZ" : c);
    }
    const std::string number = in.ConsumeRandomLengthString(16);
    ModemDialer d(commands, number);
    FUZZ_CHECK(d.CurrentPhase() == Phase::Ready && d.Outcome() == ModemOutcome::Error);

    bool dialled = false;
    while (in.remaining_bytes() > 0) {
        const Snapshot before = Take(d);
        const int op = in.ConsumeIntegralInRange<int>(0, 15);
        ModemDialer::Actions a;
        if (op < 6) {
            // Ticks, one at a time.
            const int n = in.ConsumeIntegralInRange<int>(1, 40);
            for (int i = 0; i < n && d.CurrentPhase() != Phase::Done; ++i) {
                const Snapshot was = Take(d);
                a = d.Tick();
                if (!a.send.empty()) {
                    const bool dial = static_cast<size_t>(was.step) >= commands.size();
                    FUZZ_CHECK(a.send == (dial ? "ATDT" + number : commands[static_cast<size_t>(was.step)]) + "\r");
                    FUZZ_CHECK(d.CurrentPhase() == (dial ? Phase::Listening : Phase::FirstRead));
                    FUZZ_CHECK(d.Reply().empty());
                    if (dial) dialled = true;
                }
                if (IsRead(was.phase) && was.ticks <= 1) CheckEndedRead(was, was.reply, d, a, commands.size());
                else if (IsRead(was.phase)) FUZZ_CHECK(d.CurrentPhase() == was.phase && d.TicksLeft() == was.ticks - 1);
            }
            continue;
        }
        if (op < 13) {
            std::string text = op < 10 ? std::string(kAnswers[in.ConsumeIntegralInRange<size_t>(0, std::size(kAnswers) - 1)])
                                       : in.ConsumeRandomLengthString(48);
            a = d.Received(text);
            if (!IsRead(before.phase) || text.empty()) {
                FUZZ_CHECK(Empty(a) && Same(before, Take(d)));
            } else if (text.back() != '\n') {
                FUZZ_CHECK(Empty(a));
                FUZZ_CHECK(d.Reply() == before.reply + text && d.CurrentPhase() == before.phase &&
                           d.Step() == before.step && d.TicksLeft() == before.ticks);
            } else {
                CheckEndedRead(before, before.reply + text, d, a, commands.size());
            }
        } else if (op == 13 || op == 14) {
            a = op == 13 ? d.Cancel() : d.Fail();
            if (before.phase == Phase::Done) {
                FUZZ_CHECK(Empty(a) && Same(before, Take(d)));
            } else {
                FUZZ_CHECK(a.finished && d.CurrentPhase() == Phase::Done);
                FUZZ_CHECK(d.Outcome() == (op == 13 ? ModemOutcome::Cancel : ModemOutcome::Error));
            }
        } else {
            // Finished: nothing moves it any more.
            if (d.CurrentPhase() == Phase::Done) {
                FUZZ_CHECK(Empty(d.Tick()) && Empty(d.Received("CONNECT\r\n")) && Empty(d.Cancel()) && Empty(d.Fail()));
                FUZZ_CHECK(Same(before, Take(d)));
            }
        }
        FUZZ_CHECK(d.Reading() == IsRead(d.CurrentPhase()));
        if (d.Outcome() == ModemOutcome::Connect) FUZZ_CHECK(dialled);
    }
    return 0;
}
