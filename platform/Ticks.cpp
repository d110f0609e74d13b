#include "platform/Ticks.h"

#include <poll.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>

namespace platform {

namespace {
std::chrono::milliseconds gTickLength{kRealTickLength};
bool gAborted = false;
std::function<bool()> gPeerBusy;
std::function<bool(Clock::time_point, int)> gTicksBehind;
SimulatedPump gSimulatedPump = nullptr;

// How often a held wait asks the probe again.
constexpr std::chrono::milliseconds kPeerRecheck{1};
} // namespace

std::chrono::milliseconds TickLength() { return gTickLength; }
void SetTickLength(std::chrono::milliseconds len) { gTickLength = len; }

Deadline TickDeadline(int ticks) {
    if (ticks < 0) ticks = 0;
    return Deadline(gTickLength * ticks);
}

void SetPeerBusyProbe(std::function<bool()> probe) { gPeerBusy = std::move(probe); }
void SetTicksBehindProbe(std::function<bool(Clock::time_point, int)> probe) { gTicksBehind = std::move(probe); }
bool PeerBusy() { return gPeerBusy && gPeerBusy(); }

// Whether a wait (begun at started) whose deadline has passed goes on: only
// while a probe says the peer is at work or the tick timers are behind, and
// not past the longest hold.
bool HeldAtDeadline(const Deadline& deadline, Clock::time_point started) {
    if (!gPeerBusy && !gTicksBehind) return false;
    if (Now() >= deadline.When() + kLongestPeerHold) return false;
    if (gPeerBusy && gPeerBusy()) return true;
    if (!gTicksBehind || gTickLength.count() <= 0) return false;
    const auto ticks = (deadline.When() - started) / gTickLength;
    return gTicksBehind(started, static_cast<int>(ticks));
}

void SetSimulatedPump(SimulatedPump pump) { gSimulatedPump = pump; }

void AbortWaits(bool on) { gAborted = on; }
bool WaitsAborted() { return gAborted; }

static bool PollUntil(FunctionRef<bool()> done, const Deadline& deadline, int fd, FunctionRef<bool()> onReadable) {
    const auto started = Now();
    while (!done()) {
        if (gAborted) return done();
        auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline.Remaining()).count();
        if (deadline.Expired()) {
            if (!HeldAtDeadline(deadline, started)) return done();
            ms = kPeerRecheck.count();
        }
        pollfd p{fd, POLLIN, 0};
        int n = ::poll(fd >= 0 ? &p : nullptr, fd >= 0 ? 1 : 0, static_cast<int>(ms));
        if (n > 0) {
            // A descriptor that has nothing more to give (hang-up, error) is
            // no longer watched: the wait sleeps out its deadline instead.
            if (!onReadable || !onReadable()) fd = -1;
        }
    }
    return true;
}

namespace {

// The waits of one program come one after another on the same port, many
// thousands of times in a download: the notifier of that port and the
// wake-up timer are kept between waits rather than made for each one.
struct WaitTools {
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    const FunctionRef<bool()>* onReadable = nullptr;
    QTimer* timer = nullptr;
    int depth = 0;
};
WaitTools gTools;

QSocketNotifier* NotifierFor(int fd) {
    if (gTools.fd != fd) {
        ForgetDescriptor(gTools.fd);
        gTools.fd = fd;
        gTools.notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
        gTools.notifier->setEnabled(false);
        QObject::connect(gTools.notifier, &QSocketNotifier::activated, [] {
            // A descriptor with nothing more to give is not watched again
            // in this wait.
            if (!gTools.onReadable || !*gTools.onReadable || !(*gTools.onReadable)())
                gTools.notifier->setEnabled(false);
        });
    }
    return gTools.notifier;
}

} // namespace

void ForgetDescriptor(int fd) {
    if (fd < 0 || gTools.fd != fd) return;
    delete gTools.notifier;
    gTools.notifier = nullptr;
    gTools.fd = -1;
    gTools.onReadable = nullptr;
}

bool PumpUntil(FunctionRef<bool()> done, const Deadline& deadline, int fd, FunctionRef<bool()> onReadable) {
    if (done()) return true;
    if (gSimulatedPump) return gSimulatedPump(done, deadline, onReadable);
    if (!QCoreApplication::instance()) return PollUntil(done, deadline, fd, onReadable);
    const auto started = Now();

    // A wait inside a wait (a window's handler run from the event queue)
    // keeps the outer wait's notifier as it was when it ends.
    std::unique_ptr<QSocketNotifier> own; // a nested wait on another descriptor
    QSocketNotifier* notifier = nullptr;
    if (fd >= 0 && gTools.depth > 0 && gTools.fd != fd) {
        own = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(own.get(), &QSocketNotifier::activated, [&] {
            if (!onReadable || !onReadable()) own->setEnabled(false);
        });
    } else if (fd >= 0) {
        notifier = NotifierFor(fd);
    }
    const auto* outerHandler = gTools.onReadable;
    const bool outerEnabled = gTools.notifier && gTools.notifier->isEnabled();
    if (notifier) {
        gTools.onReadable = &onReadable;
        notifier->setEnabled(true);
    }
    if (!gTools.timer) {
        gTools.timer = new QTimer;
        gTools.timer->setSingleShot(true);
        gTools.timer->setTimerType(Qt::PreciseTimer);
    }
    QTimer* wake = gTools.timer;
    ++gTools.depth;
    bool result = true;
    while (!done()) {
        if (gAborted || (deadline.Expired() && !HeldAtDeadline(deadline, started))) {
            result = done();
            break;
        }
        auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline.Remaining()).count();
        if (deadline.Expired()) ms = kPeerRecheck.count();
        wake->start(static_cast<int>(ms));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    --gTools.depth;
    if (gTools.depth == 0) wake->stop();
    if (notifier) {
        gTools.onReadable = outerHandler;
        notifier->setEnabled(outerEnabled && outerHandler != nullptr);
    }
    return result;
}

} // namespace platform
