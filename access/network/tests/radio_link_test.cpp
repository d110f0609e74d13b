// The server radio link against the radio emulator: command mode, routing
// the radio to an address-book entry only when its channel or address
// changed, the radio failure and its message, the reopened port after an
// idle close, and the link-busy guard of the frame exchange.
#include <gtest/gtest.h>

#include <poll.h>

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "access/network/RadioLink.h"
#include "access/network/tests/RadioFixture.h"
#include "logger/Comm.h"
#include "logger/Connect.h"
#include "logger/Protocol.h"
#include "logger/windows/CMessage.h"

namespace radio_link_test {

using namespace multi;
using namespace radiotest;
using Commands = std::vector<std::string>;

namespace {

// A logger command through the link: true when the addressed logger
// answered its information with the expected firmware byte.
bool LoggerAnswers(int firmware) {
    std::vector<uint8_t> reply(8);
    return ::SendFrame({protocol::kCmdLoggerInfo}, 2) && ::ReceiveFrame(reply) && reply[0] == firmware;
}

bool EndsWith(const std::vector<uint8_t>& bytes, const std::array<uint8_t, 5>& tail) {
    return bytes.size() >= tail.size() && std::equal(tail.begin(), tail.end(), bytes.end() - 5);
}

class RadioLinkTest : public RadioFixture {};

TEST_F(RadioLinkTest, ConnectLeavesTheRadioInCommandModeWithItsSystemIdRead) {
    EXPECT_EQ(gLinkState, LinkState::ConnectedCommand);
    EXPECT_EQ(gSystemId, 0x2A);
    EXPECT_TRUE(Radio().CommandMode());
    EXPECT_EQ(Radio().Commands(), (Commands{"escape", "config 76 01"}));
    EXPECT_EQ(gComPortText, "COM9");
}

TEST_F(RadioLinkTest, SelectSetsOnlyWhatDiffersFromTheLastOnesSet) {
    MessageBoxScript boxes;
    struct Step {
        const char* what;
        ClientEntry entry;
        Commands sent;
    };
    ClientEntry northTwin = kNorth; // another MAC, the same address on the air
    northTwin.Mac[0] = 0x77;
    ClientEntry northElsewhere = kNorth; // the same address on another channel
    northElsewhere.Channel = 0x11;
    const Step steps[] = {
        // From the connect dialog's command mode: no new escape.
        {"first selection", kNorth, {"channel 10", "dest 2F31C7", "exit"}},
        {"the same logger again", kNorth, {}},
        {"same channel and last three MAC bytes", northTwin, {}},
        {"another channel and address", kSouth, {"escape", "channel 11", "dest 2F31C8", "exit"}},
        {"only the address differs", northElsewhere, {"escape", "dest 2F31C7", "exit"}},
        {"only the channel differs", kNorth, {"escape", "channel 10", "exit"}},
    };
    for (const auto& s : steps) {
        Radio().ResetCounters();
        ASSERT_TRUE(SelectClient(s.entry)) << s.what;
        EXPECT_EQ(Radio().Commands(), s.sent) << s.what;
        EXPECT_EQ(gLinkState, LinkState::ConnectedData) << s.what;
        EXPECT_FALSE(Radio().CommandMode()) << s.what;
        EXPECT_FALSE(gCommBusy) << s.what;
        EXPECT_EQ(gRadioChannel, s.entry.Channel) << s.what;
        EXPECT_EQ(gRadioDest, (radio::Destination{s.entry.Mac[3], s.entry.Mac[4], s.entry.Mac[5]})) << s.what;
    }
    EXPECT_TRUE(boxes.Asked().empty());
    EXPECT_TRUE(LoggerAnswers(31));
    ASSERT_TRUE(SelectClient(kSouth));
    EXPECT_TRUE(LoggerAnswers(47));
}

TEST_F(RadioLinkTest, ChannelAndAddressOf255AreSetLikeAnyOther) {
    // 255 stands for "nothing set yet" in the remembered values; an entry
    // read from a book may hold it too, and must still be routed.
    const ClientEntry broadcast = Entry("All", 0xFF, {0, 0, 0, 0xFF, 0xFF, 0xFF});
    Radio().ResetCounters();
    ASSERT_TRUE(SelectClient(broadcast));
    EXPECT_EQ(Radio().Commands(), (Commands{"channel FF", "dest FFFFFF", "exit"}));
    EXPECT_EQ(Radio().Channel(), 0xFF);
    Radio().ResetCounters();
    ASSERT_TRUE(SelectClient(broadcast));
    EXPECT_TRUE(Radio().Commands().empty());
}

TEST_F(RadioLinkTest, ARadioLeftInCommandModeIsReturnedToDataModeFirst) {
    // The program thinks the radio is in data mode, but it is not.
    ASSERT_TRUE(SelectClient(kNorth));
    std::vector<uint8_t> escape(radio::kEscapeBytes.begin(), radio::kEscapeBytes.end());
    ::WaitForInput(5, 4); // the unread "DAT" of the return to data mode
    MSComm1().port.DiscardInput();
    MSComm1().port.Write(escape);
    ::WaitForInput(10, 4);
    MSComm1().port.DiscardInput();
    ASSERT_TRUE(Radio().CommandMode());
    Radio().ResetCounters();

    // The escape is not answered in command mode; "ATO" gives "DAT" and the
    // next escape succeeds.
    ASSERT_TRUE(EnterCommandMode());
    EXPECT_EQ(Radio().Commands(), (Commands{"escape", "exit", "escape"}));
    EXPECT_EQ(gLinkState, LinkState::ConnectedCommand);
}

TEST_F(RadioLinkTest, AnEscapeThatIsNeverAnsweredLeavesTheLinkConnecting) {
    ASSERT_TRUE(SelectClient(kNorth));
    RadioFault("noreply@escape*3");
    Radio().ResetCounters();
    EXPECT_FALSE(EnterCommandMode());
    EXPECT_EQ(gLinkState, LinkState::Connecting);
    // Three escapes, each followed by the return to data mode, which the
    // radio in data mode passes on as data.
    EXPECT_EQ(Radio().Commands(), (Commands{"escape", "escape", "escape"}));
    // Nothing is left over for the next attempt: it succeeds at once.
    EXPECT_TRUE(EnterCommandMode());
}

// Each failed radio exchange during a selection: the radio failure, with
// its message, and the link given up until the next selection.
TEST_F(RadioLinkTest, RadioFailuresCloseTheLinkAndSayWhy) {
    struct Case {
        const char* faults;
        ClientEntry entry;
    };
    const Case cases[] = {
        {"noreply@escape*3", kSouth},   // command mode never entered
        {"noreply@channel", kSouth},    // no reply at all
        {"badreply@channel", kSouth},   // wrong channel echo
        {"badreply@dest", kSouth},      // wrong address echo
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(SelectClient(kNorth)) << c.faults;
        Radio().ClearFaults();
        RadioFault(c.faults);
        MessageBoxScript boxes;
        boxes.Answer(msgbox::kOk);
        EXPECT_FALSE(SelectClient(c.entry)) << c.faults;
        ASSERT_EQ(boxes.Asked().size(), 1u) << c.faults;
        EXPECT_EQ(boxes.Asked()[0].prompt, "Error: unable to communicate with server radio") << c.faults;
        EXPECT_EQ(boxes.Asked()[0].title, "Server Connection Error") << c.faults;
        EXPECT_EQ(boxes.Asked()[0].style, msgbox::kCritical) << c.faults;
        EXPECT_EQ(gLinkState, LinkState::Disconnected) << c.faults;
        EXPECT_FALSE(MSComm1().port.IsOpen()) << c.faults;
        EXPECT_FALSE(gCommBusy) << c.faults;
        EXPECT_TRUE(gConnected) << c.faults;
        // After a failure the radio's settings are not known: the next
        // selection opens the port again, by itself, and sets both.
        EXPECT_EQ(gRadioChannel, kNoChannel) << c.faults;
        Radio().ClearFaults();
        Radio().ResetCounters();
        MessageBoxScript quiet;
        EXPECT_TRUE(SelectClient(kNorth)) << c.faults;
        EXPECT_TRUE(quiet.Asked().empty()) << c.faults;
        auto sent = Radio().Commands();
        EXPECT_NE(std::find(sent.begin(), sent.end(), "channel 10"), sent.end()) << c.faults;
        EXPECT_NE(std::find(sent.begin(), sent.end(), "dest 2F31C7"), sent.end()) << c.faults;
        EXPECT_TRUE(LoggerAnswers(31)) << c.faults;
    }
}

// Ends the link's wait for the reply to `command` only once the radio has
// answered it and its answer waits on the port: the link's clock steps with
// the emulator, so what a short reply brings is there when the wait gives
// up, however slow the machine. No other wait ends by the clock meanwhile.
class ClockStepsWithTheRadio {
public:
    ClockStepsWithTheRadio(emu::RadioEmulator& radio, std::string command) {
        platform::SetTickLength(std::chrono::hours(1));
        QObject::connect(&timer_, &QTimer::timeout, [this, &radio, command] {
            const auto sent = radio.Commands();
            if (std::find(sent.begin(), sent.end(), command) == sent.end()) return;
            timer_.stop();
            auto& port = MSComm1().port;
            for (int i = 0; i < 300 && !port.HasWaiting(); ++i) {
                pollfd p{port.Fd(), POLLIN, 0};
                ::poll(&p, 1, 100);
            }
            EXPECT_TRUE(port.HasWaiting()) << "the radio's answer never came";
            gTickCount = 0;
        });
        timer_.start(1);
    }
    ~ClockStepsWithTheRadio() {
        timer_.stop();
        platform::SetTickLength(std::chrono::milliseconds(5));
    }

private:
    QTimer timer_;
};

// A reply that ends before the bytes its check reads (the radio carried
// the command out): the selection fails without a message, the port stays
// open and the link state as it was when the reply came; the remembered
// channel and destination are forgotten, since the radio may hold the new
// ones, and the next selection sets both without a new escape.
TEST_F(RadioLinkTest, ARadioReplyTooShortToCheckFailsTheSelectionQuietly) {
    struct Case {
        const char* what;
        const char* fault;
        const char* command; // the command whose reply is cut short
        bool fromDataMode;   // else straight after the connect, in command mode
        Commands sent;       // by the failed selection
    };
    // Only the first case starts where the connect left the link.
    const Case cases[] = {
        {"channel, in command mode", "shortreply@channel", "channel 11", false, {"channel 11"}},
        {"channel, from data mode", "shortreply@channel", "channel 11", true, {"escape", "channel 11"}},
        {"destination, from data mode", "shortreply@dest", "dest 2F31C8", true,
         {"escape", "channel 11", "dest 2F31C8"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fromDataMode) {
            ASSERT_TRUE(SelectClient(kNorth));
            ASSERT_EQ(gLinkState, LinkState::ConnectedData);
        } else {
            ASSERT_EQ(gLinkState, LinkState::ConnectedCommand);
        }
        Radio().ClearFaults();
        Radio().ResetCounters();
        RadioFault(c.fault);
        MessageBoxScript boxes;
        {
            ClockStepsWithTheRadio clock(Radio(), c.command);
            EXPECT_FALSE(SelectClient(kSouth));
        }
        EXPECT_EQ(Radio().Commands(), c.sent);
        EXPECT_TRUE(boxes.Asked().empty());
        EXPECT_FALSE(gCommBusy);
        EXPECT_TRUE(gConnected);
        EXPECT_TRUE(MSComm1().port.IsOpen());
        EXPECT_EQ(gLinkState, LinkState::ConnectedCommand);
        EXPECT_TRUE(Radio().CommandMode());
        EXPECT_EQ(gRadioChannel, kNoChannel);
        EXPECT_EQ(gRadioDest, (radio::Destination{kNoChannel, kNoChannel, kNoChannel}));

        // The next selection finds the radio in command mode.
        Radio().ClearFaults();
        Radio().ResetCounters();
        MessageBoxScript quiet;
        EXPECT_TRUE(SelectClient(kNorth));
        EXPECT_TRUE(quiet.Asked().empty());
        EXPECT_EQ(Radio().Commands(), (Commands{"channel 10", "dest 2F31C7", "exit"}));
        EXPECT_TRUE(LoggerAnswers(31));
    }
}

TEST_F(RadioLinkTest, NoConnectionAndNoLinkAreReported) {
    {
        gConnected = false;
        MessageBoxScript boxes;
        EXPECT_FALSE(SelectClient(kNorth));
        ASSERT_EQ(boxes.Asked().size(), 1u);
        EXPECT_EQ(boxes.Asked()[0].prompt,
                  "Error: communications has not been established with the server radio modem.");
        EXPECT_EQ(boxes.Asked()[0].title, "Connect Error");
        EXPECT_EQ(boxes.Asked()[0].style, msgbox::kExclamation);
        gConnected = true;
    }
    // The addressing commands without a link: only the channel says so.
    ClosePort();
    gLinkState = LinkState::Disconnected;
    Radio().ResetCounters();
    MessageBoxScript boxes;
    uint8_t strength = 99;
    EXPECT_FALSE(SetRadioChannel(0x10));
    EXPECT_FALSE(SetRadioDestination({1, 2, 3}));
    EXPECT_FALSE(ReadSignalStrength(strength));
    EXPECT_EQ(strength, 99);
    ASSERT_EQ(boxes.Asked().size(), 1u);
    EXPECT_EQ(boxes.Asked()[0].prompt, "Error: unable to communicate with server radio");
    EXPECT_TRUE(Radio().Commands().empty());
}

TEST_F(RadioLinkTest, AnIdleClosedPortIsReopenedByTheNextSelection) {
    ASSERT_TRUE(SelectClient(kNorth));
    EXPECT_EQ(gIdleTicks, kIdleTicks); // every wait re-arms the idle count
    gIdleTicks = 2;
    IdleTick(false);
    IdleTick(true); // a command runs: the close waits for it
    EXPECT_EQ(gIdleTicks, 1);
    EXPECT_TRUE(MSComm1().port.IsOpen());
    IdleTick(false);
    EXPECT_FALSE(MSComm1().port.IsOpen());
    EXPECT_EQ(gLinkState, LinkState::Disconnected);
    EXPECT_TRUE(gConnected);

    // Channel and address are unchanged; the radio is in data mode, yet it
    // is sent "ATO" (which it passes on as data), and nothing else.
    Radio().ResetCounters();
    MessageBoxScript boxes;
    ASSERT_TRUE(SelectClient(kNorth));
    EXPECT_TRUE(boxes.Asked().empty());
    EXPECT_TRUE(Radio().Commands().empty());
    EXPECT_TRUE(EndsWith(Radio().HostBytes(), radio::kExitBytes));
    EXPECT_EQ(gLinkState, LinkState::ConnectedData);
    // The logger's answer to those stray bytes does not spoil the next
    // exchange.
    EXPECT_TRUE(LoggerAnswers(31));
}

TEST_F(RadioLinkTest, APortThatCannotBeReopenedIsTriedAgainNextTime) {
    ASSERT_TRUE(SelectClient(kNorth));
    ClosePort();
    gLinkState = LinkState::Disconnected;
    Port = "Com77"; // no device
    {
        MessageBoxScript boxes;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(SelectClient(kSouth));
        // The box names no reason; standard error does.
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("COM77 (no device) did not open: no such port\n"), std::string::npos) << err;
        ASSERT_EQ(boxes.Asked().size(), 1u);
        EXPECT_EQ(boxes.Asked()[0].prompt,
                  "Error opening port.  If this port exists, it \r\nmay be in use by another application.");
        EXPECT_EQ(boxes.Asked()[0].title, "Connect Error");
        EXPECT_EQ(boxes.Asked()[0].style, msgbox::kExclamation);
        EXPECT_EQ(gLinkState, LinkState::Disconnected);
        EXPECT_FALSE(gCommBusy);
    }
    Port = "Com9";
    MessageBoxScript boxes;
    EXPECT_TRUE(SelectClient(kSouth));
    EXPECT_TRUE(boxes.Asked().empty());
    EXPECT_TRUE(LoggerAnswers(47));
}

TEST_F(RadioLinkTest, SignalStrengthOfTheLastPacketThenBackToDataMode) {
    ASSERT_TRUE(SelectClient(kSouth));
    ASSERT_TRUE(LoggerAnswers(47));
    uint8_t strength = 0;
    ASSERT_TRUE(ReadSignalStrength(strength));
    EXPECT_EQ(strength, 120);
    EXPECT_EQ(gLinkState, LinkState::ConnectedData);
    EXPECT_FALSE(Radio().CommandMode());
    EXPECT_FALSE(gCommBusy);

    // A wrong first byte is the radio failure.
    RadioFault("badreply@signal");
    MessageBoxScript boxes;
    EXPECT_FALSE(ReadSignalStrength(strength));
    EXPECT_EQ(boxes.Asked().size(), 1u);
    EXPECT_EQ(gLinkState, LinkState::Disconnected);
    EXPECT_FALSE(gCommBusy);
}

TEST_F(RadioLinkTest, ASystemIdWithoutAProperReplyReads255) {
    RadioFault("shortreply@config");
    EXPECT_EQ(ReadSystemId(), 255);
    RadioFault("noreply@config");
    EXPECT_EQ(ReadSystemId(), 255);
    Radio().SetSystemId(9);
    EXPECT_EQ(ReadSystemId(), 9);
}

// ---- The link-busy guard ----

TEST_F(RadioLinkTest, WhileTheLinkIsBusyASecondExchangeFailsAtOnce) {
    ASSERT_TRUE(SelectClient(kNorth));
    Logger(0).ResetCounters();
    Radio().ResetCounters();
    gCommBusy = true;
    MessageBoxScript boxes;
    std::vector<uint8_t> reply(8);
    EXPECT_FALSE(::SendFrame({protocol::kCmdLoggerInfo}, 2));
    EXPECT_FALSE(::ReceiveFrame(reply));
    EXPECT_FALSE(SelectClient(kSouth));
    EXPECT_TRUE(boxes.Asked().empty()); // no message for a busy selection
    uint8_t strength = 0;
    EXPECT_FALSE(SetRadioDestination({1, 2, 3}));
    EXPECT_FALSE(ReadSignalStrength(strength));
    EXPECT_TRUE(boxes.Asked().empty());
    boxes.Answer(msgbox::kOk);
    EXPECT_FALSE(SetRadioChannel(0x11));
    EXPECT_EQ(boxes.Asked().size(), 1u); // the channel command says so
    EXPECT_TRUE(gCommBusy);
    EXPECT_EQ(gLinkState, LinkState::ConnectedData);
    EXPECT_EQ(Logger(0).Counters(protocol::kCmdLoggerInfo).received, 0);
    EXPECT_TRUE(Radio().HostBytes().empty());
    gCommBusy = false;
}

TEST_F(RadioLinkTest, AnExchangeStartedDuringAWaitIsTurnedAway) {
    ASSERT_TRUE(SelectClient(kNorth));
    gCommTimeout = 400; // 2 s: the late acknowledgement still counts
    LoggerFault(0, "lateack=500ms@0F");
    // A timer fires while the first frame waits for its acknowledgement, as
    // the sampling timer would: at the wait's first turn of the event queue,
    // long before the acknowledgement, however late the test runs.
    bool nestedTried = false, nestedResult = true, busyThen = false;
    QTimer::singleShot(0, [&] {
        nestedTried = true;
        busyThen = gCommBusy;
        nestedResult = ::SendFrame({protocol::kCmdStatus}, 0);
    });
    std::vector<uint8_t> reply(8);
    EXPECT_TRUE(::SendFrame({protocol::kCmdLoggerInfo}, 0));
    EXPECT_TRUE(::ReceiveFrame(reply));
    EXPECT_TRUE(nestedTried);
    EXPECT_TRUE(busyThen);
    EXPECT_FALSE(nestedResult);
    EXPECT_FALSE(gCommBusy);
    EXPECT_EQ(Logger(0).Counters(protocol::kCmdStatus).received, 0);
}

TEST_F(RadioLinkTest, AFrameThatIsNeverAcceptedIsSentThreeTimes) {
    ASSERT_TRUE(SelectClient(kNorth));
    LoggerFault(0, "noack*");
    Logger(0).ResetCounters();
    EXPECT_FALSE(::SendFrame({protocol::kCmdStatus}, 2));
    EXPECT_EQ(Logger(0).Counters(protocol::kCmdStatus).received, 3);
    EXPECT_FALSE(gCommBusy);
    // A logger that never answers at all: its radio hears nothing.
    Logger(0).ClearFaults();
    RadioFault("silent@c1*");
    std::vector<uint8_t> reply(5);
    EXPECT_FALSE(::SendFrame({protocol::kCmdStatus}, 0));
    EXPECT_FALSE(::ReceiveFrame(reply));
    EXPECT_FALSE(gCommBusy);
}

TEST_F(RadioLinkTest, ADroppedLinkFailsTheReplyCleanly) {
    ASSERT_TRUE(SelectClient(kNorth));
    RadioFault("drop=6@c1");
    std::vector<uint8_t> reply(8);
    EXPECT_TRUE(::SendFrame({protocol::kCmdLoggerInfo}, 0));
    EXPECT_FALSE(::ReceiveFrame(reply));
    EXPECT_FALSE(gCommBusy);
    EXPECT_TRUE(LoggerAnswers(31));
}

// ---- Waits ----

TEST_F(RadioLinkTest, ShuttingDownEndsWaitsForInputButNotPlainDelays) {
    using Clock = std::chrono::steady_clock;
    MSComm1().port.DiscardInput();
    gShuttingDown = true;
    // An hour's ticks: a wait that ran its course would hold the test to
    // its time limit, however fast the machine.
    platform::SetTickLength(std::chrono::hours(1));
    ::WaitForInput(2000, 1);
    platform::SetTickLength(std::chrono::milliseconds(5));
    const auto start = Clock::now();
    ::WaitForInput(20, 0);
    EXPECT_GE(Clock::now() - start, 20 * platform::TickLength());
    gShuttingDown = false;
}

TEST(LinkStateTest, TextsAndColoursOfTheStatusBox) {
    struct Case {
        LinkState state;
        const char* text;
        Rgb colour;
    };
    const Case cases[] = {
        {LinkState::Disconnected, "Disconnected", {255, 0, 0}},
        {LinkState::Connecting, "Connecting...", {240, 128, 0}},
        {LinkState::ConnectedData, "Connected - Normal", {0, 160, 0}},
        {LinkState::ConnectedCommand, "Connected - Command", {0, 0, 240}},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(LinkStateText(c.state), c.text);
        Rgb rgb = LinkStateColour(c.state);
        EXPECT_EQ(rgb.red, c.colour.red);
        EXPECT_EQ(rgb.green, c.colour.green);
        EXPECT_EQ(rgb.blue, c.colour.blue);
    }
}

TEST(LinkStateTest, PortNumberOfTheStoredSetting) {
    EXPECT_EQ(PortNumberOfSetting("Com1"), 1);
    EXPECT_EQ(PortNumberOfSetting("COM12"), 12);
    EXPECT_EQ(PortNumberOfSetting("COM"), 0);
    EXPECT_EQ(PortNumberOfSetting("COMx"), 0);
    EXPECT_EQ(PortNumberOfSetting("COM9 - USB Serial Port"), 9);
    EXPECT_EQ(PortNumberOfSetting("COM99999"), 0);
}

} // namespace

}  // namespace radio_link_test
