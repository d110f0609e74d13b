// The dialling state machine, stepped tick by tick with the modem's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logger/ModemDialer.h"

namespace modem_dialer_test {

namespace {

using Phase = ModemDialer::Phase;

// Drives a dialler and keeps what it sent and did.
struct Driver {
    ModemDialer d;
    std::vector<std::string> sent;
    int discards = 0;
    bool green = false;
    bool finished = false;
    int ticks = 0;

    Driver(std::vector<std::string> cmds, std::string number) : d(std::move(cmds), std::move(number)) {}

    void Take(const ModemDialer::Actions& a) {
        if (a.discardInput) ++discards;
        if (!a.send.empty()) sent.push_back(a.send);
        green = green || a.connected;
        finished = finished || a.finished;
    }
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            ++ticks;
            Take(d.Tick());
        }
    }
    // Ticks until something is sent (at most limit ticks); the ticks it took.
    int TickUntilSent(int limit = 200) {
        size_t before = sent.size();
        int n = 0;
        while (sent.size() == before && n < limit) {
            Tick();
            ++n;
        }
        return n;
    }
    void Modem(const std::string& text) { Take(d.Received(text)); }
};

} // namespace

TEST(ModemDialer, ResetInitialiseDialConnect) {
    Driver dr({"ATZ", "ATE1V1Q0"}, "5551234");
    EXPECT_STREQ(ModemTag(dr.d.Outcome()), "Error");
    // The first tick empties the input and pauses a second before ATZ.
    EXPECT_EQ(dr.TickUntilSent(), 11);
    EXPECT_EQ(dr.discards, 1);
    EXPECT_EQ(dr.sent.back(), "ATZ\r");
    EXPECT_TRUE(dr.d.Reading());

    // Echo and OK in one piece.
    dr.Modem("ATZ\r\r\nOK\r\n");
    EXPECT_EQ(dr.d.Step(), 1);
    EXPECT_FALSE(dr.d.Reading());

    // The next command goes on the next tick, after emptying the input.
    EXPECT_EQ(dr.TickUntilSent(), 1);
    EXPECT_EQ(dr.sent.back(), "ATE1V1Q0\r");
    EXPECT_EQ(dr.discards, 2);
    // The echo alone ends the first reading (a line); OK on its own line
    // comes in the second.
    dr.Modem("ATE1V1Q0\r");
    EXPECT_EQ(dr.d.CurrentPhase(), Phase::FirstRead);
    dr.Modem("\r\n");
    EXPECT_EQ(dr.d.CurrentPhase(), Phase::SecondRead);
    dr.Modem("\r\nOK\r\n");
    EXPECT_EQ(dr.d.Step(), 2);

    // Every command acknowledged: dial the number.
    EXPECT_EQ(dr.TickUntilSent(), 1);
    EXPECT_EQ(dr.sent.back(), "ATDT5551234\r");
    EXPECT_EQ(dr.d.CurrentPhase(), Phase::Listening);
    dr.Modem("\r\nCONN");
    dr.Modem("ECT 9600\r\n");
    EXPECT_TRUE(dr.green);
    EXPECT_EQ(dr.d.Outcome(), ModemOutcome::Connect);
    EXPECT_STREQ(ModemTag(dr.d.Outcome()), "Connect");
    EXPECT_FALSE(dr.finished);
    EXPECT_FALSE(dr.d.Reading());
    // Two seconds to show the result, then the window hides.
    dr.Tick(19);
    EXPECT_FALSE(dr.finished);
    dr.Tick();
    EXPECT_TRUE(dr.finished);
    EXPECT_EQ(dr.d.CurrentPhase(), Phase::Done);
    EXPECT_EQ(dr.sent, (std::vector<std::string>{"ATZ\r", "ATE1V1Q0\r", "ATDT5551234\r"}));
    // Nothing moves after the end.
    dr.Tick(50);
    EXPECT_EQ(dr.sent.size(), 3u);
}

TEST(ModemDialer, AnUnacknowledgedCommandIsSentAgainWithoutEnd) {
    struct Case {
        const char* name;
        std::vector<std::string> answers; // per try: what the modem says (empty: silent)
        int ticksPerTry;                  // from one send to the next
    };
    const std::vector<Case> cases = {
        {"error", {"\r\nERROR\r\n", "\r\nERROR\r\n"}, 31},      // first reading ends at once, second after 30
        {"silent", {"", ""}, 61},                                // both readings run out
        {"echo and error", {"ATM0\r\r\nERROR\r\n", ""}, 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Driver dr({"ATZ", "ATM0"}, "1");
        dr.TickUntilSent();
        dr.Modem("\r\nOK\r\n");
        dr.TickUntilSent();
        ASSERT_EQ(dr.sent.back(), "ATM0\r");
        for (int tryNo = 0; tryNo < 5; ++tryNo) {
            const std::string& answer = c.answers[static_cast<size_t>(tryNo) % c.answers.size()];
            if (!answer.empty()) dr.Modem(answer);
            int took = dr.TickUntilSent();
            EXPECT_EQ(dr.sent.back(), "ATM0\r");
            if (answer == c.answers[0]) {
                EXPECT_EQ(took, c.ticksPerTry);
            }
            EXPECT_EQ(dr.d.Step(), 1);
        }
        dr.Take(dr.d.Cancel());
        EXPECT_TRUE(dr.finished);
        EXPECT_EQ(dr.d.Outcome(), ModemOutcome::Cancel);
    }
}

TEST(ModemDialer, AnOkInTheSecondReadingAdvances) {
    Driver dr({"ATZ"}, "42");
    dr.TickUntilSent();
    dr.Tick(30); // the first reading runs out
    EXPECT_EQ(dr.d.CurrentPhase(), Phase::SecondRead);
    dr.Modem("OK\r\n");
    EXPECT_EQ(dr.d.Step(), 1);
    EXPECT_EQ(dr.TickUntilSent(), 1);
    EXPECT_EQ(dr.sent.back(), "ATDT42\r");
}

TEST(ModemDialer, AfterDiallingOnlyConnectEndsTheWait) {
    Driver dr({"ATZ"}, "42");
    dr.TickUntilSent();
    dr.Modem("OK\r\n");
    dr.TickUntilSent();
    ASSERT_EQ(dr.d.CurrentPhase(), Phase::Listening);
    for (const char* other : {"\r\nBUSY\r\n", "\r\nNO CARRIER\r\n", "\r\nconnect\r\n", "RING\r\n"}) {
        dr.Modem(other);
        EXPECT_EQ(dr.d.CurrentPhase(), Phase::Listening) << other;
        EXPECT_EQ(dr.d.TicksLeft(), ModemDialer::kDialWindow);
    }
    // A listening window that runs out starts another one.
    dr.Modem("\r\nCONN");
    dr.Tick(20);
    EXPECT_EQ(dr.d.CurrentPhase(), Phase::Listening);
    EXPECT_EQ(dr.d.Reply(), "");
    dr.Tick(5);
    dr.Modem("CONNECT\r\n");
    EXPECT_EQ(dr.d.Outcome(), ModemOutcome::Connect);
    EXPECT_EQ(dr.sent.size(), 2u); // no second dial
}

TEST(ModemDialer, CancelAndFailureEndAtOnceInEveryPhase) {
    struct Case {
        int ticks;          // ticks before Cancel
        bool okFirst;       // acknowledge ATZ
        Phase phase;
    };
    const std::vector<Case> cases = {
        {0, false, Phase::Ready},
        {3, false, Phase::ResetPause},
        {11, false, Phase::FirstRead},
        {45, false, Phase::SecondRead},
        {12, true, Phase::Listening},
    };
    for (bool fail : {false, true}) {
        for (const auto& c : cases) {
            Driver dr({"ATZ"}, "1");
            dr.Tick(std::min(c.ticks, 11));
            if (c.okFirst) {
                dr.Modem("OK\r\n");
                dr.Tick(c.ticks - 11);
            } else if (c.ticks > 11) {
                dr.Tick(c.ticks - 11);
            }
            ASSERT_EQ(dr.d.CurrentPhase(), c.phase) << c.ticks;
            dr.Take(fail ? dr.d.Fail() : dr.d.Cancel());
            EXPECT_TRUE(dr.finished);
            EXPECT_EQ(dr.d.Outcome(), fail ? ModemOutcome::Error : ModemOutcome::Cancel);
            EXPECT_FALSE(dr.d.Reading());
        }
    }
    // Cancel while the connection is shown still cancels.
    Driver dr({"ATZ"}, "1");
    dr.TickUntilSent();
    dr.Modem("OK\r\n");
    dr.TickUntilSent();
    dr.Modem("CONNECT 9600\r\n");
    dr.Tick(5);
    dr.Take(dr.d.Cancel());
    EXPECT_STREQ(ModemTag(dr.d.Outcome()), "Cancel");
    // The window closed another way meanwhile (Esc, close box) leaves no
    // result: "Error".
    Driver closed({"ATZ"}, "1");
    closed.TickUntilSent();
    closed.Modem("OK\r\n");
    closed.TickUntilSent();
    closed.Modem("CONNECT 9600\r\n");
    closed.Tick(5);
    ASSERT_EQ(closed.d.CurrentPhase(), Phase::Connected);
    closed.Take(closed.d.Fail());
    EXPECT_TRUE(closed.finished);
    EXPECT_STREQ(ModemTag(closed.d.Outcome()), "Error");
    // Text outside a reading is not taken.
    Driver idle({"ATZ"}, "1");
    idle.Modem("OK\r\n");
    EXPECT_EQ(idle.d.Step(), 0);
    EXPECT_EQ(idle.d.Reply(), "");
}

}  // namespace modem_dialer_test
