// The main window's rules without the window: switches, caption, prepared
// id, bars, enabling tables, continuous sampling and the sampling schedule.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "logger/Connect.h"
#include "logger_app/logic/MainLogic.h"
#include "logger_app/logic/MainState.h"

namespace main_logic_test {

using namespace mainwindow;

namespace {

// The object name of a control, for the traces.
const char* ControlName(Control c) {
    // Indexed by the Control's underlying value, so the names must stay in the enum's order; a
    // name out of place mislabels the traces of the enabling test.
    static constexpr auto kNames = std::to_array<const char*>({
        "cmdConnect",          "cmdGetSettings",         "cmdGetHistoryData",  "cmdClearMemory",
        "cmdSynchronizeTime",  "cmdSetup",               "chkSampleContinuously", "mnuConnect",
        "imnuConnect",         "mnuDisconnect",          "imnuDisconnect",     "mnuFirmwareVersion",
        "mnuSampleContinuously", "imnuSampleContinuously", "mnuGetSettings",   "imnuGetSettings",
        "mnuGetHistoryData",   "imnuGetHistoryData",     "mnuClearHistory",    "imnuClearHistory",
        "mnuSynchronizeTime",  "imnuSynchronizeTime",    "mnuSetup",           "imnuSetup",
        "mnuResetPulseAccs",   "imnuResetPulseAccs",
    });
    // Adding or removing a control without changing this list stops the build here, before the
    // lookup below could read past the array.
    static_assert(kNames.size() == kControlCount);
    return kNames[static_cast<size_t>(c)];
}

// One command line, with the error trapping, image file menu and modem timeout that ParseSwitches
// is expected to give for it.
struct SwitchCase {
    const char* line;
    bool errorTrapping;
    bool imageFileMenu;
    int modemTimeout;
};

// The table pins the defaults: error trapping on, no image file menu, timeout 4. -d and -i are
// matched with their exact case and can appear anywhere on the line. -w takes the whole rest of
// the line as its number, so "-w8 -d" both clears error trapping and falls back to timeout 4,
// because "8 -d" is not a whole number. An unknown switch such as -l7 is passed over.
TEST(Switches, TableOfCommandLines) {
    const SwitchCase cases[] = {
        {"", true, false, 4},
        {"-d -i -w8", false, true, 8},
        {"-D", true, false, 4},        // -d is case-sensitive
        {"-I", true, false, 4},        // so is -i
        {"-W12", true, false, 12},     // -w is not
        {"-w 16 ", true, false, 16},   // blanks around the number
        {"-w", true, false, 4},        // no number: the default
        {"-w0", true, false, 4},       // outside 1..32000
        {"-w32000", true, false, 32000},
        {"-w32001", true, false, 4},
        {"-w-3", true, false, 4},
        {"-w8x", true, false, 4},      // not a whole number
        {"-w2.5", true, false, 4},
        {"-w8 -d", false, false, 4},   // the rest of the line is no number
        {"-i -l7 -w5", true, true, 5},
    };
    for (const auto& c : cases) {
        // All cases share one test, so the trace names the command line behind any failure.
        SCOPED_TRACE(std::string("command line \"") + c.line + "\"");
        Switches s = ParseSwitches(c.line);
        EXPECT_EQ(s.errorTrapping, c.errorTrapping);
        EXPECT_EQ(s.imageFileMenu, c.imageFileMenu);
        EXPECT_EQ(s.modemTimeout, c.modemTimeout);
    }
}

// The caption appends " v" and the three version parts joined by dots. The prepared id is "TL2 "
// followed by the digits of major, minor and revision, then padded with blanks or cut to exactly 8
// characters. {2,1,5} gives "TL2 215" plus one blank, and {12,34,56} gives "TL2 123456", cut to
// "TL2 1234".
TEST(Version, CaptionAndPreparedId) {
    EXPECT_EQ(CaptionWithVersion("Tavimo DO Monitor", {2, 1, 9}), "Tavimo DO Monitor v2.1.9");
    EXPECT_EQ(CaptionWithVersion("Tavimo Logger", {1, 0, 12}), "Tavimo Logger v1.0.12");
    EXPECT_EQ(PreparedLoggerId({2, 1, 5}), "TL2 215 ");
    EXPECT_EQ(PreparedLoggerId({2, 0, 0}), "TL2 200 ");
    EXPECT_EQ(PreparedLoggerId({12, 34, 56}), "TL2 1234"); // cut to 8 characters
    EXPECT_EQ(PreparedLoggerId({2, 1, 5}).size(), 8u);
}

// A prepared id is recognised by its leading "TL2", matched with case. The characters after it are
// not checked in these cases. A blank id, a lower-case prefix and a string shorter than three
// characters are all rejected.
TEST(Version, ProductCodeOfLoggerIds) {
    EXPECT_TRUE(IsPreparedLoggerId("TL2 215 "));
    EXPECT_TRUE(IsPreparedLoggerId("TL2xxxxx"));
    EXPECT_FALSE(IsPreparedLoggerId("        ")); // an erased logger
    EXPECT_FALSE(IsPreparedLoggerId("tl2 215 "));
    EXPECT_FALSE(IsPreparedLoggerId("TL"));
    EXPECT_FALSE(IsPreparedLoggerId(""));
}

// The four expected numbers fix how the bar's top, height, left and width follow from column
// zero's two rectangles; changing the layout arithmetic changes them.
TEST(Bars, GeometryFromColumnZero) {
    BarGeometry g = BarGeometryFrom({120, 840, 1120, 4560}, {260, 480, 600, 2400});
    EXPECT_EQ(g.top, 600);
    EXPECT_EQ(g.height, 2240);
    EXPECT_EQ(g.left, 420);
    EXPECT_EQ(g.width, 500);
}

// A value on the scale bottom..top, the full bar height, and the filled height BarHeightFor should
// return for them.
struct BarCase {
    double value, bottom, top;
    int barHeight;
    int expected;
};

// The filled height is (value - bottom) / (top - bottom) * barHeight, held to 0..barHeight and
// rounded half to even. A reversed scale goes through the same ratio: 25 on 100..0 gives -75 /
// -100 = 0.75, so 750. A scale narrower than 0.00001 gives 0 instead of dividing by almost
// nothing.
TEST(Bars, HeightTable) {
    const BarCase cases[] = {
        {25, 0, 100, 1000, 250},
        {0, 0, 100, 1000, 0},
        {100, 0, 100, 1000, 1000},
        {-5, 0, 100, 1000, 0},       // below the bottom: empty
        {150, 0, 100, 1000, 1000},   // above the top: full
        {50, 5, 5, 1000, 0},         // no scale
        {50, 5, 5.000001, 1000, 0},  // narrower than 0.00001
        {100, 100, 0, 1000, 0},      // reversed scale: the bottom is empty
        {0, 100, 0, 1000, 1000},     // reversed scale: Value = Top is full
        {25, 100, 0, 1000, 750},
        {50, 0, 100, 1001, 500},     // 500.5: the even neighbour
        {50, 0, 100, 1003, 502},     // 501.5: the even neighbour
        {1, 0, 3, 1000, 333},
        {2, 0, 3, 1000, 667},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.value << " on " << c.bottom << ".." << c.top
                                        << " height " << c.barHeight);
        EXPECT_EQ(BarHeightFor(c.value, c.bottom, c.top, c.barHeight), c.expected);
    }
}

// StepBar returns the bar's top through yTop, y0 plus the empty part of the bar, and records it in
// DrawnTop. Its result says whether the top or the visibility differs from what was last drawn, so
// unchanged bars are not repainted.
TEST(Bars, RedrawsOnlyOnChange) {
    MeterColumn s;
    s.Visible = true;
    s.Top = 100;
    s.Value[0] = 25;
    // Starts at -1 so the first check shows that StepBar wrote it.
    int yTop = -1;
    // y0 = 600, height 1000: a quarter bar starts 750 below y0.
    ASSERT_TRUE(StepBar(s, 600, 1000, yTop));
    // 25 on 0..100 fills 250 of 1000, leaving 750 empty: 600 + 750 = 1350.
    EXPECT_EQ(yTop, 1350);
    EXPECT_EQ(s.DrawnTop, 1350);
    s.DrawnVisible = true; // the labels step applies the visibility
    EXPECT_FALSE(StepBar(s, 600, 1000, yTop)) << "nothing changed";
    // 26 fills 260, so the top moves up to 600 + 740 = 1340.
    s.Value[0] = 26;
    EXPECT_TRUE(StepBar(s, 600, 1000, yTop));
    EXPECT_EQ(yTop, 1340);
    s.Visible = false; // turning invisible redraws at the same height
    EXPECT_TRUE(StepBar(s, 600, 1000, yTop));
    EXPECT_EQ(yTop, 1340);
    s.DrawnVisible = false;
    s.DrawnTop = 0; // a repaint forgets the bar
    // The recomputed top 1340 differs from the cleared DrawnTop, so the bar is drawn again.
    EXPECT_TRUE(StepBar(s, 600, 1000, yTop));
}

// Each Enabling is indexed by Control and yields an optional<bool>: enabled, disabled, or no value
// at all. The sampling table has no value for the check box, the connect entries, the firmware
// entry and the sample-continuously entries.
TEST(Enabling, ConnectionTable) {
    struct Row {
        Control control;
        // Expected entries when connected, when disconnected and while sampling; nullopt means the
        // table holds no value for that control.
        std::optional<bool> connected, disconnected, sampling;
    };
    const Row rows[] = {
        {Control::cmdConnect, true, true, false},
        {Control::cmdGetSettings, true, false, false},
        {Control::cmdGetHistoryData, true, false, false},
        {Control::cmdClearMemory, true, false, false},
        {Control::cmdSynchronizeTime, true, false, false},
        {Control::cmdSetup, true, false, false},
        {Control::chkSampleContinuously, true, false, std::nullopt},
        {Control::mnuConnect, false, true, std::nullopt},
        {Control::imnuConnect, false, true, std::nullopt},
        {Control::mnuDisconnect, true, false, false},
        {Control::imnuDisconnect, true, false, false},
        {Control::mnuFirmwareVersion, true, false, std::nullopt},
        {Control::mnuSampleContinuously, true, false, std::nullopt},
        {Control::imnuSampleContinuously, true, false, std::nullopt},
        {Control::mnuGetSettings, true, false, false},
        {Control::imnuGetSettings, true, false, false},
        {Control::mnuGetHistoryData, true, false, false},
        {Control::imnuGetHistoryData, true, false, false},
        {Control::mnuClearHistory, true, false, false},
        {Control::imnuClearHistory, true, false, false},
        {Control::mnuSynchronizeTime, true, false, false},
        {Control::imnuSynchronizeTime, true, false, false},
        {Control::mnuSetup, true, false, false},
        {Control::imnuSetup, true, false, false},
        {Control::mnuResetPulseAccs, true, false, false},
        {Control::imnuResetPulseAccs, true, false, false},
    };
    // Keeps the table complete: a control added to the enum without a row fails here, before the
    // loop checks anything.
    ASSERT_EQ(std::size(rows), static_cast<size_t>(kControlCount)) << "every control has a row";
    const Enabling on = EnablingForConnection(true);
    const Enabling off = EnablingForConnection(false);
    const Enabling sampling = EnablingWhileSampling();
    for (const auto& r : rows) {
        SCOPED_TRACE(ControlName(r.control));
        EXPECT_EQ(on[r.control], r.connected);
        EXPECT_EQ(off[r.control], r.disconnected);
        EXPECT_EQ(sampling[r.control], r.sampling);
    }
    // Connecting and disconnecting each set their own caption and status ids, and the connected
    // colour only when connected. The sampling table holds neither id, so sampling does not touch
    // the caption or the status.
    EXPECT_EQ(on.connectCaptionId, 12);
    EXPECT_EQ(off.connectCaptionId, 11);
    EXPECT_EQ(on.statusTextId, 13);
    EXPECT_TRUE(on.statusConnectedColour);
    EXPECT_EQ(off.statusTextId, 14);
    EXPECT_FALSE(off.statusConnectedColour);
    EXPECT_FALSE(sampling.connectCaptionId);
    EXPECT_FALSE(sampling.statusTextId);
}

// StepContinuous reads the check box, the connection and the busy flag, and updates the sampling
// flag, the sample step and the third state field in place. Its outcome tells the window whether
// to uncheck the box and clear the clock. Starting from idle resets the step to 0 and clears the
// clock. A busy logger leaves everything as it was, to be tried again on a later call.
TEST(Continuous, FollowsTheCheckBox) {
    struct Case {
        const char* what;
        ContinuousInputs in;
        ContinuousState before;
        ContinuousState after;
        bool uncheck, clearClock;
    };
    const Case cases[] = {
        {"checked while disconnected: unchecked, state kept", {true, false, false}, {true, 3, true},
         {true, 3, true}, true, false},
        {"checked while busy: waits", {true, true, true}, {false, 7, true}, {false, 7, true}, false, false},
        {"checked, idle: starts from step 0", {true, true, false}, {false, 7, true}, {true, 0, false}, false, true},
        {"already sampling: goes on", {true, true, false}, {true, 4, true}, {true, 4, false}, false, false},
        {"unchecked: stops", {false, true, false}, {true, 4, false}, {false, 4, false}, false, false},
        {"unchecked while disconnected", {false, false, false}, {true, 4, false}, {false, 4, false}, false, false},
    };
    // Each case works on a copy of its starting state, because StepContinuous changes the state it
    // is given.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ContinuousState s = c.before;
        ContinuousOutcome out = StepContinuous(c.in, s);
        EXPECT_EQ(s.sampleContinuously, c.after.sampleContinuously);
        EXPECT_EQ(s.sampleState, c.after.sampleState);
        EXPECT_EQ(s.lastConnected, c.after.lastConnected);
        EXPECT_EQ(out.uncheckBox, c.uncheck);
        EXPECT_EQ(out.clearClock, c.clearClock);
    }
}

// The actions of consecutive ticks from step 0 as a string: T trigger, R
// read, . count.
std::string Schedule(bool continuous, int ticks) {
    // Runs NextSampleAction from step 0 for the given number of ticks, passing single as the
    // opposite of continuous. The actions are spelled out as letters so a whole schedule is
    // compared as one string.
    std::string out;
    int state = 0;
    for (int i = 0; i < ticks; ++i) {
        switch (NextSampleAction(state, continuous, !continuous)) {
        case SampleAction::Trigger: out += 'T'; break;
        case SampleAction::Read: out += 'R'; break;
        case SampleAction::Count: out += '.'; break;
        }
    }
    return out;
}

// In continuous mode the cycle is ten ticks: a trigger at step 0, a read at 5, counts otherwise,
// and back to 0 after 9. A single sample triggers at 0 and 10 and reads at 12. With one sample a
// second, that makes a tick a tenth of a second.
TEST(Sampling, Schedules) {
    // One sample a second, read half a second after its trigger.
    EXPECT_EQ(Schedule(true, 30), "T....R....T....R....T....R....");
    // A single sample: two triggers a second apart, read 0.2 s after the second.
    EXPECT_EQ(Schedule(false, 13), "T.........T.R");
}

// NextSampleAction returns the action for the current step and advances the step by one. In
// continuous mode a step of 9 or more wraps to 0. A single sample has no read at 5 and no wrap, so
// after the read at 12 it keeps counting. With neither mode set, step 10 only counts.
TEST(Sampling, StepTable) {
    struct Row {
        int state;
        bool continuous, single;
        SampleAction action;
        int next;
    };
    const Row rows[] = {
        {0, true, false, SampleAction::Trigger, 1},
        {4, true, false, SampleAction::Count, 5},
        {5, true, false, SampleAction::Read, 6},
        {9, true, false, SampleAction::Count, 0},   // wraps
        {10, true, false, SampleAction::Count, 0},  // a stray value wraps too
        {0, false, true, SampleAction::Trigger, 1},
        {5, false, true, SampleAction::Count, 6},   // no read at 5 for a single sample
        {10, false, true, SampleAction::Trigger, 11},
        {12, false, true, SampleAction::Read, 13},
        {13, false, true, SampleAction::Count, 14}, // after a failed read send: counts
        {10, false, false, SampleAction::Count, 11},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "state " << r.state << (r.continuous ? " continuous" : "")
                                        << (r.single ? " single" : ""));
        int s = r.state;
        EXPECT_EQ(NextSampleAction(s, r.continuous, r.single), r.action);
        EXPECT_EQ(s, r.next);
    }
}

// The flags of the sampling tick, set for one case and cleared afterwards.
class SamplingTickerTest : public ::testing::Test {
protected:
    // The ticker works on globals that every test shares, so each case starts and ends with them
    // cleared; otherwise one case's step, timeout or busy flag would carry into the next.
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        gConnected = false;
        gBusy = false;
        gSampleContinuously = false;
        gSampleRequested = false;
        gSampleState = 0;
        gSampleTimeout = 0;
    }
    SamplingTicker ticker;
};

// The same letters that Schedule uses, so the logged actions read like a schedule.
char Letter(SampleAction a) { return a == SampleAction::Trigger ? 'T' : a == SampleAction::Read ? 'R' : '.'; }

// Get Sample holds gBusy, yet the single-sample schedule still runs. It triggers at steps 0 and 10
// and reads at 12. Once the callback clears the request, the ticker stops at step 13. The timeout
// counts down once on each of the 20 ticks, from 25 to 5.
TEST_F(SamplingTickerTest, SingleSampleUnderGetSamplesBusyFlag) {
    gConnected = true;
    gBusy = true; // taken by Get Sample
    gSampleRequested = true;
    gSampleTimeout = 25;
    std::string seen;
    for (int i = 0; i < 20; ++i) {
        ticker.Tick([&](SampleAction a, bool continuous) {
            EXPECT_FALSE(continuous);
            seen += Letter(a);
            // Clearing the request as the read's answer ends the single sample, so the later ticks
            // start nothing.
            if (a == SampleAction::Read) gSampleRequested = false; // the sample arrived
        });
    }
    EXPECT_EQ(seen, "TTR") << "two triggers and a read, nothing after";
    EXPECT_EQ(gSampleState, 13);
    EXPECT_EQ(gSampleTimeout, 5);
    EXPECT_TRUE(gBusy) << "the command's flag stays with the command";
}

// For continuous sampling the ticker sets gBusy around each exchange, which the callback sees, and
// clears it afterwards. While something else holds gBusy, the tick neither acts nor advances the
// step.
TEST_F(SamplingTickerTest, ContinuousTakesAndGivesBackTheBusyFlag) {
    gConnected = true;
    gSampleContinuously = true;
    int exchanges = 0;
    auto exchange = [&](SampleAction, bool continuous) {
        EXPECT_TRUE(continuous);
        EXPECT_TRUE(gBusy);
        ++exchanges;
    };
    ticker.Tick(exchange); // trigger at step 0
    EXPECT_EQ(exchanges, 1);
    EXPECT_FALSE(gBusy);
    EXPECT_EQ(gSampleState, 1);
    gBusy = true; // a command runs: the tick stands aside
    ticker.Tick(exchange);
    EXPECT_EQ(gSampleState, 1);
    gBusy = false;
    // Steps 1 to 9: the read falls at step 5, and step 9 wraps to 0.
    for (int i = 0; i < 9; ++i) ticker.Tick(exchange);
    EXPECT_EQ(exchanges, 2) << "the read at step 5";
    EXPECT_EQ(gSampleState, 0) << "the cycle wraps after ten ticks";
}

// The exchange callback can let ticks in while it waits, and ExchangeRunning is true inside it.
// The nested ticks start nothing and leave the step at 11. Each of the four ticks still lowers the
// Get Sample timeout, from 25 to 21. After the exchange, the next tick counts at step 11 and the
// one after reads at 12.
TEST_F(SamplingTickerTest, NoSecondExchangeWhileOneWaits) {
    gConnected = true;
    gBusy = true;
    gSampleRequested = true;
    gSampleTimeout = 25;
    gSampleState = 10; // the second trigger is due
    std::vector<std::string> log;
    ticker.Tick([&](SampleAction a, bool) {
        log.push_back(std::string("start ") + Letter(a));
        EXPECT_TRUE(ticker.ExchangeRunning());
        // The wait for the logger's answer lets three more ticks in.
        for (int i = 0; i < 3; ++i)
            ticker.Tick([&](SampleAction b, bool) { log.push_back(std::string("nested ") + Letter(b)); });
        log.push_back("end");
    });
    EXPECT_EQ(log, (std::vector<std::string>{"start T", "end"}));
    EXPECT_FALSE(ticker.ExchangeRunning());
    EXPECT_EQ(gSampleState, 11) << "the nested ticks did not count on";
    EXPECT_EQ(gSampleTimeout, 21) << "but the Get Sample wait did";
    ticker.Tick([](SampleAction, bool) {});
    ticker.Tick([&](SampleAction a, bool) { log.push_back(std::string("next ") + Letter(a)); });
    EXPECT_EQ(log.back(), "next R");
}

// Without a logger, no exchange runs, but the timeout still counts down, from 2 to 1. Once
// connected, with neither continuous sampling nor a request, nothing happens, and the timeout
// stops at 0 instead of going negative.
TEST_F(SamplingTickerTest, NothingWithoutALoggerOrARequest) {
    gSampleContinuously = true;
    gSampleTimeout = 2;
    int exchanges = 0;
    ticker.Tick([&](SampleAction, bool) { ++exchanges; }); // not connected
    EXPECT_EQ(gSampleTimeout, 1);
    gConnected = true;
    gSampleContinuously = false;
    ticker.Tick([&](SampleAction, bool) { ++exchanges; }); // nothing asked for
    ticker.Tick([&](SampleAction, bool) { ++exchanges; });
    EXPECT_EQ(exchanges, 0);
    EXPECT_EQ(gSampleTimeout, 0) << "never below 0";
    EXPECT_EQ(gSampleState, 0);
    EXPECT_FALSE(gBusy);
}

} // namespace

}  // namespace main_logic_test
