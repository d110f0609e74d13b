#pragma once
namespace testsupport {
// Ties the waits of the code under test to the emulators running in the
// test: a wait's deadline, and a window's tick timers, do not run on while
// an emulator is still at work on what it was sent, so a busy machine that
// runs the emulator late never turns into a time-out, a resend or one more
// request; and a wait's deadline waits for the windows' tick timers to give
// the ticks it counts. A peer that stays silent on purpose (a fault) still
// times out after the ticks the code waits. Installed once by the tests'
// main.
void InstallPeerGate();
} // namespace testsupport
