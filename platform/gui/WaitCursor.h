#pragma once
// The hourglass over every window of the program for the life of the
// object (the application's override cursor). Links Qt Gui only.
#include <QGuiApplication>

namespace platform {

class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace platform
