#pragma once
// The window that a message box or one of the program's own dialogs stands
// above and is centred on.
class QWidget;

// The active modal window, else the active window. When no window of the
// program is active (the operator works in another program while a
// download runs, or no window manager hands out the focus), the program's
// window that was active last and is still shown; else its main window.
// Null only while the program has no window at all.
QWidget* DialogOwner();
