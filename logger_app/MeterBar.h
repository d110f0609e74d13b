#pragma once
// The bar frame of one meter column in a main window: paints the bar that
// the refresh tick last decided on, in the column's colour. The logger
// application's main window and the flow build's main window both use it.
#include <QColor>
#include <QFrame>

#include "logger_app/logic/MainLogic.h"

class MeterBar : public QFrame {
    Q_OBJECT
public:
    // The colour of a bar unless the window gives its own.
    static QColor DefaultColour() { return QColor(128, 128, 255); }

    explicit MeterBar(QWidget* parent = nullptr) : MeterBar(DefaultColour(), parent) {}
    MeterBar(const QColor& colour, QWidget* parent);
    // The bar from localTop (twips below the frame's top) down to the bottom
    // of the bar area, or no bar.
    void SetBar(int localTop, bool visible, const mainwindow::BarGeometry& g);
    // True while a bar is painted: shown, and its top above the bottom of
    // the bar area.
    bool BarShown() const { return visible_ && localTop_ < kBarAreaTop + geometry_.height; }
    int BarTopTwips() const { return localTop_; }
    QColor Colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    // The bar area starts this many twips below the frame's top.
    static constexpr int kBarAreaTop = 120;

    QColor colour_;
    int localTop_ = 0;
    bool visible_ = false;
    mainwindow::BarGeometry geometry_{};
};
