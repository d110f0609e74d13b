/*
 * Builds the message window from an icon label, a word-wrapped message label and a strip of four
 * buttons. The setters store the style: icon, captions, close flags, default and escape buttons.
 * Prepare measures the text and the captions in pixels and converts them to twips for
 * msgbox::LayOut, then places every part in pixels from the twips it returns. A click on a closing
 * button, or Esc when an escape button is set, ends the modal exec of ShowMessage. A click on any
 * other button only emits ButtonClicked.
 */
#include "logger/windows/FMessage.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "logger/windows/ControlText.h"
#include "logger/windows/FitText.h"
#include "logger/windows/Twips.h"

namespace {

// The four icons of the box, drawn at 32 x 32: a red circle with a white
// cross, a speech bubble with a question mark, a yellow triangle with an
// exclamation mark, a speech bubble with the letter i.
QPixmap IconPixmap(long icon) {
    // Any other icon value falls to the default case and gives an empty transparent pixmap.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(20);
    p.setFont(f);
    // The bubble is an ellipse joined with a small tail triangle, outlined in black, filled with
    // white, with the mark centred in the ellipse.
    auto bubble = [&p](QColor mark, const QString& text) {
        QPainterPath path;
        path.addEllipse(QRectF(2, 2, 28, 22));
        QPainterPath tail;
        tail.moveTo(8, 20);
        tail.lineTo(6, 30);
        tail.lineTo(16, 22);
        tail.closeSubpath();
        path = path.united(tail);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawPath(path);
        p.setPen(mark);
        p.drawText(QRectF(2, 1, 28, 24), Qt::AlignCenter, text);
    };
    switch (icon) {
    case msgbox::kCritical:
        p.setPen(QPen(QColor(128, 0, 0), 1));
        p.setBrush(QColor(220, 0, 0));
        p.drawEllipse(QRectF(1, 1, 30, 30));
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 10), QPointF(22, 22));
        p.drawLine(QPointF(22, 10), QPointF(10, 22));
        break;
    case msgbox::kQuestion: bubble(QColor(0, 0, 200), QStringLiteral("?")); break;
    case msgbox::kExclamation: {
        QPolygonF tri{QPointF(16, 1), QPointF(31, 30), QPointF(1, 30)};
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(255, 220, 0));
        p.drawPolygon(tri);
        p.setPen(Qt::black);
        p.drawText(QRectF(1, 8, 30, 22), Qt::AlignCenter, QStringLiteral("!"));
        break;
    }
    case msgbox::kInformation: bubble(QColor(0, 0, 200), QStringLiteral("i")); break;
    default: break;
    }
    return pm;
}

// The frame of a dialog window: one border pixel and three dialog-frame
// pixels, as the system metrics of a fixed dialog give them.
constexpr int kFramePixels = 4;

} // namespace

FMessage::FMessage(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // The title is a single space until MessageTitle sets it.
    setWindowTitle(QStringLiteral(" "));
    setModal(true);

    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("picIcon"));
    icon_->hide();
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("lblMessage"));
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    strip_ = new QWidget(this);
    strip_->setObjectName(QStringLiteral("picButtons"));
    for (int i = 0; i < 4; ++i) {
        buttons_[i] = new QPushButton(strip_);
        buttons_[i]->setObjectName(QStringLiteral("cmdButton%1").arg(i));
        buttons_[i]->hide();
        // Each lambda captures its own index, so Clicked knows which of the four buttons was
        // pressed.
        connect(buttons_[i], &QPushButton::clicked, this, [this, i] { Clicked(i); });
    }
}

QPushButton* FMessage::Button(int index) const {
    return index >= 0 && index < 4 ? buttons_[index] : nullptr;
}

double FMessage::TwipsPerPixel() const {
    int dpi = logicalDpiX();
    // There are 1440 twips to an inch, so at 96 dpi this gives 15 twips per pixel. The same 15 is
    // used when the DPI is not positive.
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}

int FMessage::ScreenPx(int twips) const { return windowparts::PixelsAt(twips, TwipsPerPixel()); }

void FMessage::MessageIcon(long value) {
    iconValue_ = value;
    // The same four values are tested in Prepare to decide whether the layout leaves room for the
    // icon.
    if (value == msgbox::kCritical || value == msgbox::kQuestion || value == msgbox::kExclamation ||
        value == msgbox::kInformation) {
        icon_->setPixmap(IconPixmap(value));
        icon_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        icon_->show();
    } else {
        icon_->clear();
        icon_->hide();
    }
}

void FMessage::MessageTitle(const std::string& title) {
    if (title.empty()) {
        QString app = QGuiApplication::applicationDisplayName();
        setWindowTitle(app.isEmpty() ? QStringLiteral(" ") : app);
    } else {
        setWindowTitle(QString::fromStdString(title));
    }
}

void FMessage::ButtonText(const std::vector<std::string>& captions) {
    captions_ = captions;
    for (auto* b : buttons_) b->hide();
    // Captions beyond the fourth are kept, but no button shows them.
    for (size_t i = 0; i < captions.size() && i < 4; ++i) buttons_[i]->show();
}

// A button with no entry here closes the window when clicked (see Clicked).
void FMessage::ButtonsUnload(const std::vector<bool>& closes) { closes_ = closes; }

void FMessage::TopMost(bool on) {
    Qt::WindowFlags f = windowFlags();
    // Changing the window flags hides a window that is shown, so this belongs before ShowMessage.
    f.setFlag(Qt::WindowStaysOnTopHint, on);
    setWindowFlags(f);
}

void FMessage::ButtonDefault(long index) {
    default_ = static_cast<int>(index);
    // The bound comes from captions_, so ButtonText must come first. With three captions, an index
    // of 3 or -1 becomes 0.
    if (default_ < 0 || default_ >= static_cast<int>(std::min<size_t>(captions_.size(), 4))) default_ = 0;
    for (int i = 0; i < 4; ++i) buttons_[i]->setDefault(i == default_);
}

void FMessage::RightAligned(bool on) {
    label_->setAlignment((on ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
}

void FMessage::EscapeButton(int index) {
    escape_ = index;
    // The close box is offered only where closing the box has an answer.
    Qt::WindowFlags f = windowFlags();
    // With index -1 the close box is removed as well.
    f.setFlag(Qt::WindowCloseButtonHint, index >= 0);
    setWindowFlags(f);
}

void FMessage::Clicked(int index) {
    selected_ = index;
    bool closes = index < static_cast<int>(closes_.size()) ? closes_[static_cast<size_t>(index)] : true;
    if (closes) {
        // selected_ is set before the window closes, so SelectedButton gives the button once exec
        // returns.
        done(QDialog::Accepted);
    } else {
        // The window stays open; whoever connected ButtonClicked deals with the click.
        emit ButtonClicked(index);
    }
}

void FMessage::reject() {
    // Esc and the close box: the button of EscapeButton, or nothing.
    if (escape_ < 0) return;
    selected_ = escape_;
    QDialog::reject();
}

void FMessage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        // The key is accepted here, so QDialog never sees F1.
        emit HelpRequested(helpContext_);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FMessage::Prepare(const std::string& message) {
    const double tpp = TwipsPerPixel();
    const QString text = WidgetText(message);
    // The widest line as the label lays it out (a fraction of a pixel
    // counts whole, so that no line wraps for want of it).
    const QFontMetricsF fm(label_->font());
    const QFontMetrics layout(label_->font());
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // An advance of 101.3 px gives 102. The loop below then widens this one pixel at a time,
        // up to 16 times, until the wrapped height is under one and a half lines.
        int width = static_cast<int>(std::ceil(fm.horizontalAdvance(line)));
        // The width at which the label, laying the line out word by word as
        // it paints it, keeps it on one line (a few pixels more at most).
        for (int extra = 0; extra < 16; ++extra, ++width)
            if (layout.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, line).height() <
                layout.lineSpacing() * 3 / 2)
                break;
        widest = std::max(widest, width);
    }

    msgbox::LayoutInput in;
    // At 15 twips per pixel the 4-pixel frame becomes 60 twips.
    in.frame = static_cast<int>(std::nearbyint(kFramePixels * tpp));
    in.textWidth = static_cast<int>(std::nearbyint(widest * tpp));
    in.hasIcon = iconValue_ == msgbox::kCritical || iconValue_ == msgbox::kQuestion ||
                 iconValue_ == msgbox::kExclamation || iconValue_ == msgbox::kInformation;
    // The design's button width, or what the caption needs in the font in use.
    for (size_t i = 0; i < captions_.size(); ++i) {
        // Captions beyond the fourth have no button to measure and keep the design width.
        int width = msgbox::design::kButtonWidth;
        if (i < 4) {
            QPushButton* b = buttons_[i];
            b->setText(QString::fromStdString(captions_[i]));
            // The button is set to its design size first, because NeededSize only grows the size a
            // control already has.
            b->resize(ScreenPx(msgbox::design::kButtonWidth), ScreenPx(msgbox::design::kButtonHeight));
            const int need = fittext::NeededSize(b).width();
            // The pixels a caption needs are rounded up in twips: 90 px at 15 twips per pixel
            // needs 1350 twips.
            width = std::max(width, static_cast<int>(std::ceil(need * tpp)));
        }
        in.buttonWidths.push_back(width);
    }
    // The buttons of one row have one width: the widest caption's.
    if (!in.buttonWidths.empty()) {
        const int widest = *std::max_element(in.buttonWidths.begin(), in.buttonWidths.end());
        std::fill(in.buttonWidths.begin(), in.buttonWidths.end(), widest);
    }
    // The text is set before the height callback is built, because heightForWidth measures the
    // text the label holds.
    label_->setText(text);
    // LayOut asks in twips; the callback converts to pixels, asks the label, and converts the
    // height back to twips.
    in.labelHeightFor = [this, tpp](int widthTwips) {
        int px = ScreenPx(widthTwips);
        return static_cast<int>(std::nearbyint(label_->heightForWidth(px) * tpp));
    };
    // The result is kept, so LastLayout can report it after ShowMessage or Prepare.
    layout_ = msgbox::LayOut(in);

    using namespace msgbox::design;
    setFixedSize(ScreenPx(layout_.clientWidth), ScreenPx(layout_.clientHeight));
    icon_->setGeometry(ScreenPx(kIconLeft), ScreenPx(kIconTop), ScreenPx(kIconWidth), ScreenPx(kIconHeight));
    label_->setGeometry(ScreenPx(layout_.labelLeft), ScreenPx(layout_.labelTop), ScreenPx(layout_.labelWidth),
                        ScreenPx(layout_.labelHeight));
    strip_->setGeometry(0, ScreenPx(layout_.stripTop), ScreenPx(layout_.clientWidth), ScreenPx(kStripHeight));
    // Only buttons that LayOut placed, and at most four, are positioned.
    for (size_t i = 0; i < layout_.buttonLefts.size() && i < 4; ++i) {
        buttons_[i]->setGeometry(ScreenPx(layout_.buttonLefts[i]), 0, ScreenPx(in.buttonWidths[i]),
                                 ScreenPx(kButtonHeight));
        buttons_[i]->setText(QString::fromStdString(captions_[i]));
    }
    // default_ is never negative, so this check alone keeps the index within the placed buttons.
    if (default_ < static_cast<int>(layout_.buttonLefts.size())) buttons_[default_]->setFocus();
}

void FMessage::ShowMessage(const std::string& message) {
    Prepare(message);
    // exec blocks until a closing button, or Esc with an escape button, ends the dialog.
    exec();
}
