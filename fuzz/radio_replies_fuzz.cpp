// The multi-logger program's checks of the server radio's command-mode
// replies (mode change, channel, destination, signal strength, system id),
// run through its own port against a radio played by this target: each
// command the program writes is answered with a reply the input chooses
// (the right one, the right one with a byte changed or cut short, or any
// bytes). The radio answers from inside the program's wait (the wait's
// peer probe), with the whole reply on the line before the wait looks
// again, so what the program sees depends on the input alone.
//
// Properties, after every step:
// - a selection, channel or destination is taken only on a reply that
//   confirms it: whenever a channel (destination) counts as set, it is the
//   one the last channel (destination) command asked for, and that
//   command's reply confirmed it;
// - a selection that succeeds leaves the radio in data mode with the
//   entry's channel and destination set;
// - the signal strength is the byte of a reply that has the prefix, and a
//   refused reply leaves the caller's value alone;
// - the system id is the last byte of a four-byte reply, else 255;
// - a link given up has its port closed.
#include <fuzzer/FuzzedDataProvider.h>

#include <limits.h>
#include <stdlib.h>
#include <sys/ioctl.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "access/network/RadioLink.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzLine.h"
#include "logger/Comm.h"
#include "logger/Connect.h"
#include "platform/Ticks.h"

namespace multi {
// The link's message box: counted, never shown.
int gMessages = 0;
void ShowLinkMessage(const std::string&, long, const std::string&) { ++gMessages; }
} // namespace multi

namespace {

using namespace multi;

fuzzsupport::Line gLine;
FuzzedDataProvider* gIn = nullptr;

// What the radio heard and has not yet taken as a command, and every
// command with the reply it got, in order.
std::string gPending;
long gHeard = 0;
// A command that came while the program was not waiting for it (a reply
// it leaves unread lets its next wait end at once) is answered with the
// next one: the program then finds both replies at its port, in order.
// `seen` is what the port holds after the reply: the replies given since
// the radio was last asked, this one last.
struct Exchanged {
    std::string command;
    std::string reply;
    std::string seen;
    bool direct = false; // sent by a procedure called on its own, not through SelectClient
};
std::vector<Exchanged> gExchanges;
// The program sets the radio's channel only through SelectClient, which
// records it; the target also calls SetRadioChannel on its own to try its
// reply check, and such a set is not what the recorded channel speaks of.
bool gDirectCall = false;

// The length of the command at the front of what was heard; 0 when it is
// not complete (or not known: then all of it is one command).
size_t CommandLength(const std::string& s) {
    if (s.empty()) return 0;
    const auto u = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    size_t n = s.size();
    if (u(0) == 'A') n = radio::kEscapeText.size();
    else if (u(0) == radio::kPrefix && s.size() >= 2) {
        switch (u(1)) {
        case 'A': n = 1 + radio::kExitText.size(); break;
        case radio::kCmdSetChannel: n = 3; break;
        case radio::kCmdSetDestination: n = 5; break;
        case radio::kCmdSignalStrength: n = 2; break;
        case radio::kCmdReadConfig: n = 4; break;
        default: n = s.size(); break;
        }
    } else if (u(0) == radio::kPrefix) {
        return 0;
    }
    return s.size() >= n ? n : 0;
}

// The reply a working radio gives to a command.
std::string RightReply(const std::string& c) {
    const auto u = [&](size_t i) { return static_cast<uint8_t>(c[i]); };
    const std::string prefix(1, static_cast<char>(radio::kPrefix));
    if (u(0) == 'A') return prefix + std::string(radio::kCommandReply);
    if (c.size() >= 2 && u(1) == 'A') return prefix + std::string(radio::kDataReply);
    if (c.size() >= 2 && u(1) == radio::kCmdSignalStrength) return prefix + "\x40" + std::string(3, '\0');
    if (c.size() >= 4 && u(1) == radio::kCmdReadConfig) return prefix + c.substr(2, 2) + "\x2A";
    return c; // channel and destination: the command echoed
}

std::string ChosenReply(const std::string& command) {
    if (gIn->remaining_bytes() == 0) return RightReply(command);
    std::string r = RightReply(command);
    switch (gIn->ConsumeIntegralInRange<int>(0, 5)) {
    case 0:
    case 1: return r;
    case 2: { // one byte changed
        const size_t at = gIn->ConsumeIntegralInRange<size_t>(0, r.size() - 1);
        r[at] = static_cast<char>(r[at] ^ (1 + gIn->ConsumeIntegralInRange<int>(0, 254)));
        return r;
    }
    case 3: return r.substr(0, gIn->ConsumeIntegralInRange<size_t>(0, r.size() - 1)); // cut short
    case 4: return r + gIn->ConsumeRandomLengthString(4);                              // more than asked
    default: return gIn->ConsumeRandomLengthString(12);                                // any bytes
    }
}

// What the program's ports wrote to the line since the process began (a
// reopened port counts on).
long Written() {
    static const std::string real = [] {
        char path[PATH_MAX];
        return std::string(::realpath(gLine.Slave().c_str(), path) ? path : gLine.Slave().c_str());
    }();
    return platform::SerialPort::BytesWrittenTo(real);
}

int QueuedAtPort() {
    int n = 0;
    return ::ioctl(MSComm1().port.Fd(), FIONREAD, &n) == 0 ? n : 0;
}

// The radio, asked by a wait whose deadline has passed: takes in what the
// program wrote, answers each whole command, and holds the wait while the
// program has written bytes it has not yet heard. A reply is all at the
// port before the wait looks again.
bool Radio() {
    auto& port = MSComm1().port;
    if (!port.IsOpen()) return false;
    const std::string got = gLine.Drain();
    gPending += got;
    gHeard += static_cast<long>(got.size());
    std::string seen;
    for (size_t n = CommandLength(gPending); n > 0; n = CommandLength(gPending)) {
        const std::string command = gPending.substr(0, n);
        gPending.erase(0, n);
        const std::string reply = ChosenReply(command);
        seen += reply;
        gExchanges.push_back({command, reply, seen, gDirectCall});
        const int before = QueuedAtPort();
        FUZZ_CHECK(gLine.Write({reinterpret_cast<const uint8_t*>(reply.data()), reply.size()}));
        while (QueuedAtPort() < before + static_cast<int>(reply.size())) {
            pollfd p{port.Fd(), POLLIN, 0};
            ::poll(&p, 1, 10);
        }
    }
    return Written() > gHeard;
}

// The last exchange whose command starts with prefix and code.
const Exchanged* Last(uint8_t code, bool withDirect = true) {
    for (auto it = gExchanges.rbegin(); it != gExchanges.rend(); ++it)
        if ((withDirect || !it->direct) && it->command.size() >= 2 && static_cast<uint8_t>(it->command[0]) == radio::kPrefix &&
            static_cast<uint8_t>(it->command[1]) == code)
            return &*it;
    return nullptr;
}

bool Confirms(const Exchanged& e) {
    const std::string& c = e.command;
    const std::string& r = e.seen;
    if (static_cast<uint8_t>(c[1]) == radio::kCmdSetChannel) return r.size() >= 2 && r[1] == c[2];
    return r.size() >= 4 && r.compare(1, 3, c, 2, 3) == 0;
}

void CheckState() {
    if (gRadioChannelSet) {
        const Exchanged* e = Last(radio::kCmdSetChannel, false);
        FUZZ_CHECK(e && Confirms(*e) && static_cast<uint8_t>(e->command[2]) == gRadioChannel);
    }
    if (gRadioDestSet) {
        const Exchanged* e = Last(radio::kCmdSetDestination);
        FUZZ_CHECK(e && Confirms(*e));
        for (int i = 0; i < 3; ++i) FUZZ_CHECK(static_cast<uint8_t>(e->command[2 + i]) == gRadioDest[static_cast<size_t>(i)]);
    }
    if (gLinkState == LinkState::Disconnected) FUZZ_CHECK(!MSComm1().port.IsOpen());
    FUZZ_CHECK(!gCommBusy);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!gLine.Open()) {
        std::fprintf(stderr, "radio_replies: no pseudo-terminal\n");
        std::abort();
    }
    // The port map from COM9 alone: no scan of the machine's USB ports and
    // no remembered port numbers (folders that do not exist), so opening
    // the port costs little and finds the same line on every machine.
    ::setenv("TAVIMO_SYSFS_ROOT", fuzzsupport::ScratchPath("no-sysfs").c_str(), 1);
    ::setenv("TAVIMO_SETTINGS_DIR", fuzzsupport::ScratchPath("no-settings").c_str(), 1);
    platform::SetTickLength(std::chrono::milliseconds(0));
    platform::SetPeerBusyProbe(Radio);
    Port = "Com9";
    Baud = "9600";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    gIn = &in;
    // Every input starts from the same link: connected, the radio's mode
    // and settings not known, nothing heard.
    gConnected = true;
    gCommBusy = false;
    gShuttingDown = false;
    ForgetRadioSettings();
    FUZZ_CHECK(multi::OpenPort(9, Baud + ",N,8,1"));
    gLinkState = LinkState::Connecting;
    gPending.clear();
    gExchanges.clear();

    for (int steps = 0; steps < 16 && in.remaining_bytes() > 0; ++steps) {
        const int op = in.ConsumeIntegralInRange<int>(0, 5);
        const size_t exchangesBefore = gExchanges.size();
        if (op <= 1) {
            ClientEntry entry;
            entry.Channel = in.ConsumeIntegralInRange<uint8_t>(0, 3);
            for (auto& b : entry.Mac) b = in.ConsumeIntegralInRange<uint8_t>(0, 1);
            const bool ok = SelectClient(entry);
            if (ok) {
                FUZZ_CHECK(gRadioChannelSet && gRadioChannel == entry.Channel);
                FUZZ_CHECK(gRadioDestSet && gRadioDest == (radio::Destination{entry.Mac[3], entry.Mac[4], entry.Mac[5]}));
                FUZZ_CHECK(gLinkState == LinkState::ConnectedData && MSComm1().port.IsOpen());
            }
        } else if (op == 2) {
            const uint8_t channel = in.ConsumeIntegral<uint8_t>();
            gDirectCall = true;
            const bool ok = SetRadioChannel(channel);
            gDirectCall = false;
            const Exchanged* e = Last(radio::kCmdSetChannel);
            const bool asked = e && gExchanges.size() > exchangesBefore && e >= &gExchanges[exchangesBefore];
            if (ok) FUZZ_CHECK(asked && Confirms(*e) && static_cast<uint8_t>(e->command[2]) == channel);
            else if (asked && gExchanges.back().command == e->command) FUZZ_CHECK(!Confirms(*e));
        } else if (op == 3) {
            uint8_t strength = 0x5A;
            const bool ok = ReadSignalStrength(strength);
            const Exchanged* e = Last(radio::kCmdSignalStrength);
            const bool asked = e && gExchanges.size() > exchangesBefore && e >= &gExchanges[exchangesBefore];
            if (ok) {
                FUZZ_CHECK(asked && e->seen.size() >= 2 && static_cast<uint8_t>(e->seen[0]) == radio::kPrefix);
                FUZZ_CHECK(strength == static_cast<uint8_t>(e->seen[1]));
            } else {
                FUZZ_CHECK(strength == 0x5A);
            }
        } else if (op == 4) {
            const LinkState state = gLinkState;
            const uint8_t id = ReadSystemId();
            const Exchanged* e = Last(radio::kCmdReadConfig);
            const bool asked = e && gExchanges.size() > exchangesBefore && e >= &gExchanges[exchangesBefore];
            if (asked) FUZZ_CHECK(id == (e->seen.size() == 4 ? static_cast<uint8_t>(e->seen[3]) : 255));
            else FUZZ_CHECK(id == 255);
            FUZZ_CHECK(gLinkState == state);
        } else {
            // The radio put back to data mode, its reply left unread.
            if (MSComm1().port.IsOpen()) FUZZ_CHECK(ExitCommandMode() && gLinkState == LinkState::ConnectedData);
        }
        CheckState();
    }
    // Everything the program wrote is taken off the line before the next
    // input, so none of it is heard there.
    while (Written() > gHeard) {
        pollfd p{gLine.Master(), POLLIN, 0};
        ::poll(&p, 1, 10);
        gHeard += static_cast<long>(gLine.Drain().size());
    }
    gIn = nullptr;
    return 0;
}
