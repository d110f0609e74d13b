#pragma once
// Monotonic time for every wait: durations are std::chrono types, a wait
// takes a Deadline.
#include <chrono>

namespace platform {

using Clock = std::chrono::steady_clock;

// The length of a tick of the programs; tests may shorten the tick in use
// (TickLength, platform/Ticks.h).
inline constexpr std::chrono::milliseconds kRealTickLength{100};

// The time every wait of the links reads: the steady clock, or the one a
// test that runs a peer in simulated time sets (SimulatedTime,
// platform/SerialPort.h).
using ClockSource = Clock::time_point (*)();
namespace detail {
inline ClockSource clockSource = nullptr;
} // namespace detail
inline Clock::time_point Now() { return detail::clockSource ? detail::clockSource() : Clock::now(); }
// nullptr: the steady clock.
inline void SetClockSource(ClockSource source) { detail::clockSource = source; }

class Deadline {
public:
    explicit Deadline(Clock::duration d) : at_(Now() + d) {}
    static Deadline At(Clock::time_point t) { Deadline x{Clock::duration::zero()}; x.at_ = t; return x; }
    bool Expired() const { return Now() >= at_; }
    Clock::duration Remaining() const {
        auto r = at_ - Now();
        return r < Clock::duration::zero() ? Clock::duration::zero() : r;
    }
    Clock::time_point When() const { return at_; }

private:
    Clock::time_point at_;
};

} // namespace platform
