#pragma once
// Faults that the radio emulator injects, and their textual form, shared by
// the program's --fault option and the tests.
//
//   FAULT[,FAULT...]
//   FAULT  = KIND[=ARG][@TARGET][#N][*[K]]
//
// TARGET is a radio command (escape, exit, channel, dest, signal, config) for
// the command faults, or a client radio (c1, c2, ... in the order the
// clients were given) for the air faults; without it the fault watches every
// event its kind applies to. #N starts at the Nth such event from the moment
// the fault is added (default 1, the next one); *K hits K of them in a row
// (default 1), a bare "*" (or "*every") every one from then on.
//
// A command event is one complete radio command (the escape text counts only
// in data mode). An air event is one request to a client: each frame start
// byte that the server radio passes on in data mode.
//
// Examples: noreply@escape*3 (command mode is not entered three times),
// badreply@dest, shortreply@channel, silent@c2* (the second client's logger
// never answers), drop=6@c1 (the air link drops six bytes into the answer).
#include <string>
#include <string_view>
#include <vector>

#include "emulators/lib/FaultList.h"

namespace emu {

enum class RadioFaultKind {
    NoReply,    // the command is neither carried out nor answered
    BadReply,   // the command is not carried out and the reply is wrong
    ShortReply, // the command is carried out, but only its reply's first byte comes
    Silent,     // the request never reaches the client: its logger does not answer
    Drop,       // the air link drops: the answer stops after =N bytes (default 0)
};

// Targets: radio commands are negative, clients count from 1.
inline constexpr int kRadioAnyTarget = 0;
inline constexpr int kRadioEscape = -1;
inline constexpr int kRadioExit = -2;
inline constexpr int kRadioChannel = -3;
inline constexpr int kRadioDestination = -4;
inline constexpr int kRadioSignal = -5;
inline constexpr int kRadioConfig = -6;
// RadioFault::times of a fault that hits every matching event.
inline constexpr int kRadioEvery = faultlist::kEvery;

struct RadioFault {
    RadioFaultKind kind = RadioFaultKind::NoReply;
    int target = kRadioAnyTarget;
    int first = 1;  // the first matching event that is hit, 1 = the next
    int times = 1;  // how many matching events from there, or kRadioEvery
    int count = 0;  // Drop: the answer bytes that still get through

    // Progress, kept by the emulator.
    int seen = 0;
    int hits = 0;
};

// Parses a fault list; on failure returns false, leaves out unchanged and
// says why in *error.
bool ParseRadioFaults(std::string_view text, std::vector<RadioFault>& out, std::string* error = nullptr);

// The lines of the --fault help text.
std::string RadioFaultSyntaxHelp();

// Whether a fault of this kind acts on events of this target (a command
// target or a client number).
bool RadioFaultAppliesTo(RadioFaultKind kind, int target);

// Counts one matching event; true when the fault hits it.
bool RadioFaultHits(RadioFault& f);

} // namespace emu
