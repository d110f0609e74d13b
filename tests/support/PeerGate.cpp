#include "tests/support/PeerGate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include "emulators/lib/PeerActivity.h"
#include "platform/SerialPort.h"
#include "platform/Ticks.h"

namespace testsupport {
namespace {

// Holds back the ticks of the windows' tick timers (repeating, one tick
// long, owned by a window) while an emulator is at work: the count-downs
// they run (the waits' tick count, a sample's time-out) advance with the
// emulator, not ahead of it.
class TickGate : public QObject {
public:
    bool eventFilter(QObject* obj, QEvent* e) override {
        if (e->type() != QEvent::Timer) return false;
        auto* timer = qobject_cast<QTimer*>(obj);
        if (!timer || timer->isSingleShot() || !timer->parent() || !timer->parent()->isWidgetType()) return false;
        if (std::chrono::milliseconds(timer->interval()) != platform::TickLength()) return false;
        return platform::PeerBusy();
    }
};

} // namespace

void InstallPeerGate() {
    emu::SetHostWrites([](const std::string& path) { return platform::SerialPort::BytesWrittenTo(path); });
    platform::SetPeerBusyProbe([] { return emu::AnyPeerBusy(); });
    static TickGate gate;
    if (auto* app = QCoreApplication::instance()) app->installEventFilter(&gate);
}

} // namespace testsupport
