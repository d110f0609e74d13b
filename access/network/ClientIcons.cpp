#include "access/network/ClientIcons.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPixmap>
#include <optional>

#include "access/core/AddressBook.h"

namespace multi {

namespace {

// A radio: a mast with a body, in the given colour; waves above it when it
// transmits.
QIcon RadioIcon(const QColor& body, bool waves) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(body.darker(150), 1));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(3.5, 8.5, 9, 6), 1.5, 1.5);
    p.drawLine(QPointF(10.5, 8.5), QPointF(10.5, 3.5));
    if (waves) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0, 140, 0), 1));
        p.drawArc(QRectF(7.5, 0.5, 6, 6), 30 * 16, 120 * 16);
        p.drawArc(QRectF(5.5, -1.5, 10, 10), 30 * 16, 120 * 16);
    }
    return QIcon(pm);
}

// Each picture is drawn once and handed out from then on: the list and the
// title bars take a new icon at every state change, and a new drawing each
// time would fill Qt's pixmap cache for as long as the program runs. They
// go with the application object.
struct Radios {
    QIcon idle;
    QIcon open;
    QIcon active;
};

std::optional<Radios>& Drawn() {
    static std::optional<Radios> drawn;
    return drawn;
}

const Radios& TheRadios() {
    std::optional<Radios>& drawn = Drawn();
    if (!drawn) {
        drawn = Radios{RadioIcon(QColor(160, 160, 160), false), RadioIcon(QColor(70, 110, 200), false),
                       RadioIcon(QColor(60, 170, 60), true)};
        qAddPostRoutine([] { Drawn().reset(); });
    }
    return *drawn;
}

} // namespace

QIcon EntryStateIcon(int state) {
    switch (state) {
    case kEntryWindowOpen: return VisibleClientIcon();
    case kEntryDestination: return ActiveClientIcon();
    default: return TheRadios().idle;
    }
}

QIcon ActiveClientIcon() { return TheRadios().active; }

QIcon VisibleClientIcon() { return TheRadios().open; }

} // namespace multi
