#include "emulators/lib/RadioFaults.h"

#include <optional>

#include "emulators/lib/FaultList.h"

namespace emu {

namespace {

using faultlist::Fail;
using faultlist::Number;

struct KindInfo {
    RadioFaultKind kind;
    const char* name;
    bool takesCount;
};

constexpr KindInfo kKinds[] = {
    {RadioFaultKind::NoReply, "noreply", false},
    {RadioFaultKind::BadReply, "badreply", false},
    {RadioFaultKind::ShortReply, "shortreply", false},
    {RadioFaultKind::Silent, "silent", false},
    {RadioFaultKind::Drop, "drop", true},
};

struct TargetName {
    int target;
    const char* name;
};

constexpr TargetName kCommandTargets[] = {
    {kRadioEscape, "escape"},   {kRadioExit, "exit"},     {kRadioChannel, "channel"},
    {kRadioDestination, "dest"}, {kRadioSignal, "signal"}, {kRadioConfig, "config"},
};

// The most clients a fault may name; the emulator takes fewer in practice.
constexpr int kMaxClientTarget = 4096;

bool IsAirKind(RadioFaultKind kind) { return kind == RadioFaultKind::Silent || kind == RadioFaultKind::Drop; }

std::optional<int> ParseTarget(std::string_view s) {
    for (const auto& t : kCommandTargets)
        if (s == t.name) return t.target;
    if (s.size() >= 2 && s.front() == 'c') {
        auto n = Number(s.substr(1));
        if (n && *n >= 1 && *n <= kMaxClientTarget) return *n;
    }
    return std::nullopt;
}

bool ParseOne(std::string_view item, RadioFault& f, std::string* error) {
    const faultlist::Parts parts = faultlist::Split(item);
    const std::string_view rest = parts.kind;
    const auto& arg = parts.arg;
    const auto& target = parts.target;

    const KindInfo* info = nullptr;
    for (const auto& k : kKinds)
        if (rest == k.name) info = &k;
    if (!info) return Fail(error, item, "unknown kind \"" + std::string(rest) + "\"");
    f = RadioFault{};
    f.kind = info->kind;

    if (arg) {
        if (!info->takesCount) return Fail(error, item, "takes no argument");
        auto n = Number(*arg);
        if (!n || *n < 0 || *n > 100000) return Fail(error, item, "the byte count must be 0..100000");
        f.count = *n;
    }
    if (target) {
        auto t = ParseTarget(*target);
        if (!t) return Fail(error, item, "the target must be escape, exit, channel, dest, signal, config or cN");
        if (!RadioFaultAppliesTo(f.kind, *t))
            return Fail(error, item, std::string(info->name) + " cannot act on that target");
        f.target = *t;
    }
    return faultlist::ParseRepeat(parts, item, f.first, f.times, error);
}

} // namespace

bool RadioFaultAppliesTo(RadioFaultKind kind, int target) {
    if (target == kRadioAnyTarget) return true;
    const bool client = target > 0;
    if (IsAirKind(kind)) return client;
    // The escape and the return to data mode have no reply to shorten that
    // the program would read: a short one is a wrong one there.
    if (kind == RadioFaultKind::ShortReply) return !client && target != kRadioEscape && target != kRadioExit;
    return !client;
}

bool RadioFaultHits(RadioFault& f) { return faultlist::CountHit(f.seen, f.hits, f.first, f.times); }

bool ParseRadioFaults(std::string_view text, std::vector<RadioFault>& out, std::string* error) {
    return faultlist::ParseList(text, out, error, ParseOne);
}

std::string RadioFaultSyntaxHelp() {
    return "Faults: --fault FAULT[,FAULT...]   (the option may be repeated)\n"
           "  FAULT = KIND[=ARG][@TARGET][#N][*[K]]\n"
           "  TARGET  a radio command: escape (\"AT+++\"), exit (\"ATO\"), channel, dest, signal,\n"
           "          config (the system id read); or a client radio: c1, c2, ... in the\n"
           "          order of --client; default: every event the kind applies to\n"
           "  #N      start at the Nth matching event from now (default 1: the next)\n"
           "  *K      K matching events in a row (default 1); * or *every: all from then on\n"
           "  An air event is one request frame passed to a client in data mode.\n"
           "  KIND:\n"
           "    noreply      radio command neither carried out nor answered\n"
           "                 (noreply@escape: the radio does not enter command mode)\n"
           "    badreply     radio command not carried out, wrong reply\n"
           "    shortreply   radio command carried out, only the reply's first byte comes\n"
           "    silent       the request never reaches the client: its logger does not answer\n"
           "    drop[=N]     the air link drops N bytes (default 0) into the answer\n"
           "  Examples: noreply@escape*3  badreply@dest  silent@c2*  drop=6@c1#2\n";
}

} // namespace emu
