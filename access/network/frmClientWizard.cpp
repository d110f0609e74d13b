/*
 * Builds the add-client wizard's two pages and the edit dialog on a shared base. The base owns the
 * Next/Finish and Cancel buttons, the Tag the caller reads afterwards, and a FieldRules object
 * that runs each registered box's check. Focus and key events of registered boxes pass through
 * eventFilter to the rules first, then to the virtual FieldFocusIn, FieldFocusOut and
 * FieldKeyPress hooks. HexEntryDialog uses those hooks for text selection, hexadecimal key
 * filtering and the automatic advance. A check returns a FieldCheck, and Apply turns it into
 * message boxes and a rewritten box.
 */
#include "access/network/frmClientWizard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTimer>
#include <QValidator>
#include <QVBoxLayout>
#include <algorithm>

#include "access/network/MainShell.h"
#include "logger/windows/CMessage.h"
#include "logger/windows/QtText.h"
#include "platform/Cp1252.h"

namespace multi {

namespace {

// The light yellow that the base constructor sets as the Window colour of all three dialogs.
const QColor kBackground(255, 255, 192);

// A name box takes no character the address book file cannot hold: none
// without a Windows-1252 code, no double quote, no line break.
class ClientNameValidator : public QValidator {
public:
    using QValidator::QValidator;
    // A refused string is Invalid rather than Intermediate, so QLineEdit drops the keystroke or
    // paste that would produce it and keeps its previous text.
    State validate(QString& input, int&) const override {
        return WritableClientName(S(input)) ? Acceptable : Invalid;
    }
};

// Both name boxes come from here, so page 1 and the edit dialog share the object name, the length
// cap and the validator; the validator is parented to the box and goes with it.
QLineEdit* NameBox(QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QStringLiteral("txtClientRadioName"));
    // The cap limits typing and setText alike; Fill raises it for a stored name that is longer, so
    // that name is shown whole.
    box->setMaxLength(kMaxClientNameLength);
    box->setValidator(new ClientNameValidator(box));
    return box;
}

} // namespace

// ---- What the three dialogs share ----

ClientEntryDialog::ClientEntryDialog(QWidget* parent, const char* objectName, const char* caption,
                                     const char* nextTag)
    : QDialog(parent), nextTag_(nextTag) {
    // A rule left queued runs only in the open dialog. Going to Cancel is
    // leaving the dialog, not leaving the box: the rule waits for the next
    // move or for Next.
    rules_.SetQueuedRunAllowed(
        [this] { return !left_ && isVisible() && QApplication::focusWidget() != cmdCancel; });
    // The box the focus went to before a refusal never really had it.
    rules_.SetRefusalForgetsNextField(true);
    // objectName and caption are copied into Qt strings, but nextTag_ keeps the raw pointer, so
    // nextTag must outlive the dialog; every constructor here passes a literal.
    setObjectName(QLatin1String(objectName));
    setWindowTitle(QString::fromUtf8(caption));
    // The yellow goes into the Window role, and autofill makes the dialog paint that role behind
    // its widgets.
    QPalette p = palette();
    p.setColor(QPalette::Window, kBackground);
    setPalette(p);
    setAutoFillBackground(true);
}

// Called once per dialog; it sets cmdNext and cmdCancel, which the queued-run predicate, BoxWidget
// and the tab orders rely on.
QWidget* ClientEntryDialog::MakeButtons(const char* nextCaption) {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    cmdNext = new QPushButton(QString::fromUtf8(nextCaption), row);
    cmdNext->setObjectName(QStringLiteral("cmdNext"));
    // Next is the default, so Enter in a box presses it; Cancel does not become the default when
    // it takes the focus, so the default stays on Next.
    cmdNext->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), row);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    layout->addWidget(cmdNext);
    layout->addWidget(cmdCancel);
    connect(cmdNext, &QPushButton::clicked, this, &ClientEntryDialog::cmdNext_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &ClientEntryDialog::cmdCancel_Click);
    return row;
}

// Subclasses call this after adding their widgets; SetNoConstraint frees the dialog from its
// layout's size hint, and activate computes the geometry from the finished widget set.
void ClientEntryDialog::SettleSize() {
    // The size limits are settled before the dialog has a platform window.
    layout()->setSizeConstraint(QLayout::SetNoConstraint);
    layout()->activate();
}

void ClientEntryDialog::cmdNext_Click() {
    // A refused commit leaves Tag untouched and the dialog open.
    if (!CommitField()) return;
    Tag = nextTag_;
    // left_ is set before hide so the queued-run predicate already refuses, and no rule left
    // queued runs after the dialog is left.
    left_ = true;
    hide();
}

void ClientEntryDialog::cmdCancel_Click() { Leave(); }

// Cancel, Esc and the close box all end here without running any rule, so a box holding bad text
// never blocks leaving.
void ClientEntryDialog::Leave() {
    Tag = "CANCEL";
    left_ = true;
    hide();
}

void ClientEntryDialog::closeEvent(QCloseEvent* e) {
    Leave();
    // Accepting is harmless: Leave has already hidden the dialog and set Tag to CANCEL.
    e->accept();
}

// Esc arrives here; routing it to Leave gives it the same Tag as Cancel.
void ClientEntryDialog::reject() { Leave(); }

// Registration goes to rules_, whose Watch later recognises the box in eventFilter; an
// unregistered box gets neither a rule nor the hooks.
void ClientEntryDialog::AddFieldRule(QLineEdit* field, std::function<bool()> rule) {
    rules_.Add(field, std::move(rule));
}

// Watch sees every filtered event before the hooks do, so FocusIn and FocusOut hooks run with the
// rules' state already updated for that event.
bool ClientEntryDialog::eventFilter(QObject* watched, QEvent* event) {
    // The boxes are the line edits of AddFieldRule.
    if (auto* box = static_cast<QLineEdit*>(rules_.Watch(watched, event))) {
        switch (event->type()) {
        case QEvent::FocusIn: FieldFocusIn(box, static_cast<QFocusEvent*>(event)->reason()); break;
        case QEvent::FocusOut: FieldFocusOut(box, static_cast<QFocusEvent*>(event)->reason()); break;
        case QEvent::KeyPress:
            // A key the hook takes is consumed here and never reaches the line edit.
            if (FieldKeyPress(box, static_cast<QKeyEvent*>(event))) return true;
            break;
        default: break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool ClientEntryDialog::CommitField() { return rules_.Commit(); }

// Messages are shown first and in order, even for an accepted check; the box is rewritten only
// when its text differs, so an unchanged box fires no textChanged.
bool ClientEntryDialog::Apply(QLineEdit* field, const FieldCheck& check) {
    for (const RuleMessage& m : check.messages) LocalMsgBox(m.text, m.style, m.title);
    if (check.accepted && field->text() != Q(check.text)) {
        // A box rewritten by its rule does not move the focus on by itself.
        rewriting_ = true;
        field->setText(Q(check.text));
        rewriting_ = false;
    }
    return check.accepted;
}

// ---- Page 1 ----

frmAddClient1::frmAddClient1(QWidget* parent)
    : ClientEntryDialog(parent, "frmAddClient1", "Add New Client Radio", "NEXT") {
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Enter a Name to Identify this Client Radio:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(Label1);
    txtClientRadioName = NameBox(this);
    layout->addWidget(txtClientRadioName);
    layout->addWidget(MakeButtons("Next"));
    // The name box comes first in the tab order, then Next, then Cancel.
    setTabOrder(txtClientRadioName, cmdNext);
    setTabOrder(cmdNext, cmdCancel);
    AddFieldRule(txtClientRadioName, [this] { return txtClientRadioName_Validate(); });
    // The size is settled before Form_Load clears the box, so the layout is complete when it is
    // computed.
    SettleSize();
    // Form_Load.
    txtClientRadioName->clear();
    // Asked for while the dialog is still hidden; Qt hands the focus to the box when the window
    // becomes active.
    txtClientRadioName->setFocus();
}

bool frmAddClient1::txtClientRadioName_Validate() {
    // The name is checked against gClients, so a name already in the address book is refused;
    // Apply shows the messages.
    return Apply(txtClientRadioName, CheckNewClientName(S(txtClientRadioName->text()), gClients));
}

// ---- The channel and MAC boxes ----

HexEntryDialog::HexEntryDialog(QWidget* parent, const char* objectName, const char* caption, const char* nextTag)
    : ClientEntryDialog(parent, objectName, caption, nextTag) {}

// Each MAC box sits in an even column 0..10 with a dash in the odd column after it, so the labels
// span 11 columns and the stretch in column 11 keeps the row packed to the left.
QWidget* HexEntryDialog::MakeHexBoxes(int macLength) {
    auto* area = new QWidget(this);
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    Label1 = new QLabel(QStringLiteral("Radio Channel (Hex 00-37):"), area);
    Label1->setObjectName(QStringLiteral("Label1"));
    grid->addWidget(Label1, 0, 0, 1, 11);
    txtChannel = new QLineEdit(area);
    txtChannel->setObjectName(QStringLiteral("txtChannel"));
    txtChannel->setMaxLength(2);
    txtChannel->setFixedWidth(36);
    grid->addWidget(txtChannel, 1, 0);
    Label2 = new QLabel(QStringLiteral("Radio MAC (6 Hex Numbers):"), area);
    Label2->setObjectName(QStringLiteral("Label2"));
    grid->addWidget(Label2, 2, 0, 1, 11);
    for (int i = 0; i < 6; ++i) {
        auto* box = new QLineEdit(area);
        box->setObjectName(QStringLiteral("txtMAC%1").arg(i));
        // Page 2 passes 8 and the edit dialog 2; this caps typing only, and txtMAC_Validate
        // decides what the box keeps.
        box->setMaxLength(macLength);
        box->setFixedWidth(36);
        txtMAC[static_cast<size_t>(i)] = box;
        grid->addWidget(box, 3, 2 * i);
        if (i < 5) {
            auto* dash = new QLabel(QStringLiteral("-"), area);
            dash->setObjectName(QStringLiteral("Label3%1").arg(i));
            Label3[static_cast<size_t>(i)] = dash;
            grid->addWidget(dash, 3, 2 * i + 1);
        }
    }
    grid->setColumnStretch(11, 1);

    AddFieldRule(txtChannel, [this] { return txtChannel_Validate(); });
    // Page 2's presets and Fill write these boxes while the dialog is hidden, and that fires
    // BoxChanged; it passes isVisible() on to AutoAdvanceWanted.
    connect(txtChannel, &QLineEdit::textChanged, this, [this] { BoxChanged(kChannelBox); });
    for (int i = 0; i < 6; ++i) {
        // i is captured by value, so each lambda keeps its own box index 0..5.
        AddFieldRule(txtMAC[static_cast<size_t>(i)], [this, i] { return txtMAC_Validate(i); });
        connect(txtMAC[static_cast<size_t>(i)], &QLineEdit::textChanged, this, [this, i] { BoxChanged(MacBox(i)); });
    }
    return area;
}

bool HexEntryDialog::txtChannel_Validate() { return Apply(txtChannel, CheckChannelText(S(txtChannel->text()))); }

bool HexEntryDialog::txtMAC_Validate(int i) {
    // An index outside 0..5 names no box and passes.
    if (i < 0 || i > 5) return true;
    QLineEdit* box = txtMAC[static_cast<size_t>(i)];
    return Apply(box, CheckMacText(S(box->text())));
}

// Maps a line edit to its box number; any other registered box, such as the edit dialog's name
// box, gives kNoBox, which makes the hooks ignore it.
int HexEntryDialog::BoxOf(const QLineEdit* box) const {
    if (box == txtChannel) return kChannelBox;
    for (int i = 0; i < 6; ++i)
        if (txtMAC[static_cast<size_t>(i)] == box) return MacBox(i);
    return kNoBox;
}

// The inverse of BoxOf, plus kFinishButton mapped to cmdNext, so an advance target may be the
// Finish button; any other number gives nullptr.
QWidget* HexEntryDialog::BoxWidget(int box) const {
    if (box == kChannelBox) return txtChannel;
    if (box >= kFirstMacBox && box <= kLastMacBox) return txtMAC[static_cast<size_t>(box - kFirstMacBox)];
    if (box == kFinishButton) return cmdNext;
    return nullptr;
}

void HexEntryDialog::FieldFocusIn(QLineEdit* box, Qt::FocusReason reason) {
    const int n = BoxOf(box);
    if (n == kNoBox) return;
    // Back from a message box: the box is as the operator left it.
    const bool returning = reason == Qt::ActiveWindowFocusReason && returningTo_ == n;
    // Cleared on every arrival, so a stale record cannot match a later window activation.
    returningTo_ = kNoBox;
    // BoxChanged advances only from the box named here, which is the one that has just taken the
    // focus.
    autoAdvance_ = n;
    if (returning) return;
    // Selecting all lets the next typing replace the whole content.
    box->selectAll();
    // A click places the cursor after the focus has come: select once it has.
    if (reason == Qt::MouseFocusReason) {
        // The QPointer guards against the box being deleted before the zero-delay timer fires;
        // hasFocus skips the reselect if the focus has moved on meanwhile.
        QPointer<QLineEdit> b(box);
        QTimer::singleShot(0, this, [b] {
            if (b && b->hasFocus()) b->selectAll();
        });
    }
}

void HexEntryDialog::FieldFocusOut(QLineEdit* box, Qt::FocusReason reason) {
    const int n = BoxOf(box);
    if (n == kNoBox) return;
    // A loss that does not move the focus on, for example to a message box, records the box for
    // FieldFocusIn and keeps autoAdvance_; a real move clears it.
    if (!FieldRules::MovesFocusOn(reason)) {
        returningTo_ = n;
        return;
    }
    autoAdvance_ = kNoBox;
}

bool HexEntryDialog::FieldKeyPress(QLineEdit* box, QKeyEvent* e) {
    if (BoxOf(box) == kNoBox) return false;
    const QString text = e->text();
    // Keys without text, such as arrows, pass to the box untouched.
    if (text.isEmpty()) return false;
    // Only the first code point is judged; toUcs4 joins a surrogate pair into one.
    const char32_t key = text.toUcs4().value(0);
    const KeyFilter f = FilterHexKey(key);
    switch (f.action) {
    case KeyFilter::Pass: return false;
    // The mapped key is inserted in place of the typed one, and true stops the original from
    // reaching the box.
    case KeyFilter::Replace: box->insert(QString(QChar(static_cast<char16_t>(f.key)))); return true;
    case KeyFilter::Drop: return true;
    // The key is swallowed after the message is shown.
    case KeyFilter::Refuse: LocalMsgBox(kHexKeyText, msgbox::kOkOnly, ""); return true;
    }
    return false;
}

void HexEntryDialog::BoxChanged(int box) {
    // Both flags mark textChanged calls that this code causes itself, during its own validation or
    // during a rule's rewrite, and those calls must not advance.
    if (advancing_ || rewriting_) return;
    QWidget* w = BoxWidget(box);
    auto* edit = qobject_cast<QLineEdit*>(w);
    if (!edit || !AutoAdvanceWanted(isVisible(), autoAdvance_, box, S(edit->text()))) return;
    // The validation may rewrite the box, whose textChanged re-enters BoxChanged; advancing_ makes
    // that re-entry return at once.
    advancing_ = true;
    const bool ok = box == kChannelBox ? txtChannel_Validate() : txtMAC_Validate(box - kFirstMacBox);
    advancing_ = false;
    // A refused box keeps the focus, and autoAdvance_ stays so that a corrected entry can still
    // advance.
    if (!ok) return;
    // Cleared before the move; the next box's FocusIn sets it again.
    autoAdvance_ = kNoBox;
    if (QWidget* next = BoxWidget(AutoAdvanceTarget(box))) next->setFocus(Qt::OtherFocusReason);
}

// ---- Page 2 ----

frmAddClient2::frmAddClient2(QWidget* parent)
    : HexEntryDialog(parent, "frmAddClient2", "Add New Client Radio", "FINISH") {
    auto* layout = new QVBoxLayout(this);
    // The MAC boxes here allow 8 characters each.
    layout->addWidget(MakeHexBoxes(8));
    layout->addWidget(MakeButtons("Finish"));
    // The tab order runs channel, MAC 0..5, Finish, Cancel.
    setTabOrder(txtChannel, txtMAC[0]);
    for (size_t i = 0; i + 1 < txtMAC.size(); ++i) setTabOrder(txtMAC[i], txtMAC[i + 1]);
    setTabOrder(txtMAC[5], cmdNext);
    setTabOrder(cmdNext, cmdCancel);
    // Form_Load: the proposal for a new entry.
    txtChannel->setText(Q(ByteToHex(gDefaultChannel)));
    // The first three MAC bytes come from gDefaultMacPrefix; the last three start at "00".
    for (size_t i = 0; i < 3; ++i) txtMAC[i]->setText(Q(ByteToHex(gDefaultMacPrefix[i])));
    for (size_t i = 3; i < 6; ++i) txtMAC[i]->setText(QStringLiteral("00"));
    SettleSize();
    txtChannel->setFocus();
}

// ---- The edit dialog ----

frmEditClient::frmEditClient(QWidget* parent)
    : HexEntryDialog(parent, "frmEditClient", "Edit Logger Radio Settings", "FINISH") {
    auto* layout = new QVBoxLayout(this);
    txtClientRadioName = NameBox(this);
    layout->addWidget(txtClientRadioName);
    // The name box is placed above the hex boxes, and the MAC boxes here allow 2 characters.
    layout->addWidget(MakeHexBoxes(2));
    layout->addWidget(MakeButtons("Finish"));
    setTabOrder(txtClientRadioName, txtChannel);
    setTabOrder(txtChannel, txtMAC[0]);
    for (size_t i = 0; i + 1 < txtMAC.size(); ++i) setTabOrder(txtMAC[i], txtMAC[i + 1]);
    setTabOrder(txtMAC[5], cmdNext);
    setTabOrder(cmdNext, cmdCancel);
    // The name rule is registered alongside the channel and MAC rules that MakeHexBoxes has
    // already added.
    AddFieldRule(txtClientRadioName, [this] { return txtClientRadioName_Validate(); });
    SettleSize();
    txtClientRadioName->setFocus();
}

void frmEditClient::Fill(const ClientEntry& entry) {
    const QString name = Q(entry.Name);
    // If the stored name is 30 characters and the cap is smaller, the cap becomes 30, so setText
    // does not cut the name; shorter names keep kMaxClientNameLength.
    txtClientRadioName->setMaxLength(std::max(kMaxClientNameLength, static_cast<int>(name.size())));
    txtClientRadioName->setText(name);
    txtChannel->setText(Q(ByteToHex(entry.Channel)));
    // Each stored byte is shown through ByteToHex, one byte per MAC box.
    for (size_t i = 0; i < 6; ++i) txtMAC[i]->setText(Q(ByteToHex(entry.Mac[i])));
}

bool frmEditClient::txtClientRadioName_Validate() {
    // Unlike page 1, this check does not consult gClients, so keeping the entry's own name passes.
    return Apply(txtClientRadioName, CheckEditedClientName(S(txtClientRadioName->text())));
}

} // namespace multi
