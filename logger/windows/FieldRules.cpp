#include "logger/windows/FieldRules.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMetaObject>

void FieldRules::Add(QWidget* field, std::function<bool()> rule) {
    for (FieldRule& f : rules_) {
        if (f.field != field) continue;
        f.rule = std::move(rule);
        return;
    }
    rules_.push_back(FieldRule{field, std::move(rule)});
    field->installEventFilter(window_);
    // An editable list takes the focus for its line edit, which passes the
    // focus events on directly: watch both.
    if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit())
        combo->lineEdit()->installEventFilter(window_);
}

int FieldRules::FieldIndex(QObject* o) const {
    for (size_t i = 0; i < rules_.size(); ++i) {
        QWidget* f = rules_[i].field;
        if (!f) continue;
        if (f == o) return static_cast<int>(i);
        if (auto* combo = qobject_cast<QComboBox*>(f); combo && combo->lineEdit() == o) return static_cast<int>(i);
    }
    return -1;
}

QWidget* FieldRules::Watch(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::FocusIn && type != QEvent::FocusOut && type != QEvent::KeyPress) return nullptr;
    const int index = FieldIndex(watched);
    if (index < 0) return nullptr;
    FieldRule& f = rules_[static_cast<size_t>(index)];
    if (type == QEvent::FocusIn) {
        f.pending = true;
    } else if (type == QEvent::FocusOut) {
        if (MovesFocusOn(static_cast<QFocusEvent*>(event)->reason()) && f.pending) {
            const size_t i = static_cast<size_t>(index);
            const unsigned runs = f.runs;
            // The rule runs once the focus change has finished.
            QMetaObject::invokeMethod(window_, [this, i, runs] { RunQueuedRule(i, runs); }, Qt::QueuedConnection);
        }
    }
    return f.field;
}

void FieldRules::RunQueuedRule(size_t index, unsigned runs) {
    if (index >= rules_.size() || inRule_) return;
    if (queuedAllowed_ && !queuedAllowed_()) return;
    FieldRule& f = rules_[index];
    // An action has run the rule since the focus left: nothing more to do.
    if (f.runs != runs || !f.pending || !f.field) return;
    if (!f.field->isVisible() || !f.field->isEnabled()) {
        f.pending = false;
        return;
    }
    RunRule(index);
}

bool FieldRules::RunRule(size_t index) {
    QPointer<QWidget> field = rules_[index].field;
    inRule_ = true;
    ++rules_[index].runs;
    const bool accepted = rules_[index].rule();
    inRule_ = false;
    if (accepted) {
        rules_[index].pending = false;
        return true;
    }
    if (field) {
        if (forgetNext_) {
            // The field the focus went to never really had it.
            QWidget* now = QApplication::focusWidget();
            for (FieldRule& other : rules_)
                if (other.field && other.field == now && other.field != field) other.pending = false;
        }
        // The entry stays as typed and the focus goes back to it, also when
        // a message box has just taken the activation away.
        if (!field->window()->isActiveWindow()) field->window()->activateWindow();
        field->setFocus(Qt::OtherFocusReason);
    }
    return false;
}

bool FieldRules::Commit() {
    if (inRule_) return false;
    for (size_t i = 0; i < rules_.size(); ++i) {
        FieldRule& f = rules_[i];
        if (!f.pending || !f.field) continue;
        if (!f.field->isVisible() || !f.field->isEnabled()) {
            f.pending = false;
            continue;
        }
        if (!RunRule(i)) return false;
    }
    return true;
}
