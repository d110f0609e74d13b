#pragma once
// Texts that a window puts into its entry boxes and editable lists: a
// control that shows the text already is left alone, so that it sends no
// change and keeps its cursor and selection.
#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <string>

inline void SetText(QLineEdit* t, const std::string& s) {
    const QString q = QString::fromStdString(s);
    if (t->text() != q) t->setText(q);
}

inline void SetEditText(QComboBox* c, const std::string& s) {
    const QString q = QString::fromStdString(s);
    if (c->currentText() != q) c->setEditText(q);
}
