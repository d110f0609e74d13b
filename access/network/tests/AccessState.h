#pragma once
// The multi-logger program's shared state as it is at start-up, for the
// window tests that run the main window again and again in one process.
#include "access/core/AddressBook.h"
#include "access/network/BatchLog.h"
#include "access/core/ClientWindows.h"
#include "access/network/MainShell.h"
#include "access/network/RadioLink.h"
#include "access/network/SamplingEngine.h"
#include "logger/Connect.h"
#include "logger_app/logic/MainState.h"
#include "platform/Ticks.h"

namespace accesstest {

inline void ResetAccessState() {
    multi::gLinkState = multi::LinkState::Disconnected;
    multi::gShownLinkState = multi::LinkState::Disconnected;
    multi::gCommBusy = false;
    multi::gShuttingDown = false;
    multi::gIdleTicks = 0;
    multi::ForgetRadioSettings();
    multi::gClients.clear();
    multi::gClientWindows.clear();
    multi::gClientWindowCount = 0;
    multi::gSampleMode = 0;
    multi::gSamplePending = 0;
    multi::gStopSampling = false;
    multi::gBatch = false;
    multi::AddressBook.clear();
    multi::AutoDisconnect.clear();
    gConnected = false;
    gBusy = false;
    platform::AbortWaits(false);
}

} // namespace accesstest
