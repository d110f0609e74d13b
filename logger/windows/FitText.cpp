#include "logger/windows/FitText.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <unordered_map>
#include <utility>
#include <cstdlib>
#include <vector>

namespace fittext {

namespace {

// Re-runs the fit of its root from the event queue when a text under it
// changes (a control whose size hint changes posts a layout request to its
// holder) or a list's entries change, when the root is shown, or when a
// font changes.
class Watcher : public QObject {
public:
    explicit Watcher(QWidget* root) : QObject(root), root_(root) { setObjectName(QStringLiteral("fittext-watcher")); }

    void Watch(QWidget* w) {
        if (w->property(kWatched).toBool()) return;
        w->setProperty(kWatched, true);
        w->installEventFilter(this);
        // A list whose entries change is fitted again.
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            QAbstractItemModel* m = c->model();
            connect(m, &QAbstractItemModel::rowsInserted, this, &Watcher::Refit);
            connect(m, &QAbstractItemModel::dataChanged, this, &Watcher::Refit);
            connect(m, &QAbstractItemModel::modelReset, this, &Watcher::Refit);
        }
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::LayoutRequest:
        case QEvent::Show:
        case QEvent::FontChange:
        case QEvent::StyleChange: Refit(); break;
        default: break;
        }
        return false;
    }

private:
    // Fits the root from the event queue, once for all changes till then.
    void Refit() {
        if (pending_) return;
        pending_ = true;
        QTimer::singleShot(0, this, [this] {
            pending_ = false;
            if (root_) FitTexts(root_);
        });
    }

    static constexpr const char* kWatched = "fittext-watched";
    QPointer<QWidget> root_;
    bool pending_ = false;
};

Watcher* WatcherOf(QWidget* root) { return root->findChild<Watcher*>(QStringLiteral("fittext-watcher"), Qt::FindDirectChildrenOnly); }

// A widget whose children are controls of the design: a plain widget, a
// frame, a group box, or a widget marked kHolder. Anything else (a list, a
// combo box, a tab strip) places its own parts.
bool IsHolder(const QWidget* w) {
    const QMetaObject* m = w->metaObject();
    return m == &QWidget::staticMetaObject || m == &QFrame::staticMetaObject || qobject_cast<const QGroupBox*>(w) ||
           w->property(kHolder).toBool();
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

// The width of the widest of texts in fm.
int Widest(const QFontMetrics& fm, const QStringList& texts) {
    int widest = 0;
    for (const QString& t : texts) widest = std::max(widest, fm.horizontalAdvance(t));
    return widest;
}

// What a list needs: room closed for every entry as it shows once chosen
// (an entry a list that takes typed text rewrites, e.g. a preset that
// becomes its number, shows as the texts of its kListKeeps property), and
// an open list wide enough for every entry whole.
QSize ListNeed(QComboBox* c) {
    const QSize has = c->size();
    if (c->count() == 0) return has;
    QStringList entries;
    for (int i = 0; i < c->count(); ++i) entries << c->itemText(i);
    const QFontMetrics fm(c->font());
    const QVariant keeps = c->property(kListKeeps);
    const int closed = Widest(fm, keeps.isValid() ? keeps.toStringList() : entries);
    if (c->isEditable()) {
        QAbstractItemView* view = c->view();
        const int margin = 2 * (c->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        const int bar = c->count() > c->maxVisibleItems() ? view->verticalScrollBar()->sizeHint().width() : 0;
        const int open = Widest(QFontMetrics(view->font()), entries) + margin + bar + 2 * view->frameWidth();
        if (view->minimumWidth() < open) view->setMinimumWidth(open);
    }
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = c->isEditable();
    opt.frame = c->hasFrame();
    opt.subControls = QStyle::SC_All;
    const QRect room = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
    // A typed text keeps 2 pixels either side, a chosen one 1.
    const int pad = c->isEditable() ? 4 : 2;
    return has.expandedTo(QSize(has.width() - room.width() + closed + pad, 0));
}

// What an entry box needs for the widest of the texts it may show
// (kBoxShows): the room its style leaves for a text, less the 2 pixels a
// line edit keeps either side of it.
QSize BoxNeed(QLineEdit* e) {
    const QSize has = e->size();
    const QVariant shows = e->property(kBoxShows);
    if (!shows.isValid()) return has;
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QRect room = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
    const QMargins m = e->textMargins();
    const int text = room.width() - m.left() - m.right() - 4;
    const int widest = Widest(QFontMetrics(e->font()), shows.toStringList());
    return has.expandedTo(QSize(has.width() - text + widest, 0));
}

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
        auto* p = qobject_cast<QPushButton*>(b);
        if (p && !p->icon().isNull()) extra = p->iconSize().width() + 4;
        const QSize text_ = TextSize(QFontMetrics(b->font()), text, Qt::TextShowMnemonic) + QSize(extra, 0);
        QSize need = has.expandedTo(text_ + (has - room.size()));
        // A push button keeps the margins its style asks for round its text,
        // a check box or option button the room for its box and its margins.
        if (p) {
            if (p->isDefault() || p->autoDefault()) opt.features |= QStyleOptionButton::AutoDefaultButton;
            need = need.expandedTo(QSize(b->style()->sizeFromContents(QStyle::CT_PushButton, &opt, text_, b).width(), 0));
        } else {
            const QStyle::ContentsType type =
                part == QStyle::SE_CheckBoxContents ? QStyle::CT_CheckBox : QStyle::CT_RadioButton;
            QSize contents = b->style()->itemTextRect(QFontMetrics(b->font()), QRect(), Qt::TextShowMnemonic, false, text).size();
            if (!b->icon().isNull())
                contents = QSize(contents.width() + b->iconSize().width() + 4,
                                 std::max(contents.height(), b->iconSize().height()));
            need = need.expandedTo(QSize(b->style()->sizeFromContents(type, &opt, contents, b).width(), 0));
        }
        return need;
    }
    if (auto* c = qobject_cast<QComboBox*>(w)) return ListNeed(c);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return BoxNeed(e);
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
    // A tab strip as wide as its tabs and as tall as its style asks for
    // their captions.
    if (auto* t = qobject_cast<QTabBar*>(w)) return has.expandedTo(t->sizeHint());
    return has;
}

bool FixedSize(const QWidget* w) { return w->minimumSize() == w->maximumSize(); }

// Gives w the size want (never less than it has): a fixed size stays
// fixed; a widget in a layout gets it as its least size.
void Grow(QWidget* w, QSize want) {
    const QSize asked = want;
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
    // A layout's least size for it is what was asked, not the size the
    // layout gave it: else the window could only ever grow.
    if (InLayout(w))
        w->setMinimumSize(w->minimumSize().expandedTo(asked));
    else if (w->isWindow())
        w->setMinimumSize(w->minimumSize().expandedTo(want));
    w->resize(want);
}

// Left edges this close stand in one column (a design's small indents).
bool SameColumn(int a, int b) { return std::abs(a - b) <= 2; }

constexpr const char* kDesignPlace = "fittext-design";
constexpr const char* kFittedPlace = "fittext-fitted";

// The place the design gives a control: where a fit first found it, or
// where the program last put it itself (a window that places its controls
// anew for another layout); fits move it from there.
QRect DesignPlace(QWidget* c) {
    const QVariant fitted = c->property(kFittedPlace);
    if (!fitted.isValid() || fitted.toRect() != c->geometry()) c->setProperty(kDesignPlace, c->geometry());
    return c->property(kDesignPlace).toRect();
}

// A rectangle mirrored on its diagonal: a column seen as a row.
QRect Flip(const QRect& r) { return QRect(r.y(), r.x(), r.height(), r.width()); }

// True when a and b, which line up (one above the other with one left edge
// when sameLeft, else side by side with one top), stand next to each other:
// no further apart than the smaller is high (or wide), and no control of
// others in the gap between them, other than one that overlaps either (a
// frame drawn behind both is not between them).
bool NextToEachOther(const QRect& a, const QRect& b, const std::vector<QRect>& others, bool sameLeft) {
    auto place = [sameLeft](const QRect& r) { return sameLeft ? r : Flip(r); };
    QRect upper = place(a), lower = place(b);
    if (lower.y() < upper.y()) std::swap(upper, lower);
    const int top = upper.y() + upper.height();
    const int bottom = lower.y();
    if (bottom <= top) return true;
    if (bottom - top > std::min(upper.height(), lower.height())) return false;
    const int left = std::max(upper.x(), lower.x());
    const int right = std::min(upper.x() + upper.width(), lower.x() + lower.width());
    if (right <= left) return true;
    const QRect gap(left, top, right - left, bottom - top);
    return std::none_of(others.begin(), others.end(), [&](const QRect& o) {
        const QRect r = place(o);
        return r.intersects(gap) && !r.intersects(upper) && !r.intersects(lower);
    });
}

// A row of three or more controls of one kind and one size side by side at
// one step (the meter columns, the channel columns of a setup page), shown
// or hidden: the design places each from the first by the step. A control
// of the row's top and height standing in the row's line (where hidden
// columns would stand, or next to its end) takes its place from the row too.
struct EvenRow {
    std::vector<QWidget*> members;
    std::vector<QWidget*> companions;
    int step = 0;
};

// What a fit of one holder knows of the controls it places.
struct Placed {
    std::vector<QWidget*> all;                        // every placed child, hidden ones too
    std::unordered_map<const QWidget*, QRect> design; // their design places (DesignPlace)
    std::vector<EvenRow> rows;
    std::unordered_map<const QWidget*, const EvenRow*> rowOf;

    QRect Design(const QWidget* w) const {
        const auto it = design.find(w);
        return it == design.end() ? w->geometry() : it->second;
    }
    const EvenRow* RowOf(const QWidget* w) const {
        const auto it = rowOf.find(w);
        return it == rowOf.end() ? nullptr : it->second;
    }
};

// Finds the evenly spaced rows among the placed controls at their design
// places (see EvenRow). Like controls whose steps differ make runs at one
// step.
void FindEvenRows(Placed& placed) {
    auto alike = [&placed](const QWidget* a, const QWidget* b) {
        const QRect ra = placed.Design(a), rb = placed.Design(b);
        return a->metaObject() == b->metaObject() && std::abs(ra.y() - rb.y()) <= 1 &&
               std::abs(ra.width() - rb.width()) <= 1 && std::abs(ra.height() - rb.height()) <= 1;
    };
    auto left = [&placed](const QWidget* w) { return placed.Design(w).x(); };
    std::vector<QWidget*> rest = placed.all;
    while (!rest.empty()) {
        std::vector<QWidget*> like, others;
        for (QWidget* k : rest) (alike(rest.front(), k) ? like : others).push_back(k);
        rest = std::move(others);
        std::sort(like.begin(), like.end(), [&left](const QWidget* a, const QWidget* b) { return left(a) < left(b); });
        size_t i = 0;
        while (i + 2 < like.size()) {
            const int step = left(like[i + 1]) - left(like[i]);
            size_t j = i + 1;
            // Places in twips, shown in pixels: steps differ by one pixel.
            while (j + 1 < like.size() && std::abs(left(like[j + 1]) - left(like[j]) - step) <= 1) ++j;
            if (step > 2 && j - i >= 2) {
                EvenRow row;
                row.members.assign(like.begin() + static_cast<std::ptrdiff_t>(i),
                                   like.begin() + static_cast<std::ptrdiff_t>(j) + 1);
                row.step = step;
                placed.rows.push_back(std::move(row));
                i = j + 1;
            } else {
                ++i;
            }
        }
    }
    std::vector<QRect> places;
    for (const QWidget* c : placed.all) places.push_back(placed.Design(c));
    for (const EvenRow& row : placed.rows)
        for (const QWidget* m : row.members) placed.rowOf.emplace(m, &row);
    for (EvenRow& row : placed.rows) {
        const QRect first = placed.Design(row.members.front()), last = placed.Design(row.members.back());
        for (QWidget* k : placed.all) {
            const QRect r = placed.Design(k);
            if (placed.RowOf(k) || std::abs(r.y() - first.y()) > 1 || std::abs(r.height() - first.height()) > 1)
                continue;
            const bool within = r.x() > first.x() && r.x() < last.x() + last.width();
            if (within || (r.x() > last.x() && NextToEachOther(last, r, places, false)) ||
                (r.x() < first.x() && NextToEachOther(r, first, places, false)))
                row.companions.push_back(k);
        }
    }
    for (const EvenRow& row : placed.rows)
        for (const QWidget* c : row.companions) placed.rowOf.emplace(c, &row);
}

// True when s moves with m, a moving control it lines up with: a column
// (a label and the box under it) or a row (controls side by side with one
// top) whose members stand next to each other. Left edges shared only by
// chance, by rows far apart or with other controls between, do not tie;
// nor does the left edge of a control in an evenly spaced row, which the
// row's step places, tie it to anything but a member of a row at the same
// step. places: where every placed control stands.
bool MovesWith(const QWidget* m, const QWidget* s, const Placed& placed, const std::vector<QRect>& places,
               bool across) {
    if (!SameColumn(across ? s->x() : s->y(), across ? m->x() : m->y())) return false;
    const EvenRow* rowM = placed.RowOf(m);
    const EvenRow* rowS = placed.RowOf(s);
    if (rowM && rowM == rowS) return true;
    if (across && (rowM || rowS) && (!rowM || !rowS || std::abs(rowM->step - rowS->step) > 1)) return false;
    return NextToEachOther(m->geometry(), s->geometry(), places, across);
}

// Moves what stands in the grown controls' row right of them (or, for
// controls grown in height, in their column below them) over by d, together with
// whatever lines up with those (MovesWith), so that rows and columns keep
// their order and alignment. Hidden controls move too, so that they keep
// their places beside it. What already stands further off than the design
// had it moves only by what it still lacks, so that controls side by side
// growing alike push what lies beyond them once.
void MakeRoom(const Placed& placed, const std::vector<std::pair<QWidget*, QRect>>& grown, Qt::Orientation o, int d) {
    const std::vector<QWidget*>& all = placed.all;
    const bool across = o == Qt::Horizontal;
    auto start = [across](const QRect& r) { return across ? r.x() : r.y(); };
    auto end = [across](const QRect& r) { return across ? r.x() + r.width() : r.y() + r.height(); };
    auto isGrown = [&grown](const QWidget* s) {
        return std::any_of(grown.begin(), grown.end(), [s](const auto& g) { return g.first == s; });
    };
    std::vector<QWidget*> moving;
    auto add = [&moving](QWidget* s) {
        if (std::find(moving.begin(), moving.end(), s) == moving.end()) moving.push_back(s);
    };
    // How far the pushed controls stand beyond their design distance from
    // the grown ones already (moved by a control that grew beside these, now
    // or in an earlier fit): the shown ones, and the hidden ones when no
    // shown one is pushed.
    int ahead = INT_MAX, aheadHidden = INT_MAX;
    int edge = INT_MAX;
    for (const auto& [g, was] : grown) {
        // Beyond a control is what starts past its middle: designs let
        // neighbours overlap a little (columns drawn over each other's edge).
        const int e = (across ? was.x() + was.width() / 2 : was.y() + was.height() / 2) + 1;
        edge = std::min(edge, e);
        const QRect g0 = placed.Design(g);
        for (QWidget* s : all) {
            const bool inRow = across ? s->y() < was.y() + was.height() && was.y() < s->y() + s->height()
                                      : s->x() < was.x() + was.width() && was.x() < s->x() + s->width();
            if (!isGrown(s) && start(s->geometry()) >= e && inRow) {
                add(s);
                const QRect s0 = placed.Design(s);
                int& a = s->isHidden() ? aheadHidden : ahead;
                a = std::min(a, (start(s->geometry()) - end(was)) - (start(s0) - end(g0)));
            }
        }
    }
    // Whatever lines up with a moving control moves with it, and so does
    // what stands beyond that one in its own row.
    std::vector<QRect> places;
    for (const QWidget* c : all) places.push_back(c->geometry());
    for (size_t i = 0; i < moving.size(); ++i) {
        const QWidget* m = moving[i];
        for (QWidget* s : all) {
            if (isGrown(s) || start(s->geometry()) < edge) continue;
            const bool inRow = across ? s->y() < m->y() + m->height() && m->y() < s->y() + s->height()
                                      : s->x() < m->x() + m->width() && m->x() < s->x() + s->width();
            if (MovesWith(m, s, placed, places, across) || (inRow && start(s->geometry()) >= start(m->geometry())))
                add(s);
        }
    }
    if (ahead == INT_MAX) ahead = aheadHidden;
    const int shift = d - std::clamp(ahead, 0, d);
    for (QWidget* s : moving) s->move(across ? s->x() + shift : s->x(), across ? s->y() : s->y() + shift);
    // A frame drawn behind a grown control (a page's border) grows with it,
    // by what it lacks of its design margin beyond the control.
    for (QWidget* s : all) {
        if (isGrown(s) || !IsHolder(s) || std::find(moving.begin(), moving.end(), s) != moving.end()) continue;
        for (const auto& [g, was] : grown)
            if (s->geometry().contains(was)) {
                const int margin = end(s->geometry()) - end(was);
                const int margin0 = end(placed.Design(s)) - end(placed.Design(g));
                const int grow = d - std::clamp(margin - margin0, 0, d);
                s->resize(across ? s->width() + grow : s->width(), across ? s->height() : s->height() + grow);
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
    Placed placed;
    placed.all = PlacedChildren(w);
    std::vector<QWidget*> kids;
    for (QWidget* k : placed.all) {
        if (watcher) watcher->Watch(k);
        if ((!k->isHidden() || k->property(kPage).toBool()) && !OutOfSight(k, w) &&
            !k->property(kFollowsWindow).toBool())
            kids.push_back(k);
    }
    if (kids.empty()) return;
    auto extent = [&kids] {
        QSize e;
        for (const QWidget* k : kids) e = e.expandedTo(QSize(k->x() + k->width(), k->y() + k->height()));
        return e;
    };
    // The room the design leaves right of and below what it holds. A page
    // of a class of its own (kHolder) fills its place: it keeps only a
    // small margin, and grows where its controls need more than it has.
    const QSize before = extent();
    // A pane that a layout sizes (with no fixed size) is as large as the
    // layout makes it: what it needs is what it holds and a small margin.
    const bool laidOut = InLayout(w) && !FixedSize(w);
    // A page of a tab strip, which its neighbours may have widened, keeps
    // the same small margin.
    const int pageMargin = w->property(kHolder).toBool() || w->property(kPage).toBool() || laidOut ? 8 : INT_MAX;
    const int marginRight = std::min(pageMargin, std::max(0, w->width() - before.width()));
    int marginBottom = std::min(pageMargin, std::max(0, w->height() - before.height()));
    // A frame with a title draws its line below the title, lower in a
    // larger font: what it holds moves down below the line (into the room
    // its style keeps inside, less the 2 pixels a design lets controls
    // reach into it), into the room below it first; the frame grows by
    // what that room lacks.
    if (auto* g = qobject_cast<QGroupBox*>(w); g && !g->title().isEmpty()) {
        int highest = INT_MAX;
        for (const QWidget* k : kids) highest = std::min(highest, k->y());
        const int down = g->contentsRect().top() - 2 - highest;
        if (down > 0) {
            for (QWidget* c : placed.all) c->move(c->x(), c->y() + down);
            marginBottom = std::max(0, marginBottom - down);
        }
    }

    const QSize sizeBefore = w->size();
    std::vector<std::pair<QWidget*, QRect>> outOfSight;
    for (QWidget* c : placed.all)
        if (!c->isHidden() && OutOfSight(c, w) && (c->x() >= sizeBefore.width() || c->y() >= sizeBefore.height()))
            outOfSight.emplace_back(c, c->geometry());
    std::stable_sort(kids.begin(), kids.end(), [](const QWidget* a, const QWidget* b) {
        return a->x() != b->x() ? a->x() < b->x() : a->y() < b->y();
    });
    for (QWidget* c : placed.all) placed.design.emplace(c, DesignPlace(c));
    FindEvenRows(placed);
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
            MakeRoom(placed, grown, Qt::Horizontal, dw);
        }
        if (dh > 0) MakeRoom(placed, {{k, was}}, Qt::Vertical, dh);
    }
    // A row of evenly spaced columns (frames holding controls) keeps its
    // even steps: once each has what its own controls need, the narrower
    // fitted ones grow to the widest, each moving what stands beyond it.
    auto fitted = [&kids](const QWidget* m) { return std::find(kids.begin(), kids.end(), m) != kids.end(); };
    for (const EvenRow& row : placed.rows) {
        if (!IsHolder(row.members.front())) continue;
        int widest = 0;
        for (const QWidget* m : row.members)
            if (fitted(m)) widest = std::max(widest, m->width());
        for (QWidget* m : row.members) {
            const QRect had = m->geometry();
            if (!fitted(m) || had.width() >= widest) continue;
            Grow(m, QSize(widest, had.height()));
            MakeRoom(placed, {{m, had}}, Qt::Horizontal, widest - had.width());
        }
    }
    const QSize after = extent();
    Grow(w, QSize(after.width() + marginRight, after.height() + marginBottom));
    // What the design keeps out of sight beyond the holder's right or bottom
    // edge, and the fit has not moved, stays out of sight as the holder grows.
    for (const auto& [c, was] : outOfSight) {
        if (c->geometry() != was) continue;
        const int dx = was.x() >= sizeBefore.width() ? std::max(0, w->width() - was.x()) : 0;
        const int dy = dx == 0 && was.y() >= sizeBefore.height() ? std::max(0, w->height() - was.y()) : 0;
        if (dx || dy) c->move(was.x() + dx, was.y() + dy);
    }
    for (QWidget* c : placed.all) c->setProperty(kFittedPlace, c->geometry());
    // Where a label and a control meet, the control is on top: it shows
    // whole and takes the clicks.
    const QObjectList& order = w->children();
    for (QWidget* l : kids) {
        if (!qobject_cast<QLabel*>(l)) continue;
        for (QWidget* c : kids)
            if (c != l && !qobject_cast<QLabel*>(c) && !IsHolder(c) && l->geometry().intersects(c->geometry()) &&
                order.indexOf(l) > order.indexOf(c))
                l->stackUnder(c);
    }
}

} // namespace

QSize NeededSize(QWidget* control) { return Need(control); }

void BoxShows(QLineEdit* box, const std::vector<std::string>& texts) {
    QStringList list;
    for (const std::string& t : texts) list << QString::fromStdString(t);
    box->setProperty(kBoxShows, list);
}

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
