#include "access/network/RadioLink.h"

#include <algorithm>

#include "logger/Comm.h"
#include "logger/Connect.h"
#include "logger/MessageBoxRules.h"
#include "logger/Protocol.h"
#include "platform/PortMap.h"
#include "platform/Ticks.h"

namespace multi {

LinkState gLinkState = LinkState::Disconnected;
LinkState gShownLinkState = LinkState::Disconnected;
bool gCommBusy = false;
bool gShuttingDown = false;
int gIdleTicks = 0;
uint8_t gRadioChannel = kNoChannel;
radio::Destination gRadioDest{kNoChannel, kNoChannel, kNoChannel};
bool gRadioChannelSet = false;
bool gRadioDestSet = false;
uint8_t gSystemId = 0;
std::string Port = "Com1";
std::string Baud = "38400";
std::string gComPortText;

const char* LinkStateText(LinkState state) {
    switch (state) {
    case LinkState::Disconnected: return "Disconnected";
    case LinkState::Connecting: return "Connecting...";
    case LinkState::ConnectedData: return "Connected - Normal";
    case LinkState::ConnectedCommand: break;
    }
    return "Connected - Command";
}

Rgb LinkStateColour(LinkState state) {
    switch (state) {
    case LinkState::Disconnected: return {255, 0, 0};
    case LinkState::Connecting: return {240, 128, 0};
    case LinkState::ConnectedData: return {0, 160, 0};
    case LinkState::ConnectedCommand: break;
    }
    return {0, 0, 240};
}

void ForgetRadioSettings() {
    gRadioChannel = kNoChannel;
    gRadioDest = {kNoChannel, kNoChannel, kNoChannel};
    gRadioChannelSet = false;
    gRadioDestSet = false;
}

int PortNumberOfSetting(std::string_view port) {
    if (port.size() <= 3) return 0;
    std::string_view digits = port.substr(3);
    while (!digits.empty() && (digits.front() == ' ' || digits.front() == '\t')) digits.remove_prefix(1);
    long n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
        if (n > platform::kLastPort) return 0;
    }
    return static_cast<int>(n);
}

// ---- Port, waits and frames ----

bool OpenPort(int port, const std::string& settings) {
    gComPortText = "COM" + std::to_string(port);
    // DTR only.
    return OpenPortBody(port, settings, false);
}

namespace {

// Every wait re-arms the idle count-down; a wait for bytes ends at once
// while the main window closes.
const LinkWaitRules kWaitRules{[] { gIdleTicks = kIdleTicks; }, [] { return gShuttingDown; }};

} // namespace

void WaitForInput(int ticks, int count) { LinkWait(kWaitRules, ticks, count); }

namespace {

// Holds gCommBusy for one exchange and lets it go however the exchange
// ends.
class LinkBusy {
public:
    LinkBusy() { gCommBusy = true; }
    ~LinkBusy() { gCommBusy = false; }
    LinkBusy(const LinkBusy&) = delete;
    LinkBusy& operator=(const LinkBusy&) = delete;
};

} // namespace

bool SendFrame(const std::vector<uint8_t>& payload, int retries) {
    if (gCommBusy) return false;
    LinkBusy busy;
    return SendFrameBody(kWaitRules, payload, retries);
}

bool ReceiveFrame(std::vector<uint8_t>& payload) {
    if (gCommBusy) return false;
    LinkBusy busy;
    return ReceiveFrameBody(kWaitRules, payload);
}

// ---- Command mode ----

namespace {

using radio::kPrefix;

template <size_t N>
std::vector<uint8_t> Bytes(const std::array<uint8_t, N>& bytes) {
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

template <size_t N>
bool Equal(const std::vector<uint8_t>& reply, const std::array<uint8_t, N>& expected) {
    return reply.size() == N && std::equal(expected.begin(), expected.end(), reply.begin());
}

// Clears the input, sends the command, waits up to ticks for count bytes
// and returns everything waiting then; empty when the command could not be
// sent.
std::vector<uint8_t> Exchange(const std::vector<uint8_t>& command, int ticks, int count) {
    auto& port = MSComm1().port;
    port.DiscardInput();
    if (port.Write(command) != platform::PortError::None) return {};
    WaitForInput(ticks, count);
    port.Fill();
    return port.Read();
}

// The radio failure: the link is given up until the next selection opens
// it again. What the radio holds is not known any more (a wrong or short
// reply may still have changed it), so the next selection sets channel and
// destination again.
void RadioFailure() {
    ForgetRadioSettings();
    gLinkState = LinkState::Disconnected;
    ClosePort();
    ShowLinkMessage(kServerRadioError, msgbox::kCritical, kServerRadioErrorTitle);
}

enum class Setting { Channel, Destination, Signal };

// What a reply is to the check of its command: right; wrong (an empty
// reply included); or cut off before the last byte the check reads.
enum class Reply { Good, Wrong, Short };

// The reply of a command whose check reads bytes up to index last.
Reply Checked(const std::vector<uint8_t>& reply, size_t last, bool good) {
    if (reply.empty()) return Reply::Wrong;
    if (reply.size() <= last) return Reply::Short;
    return good ? Reply::Good : Reply::Wrong;
}

// The shared frame of the three addressing commands; check tells a good
// reply.
template <typename Check>
bool RadioSetting(Setting what, const std::vector<uint8_t>& command, int ticks, Check check) {
    if (gLinkState == LinkState::Disconnected || gCommBusy) {
        if (what == Setting::Channel)
            ShowLinkMessage(kServerRadioError, msgbox::kCritical, kServerRadioErrorTitle);
        return false;
    }
    LinkBusy busy;
    if (gLinkState != LinkState::ConnectedCommand && !EnterCommandMode()) {
        RadioFailure();
        return false;
    }
    switch (check(Exchange(command, ticks, radio::kSettingReplyLength))) {
    case Reply::Good: return true;
    case Reply::Short:
        // The selection fails without a word; the port and the link state
        // stay as they are. The radio may have taken the setting all the
        // same, so the next selection sets channel and destination again.
        ForgetRadioSettings();
        return false;
    case Reply::Wrong: break;
    }
    RadioFailure();
    return false;
}

} // namespace

bool EnterCommandMode() {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (Equal(Exchange(Bytes(radio::kEscapeBytes), 5, radio::kModeReplyLength), radio::kCommandModeBytes)) {
            gLinkState = LinkState::ConnectedCommand;
            return true;
        }
        // The radio may be in command mode already: back to data mode, so
        // that the next escape finds it there.
        if (Equal(Exchange(Bytes(radio::kExitBytes), 5, radio::kModeReplyLength), radio::kDataModeBytes))
            gLinkState = LinkState::ConnectedData;
        WaitForInput(5, 0);
    }
    gLinkState = LinkState::Connecting;
    return false;
}

bool ExitCommandMode() {
    WaitForInput(5, 0);
    MSComm1().port.Write(radio::kExitBytes);
    WaitForInput(5, radio::kModeReplyLength);
    gLinkState = LinkState::ConnectedData;
    return true;
}

uint8_t ReadSystemId() {
    auto& port = MSComm1().port;
    port.DiscardInput();
    const std::vector<uint8_t> command{kPrefix, radio::kCmdReadConfig, radio::kSystemIdAddress, 1};
    if (port.Write(command) != platform::PortError::None) return 255;
    WaitForInput(5, radio::kConfigReplyLength);
    port.Fill();
    if (port.BytesWaiting() != radio::kConfigReplyLength) return 255;
    return port.Read()[3];
}

bool SetRadioChannel(uint8_t channel) {
    return RadioSetting(Setting::Channel, {kPrefix, radio::kCmdSetChannel, channel}, 3,
                        [&](const std::vector<uint8_t>& r) { return Checked(r, 1, r.size() >= 2 && r[1] == channel); });
}

bool SetRadioDestination(const radio::Destination& d) {
    return RadioSetting(Setting::Destination, {kPrefix, radio::kCmdSetDestination, d[0], d[1], d[2]}, 4,
                        [&](const std::vector<uint8_t>& r) {
                            return Checked(r, 3, r.size() >= 4 && r[1] == d[0] && r[2] == d[1] && r[3] == d[2]);
                        });
}

bool ReadSignalStrength(uint8_t& strength) {
    uint8_t got = 0;
    bool ok = RadioSetting(Setting::Signal, {kPrefix, radio::kCmdSignalStrength}, 4,
                           [&](const std::vector<uint8_t>& r) {
                               // Outside a selection a short reply is a wrong
                               // one: the signal meter gives up the link.
                               if (r.size() < 2 || r[0] != kPrefix) return Reply::Wrong;
                               got = r[1];
                               return Reply::Good;
                           });
    if (!ok) return false;
    strength = got;
    // Still under the guard: nothing else may talk to the radio before it
    // is back in data mode.
    LinkBusy busy;
    ExitCommandMode();
    return true;
}

// ---- Routing ----

bool SelectClient(const ClientEntry& entry) {
    if (gCommBusy) return false;
    if (!gConnected) {
        ShowLinkMessage(kNotConnectedError, msgbox::kExclamation, kConnectErrorTitle);
        return false;
    }
    if (gLinkState == LinkState::Disconnected) {
        // Closed by the idle timer, by Disconnect or after a radio failure:
        // the connection is made again with the stored settings. A port
        // that does not open leaves the link disconnected, so that the next
        // selection tries again.
        if (!OpenPort(PortNumberOfSetting(Port), Baud + ",N,8,1")) {
            ClosePort();
            ShowLinkMessage(kPortInUseError, msgbox::kExclamation, kConnectErrorTitle);
            return false;
        }
        gLinkState = LinkState::Connecting;
    }
    if (!gRadioChannelSet || entry.Channel != gRadioChannel) {
        if (!SetRadioChannel(entry.Channel)) return false;
        gRadioChannel = entry.Channel;
        gRadioChannelSet = true;
    }
    const radio::Destination dest{entry.Mac[3], entry.Mac[4], entry.Mac[5]};
    if (!gRadioDestSet || dest != gRadioDest) {
        if (!SetRadioDestination(dest)) return false;
        gRadioDest = dest;
        gRadioDestSet = true;
    }
    if (gLinkState == LinkState::ConnectedData) return true;
    LinkBusy busy;
    return ExitCommandMode();
}

void IdleTick(bool busy) {
    if (!gConnected || gIdleTicks <= 0) return;
    if (--gIdleTicks > 0) return;
    if (busy || gCommBusy) {
        gIdleTicks = 1; // once the command has ended
        return;
    }
    ClosePort();
    gLinkState = LinkState::Disconnected;
}

} // namespace multi
