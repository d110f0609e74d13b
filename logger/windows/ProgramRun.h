#pragma once
// How each of the four programs runs once its main window has loaded: the
// event queue runs until the last window has closed and every box that the
// close left to show (settings not saved, ShowUnlessSaved) has been
// answered. A main window that refuses its close stays open, and the
// program with it.

// Runs the program; its exit status. Every main returns this.
int RunUntilLastWindowClosed();
