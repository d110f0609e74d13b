/*
 * The main window's rules that need no widgets: the start-up switches, the caption and the
 * prepared logger id, the bar geometry and bar heights, the enabling tables and the sampling state
 * machine. Sampling runs from SamplingTicker::Tick, which counts the Get Sample wait down and
 * takes gBusy, through NextSampleAction, which moves gSampleState on, to an exchange such as
 * RunSampleExchange, which sends the frames and adds the sample. WaitForOneSample sets
 * gSampleRequested and pumps events so that Tick can serve it; the two share only the flags of
 * MainState.
 */
#include "logger_app/logic/MainLogic.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "logger/Comm.h"
#include "logger/Connect.h"
#include "logger/LiveReadings.h"
#include "logger/Main.h"
#include "logger/Protocol.h"
#include "logger_app/logic/MainState.h"
#include "platform/TextHelpers.h"
#include "platform/Ticks.h"

namespace mainwindow {

Switches ParseSwitches(std::string_view line) {
    Switches s;
    // A plain substring search, so "-d" or "-i" anywhere counts, even inside another word or a
    // path.
    if (line.find("-d") != std::string_view::npos) s.errorTrapping = false;
    if (line.find("-i") != std::string_view::npos) s.imageFileMenu = true;
    // -w is looked for without regard to case; its number is read from the
    // line as typed.
    if (size_t p = LowerAscii(line).find("-w"); p != std::string::npos) {
        // The number is the whole rest after the first "-w" or "-W", so "-d -W 8" gives " 8" and a
        // timeout of 8; "-w8 -d" leaves the default 4.
        if (auto v = WholeNumberIn(line.substr(p + 2), 1, 32000)) s.modemTimeout = static_cast<int>(*v);
    }
    return s;
}

std::string CaptionWithVersion(std::string_view title, Version v) {
    return std::string(title) + " v" + std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
           std::to_string(v.revision);
}

std::string PreparedLoggerId(Version v) {
    std::string id = "TL2 " + std::to_string(v.major) + std::to_string(v.minor) + std::to_string(v.revision);
    // Long versions are cut: 2.10.15 gives "TL2 21015", which is cut to "TL2 2101".
    id.resize(8, ' ');
    return id;
}

// substr(0, 3) of a shorter id gives the whole id, so "TL" is simply false.
bool IsPreparedLoggerId(std::string_view id) { return id.substr(0, 3) == "TL2"; }

BarGeometry BarGeometryFrom(const Rect& meterFrame, const Rect& barFrame) {
    BarGeometry g;
    // The bar sits inside its frame at fixed twip margins; left adds the column frame's left
    // because barFrame is measured inside it.
    g.top = barFrame.top + 120;
    g.height = barFrame.height - 160;
    g.left = barFrame.left + meterFrame.left + 40;
    g.width = barFrame.width - 100;
    return g;
}

int BarHeightFor(double value, double bottom, double top, int barHeight) {
    const double range = top - bottom;
    float f = 0;
    // The share is computed in double and narrowed to float; a scale narrower than 0.00001 in
    // either direction leaves it at 0.
    if (!(std::fabs(range) < 0.00001)) f = static_cast<float>((value - bottom) / range);
    // A value that is not a number draws an empty bar.
    if (!(f > 0)) f = 0;
    if (f > 1) f = 1;
    // For example, value 5 on a scale from 0 to 10 with barHeight 100 gives f 0.5 and a height of
    // 50; nearbyint rounds halves to even under the default rounding mode.
    return static_cast<int>(std::nearbyint(static_cast<double>(f * static_cast<float>(barHeight))));
}

bool StepBar(MeterColumn& c, int y0, int barHeight, int& yTop) {
    const int h = BarHeightFor(c.Value[0], c.Bottom, c.Top, barHeight);
    // The bar grows up from the bottom of the area: y0 1000, barHeight 1840 and h 920 give a top
    // of 1920.
    const int top = y0 + barHeight - h;
    if (top == c.DrawnTop && c.Visible == c.DrawnVisible) return false;
    c.DrawnTop = top;
    yTop = top;
    return true;
}

namespace {

// The commands that need a connection and are shut while sampling.
constexpr Control kLoggerCommands[] = {
    Control::cmdGetSettings,     Control::cmdGetHistoryData,   Control::cmdClearMemory,
    Control::cmdSynchronizeTime, Control::cmdSetup,            Control::mnuGetSettings,
    Control::imnuGetSettings,    Control::mnuGetHistoryData,   Control::imnuGetHistoryData,
    Control::mnuClearHistory,    Control::imnuClearHistory,    Control::mnuSynchronizeTime,
    Control::imnuSynchronizeTime, Control::mnuSetup,           Control::imnuSetup,
    Control::mnuResetPulseAccs,  Control::imnuResetPulseAccs,
};

// Only the named entry is written; entries never set stay empty, so the window leaves those
// controls as they are.
void Set(Enabling& e, Control c, bool on) { e.enabled[static_cast<size_t>(c)] = on; }

} // namespace

Enabling EnablingForConnection(bool connected) {
    Enabling e;
    // cmdConnect stays enabled both ways because it toggles the connection; only its caption
    // changes.
    Set(e, Control::cmdConnect, true);
    e.connectCaptionId = connected ? 12 : 11;
    for (Control c : kLoggerCommands) Set(e, c, connected);
    Set(e, Control::chkSampleContinuously, connected);
    Set(e, Control::mnuConnect, !connected);
    Set(e, Control::imnuConnect, !connected);
    Set(e, Control::mnuDisconnect, connected);
    Set(e, Control::imnuDisconnect, connected);
    Set(e, Control::mnuFirmwareVersion, connected);
    Set(e, Control::mnuSampleContinuously, connected);
    Set(e, Control::imnuSampleContinuously, connected);
    e.statusTextId = connected ? 13 : 14;
    e.statusConnectedColour = connected;
    return e;
}

// Only disabling: every other entry is left unset, so the sampling check box stays usable to stop
// sampling.
Enabling EnablingWhileSampling() {
    Enabling e;
    Set(e, Control::cmdConnect, false);
    for (Control c : kLoggerCommands) Set(e, c, false);
    Set(e, Control::mnuDisconnect, false);
    Set(e, Control::imnuDisconnect, false);
    return e;
}

ContinuousOutcome StepContinuous(const ContinuousInputs& in, ContinuousState& s) {
    ContinuousOutcome out;
    if (!in.boxChecked) {
        s.sampleContinuously = false;
    } else if (!in.connected) {
        // A checked box without a logger is unchecked and the state is left alone.
        out.uncheckBox = true;
    } else if (!in.busy) {
        // While another command is busy nothing changes; the box stays checked and the next tick
        // tries again. A fresh start resets the counter so that its first tick triggers.
        if (!s.sampleContinuously) {
            s.sampleContinuously = true;
            s.sampleState = 0;
            out.clearClock = true;
        }
        s.lastConnected = false;
    }
    return out;
}

SampleAction NextSampleAction(int& state, bool continuous, bool singleRequested) {
    const int s = state;
    // Continuously: 0 triggers and becomes 1, 5 reads and becomes 6, and the other ticks only
    // count until 10 wraps to 0. Single: 0 triggers, 10 triggers again and 12 reads, giving state
    // 13.
    if (s == 0 || (s == 10 && singleRequested)) {
        state = s + 1;
        return SampleAction::Trigger;
    }
    if ((s == 5 && continuous) || (s == 12 && singleRequested)) {
        state = s + 1;
        return SampleAction::Read;
    }
    // The counter is a 16-bit number in the logger application; it never
    // needs more than the Get Sample wait's 25 ticks.
    state = s < 32767 ? s + 1 : s;
    if (continuous && state >= 10) state = 0;
    return SampleAction::Count;
}

void SamplingTicker::Tick(const Exchange& exchange) {
    // 1. The Get Sample wait's count-down.
    if (gSampleTimeout > 0) --gSampleTimeout;
    // 2. Nothing asked for, or no logger.
    if (!(gSampleContinuously || gSampleRequested) || !gConnected) return;
    // A tick that arrives while an exchange waits for the logger lets the
    // running one end.
    if (running_) return;
    // 3. Continuous sampling takes the busy flag for its exchange.
    const bool continuous = gSampleContinuously;
    if (continuous) {
        // With another command busy the whole tick is skipped and the step counter does not move.
        if (gBusy) return;
        gBusy = true;
    }
    // 4-5. One step of the state machine; the step counter moves on before
    // the exchange starts.
    const SampleAction action = NextSampleAction(gSampleState, continuous, gSampleRequested);
    if (action != SampleAction::Count) {
        running_ = true;
        // The guard clears running_ when the exchange returns, even if it throws.
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{running_};
        exchange(action, continuous);
    }
    // 6. The flag this tick took is given back; Get Sample's stays with it.
    if (continuous) gBusy = false;
}

void RunSampleExchange(SampleAction action, bool continuous, bool (*readStatus)()) {
    using namespace protocol;
    switch (action) {
    case SampleAction::Count: return;
    case SampleAction::Trigger:
        // The reply byte of the trigger is read and dropped.
        SendFrame({kCmdTriggerSample, 1}, 0);
        ReadByte(gCommTimeout);
        return;
    case SampleAction::Read: {
        // A failed send leaves gSampleRequested set, so Get Sample ends when its wait runs out.
        if (!SendFrame({kCmdReadSample}, 0)) return;
        const int reply = ReadByte(gCommTimeout);
        if (reply == kReplyAck) {
            std::vector<uint8_t> payload(kSampleReplySize);
            // A failed receive or decode adds no sample but still ends the request below; a reply
            // other than acknowledge or no-sample adds nothing either.
            if (ReceiveFrame(payload)) {
                CompactSampleReply(payload);
                DataPoint sample;
                if (DecodeRecord(payload, 0, kSampleReplyValues, sample)) AddSample(sample);
            }
        } else if (reply == kReplyNoSample) {
            AddSample(DataPoint{}); // no time, every value missing
        }
        if (continuous) readStatus();
        if (gSampleRequested) gSampleRequested = false;
        return;
    }
    }
}

void WaitForOneSample() {
    gSampleRequested = true;
    gSampleState = 0;
    // 25 ticks cover the single request's trigger at 0, its repeat at 10 and the read at 12; the
    // 26-tick deadline is a backstop one tick beyond the count-down.
    gSampleTimeout = 25;
    platform::PumpUntil([] { return !(gSampleTimeout > 0 && gSampleRequested); }, platform::TickDeadline(26));
    gSampleTimeout = 0;
    gSampleRequested = false;
}

void EmptyMeterColumns(int count) {
    for (int i = 0; i < count; ++i) {
        const size_t k = static_cast<size_t>(i);
        // The reset column's own Bottom, Top and Units fill the texts, formatted with 3 decimals.
        gMeterColumns[k] = MeterColumn{};
        gReadingsDisplay.Min[k] = FormatValue(gMeterColumns[k].Bottom, 3);
        gReadingsDisplay.Max[k] = FormatValue(gMeterColumns[k].Top, 3);
        gReadingsDisplay.Value[k].clear();
        gReadingsDisplay.Units[k] = gMeterColumns[k].Units;
        gReadingsDisplay.History[k].clear();
    }
}

} // namespace mainwindow
