#pragma once
// The Hayes command interpreter of the modem emulator, with no I/O of its
// own: it takes what the program sends and what the far line sends, with the
// time, and says what goes to the program and to the line. Time only moves
// by the `now` its callers pass, so tests step it without sleeping.
//
// Command mode: "AT" command lines ended by CR, echoed when E1; results
// verbose ("\r\nOK\r\n", V1) or numeric ("0\r", V0), none with Q1. ATZ and
// AT&F restore E1 V1 Q0 X4. ATD dials: after the connect delay the modem
// answers CONNECT (with the rate from X1 on) and goes online; ATH hangs up,
// ATO returns online. Online, every byte passes through both ways; "+++"
// between two guard times of silence returns to command mode with OK. A
// byte from the program while a dial is pending aborts it (NO CARRIER).
//
// Faults (ParseModemFaults):
//   FAULT[,FAULT...]
//   FAULT  = KIND[=ARG][@COMMAND][#N][*[K]]
// KIND: silence (no echo, no result, never connects), nook (no result),
// oklate=DUR (the result of a command comes DUR late), error (ERROR),
// busy, nocarrier, noanswer (the dial's result after the connect delay),
// hangup=DUR (the carrier drops DUR after CONNECT). @COMMAND limits a fault
// to command lines that begin with it (@ATZ, @ATE1); dial faults watch the
// dial commands only. #N starts at the Nth matching command from when the
// fault is added (default 1); *K hits K of them in a row (default 1); a bare
// "*" every one from then on.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emulators/lib/FaultList.h"

namespace emu {

using ModemClock = std::chrono::steady_clock;
using ModemTime = ModemClock::time_point;

enum class ModemFaultKind {
    Silence,   // nothing at all: no echo, no result
    NoOk,      // a command gets no result (the echo still comes)
    OkLate,    // a command's result comes late (=DUR)
    Error,     // a command is answered ERROR
    Busy,      // a dial is answered BUSY
    NoCarrier, // a dial is answered NO CARRIER
    NoAnswer,  // a dial is answered NO ANSWER
    HangUp,    // the carrier drops (=DUR) after CONNECT
};

inline constexpr int kModemEvery = faultlist::kEvery;

struct ModemFault {
    ModemFaultKind kind = ModemFaultKind::NoOk;
    std::string command;               // "" = every command of its kind; else a prefix ("ATZ")
    int first = 1;                     // the first matching command hit, 1 = the next
    int times = 1;                     // how many from there, or kModemEvery
    std::chrono::milliseconds delay{0}; // OkLate, HangUp
    // Progress.
    int seen = 0;
    int hits = 0;
};

bool ParseModemFaults(std::string_view text, std::vector<ModemFault>& out, std::string* error = nullptr);
std::string ModemFaultSyntaxHelp();

// Numeric result codes.
enum class ModemResult { Ok = 0, Connect = 1, Ring = 2, NoCarrier = 3, Error = 4, NoDialTone = 6, Busy = 7, NoAnswer = 8 };

class HayesModem {
public:
    struct Settings {
        std::chrono::milliseconds connectDelay{2000};
        std::chrono::milliseconds escapeGuard{1000};
        int lineRate = 9600; // shown after CONNECT from X1 on
        // Asked when a dial completes: true when the far end answers (the
        // caller opens its line here). Without it every dial is answered.
        std::function<bool()> answer;
    };

    // What a step produced.
    struct Output {
        std::string toHost;      // to the program
        std::string toLine;      // to the far end (online only)
        bool dialled = false;    // a dial connected
        bool hungUp = false;     // the carrier went: the line must be closed
    };

    HayesModem() = default;
    explicit HayesModem(Settings s) : settings_(s) {}

    void SetSettings(Settings s) { settings_ = s; }
    void SetFaults(std::vector<ModemFault> faults) { faults_ = std::move(faults); }
    void AddFaults(const std::vector<ModemFault>& faults);
    const std::vector<ModemFault>& Faults() const { return faults_; }

    // Bytes from the program.
    void FromHost(std::string_view bytes, ModemTime now, Output& out);
    // Bytes from the far end (dropped unless online).
    void FromLine(std::string_view bytes, ModemTime now, Output& out);
    // The far end went away (its line hung up or could not be opened).
    void LineLost(ModemTime now, Output& out);
    // Runs what has come due (delayed results, the dial, the escape).
    void Poll(ModemTime now, Output& out);
    // When Poll has something to do next.
    std::optional<ModemTime> NextEvent() const;

    bool Online() const { return online_; }
    bool Connected() const { return carrier_; }
    bool Dialling() const { return dialling_; }
    // Command lines received (as typed, without the CR) and numbers dialled.
    const std::vector<std::string>& Commands() const { return commands_; }
    const std::vector<std::string>& Dialled() const { return dialled_; }
    int Connections() const { return connections_; }

    bool Quiet() const { return quiet_; }

private:
    enum class EventKind { Text, DialDone, EscapeCheck, HangUp };
    struct Event {
        ModemTime at;
        EventKind kind;
        std::string text;
        ModemResult dialResult = ModemResult::Connect;
    };

    void Reset();
    void CommandLine(const std::string& line, ModemTime now, Output& out);
    // Runs the commands after "AT"; returns the result, or nothing when a
    // dial is pending (its result comes later).
    std::optional<ModemResult> Execute(std::string_view cmds, ModemTime now, Output& out);
    std::string ResultText(ModemResult r) const;
    void Result(ModemResult r, ModemTime at, Output& out);
    void Emit(const std::string& text, ModemTime at, Output& out);
    void DropCarrier(ModemTime now, Output& out, bool report);
    // Ends a pending dial: its result never comes; NO CARRIER now.
    void AbortDial(ModemTime now, Output& out);
    // The fault of this kind group that hits this command, if any.
    ModemFault* Hit(bool dial, const std::string& line);

    Settings settings_;
    std::vector<ModemFault> faults_;
    std::deque<Event> events_;

    // Command state.
    std::string line_;
    std::string currentLine_; // the command line being executed
    bool echo_ = true;
    bool verbose_ = true;
    bool quiet_ = false;
    int x_ = 4;

    // Line state.
    bool dialling_ = false;
    bool carrier_ = false;
    bool online_ = false;
    ModemTime lastHostByte_{};
    int plusCount_ = 0;
    ModemTime plusAt_{};

    std::vector<std::string> commands_;
    std::vector<std::string> dialled_;
    int connections_ = 0;
};

} // namespace emu
