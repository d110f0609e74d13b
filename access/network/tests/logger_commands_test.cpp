// The per-logger commands and the For All runs without windows: a scripted
// host stands in for the radio, the logger commands, the message boxes and
// the modal windows, and plain client windows record what is asked of them.
// The sequences are checked step by step: the guard, the target, the
// routing, the confirmations, what is read back, the batch log's lines,
// cancelling a run, and windows that close while a command waits.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "access/core/AddressBook.h"
#include "access/network/BatchLog.h"
#include "access/network/ClientEntryRules.h"
#include "access/core/ClientWindows.h"
#include "access/network/LoggerCommands.h"
#include "access/network/SamplingEngine.h"
#include "logger/Connect.h"
#include "logger/History.h"
#include "logger/MessageBoxRules.h"
#include "logger/cmd.h"
#include "logger_app/logic/MainState.h"

namespace logger_commands_test {

using namespace multi;

namespace {

// What happened, in order, as short words.
using Trace = std::vector<std::string>;

// A client window that records each status, settings, time and pulses call in the shared trace as
// "caption:what" and returns the scripted result. Setting the shared state copies the scripted
// firmware into gFirmwareVersion, which the Firmware Version command then shows.
class FakeWindow : public ClientWindow {
public:
    FakeWindow(Trace& trace, std::string caption) : trace_(trace), caption_(std::move(caption)) {}

    bool statusOk = true;
    bool settingsOk = true;
    // NumSamples returns this count, and Get History passes it to the download, as in "download
    // 7".
    long records = 5;
    int firmware = 9;
    // Runs inside the named member, as if the window were closed meanwhile.
    std::map<std::string, std::function<void()>> during;

    void ResetDisplay() override {}
    bool GetStatus() override { return Note("status", statusOk); }
    long NumSamples() override { return records; }
    void ClientSetSharedState() override {
        Note("shared", true);
        gFirmwareVersion = firmware;
    }
    void ClientGetSharedState() override {}
    void ClientSetNumChannels() override {}
    bool GetTime() override { return Note("time", true); }
    bool ResetPulseAccs() override { return Note("pulses", true); }
    // SettingsValid stays false while the hook for "settings" runs, and afterwards it holds the
    // scripted result. A successful read therefore leaves the settings valid, so later commands
    // skip the read.
    bool GetSettings() override {
        SettingsValid = false;
        SettingsValid = Note("settings", settingsOk);
        return SettingsValid;
    }
    void SetDP() override {}
    // The flow and the value written through v are both zero; no command in these tests depends on
    // them.
    double CalculateFlow(double, double& v) override { return v = 0; }
    std::string Caption() const override { return caption_; }
    void SetCaption(const std::string& c) override { caption_ = c; }
    std::string LoggerTimeText() const override { return {}; }
    QWidget* Widget() override { return nullptr; }

private:
    // The trace entry is written before the hook runs, so a window closed inside a member still
    // shows that member's call in the trace.
    bool Note(const std::string& what, bool result) {
        trace_.push_back(caption_ + ":" + what);
        if (auto it = during.find(what); it != during.end()) it->second();
        return result;
    }
    Trace& trace_;
    std::string caption_;
};

// Stands in for radio routing, message boxes, the logger commands and the modal windows. Each call
// appends to the shared trace and answers from the public fields the tests set beforehand.
class ScriptHost : public CommandHost {
public:
    explicit ScriptHost(Trace& trace) : trace_(trace) {}

    // SelectClient reads this map with operator[], which inserts false for unknown names, so every
    // name not listed routes.
    std::map<std::string, bool> refuse; // entry names whose routing fails
    bool clockOk = true, clearOk = true, restartOk = true, downloadShowsViewer = true;
    long downloadRecords = 3;
    // Answers are consumed front first, one per message box.
    std::vector<long> answers; // message answers in turn; kOk when none left
    std::vector<std::string> messages, titles;
    std::vector<long> styles;
    // These run inside SetLoggerClock and ClearMemory after their trace entry and before the
    // result returns, so a test can cancel, close a window or close the log in the middle of a
    // command.
    std::function<void()> duringClock, duringCommand;
    bool logOpen = false, cancel = false, closing = false, ended = false;
    std::string log;
    int hourglass = 0;
    std::vector<BatchRun> logOpenedFor;
    // Set by the fixture's SetUp; RestartSamplingStep needs it to call back into the commands.
    LoggerCommands* commands = nullptr;

    bool SelectClient(const ClientEntry& e) override {
        trace_.push_back("select " + e.Name);
        return !refuse[e.Name];
    }
    void Hourglass(bool on) override { hourglass = on ? 1 : 0; }
    // Records the prompt, style and title of each box and traces the title. With no scripted
    // answer left it returns kOk.
    long Message(const std::string& prompt, long style, const std::string& title) override {
        messages.push_back(prompt);
        titles.push_back(title);
        styles.push_back(style);
        trace_.push_back("message " + title);
        if (answers.empty()) return msgbox::kOk;
        const long a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    // A fixed stamp keeps the clock line in the trace predictable.
    std::string NowStamp() override { return "12/10/26 14:05:00"; }
    bool SetLoggerClock(const std::string& stamp) override {
        trace_.push_back("clock " + stamp);
        if (duringClock) duringClock();
        return clockOk;
    }
    bool ClearMemory() override {
        trace_.push_back("clear");
        if (duringCommand) duringCommand();
        return clearOk;
    }
    bool RestartSampling() override {
        trace_.push_back("restart");
        return restartOk;
    }
    void GetSample() override {
        // Inside a run it traces the slot in gBatchWindow and writes that window's opening text
        // plus kLogOk to the batch log, the way a per-window line looks. Outside a run it only
        // traces "sample".
        trace_.push_back(gBatch ? "sample " + std::to_string(gBatchWindow) : "sample");
        if (gBatch) LogAppend(BatchOpeningText(BatchRun::GetSample, ClientWindowAt(gBatchWindow)->Caption()) + kLogOk);
    }
    // As the main window's cmdStartup_Click.
    void RestartSamplingStep() override {
        // Re-enters the command with gBatch as its argument, which gives the "step n", "select",
        // "restart" sequence in the For All trace.
        trace_.push_back("step " + std::to_string(gBatchWindow));
        commands->RestartSampling(gBatch);
    }
    void ShowSignalLevel(int clientIndex) override { trace_.push_back("meter " + std::to_string(clientIndex)); }
    bool RunHistoryDownload(long count) override {
        trace_.push_back("download " + std::to_string(count));
        // The command reads gHistoryCount after the download. With downloadRecords at 0, the Get
        // History test expects no viewer even though downloadShowsViewer is true.
        gHistoryCount = static_cast<int32_t>(downloadRecords);
        return downloadShowsViewer;
    }
    void ShowHistoryViewer(int slot) override { trace_.push_back("viewer " + std::to_string(slot)); }
    // The trace shows whether gBusy was held when the editor opened; the Setup test expects it to
    // be held.
    void RunSetupEditor() override {
        // The editor frees gBusy for its own commands and takes it when it closes.
        trace_.push_back(gBusy ? "editor (busy)" : "editor");
        gBusy = false;
        gBusy = true;
    }
    // The sink is installed only on the first opening, and the log stays open until CloseLog. Each
    // run clears the text and the cancel and ended flags, so each RunForAll's log is checked on
    // its own.
    void OpenBatchLog(BatchRun run) override {
        logOpenedFor.push_back(run);
        if (!logOpen) {
            logOpen = true;
            gLogOpen = true;
            SetBatchLogSink([this](const std::string& t) { log += t; });
        }
        log.clear();
        cancel = false;
        ended = false;
    }
    bool BatchCancelRequested() override { return cancel; }
    void BatchRunEnded() override { ended = true; }
    bool Closing() override { return closing; }

    // The log window's Cancel button.
    void PressCancel() {
        if (cancel) return;
        cancel = true;
        LogAppend(kLogCancelRequest);
    }
    // The log window closed with its frame.
    void CloseLog() {
        logOpen = false;
        gLogOpen = false;
        SetBatchLogSink({});
    }

private:
    Trace& trace_;
};

// Four entries, North, South, East and West, at positions 1 to 4, with the radio marked connected.
class LoggerCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every global the commands read is reset first, so that state left by another test cannot
        // leak in.
        Reset();
        gClients = {NewEntry("North", 0x10, {}), NewEntry("South", 0x11, {}), NewEntry("East", 0x12, {}),
                    NewEntry("West", 0x13, {})};
        gConnected = true;
        host_.commands = &commands_;
    }
    void TearDown() override {
        // The window registry is given pointers to windows owned by windows_, so each window is
        // unloaded before windows_ is destroyed.
        for (auto& w : windows_) ClientWindowUnloaded(*w);
        Reset();
    }
    static void Reset() {
        gClients.clear();
        gClientWindows.clear();
        gClientWindowCount = 0;
        gConnected = false;
        gBusy = false;
        gBatch = false;
        gBatchWindow = 0;
        gSampleMode = 0;
        gHistoryCount = 0;
        gLogOpen = false;
        SetBatchLogSink({});
    }

    // A window for entry n (from 1), in the lowest free slot.
    FakeWindow& Open(int entry) {
        windows_.push_back(std::make_unique<FakeWindow>(trace_, ClientAt(entry)->Name));
        FakeWindow& w = *windows_.back();
        const int slot = AddClientWindow(&w);
        w.ClientIndex = entry;
        ClientAt(entry)->WindowIndex = slot;
        ClientAt(entry)->State = kEntryWindowOpen;
        return w;
    }
    void Close(FakeWindow& w) { ClientWindowUnloaded(w); }

    // Members are built in declaration order: host_ keeps a reference to trace_, and commands_
    // keeps one to host_, so this order must be kept.
    Trace trace_;
    ScriptHost host_{trace_};
    LoggerCommands commands_{host_};
    std::vector<std::unique_ptr<FakeWindow>> windows_;
};

// Each guard is tried against each command. Nothing is traced or shown, and gBusy ends as the
// refusal left it, so a guard neither takes nor releases it. The globals are restored and the
// window closed after each pass, so Open(1) gets slot 0 again.
TEST_F(LoggerCommandsTest, EveryCommandIsRefusedSilentlyByItsGuard) {
    const std::vector<std::pair<const char*, std::function<void(LoggerCommands&)>>> commands = {
        {"signal", [](LoggerCommands& c) { c.SignalLevel(); }},
        {"history", [](LoggerCommands& c) { c.GetHistory(); }},
        {"sync", [](LoggerCommands& c) { c.SyncTime(); }},
        {"clear", [](LoggerCommands& c) { c.ClearHistory(); }},
        {"restart", [](LoggerCommands& c) { c.RestartSampling(); }},
        {"setup", [](LoggerCommands& c) { c.Setup(); }},
        {"pulses", [](LoggerCommands& c) { c.ResetPulseAccs(); }},
        {"firmware", [](LoggerCommands& c) { c.FirmwareVersion(); }},
    };
    const std::vector<std::pair<const char*, std::function<void()>>> refusals = {
        {"no window", [] { gClientWindowCount = 0; }},
        {"never connected", [] { gConnected = false; }},
        {"sampling", [] { gSampleMode = 1; }},
        {"auto update", [] { gSampleMode = 5; }},
        {"busy", [] { gBusy = true; }},
        {"a run's wait (an operator click is no step)", [] {
             gBusy = true;
             gBatch = true;
         }},
    };
    for (const auto& [why, refuse] : refusals) {
        for (const auto& [name, run] : commands) {
            FakeWindow& w = Open(1);
            w.Active = true;
            const int count = gClientWindowCount;
            refuse();
            run(commands_);
            // The streamed text is built only when the expectation fails, so trace_.front() is
            // reached only on a non-empty trace.
            EXPECT_TRUE(trace_.empty()) << name << " / " << why << ": " << trace_.front();
            EXPECT_TRUE(host_.messages.empty()) << name << " / " << why;
            // Only the refusals whose reason mentions "busy" or "run" set gBusy, so only they
            // expect it to stay true.
            const bool keptBusy = std::string(why).find("busy") != std::string::npos ||
                                  std::string(why).find("run") != std::string::npos;
            EXPECT_EQ(gBusy, keptBusy) << name << " / " << why;
            trace_.clear();
            gClientWindowCount = count;
            gConnected = true;
            gSampleMode = 0;
            gBusy = false;
            gBatch = false;
            Close(w);
        }
    }
}

// South, in slot 1, is the first active window even though East is also active. Answering No stops
// the command after the question; gBusy is released and the hourglass is off.
TEST_F(LoggerCommandsTest, TheTargetIsTheFirstActiveWindowInSlotOrder) {
    FakeWindow& north = Open(1);
    FakeWindow& south = Open(2);
    FakeWindow& east = Open(3);
    south.Active = true;
    east.Active = true;
    host_.answers = {msgbox::kNo};
    commands_.SyncTime();
    EXPECT_EQ(trace_, (Trace{"select South", "message Synchronize Time"}));
    EXPECT_EQ(host_.messages[0], "Do you want to set the logger time to equal the system time?\r\n\r\n    Radio: South");
    EXPECT_EQ(host_.styles[0], 68);
    EXPECT_FALSE(gBusy);
    EXPECT_EQ(host_.hourglass, 0);

    // No window active: nothing visible, except Get History's upload error.
    trace_.clear();
    host_.messages.clear();
    // With no active window, none of these commands routes or asks anything. Get History is the
    // only one that shows a message.
    south.Active = east.Active = north.Active = false;
    for (auto run : {&LoggerCommands::SignalLevel, &LoggerCommands::Setup, &LoggerCommands::FirmwareVersion,
                     &LoggerCommands::ResetPulseAccs})
        (commands_.*run)();
    commands_.SyncTime();
    commands_.ClearHistory();
    EXPECT_TRUE(trace_.empty());
    commands_.GetHistory();
    EXPECT_EQ(host_.messages, std::vector<std::string>{"Error: upload not successful!"});
    EXPECT_EQ(host_.styles.back(), 16);
    EXPECT_EQ(host_.titles.back(), "Get History Data");
    EXPECT_FALSE(gBusy);
}

// With the settings not valid, they are read after the Yes and before the clock is set. The status
// and clock are then read back.
TEST_F(LoggerCommandsTest, SyncTimeSetsTheClockAndReadsStatusAndClockBack) {
    FakeWindow& north = Open(1);
    north.Active = true;
    north.SettingsValid = false;
    host_.answers = {msgbox::kYes};
    commands_.SyncTime();
    EXPECT_EQ(trace_, (Trace{"select North", "message Synchronize Time", "North:settings",
                             "clock 12/10/26 14:05:00", "North:status", "North:time"}));
    EXPECT_FALSE(gBusy);

    // A failed clock still reads the window's status and clock back.
    trace_.clear();
    // The first run's successful read left SettingsValid true, so this run shows no settings read.
    host_.clockOk = false;
    host_.answers = {msgbox::kYes};
    commands_.SyncTime();
    EXPECT_EQ(trace_, (Trace{"select North", "message Synchronize Time", "clock 12/10/26 14:05:00", "North:status",
                             "North:time"}));

    // Settings that cannot be read: a message, no clock.
    trace_.clear();
    host_.messages.clear();
    // When the settings cannot be read, the error comes under the same title and the clock is
    // never set.
    north.SettingsValid = false;
    north.settingsOk = false;
    host_.answers = {msgbox::kYes};
    commands_.SyncTime();
    EXPECT_EQ(trace_, (Trace{"select North", "message Synchronize Time", "North:settings", "message Synchronize Time"}));
    EXPECT_EQ(host_.messages.back(), "Error: unable to read logger settings!");
}

// Answering No sends nothing. Yes erases, and only a successful erase reads the status afterwards.
TEST_F(LoggerCommandsTest, ClearHistoryAsksThenErasesAndReadsTheStatus) {
    FakeWindow& south = Open(2);
    south.Active = true;
    south.SettingsValid = true;
    host_.answers = {msgbox::kNo};
    commands_.ClearHistory();
    EXPECT_EQ(trace_, (Trace{"select South", "message Clear History"})) << "No sends nothing";
    EXPECT_EQ(host_.messages[0], "Are you sure you want to erase the history buffer?\r\n\r\n    Radio: South");
    EXPECT_EQ(host_.styles[0], 36);

    trace_.clear();
    host_.answers = {msgbox::kYes};
    commands_.ClearHistory();
    EXPECT_EQ(trace_, (Trace{"select South", "message Clear History", "clear", "South:status"}));

    trace_.clear();
    host_.clearOk = false;
    host_.answers = {msgbox::kYes};
    commands_.ClearHistory();
    EXPECT_EQ(trace_, (Trace{"select South", "message Clear History", "clear"})) << "a failed erase sends no more";
}

// The sequence is: status, shared state, a download of NumSamples records, status, the viewer for
// slot 1 (South's slot), and a final status.
TEST_F(LoggerCommandsTest, GetHistoryDownloadsViewsAndReadsTheStatusAgain) {
    Open(1);
    FakeWindow& south = Open(2);
    south.Active = true;
    south.SettingsValid = true;
    south.records = 7;
    commands_.GetHistory();
    EXPECT_EQ(trace_, (Trace{"select South", "South:status", "South:shared", "download 7", "South:status", "viewer 1",
                             "South:status"}));
    EXPECT_TRUE(host_.messages.empty());
    EXPECT_FALSE(gBusy);

    // Stopped with nothing received: no viewer, the status all the same.
    trace_.clear();
    // With no records received there is no viewer and no final status; only the read after the
    // download remains.
    host_.downloadRecords = 0;
    commands_.GetHistory();
    EXPECT_EQ(trace_, (Trace{"select South", "South:status", "South:shared", "download 7", "South:status"}));

    // An empty logger.
    trace_.clear();
    // An empty logger stops after the first status read, with a message instead of a download.
    south.records = 0;
    commands_.GetHistory();
    EXPECT_EQ(trace_, (Trace{"select South", "South:status", "message Get History Data"}));
    EXPECT_EQ(host_.messages.back(), "No history in memory!");

    // Settings read first when they are not valid, and refused when they stay so.
    trace_.clear();
    south.records = 3;
    south.SettingsValid = false;
    south.settingsOk = false;
    commands_.GetHistory();
    EXPECT_EQ(trace_, (Trace{"select South", "South:status", "South:settings", "message Get History Data"}));
    EXPECT_EQ(host_.messages.back(), "Error: unable to read logger settings!");

    // Routing and status failures are the upload error.
    for (const bool routing : {true, false}) {
        trace_.clear();
        host_.messages.clear();
        host_.refuse["South"] = routing;
        south.statusOk = routing;
        commands_.GetHistory();
        EXPECT_EQ(host_.messages, std::vector<std::string>{"Error: upload not successful!"});
        host_.refuse["South"] = false;
        south.statusOk = true;
    }
}

// The settings read fails, yet the editor still opens, and the settings are read again after it
// closes. gBusy is held while the editor is open and released at the end.
TEST_F(LoggerCommandsTest, SetupReadsTheSettingsBeforeAndAfterTheEditor) {
    FakeWindow& north = Open(1);
    north.Active = true;
    north.settingsOk = false; // the editor opens all the same
    commands_.Setup();
    EXPECT_EQ(trace_, (Trace{"select North", "North:settings", "North:shared", "editor (busy)", "North:settings"}));
    EXPECT_FALSE(gBusy);
}

TEST_F(LoggerCommandsTest, TheSmallCommandsOfTheClientMenu) {
    FakeWindow& north = Open(1);
    north.Active = true;
    // Because ClientSetSharedState copies firmware into gFirmwareVersion, the shown version comes
    // from this value.
    north.firmware = 5;
    commands_.FirmwareVersion();
    EXPECT_EQ(trace_, (Trace{"select North", "North:settings", "North:shared", "message Firmware Version"}));
    EXPECT_EQ(host_.messages.back(), "Logger firmware version = 5");
    EXPECT_EQ(host_.styles.back(), 0);

    trace_.clear();
    // Resetting the accumulators is followed by a plain Get Sample, which traces "sample" because
    // no run is active.
    commands_.ResetPulseAccs();
    EXPECT_EQ(trace_, (Trace{"select North", "North:pulses", "sample"})) << "Get Sample shows the cleared values";
    EXPECT_FALSE(gBusy);

    trace_.clear();
    // The meter gets the entry's position (North is 1), not the window slot.
    commands_.SignalLevel();
    EXPECT_EQ(trace_, (Trace{"select North", "meter 1"}));

    trace_.clear();
    host_.refuse["North"] = true;
    commands_.ResetPulseAccs();
    EXPECT_EQ(trace_, (Trace{"select North"})) << "no routing, no reset, no sample";
}

// Closing the window inside SetLoggerClock ends the command: no status or clock is read back, and
// gBusy is released.
TEST_F(LoggerCommandsTest, AWindowClosedWhileTheCommandWaitsEndsIt) {
    FakeWindow& north = Open(1);
    north.Active = true;
    north.SettingsValid = true;
    host_.answers = {msgbox::kYes};
    host_.duringClock = [&] { Close(north); };
    commands_.SyncTime();
    EXPECT_EQ(trace_, (Trace{"select North", "message Synchronize Time", "clock 12/10/26 14:05:00"}));
    EXPECT_FALSE(gBusy);

    FakeWindow& south = Open(2);
    south.Active = true;
    south.SettingsValid = true;
    // Closing South during its first status read leads to a Get History message and nothing more.
    south.during["status"] = [&] { Close(south); };
    trace_.clear();
    commands_.GetHistory();
    EXPECT_EQ(trace_, (Trace{"select South", "South:status", "message Get History Data"}));
    EXPECT_FALSE(gBusy);
}

// Slots 0 to 3 are filled and South's slot 1 is then freed, so the run visits slots 0, 2 and 3.
// The only message shown is the opening confirmation.
TEST_F(LoggerCommandsTest, AForAllRunWorksOnEveryOpenWindowInSlotOrderAndGoesOnAfterAFailure) {
    Open(1);
    FakeWindow& south = Open(2);
    FakeWindow& east = Open(3);
    Open(4);
    Close(south); // a free slot between open windows
    host_.refuse["West"] = true; // its radio cannot be routed
    host_.answers = {msgbox::kYes};
    commands_.RunForAll(BatchRun::SyncTime);
    EXPECT_EQ(host_.messages[0],
              "Do you want to set the logger time to equal the system time\r\nfor all active client windows?");
    EXPECT_EQ(host_.styles[0], 68);
    EXPECT_EQ(host_.log, "Syncing time for client window North...OK\r\n"
                         "Syncing time for client window East...OK\r\n"
                         "FAIL\r\n"
                         "Done\r\n");
    EXPECT_TRUE(host_.ended);
    EXPECT_EQ(host_.messages.size(), 1u) << "a step shows no messages of its own";
    EXPECT_FALSE(gBusy);
    EXPECT_FALSE(gBatch);

    // Clear History: a successful erase whose status read fails is a failure.
    east.statusOk = false;
    host_.refuse["West"] = false;
    host_.answers = {msgbox::kYes};
    commands_.RunForAll(BatchRun::ClearHistory);
    EXPECT_EQ(host_.log, "Clearing history for client window North...OK\r\n"
                         "Clearing history for client window East...FAIL\r\n"
                         "Clearing history for client window West...OK\r\n"
                         "Done\r\n");
    EXPECT_EQ(host_.titles.back(), "Clear History");
    EXPECT_EQ(host_.styles.back(), 52);

    // Restart Sampling goes through the window's step for each slot and
    // reads the settings after a restart only.
    trace_.clear();
    // Each slot's step traces the slot, the routing and the restart. A failed restart reads no
    // settings, and each window's line reads FAIL.
    host_.restartOk = false;
    host_.answers = {msgbox::kYes};
    commands_.RunForAll(BatchRun::RestartSampling);
    EXPECT_EQ(trace_, (Trace{"message Restart Sampling", "step 0", "select North", "restart", "step 2", "select East",
                             "restart", "step 3", "select West", "restart"}));
    EXPECT_EQ(host_.log, "Restarting sampling for client window North...FAIL\r\n"
                         "Restarting sampling for client window East...FAIL\r\n"
                         "Restarting sampling for client window West...FAIL\r\n"
                         "Done\r\n");
    trace_.clear();
    host_.restartOk = true;
    host_.answers = {msgbox::kYes};
    commands_.RunForAll(BatchRun::RestartSampling);
    // Indices: 0 is the question, 1 the step for slot 0, 2 the routing, 3 the restart, and 4 the
    // settings read that follows a successful restart.
    EXPECT_EQ(trace_[3], "restart");
    EXPECT_EQ(trace_[4], "North:settings");

    // Get Sample asks nothing and passes the slot to the sampling engine.
    trace_.clear();
    // No question is asked; the host's GetSample is called once per open slot, with gBatchWindow
    // set to that slot.
    commands_.RunForAll(BatchRun::GetSample);
    EXPECT_EQ(trace_, (Trace{"sample 0", "sample 2", "sample 3"}));
    EXPECT_EQ(host_.logOpenedFor.back(), BatchRun::GetSample);
}

// With no window open, the run shows a message titled "No Clients" and never asks its question or
// opens the log.
TEST_F(LoggerCommandsTest, ARunIsRefusedOrEndsBeforeItsLog) {
    // No window: the message, no question, no log.
    commands_.RunForAll(BatchRun::ClearHistory);
    EXPECT_EQ(host_.messages, std::vector<std::string>{"There are no client windows active!"});
    EXPECT_EQ(host_.styles[0], 64);
    EXPECT_TRUE(host_.logOpenedFor.empty());
    EXPECT_FALSE(gBusy);

    // No, not connected, sampling, busy: nothing sent, no log.
    Open(1);
    host_.answers = {msgbox::kNo};
    commands_.RunForAll(BatchRun::SyncTime);
    EXPECT_TRUE(host_.logOpenedFor.empty());
    EXPECT_FALSE(gBusy);
    const std::vector<std::function<void()>> refusals = {[] { gConnected = false; }, [] { gSampleMode = 4; },
                                                        [] { gBusy = true; }};
    // Each guard refuses Get Sample without a message, so the trace ends up holding only the two
    // messages shown earlier.
    for (const auto& refuse : refusals) {
        host_.messages.clear();
        refuse();
        commands_.RunForAll(BatchRun::GetSample);
        EXPECT_TRUE(host_.messages.empty());
        gConnected = true;
        gSampleMode = 0;
        gBusy = false;
    }
    EXPECT_EQ(trace_, (Trace{"message No Clients", "message Synchronize Time"}));
    EXPECT_TRUE(host_.logOpenedFor.empty());
}

TEST_F(LoggerCommandsTest, CancelStopsTheRunBeforeItsNextWindow) {
    // All four windows start with valid settings, so each window costs one clock call and the
    // count of clocks shows how far the run got.
    for (int i = 1; i <= 4; ++i) Open(i).SettingsValid = true;
    // Pressed while the second window is worked on.
    int clocks = 0;
    host_.duringClock = [&] {
        if (++clocks == 2) host_.PressCancel();
    };
    host_.answers = {msgbox::kYes};
    commands_.RunForAll(BatchRun::SyncTime);
    // The request line splits South's line, South still finishes with OK, and East and West are
    // never reached.
    EXPECT_EQ(host_.log, "Syncing time for client window North...OK\r\n"
                         "Syncing time for client window South...\r\n"
                         "Cancel Request...\r\n"
                         "OK\r\n"
                         "\r\n"
                         "Operation Cancelled\r\n");
    EXPECT_EQ(clocks, 2);
    EXPECT_TRUE(host_.ended);

    // Pressed during the last window: nothing left to stop, so "Done".
    clocks = 0;
    host_.duringClock = [&] {
        if (++clocks == 4) host_.PressCancel();
    };
    host_.answers = {msgbox::kYes};
    commands_.RunForAll(BatchRun::SyncTime);
    // All four windows were worked on, so the cancel is followed by Done instead of the cancelled
    // text.
    EXPECT_EQ(clocks, 4);
    EXPECT_NE(host_.log.find("Cancel Request...\r\nOK\r\nDone\r\n"), std::string::npos) << host_.log;

    // The log closed during the run: every window is worked on, nothing more
    // is written, the cancel request is no longer read.
    clocks = 0;
    host_.duringClock = [&] {
        if (++clocks == 1) {
            host_.PressCancel();
            host_.CloseLog();
        }
    };
    host_.answers = {msgbox::kYes};
    commands_.RunForAll(BatchRun::SyncTime);
    EXPECT_EQ(clocks, 4);
    // With the log gone, the end of the run is not reported, and the log keeps only what was
    // written before it closed.
    EXPECT_FALSE(host_.ended);
    EXPECT_EQ(host_.log, "Syncing time for client window North...\r\nCancel Request...\r\n");

    // The program closing stops a run between windows.
    clocks = 0;
    // Closing is set during the first window, so the run stops before the second window and still
    // releases gBusy and gBatch.
    host_.duringClock = [&] { host_.closing = ++clocks == 1; };
    host_.answers = {msgbox::kYes};
    commands_.RunForAll(BatchRun::SyncTime);
    EXPECT_EQ(clocks, 1);
    EXPECT_FALSE(gBusy);
    EXPECT_FALSE(gBatch);
}

} // namespace

}  // namespace logger_commands_test
