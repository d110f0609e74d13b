/*
 * Turns the text of the --fault option into Fault values and describes them back. ParseFaults
 * hands each comma-separated item to ParseOne through faultlist::ParseList. ParseOne splits the
 * item, finds its kind in the kKinds table, checks the argument against the shape that table row
 * gives, checks the target against FaultAppliesTo, and leaves the #N and *K parts to
 * faultlist::ParseRepeat. The emulator then calls FaultHits once per matching request, which
 * counts in the fault's own seen and hits fields. RandomFaults and EveryNthFaults build fault-list
 * text that ParseFaults accepts, with one single-request item per hit request.
 */
#include "emulators/lib/LoggerFaults.h"

#include <cstdio>
#include <optional>
#include <random>

#include "emulators/lib/FaultList.h"
#include "logger/Protocol.h"

namespace emu {

using namespace protocol;
using faultlist::Fail;
using faultlist::Number;

namespace {

// One row per fault kind: the name the list is written with, the shape its argument must have, and
// whether the argument may be left out.
struct KindInfo {
    FaultKind kind;
    const char* name;
    // The argument shape picks the branch of ParseOne's switch that reads and range-checks the
    // text after "=".
    enum Arg { None, Duration, Count, ChannelPair, Length, ByteAndDelay } arg;
    bool argRequired;
};

// FindKind (name to row) and FaultKindName (kind to name) both scan this table in order. A kind
// without a row can neither be parsed nor named, and with a duplicate name only the first row
// would ever match. An optional argument that is left out keeps the Fault default, for example
// garbage's count of 3.
constexpr KindInfo kKinds[] = {
    {FaultKind::NoAck, "noack", KindInfo::None, false},
    {FaultKind::LateAck, "lateack", KindInfo::Duration, true},
    {FaultKind::BadAck, "badack", KindInfo::None, false},
    {FaultKind::LostAck, "lostack", KindInfo::None, false},
    {FaultKind::BadCrc, "badcrc", KindInfo::None, false},
    {FaultKind::WrongLen, "wronglen", KindInfo::None, false},
    {FaultKind::Garbage, "garbage", KindInfo::Count, false},
    {FaultKind::BadEscape, "badescape", KindInfo::None, false},
    {FaultKind::NoEnd, "noend", KindInfo::None, false},
    {FaultKind::BadEcho, "badecho", KindInfo::None, false},
    {FaultKind::Stall, "stall", KindInfo::Duration, true},
    {FaultKind::Cut, "cut", KindInfo::Length, false},
    {FaultKind::NoDone, "nodone", KindInfo::None, false},
    {FaultKind::BadClock, "badclock", KindInfo::None, false},
    {FaultKind::Channels, "channels", KindInfo::ChannelPair, true},
    {FaultKind::Overfull, "overfull", KindInfo::None, false},
    {FaultKind::EmptyPage, "emptypage", KindInfo::None, false},
    {FaultKind::NoSample, "nosample", KindInfo::None, false},
    {FaultKind::BadByte, "badbyte", KindInfo::None, false},
    {FaultKind::NoWake, "nowake", KindInfo::None, false},
    {FaultKind::BadWake, "badwake", KindInfo::None, false},
    {FaultKind::Stray, "stray", KindInfo::ByteAndDelay, true},
    {FaultKind::Twice, "twice", KindInfo::Duration, false},
    {FaultKind::TwiceAck, "twiceack", KindInfo::Duration, false},
};

// The match is exact and case-sensitive, so "NoAck" is an unknown kind; nullptr lets ParseOne
// report the name it was given.
const KindInfo* FindKind(std::string_view name) {
    for (const auto& k : kKinds)
        if (name == k.name) return &k;
    return nullptr;
}

// The commands whose answer carries a reply frame; FaultAppliesTo accepts the frame-level kinds
// only for these.
bool HasReplyFrame(int code) {
    switch (code) {
    case kCmdReadClock:
    case kCmdReadMemory:
    case kCmdReadSample:
    case kCmdStatus:
    case kCmdHistoryPage:
    case kCmdLoggerInfo: return true;
    default: return false;
    }
}

// The action commands whose answer ends with a done-byte, the only codes a NoDone fault may
// target.
bool HasDoneByte(int code) {
    switch (code) {
    case kCmdSetClock:
    case kCmdClearHistory:
    case kCmdInitFlash:
    case kCmdTriggerSample:
    case kCmdRestartSampling:
    case kCmdResetPulse: return true;
    default: return false;
    }
}

// Every command code the emulator answers; a target outside this set is refused, even if it is a
// valid hex byte.
bool IsCommand(int code) {
    switch (code) {
    case kCmdReadClock:
    case kCmdSetClock:
    case kCmdClearHistory:
    case kCmdInitFlash:
    case kCmdWriteMemory:
    case kCmdReadMemory:
    case kCmdTriggerSample:
    case kCmdReadSample:
    case kCmdRestartSampling:
    case kCmdStatus:
    case kCmdHistoryPage:
    case kCmdResetPulse:
    case kCmdLoggerInfo: return true;
    default: return false;
    }
}

// The "ms" suffix must be tested before the bare "s" because "ms" also ends in 's'. The size
// checks leave at least one character for Number. The upper bound is one hour in either unit and
// is tested before multiplying, so the product stays in range: "2s" gives 2000 ms, while "3601s"
// fails because 3601 > 3600000 / 1000.
std::optional<std::chrono::milliseconds> Duration(std::string_view s) {
    long scale = 0;
    if (s.size() > 2 && s.substr(s.size() - 2) == "ms") {
        scale = 1;
        s.remove_suffix(2);
    } else if (s.size() > 1 && s.back() == 's') {
        scale = 1000;
        s.remove_suffix(1);
    } else {
        return std::nullopt;
    }
    auto v = Number(s);
    if (!v || *v < 0 || *v > 3600000 / scale) return std::nullopt;
    return std::chrono::milliseconds(*v * scale);
}

// Fills f from one list item and returns false through Fail with a reason. f is reset only after
// the kind is known, so an unknown kind leaves it untouched. The defaults not set here (delay 0,
// count 3, target kAnyRequest) come from Fault's initializers.
bool ParseOne(std::string_view item, Fault& f, std::string* error) {
    const faultlist::Parts parts = faultlist::Split(item);
    const std::string_view rest = parts.kind;
    const auto& arg = parts.arg;
    const auto& target = parts.target;

    const KindInfo* info = FindKind(rest);
    if (!info) return Fail(error, item, "unknown kind \"" + std::string(rest) + "\"");
    f = Fault{};
    f.kind = info->kind;

    if (arg) {
        switch (info->arg) {
        // A kind without an argument shape refuses any "=...", including an empty one.
        case KindInfo::None: return Fail(error, item, "takes no argument");
        case KindInfo::Duration: {
            auto d = Duration(*arg);
            if (!d) return Fail(error, item, "the delay must be a number with ms or s, e.g. 300ms");
            f.delay = *d;
            break;
        }
        case KindInfo::Count: {
            auto n = Number(*arg);
            if (!n || *n < 1 || *n > 200) return Fail(error, item, "the byte count must be 1..200");
            f.count = *n;
            break;
        }
        case KindInfo::Length: {
            auto n = Number(*arg);
            // Unlike garbage, cut accepts 0: per the help text, cut=0 means the acknowledgement
            // and no frame at all.
            if (!n || *n < 0 || *n > 255) return Fail(error, item, "the length must be 0..255 bytes");
            f.count = *n;
            break;
        }
        // The hex part runs up to the slash, or to the end when there is none; "FA/300ms" gives
        // count 0xFA and a delay of 300 ms. Without the slash the delay stays 0. One or two hex
        // digits are required, so "1FA" is refused.
        case KindInfo::ByteAndDelay: {
            const size_t slash = arg->find('/');
            const std::string_view hex = arg->substr(0, slash);
            const auto value = Number(hex, 16);
            if (!value || hex.empty() || hex.size() > 2)
                return Fail(error, item, "a stray byte is two hex digits, e.g. FA or FA/300ms");
            f.count = *value;
            if (slash != std::string_view::npos) {
                const auto d = Duration(arg->substr(slash + 1));
                if (!d) return Fail(error, item, "the delay must be a number with ms or s, e.g. FA/300ms");
                f.delay = *d;
            }
            break;
        }
        // "9/0" gives 9 analog and 0 pulse channels; a lone "9" reads the same, because a missing
        // pulse part counts as 0.
        case KindInfo::ChannelPair: {
            size_t slash = arg->find('/');
            auto a = Number(arg->substr(0, slash));
            auto p = slash == std::string_view::npos ? std::optional<int>(0) : Number(arg->substr(slash + 1));
            if (!a || !p || *a < 0 || *a > 255 || *p < 0 || *p > 255)
                return Fail(error, item, "channels take ANALOG/PULSE, each 0..255");
            f.analog = *a;
            f.pulse = *p;
            break;
        }
        }
    } else if (info->argRequired) {
        return Fail(error, item, "needs an argument");
    } else if (info->arg == KindInfo::Length) {
        f.count = kCutHalf;
    }

    // A "0x" prefix is stripped only when digits follow it, and at most two hex digits may remain.
    // FaultAppliesTo then rejects pairs that make no sense, for example badecho@0D, because
    // BadEcho acts only on read-memory. Without a target, f keeps kAnyRequest and this check is
    // skipped.
    if (target) {
        if (*target == "wake") {
            f.target = kWakeTarget;
        } else {
            std::string_view hex = *target;
            if (hex.size() > 2 && (hex.substr(0, 2) == "0x" || hex.substr(0, 2) == "0X")) hex.remove_prefix(2);
            auto code = Number(hex, 16);
            if (!code || hex.size() > 2 || !IsCommand(*code))
                return Fail(error, item, "the target must be a command code 00..0F or \"wake\"");
            f.target = *code;
        }
        if (!FaultAppliesTo(f.kind, f.target))
            return Fail(error, item, std::string(info->name) + " cannot act on that target");
    }

    // The #N and *K parts set first and times; their result is the result of the whole item.
    return faultlist::ParseRepeat(parts, item, f.first, f.times, error);
}

} // namespace

// Returns "?" for a kind that has no row in kKinds.
const char* FaultKindName(FaultKind kind) {
    for (const auto& k : kKinds)
        if (k.kind == kind) return k.name;
    return "?";
}

// kAnyRequest is accepted for every kind, and the kind itself then decides which requests it
// watches. The wake target suits only the two wake kinds, and those two accept no command code, so
// they can only be aimed at @wake or left untargeted. The final return covers values outside the
// enum.
bool FaultAppliesTo(FaultKind kind, int code) {
    if (code == kAnyRequest) return true; // the kind picks its own requests
    if (code == kWakeTarget) return kind == FaultKind::NoWake || kind == FaultKind::BadWake;
    switch (kind) {
    case FaultKind::NoAck:
    case FaultKind::LateAck:
    case FaultKind::BadAck:
    case FaultKind::LostAck:
    case FaultKind::Stray: return IsCommand(code);
    case FaultKind::BadCrc:
    case FaultKind::WrongLen:
    case FaultKind::Garbage:
    case FaultKind::BadEscape:
    case FaultKind::NoEnd:
    case FaultKind::Stall:
    case FaultKind::Cut:
    case FaultKind::Twice:
    case FaultKind::TwiceAck: return HasReplyFrame(code);
    case FaultKind::BadEcho: return code == kCmdReadMemory;
    case FaultKind::NoDone: return HasDoneByte(code);
    case FaultKind::BadClock: return code == kCmdReadClock;
    case FaultKind::Channels: return code == kCmdLoggerInfo;
    case FaultKind::Overfull:
    case FaultKind::EmptyPage: return code == kCmdHistoryPage;
    case FaultKind::NoSample:
    case FaultKind::BadByte: return code == kCmdReadSample;
    case FaultKind::NoWake:
    case FaultKind::BadWake: return false;
    }
    return false;
}

// Changes f's progress counters, so the same Fault object must be passed for every matching
// request.
bool FaultHits(Fault& f) { return faultlist::CountHit(f.seen, f.hits, f.first, f.times); }

bool ParseFaults(std::string_view text, std::vector<Fault>& out, std::string* error) {
    return faultlist::ParseList(text, out, error, ParseOne);
}

// This text states the ranges and defaults that ParseOne and kKinds enforce, so it has to be
// changed together with them.
std::string FaultSyntaxHelp() {
    return "Faults: --fault FAULT[,FAULT...]   (the option may be repeated)\n"
           "  FAULT = KIND[=ARG][@TARGET][#N][*[K]]\n"
           "  TARGET  command code in hex (@08, @0x0D) or @wake (the first wake-up letter);\n"
           "          default: every request the kind applies to\n"
           "  #N      start at the Nth matching request from now (default 1: the next)\n"
           "  *K      K matching requests in a row (default 1); * or *every: all from then on\n"
           "  KIND:\n"
           "    noack           request ignored: no acknowledgement, no action, no reply\n"
           "    lateack=DUR     acknowledgement and reply only after DUR (e.g. 300ms, 2s)\n"
           "    badack          a byte other than the acknowledgement, nothing else\n"
           "    lostack         request carried out and answered, acknowledgement lost\n"
           "    badcrc          reply frame with a wrong CRC\n"
           "    wronglen        reply frame one payload byte too long (CRC good)\n"
           "    garbage[=N]     N bytes (default 3) before the reply's start byte\n"
           "    badescape       reply frame containing the escape FE 07\n"
           "    noend           reply frame without its end byte\n"
           "    badecho         command 08: wrong address echo\n"
           "    stall=DUR       reply frame pauses DUR in its middle\n"
           "    cut[=N]         reply frame stops after N bytes (default: half of it), the rest never\n"
           "                    comes; cut=0: the acknowledgement and no frame\n"
           "    nodone          action command (01 04 06 09 0B 0E) without its done-byte\n"
           "    badclock        command 00: clock bytes all 0xFF\n"
           "    channels=A/P    command 0F: report A analog and P pulse channels\n"
           "    overfull        command 0D: page claims one record more than fits\n"
           "    emptypage       command 0D: page of 0 records\n"
           "    nosample        command 0A: 0xFD (no sample stored)\n"
           "    badbyte         command 0A: a wrong byte in place of 0xFA or 0xFD, and no frame\n"
           "    nowake          first wake-up letter not answered\n"
           "    badwake         first wake-up letter answered with a wrong letter\n"
           "    stray=XX[/DUR]  one stray byte XX (hex) on the line DUR (default 0) after the request;\n"
           "                    the request is carried out, and its acknowledgement and reply wait\n"
           "                    behind the stray byte\n"
           "    twice[=DUR]     reply frame sent again DUR (default 0) after it has left the line,\n"
           "                    amid what the logger sends by then\n"
           "    twiceack[=DUR]  acknowledgement and reply frame (command 0A: and its 0xFA) sent again\n"
           "                    DUR (default 0) after the frame has left the line: the whole answer\n"
           "                    again, as a radio or modem that repeats a packet sends it\n"
           "  Examples: noack@08#2  noack*  badcrc@0D#3*5  lateack=300ms@0F  channels=9/0  nosample*3\n"
           "            stray=FA/1200ms@0D#4  twice=500ms@0D#5  twiceack=50ms@0D#5\n";
}

namespace {

// KIND@CC#N for one request.
std::string OneHit(FaultKind kind, int code, int request) {
    // Two uppercase hex digits, so kind NoAck, code 8 and request 2 give "noack@08#2"; with no *K
    // part the item hits only that one request.
    char target[8];
    std::snprintf(target, sizeof target, "%02X", code & 0xFF);
    return std::string(FaultKindName(kind)) + "@" + target + "#" + std::to_string(request);
}

// Comma-joins items, with no leading comma on the first.
void Append(std::string& list, const std::string& fault) {
    if (!list.empty()) list += ',';
    list += fault;
}

} // namespace

// std::mt19937 produces a sequence fixed by the standard, so the same seed gives the same list
// everywhere. There is one draw per request whether it hits or not. draw() % 100 < percent hits
// with values 0..percent-1: 0 never hits and 100 hits every request. Each hit k becomes the item
// #k.
std::string RandomFaults(FaultKind kind, int code, int percent, int requests, unsigned seed) {
    std::mt19937 draw(seed);
    std::string list;
    for (int k = 1; k <= requests; ++k)
        if (static_cast<int>(draw() % 100) < percent) Append(list, OneHit(kind, code, k));
    return list;
}

// With n = 3 and requests = 10 the items are #3, #6 and #9. The n > 0 test makes a zero or
// negative n give an empty list instead of looping for ever.
std::string EveryNthFaults(FaultKind kind, int code, int n, int requests) {
    std::string list;
    for (int k = n; n > 0 && k <= requests; k += n) Append(list, OneHit(kind, code, k));
    return list;
}

} // namespace emu
