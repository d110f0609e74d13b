#pragma once
// The sampling engine of the multi-logger program: live samples from the
// remote loggers, taken in two steps (the logger is told to measure with
// command 09, and about a second later the result is read with 0A) by two
// state machines that the main window's second timer steps every 100 ms:
//
// - the single-sample machine (gSamplePending) serves Get Sample, which
//   waits for it with the event queue running;
// - the sampling machine (gSampleMode) runs Sample Continuously (modes 1 to
//   3, one sample a second from the active window) and Auto Update (modes 4
//   to 6, one pass a minute over every open window).
//
// A decoded sample goes into gCurrentSample and is pushed into its window
// with SetDP. Everything the machines do outside themselves (the link, the
// clock, the hourglass, message boxes, the wait) goes through a
// SamplingHost, so tests step the machines tick by tick against a script.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "access/core/AddressBook.h"
#include "access/core/ClientWindows.h"

namespace multi {

// ---- Engine state (module-level, for the whole run) ----
// Single-sample machine: 0 idle, 1 to 3 its steps.
extern int gSamplePending;
// Sampling machine: 0 idle; 1 to 3 Sample Continuously; 4 to 6 Auto Update.
extern int gSampleMode;
// End the sampling machine at its next tick.
extern bool gStopSampling;
// Ticks counted by the machines (the sampling machine up to 32767).
extern int gSampleTick;
// Ticks left for one Get Sample.
extern int gSampleTimeout;
// Slot of the window being sampled, and its entry.
extern int gSampleWindow;
extern int gSampleClient;
// Auto Update: seconds since midnight of the last pass, on a minute grid.
extern double gNextUpdate;

inline constexpr int kGetSampleTicks = 25;
inline constexpr int kMaxSampleTick = 32767;

// The trigger arguments of command 09.
inline constexpr uint8_t kTriggerSample = 1;     // Get Sample, Sample Continuously
inline constexpr uint8_t kTriggerAutoUpdate = 0; // Auto Update

// "No sample": an empty time text and every value -1.
DataPoint NoSample();

// ---- Messages (fixed English) ----
inline constexpr const char* kNoClientsText = "There are no client windows active!";
inline constexpr const char* kNoClientsTitle = "No Clients";
inline constexpr const char* kAutoDisconnectText =
    "The 5-Minute Auto Disconnect Timer will be disabled as long as Auto Update is running.";
inline constexpr const char* kAutoDisconnectTitle = "Auto Disconnect";
inline constexpr const char* kNoLoggerAnswersText = "Error: unable to communicate with any open client logger!";
inline constexpr const char* kNoLoggerAnswersTitle = "Communication Error";
inline constexpr const char* kAutoUpdateFailedTitle = "Auto Update Failed";
// "Error: unable to connect with radio " and the window's caption in quotes.
std::string AutoUpdateFailedText(const std::string& caption);

// What the machines need from outside.
class SamplingHost {
public:
    virtual ~SamplingHost() = default;
    // Routes the server radio to an entry's logger (SelectClient).
    virtual bool SelectClient(const ClientEntry& entry) = 0;
    // One frame, sent once; true when the logger accepted it.
    virtual bool SendFrame(const std::vector<uint8_t>& payload) = 0;
    // One unframed byte within gCommTimeout ticks, or -1.
    virtual int ReadByte() = 0;
    // One reply frame that fills payload exactly.
    virtual bool ReceiveFrame(std::vector<uint8_t>& payload) = 0;
    virtual void ClearInput() = 0;
    // Seconds since midnight, local time.
    virtual double SecondsSinceMidnight() = 0;
    // The main window's hourglass.
    virtual void Hourglass(bool on) = 0;
    virtual void Message(const std::string& prompt, long style, const std::string& title) = 0;
    // Runs the event queue (the machines' timer with it) until done() holds,
    // or ticks ticks have passed by the clock.
    virtual void WaitUntil(const std::function<bool()>& done, int ticks) = 0;
};

// The host parts that need no window: the program's link, the input
// buffer of its port and the PC's clock.
class LinkSamplingHost : public SamplingHost {
public:
    bool SelectClient(const ClientEntry& entry) override;
    bool SendFrame(const std::vector<uint8_t>& payload) override;
    int ReadByte() override;
    bool ReceiveFrame(std::vector<uint8_t>& payload) override;
    void ClearInput() override;
    double SecondsSinceMidnight() override;
    void WaitUntil(const std::function<bool()>& done, int ticks) override;
};

class SamplingEngine {
public:
    explicit SamplingEngine(SamplingHost& host) : host_(host) {}

    // Get Sample (button "Get Sample"): the settings and one sample of the
    // active window, or of the window in slot gBatchWindow in an
    // all-windows run, which then logs the outcome.
    void GetSample();
    // Button "Sample Continuously": starts continuous sampling of the active
    // window; while any sampling runs, asks it to stop.
    void SampleContinuously();
    // Menu item "Update All Client Windows Every Minute": starts Auto Update
    // after a first sample of every open window; while it runs, asks it to
    // stop. autoDisconnect is the stored idle-disconnect option.
    void AutoUpdate(const std::string& autoDisconnect);
    // One tick of the second timer. A tick that arrives while one still
    // runs (inside its waits) does nothing.
    void Tick();

    // How the last read step ended.
    enum class ReadOutcome { NotAccepted, Sample, NoSample, BadReply, BadFrame };

private:
    void SingleSampleTick();
    void SamplingTick();
    void AutoUpdatePass();
    void Trigger(uint8_t argument);
    ReadOutcome ReadStep();
    // The read step of Get Sample and the Auto Update pass: gCurrentSample
    // afterwards holds the sample this logger sent, or no sample when it has
    // none or the read failed in any way.
    void ReadOwnSample();
    void EndSampling();

    SamplingHost& host_;
    bool ticking_ = false;
};

// True while window is still open in slot (it may close while a step
// waits).
bool WindowStillIn(const ClientWindow* window, int slot);

} // namespace multi
