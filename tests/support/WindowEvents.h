#pragma once
// A test's wait for a window event (a window becoming active, a command
// ending, a timer's tick): bounded, and when the event does not come, a
// failure that says which, so that a missing connection fails the test in
// time instead of leaving it to hang (or to go on against a window in
// another state than the test believes). For ASSERT_TRUE.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string_view>

#include "tests/support/MainWindowDriver.h"

namespace testsupport {

// Generous: what it bounds normally takes a few milliseconds.
inline constexpr std::chrono::milliseconds kWindowEventLimit{20'000};

// Runs the event queue until done() holds.
inline ::testing::AssertionResult WaitFor(std::string_view what, const std::function<bool()>& done,
                                          std::chrono::milliseconds limit = kWindowEventLimit) {
    if (PumpUntil(done, limit)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "waited " << limit.count() << " ms in vain for " << what;
}

} // namespace testsupport
