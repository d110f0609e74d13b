#include "access/network/SamplingEngine.h"

#include <QTime>
#include <exception>

#include "access/network/BatchLog.h"
#include "access/network/RadioLink.h"
#include "logger/Comm.h"
#include "logger/Connect.h"
#include "logger/ErrorTrapping.h"
#include "logger/Protocol.h"
#include "logger_app/logic/MainState.h"
#include "platform/Ticks.h"

namespace multi {

int gSamplePending = 0;
int gSampleMode = 0;
bool gStopSampling = false;
int gSampleTick = 0;
int gSampleTimeout = 0;
int gSampleWindow = 0;
int gSampleClient = 0;
double gNextUpdate = 0;

DataPoint NoSample() { return DataPoint{}; }

std::string AutoUpdateFailedText(const std::string& caption) {
    return "Error: unable to connect with radio \"" + caption + "\"";
}

bool WindowStillIn(const ClientWindow* window, int slot) {
    return window && ClientWindowAt(slot) == window;
}

// ---- The program's host ----

bool LinkSamplingHost::SelectClient(const ClientEntry& entry) {
    // A copy: the address book may change while the radio is routed.
    const ClientEntry copy = entry;
    return multi::SelectClient(copy);
}

bool LinkSamplingHost::SendFrame(const std::vector<uint8_t>& payload) { return ::SendFrame(payload, 0); }

int LinkSamplingHost::ReadByte() { return ::ReadByte(gCommTimeout); }

bool LinkSamplingHost::ReceiveFrame(std::vector<uint8_t>& payload) { return ::ReceiveFrame(payload); }

void LinkSamplingHost::ClearInput() {
    auto& port = MSComm1().port;
    if (port.IsOpen()) port.DiscardInput();
}

double LinkSamplingHost::SecondsSinceMidnight() { return QTime::currentTime().msecsSinceStartOfDay() / 1000.0; }

void LinkSamplingHost::WaitUntil(const std::function<bool()>& done, int ticks) {
    platform::PumpUntil(done, platform::TickDeadline(ticks));
}

// ---- Steps shared by the machines ----

namespace {

// A copy of the entry of a window, or false when it names none.
bool EntryOf(const ClientWindow& window, ClientEntry& entry) {
    const ClientEntry* e = ClientAt(window.ClientIndex);
    if (!e) return false;
    entry = *e;
    return true;
}

} // namespace

void SamplingEngine::Trigger(uint8_t argument) {
    // The trigger's own outcome is not looked at: the read tells.
    host_.SendFrame({protocol::kCmdTriggerSample, argument});
    host_.ReadByte();
}

SamplingEngine::ReadOutcome SamplingEngine::ReadStep() {
    using namespace protocol;
    if (!host_.SendFrame({kCmdReadSample})) return ReadOutcome::NotAccepted;
    const int reply = host_.ReadByte();
    if (reply == kReplyAck) {
        std::vector<uint8_t> payload(kSampleReplySize);
        if (!host_.ReceiveFrame(payload)) return ReadOutcome::BadFrame;
        CompactSampleReply(payload);
        DataPoint sample;
        DecodeRecord(payload, 0, kSampleReplyValues, sample);
        gCurrentSample = sample;
        return ReadOutcome::Sample;
    }
    if (reply == kReplyNoSample) {
        gCurrentSample = NoSample();
        return ReadOutcome::NoSample;
    }
    return ReadOutcome::BadReply;
}

void SamplingEngine::ReadOwnSample() {
    // gCurrentSample is shared by every window: after a failed read it would
    // still hold the sample of the logger read before, which may be another.
    if (ReadStep() != ReadOutcome::Sample) gCurrentSample = NoSample();
}

// ---- Get Sample ----

void SamplingEngine::GetSample() {
    const bool batch = gBatch;
    if (!batch) {
        if (gClientWindowCount == 0 || !gConnected || gSampleMode != 0 || gBusy) return;
        gBusy = true;
    }
    bool success = false;
    host_.Hourglass(true);
    Trapped(
        [&] {
            ClientWindow* target = batch ? ClientWindowAt(gBatchWindow) : ActiveClientWindow();
            ClientEntry entry;
            if (!target || !EntryOf(*target, entry)) return;
            const int slot = SlotOf(target);
            if (!host_.SelectClient(entry)) return;
            if (!WindowStillIn(target, slot)) return;
            if (batch) LogAppend("Getting sample for client window " + target->Caption() + "...");
            success = target->GetSettings();
            if (!success || !WindowStillIn(target, slot)) return;
            target->ClientSetNumChannels();
            gSampleTick = 0;
            gSampleTimeout = kGetSampleTicks;
            gSamplePending = 1;
            // The machine's ticks count the time-out; the clock only stands
            // in for a timer that has stopped.
            host_.WaitUntil([] { return gSamplePending == 0 || gSampleTimeout == 0; }, 4 * kGetSampleTicks);
            if (gSamplePending == 0 && WindowStillIn(target, slot)) target->SetDP();
        },
        [] {});
    gSamplePending = 0;
    host_.Hourglass(false);
    if (batch)
        LogAppend(success ? "OK\r\n" : "FAIL\r\n");
    else
        gBusy = false;
}

// ---- Sample Continuously ----

void SamplingEngine::SampleContinuously() {
    if (gSampleMode != 0) {
        gStopSampling = true;
        return;
    }
    if (gBusy || !gConnected || gClientWindowCount == 0) return;
    gBusy = true;
    host_.Hourglass(true);
    bool started = false;
    Trapped(
        [&] {
            ClientWindow* target = ActiveClientWindow();
            ClientEntry entry;
            if (!target || !EntryOf(*target, entry)) return;
            const int slot = SlotOf(target);
            if (!host_.SelectClient(entry)) return;
            if (!WindowStillIn(target, slot)) return;
            target->GetSettings();
            if (!WindowStillIn(target, slot) || !target->SettingsValid) return;
            target->ClientSetNumChannels();
            gSampleTick = 0;
            gSampleWindow = slot;
            gSampleClient = target->ClientIndex;
            // Until this logger's first read the run holds no sample: a
            // failed read then shows as none, not as what another window's
            // logger sent last.
            gCurrentSample = NoSample();
            gStopSampling = false;
            gSampleMode = 1;
            started = true;
        },
        [] {});
    host_.Hourglass(false);
    if (!started) gSampleMode = 0;
    gBusy = false;
}

// ---- Auto Update ----

void SamplingEngine::AutoUpdate(const std::string& autoDisconnect) {
    if (gSampleMode >= 4) {
        gStopSampling = true;
        return;
    }
    if (gClientWindowCount == 0) {
        host_.Message(kNoClientsText, 64, kNoClientsTitle);
        return;
    }
    if (autoDisconnect == "1") host_.Message(kAutoDisconnectText, 64, kAutoDisconnectTitle);
    if (!gConnected || gBusy || gSampleMode != 0) return;
    gBusy = true;
    Trapped(
        [&] {
            int answered = 0;
            // Windows may close while a sample is taken: the table is looked
            // at afresh for every slot.
            for (int slot = 0; slot < static_cast<int>(gClientWindows.size()); ++slot) {
                ClientWindow* w = ClientWindowAt(slot);
                if (!w) continue;
                gBatch = true;
                gBatchWindow = slot;
                GetSample();
                gBatch = false;
                if (WindowStillIn(w, slot) && w->SettingsValid) ++answered;
            }
            if (answered == 0) {
                host_.Message(kNoLoggerAnswersText, 48, kNoLoggerAnswersTitle);
            } else {
                gSampleMode = 4;
                gSampleTick = 0;
            }
        },
        [] { gBatch = false; });
    gBusy = false;
}

// ---- The second timer ----

void SamplingEngine::Tick() {
    if (ticking_) return;
    ticking_ = true;
    if (gSamplePending != 0)
        SingleSampleTick();
    else if (gSampleMode != 0)
        SamplingTick();
    ticking_ = false;
}

void SamplingEngine::SingleSampleTick() {
    ++gSampleTick;
    if (gSampleTimeout > 0) --gSampleTimeout;
    Trapped(
        [&] {
            switch (gSamplePending) {
            case 1:
                Trigger(kTriggerSample);
                gSamplePending = 2;
                break;
            case 2:
                if (gSampleTick != 10) break;
                host_.ClearInput();
                Trigger(kTriggerSample);
                gSamplePending = 3;
                break;
            case 3: {
                if (gSampleTick != 12) break;
                ReadOwnSample();
                gSamplePending = 0;
                break;
            }
            default: gSamplePending = 0; break;
            }
        },
        [] {
            gCurrentSample = NoSample();
            gSamplePending = 0;
        });
}

void SamplingEngine::EndSampling() {
    gSampleMode = 0;
    gStopSampling = false;
    gBusy = false;
    host_.Hourglass(false);
}

void SamplingEngine::SamplingTick() {
    // A user command runs: its exchanges are not interleaved with ours.
    if (gBusy) return;
    if (gStopSampling || gClientWindowCount == 0) {
        gStopSampling = false;
        gSampleMode = 0;
        return;
    }
    bool endedEarly = false;
    bool failed = false;
    Trapped(
        [&] {
            if (gSampleTick < kMaxSampleTick) ++gSampleTick;
            switch (gSampleMode) {
            case 1:
                gBusy = true;
                Trigger(kTriggerSample);
                gSampleMode = 2;
                gBusy = false;
                break;
            case 2:
                if (gSampleTick != 10) break;
                gBusy = true;
                host_.ClearInput();
                Trigger(kTriggerSample);
                gSampleMode = 3;
                gBusy = false;
                break;
            case 3: {
                if (gSampleTick != 12) break;
                gBusy = true;
                if (ReadStep() == ReadOutcome::NotAccepted) gCurrentSample = NoSample();
                // The sampled window may have closed, or its entry moved.
                const ClientEntry* entry = ClientAt(gSampleClient);
                ClientWindow* w = ClientWindowAt(gSampleWindow);
                if (!entry || entry->WindowIndex < 0 || !w || w->ClientIndex != gSampleClient) {
                    gStopSampling = true;
                } else {
                    w->SetDP();
                    if (WindowStillIn(w, gSampleWindow)) w->GetStatus();
                }
                gSampleMode = 2;
                gSampleTick = 2;
                gBusy = false;
                break;
            }
            case 4:
                gNextUpdate = host_.SecondsSinceMidnight() - 60;
                gSampleMode = 5;
                break;
            case 5:
            case 6: {
                const double now = host_.SecondsSinceMidnight();
                const bool midnightPassed = now < gNextUpdate;
                if (!midnightPassed && now <= gNextUpdate + 60) break;
                gNextUpdate = midnightPassed ? now : gNextUpdate + 60;
                if (gClientWindowCount == 0) {
                    gStopSampling = true;
                    endedEarly = true; // the next tick stops the machine
                    break;
                }
                AutoUpdatePass();
                if (gSampleMode == 0) endedEarly = true;
                break;
            }
            default: gSampleMode = 0; break;
            }
        },
        [&] { failed = true; });
    if (failed) {
        EndSampling();
        return;
    }
    if (endedEarly) return;
    if (gStopSampling) {
        gStopSampling = false;
        gSampleMode = 0;
    }
}

void SamplingEngine::AutoUpdatePass() {
    gBusy = true;
    host_.Hourglass(true);
    const bool readToo = gSampleMode == 6;
    for (gSampleClient = 1; gSampleClient <= ClientCount(); ++gSampleClient) {
        const ClientEntry* e = ClientAt(gSampleClient);
        if (!e) break;
        gSampleWindow = e->WindowIndex;
        ClientWindow* w = ClientWindowAt(gSampleWindow);
        if (gSampleWindow == -1 || !w) continue;
        const int slot = gSampleWindow;
        ClientEntry entry;
        if (!EntryOf(*w, entry)) continue;
        const std::string caption = w->Caption();
        if (!host_.SelectClient(entry)) {
            gSampleMode = 0;
            gStopSampling = false;
            gBusy = false;
            host_.Hourglass(false);
            host_.Message(AutoUpdateFailedText(caption), 48, kAutoUpdateFailedTitle);
            return;
        }
        if (!WindowStillIn(w, slot) || !w->SettingsValid) continue;
        w->ClientSetNumChannels();
        if (readToo) {
            ReadOwnSample();
            if (!WindowStillIn(w, slot)) continue;
            w->GetTime();
            if (!WindowStillIn(w, slot)) continue;
            // The sample is stamped with the logger's clock as read now.
            gCurrentSample.TimeText = w->LoggerTimeText();
            w->SetDP();
            w->GetStatus();
        }
        host_.ClearInput();
        Trigger(kTriggerAutoUpdate);
    }
    gSampleMode = 6;
    host_.Hourglass(false);
    gBusy = false;
}

} // namespace multi
