#pragma once
// Marks a running command or sampling exchange of a main window. A close
// asked for while one runs only sets the window's pending flag; once the
// outermost one has unwound, the close runs from the event queue, so the
// teardown never pulls away what a waiting handler still uses. The main
// windows of the logger application, the flow build and TavimoAccess use
// it.
#include <QTimer>
#include <QWidget>
#include <functional>
#include <utility>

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
