#pragma once
// The dialogs of one address-book entry: the add wizard's two pages,
// frmAddClient1 (the name) and frmAddClient2 (radio channel and six MAC
// bytes), and the edit dialog frmEditClient (all three on one page).
//
// They check what is typed (the hexadecimal boxes take only hexadecimal
// digits, upper-cased) and what a box holds when the focus leaves it (the
// rules of ClientEntryRules.h; a refused box keeps the focus), and move the
// focus on by themselves once a channel or MAC box holds two valid digits.
// Next and Finish check the box that holds the focus first. They do not
// touch the address book: the main window's add and edit commands fill them,
// show them modally and read their boxes and Tag afterwards:
//   "NEXT" (page 1's Next), "FINISH" (Finish), "CANCEL" (Cancel, Esc or the
//   close box; the edit command presets it).
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <array>
#include <functional>
#include <string>

#include "access/network/ClientEntryRules.h"
#include "logger/windows/FieldRules.h"

namespace multi {

// What the three dialogs share: the Tag, the buttons, the field rules and
// the leave routine.
class ClientEntryDialog : public QDialog {
    Q_OBJECT
public:
    std::string Tag;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdCancel = nullptr;

    // Next or Finish: the focused box's rule first; on refusal nothing more.
    void cmdNext_Click();
    // Cancel, Esc and the close box.
    void cmdCancel_Click();

protected:
    ClientEntryDialog(QWidget* parent, const char* objectName, const char* caption, const char* nextTag);

    // A rule that runs when the focus leaves field (by Tab, Backtab, mouse or
    // shortcut, from a queued call) and before Next; false keeps the focus.
    void AddFieldRule(QLineEdit* field, std::function<bool()> rule);
    // Runs the rule of a box that has had the focus since its rule last
    // accepted; false when it refused.
    bool CommitField();
    // Shows the rule's messages and writes its text back into the box when
    // accepted; the rule's verdict.
    bool Apply(QLineEdit* field, const FieldCheck& check);
    // The buttons below the boxes.
    QWidget* MakeButtons(const char* nextCaption);
    // Once the layout is complete.
    void SettleSize();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

    // A rule is writing its box's text back.
    bool rewriting_ = false;

    // Focus events of a box (after the rule bookkeeping).
    virtual void FieldFocusIn(QLineEdit*, Qt::FocusReason) {}
    virtual void FieldFocusOut(QLineEdit*, Qt::FocusReason) {}
    // A key pressed in a box; true when it is taken.
    virtual bool FieldKeyPress(QLineEdit*, QKeyEvent*) { return false; }

private:
    void Leave();

    const char* nextTag_;
    FieldRules rules_{this};
    bool left_ = false;
};

// Page 1: "Enter a Name to Identify this Client Radio:".
class frmAddClient1 : public ClientEntryDialog {
    Q_OBJECT
public:
    // Form_Load: an empty name box.
    explicit frmAddClient1(QWidget* parent = nullptr);

    // The name check against gClients (messages "Missing Client Name",
    // "Bad Client Name", "Name not Unique").
    bool txtClientRadioName_Validate();

    QLabel* Label1 = nullptr;
    QLineEdit* txtClientRadioName = nullptr;
};

// The channel and MAC boxes of page 2 and of the edit dialog.
class HexEntryDialog : public ClientEntryDialog {
    Q_OBJECT
public:
    // The channel check ("Bad Channel Number"): the box rewritten as two
    // digits when it passes.
    bool txtChannel_Validate();
    // The MAC check of box i ("Bad MAC Number").
    bool txtMAC_Validate(int i);
    // The box that holds the focus for the automatic advance (kNoBox,
    // kChannelBox, MacBox(i)).
    int AutoAdvance() const { return autoAdvance_; }

    QLabel* Label1 = nullptr;
    QLineEdit* txtChannel = nullptr;
    QLabel* Label2 = nullptr;
    std::array<QLineEdit*, 6> txtMAC{};
    std::array<QLabel*, 5> Label3{};

protected:
    HexEntryDialog(QWidget* parent, const char* objectName, const char* caption, const char* nextTag);
    // The boxes with their labels, the MAC boxes taking macLength characters.
    QWidget* MakeHexBoxes(int macLength);

    void FieldFocusIn(QLineEdit* box, Qt::FocusReason reason) override;
    void FieldFocusOut(QLineEdit* box, Qt::FocusReason reason) override;
    bool FieldKeyPress(QLineEdit* box, QKeyEvent* e) override;

private:
    int BoxOf(const QLineEdit* box) const;
    QWidget* BoxWidget(int box) const;
    void BoxChanged(int box);

    int autoAdvance_ = kNoBox;
    int returningTo_ = kNoBox; // the box a message box or another window took the focus from
    bool advancing_ = false;
};

// Page 2: channel and MAC, preset from gDefaultChannel and gDefaultMacPrefix.
class frmAddClient2 : public HexEntryDialog {
    Q_OBJECT
public:
    // Form_Load: the proposal, the last three MAC bytes "00".
    explicit frmAddClient2(QWidget* parent = nullptr);
};

// The edit dialog: name, channel and MAC of one entry.
class frmEditClient : public HexEntryDialog {
    Q_OBJECT
public:
    // Form_Load: autoAdvance 0; the boxes empty until the caller fills them.
    explicit frmEditClient(QWidget* parent = nullptr);

    // Fills the boxes from an entry (a name longer than the box takes is
    // kept whole).
    void Fill(const ClientEntry& entry);
    // Only a name the address book can hold passes ("Bad Client Name").
    bool txtClientRadioName_Validate();

    QLineEdit* txtClientRadioName = nullptr;
};

} // namespace multi
