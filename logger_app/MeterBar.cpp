#include "logger_app/MeterBar.h"

#include <QPainter>

#include "logger/windows/Twips.h"

using windowparts::Px;

MeterBar::MeterBar(const QColor& colour, QWidget* parent) : QFrame(parent), colour_(colour) {
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Sunken);
}

void MeterBar::SetBar(int localTop, bool visible, const mainwindow::BarGeometry& g) {
    if (localTop == localTop_ && visible == visible_ && g.height == geometry_.height && g.width == geometry_.width)
        return;
    localTop_ = localTop;
    visible_ = visible;
    geometry_ = g;
    update();
}

void MeterBar::paintEvent(QPaintEvent* e) {
    QFrame::paintEvent(e);
    if (!visible_) return;
    // The bar runs from its top down to the bottom of the bar area, which
    // starts 120 twips below the frame's top and 40 twips in from its left.
    const int barBottom = kBarAreaTop + geometry_.height;
    if (localTop_ >= barBottom) return;
    QPainter p(this);
    const QRect r(QPoint(Px(40), Px(localTop_)), QPoint(Px(40 + geometry_.width) - 1, Px(barBottom) - 1));
    p.fillRect(r, colour_);
}
