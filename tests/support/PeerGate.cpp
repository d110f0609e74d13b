#include "tests/support/PeerGate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <vector>

#include "emulators/lib/PeerActivity.h"
#include "platform/SerialPort.h"
#include "platform/Ticks.h"

namespace testsupport {
namespace {

// The windows' tick timers: repeating, one tick long, owned by a window.
// Their ticks are held back while an emulator is at work, so the count-downs
// they run (the waits' tick count, a sample's time-out) advance with the
// emulator, not ahead of it; and the ticks they gave are noted, so a wait's
// own deadline is held until they have given as many as it counts (a busy
// machine delivers timer events late and runs them together).
class TickGate : public QObject {
public:
    bool eventFilter(QObject* obj, QEvent* e) override {
        if (e->type() != QEvent::Timer) return false;
        auto* timer = qobject_cast<QTimer*>(obj);
        if (!timer || timer->isSingleShot() || !timer->parent() || !timer->parent()->isWidgetType()) return false;
        if (std::chrono::milliseconds(timer->interval()) != platform::TickLength()) return false;
        if (platform::PeerBusy()) return true;
        Note(timer);
        return false;
    }

    // True while the tick timers that run have all given fewer than `ticks`
    // ticks since `since` (a timer whose handler is itself waiting gives
    // none, so the most advanced one counts).
    bool Behind(platform::Clock::time_point since, int ticks) {
        bool running = false;
        for (auto& t : timers_) {
            if (!t.timer || !t.timer->isActive()) continue;
            running = true;
            const auto given = std::count_if(t.ticks.begin(), t.ticks.end(), [since](auto at) { return at >= since; });
            if (given >= ticks) return false;
        }
        return running;
    }

private:
    struct Seen {
        QPointer<QTimer> timer;
        std::deque<platform::Clock::time_point> ticks;
    };
    static constexpr size_t kKept = 4096; // more than any wait counts

    void Note(QTimer* timer) {
        const auto now = platform::Clock::now();
        std::erase_if(timers_, [](const Seen& t) { return t.timer.isNull(); });
        auto it = std::find_if(timers_.begin(), timers_.end(), [timer](const Seen& t) { return t.timer == timer; });
        if (it == timers_.end()) it = timers_.insert(timers_.end(), Seen{timer, {}});
        it->ticks.push_back(now);
        if (it->ticks.size() > kKept) it->ticks.pop_front();
    }

    std::vector<Seen> timers_;
};

} // namespace

void InstallPeerGate() {
    emu::SetHostWrites([](const std::string& path) { return platform::SerialPort::BytesWrittenTo(path); });
    platform::SetPeerBusyProbe([] { return emu::AnyPeerBusy(); });
    static TickGate gate;
    platform::SetTicksBehindProbe([](platform::Clock::time_point since, int ticks) { return gate.Behind(since, ticks); });
    if (auto* app = QCoreApplication::instance()) app->installEventFilter(&gate);
}

} // namespace testsupport
