#pragma once
// The tick model: every wait for a peer counts 100 ms ticks while it keeps
// the event queue running, and returns the moment its condition holds.
#include <chrono>
#include <functional>

#include "platform/Deadline.h"
#include "platform/FunctionRef.h"

namespace platform {

// The length of one tick (kRealTickLength); tests may shorten it.
std::chrono::milliseconds TickLength();
void SetTickLength(std::chrono::milliseconds len);

// The deadline of a count-down of `ticks` ticks from now.
Deadline TickDeadline(int ticks);

// Runs the event queue (or, without an application object, sleeps in poll)
// until done() holds, the deadline passes or waits are aborted. Wakes on
// input at fd (when fd >= 0, onReadable is called to take it in and returns
// false once the descriptor has nothing more to give, e.g. a hang-up), on any
// event, and at the deadline; never spins. Returns done() at the end. The
// deadline is read again after every wake-up, so done() may move it. done
// and onReadable are the caller's, used only until PumpUntil returns.
bool PumpUntil(FunctionRef<bool()> done, const Deadline& deadline, int fd = -1, FunctionRef<bool()> onReadable = {});

// A test that runs a peer in simulated time waits through this instead
// (nullptr: the event queue and poll): it moves its clock on to the
// deadline or, for a wait that takes input (onReadable), to the moment the
// peer's bytes wake it, until done() holds.
using SimulatedPump = bool (*)(FunctionRef<bool()> done, const Deadline& deadline, FunctionRef<bool()> onReadable);
void SetSimulatedPump(SimulatedPump pump);

// A descriptor is being closed: the waits drop what they kept for it.
void ForgetDescriptor(int fd);

// Tests that count the exchanges with an emulated peer install a probe that
// says whether the peer is still at work on what it was sent (taking it in,
// answering it, or carrying its answer). A wait whose deadline has passed
// keeps waiting while the probe says so (for at most kLongestPeerHold more),
// so a peer that a busy machine runs late is never taken for a silent one:
// the count-down only runs out on a peer that has nothing more to say.
// Without a probe (the programs) deadlines are kept as they are.
inline constexpr std::chrono::seconds kLongestPeerHold{20};
void SetPeerBusyProbe(std::function<bool()> probe);
bool PeerBusy();
// Tests also install a probe that says whether the windows' tick timers,
// which a busy machine runs late, have given fewer than `ticks` ticks since
// `since`: a wait of that many ticks is then held past its deadline too, so
// that a count-down kept by a timer and the wait's own deadline agree.
void SetTicksBehindProbe(std::function<bool(Clock::time_point since, int ticks)> probe);
// Whether a wait begun at `started` whose `deadline` has passed is held on
// by those probes; a wait that keeps a deadline of its own inside its
// condition asks this before it gives up.
bool HeldAtDeadline(const Deadline& deadline, Clock::time_point started);

// Set when a window that owns a running wait is closing: every wait returns
// at once until the flag is cleared.
void AbortWaits(bool on);
bool WaitsAborted();

} // namespace platform
