#pragma once
// Checks that every text of a window shows whole: each label, button, check
// box, radio button, tab, group title, column header and list cell has room
// for its text in its own font (QFontMetrics), word-wrapped labels for the
// height their lines need, and no such control sticks out of the widget that
// holds it. A push button is at least as wide as its style asks for its text.
// A drop-down list has room for every entry as if chosen (for a list that
// takes typed text, as the entry stays once chosen: the texts of its
// "fittext-keeps" property where it has one) and an open list as wide as its
// widest entry. A check box or option button is as wide as its style asks
// for its text, a tab bar as tall as its style asks for its captions. No
// two texts or controls of a window overlap unless one holds the other, no
// window is larger than a 1366x768 screen, and none has a font smaller than
// the program's. An entry box that shows a number or a time shows all of it. A
// finding names the window, the control and the text. No label inside a
// titled frame runs into the frame's caption or sits on its top border
// (FrameCaptionsClear).
//
// With TAVIMO_WINDOW_PICTURES set to a folder, every window checked is also
// saved there as "<window>.png" for a person to look through.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QProgressBar>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QMenuBar>
#include <QLayout>
#include <QPixmap>
#include <QRegularExpression>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTableView>
#include <QEventLoop>
#include <QTimer>
#include <QTreeView>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <climits>
#include <optional>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/LocaleInfo.h"
#include "tests/support/WindowServer.h"

namespace testsupport {

struct TextClip {
    QString window;
    QString control;
    QString text;
    QString why;
};

namespace textroom {

inline QString NameOf(const QWidget* w) {
    QString n = w->objectName();
    if (n.isEmpty()) n = QString::fromLatin1(w->metaObject()->className());
    return n;
}

// The control's place among its parents, e.g. "fraCommStatus/lblCommStatus".
inline QString PathOf(const QWidget* w, const QWidget* top) {
    QStringList parts;
    for (const QWidget* p = w; p && p != top; p = p->parentWidget())
        if (!p->objectName().isEmpty() || p == w) parts.prepend(NameOf(p));
    return parts.join(QLatin1Char('/'));
}

inline int Mnemonic(const QString& text) { return text.contains(QLatin1Char('&')) ? Qt::TextShowMnemonic : 0; }

// The text as a line of the screen shows it: "&" marks drop out.
inline QSize TextSize(const QFontMetrics& fm, const QString& text, int flags = 0) {
    return fm.size(flags, text);
}

// True when the widget lies in a place that scrolls (an MDI area, a scroll
// area): such a widget is reached by scrolling, not cut.
inline bool InScrolledPlace(const QWidget* w) {
    const QWidget* p = w->parentWidget();
    if (!p) return false;
    const QWidget* pp = p->parentWidget();
    return qobject_cast<const QMdiArea*>(pp) || qobject_cast<const QScrollArea*>(pp) ||
           qobject_cast<const QAbstractScrollArea*>(pp);
}

class Checker {
public:
    Checker(QWidget* window, QString windowName, int wrapsBeyond)
        : top_(window), windowName_(std::move(windowName)), wrapsBeyond_(wrapsBeyond) {}

    std::vector<TextClip> Run() {
        Visit(top_);
        return clips_;
    }

private:
    void Add(const QWidget* w, const QString& text, const QString& why) {
        clips_.push_back({windowName_, PathOf(w, top_), text, why});
    }

    static QString Size(const QSize& s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); }

    void Visit(QWidget* w) {
        if (w != top_ && !w->isVisibleTo(top_)) return;
        if (w != top_ && w->isWindow()) return;
        Check(w);
        for (QObject* o : w->children())
            if (auto* c = qobject_cast<QWidget*>(o)) Visit(c);
    }

    // A control with a text: it must lie inside the widget that holds it.
    void CheckInside(const QWidget* w, const QString& text) {
        const QWidget* p = w->parentWidget();
        if (!p || w == top_ || InScrolledPlace(w)) return;
        // A control wholly outside is out of sight by design (a narrow
        // layout of a window); one partly outside is cut.
        if (p->rect().intersects(w->geometry()) && !p->rect().contains(w->geometry()))
            Add(w, text, QStringLiteral("sticks out of %1 (%2 at %3,%4 in %5)")
                             .arg(NameOf(p), Size(w->size()))
                             .arg(w->x())
                             .arg(w->y())
                             .arg(Size(p->size())));
    }

    void Check(QWidget* w) {
        if (auto* l = qobject_cast<QLabel*>(w)) return CheckLabel(l);
        if (auto* b = qobject_cast<QAbstractButton*>(w)) return CheckButton(b);
        if (auto* g = qobject_cast<QGroupBox*>(w)) return CheckGroup(g);
        if (auto* c = qobject_cast<QComboBox*>(w)) return CheckList(c);
        if (auto* e = qobject_cast<QLineEdit*>(w); e && e->isReadOnly()) return CheckStatusBox(e);
        if (auto* t = qobject_cast<QTabBar*>(w)) return CheckTabs(t);
        if (auto* h = qobject_cast<QHeaderView*>(w)) return CheckHeader(h);
        if (auto* v = qobject_cast<QTreeView*>(w)) return CheckCells(v, [v](int c) { return v->columnWidth(c); });
        if (auto* v = qobject_cast<QTableView*>(w)) return CheckCells(v, [v](int c) { return v->columnWidth(c); });
    }

    void CheckLabel(QLabel* l) {
        const QString text = l->text();
        if (text.isEmpty() || l->textFormat() == Qt::RichText) return;
        CheckInside(l, text);
        const int m = l->margin();
        QRect room = l->contentsRect().adjusted(m, m, -m, -m);
        const int flags = l->buddy() ? Qt::TextShowMnemonic : 0;
        const QFontMetrics fm(l->font());
        if (l->wordWrap()) {
            const int need = l->heightForWidth(l->width());
            if (need > l->height())
                Add(l, text, QStringLiteral("wrapped text needs %1 px height, has %2").arg(need).arg(l->height()));
            // A text that breaks its own lines shows them as they are,
            // unless a line is wider than the window may grow (wrapsBeyond).
            const QFontMetricsF fmf(l->font());
            const QStringList lines = text.split(QLatin1Char('\n'));
            // The line laid out as the label paints it (word-wrapped in its
            // room): more than one line means it wraps.
            auto wraps = [&](const QString& line) {
                const QRect r = fm.boundingRect(QRect(0, 0, room.width(), 1 << 20), Qt::TextWordWrap, line);
                return r.height() > fm.lineSpacing() * 3 / 2;
            };
            for (const QString& line : lines)
                if (lines.size() > 1 && wraps(line) && std::ceil(fmf.horizontalAdvance(line)) <= wrapsBeyond_) {
                    Add(l, text, QStringLiteral("the line \"%1\" wraps at %2 px").arg(line).arg(room.width()));
                    break;
                }
            // A single word wider than the label is cut, whatever the height.
            for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                if (fm.horizontalAdvance(word) > room.width()) {
                    Add(l, text, QStringLiteral("the word \"%1\" is wider than %2 px").arg(word).arg(room.width()));
                    break;
                }
            return;
        }
        const QSize need = TextSize(fm, text, flags);
        if (need.width() > room.width() || need.height() > room.height())
            Add(l, text, QStringLiteral("needs %1 px, has %2").arg(Size(need), Size(room.size())));
    }

    void CheckButton(QAbstractButton* b) {
        const QString text = b->text();
        if (text.isEmpty()) return;
        CheckInside(b, text);
        const QFontMetrics fm(b->font());
        const QSize need = TextSize(fm, text, Qt::TextShowMnemonic);
        QRect room;
        QStyle* st = b->style();
        if (auto* c = qobject_cast<QCheckBox*>(b)) {
            QStyleOptionButton opt;
            opt.initFrom(c);
            opt.text = text;
            room = st->subElementRect(QStyle::SE_CheckBoxContents, &opt, c);
        } else if (auto* r = qobject_cast<QRadioButton*>(b)) {
            QStyleOptionButton opt;
            opt.initFrom(r);
            opt.text = text;
            room = st->subElementRect(QStyle::SE_RadioButtonContents, &opt, r);
        } else if (auto* p = qobject_cast<QPushButton*>(b)) {
            QStyleOptionButton opt;
            opt.initFrom(p);
            opt.text = text;
            opt.icon = p->icon();
            opt.iconSize = p->iconSize();
            if (p->isDefault()) opt.features |= QStyleOptionButton::DefaultButton;
            room = st->subElementRect(QStyle::SE_PushButtonContents, &opt, p);
            if (!p->icon().isNull()) room.setWidth(room.width() - p->iconSize().width() - 4);
        } else {
            room = b->contentsRect();
        }
        // A check box or option button is as wide as its style asks for its
        // text, as its own size hint works it out.
        if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
            QStyleOptionButton opt;
            opt.initFrom(b);
            opt.text = text;
            QSize contents = st->itemTextRect(fm, QRect(), Qt::TextShowMnemonic, false, text).size();
            if (!b->icon().isNull())
                contents = QSize(contents.width() + b->iconSize().width() + 4,
                                 std::max(contents.height(), b->iconSize().height()));
            const bool check = qobject_cast<QCheckBox*>(b) != nullptr;
            const int least =
                st->sizeFromContents(check ? QStyle::CT_CheckBox : QStyle::CT_RadioButton, &opt, contents, b).width();
            if (b->width() < least)
                Add(b, text, QStringLiteral("%1 is %2 px wide, its style asks %3")
                                 .arg(check ? QStringLiteral("check box") : QStringLiteral("option button"))
                                 .arg(b->width())
                                 .arg(least));
        }
        // A box's text may run to the control's right edge.
        room = room.intersected(b->rect());
        if (need.width() > room.width() || need.height() > room.height())
            Add(b, text, QStringLiteral("needs %1 px, has %2").arg(Size(need), Size(room.size())));
        // A push button keeps its style's margins round the text.
        if (auto* p = qobject_cast<QPushButton*>(b)) {
            QStyleOptionButton opt;
            opt.initFrom(p);
            opt.text = text;
            if (p->isDefault() || p->autoDefault()) opt.features |= QStyleOptionButton::AutoDefaultButton;
            QSize contents = need;
            if (!p->icon().isNull()) contents.rwidth() += p->iconSize().width() + 4;
            const int least = st->sizeFromContents(QStyle::CT_PushButton, &opt, contents, p).width();
            if (p->width() < least)
                Add(b, text, QStringLiteral("button is %1 px wide, its style asks %2").arg(p->width()).arg(least));
        }
    }

    // Every entry of a list as it shows in the closed list once chosen, and
    // in the open list.
    void CheckList(QComboBox* c) {
        if (c->count() == 0) return;
        QStringList entries;
        for (int i = 0; i < c->count(); ++i) entries << c->itemText(i);
        const QVariant keeps = c->property("fittext-keeps");
        const QStringList chosen = c->isEditable() && keeps.isValid() ? keeps.toStringList() : entries;
        CheckInside(c, c->currentText());
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        opt.frame = c->hasFrame();
        opt.subControls = QStyle::SC_All;
        const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        // A chosen entry is drawn 1 pixel in from either side of the field,
        // a typed text 2.
        const int room = field.intersected(c->rect()).width() - (c->isEditable() ? 4 : 2);
        const QFontMetrics fm(c->font());
        for (const QString& text : chosen) {
            const int need = fm.horizontalAdvance(text);
            if (need > room) Add(c, text, QStringLiteral("chosen, needs %1 px, has %2").arg(need).arg(room));
        }
        // The open list is at least as wide as the closed one.
        QAbstractItemView* view = c->view();
        const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        const int bar = c->count() > c->maxVisibleItems() ? view->verticalScrollBar()->sizeHint().width() : 0;
        const int open = std::max(c->width(), view->minimumWidth()) - bar - 2 * view->frameWidth() - margin;
        const QFontMetrics vfm(view->font());
        for (const QString& text : entries) {
            const int need = vfm.horizontalAdvance(text);
            if (need > open) Add(c, text, QStringLiteral("in the open list needs %1 px, has %2").arg(need).arg(open));
        }
    }

    // A read-only box that shows a state (not a field the operator types in).
    void CheckStatusBox(QLineEdit* e) {
        const QString text = e->text();
        if (text.isEmpty()) return;
        CheckInside(e, text);
        const int frame = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e) : 0;
        const QMargins m = e->textMargins();
        // A line edit keeps 2 pixels either side of its text.
        const int room = e->width() - 2 * frame - m.left() - m.right() - 4;
        const int need = QFontMetrics(e->font()).horizontalAdvance(text);
        if (need > room) Add(e, text, QStringLiteral("needs %1 px, has %2").arg(need).arg(room));
    }

    void CheckGroup(QGroupBox* g) {
        const QString title = g->title();
        if (title.isEmpty()) return;
        CheckInside(g, title);
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = title;
        opt.lineWidth = 1;
        opt.midLineWidth = 0;
        opt.textAlignment = g->alignment();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (g->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        const QFontMetrics fm(g->font());
        const int need = TextSize(fm, title, Qt::TextShowMnemonic).width();
        if (label.left() < 0 || label.right() >= g->width() || label.width() < need)
            Add(g, title, QStringLiteral("title needs %1 px from %2, box is %3 px wide")
                              .arg(need)
                              .arg(label.left())
                              .arg(g->width()));
    }

    void CheckTabs(QTabBar* t) {
        // The bar is as tall as its style asks for its captions (else the
        // letters below the line are cut off).
        if (t->count() > 0 && t->height() < t->sizeHint().height())
            Add(t, t->tabText(0), QStringLiteral("tab bar is %1 px high, its style asks %2")
                                      .arg(t->height())
                                      .arg(t->sizeHint().height()));
        const QFontMetrics fm(t->font());
        const int pad = t->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, t);
        for (int i = 0; i < t->count(); ++i) {
            if (!t->isTabVisible(i)) continue;
            const QString text = t->tabText(i);
            const QRect r = t->tabRect(i);
            const QSize need = TextSize(fm, text, Qt::TextShowMnemonic) + QSize(pad, 0);
            // The part of the tab the bar shows.
            const QRect shown = r.intersected(t->rect());
            if (shown.width() < need.width() || shown.height() < need.height())
                Add(t, text, QStringLiteral("tab %1 needs %2 px, shows %3 of %4 at %5,%6 in a bar of %7")
                                 .arg(i)
                                 .arg(Size(need), Size(shown.size()), Size(r.size()))
                                 .arg(r.left())
                                 .arg(r.top())
                                 .arg(Size(t->size())));
        }
    }

    void CheckHeader(QHeaderView* h) {
        if (!h->model() || h->orientation() != Qt::Horizontal) return;
        const QFontMetrics fm(h->font());
        const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
        for (int i = 0; i < h->count(); ++i) {
            if (h->isSectionHidden(i)) continue;
            const QString text = h->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
            if (text.isEmpty()) continue;
            const int need = fm.horizontalAdvance(text) + 2 * margin;
            if (h->sectionSize(i) < need)
                Add(h, text, QStringLiteral("column %1 header needs %2 px, has %3").arg(i).arg(need).arg(
                                 h->sectionSize(i)));
        }
    }

    // The texts of the first rows of a list, each in its column.
    template <class WidthOf>
    void CheckCells(QAbstractItemView* v, WidthOf widthOf) {
        auto* m = v->model();
        if (!m) return;
        const QFontMetrics fm(v->font());
        const int margin = v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1;
        const int rows = std::min(m->rowCount(), 200);
        for (int c = 0; c < m->columnCount(); ++c) {
            int widest = 0;
            QString widestText;
            for (int r = 0; r < rows; ++r) {
                const QString text = m->data(m->index(r, c), Qt::DisplayRole).toString();
                const int w = fm.horizontalAdvance(text);
                if (w > widest) {
                    widest = w;
                    widestText = text;
                }
            }
            if (widestText.isEmpty()) continue;
            const int need = widest + 2 * margin;
            if (widthOf(c) < need)
                Add(v, widestText, QStringLiteral("column %1 needs %2 px, has %3").arg(c).arg(need).arg(widthOf(c)));
        }
    }

    QWidget* top_;
    QString windowName_;
    int wrapsBeyond_;
    std::vector<TextClip> clips_;
};

} // namespace textroom

// The controls of a window (or of a part of one, such as a child window
// in a workspace) whose font is smaller than the top-level window's: a
// window shows its texts in one size.
inline std::vector<TextClip> SmallerFonts(QWidget* window, const QString& name) {
    std::vector<TextClip> found;
    const qreal size = QFontInfo(window->window()->font()).pointSizeF();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window->window()) continue;
        const qreal has = QFontInfo(w->font()).pointSizeF();
        // Where the size drops: what inherits the font is not named again.
        const QWidget* p = w->parentWidget();
        const bool dropsHere = p == nullptr || w == window || QFontInfo(p->font()).pointSizeF() > has + 0.01;
        if (has + 0.01 < size && dropsHere)
            found.push_back({name, textroom::PathOf(w, window), QString(),
                             QStringLiteral("font of %1 pt in a window of %2 pt").arg(has).arg(size)});
    }
    return found;
}

namespace textroom {

// The screen every window must fit, title bar aside.
inline constexpr QSize kLeastScreen{1366, 768};

// One visible text or control of a window for the overlap check: where it
// shows (in the window's coordinates, cut to what its holders show of it)
// and whether it is a frame drawn round other controls.
struct Shown {
    QWidget* widget;
    QRect place;
    bool frame;
};

// True for a widget that only holds others and draws nothing of its own.
inline bool PlainHolder(const QWidget* w) {
    const QMetaObject* m = w->metaObject();
    if (m == &QWidget::staticMetaObject || qobject_cast<const QStackedWidget*>(w) ||
        qobject_cast<const QTabWidget*>(w) || qobject_cast<const QToolBar*>(w) || qobject_cast<const QMainWindow*>(w) ||
        qobject_cast<const QDialog*>(w))
        return true;
    if (auto* f = qobject_cast<const QFrame*>(w); f && !qobject_cast<const QLabel*>(w) &&
                                                   !qobject_cast<const QAbstractScrollArea*>(w) &&
                                                   f->frameShape() == QFrame::NoFrame)
        return m == &QFrame::staticMetaObject;
    return false;
}

// A widget that draws itself whole, children included (a list, a box, a
// button): its parts are not looked at one by one.
inline bool WholeControl(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QTabBar*>(w) ||
           qobject_cast<const QMenuBar*>(w) || qobject_cast<const QLabel*>(w) || qobject_cast<const QProgressBar*>(w) ||
           qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QStatusBar*>(w);
}

inline void CollectShown(QWidget* w, QWidget* top, const QRect& clip, std::vector<Shown>& out) {
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (!c || c->isWindow() || !c->isVisibleTo(top)) continue;
        const QPoint origin = c->mapTo(top, QPoint(0, 0));
        QRect place = QRect(origin, c->size()).intersected(clip);
        if (place.isEmpty()) continue;
        if (auto* l = qobject_cast<QLabel*>(c); l && l->pixmap().isNull()) {
            // A label shows its text only: the rest of it is see-through.
            if (l->text().isEmpty()) continue;
            const int m = l->margin();
            const QRect room = l->contentsRect().adjusted(m, m, -m, -m);
            const int flags = int(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0) |
                              (l->buddy() ? Qt::TextShowMnemonic : 0);
            place = QFontMetrics(l->font()).boundingRect(room, flags, l->text()).translated(origin).intersected(clip);
            if (place.isEmpty()) continue;
        }
        if (WholeControl(c)) {
            out.push_back({c, place, false});
            continue;
        }
        if (!PlainHolder(c)) out.push_back({c, place, true});
        CollectShown(c, top, place, out);
    }
}

} // namespace textroom

// The texts and controls of a window that overlap one another (a label by
// the text it shows) where neither contains the other (a frame and its contents, a picture behind
// its texts): each covers part of the other, and the one on top takes the
// other's clicks. Frames side by side may share a border line.
inline std::vector<TextClip> OverlappingControls(QWidget* window, const QString& name) {
    std::vector<textroom::Shown> shown;
    textroom::CollectShown(window, window, window->rect(), shown);
    std::vector<TextClip> found;
    auto within = [](const QWidget* a, const QWidget* b) { return b->isAncestorOf(a); };
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const textroom::Shown& a = shown[i];
            const textroom::Shown& b = shown[j];
            if (within(a.widget, b.widget) || within(b.widget, a.widget)) continue;
            const QRect both = a.place.intersected(b.place);
            if (both.isEmpty() || a.place.contains(b.place) || b.place.contains(a.place)) continue;
            // Frames side by side share a border line (each draws its own
            // a few pixels in from its edge); a frame's edge may also run
            // along a control's.
            const int thin = std::min(both.width(), both.height());
            if ((a.frame && b.frame && thin <= 4) || ((a.frame || b.frame) && thin <= 2)) continue;
            auto where = [](const QRect& r) {
                return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
            };
            auto text = [](const QWidget* w) {
                if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
                if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
                if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
                return QString();
            };
            found.push_back({name, textroom::PathOf(a.widget, window), text(a.widget),
                             QStringLiteral("overlaps %1 \"%2\" (%3 and %4)")
                                 .arg(textroom::PathOf(b.widget, window), text(b.widget), where(a.place),
                                      where(b.place))});
        }
    return found;
}

// The texts inside a frame that run into its caption or onto its top
// border: each label shown inside a titled frame (by the text it shows)
// lies below the frame's top border line and clear of its caption, where
// the caption is the room the style gives the title in the frame's font,
// descenders included. The overlap check above leaves a frame and what it
// holds alone, so this is where a column caption that touches the unit
// under it is caught.
inline std::vector<TextClip> FrameCaptionsClear(QWidget* window, const QString& name) {
    std::vector<TextClip> found;
    for (QGroupBox* g : window->findChildren<QGroupBox*>()) {
        if (g->title().isEmpty() || !g->isVisibleTo(window) || g->window() != window->window()) continue;
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.lineWidth = 1;
        opt.midLineWidth = 0;
        opt.textAlignment = g->alignment();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (g->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        const QRect caption = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        const QRect border = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxFrame, g);
        // The border line is drawn along the frame rectangle's top edge.
        const int line = border.top() + opt.lineWidth;
        for (QLabel* l : g->findChildren<QLabel*>()) {
            if (!l->isVisibleTo(g) || l->text().isEmpty() || l->textFormat() == Qt::RichText || !l->pixmap().isNull())
                continue;
            const int m = l->margin();
            const QRect room = l->contentsRect().adjusted(m, m, -m, -m);
            const int flags = int(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0) |
                              (l->buddy() ? Qt::TextShowMnemonic : 0);
            const QRect text =
                QFontMetrics(l->font()).boundingRect(room, flags, l->text()).translated(l->mapTo(g, QPoint(0, 0)));
            // A text wholly outside the frame is out of sight by design.
            if (!g->rect().intersects(text)) continue;
            auto where = [](const QRect& r) {
                return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
            };
            if (text.intersects(caption))
                found.push_back({name, textroom::PathOf(l, window), l->text(),
                                 QStringLiteral("runs into the caption \"%1\" of %2 (%3 and %4)")
                                     .arg(g->title(), textroom::NameOf(g), where(text), where(caption))});
            else if (text.top() <= line)
                found.push_back({name, textroom::PathOf(l, window), l->text(),
                                 QStringLiteral("sits on the top border of %1 (text from y %2, border at y %3)")
                                     .arg(textroom::NameOf(g))
                                     .arg(text.top())
                                     .arg(line)});
        }
    }
    return found;
}

// The entry boxes of a window that show a number or a time of day such as
// an alarm's "165:165:165" (typed or read from a logger) but not all of it:
// the text is wider than the room the box's style leaves for it (so it
// scrolls, and its sign or last digits leave the view), or taller (so it
// rides over the box's edges).
inline std::vector<TextClip> NumberBoxesCut(QWidget* window, const QString& name) {
    static const QRegularExpression number(
        QStringLiteral("^([+-]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][+-]?[0-9]+)?|[0-9]+(:[0-9]+)+)$"));
    std::vector<TextClip> found;
    for (QLineEdit* e : window->findChildren<QLineEdit*>()) {
        if (e->window() != window->window() || !e->isVisibleTo(window) || e->isReadOnly()) continue;
        const QString text = e->text();
        if (!number.match(text).hasMatch()) continue;
        QStyleOptionFrame opt;
        opt.initFrom(e);
        opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
        opt.midLineWidth = 0;
        opt.state |= QStyle::State_Sunken;
        // As the box draws its text: in its contents, less its text
        // margins, 2 pixels in from either side.
        const QRect room = e->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &opt, e)
                               .marginsRemoved(e->textMargins())
                               .adjusted(2, 0, -2, 0);
        const QFontMetrics fm(e->font());
        const QSize need(fm.horizontalAdvance(text), fm.height());
        if (need.width() > room.width() || need.height() > room.height())
            found.push_back({name, textroom::PathOf(e, window), text,
                             QStringLiteral("number needs %1x%2 px, the box shows %3x%4")
                                 .arg(need.width())
                                 .arg(need.height())
                                 .arg(room.width())
                                 .arg(room.height())});
    }
    return found;
}

// A window larger than the smallest usual screen (title bar aside), or
// whose font is smaller than the program's.
inline std::vector<TextClip> WindowSizeAndFont(QWidget* window, const QString& name) {
    std::vector<TextClip> found;
    const QSize size = window->isWindow() ? window->frameGeometry().size() : window->size();
    if (size.width() > textroom::kLeastScreen.width() || size.height() > textroom::kLeastScreen.height())
        found.push_back({name, textroom::NameOf(window), QString(),
                         QStringLiteral("window is %1x%2, more than a screen of %3x%4")
                             .arg(size.width())
                             .arg(size.height())
                             .arg(textroom::kLeastScreen.width())
                             .arg(textroom::kLeastScreen.height())});
    const qreal program = QFontInfo(QApplication::font()).pointSizeF();
    const qreal has = QFontInfo(window->font()).pointSizeF();
    if (has + 0.01 < program)
        found.push_back({name, textroom::NameOf(window), QString(),
                         QStringLiteral("window font of %1 pt, the program's %2 pt").arg(has).arg(program)});
    return found;
}

// Shows in every list of a window that offers only a choice its widest
// entry, as if the operator had chosen it (no handler runs); the lists go
// back to their entries when it ends.
class WidestEntriesChosen {
public:
    explicit WidestEntriesChosen(QWidget* window) {
        for (QComboBox* c : window->findChildren<QComboBox*>()) {
            if (c->isEditable() || c->count() == 0) continue;
            const QFontMetrics fm(c->font());
            int widest = 0;
            for (int i = 1; i < c->count(); ++i)
                if (fm.horizontalAdvance(c->itemText(i)) > fm.horizontalAdvance(c->itemText(widest))) widest = i;
            lists_.push_back({c, c->currentIndex()});
            const QSignalBlocker quiet(c);
            c->setCurrentIndex(widest);
        }
    }
    ~WidestEntriesChosen() {
        for (const auto& [c, index] : lists_) {
            const QSignalBlocker quiet(c);
            c->setCurrentIndex(index);
        }
    }
    WidestEntriesChosen(const WidestEntriesChosen&) = delete;
    WidestEntriesChosen& operator=(const WidestEntriesChosen&) = delete;

private:
    std::vector<std::pair<QComboBox*, int>> lists_;
};

// Where a window and each of its controls are, and the size its platform
// window has.
inline std::vector<QRect> WindowPlaces(QWidget* window) {
    std::vector<QRect> places{window->geometry()};
    if (const QWindow* handle = window->windowHandle()) places.push_back(handle->geometry());
    for (const QWidget* w : window->findChildren<QWidget*>()) places.push_back(w->geometry());
    return places;
}

// True when the window shows the size the window system has for it now. A
// window that grew while shown (its texts' refit) first hears of the size it
// had before from the server, late on a busy machine, and of its new size
// only after that: till then it stands at the old size, which no pass of the
// event queue moves, however many run before the notice comes.
inline bool AtServerSize(QWidget* window) {
    const std::optional<QSize> server = ServerSize(window);
    return !server || *server == window->size();
}

// Lets a shown window settle (layouts, polish, queued resizes, the texts'
// refit, and on a real window system the server's answers to the resizes
// asked of it, which a busy machine delivers late): the event queue runs in
// step with the window system until a whole pass leaves the window and every
// control in it where they were, and the window has the size the server
// gives it. Bounded: a window that never settles is checked as it is then.
inline void SettleWindow(QWidget* window) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<QRect> before;
    for (int pass = 0;; ++pass) {
        QCoreApplication::sendPostedEvents();
        QGuiApplication::sync(); // runs the event queue, waits for the server, runs it again
        if (window->layout()) window->layout()->activate();
        QApplication::processEvents();
        std::vector<QRect> after = WindowPlaces(window);
        if (std::chrono::steady_clock::now() > end) break;
        if (pass >= 2 && after == before) {
            if (AtServerSize(window)) break;
            // The server's notice of the size is on its way: wait for it
            // (or for the bound) with the event queue running.
            QTimer wake;
            wake.start(5);
            while (!AtServerSize(window) && std::chrono::steady_clock::now() < end)
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        before = std::move(after);
    }
}

// Saves a picture under name when TAVIMO_WINDOW_PICTURES names a folder.
inline void SavePicture(const QImage& picture, const QString& name) {
    const QByteArray dir = qgetenv("TAVIMO_WINDOW_PICTURES");
    if (dir.isEmpty()) return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    QString file = name;
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]+")), QStringLiteral("_"));
    picture.save(QDir(QString::fromLocal8Bit(dir)).filePath(file + QStringLiteral(".png")), "PNG");
}

// Saves the window as a picture when TAVIMO_WINDOW_PICTURES names a folder.
inline void SaveWindowPicture(QWidget* window, const QString& name) {
    if (qEnvironmentVariableIsEmpty("TAVIMO_WINDOW_PICTURES")) return;
    SavePicture(window->grab().toImage(), name);
}

// Checks one shown window (and saves its picture, see above). A line that a
// text breaks itself may wrap only where it is wider than wrapsBeyond pixels
// (the widest a window's own rules let it grow).
inline std::vector<TextClip> CheckWindowTexts(QWidget* window, const QString& name, int wrapsBeyond = INT_MAX) {
    SettleWindow(window);
    SaveWindowPicture(window, name);
    std::vector<TextClip> found = textroom::Checker(window, name, wrapsBeyond).Run();
    for (auto more : {OverlappingControls(window, name), WindowSizeAndFont(window, name)})
        found.insert(found.end(), more.begin(), more.end());
    const std::vector<TextClip> numbers = NumberBoxesCut(window, name);
    found.insert(found.end(), numbers.begin(), numbers.end());
    return found;
}

inline std::string DescribeClips(const std::vector<TextClip>& clips) {
    std::string s;
    for (const auto& c : clips)
        s += (c.window + QStringLiteral(": ") + c.control + QStringLiteral(" \"") + c.text + QStringLiteral("\": ") +
              c.why + QLatin1Char('\n'))
                 .toStdString();
    return s;
}

// The fonts a check runs under: the platform's own (0) and the larger one of
// a usual desktop (a sans-serif at 11 points), so that a window that fits
// only the small default font is caught.
inline constexpr int kCheckFontSizes[] = {0, 11};

// Sets the application's font for as long as it lives (size 0: as it was).
class ApplicationFont {
public:
    explicit ApplicationFont(int pointSize) : saved_(QApplication::font()) {
        if (pointSize <= 0) return;
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSize(pointSize);
        QApplication::setFont(f);
    }
    ~ApplicationFont() { QApplication::setFont(saved_); }
    ApplicationFont(const ApplicationFont&) = delete;
    ApplicationFont& operator=(const ApplicationFont&) = delete;

private:
    QFont saved_;
};

inline std::string FontName(int pointSize) { return pointSize <= 0 ? "PlatformFont" : "Font" + std::to_string(pointSize) + "pt"; }

// The locale a check runs under: the language's number and the widest short
// date of its usual pattern (German: day.month.year on a 24-hour clock).
inline platform::LocaleFacts CheckLocale(int language) {
    platform::LocaleFacts f;
    f.languageId = language;
    f.shortDatePattern = language == 7 ? "dd.MM.yyyy" : "d MMM yyyy";
    f.use24Hour = language == 7;
    return f;
}

// The name of a check's case: its language (or locale) and its font.
inline std::string CheckCaseName(const char* what, const std::tuple<int, int>& p) {
    return what + std::to_string(std::get<0>(p)) + "_" + FontName(std::get<1>(p));
}

// Collects findings over many windows; a test asserts it empty at the end.
class TextRoomReport {
public:
    // tag follows every window's name (the font a check runs under).
    explicit TextRoomReport(const std::string& tag = {}) : tag_(QString::fromStdString(tag)) {}

    void Check(QWidget* window, const QString& name, int wrapsBeyond = INT_MAX) {
        auto found = CheckWindowTexts(window, tag_.isEmpty() ? name : name + QLatin1Char('-') + tag_, wrapsBeyond);
        clips_.insert(clips_.end(), found.begin(), found.end());
        auto more = FrameCaptionsClear(window, tag_.isEmpty() ? name : name + QLatin1Char('-') + tag_);
        clips_.insert(clips_.end(), more.begin(), more.end());
        ++windows_;
    }
    // Checks the window's texts, and that none has a smaller font.
    void CheckWithOneFont(QWidget* window, const QString& name, int wrapsBeyond = INT_MAX) {
        Check(window, name, wrapsBeyond);
        auto found = SmallerFonts(window, tag_.isEmpty() ? name : name + QLatin1Char('-') + tag_);
        clips_.insert(clips_.end(), found.begin(), found.end());
    }
    // Saves a picture a window makes (what it writes to a file) beside the
    // windows' own, when TAVIMO_WINDOW_PICTURES names a folder.
    void Save(const QImage& picture, const QString& name) const {
        SavePicture(picture, tag_.isEmpty() ? name : name + QLatin1Char('-') + tag_);
    }
    const std::vector<TextClip>& Clips() const { return clips_; }
    int Windows() const { return windows_; }
    std::string Text() const { return DescribeClips(clips_); }

private:
    QString tag_;
    std::vector<TextClip> clips_;
    int windows_ = 0;
};

} // namespace testsupport
