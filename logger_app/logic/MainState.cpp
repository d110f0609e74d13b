/*
 * Defines the shared link, sampling and bar flags that MainState.h declares, all starting false,
 * zero or empty.
 */
#include "logger_app/logic/MainState.h"

bool gLastConnected = false;
bool gBusy = false;
bool gSampleContinuously = false;
bool gSampleRequested = false;
int gSampleState = 0;
int gSampleTimeout = 0;

bool gShowBaudRate = false;
std::string gDOHelpFile;
bool gBarsSuspended = false;
int gBarTop = 0;
int gBarLeft = 0;
int gBarHeight = 0;
int gBarWidth = 0;
