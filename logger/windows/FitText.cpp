#include "logger/windows/FitText.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <utility>
#include <cstdlib>
#include <vector>

namespace fittext {

namespace {

// Re-runs the fit of its root from the event queue when a text under it
// changes (a control whose size hint changes posts a layout request to its
// holder), when the root is shown, or when a font changes.
class Watcher : public QObject {
public:
    explicit Watcher(QWidget* root) : QObject(root), root_(root) { setObjectName(QStringLiteral("fittext-watcher")); }

    void Watch(QWidget* w) {
        if (w->property(kWatched).toBool()) return;
        w->setProperty(kWatched, true);
        w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::LayoutRequest:
        case QEvent::Show:
        case QEvent::FontChange:
        case QEvent::StyleChange:
            if (!pending_) {
                pending_ = true;
                QTimer::singleShot(0, this, [this] {
                    pending_ = false;
                    if (root_) FitTexts(root_);
                });
            }
            break;
        default: break;
        }
        return false;
    }

private:
    static constexpr const char* kWatched = "fittext-watched";
    QPointer<QWidget> root_;
    bool pending_ = false;
};

Watcher* WatcherOf(QWidget* root) { return root->findChild<Watcher*>(QStringLiteral("fittext-watcher"), Qt::FindDirectChildrenOnly); }

// A widget whose children are controls of the design: a plain widget, a
// frame or a group box. Anything else (a list, a combo box, a tab strip)
// places its own parts.
bool IsHolder(const QWidget* w) {
    const QMetaObject* m = w->metaObject();
    return m == &QWidget::staticMetaObject || m == &QFrame::staticMetaObject || qobject_cast<const QGroupBox*>(w);
}

// True when the layout, or one nested in it, manages w.
bool Manages(QLayout* layout, const QWidget* w) {
    if (!layout) return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w) return true;
        if (Manages(item->layout(), w)) return true;
    }
    return false;
}

bool InLayout(const QWidget* w) {
    const QWidget* p = w->parentWidget();
    return p && Manages(p->layout(), w);
}

// The children of w that its design places (no layout manages them).
std::vector<QWidget*> PlacedChildren(QWidget* w) {
    std::vector<QWidget*> kids;
    QLayout* layout = w->layout();
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (!c || c->isWindow()) continue;
        if (Manages(layout, c)) continue;
        kids.push_back(c);
    }
    return kids;
}

QSize TextSize(const QFontMetrics& fm, const QString& text, int flags) { return fm.size(flags, text); }

// The size a control needs for its text, from the room its style leaves for
// the text inside it; its own size where it has no text to fit.
QSize Need(QWidget* w) {
    const QSize has = w->size();
    if (auto* l = qobject_cast<QLabel*>(w)) {
        const QString text = l->text();
        if (text.isEmpty() || l->textFormat() == Qt::RichText) return has;
        if (l->wordWrap()) return QSize(has.width(), std::max(has.height(), l->heightForWidth(has.width())));
        const int m = l->margin();
        const QRect room = l->contentsRect().adjusted(m, m, -m, -m);
        const QSize text_ = TextSize(QFontMetrics(l->font()), text, l->buddy() ? Qt::TextShowMnemonic : 0);
        return has.expandedTo(text_ + (has - room.size()));
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        const QString text = b->text();
        if (text.isEmpty()) return has;
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = text;
        QStyle::SubElement part = QStyle::SE_PushButtonContents;
        if (qobject_cast<QCheckBox*>(b))
            part = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<QRadioButton*>(b))
            part = QStyle::SE_RadioButtonContents;
        else if (!qobject_cast<QPushButton*>(b))
            return has;
        QRect room = b->style()->subElementRect(part, &opt, b).intersected(b->rect());
        int extra = 0;
        if (auto* p = qobject_cast<QPushButton*>(b); p && !p->icon().isNull()) extra = p->iconSize().width() + 4;
        const QSize text_ = TextSize(QFontMetrics(b->font()), text, Qt::TextShowMnemonic) + QSize(extra, 0);
        return has.expandedTo(text_ + (has - room.size()));
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
        if (g->title().isEmpty()) return has;
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.lineWidth = 1;
        opt.textAlignment = g->alignment();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (g->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        const int title = TextSize(QFontMetrics(g->font()), g->title(), Qt::TextShowMnemonic).width();
        const int left = std::max(label.left(), 0);
        return has.expandedTo(QSize(left + std::max(label.width(), title) + left, 0));
    }
    if (auto* t = qobject_cast<QTabBar*>(w)) return has.expandedTo(QSize(t->sizeHint().width(), 0));
    return has;
}

bool FixedSize(const QWidget* w) { return w->minimumSize() == w->maximumSize(); }

// Gives w the size want (never less than it has): a fixed size stays
// fixed; a widget in a layout gets it as its least size.
void Grow(QWidget* w, QSize want) {
    want = want.expandedTo(w->size());
    if (want == w->size()) return;
    if (FixedSize(w)) {
        w->setFixedSize(want);
        return;
    }
    // A width or height held fixed stays fixed, at the new size.
    if (w->maximumWidth() < want.width()) w->setMaximumWidth(want.width());
    if (w->maximumHeight() < want.height()) w->setMaximumHeight(want.height());
    if (w->minimumWidth() == w->maximumWidth() || w->minimumHeight() == w->maximumHeight()) {
        if (w->minimumWidth() == w->maximumWidth() && w->minimumWidth() != want.width()) w->setFixedWidth(want.width());
        if (w->minimumHeight() == w->maximumHeight() && w->minimumHeight() != want.height())
            w->setFixedHeight(want.height());
    }
    if (InLayout(w) || w->isWindow()) w->setMinimumSize(w->minimumSize().expandedTo(want));
    w->resize(want);
}

// Left edges this close stand in one column (a design's small indents).
bool SameColumn(int a, int b) { return std::abs(a - b) <= 2; }

// Moves what stands in the grown controls' row right of them (or, for
// controls grown in height, in their column below them) over by d, together with
// whatever stands in one column with those, so that rows and columns keep
// their order and alignment. Hidden controls move too, so that they keep
// their places beside it.
void MakeRoom(const std::vector<QWidget*>& all, const std::vector<std::pair<QWidget*, QRect>>& grown,
              Qt::Orientation o, int d) {
    const bool across = o == Qt::Horizontal;
    auto start = [across](const QWidget* s) { return across ? s->x() : s->y(); };
    auto isGrown = [&grown](const QWidget* s) {
        return std::any_of(grown.begin(), grown.end(), [s](const auto& g) { return g.first == s; });
    };
    std::vector<QWidget*> moving;
    auto add = [&moving](QWidget* s) {
        if (std::find(moving.begin(), moving.end(), s) == moving.end()) moving.push_back(s);
    };
    int edge = INT_MAX;
    for (const auto& [g, was] : grown) {
        // Beyond a control is what starts past its middle: designs let
        // neighbours overlap a little (columns drawn over each other's edge).
        const int e = (across ? was.x() + was.width() / 2 : was.y() + was.height() / 2) + 1;
        edge = std::min(edge, e);
        for (QWidget* s : all) {
            const bool inRow = across ? s->y() < was.y() + was.height() && was.y() < s->y() + s->height()
                                      : s->x() < was.x() + was.width() && was.x() < s->x() + s->width();
            if (!isGrown(s) && start(s) >= e && inRow) add(s);
        }
    }
    // Whatever lines up with a moving control (same left, or same top)
    // moves with it, and so does what stands beyond that one in its own row.
    for (size_t i = 0; i < moving.size(); ++i) {
        const QWidget* m = moving[i];
        for (QWidget* s : all) {
            if (isGrown(s) || start(s) < edge) continue;
            const bool inRow = across ? s->y() < m->y() + m->height() && m->y() < s->y() + s->height()
                                      : s->x() < m->x() + m->width() && m->x() < s->x() + s->width();
            if (SameColumn(start(s), start(m)) || (inRow && start(s) >= start(m))) add(s);
        }
    }
    for (QWidget* s : moving) s->move(across ? s->x() + d : s->x(), across ? s->y() : s->y() + d);
    // A frame drawn behind a grown control (a page's border) grows with it.
    for (QWidget* s : all) {
        if (isGrown(s) || std::find(moving.begin(), moving.end(), s) != moving.end()) continue;
        for (const auto& [g, was] : grown)
            if (s->geometry().contains(was)) {
                s->resize(across ? s->width() + d : s->width(), across ? s->height() : s->height() + d);
                break;
            }
    }
}

// True when a control lies wholly outside its holder: the design keeps it
// out of sight there (a narrow layout of a window), so it is not fitted.
bool OutOfSight(const QWidget* k, const QWidget* holder) {
    return !QRect(QPoint(0, 0), holder->size()).intersects(k->geometry());
}

// Fits the controls under holder w, and grows w to hold them. Hidden
// controls are left as they are: showing one runs the fit again.
void FitHolder(QWidget* w, Watcher* watcher) {
    if (watcher) watcher->Watch(w);
    std::vector<QWidget*> kids;
    for (QWidget* k : PlacedChildren(w)) {
        if (watcher) watcher->Watch(k);
        if (!k->isHidden() && !OutOfSight(k, w)) kids.push_back(k);
    }
    if (kids.empty()) return;
    auto extent = [&kids] {
        QSize e;
        for (const QWidget* k : kids) e = e.expandedTo(QSize(k->x() + k->width(), k->y() + k->height()));
        return e;
    };
    // The room the design leaves right of and below what it holds.
    const QSize before = extent();
    const int marginRight = std::max(0, w->width() - before.width());
    const int marginBottom = std::max(0, w->height() - before.height());

    std::stable_sort(kids.begin(), kids.end(), [](const QWidget* a, const QWidget* b) {
        return a->x() != b->x() ? a->x() < b->x() : a->y() < b->y();
    });
    std::vector<QWidget*> all = PlacedChildren(w);
    for (QWidget* k : kids) {
        const QRect was = k->geometry();
        if (IsHolder(k)) FitHolder(k, watcher);
        // A frame needs room for its own title too.
        Grow(k, Need(k));
        const int dw = k->width() - was.width();
        const int dh = k->height() - was.height();
        if (dw > 0) {
            // A column of equally wide controls (the commands down a side)
            // stays equally wide.
            std::vector<std::pair<QWidget*, QRect>> grown{{k, was}};
            for (QWidget* m : kids)
                if (m != k && SameColumn(m->x(), was.x()) && std::abs(m->width() - was.width()) <= 1) {
                    grown.emplace_back(m, m->geometry());
                    m->resize(k->width(), m->height());
                }
            MakeRoom(all, grown, Qt::Horizontal, dw);
        }
        if (dh > 0) MakeRoom(all, {{k, was}}, Qt::Vertical, dh);
    }
    const QSize after = extent();
    Grow(w, QSize(after.width() + marginRight, after.height() + marginBottom));
}

} // namespace

QSize NeededSize(QWidget* control) { return Need(control); }

void FitTexts(QWidget* root) {
    if (!root) return;
    const QSize before = root->size();
    FitHolder(root, WatcherOf(root));
    // The widget whose layout holds root (a dialog, a child window's frame)
    // takes the room root's grown contents ask for.
    QWidget* holder = root->parentWidget();
    // A window laid out by a layout that does not follow its contents by
    // itself grows to its contents' size.
    if (root->isWindow() && root->layout()) {
        const QSize want = root->size().expandedTo(root->sizeHint());
        if (want != root->size()) root->resize(want);
    }
    if (root->size() != before && InLayout(root)) {
        holder->layout()->activate();
        const QSize want = holder->size().expandedTo(holder->sizeHint());
        if (want != holder->size()) holder->resize(want);
    }
}

void KeepTextsWhole(QWidget* root) {
    if (!root) return;
    if (!WatcherOf(root)) new Watcher(root);
    FitTexts(root);
}

} // namespace fittext
