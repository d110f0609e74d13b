#pragma once
// Notes the icon of every window shown while it lives, dialogs and message
// boxes opened modally included, so a test can check that each window of a
// program shows the program's picture.
#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QWidget>
#include <string>
#include <vector>

class ShownWindowIcons : public QObject {
public:
    ShownWindowIcons() { qApp->installEventFilter(this); }
    ~ShownWindowIcons() override { qApp->removeEventFilter(this); }
    ShownWindowIcons(const ShownWindowIcons&) = delete;
    ShownWindowIcons& operator=(const ShownWindowIcons&) = delete;

    // The icon of a window as its frame shows it, size x size pixels.
    static QImage IconOf(const QWidget& window, int size = 32) {
        return window.windowIcon().pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

    // The titles of the windows shown so far, and of those whose icon was
    // not picture (drawn at 32 x 32 pixels).
    const std::vector<std::string>& Shown() const { return shown_; }
    const std::vector<std::string>& Without(const QImage& picture) {
        wrong_.clear();
        for (std::size_t i = 0; i < shown_.size(); ++i)
            if (icons_[i] != picture) wrong_.push_back(shown_[i]);
        return wrong_;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow()) {
                shown_.push_back(w->windowTitle().toStdString());
                icons_.push_back(IconOf(*w));
            }
        }
        return false;
    }

private:
    std::vector<std::string> shown_;
    std::vector<QImage> icons_;
    std::vector<std::string> wrong_;
};
