#pragma once
// Drives the logger application's windows from a test or the demo snapshot:
// answers modal dialogs as they open (the Connect dialog, the history
// windows, the About box) and waits on conditions with the event queue
// running. Message boxes are answered by MessageBoxScript.
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <string>

#include "logger/windows/frmConnect.h"
#include "platform/Deadline.h"
#include "platform/Ticks.h"

namespace testsupport {

// The first visible top-level window of type W, or null.
template <class W>
W* FindVisible() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<W*>(w); t && t->isVisible()) return t;
    return nullptr;
}

// Runs the event queue until done() holds or the time is up. Unlike the
// program's waits it goes on while waits are aborted (a closing window).
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const platform::Deadline deadline(limit);
    QTimer wake;
    wake.setInterval(5);
    QObject::connect(&wake, &QTimer::timeout, [] {});
    wake.start();
    while (!done()) {
        if (deadline.Expired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Acts on every window of type W that opens while it lives, once per window
// (the action runs from the event queue, inside the window's modal loop).
// Count() counts every such window shown, also one that closed again before
// the event queue came round to it (a download that ended at once on a busy
// machine): those are seen in their show event, and only those still open
// when the queue comes round are acted on.
template <class W>
class DialogAnswer {
public:
    explicit DialogAnswer(std::function<void(W&)> action) : action_(std::move(action)) {
        QCoreApplication::instance()->installEventFilter(&shows_);
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            W* w = FindVisible<W>();
            if (!w || w == last_) return;
            last_ = w;
            shows_.Saw(w);
            action_(*w);
        });
        timer_.start();
    }
    int Count() const { return shows_.count; }

private:
    // Sees each window of type W as it is shown.
    struct Shows : QObject {
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Show)
                if (W* w = qobject_cast<W*>(o)) Saw(w);
            return false;
        }
        void Saw(W* w) {
            if (w == counted) return;
            counted = w;
            ++count;
        }
        QPointer<W> counted;
        int count = 0;
    };

    std::function<void(W&)> action_;
    Shows shows_;
    QTimer timer_;
    QPointer<W> last_;
};

// Answers the Connect dialog: a direct line on the given port ("COM9"), or
// Cancel when port is empty.
class ConnectAnswer : public DialogAnswer<frmConnect> {
public:
    explicit ConnectAnswer(std::string port)
        : DialogAnswer<frmConnect>([port](frmConnect& d) {
              if (port.empty()) {
                  d.cmdCancel()->click();
                  return;
              }
              d.optDirect()->setChecked(true);
              const QString prefix = QString::fromStdString(port);
              for (int i = 0; i < d.cmbPort1()->count(); ++i) {
                  const QString item = d.cmbPort1()->itemText(i);
                  if (item == prefix || item.startsWith(prefix + QLatin1Char(' '))) d.cmbPort1()->setCurrentIndex(i);
              }
              d.cmdConnect()->click();
          }) {}
};

} // namespace testsupport
