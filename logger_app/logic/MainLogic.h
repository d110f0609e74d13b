#pragma once
// The main window's rules that need no window: the start-up switches, the
// caption and the id of a prepared logger, the bar geometry, the enabling
// tables and the steps of the sampling state machine. The window binds them
// to its widgets; tests step them directly.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "logger/LiveReadings.h"

namespace mainwindow {

// ---- Start-up switches ----

// What the command line (CommandLineText) asks for besides the language,
// which ChooseLanguage reads. Each switch may stand anywhere on the line; the
// number after -w is the whole rest of the line, blanks around it allowed,
// so -w comes last (-d -w8). A rest that is not a whole number in range
// leaves the default.
struct Switches {
    bool errorTrapping = true;   // -d (case-sensitive) turns it off
    bool imageFileMenu = false;  // -i (case-sensitive)
    int modemTimeout = 4;        // -w or -W: 1..32000 ticks
};
Switches ParseSwitches(std::string_view commandLine);

// ---- Version ----

struct Version {
    int major = 0;
    int minor = 0;
    int revision = 0;
};

// "Tavimo DO Monitor" and 2.1.9 give "Tavimo DO Monitor v2.1.9".
std::string CaptionWithVersion(std::string_view title, Version v);

// The id written into a logger prepared by this program: the product code, a
// blank and the version digits, cut or padded with blanks to 8 characters
// (2.1.5 gives "TL2 215 ").
std::string PreparedLoggerId(Version v);

// True when a logger id read from a logger starts with the product code.
bool IsPreparedLoggerId(std::string_view id);

// ---- Meter bars (all in twips) ----

inline constexpr int kColumnSpacing = 1180;
inline constexpr int kMeterCount = 8;

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Where the bars are drawn, computed once from column 0.
struct BarGeometry {
    int top = 0;    // below the top of the column frame
    int left = 0;   // window x of column 0's bar
    int height = 0;
    int width = 0;
};

// meterFrame: column 0's frame in the window; barFrame: its bar frame inside
// the column frame.
BarGeometry BarGeometryFrom(const Rect& meterFrame, const Rect& barFrame);

// The height of the bar of a value on a scale from bottom to top: the share
// of the scale (single precision, held to 0..1) times the bar height,
// rounded halves to even. A scale narrower than 0.00001 gives 0.
int BarHeightFor(double value, double bottom, double top, int barHeight);

// One column of the refresh tick's drawing step (Visible, Bottom, Top,
// Value[0], DrawnTop and DrawnVisible of the column). y0 is the window y of
// the bar area's top. When the bar top or the visibility changed, stores the
// new bar top in DrawnTop, gives it in yTop and returns true (the column is
// to be painted anew); otherwise returns false. DrawnVisible is left to the
// labels step.
bool StepBar(MeterColumn& c, int y0, int barHeight, int& yTop);

// ---- Enabling of the commands ----

enum class Control {
    cmdConnect,
    cmdGetSettings,
    cmdGetHistoryData,
    cmdClearMemory,
    cmdSynchronizeTime,
    cmdSetup,
    chkSampleContinuously,
    mnuConnect,
    imnuConnect,
    mnuDisconnect,
    imnuDisconnect,
    mnuFirmwareVersion,
    mnuSampleContinuously,
    imnuSampleContinuously,
    mnuGetSettings,
    imnuGetSettings,
    mnuGetHistoryData,
    imnuGetHistoryData,
    mnuClearHistory,
    imnuClearHistory,
    mnuSynchronizeTime,
    imnuSynchronizeTime,
    mnuSetup,
    imnuSetup,
    mnuResetPulseAccs,
    imnuResetPulseAccs,
};
inline constexpr int kControlCount = static_cast<int>(Control::imnuResetPulseAccs) + 1;

// What the refresh tick sets; nothing set means unchanged.
struct Enabling {
    std::array<std::optional<bool>, kControlCount> enabled{};
    std::optional<int> connectCaptionId; // string id of cmdConnect's caption
    std::optional<int> statusTextId;     // string id of lblCommStatus
    bool statusConnectedColour = false;  // green when connected, else red

    std::optional<bool> operator[](Control c) const { return enabled[static_cast<size_t>(c)]; }
};

// After the connection state changed (no command running, not sampling).
Enabling EnablingForConnection(bool connected);
// Every tick while sampling continuously.
Enabling EnablingWhileSampling();

// ---- Continuous sampling follows the check box (refresh tick step 4) ----

struct ContinuousInputs {
    bool boxChecked = false;
    bool connected = false;
    bool busy = false;
};
struct ContinuousState {
    bool sampleContinuously = false;
    int sampleState = 0;
    bool lastConnected = false;
};
struct ContinuousOutcome {
    bool uncheckBox = false;  // the box is to be unchecked
    bool clearClock = false;  // continuous sampling just started: empty the clock text
};
ContinuousOutcome StepContinuous(const ContinuousInputs& in, ContinuousState& s);

// ---- The sampling state machine (sampling tick step 5) ----

enum class SampleAction {
    Count,   // nothing to send
    Trigger, // payload 09 01: take a sample
    Read,    // payload 0A: read the sample
};

// Advances the step counter for one tick and says which exchange belongs to
// it: continuously a trigger at 0 and a read at 5 in a ten-tick cycle; for a
// single request a trigger at 0 and 10 and the read at 12.
SampleAction NextSampleAction(int& state, bool continuous, bool singleRequested);

// The exchange with the logger for one step of the sampling state machine:
// a trigger (its outcome is not looked at: the read tells), or the read of
// the sample, which goes to the recent samples (every value missing when
// the logger has none). A continuous read is followed by the logger's
// status through readStatus, the build's status command. A read ends a
// single request; one whose request is not taken leaves it set, so Get
// Sample ends when its wait runs out.
void RunSampleExchange(SampleAction action, bool continuous, bool (*readStatus)());

// The whole sampling tick over the shared flags (gSampleTimeout,
// gSampleContinuously, gSampleRequested, gConnected, gBusy, gSampleState).
// exchange runs the action of the step with the logger; it keeps the event
// queue running while it waits, so further ticks may arrive meanwhile: such
// a tick only counts the Get Sample wait down and starts no second exchange.
// Continuous sampling holds gBusy for its exchange; a single sample runs
// under the busy flag of the Get Sample command, which keeps it.
class SamplingTicker {
public:
    using Exchange = std::function<void(SampleAction action, bool continuous)>;
    void Tick(const Exchange& exchange);
    bool ExchangeRunning() const { return running_; }

private:
    bool running_ = false;
};

// The wait of the Get Sample command once the settings are read: asks the
// sampling tick for one sample and runs the event queue until it has been
// read or 25 ticks have passed. The request is withdrawn in any case.
void WaitForOneSample();

// The meter columns before any logger is known: the first count columns
// empty, their texts the range 0.000 to 0.000 with no value, units or
// history.
void EmptyMeterColumns(int count);

} // namespace mainwindow
