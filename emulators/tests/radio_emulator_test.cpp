// The radio emulator: the server radio's command mode and routing stepped
// through time, its faults and their syntax, and the emulator on a
// pseudo-terminal in front of two logger emulators.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "emulators/lib/RadioEmulator.h"
#include "emulators/lib/RadioServer.h"
#include "emulators/tests/RawLink.h"
#include "logger/Frame.h"
#include "logger/Protocol.h"

namespace radio_emulator_test {

using namespace emu;
using namespace std::chrono_literals;
using rawlink::Bytes;

namespace {

constexpr uint8_t P = radio::kPrefix;

Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }
Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Bytes kEscape = Text("AT+++\r");
const Bytes kExit = Cat({P}, Text("ATO\r"));
const Bytes kCom = Cat({P}, Text("COM"));
const Bytes kDat = Cat({P}, Text("DAT"));

// A server radio with two clients at a time of our choosing:
// c1 on channel 10 at 00 00 01, c2 on channel 11 at 00 00 02.
struct Bench {
    RadioServer radio;
    TimePoint now = TimePoint(10s);
    std::vector<Bytes> air{2}; // what reached each client

    explicit Bench(std::string faults = "", RadioServerSettings s = {}) {
        radio = RadioServer(s, {{0x10, {0, 0, 1}, 180}, {0x11, {0, 0, 2}, 90}});
        std::vector<RadioFault> f;
        if (!faults.empty()) {
            EXPECT_TRUE(ParseRadioFaults(faults, f)) << faults;
        }
        radio.SetFaults(f);
    }
    Bytes Take(RadioServer::Output& out) {
        for (size_t i = 0; i < out.toClients.size(); ++i)
            air[i].insert(air[i].end(), out.toClients[i].begin(), out.toClients[i].end());
        return out.toHost;
    }
    Bytes Send(const Bytes& bytes) {
        RadioServer::Output out;
        radio.FromHost(bytes, now, out);
        return Take(out);
    }
    Bytes Answer(int client, const Bytes& bytes) {
        RadioServer::Output out;
        radio.FromClient(client, bytes, now, out);
        return Take(out);
    }
    Bytes Wait(std::chrono::milliseconds d) {
        now += d;
        RadioServer::Output out;
        radio.Poll(now, out);
        return Take(out);
    }
    // Command mode, channel and destination of a client, back to data mode.
    void Route(uint8_t channel, uint8_t a, uint8_t b, uint8_t c) {
        ASSERT_EQ(Send(kEscape), kCom);
        Send({P, radio::kCmdSetChannel, channel});
        Send({P, radio::kCmdSetDestination, a, b, c});
        ASSERT_EQ(Send(kExit), kDat);
    }
};

// ---- Command mode ----

TEST(RadioServerTest, CommandModeAnswersEachCommand) {
    Bench b;
    ASSERT_FALSE(b.radio.CommandMode());
    EXPECT_EQ(b.Send(kEscape), kCom);
    EXPECT_TRUE(b.radio.CommandMode());

    struct Case {
        const char* what;
        Bytes command;
        Bytes reply;
    };
    const Case cases[] = {
        {"channel", {P, 0x02, 0x11}, {P, 0x11, 0, 0, 0}},
        {"destination", {P, 0x10, 0x2F, 0x31, 0xC7}, {P, 0x2F, 0x31, 0xC7, 0x11}},
        {"signal, nothing heard yet", {P, 0x26}, {P, 0, 0x2F, 0x31, 0xC7}},
        {"system id", {P, 0xC0, 0x76, 0x01}, {P, 0x76, 0x01, 0x2A}},
        {"other configuration bytes read 0", {P, 0xC0, 0x74, 0x03}, {P, 0x74, 0x03, 0, 0, 0x2A}},
        {"the escape text means nothing here", kEscape, {}},
        {"noise outside a command", {0x55, 0x00}, {}},
        {"unknown command byte", {P, 0x5E}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(b.Send(c.command), c.reply) << c.what;
    EXPECT_EQ(b.radio.Channel(), 0x11);
    EXPECT_EQ(b.radio.Destination(), (radio::Destination{0x2F, 0x31, 0xC7}));
    EXPECT_TRUE(b.radio.CommandMode());

    EXPECT_EQ(b.Send(kExit), kDat);
    EXPECT_FALSE(b.radio.CommandMode());
    EXPECT_EQ(b.radio.Commands(),
              (std::vector<std::string>{"escape", "channel 11", "dest 2F31C7", "signal", "config 76 01",
                                        "config 74 03", "escape", "unknown 5E", "exit"}));
}

TEST(RadioServerTest, CommandsSplitOverManyReadsAndUnfinishedOnesDropped) {
    Bench b;
    for (uint8_t byte : kEscape) EXPECT_TRUE(b.Send({byte}).empty() || b.radio.CommandMode());
    ASSERT_TRUE(b.radio.CommandMode());
    EXPECT_TRUE(b.Send({P, 0x10, 0x01}).empty());
    EXPECT_EQ(b.Send({0x02, 0x03}), (Bytes{P, 1, 2, 3, 0x10}));

    // Half a command, then a pause longer than the radio waits.
    EXPECT_TRUE(b.Send({P, 0x10, 0x07}).empty());
    b.Wait(600ms);
    EXPECT_EQ(b.radio.Commands().back(), "incomplete");
    EXPECT_EQ(b.Send({P, 0x02, 0x12}), (Bytes{P, 0x12, 1, 2, 3}));
    EXPECT_EQ(b.radio.Destination(), (radio::Destination{1, 2, 3}));
}

// ---- Data mode ----

TEST(RadioServerTest, DataGoesToTheAddressedClientOnly) {
    Bench b;
    const Bytes request = frame::Encode(Bytes{protocol::kCmdLoggerInfo});

    // Nobody at the power-on channel and address: the bytes are lost.
    EXPECT_EQ(b.radio.Addressed(), -1);
    EXPECT_TRUE(b.Send(request).empty());
    EXPECT_TRUE(b.air[0].empty() && b.air[1].empty());

    b.Route(0x11, 0, 0, 2);
    EXPECT_EQ(b.radio.Addressed(), 1);
    b.Send(request);
    EXPECT_EQ(b.air[1], request);
    EXPECT_TRUE(b.air[0].empty());
    EXPECT_EQ(b.radio.Requests(1), 1);
    // The addressed client's answer comes back; another client's does not.
    EXPECT_EQ(b.Answer(1, {protocol::kReplyAck}), (Bytes{protocol::kReplyAck}));
    EXPECT_TRUE(b.Answer(0, {protocol::kReplyAck}).empty());

    // Same address on another channel is another radio.
    b.Route(0x10, 0, 0, 2);
    EXPECT_EQ(b.radio.Addressed(), -1);
    b.Route(0x10, 0, 0, 1);
    EXPECT_EQ(b.radio.Addressed(), 0);

    // In command mode nothing from the air reaches the program.
    ASSERT_EQ(b.Send(kEscape), kCom);
    EXPECT_TRUE(b.Answer(0, {0x41}).empty());
}

TEST(RadioServerTest, BytesThatMayBeginTheEscapeAreHeldOnlyUntilTheyAreNot) {
    Bench b;
    b.Route(0x10, 0, 0, 1);
    // "AT" inside a frame: passed on as soon as the next byte shows it is data.
    const Bytes data{0xF8, 0x41, 0x54, 0x2B, 0x07, 0xF9};
    EXPECT_TRUE(b.Send(data).empty());
    EXPECT_EQ(b.air[0], data);

    // A lone "A" goes on after the hold time.
    b.air[0].clear();
    b.Send({0x41});
    EXPECT_TRUE(b.air[0].empty());
    ASSERT_TRUE(b.radio.NextEvent().has_value());
    b.Wait(25ms);
    EXPECT_EQ(b.air[0], (Bytes{0x41}));

    // "ATO" with the prefix in data mode is data too.
    b.air[0].clear();
    b.Send(kExit);
    EXPECT_EQ(b.air[0], kExit);
    EXPECT_FALSE(b.radio.CommandMode());
}

// A single read from the program may end command mode, carry data and
// bring command mode back: the data in between goes on the air, the
// commands and the escape text do not, and a command left unfinished at the
// end of a read goes on in the next.
TEST(RadioServerTest, OneReadMayLeaveCommandModeAndComeBack) {
    struct Read {
        Bytes bytes;
        Bytes reply;
        Bytes air; // what reaches the addressed client in this read
        bool commandMode;
    };
    struct Case {
        const char* what;
        bool startInCommandMode;
        std::vector<Read> reads;
    };
    const Bytes data{0xF8, 0x01, 0x0F, 0x41, 0x54, 0x2B, 0xF0, 0xF9};
    const Bytes kFound1{0x45, 0x45, 0x45, 0x45, 0x45, 0x45, 0x01, 0xFB, 0x77, 0x00, 0x10, 0x4F, 0x72, 0x74, 0x17,
                        0x70, 0x6C, 0x79, 0x5C, 0x40, 0x06, 0x41, 0x54, 0x2B, 0x2B, 0x2B, 0x0D, 0x00, 0x04, 0x8C,
                        0x41, 0x54, 0x01, 0x01, 0x01, 0x01, 0x01, 0x79, 0xCC, 0x41, 0x54, 0x4F, 0x72, 0x1B};
    const Bytes kFound2{0x1B, 0x1B, 0x1A, 0xEA, 0x1B, 0xCC, 0x41, 0x06, 0x60, 0xCC, 0x41, 0x54, 0x4F, 0x0D, 0x70,
                        0x5C, 0x6C, 0x79, 0x5C, 0x40, 0x3D, 0x06, 0x41, 0x54, 0x2B, 0x2B, 0x2B, 0x0D, 0x00, 0x04,
                        0x8C, 0x41, 0x54, 0x01, 0x01, 0x01, 0x01, 0x01, 0x79, 0xCC, 0x41, 0x54, 0x4F};
    const Case cases[] = {
        {"exit, a frame, escape",
         true,
         {{Cat(Cat(kExit, data), kEscape), Cat(kDat, kCom), data, true},
          {Cat(data, kExit), kDat, {}, false},
          {data, {}, data, false}}},
        // Found by the fuzz target: noise and broken commands around the
        // exit, escapes that follow data at once.
        {"the fuzz finding",
         false,
         {{kFound1, kCom, Bytes(kFound1.begin(), kFound1.begin() + 21), true},
          {kFound2, Cat(kDat, kCom), Bytes(kFound2.begin() + 14, kFound2.begin() + 22), true},
          {{0x0D}, kDat, {}, false}}},
    };
    for (const auto& c : cases) {
        RadioServerSettings s;
        s.destination = {0, 0, 1};
        s.commandMode = c.startInCommandMode;
        Bench b("", s);
        ASSERT_EQ(b.radio.Addressed(), 0) << c.what;
        for (size_t i = 0; i < c.reads.size(); ++i) {
            const Read& r = c.reads[i];
            b.air[0].clear();
            EXPECT_EQ(b.Send(r.bytes), r.reply) << c.what << ", read " << i;
            EXPECT_EQ(b.air[0], r.air) << c.what << ", read " << i;
            EXPECT_TRUE(b.air[1].empty()) << c.what << ", read " << i;
            EXPECT_EQ(b.radio.CommandMode(), r.commandMode) << c.what << ", read " << i;
        }
    }
}

TEST(RadioServerTest, SignalStrengthOfTheLastPacketHeardOnTheChannel) {
    Bench b;
    b.Route(0x10, 0, 0, 1);
    b.Answer(0, {0x01});
    b.Answer(1, {0x02}); // channel 11: not heard on channel 10
    ASSERT_EQ(b.Send(kEscape), kCom);
    EXPECT_EQ(b.Send({P, 0x26}), (Bytes{P, 180, 0, 0, 1}));
}

// ---- Faults ----

TEST(RadioServerTest, CommandFaults) {
    struct Case {
        const char* faults;
        Bytes command;
        Bytes reply;
        bool carriedOut;
    };
    const Case cases[] = {
        {"noreply@channel", {P, 0x02, 0x20}, {}, false},
        {"badreply@channel", {P, 0x02, 0x20}, {P, 0x21, 0, 0, 0}, false},
        {"shortreply@channel", {P, 0x02, 0x20}, {P}, true},
        {"noreply@dest", {P, 0x10, 7, 8, 9}, {}, false},
        {"badreply@dest", {P, 0x10, 7, 8, 9}, {P, 7, 8 ^ 0x5A, 9, 0x10}, false},
        {"shortreply@dest", {P, 0x10, 7, 8, 9}, {P}, true},
        {"badreply@signal", {P, 0x26}, {0x33, 0, 0, 0, 0}, true},
        {"shortreply@config", {P, 0xC0, 0x76, 0x01}, {P}, true},
        {"badreply@config", {P, 0xC0, 0x76, 0x01}, {0x00, 0x76, 0x01, 0x2A}, true},
        {"noreply", {P, 0x26}, {}, false}, // any command
    };
    for (const auto& c : cases) {
        Bench b;
        ASSERT_EQ(b.Send(kEscape), kCom);
        b.radio.SetFaults({});
        std::vector<RadioFault> f;
        ASSERT_TRUE(ParseRadioFaults(c.faults, f));
        b.radio.SetFaults(f);
        EXPECT_EQ(b.Send(c.command), c.reply) << c.faults;
        if (c.command[1] == 0x02) {
            EXPECT_EQ(b.radio.Channel() == 0x20, c.carriedOut) << c.faults;
        }
        if (c.command[1] == 0x10) {
            EXPECT_EQ(b.radio.Destination()[0] == 7, c.carriedOut) << c.faults;
        }
        // One hit only: the same command again is answered properly.
        EXPECT_EQ(b.Send(c.command).size(), c.command[1] == 0xC0 ? 4u : 5u) << c.faults;
    }
}

TEST(RadioServerTest, ModeFaultsAndTheirCounts) {
    // The escape is not answered twice, the third time it is.
    Bench b("noreply@escape*2");
    EXPECT_TRUE(b.Send(kEscape).empty());
    EXPECT_TRUE(b.Send(kEscape).empty());
    EXPECT_FALSE(b.radio.CommandMode());
    EXPECT_EQ(b.Send(kEscape), kCom);

    Bench wrong("badreply@escape");
    EXPECT_EQ(wrong.Send(kEscape), (Bytes{P, 'C', 'O', 'X'}));
    EXPECT_FALSE(wrong.radio.CommandMode());

    // The second exit is refused: the radio stays in command mode.
    Bench exit("noreply@exit#2");
    ASSERT_EQ(exit.Send(kEscape), kCom);
    EXPECT_EQ(exit.Send(kExit), kDat);
    ASSERT_EQ(exit.Send(kEscape), kCom);
    EXPECT_TRUE(exit.Send(kExit).empty());
    EXPECT_TRUE(exit.radio.CommandMode());
    // An escape in command mode counts as no escape event.
    Bench counting("noreply@escape#2");
    ASSERT_EQ(counting.Send(kEscape), kCom);
    counting.Send(kEscape); // ignored, not counted
    counting.Send(kExit);
    EXPECT_TRUE(counting.Send(kEscape).empty());
}

TEST(RadioServerTest, AirFaults) {
    const Bytes request = frame::Encode(Bytes{protocol::kCmdStatus});
    const Bytes answer{0xFA, 0xF8, 0x07, 1, 2, 3, 4, 5, 0x11, 0x22, 0xF9};

    Bench silent("silent@c2#2");
    silent.Route(0x11, 0, 0, 2);
    silent.Send(request);
    EXPECT_EQ(silent.air[1].size(), request.size());
    silent.Send(request); // the second request is lost on the air
    EXPECT_EQ(silent.air[1].size(), request.size());
    silent.Send(request);
    EXPECT_EQ(silent.air[1].size(), 2 * request.size());
    EXPECT_EQ(silent.radio.Requests(1), 3);

    Bench other("silent@c2*");
    other.Route(0x10, 0, 0, 1);
    other.Send(request);
    EXPECT_EQ(other.air[0], request); // c1 is not touched

    Bench drop("drop=4@c1");
    drop.Route(0x10, 0, 0, 1);
    drop.Send(request);
    EXPECT_EQ(drop.Answer(0, Bytes(answer.begin(), answer.begin() + 3)), Bytes(answer.begin(), answer.begin() + 3));
    EXPECT_EQ(drop.Answer(0, Bytes(answer.begin() + 3, answer.end())), (Bytes{answer[3]}));
    // The next request has the link back.
    drop.Send(request);
    EXPECT_EQ(drop.Answer(0, answer), answer);
}

TEST(RadioFaultSyntaxTest, ParsesAndRefuses) {
    struct Good {
        const char* text;
        RadioFaultKind kind;
        int target, first, times, count;
    };
    const Good good[] = {
        {"noreply@escape*3", RadioFaultKind::NoReply, kRadioEscape, 1, 3, 0},
        {"badreply@dest#2", RadioFaultKind::BadReply, kRadioDestination, 2, 1, 0},
        {"shortreply@channel*", RadioFaultKind::ShortReply, kRadioChannel, 1, kRadioEvery, 0},
        {"silent@c2*every", RadioFaultKind::Silent, 2, 1, kRadioEvery, 0},
        {"drop=6@c1#3*2", RadioFaultKind::Drop, 1, 3, 2, 6},
        {"noreply", RadioFaultKind::NoReply, kRadioAnyTarget, 1, 1, 0},
    };
    for (const auto& g : good) {
        std::vector<RadioFault> f;
        ASSERT_TRUE(ParseRadioFaults(g.text, f)) << g.text;
        ASSERT_EQ(f.size(), 1u);
        EXPECT_EQ(f[0].kind, g.kind) << g.text;
        EXPECT_EQ(f[0].target, g.target) << g.text;
        EXPECT_EQ(f[0].first, g.first) << g.text;
        EXPECT_EQ(f[0].times, g.times) << g.text;
        EXPECT_EQ(f[0].count, g.count) << g.text;
    }
    const char* bad[] = {"",          "nothing",     "noreply@c1",   "silent@escape", "shortreply@escape",
                         "noreply=3", "drop=-1",     "drop@c0",      "noreply#0",     "noreply*0",
                         "silent@cx", "noreply,,badreply", "noreply@08"};
    for (const char* text : bad) {
        std::vector<RadioFault> f{RadioFault{}};
        std::string error;
        EXPECT_FALSE(ParseRadioFaults(text, f, &error)) << text;
        EXPECT_EQ(f.size(), 1u) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    std::vector<RadioFault> two;
    ASSERT_TRUE(ParseRadioFaults("noreply@escape, silent@c1", two));
    EXPECT_EQ(two.size(), 2u);
}

// ---- The emulator on its line, in front of two logger emulators ----

class RadioNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoggerOptions a;
        a.firmware = 31;
        a.analog = 3;
        LoggerOptions b;
        b.firmware = 47;
        b.analog = 2;
        b.pulse = 0;
        net_.AddLogger({0x10, {0x2F, 0x31, 0xC7}, 200}, a);
        net_.AddLogger({0x11, {0x2F, 0x31, 0xC8}, 120}, b);
        std::string error;
        ASSERT_TRUE(net_.Start(&error)) << error;
        link_ = std::make_unique<rawlink::RawLink>(net_.Radio().SlavePath());
        ASSERT_TRUE(link_->Open());
    }
    // Command mode, channel and destination, data mode; the replies.
    Bytes Route(uint8_t channel, radio::Destination d) {
        Bytes all;
        link_->Write(kEscape);
        all = Cat(all, link_->Read(4));
        link_->Write({P, 0x02, channel});
        all = Cat(all, link_->Read(5));
        link_->Write({P, 0x10, d[0], d[1], d[2]});
        all = Cat(all, link_->Read(5));
        link_->Write(kExit);
        return Cat(all, link_->Read(4));
    }

    RadioNetwork net_;
    std::unique_ptr<rawlink::RawLink> link_;
};

TEST_F(RadioNetworkTest, EachLoggerAnswersAtItsChannelAndAddress) {
    EXPECT_EQ(Route(0x10, {0x2F, 0x31, 0xC7}),
              Cat(Cat(kCom, {P, 0x10, 0, 0, 0}), Cat({P, 0x2F, 0x31, 0xC7, 0x10}, kDat)));
    Bytes info = link_->Exchange({protocol::kCmdLoggerInfo}, 8);
    ASSERT_EQ(info.size(), 8u);
    EXPECT_EQ(info[0], 31);
    EXPECT_EQ(info[1], 3);

    Route(0x11, {0x2F, 0x31, 0xC8});
    info = link_->Exchange({protocol::kCmdLoggerInfo}, 8);
    ASSERT_EQ(info.size(), 8u);
    EXPECT_EQ(info[0], 47);
    EXPECT_EQ(info[1], 2);
    EXPECT_EQ(net_.Logger(0).Counters(protocol::kCmdLoggerInfo).received, 1);
    EXPECT_EQ(net_.Logger(1).Counters(protocol::kCmdLoggerInfo).received, 1);

    // The signal of the last packet heard, then the system id.
    link_->Write(kEscape);
    EXPECT_EQ(link_->Read(4), kCom);
    link_->Write({P, 0x26});
    EXPECT_EQ(link_->Read(5), (Bytes{P, 120, 0x2F, 0x31, 0xC8}));
    net_.Radio().SetSystemId(7);
    link_->Write({P, 0xC0, 0x76, 0x01});
    EXPECT_EQ(link_->Read(4), (Bytes{P, 0x76, 0x01, 7}));
    EXPECT_TRUE(net_.Radio().CommandMode());
}

TEST_F(RadioNetworkTest, NobodyAnswersAnUnknownAddressOrASilencedLogger) {
    Route(0x10, {0x2F, 0x31, 0xC9});
    EXPECT_EQ(link_->Request({protocol::kCmdLoggerInfo}, 150ms), -1);

    std::string error;
    ASSERT_TRUE(net_.Radio().AddFaults("silent@c1", &error)) << error;
    Route(0x10, {0x2F, 0x31, 0xC7});
    EXPECT_EQ(link_->Request({protocol::kCmdLoggerInfo}, 150ms), -1);
    EXPECT_EQ(net_.Logger(0).Counters(protocol::kCmdLoggerInfo).received, 0);
    EXPECT_EQ(link_->Exchange({protocol::kCmdLoggerInfo}, 8).size(), 8u);
}

TEST_F(RadioNetworkTest, ALinkDropCutsTheAnswer) {
    Route(0x10, {0x2F, 0x31, 0xC7});
    std::string error;
    ASSERT_TRUE(net_.Radio().AddFaults("drop=3@c1", &error)) << error;
    link_->Write(frame::Encode(Bytes{protocol::kCmdLoggerInfo}));
    EXPECT_EQ(link_->Read(20, 150ms).size(), 3u); // the ack, the start and the length
    EXPECT_EQ(net_.Logger(0).Counters(protocol::kCmdLoggerInfo).replies, 1);
}

} // namespace

}  // namespace radio_emulator_test
