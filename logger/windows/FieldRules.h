#pragma once
// The rules of a window's entry fields. A field's rule runs when the focus
// leaves the field (by Tab, Backtab, mouse or shortcut), from a queued call
// once the focus change has finished, and again before each action of the
// window (Commit) while the field has had the focus since its rule last
// accepted. A rule returns false to refuse: the entry stays as typed and the
// focus goes back to the field, also when a message box has just taken the
// activation away. A menu, a list's popup or another window taking the
// focus for a while is no move.
//
// The window installs itself as the fields' event filter (Add does it) and
// passes their events to Watch from its eventFilter.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

class QEvent;

class FieldRules {
public:
    explicit FieldRules(QObject* window) : window_(window) {}
    // Queued rules keep its address.
    FieldRules(const FieldRules&) = delete;
    FieldRules& operator=(const FieldRules&) = delete;

    // A focus change that moves the focus on (Tab, Backtab, mouse, shortcut),
    // as opposed to a menu, a list's popup or another window (a message box)
    // taking it for a while.
    static bool MovesFocusOn(Qt::FocusReason reason) {
        return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
               reason != Qt::MenuBarFocusReason;
    }

    // Whether a queued rule may run now (the window has not been left, ...);
    // unset: always. Commit does not ask.
    void SetQueuedRunAllowed(std::function<bool()> allowed) { queuedAllowed_ = std::move(allowed); }
    // A refusal also takes back that the field the focus went to has had it,
    // so that its rule does not run when the focus returns from it.
    void SetRefusalForgetsNextField(bool forget) { forgetNext_ = forget; }

    // Adds a field with its rule; a field that has a rule already gets the
    // new one in its place. The line edit of an editable list is watched
    // with its list.
    void Add(QWidget* field, std::function<bool()> rule);
    // From the window's event filter: the field that watched is (an editable
    // list's for its line edit) when the event is one of its focus or key
    // events, after the focus bookkeeping; null otherwise.
    QWidget* Watch(QObject* watched, QEvent* event);
    // Runs the rule of each field that has had the focus since its rule last
    // accepted (a hidden or disabled one is passed over); false at the first
    // refusal (the focus is back in that field), and while a rule runs.
    bool Commit();

private:
    struct FieldRule {
        QPointer<QWidget> field;
        std::function<bool()> rule;
        bool pending = false; // had the focus since its rule last accepted
        unsigned runs = 0;    // times the rule ran
    };
    int FieldIndex(QObject* o) const;
    void RunQueuedRule(size_t index, unsigned runs);
    bool RunRule(size_t index);

    QObject* window_;
    std::function<bool()> queuedAllowed_;
    bool forgetNext_ = false;
    std::vector<FieldRule> rules_;
    bool inRule_ = false;
};
