#pragma once
// Texts that a window puts into its controls. A text of the string table
// or the readings keeps its CR LF up to the widget. An entry box or
// editable list that shows the text already is left alone, so that it
// sends no change and keeps its cursor and selection. A label's text is set
// only when it changes.
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QString>
#include <string>

// The text as a widget shows it (UTF-8 in): each CR LF becomes "\n". The
// texts of the string table and of the programs break lines so; a lone CR
// (a byte of a logger's name, a file name) is kept as it came:
// WidgetText("Line 1\r\nLine 2") is "Line 1\nLine 2".
inline QString WidgetText(const std::string& s) {
    QString q = QString::fromStdString(s);
    q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return q;
}

// The entry box's text, unless it shows it already: SetText(txtName, "Pond 3").
inline void SetText(QLineEdit* t, const std::string& s) {
    const QString q = QString::fromStdString(s);
    if (t->text() != q) t->setText(q);
}

// The editable list's text, unless it shows it already: SetEditText(cmbEU[0], "Feet").
inline void SetEditText(QComboBox* c, const std::string& s) {
    const QString q = QString::fromStdString(s);
    if (c->currentText() != q) c->setEditText(q);
}

namespace windowparts {

// Sets the label's text (UTF-8, CR LF kept) only when it changes, so a
// refresh tick repaints nothing that stayed the same:
// SetTextIfDiffers(lblValue[0], "12.5").
inline void SetTextIfDiffers(QLabel* label, const std::string& text) {
    const QString q = WidgetText(text);
    if (label->text() != q) label->setText(q);
}

// The colour of a label's text: SetTextColour(lblStatus, Qt::red).
inline void SetTextColour(QLabel* label, const QColor& c) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, c);
    label->setPalette(p);
}

} // namespace windowparts
