/*
 * Records the order in which the program's top-level windows take the focus and picks the owner
 * for a dialog from it. FollowActivation clears the record and hooks focusWindowChanged when the
 * application object is created, and NoteActive keeps each window once, the latest last.
 * DialogOwner tries, in turn, the Qt active modal widget, the active window, the latest recorded
 * window still shown, a shown main window, and the first main window found.
 */
#include "logger/windows/DialogOwner.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <vector>

namespace {

// The program's windows in the order they were last active, the latest at
// the end: the topmost of them that is still shown comes last.
std::vector<QPointer<QWidget>>& ActivationOrder() {
    static std::vector<QPointer<QWidget>> order;
    return order;
}

void NoteActive(QWindow* window) {
    if (!window) return;
    QWidget* active = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window) active = w;
    // Popups and tooltips take the focus only for a while, so they are not recorded.
    if (!active || active->windowType() == Qt::Popup || active->windowType() == Qt::ToolTip) return;
    auto& order = ActivationOrder();
    // Dropping closed windows and the window's earlier entry keeps each window once.
    std::erase_if(order, [active](const QPointer<QWidget>& w) { return !w || w == active; });
    order.emplace_back(active);
}

void FollowActivation() {
    // Only a widget application has top-level widgets to follow.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    ActivationOrder().clear();
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, &NoteActive);
}

bool Shown(const QWidget* w) { return w && w->isVisible() && !w->isMinimized(); }

} // namespace

Q_COREAPP_STARTUP_FUNCTION(FollowActivation)

QWidget* DialogOwner() {
    if (QWidget* w = QApplication::activeModalWidget()) return w;
    if (QWidget* w = QApplication::activeWindow()) return w;
    const auto& order = ActivationOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (Shown(*it)) return *it;
    QWidget* main = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!qobject_cast<QMainWindow*>(w)) continue;
        if (Shown(w)) return w;
        // A hidden or minimised main window is still returned when nothing else is shown.
        if (!main) main = w;
    }
    return main;
}
