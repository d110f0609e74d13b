#pragma once
// Small pieces the logger application's windows and the flow build's windows
// share: the twips of the window designs, labels and frames made to a
// design, texts from the string table on a widget, the hourglass, the
// enabling tables on a main window; and with them the error trapping of a
// handler (Trapped).
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cmath>
#include <optional>
#include <string>

#include "logger/ErrorTrapping.h"
#include "logger/windows/ControlText.h"
#include "logger_app/logic/MainLogic.h"

namespace windowparts {

// The windows are designed in twips; on the screen 15 twips make one pixel.
inline constexpr double kTwipsPerPixel = 15.0;
inline int Px(double twips) { return static_cast<int>(std::nearbyint(twips / kTwipsPerPixel)); }
inline QRect PxRect(int left, int top, int width, int height) {
    return QRect(Px(left), Px(top), Px(width), Px(height));
}

// A text of the string table or the readings (UTF-8, CR LF kept) as a
// widget shows it: line breaks become "\n".
using ::WidgetText;

// Sets the label's text only when it changes, so a refresh tick repaints
// nothing that stayed the same.
inline void SetTextIfDiffers(QLabel* label, const std::string& text) {
    const QString q = WidgetText(text);
    if (label->text() != q) label->setText(q);
}

inline void SetTextColour(QLabel* label, const QColor& c) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, c);
    label->setPalette(p);
}

inline QLabel* MakeLabel(QWidget* parent, const QString& name, const QRect& r,
                         Qt::Alignment align = Qt::AlignCenter) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setGeometry(r);
    l->setAlignment(align);
    return l;
}

// A label with a fixed text (UTF-8) as a label aligns it by default;
// without a name when name is null.
inline QLabel* MakeTextLabel(QWidget* parent, const char* name, const char* text, const QRect& r) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    if (name) l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(r);
    return l;
}

// A frame at a place of the design, in twips, with its caption.
inline QGroupBox* MakeFrame(QWidget* parent, const QString& name, int left, int top, int width, int height,
                            const QString& title = QString()) {
    auto* f = new QGroupBox(title, parent);
    f->setObjectName(name);
    f->setGeometry(PxRect(left, top, width, height));
    return f;
}

// The object name of one control of a control array: "name(i)".
inline QString Indexed(const char* name, int i) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i);
}

// The hourglass over a window for as long as it lives.
class Hourglass {
public:
    explicit Hourglass(QWidget* w) : w_(w) { w_->setCursor(Qt::WaitCursor); }
    ~Hourglass() { w_->unsetCursor(); }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;

private:
    QWidget* w_;
};

// Sets the enabled state of each control an enabling table names: on its
// widget (widgetOf), or else on its menu item (actionOf); a control that
// already is so is left alone.
template <class WidgetOf, class ActionOf>
void ApplyEnabledStates(const mainwindow::Enabling& e, WidgetOf widgetOf, ActionOf actionOf) {
    for (int i = 0; i < mainwindow::kControlCount; ++i) {
        const auto c = static_cast<mainwindow::Control>(i);
        const std::optional<bool> on = e[c];
        if (!on) continue;
        if (QWidget* w = widgetOf(c)) {
            if (w->isEnabled() != *on) w->setEnabled(*on);
        } else if (QAction* a = actionOf(c)) {
            if (a->isEnabled() != *on) a->setEnabled(*on);
        }
    }
}

} // namespace windowparts
