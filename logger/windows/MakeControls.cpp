/*
 * Builds controls for windows placed by hand. Each Make function creates a Qt control under
 * parent, sets its object name and geometry, and optionally sets its text and tool tip, then
 * returns it. Fill and Select set a list's entries and its choice afterwards.
 */
#include "logger/windows/MakeControls.h"

#include "logger/windows/Twips.h"

namespace windowparts {

QLabel* MakeLabel(QWidget* parent, const QString& name, const QRect& r, Qt::Alignment align) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setGeometry(r);
    l->setAlignment(align);
    return l;
}

QLabel* MakeTextLabel(QWidget* parent, const QString& name, const char* text, const QRect& r) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    // An empty name leaves the label's object name unset.
    if (!name.isEmpty()) l->setObjectName(name);
    l->setGeometry(r);
    return l;
}

// Unlike the other makers, which take a ready QRect, the frame takes its place as four numbers and
// passes them through PxRect.
QGroupBox* MakeFrame(QWidget* parent, const QString& name, int left, int top, int width, int height,
                     const QString& title) {
    auto* f = new QGroupBox(title, parent);
    f->setObjectName(name);
    f->setGeometry(PxRect(left, top, width, height));
    return f;
}

// Builds an indexed name, e.g. Indexed("Opt", 2) gives "Opt(2)".
QString Indexed(const char* name, int i) { return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i); }

QLineEdit* MakeText(QWidget* parent, const QString& name, const QRect& r, const char* tip) {
    auto* t = new QLineEdit(parent);
    t->setObjectName(name);
    t->setGeometry(r);
    if (tip) t->setToolTip(QString::fromUtf8(tip));
    return t;
}

QComboBox* MakeList(QWidget* parent, const QString& name, const QRect& r, Typing typing, const char* tip) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setGeometry(r);
    // With no insert policy and no completer, typed text is never added as an entry or completed
    // from the entries. The inner edit box is named after the list, e.g. "Port.edit" for "Port".
    if (typing == Typing::Allowed) {
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setCompleter(nullptr);
        c->lineEdit()->setObjectName(name + QStringLiteral(".edit"));
    }
    if (tip) c->setToolTip(QString::fromUtf8(tip));
    return c;
}

QCheckBox* MakeCheck(QWidget* parent, const QString& name, const QRect& r, const char* text, const char* tip) {
    auto* c = new QCheckBox(parent);
    // A null text leaves the check box without a caption.
    if (text) c->setText(QString::fromUtf8(text));
    c->setObjectName(name);
    c->setGeometry(r);
    if (tip) c->setToolTip(QString::fromUtf8(tip));
    return c;
}

QRadioButton* MakeOption(QWidget* parent, const QString& name, const char* text, const QRect& r) {
    auto* o = new QRadioButton(QString::fromUtf8(text), parent);
    o->setObjectName(name);
    o->setGeometry(r);
    return o;
}

void Fill(QComboBox* c, const std::vector<std::string>& texts) {
    c->clear();
    for (const auto& t : texts) c->addItem(QString::fromStdString(t));
    // Chooses the first entry, or nothing (-1) when texts is empty.
    c->setCurrentIndex(texts.empty() ? -1 : 0);
}

void Select(QComboBox* c, int index) {
    // A negative index clears the choice, and an index at or past count() leaves the current
    // choice unchanged.
    if (index < 0) c->setCurrentIndex(-1);
    else if (index < c->count()) c->setCurrentIndex(index);
}

} // namespace windowparts
