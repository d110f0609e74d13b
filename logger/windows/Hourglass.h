#pragma once
// The hourglass over one window (not the whole program: that is
// platform::WaitCursor) for as long as the object lives:
// { windowparts::Hourglass h(this); ... }.
#include <QWidget>

namespace windowparts {

class Hourglass {
public:
    explicit Hourglass(QWidget* w) : w_(w) { w_->setCursor(Qt::WaitCursor); }
    ~Hourglass() { w_->unsetCursor(); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;

private:
    QWidget* w_;
};

} // namespace windowparts
