// The sampling engine stepped tick by tick against a scripted host: what
// each machine sends at which tick, what reaches the windows for each kind
// of reply, and how the machines start, stop and give up.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "access/core/AddressBook.h"
#include "access/network/BatchLog.h"
#include "access/core/ClientWindows.h"
#include "access/network/SamplingEngine.h"
#include "logger/Connect.h"
#include "logger/Protocol.h"
#include "logger/config.h"
#include "logger_app/logic/MainState.h"

namespace sampling_engine_test {

using namespace multi;
using Log = std::vector<std::string>;

namespace {

std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (uint8_t b : bytes) {
        if (!s.empty()) s += ' ';
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// The 24-byte reply of a read: a timestamp and ten values of base + i.
std::vector<uint8_t> SampleReply(int base) {
    // The loops below write up to index 23, four timestamp bytes and then ten two-byte values, so
    // this relies on kSampleReplySize being at least 24.
    std::vector<uint8_t> p(kSampleReplySize);
    SampleTimestamp t;
    t.months = 12 * 24 + 4;
    t.day = 9;
    t.hour = 13;
    t.minute = 5;
    // The second follows base modulo 60, so successive samples carry different timestamps; base
    // 100, for example, gives second 40.
    t.second = base % 60;
    const uint32_t w = PackTimestamp(t);
    // The packed timestamp goes out least significant byte first: byte i holds bits 8i to 8i+7 of
    // w.
    for (int i = 0; i < 4; ++i) p[static_cast<size_t>(i)] = static_cast<uint8_t>(w >> (8 * i));
    for (int i = 0; i < 10; ++i) {
        // Each value is a little-endian 16-bit word with low byte base + i and high byte 0. With
        // base 100 this gives the values 100 to 109, which the first Get Sample test checks at
        // Value[0] and Value[9].
        p[static_cast<size_t>(4 + 2 * i)] = static_cast<uint8_t>(base + i);
        p[static_cast<size_t>(5 + 2 * i)] = 0;
    }
    return p;
}

// Everything the engine does, in order, into one log shared with the
// windows.
class ScriptHost : public SamplingHost {
public:
    // The log belongs to the fixture and is shared with the fake windows, so host actions and
    // window calls come out in one interleaved sequence that tests compare whole.
    explicit ScriptHost(Log& log) : log_(log) {}
    // Tick calls through this pointer, so it must be set before the first tick.
    SamplingEngine* engine = nullptr;

    // ---- The script ----
    std::set<std::string> unreachable;   // entries whose radio cannot be routed
    // The logger whose reads go as the four lines below say; the others
    // answer with a sample. Empty: every logger's.
    std::string scripted;
    bool acceptRead = true;              // the logger takes the read request
    int readReply = protocol::kReplyAck; // its byte after the read request (-1: none)
    bool frameOk = true;                 // its reply frame is valid
    int sampleBase = 100;                // values of the next sample (counts up)
    double clock = 1000.0;               // seconds since midnight
    double clockPerTick = 0.1;
    // Added to the clock on each SelectClient, so a pass that selects several loggers can be made
    // to outlast a minute.
    double clockPerSelect = 0.0;
    int waitTicks = 1000;                // the most ticks a wait lets run
    // Runs after the clock moves and before the tick is logged and the engine is stepped. Tests
    // use it to close a window in the middle of a wait.
    std::function<void(int tick)> beforeTick;

    // Every selection is logged and remembered in selected_, so Scripted can tell which logger the
    // next exchange talks to. The clock moves on by clockPerSelect, and routing fails only for
    // names in unreachable.
    bool SelectClient(const ClientEntry& e) override {
        log_.push_back("select " + e.Name);
        selected_ = e.Name;
        clock += clockPerSelect;
        return !unreachable.count(e.Name);
    }
    bool SendFrame(const std::vector<uint8_t>& payload) override {
        log_.push_back("send " + Hex(payload));
        // The first byte of the payload stands for the command that ReadByte and SendFrame react
        // to. An empty payload gives -1, so no read script applies to it.
        last_ = payload.empty() ? -1 : payload[0];
        // Only the read-sample command can be refused, and only by the scripted logger; every
        // other logger and command is always accepted.
        if (last_ == protocol::kCmdReadSample) return acceptRead || !Scripted();
        return true;
    }
    int ReadByte() override {
        log_.push_back("byte");
        // After a read-sample command the scripted logger answers readReply, where -1 means no
        // byte, and the others answer ack. After any other command the answer is kReplyDone.
        if (last_ == protocol::kCmdReadSample) return Scripted() ? readReply : protocol::kReplyAck;
        return protocol::kReplyDone;
    }
    bool ReceiveFrame(std::vector<uint8_t>& payload) override {
        log_.push_back("frame");
        // A bad frame is scripted only for the scripted logger. It leaves payload as it was and
        // does not advance sampleBase.
        if (!frameOk && Scripted()) return false;
        // Each good frame uses up one base, so sampleBase - 1 is always the base of the frame
        // delivered last; several tests rely on this.
        payload = SampleReply(sampleBase++);
        return true;
    }
    void ClearInput() override { log_.push_back("clear"); }
    double SecondsSinceMidnight() override { return clock; }
    void Hourglass(bool on) override { hourglass = on; }
    void Message(const std::string& prompt, long style, const std::string& title) override {
        log_.push_back("message " + title + ": " + prompt + " (" + std::to_string(style) + ")");
    }
    // Stands in for real waiting. It runs at most waitTicks ticks, checks done before each one,
    // and ignores the timeout argument. A condition that already holds runs no tick. This is how a
    // synchronous GetSample drives the engine's ticks here.
    void WaitUntil(const std::function<bool()>& done, int) override {
        for (int i = 0; i < waitTicks && !done(); ++i) Tick();
    }

    // One tick of the second timer, marked in the log.
    void Tick() {
        // The order counts: the counter and clock move first, then the hook runs, then the mark is
        // logged, then the engine steps. Anything the hook does lands before "tick N" and the
        // engine's actions land after it.
        ++ticks;
        clock += clockPerTick;
        if (beforeTick) beforeTick(ticks);
        log_.push_back("tick " + std::to_string(ticks));
        engine->Tick();
    }

    bool hourglass = false;
    int ticks = 0;

private:
    // An empty scripted name puts every logger under the script.
    bool Scripted() const { return scripted.empty() || scripted == selected_; }

    Log& log_;
    // The last command byte sent, or -1 before any send or after an empty payload.
    int last_ = -1;
    std::string selected_;
};

// A client window that logs what is asked of it and keeps the samples it
// is given.
class FakeWindow : public ClientWindow {
public:
    FakeWindow(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
    bool settingsOk = true;
    std::vector<DataPoint> samples;

    void ResetDisplay() override {}
    // Note always returns true, so status and time reads never fail in these windows.
    bool GetStatus() override { return Note("status"); }
    long NumSamples() override { return 0; }
    void ClientSetSharedState() override {}
    void ClientGetSharedState() override {}
    // The channel counts are fixed at 8 analog and 2 digital; the call is logged so tests can see
    // when the engine asks for them.
    void ClientSetNumChannels() override {
        NumAnalogChannels = 8;
        NumDigitalChannels = 2;
        Note("channels");
    }
    bool GetTime() override { return Note("time"); }
    bool ResetPulseAccs() override { return true; }
    // Both SettingsValid and the result follow settingsOk. The call is logged either way, so a
    // failed read still shows "settings" in the log.
    bool GetSettings() override {
        SettingsValid = false;
        Note("settings");
        SettingsValid = settingsOk;
        return settingsOk;
    }
    void SetDP() override {
        // Copies the global gCurrentSample at the moment of the call, so samples holds exactly
        // what the engine pushed, whether a real sample or a no-sample value.
        samples.push_back(gCurrentSample);
        Note("SetDP");
    }
    // Always gives a flow of 0 and writes 0 into v.
    double CalculateFlow(double, double& v) override { return v = 0; }
    std::string Caption() const override { return name_; }
    void SetCaption(const std::string& c) override { name_ = c; }
    // This fixed text tells apart a stamp taken from the window's own clock and one built from the
    // frame's packed timestamp.
    std::string LoggerTimeText() const override { return "07/04/26 " + name_ + " clock"; }
    QWidget* Widget() override { return nullptr; }

private:
    bool Note(const std::string& what) {
        log_.push_back(name_ + "." + what);
        return true;
    }
    std::string name_;
    Log& log_;
};

// Entries share one MAC prefix, and only the last byte, passed in, differs.
ClientEntry Entry(const std::string& name, uint8_t channel, uint8_t last) {
    ClientEntry e;
    e.Name = name;
    e.Channel = channel;
    e.Mac = {0x00, 0x40, 0x9D, 0x2F, 0x31, last};
    return e;
}

class SamplingEngineTest : public ::testing::Test {
protected:
    // host_ is declared before engine_, so it is already constructed when engine_ takes a
    // reference to it; the back pointer is set here, before any tick.
    SamplingEngineTest() : host_(log_), engine_(host_), north_("North", log_), south_("South", log_) {
        host_.engine = &engine_;
    }

    void SetUp() override {
        // North becomes entry 1 and South entry 2 through Open below, in the order of this list.
        gClients = {Entry("North", 0x10, 0xC7), Entry("South", 0x11, 0xC8)};
        gClientWindows.clear();
        gClientWindowCount = 0;
        Open(north_, 1);
        Open(south_, 2);
        // Only South is active, so commands aimed at the active window act on South unless a test
        // changes this.
        south_.Active = true;
        gConnected = true;
        gBusy = false;
        gBatch = false;
        gLogOpen = true;
        // Batch output is gathered in batchLog_ so tests can compare the OK and FAIL text.
        SetBatchLogSink([this](const std::string& t) { batchLog_ += t; });
        // Every sampling machine is reset here. Looping tests call SetUp again to restart each
        // case, but that does not reset host_ or window fields.
        gSamplePending = gSampleMode = gSampleTick = multi::gSampleTimeout = 0;
        gStopSampling = false;
        gCurrentSample = NoSample();
    }
    void TearDown() override {
        // Globals are cleared so the next test starts from a known state; the batch sink is
        // replaced by an empty function.
        gClients.clear();
        gClientWindows.clear();
        gClientWindowCount = 0;
        gConnected = false;
        gBusy = false;
        gLogOpen = false;
        SetBatchLogSink({});
        gSampleMode = 0;
    }

    void Open(FakeWindow& w, int entry) {
        // Links window and entry both ways, with the window's slot on the entry and the entry
        // index on the window, and marks the entry open.
        const int slot = AddClientWindow(&w);
        w.ClientIndex = entry;
        ClientAt(entry)->WindowIndex = slot;
        ClientAt(entry)->State = kEntryWindowOpen;
    }
    void Close(FakeWindow& w) { ClientWindowUnloaded(w); }

    // Runs n ticks and returns what they did.
    Log Ticks(int n) {
        // The log is cleared first, so the result covers only these n ticks.
        log_.clear();
        for (int i = 0; i < n; ++i) host_.Tick();
        return log_;
    }
    // The log without its tick marks.
    static Log Actions(const Log& log) {
        Log out;
        // rfind with position 0 is a prefix test: entries starting with "tick " are dropped.
        for (const auto& s : log)
            if (s.rfind("tick ", 0) != 0) out.push_back(s);
        return out;
    }

    Log log_;
    std::string batchLog_;
    ScriptHost host_;
    SamplingEngine engine_;
    FakeWindow north_, south_;
};

// ---- Get Sample ----

TEST_F(SamplingEngineTest, GetSampleTriggersTwiceThenReadsAtTheTwelfthTick) {
    engine_.GetSample();
    // The trigger goes out at tick 1 and again, after clearing input, at tick 10. The read follows
    // at tick 12, and the wait ends once SetDP has run.
    const Log expected{
        "select South", "South.settings", "South.channels",
        "tick 1", "send 09 01", "byte",
        "tick 2", "tick 3", "tick 4", "tick 5", "tick 6", "tick 7", "tick 8", "tick 9",
        "tick 10", "clear", "send 09 01", "byte",
        "tick 11",
        "tick 12", "send 0A", "byte", "frame",
        "South.SetDP",
    };
    EXPECT_EQ(log_, expected);
    ASSERT_EQ(south_.samples.size(), 1u);
    EXPECT_EQ(south_.samples[0].Value[0], 100);
    EXPECT_EQ(south_.samples[0].Value[9], 109);
    EXPECT_FALSE(south_.samples[0].TimeText.empty());
    EXPECT_TRUE(north_.samples.empty());
    // Afterwards nothing is pending, the busy flag is released and the hourglass is off.
    EXPECT_EQ(gSamplePending, 0);
    EXPECT_FALSE(gBusy);
    EXPECT_FALSE(host_.hourglass);
}

TEST_F(SamplingEngineTest, GetSamplePushesWhatTheReadGave) {
    struct Case {
        const char* what;
        bool accept;
        int reply;
        bool frameOk;
        bool sample; // a real sample, else no sample
    };
    // For a single sample, any failed read, including a wrong byte or no byte, pushes the
    // no-sample value.
    const Case cases[] = {
        {"a sample", true, protocol::kReplyAck, true, true},
        {"nothing stored", true, protocol::kReplyNoSample, true, false},
        {"request not taken", false, protocol::kReplyAck, true, false},
        {"another byte", true, 0x42, true, false},
        {"no byte", true, -1, true, false},
        {"a bad frame", true, protocol::kReplyAck, false, false},
    };
    for (const auto& c : cases) {
        // A leftover text seeds gCurrentSample, so a failed read can be seen to clear it rather
        // than keep it.
        gCurrentSample.TimeText = "left over";
        south_.samples.clear();
        host_.acceptRead = c.accept;
        host_.readReply = c.reply;
        host_.frameOk = c.frameOk;
        engine_.GetSample();
        ASSERT_EQ(south_.samples.size(), 1u) << c.what;
        const DataPoint& got = south_.samples[0];
        if (c.sample) {
            EXPECT_FALSE(got.TimeText.empty()) << c.what;
            // sampleBase - 1 is the base of the frame just read, and Value[3] is that base plus 3.
            EXPECT_EQ(got.Value[3], host_.sampleBase - 1 + 3) << c.what;
        } else {
            EXPECT_TRUE(got.TimeText.empty()) << c.what;
            for (int v : got.Value) EXPECT_EQ(v, -1) << c.what;
        }
        EXPECT_FALSE(gBusy) << c.what;
    }
}

TEST_F(SamplingEngineTest, GetSampleEndsWithoutASampleWhenItsWaitRunsOut) {
    // Eleven ticks end the wait before the read, which falls at tick 12.
    host_.waitTicks = 11; // the read never comes within the wait
    engine_.GetSample();
    EXPECT_TRUE(south_.samples.empty());
    EXPECT_EQ(gSamplePending, 0);
    EXPECT_FALSE(gBusy);
    // The next tick sends nothing.
    EXPECT_EQ(Actions(Ticks(3)), Log{});
}

TEST_F(SamplingEngineTest, GetSampleStandsAsideWhenItMayNotRun) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    // Each case restores the fixture and then breaks one condition. GetSample must then log
    // nothing and leave gBusy as it found it, so the last case keeps it true.
    const Case cases[] = {
        {"no window open", [] { gClientWindowCount = 0; }},
        {"never connected", [] { gConnected = false; }},
        {"sampling runs", [] { gSampleMode = 2; }},
        {"another command runs", [] { gBusy = true; }},
    };
    for (const auto& c : cases) {
        SetUp();
        c.arrange();
        const bool busyBefore = gBusy;
        log_.clear();
        engine_.GetSample();
        EXPECT_EQ(log_, Log{}) << c.what;
        EXPECT_EQ(gBusy, busyBefore) << c.what;
    }
}

TEST_F(SamplingEngineTest, GetSampleWithoutAnActiveWindowOrRouteOrSettingsPushesNothing) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        Log expected;
    };
    // The expected logs show how far GetSample gets: nothing without an active window, the
    // selection alone when routing fails, and selection plus settings when settings fail.
    const Case cases[] = {
        {"no active window", [this] { south_.Active = false; }, {}},
        {"radio not routed", [this] { host_.unreachable.insert("South"); }, {"select South"}},
        {"settings not read", [this] { south_.settingsOk = false; }, {"select South", "South.settings"}},
    };
    for (const auto& c : cases) {
        SetUp();
        // These fields are reset by hand because SetUp resets only globals.
        south_.Active = true;
        south_.settingsOk = true;
        host_.unreachable.clear();
        south_.samples.clear();
        c.arrange();
        log_.clear();
        engine_.GetSample();
        EXPECT_EQ(log_, c.expected) << c.what;
        EXPECT_TRUE(south_.samples.empty()) << c.what;
        EXPECT_FALSE(gBusy) << c.what;
    }
}

TEST_F(SamplingEngineTest, GetSampleOfAWindowClosedWhileItWaitsPushesNothing) {
    // Tick 5 falls between the first trigger at tick 1 and the repeat at tick 10.
    host_.beforeTick = [this](int tick) {
        if (tick == 5) Close(south_);
    };
    engine_.GetSample();
    EXPECT_TRUE(south_.samples.empty());
    EXPECT_FALSE(gBusy);
}

TEST_F(SamplingEngineTest, GetSampleInABatchLogsItsOutcomeAndLeavesTheBusyFlag) {
    // Within a batch the busy flag belongs to the run and must still be set afterwards.
    gBusy = true; // the run holds it
    gBatch = true;
    // The batch chooses its window by slot, not by Active: North was opened first, so slot 0 is
    // North.
    gBatchWindow = 0;
    engine_.GetSample();
    EXPECT_EQ(north_.samples.size(), 1u);
    EXPECT_TRUE(south_.samples.empty());
    host_.unreachable.insert("South");
    gBatchWindow = 1;
    engine_.GetSample();
    north_.settingsOk = false;
    gBatchWindow = 0;
    engine_.GetSample();
    // A sample gives a heading and OK. A routing failure gives only FAIL, with no heading, and
    // failed settings give the heading and then FAIL.
    EXPECT_EQ(batchLog_,
              "Getting sample for client window North...OK\r\n"
              "FAIL\r\n"
              "Getting sample for client window North...FAIL\r\n");
    EXPECT_TRUE(gBusy);
}

// ---- Sample Continuously ----

TEST_F(SamplingEngineTest, SampleContinuouslyTakesOneSampleASecond) {
    // Only the setup happens now; sampling itself runs on later ticks.
    engine_.SampleContinuously();
    EXPECT_EQ(log_, (Log{"select South", "South.settings", "South.channels"}));
    // Mode 1 before the first trigger. The window and client point at South's slot 1 and entry 2.
    EXPECT_EQ(gSampleMode, 1);
    EXPECT_EQ(gSampleWindow, 1);
    EXPECT_EQ(gSampleClient, 2);
    EXPECT_FALSE(gBusy);

    const Log first = Ticks(12);
    const Log expected{
        "tick 1", "send 09 01", "byte",
        "tick 2", "tick 3", "tick 4", "tick 5", "tick 6", "tick 7", "tick 8", "tick 9",
        "tick 10", "clear", "send 09 01", "byte",
        "tick 11",
        "tick 12", "send 0A", "byte", "frame", "South.SetDP", "South.status",
    };
    EXPECT_EQ(first, expected);
    // From then on: the trigger 8 ticks after a read, the read 10 ticks after it.
    const Log next = Ticks(10);
    const Log expectedNext{
        "tick 13", "tick 14", "tick 15", "tick 16", "tick 17", "tick 18", "tick 19",
        "tick 20", "clear", "send 09 01", "byte",
        "tick 21",
        "tick 22", "send 0A", "byte", "frame", "South.SetDP", "South.status",
    };
    EXPECT_EQ(next, expectedNext);
    EXPECT_EQ(south_.samples.size(), 2u);
    EXPECT_EQ(gSampleMode, 2);
    EXPECT_FALSE(gBusy);
}

TEST_F(SamplingEngineTest, SampleContinuouslyShowsWhatEachReadGave) {
    struct Case {
        const char* what;
        bool accept;
        int reply;
        bool frameOk;
        const char* expected; // "new", "none" or "previous"
    };
    // In a running loop, a wrong reply byte or a bad frame leaves the previous sample on show,
    // while a refused request or an empty store shows none.
    const Case cases[] = {
        {"a sample", true, protocol::kReplyAck, true, "new"},
        {"nothing stored", true, protocol::kReplyNoSample, true, "none"},
        {"request not taken", false, protocol::kReplyAck, true, "none"},
        {"another byte", true, 0x42, true, "previous"},
        {"a bad frame", true, protocol::kReplyAck, false, "previous"},
    };
    engine_.SampleContinuously();
    Ticks(12); // the first sample
    for (const auto& c : cases) {
        const DataPoint before = gCurrentSample;
        ASSERT_FALSE(before.TimeText.empty()) << c.what;
        host_.acceptRead = c.accept;
        host_.readReply = c.reply;
        host_.frameOk = c.frameOk;
        Ticks(10);
        const DataPoint& got = south_.samples.back();
        if (std::string(c.expected) == "new") {
            EXPECT_NE(got.Value[0], before.Value[0]) << c.what;
        } else if (std::string(c.expected) == "none") {
            EXPECT_TRUE(got.TimeText.empty()) << c.what;
        } else {
            EXPECT_EQ(got.Value, before.Value) << c.what;
            EXPECT_EQ(got.TimeText, before.TimeText) << c.what;
        }
        // Back to a good sample for the next case.
        host_.acceptRead = true;
        host_.readReply = protocol::kReplyAck;
        host_.frameOk = true;
        // Another good cycle of 10 ticks, so the next case starts from a real sample in
        // gCurrentSample.
        Ticks(10);
    }
}

// The reads that fail in any way, and how.
struct FailedRead {
    const char* what;
    bool accept;
    int reply;
    bool frameOk;
};
// The four ways a read fails, shared by the next test and the auto update test.
const FailedRead kFailedReads[] = {
    {"request not taken", false, protocol::kReplyAck, true},
    {"another byte", true, 0x42, true},
    {"no byte", true, -1, true},
    {"a bad frame", true, protocol::kReplyAck, false},
};

// Even the failures that keep the previous sample during a run must not carry over another
// window's sample into a new run's first read.
TEST_F(SamplingEngineTest, SampleContinuouslyStartsWithoutTheSampleOfTheWindowReadBefore) {
    for (const auto& c : kFailedReads) {
        SetUp();
        // North's sample is the last one read.
        north_.Active = true;
        south_.Active = false;
        host_.acceptRead = true;
        host_.readReply = protocol::kReplyAck;
        host_.frameOk = true;
        north_.samples.clear();
        engine_.GetSample();
        ASSERT_EQ(north_.samples.size(), 1u) << c.what;
        ASSERT_FALSE(gCurrentSample.TimeText.empty()) << c.what;
        // South's run begins with a failed read.
        north_.Active = false;
        south_.Active = true;
        south_.samples.clear();
        host_.acceptRead = c.accept;
        host_.readReply = c.reply;
        host_.frameOk = c.frameOk;
        engine_.SampleContinuously();
        Ticks(12);
        ASSERT_EQ(south_.samples.size(), 1u) << c.what;
        EXPECT_TRUE(south_.samples[0].TimeText.empty()) << c.what;
        for (int v : south_.samples[0].Value) EXPECT_EQ(v, -1) << c.what;
        // The second call asks for a stop, and one tick carries it out, so the next SetUp starts
        // idle.
        engine_.SampleContinuously(); // stop
        Ticks(1);
    }
}

TEST_F(SamplingEngineTest, SampleContinuouslyStopsWhenItsWindowCloses) {
    engine_.SampleContinuously();
    Ticks(5);
    // Closed after tick 5, before the repeat trigger at tick 10.
    Close(south_);
    const Log rest = Actions(Ticks(7));
    // The read is made, then the closed window is noticed: nothing is shown.
    EXPECT_EQ(rest, (Log{"clear", "send 09 01", "byte", "send 0A", "byte", "frame"}));
    EXPECT_EQ(gSampleMode, 0);
    EXPECT_FALSE(gStopSampling);
    EXPECT_TRUE(south_.samples.empty());
    EXPECT_EQ(Actions(Ticks(15)), Log{});
}

TEST_F(SamplingEngineTest, SampleContinuouslyStopsAtTheNextTickWhenAskedAgain) {
    engine_.SampleContinuously();
    Ticks(3);
    log_.clear();
    // The second call only raises gStopSampling and sends nothing; the mode changes at the next
    // tick.
    engine_.SampleContinuously(); // the button now reads "Stop Sampling"
    EXPECT_EQ(log_, Log{});
    EXPECT_TRUE(gStopSampling);
    Ticks(1);
    EXPECT_EQ(gSampleMode, 0);
    EXPECT_FALSE(gStopSampling);
    EXPECT_EQ(Actions(Ticks(15)), Log{});
}

TEST_F(SamplingEngineTest, SampleContinuouslyWaitsWhileACommandHoldsTheBusyFlag) {
    engine_.SampleContinuously();
    Ticks(1);
    // Busy from tick 2 on, and twenty ticks pass with nothing sent while the mode stays 2.
    gBusy = true;
    EXPECT_EQ(Actions(Ticks(20)), Log{});
    EXPECT_EQ(gSampleMode, 2);
    // One tick before the busy spell and nine after it make ten, which reaches the clear and
    // repeat trigger. The count stood still while busy.
    gBusy = false;
    // The count went on from where it stood.
    EXPECT_EQ(Actions(Ticks(9)), (Log{"clear", "send 09 01", "byte"}));
}

TEST_F(SamplingEngineTest, SampleContinuouslyDoesNotStartWithoutValidSettings) {
    south_.settingsOk = false;
    engine_.SampleContinuously();
    EXPECT_EQ(gSampleMode, 0);
    EXPECT_FALSE(gBusy);
    EXPECT_EQ(Actions(Ticks(12)), Log{});
}

TEST_F(SamplingEngineTest, ASingleSampleTakesPrecedenceOverTheSamplingMachine) {
    // Both machines are armed at once: a pending single sample at tick 0 with timeout 25, and
    // continuous sampling in mode 2.
    gSampleMode = 2;
    gSamplePending = 1;
    gSampleTick = 0;
    multi::gSampleTimeout = 25;
    // The single machine's step; the sampling machine is not stepped.
    EXPECT_EQ(Actions(Ticks(1)), (Log{"send 09 01", "byte"}));
    // The pending step moved from 1 to 2 while the mode stayed at 2, showing that only the single
    // machine was stepped.
    EXPECT_EQ(gSamplePending, 2);
    EXPECT_EQ(gSampleMode, 2);
}

// ---- Auto Update ----

TEST_F(SamplingEngineTest, AutoUpdateStartsAfterASampleOfEveryWindow) {
    // Each window in slot order first takes a full single sample of 12 ticks; only then does the
    // mode become 4.
    engine_.AutoUpdate("");
    const Log expectedStart{
        "select North", "North.settings", "North.channels", "tick 1", "send 09 01", "byte",
        "tick 2", "tick 3", "tick 4", "tick 5", "tick 6", "tick 7", "tick 8", "tick 9",
        "tick 10", "clear", "send 09 01", "byte", "tick 11", "tick 12", "send 0A", "byte", "frame", "North.SetDP",
        "select South", "South.settings", "South.channels", "tick 13", "send 09 01", "byte",
        "tick 14", "tick 15", "tick 16", "tick 17", "tick 18", "tick 19", "tick 20", "tick 21",
        "tick 22", "clear", "send 09 01", "byte", "tick 23", "tick 24", "send 0A", "byte", "frame", "South.SetDP",
    };
    EXPECT_EQ(log_, expectedStart);
    EXPECT_EQ(gSampleMode, 4);
    EXPECT_FALSE(gBusy);
    EXPECT_FALSE(gBatch);

    // The first pass, at the next tick, only triggers.
    const Log firstPass = Ticks(2);
    // Tick 25 does nothing visible. At tick 26 each window is triggered with a second byte
    // different from the single sample's, and nothing is read yet.
    EXPECT_EQ(firstPass, (Log{"tick 25", "tick 26", "select North", "North.channels", "clear", "send 09 00", "byte",
                              "select South", "South.channels", "clear", "send 09 00", "byte"}));
    EXPECT_EQ(gSampleMode, 6);

    // A minute later: the sample measured then, stamped with the clock read now.
    host_.clockPerTick = 0;
    host_.clock = gNextUpdate + 59.9;
    EXPECT_EQ(Actions(Ticks(5)), Log{});
    host_.clock = gNextUpdate + 60.1;
    const Log secondPass = Actions(Ticks(1));
    // For each window a pass reads the sample triggered a minute before, takes the window's time
    // and shows the result, then clears input and triggers the next sample.
    const Log expectedPass{
        "select North", "North.channels", "send 0A", "byte", "frame", "North.time", "North.SetDP", "North.status",
        "clear", "send 09 00", "byte",
        "select South", "South.channels", "send 0A", "byte", "frame", "South.time", "South.SetDP", "South.status",
        "clear", "send 09 00", "byte",
    };
    EXPECT_EQ(secondPass, expectedPass);
    // The stamp comes from the window's LoggerTimeText, not from the timestamp in the frame.
    EXPECT_EQ(south_.samples.back().TimeText, "07/04/26 South clock");
    EXPECT_EQ(north_.samples.back().TimeText, "07/04/26 North clock");
}

TEST_F(SamplingEngineTest, AnAutoUpdateWindowWhoseReadFailedTakesNoSampleStampedWithItsOwnClock) {
    // North is read first in every pass; South's reads fail.
    engine_.AutoUpdate("");
    Ticks(2);
    ASSERT_EQ(gSampleMode, 6);
    // From here on only South follows the script; North always answers with a sample.
    host_.scripted = "South";
    for (const auto& c : kFailedReads) {
        host_.acceptRead = c.accept;
        host_.readReply = c.reply;
        host_.frameOk = c.frameOk;
        // Each minute forward, a single tick runs exactly one pass.
        host_.clock += 60;
        Ticks(1);
        const DataPoint& north = north_.samples.back();
        const DataPoint& south = south_.samples.back();
        // South's failed read uses up no base, so the last base went to North, which is read
        // first.
        EXPECT_EQ(north.Value[0], host_.sampleBase - 1) << c.what;
        // South is still stamped with its own clock, but every value is -1.
        EXPECT_EQ(south.TimeText, "07/04/26 South clock") << c.what;
        for (int v : south.Value) EXPECT_EQ(v, -1) << c.what;
    }
}

TEST_F(SamplingEngineTest, AutoUpdateCountsOnlyWindowsThatAnswered) {
    // North fails its settings at start, yet auto update starts with South alone.
    north_.settingsOk = false;
    engine_.AutoUpdate("");
    EXPECT_EQ(gSampleMode, 4);
    Ticks(2);
    log_.clear();
    // Each pass still selects North but does nothing more with it.
    host_.clock += 60;
    // The window without settings is skipped every minute.
    EXPECT_EQ(Actions(Ticks(1)),
              (Log{"select North", "select South", "South.channels", "send 0A", "byte", "frame", "South.time",
                   "South.SetDP", "South.status", "clear", "send 09 00", "byte"}));

    // With both windows failing their settings, auto update does not start and shows the error
    // instead.
    SetUp();
    north_.settingsOk = false;
    south_.settingsOk = false;
    log_.clear();
    engine_.AutoUpdate("");
    EXPECT_EQ(gSampleMode, 0);
    EXPECT_EQ(log_.back(), "message Communication Error: Error: unable to communicate with any open client logger! (48)");
    EXPECT_FALSE(gBusy);
}

TEST_F(SamplingEngineTest, AutoUpdateRefusesOrWarnsBeforeItStarts) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string autoDisconnect;
        Log messages;
        int mode;
    };
    // Messages are logged as title, prompt and the style number in brackets.
    const std::string noClients = "message No Clients: There are no client windows active! (64)";
    const std::string idle =
        "message Auto Disconnect: The 5-Minute Auto Disconnect Timer will be disabled as long as Auto Update is "
        "running. (64)";
    // The disconnect notice appears whenever autoDisconnect is "1", even when the start is then
    // refused for lack of a connection. A busy flag refuses silently, and continuous sampling
    // keeps its mode 2.
    const Case cases[] = {
        {"no window", [] { gClientWindowCount = 0; }, "", {noClients}, 0},
        {"idle disconnect on", [] {}, "1", {idle}, 4},
        {"never connected", [] { gConnected = false; }, "1", {idle}, 0},
        {"busy", [] { gBusy = true; }, "", {}, 0},
        {"sampling continuously", [] { gSampleMode = 2; }, "", {}, 2},
    };
    for (const auto& c : cases) {
        SetUp();
        c.arrange();
        log_.clear();
        engine_.AutoUpdate(c.autoDisconnect);
        Log messages;
        for (const auto& s : log_)
            if (s.rfind("message", 0) == 0) messages.push_back(s);
        EXPECT_EQ(messages, c.messages) << c.what;
        EXPECT_EQ(gSampleMode, c.mode) << c.what;
    }
}

TEST_F(SamplingEngineTest, AutoUpdateEndsWhenARadioCannotBeRouted) {
    engine_.AutoUpdate("");
    Ticks(2);
    // A logger that cannot be routed in a pass ends the whole auto update: message shown, busy
    // cleared, hourglass off, and no later pass.
    host_.unreachable.insert("South");
    host_.clock += 60;
    const Log pass = Actions(Ticks(1));
    EXPECT_EQ(pass.back(), "message Auto Update Failed: Error: unable to connect with radio \"South\" (48)");
    EXPECT_EQ(gSampleMode, 0);
    EXPECT_FALSE(gBusy);
    EXPECT_FALSE(host_.hourglass);
    host_.clock += 60;
    EXPECT_EQ(Actions(Ticks(5)), Log{});
}

TEST_F(SamplingEngineTest, AutoUpdateKeepsAOneMinuteGridExceptAcrossMidnightAndLongPasses) {
    engine_.AutoUpdate("");
    // The clock starts 400 s before midnight, at 86400 s.
    host_.clock = 86000.0;
    Ticks(2); // mode 4, then the first pass at 86000.2
    const double grid = gNextUpdate;
    // The grid is anchored at 86000.1, the clock of the first tick, which leaves mode 4. It is not
    // anchored at the pass at 86000.2.
    EXPECT_NEAR(grid, 86000.1, 1e-6);
    host_.clockPerTick = 0;

    struct Step {
        const char* what;
        double clock;
        bool pass;
        double next;
    };
    // gNextUpdate holds the time of the last scheduled pass, and a pass runs once the clock
    // reaches it plus 60. A late tick at grid + 150 moves it only one minute on, to grid + 120.
    // Once the clock falls below it, as after midnight at 30, a pass runs at once and the grid
    // restarts there.
    const Step steps[] = {
        {"within the minute", grid + 59.9, false, grid},
        {"a minute on", grid + 60.5, true, grid + 60},
        {"not yet again", grid + 119.0, false, grid + 60},
        {"a late tick keeps the grid", grid + 150.0, true, grid + 120},
        {"after midnight: at once, a new grid", 30.0, true, 30.0},
        {"on the new grid", 90.5, true, 90.0},
    };
    for (const auto& s : steps) {
        host_.clock = s.clock;
        const Log did = Actions(Ticks(1));
        EXPECT_EQ(!did.empty(), s.pass) << s.what;
        EXPECT_DOUBLE_EQ(gNextUpdate, s.next) << s.what;
    }

    // A pass that takes longer than a minute: the next one follows at once.
    host_.clockPerSelect = 40;
    host_.clock = gNextUpdate + 61;
    EXPECT_FALSE(Actions(Ticks(1)).empty());
    host_.clockPerSelect = 0;
    EXPECT_FALSE(Actions(Ticks(1)).empty());
}

TEST_F(SamplingEngineTest, AutoUpdateStopsByItsMenuItemTheSamplingButtonOrWhenNoWindowIsLeft) {
    struct Case {
        const char* what;
        std::function<void()> stop;
    };
    // Three ways to stop auto update; each takes effect at the next tick.
    const Case cases[] = {
        {"menu item again", [this] { engine_.AutoUpdate(""); }},
        {"sampling button", [this] { engine_.SampleContinuously(); }},
        {"every window closed", [this] {
             Close(north_);
             Close(south_);
         }},
    };
    for (const auto& c : cases) {
        SetUp();
        engine_.AutoUpdate("");
        Ticks(3);
        ASSERT_EQ(gSampleMode, 6) << c.what;
        c.stop();
        Ticks(1);
        EXPECT_EQ(gSampleMode, 0) << c.what;
        // Even 120 s on, three ticks send nothing.
        host_.clock += 120;
        EXPECT_EQ(Actions(Ticks(3)), Log{}) << c.what;
    }
}

TEST_F(SamplingEngineTest, ATickInsideARunningTickDoesNothing) {
    // A second timer event delivered while a step waits (the event queue
    // runs inside the exchange) must not start a second exchange.
    struct Reentering : ScriptHost {
        using ScriptHost::ScriptHost;
        // Steps the engine from inside an exchange, as a timer event handled during a wait would.
        bool SendFrame(const std::vector<uint8_t>& p) override {
            const bool r = ScriptHost::SendFrame(p);
            engine->Tick();
            return r;
        }
    };
    Log log;
    Reentering host(log);
    SamplingEngine engine(host);
    host.engine = &engine;
    // The start step is skipped by entering mode 1 directly for South's slot 1 and entry 2.
    gSampleMode = 1;
    gSampleTick = 0;
    gSampleWindow = 1;
    gSampleClient = 2;
    engine.Tick();
    // Only one trigger is logged, so the nested Tick did nothing, while the outer step still moved
    // the mode to 2.
    EXPECT_EQ(log, (Log{"send 09 01", "byte"}));
    EXPECT_EQ(gSampleMode, 2);
}

} // namespace

}  // namespace sampling_engine_test
