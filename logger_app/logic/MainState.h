#pragma once
// The run's link and sampling flags and the main window's start-up values
// that other windows of the logger application read. The connection flag
// gConnected lives with the connect dialog's state (logger/Connect.h).
#include <string>

// The connection state for which the commands were last enabled.
extern bool gLastConnected;
// A command runs: every other command stands aside until it is cleared.
extern bool gBusy;
// Continuous sampling runs (one sample a second).
extern bool gSampleContinuously;
// Get Sample asks the sampling timer for one sample; cleared when it has
// been read or reported missing.
extern bool gSampleRequested;
// The step counter of the sampling state machine.
extern int gSampleState;
// Ticks left of the Get Sample wait, counted down by the sampling timer.
extern int gSampleTimeout;

// Set at start-up and never cleared: the setup editor offers its baud rate.
extern bool gShowBaudRate;
// The oxygen build's sensor help file beside the program, or "".
extern std::string gDOHelpFile;
// True while the meter columns are being built: no bars are drawn.
extern bool gBarsSuspended;
// The bar geometry in twips, from meter column 0 (window coordinates; the
// top is measured from the column frame's top).
extern int gBarTop;
extern int gBarLeft;
extern int gBarHeight;
extern int gBarWidth;
