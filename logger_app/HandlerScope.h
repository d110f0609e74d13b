#pragma once
// Marks a running command or sampling exchange of a main window. A close
// asked for while one runs only sets the window's pending flag; once the
// outermost one has unwound, the close runs from the event queue, so the
// teardown never pulls away what a waiting handler still uses. The main
// windows of the logger application, the flow build and TavimoAccess use
// it; the first two with the two steps of their close below.
#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <utility>

#include "platform/Ticks.h"

class HandlerScope {
public:
    // depth counts the running handlers of window; closePending is set by the
    // window's close while depth is above 0. unwound, when given, runs once
    // the outermost handler has unwound, before the close is queued.
    HandlerScope(QWidget* window, int& depth, const bool& closePending, std::function<void()> unwound = {})
        : window_(window), depth_(depth), closePending_(closePending), unwound_(std::move(unwound)) {
        ++depth_;
    }
    ~HandlerScope() {
        if (--depth_ > 0) return;
        if (unwound_) unwound_();
        if (closePending_) QTimer::singleShot(0, window_, [w = window_] { w->close(); });
    }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

private:
    QWidget* window_;
    int& depth_;
    const bool& closePending_;
    std::function<void()> unwound_;
};

// The close event of a window while handlers may run: with one running
// (depth above 0) the close waits for it: closePending is set, every wait
// ends with failure at once, the event is ignored and true is returned.
inline bool DeferCloseWhileHandling(QCloseEvent* e, int depth, bool& closePending) {
    if (depth <= 0) return false;
    closePending = true;
    platform::AbortWaits(true);
    e->ignore();
    return true;
}

// The last steps of a main window's shut-down: every other window closes
// (the main window itself when its close event returns), the shut-down is
// marked done, no close is pending any more and waits may run again.
inline void FinishShutDown(QWidget* mainWindow, bool& shutDown, bool& closePending) {
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows)
        if (w != mainWindow && w->isVisible()) w->close();
    shutDown = true;
    closePending = false;
    platform::AbortWaits(false);
}
