#pragma once
// Faults that the logger emulator injects into its answers, and their
// textual form, shared by the program's --fault option and the tests.
//
//   FAULT[,FAULT...]
//   FAULT  = KIND[=ARG][@TARGET][#N][*[K]]
//
// TARGET is a command code in hex (@08, @0x0D) or "wake" (the first wake-up
// letter); without it the fault watches every request its kind applies to.
// #N starts at the Nth such request from the moment the fault is added
// (default 1, the next one); *K hits K of them in a row (default 1), a bare
// "*" (or "*every") every one from then on.
//
// Examples: noack@08#2 (the second read-memory request is not acknowledged),
// noack* (a silent logger), badcrc@0D*5, lateack=300ms@0F, channels=9/0,
// nosample*3, emptypage#1, nowake*10, cut=0@0A (the acknowledgement and no
// reply frame), stray=FA/1200ms@0D#4 (a lone 0xFA 1.2 s after the fourth
// page request), twice=500ms@0D#5 (the fifth page's reply frame sent again
// 0.5 s after it), twiceack=50ms@0D#5 (its acknowledgement and reply frame
// sent again 50 ms after the frame).
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "emulators/lib/FaultList.h"

namespace emu {

enum class FaultKind {
    NoAck,     // the request is ignored: no acknowledgement, no action, no reply
    LateAck,   // acknowledgement (and all that follows) only after a delay (=DUR)
    BadAck,    // a byte other than the acknowledgement, and nothing else: the request is not carried out
    LostAck,   // the request is carried out and answered, but its acknowledgement is lost
    BadCrc,    // the reply frame carries a wrong CRC
    WrongLen,  // the reply frame has one payload byte too many (its CRC is good)
    Garbage,   // bytes before the reply's start byte (=N bytes, default 3)
    BadEscape, // the reply frame contains the escape FE 07
    NoEnd,     // the reply frame lacks its end byte
    BadEcho,   // command 08: the reply echoes a wrong address
    Stall,     // the reply frame pauses in its middle (=DUR)
    Cut,       // the reply frame stops after =N of its bytes (default: half of it); the rest never comes
    NoDone,    // an action command (01 04 06 09 0B 0E) sends no done-byte
    BadClock,  // command 00: the clock answers all 0xFF, as an absent clock chip reads
    Channels,  // command 0F: the information carries these counts (=A/P)
    Overfull,  // command 0D: the page claims one record more than fits
    EmptyPage, // command 0D: the page holds 0 records
    NoSample,  // command 0A: "no sample stored" (0xFD) although one is stored
    BadByte,   // command 0A: a wrong byte where 0xFA or 0xFD belongs, and no frame
    NoWake,    // the first wake-up letter is not answered
    BadWake,   // the first wake-up letter is answered with a wrong letter
    Stray,     // one stray byte of a given value on the line (=XX[/DUR]), DUR after the request came and
               // before anything the logger sends after it: the request is carried out, and its
               // acknowledgement and reply wait behind the stray byte
    Twice,     // the reply frame is sent again, =DUR (default 0) after it has left the line, amid what
               // the logger sends by then (it holds up nothing sent before)
    TwiceAck,  // as Twice, the acknowledgement and the reply frame both: the whole answer again, as a
               // radio or modem that repeats a packet sends it
};

// Targets besides the command codes 0x00..0x0F.
inline constexpr int kAnyRequest = -1;
inline constexpr int kWakeTarget = -2;
// Fault::times of a fault that hits every matching request.
inline constexpr int kEvery = faultlist::kEvery;
// Fault::count of a cut without a length: the frame stops half-way.
inline constexpr int kCutHalf = -1;

struct Fault {
    FaultKind kind = FaultKind::NoAck;
    int target = kAnyRequest;
    int first = 1;  // the first matching request that is hit, 1 = the next
    int times = 1;  // how many matching requests from there, or kEvery
    std::chrono::milliseconds delay{0}; // LateAck, Stall, Stray, Twice, TwiceAck
    int count = 3;                      // Garbage: number of bytes; Cut: bytes sent, or kCutHalf; Stray: the byte
    int analog = 0, pulse = 0;          // Channels

    // Progress, kept by the emulator.
    int seen = 0;
    int hits = 0;
};

// Parses a fault list; on failure returns false, leaves out unchanged and
// says why in *error.
bool ParseFaults(std::string_view text, std::vector<Fault>& out, std::string* error = nullptr);

// The lines of the --fault help text.
std::string FaultSyntaxHelp();

const char* FaultKindName(FaultKind kind);

// Whether a fault of this kind can act on a request with this command code
// (kWakeTarget: the first wake-up letter).
bool FaultAppliesTo(FaultKind kind, int code);

// Counts one matching request; true when the fault hits it.
bool FaultHits(Fault& f);

// The fault list of a lossy line for the next `requests` requests with
// command code `code`: each one is hit by a fault of this kind with a
// chance of percent in a hundred, drawn from a generator seeded with seed
// (the same list for the same arguments on every machine). Empty when none
// is hit.
std::string RandomFaults(FaultKind kind, int code, int percent, int requests, unsigned seed);
// Every nth of the next `requests` requests with command code `code` hit
// by a fault of this kind (the nth, the 2nth, ...).
std::string EveryNthFaults(FaultKind kind, int code, int n, int requests);

} // namespace emu
