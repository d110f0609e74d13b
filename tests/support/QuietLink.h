#pragma once
// The wait of a test between two cases against the same emulated logger:
// until the answers the logger still holds back (late ones) have been sent
// and nothing is on its way between the program's port and the emulators,
// so that no stale byte reaches the next case (a request that arrives late
// would take the turn of the next case's fault, an answer that arrives late
// would be taken for that case's own). Bounded, with the event queue
// running meanwhile; a busy machine only makes it last longer.
#include <chrono>

#include "emulators/lib/LoggerEmulator.h"
#include "platform/Deadline.h"
#include "platform/Ticks.h"

namespace testsupport {

inline bool WaitForQuietLink(const emu::LoggerEmulator& logger, std::chrono::seconds limit = std::chrono::seconds(60)) {
    auto busy = [&] { return logger.OutputPending() || platform::PeerBusy(); };
    const auto end = std::chrono::steady_clock::now() + limit;
    while (busy() && std::chrono::steady_clock::now() < end)
        platform::PumpUntil([] { return false; }, platform::Deadline(std::chrono::milliseconds(5)));
    return !busy();
}

} // namespace testsupport
