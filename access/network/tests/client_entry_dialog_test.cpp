// The address-book entry dialogs offscreen, driven by keys, Tab and clicks:
// page 1's name check when the focus leaves the box and on Next, Cancel
// without a check, the hexadecimal key filter, the channel and MAC checks,
// the automatic advance from box to box onto Finish, and the edit dialog's
// names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <string>
#include <vector>

#include "access/core/AddressBook.h"
#include "access/network/MainShell.h"
#include "access/network/frmClientWizard.h"
#include "logger/windows/CMessage.h"
#include "logger/windows/QtText.h"

namespace client_entry_dialog_test {

using namespace multi;

namespace {

void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

// Types text into whatever holds the focus, one key at a time (the focus
// may move on between keys).
void Type(const QString& text) {
    for (QChar c : text) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        Key(focus, 0, Qt::NoModifier, QString(c));
    }
}

// Tab out of the focused box and let the queued rule run.
void Tab() {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    Key(focus, Qt::Key_Tab);
    QApplication::processEvents();
    QApplication::processEvents();
}

// Clicks w with the mouse: the focus moves as a real click moves it.
void Click(QWidget* w) {
    if (w->focusPolicy() & Qt::ClickFocus) w->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents(); // the queued rule of the box that was left
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    QApplication::processEvents();
}

void Focus(QWidget* w) {
    w->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
}

std::vector<std::string> Titles(const MessageBoxScript& s) {
    std::vector<std::string> t;
    for (const auto& a : s.Asked()) t.push_back(a.title);
    return t;
}

template <class D>
void ShowActive(D& d) {
    d.show();
    d.activateWindow();
    QApplication::processEvents();
}

class ClientEntryDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        gClients = {NewEntry("ALPHA", 0x10, {0x00, 0x40, 0x9D, 0x00, 0x00, 0x01})};
        gDefaultChannel = 0x10;
        gDefaultMacPrefix = {0x00, 0x40, 0x9D};
    }
    void TearDown() override { gClients.clear(); }

    MessageBoxScript boxes_;
};

TEST_F(ClientEntryDialogTest, PageOneRefusesADuplicateOrEmptyNameAndKeepsTheFocus) {
    frmAddClient1 page;
    ShowActive(page);
    EXPECT_EQ(page.windowTitle(), QStringLiteral("Add New Client Radio"));
    EXPECT_TRUE(page.txtClientRadioName->text().isEmpty());
    ASSERT_TRUE(page.txtClientRadioName->hasFocus());

    Type(QStringLiteral(" Alpha "));
    Key(page.txtClientRadioName, Qt::Key_Return); // Enter: Next, which checks the box first
    QApplication::processEvents();
    EXPECT_EQ(Titles(boxes_), std::vector<std::string>{"Name not Unique"});
    EXPECT_EQ(boxes_.Asked()[0].prompt,
              "A Client Radio already is configured with the same name.\r\nYou need to enter a unique name.");
    EXPECT_TRUE(page.isVisible());
    EXPECT_TRUE(page.Tag.empty());
    EXPECT_TRUE(page.txtClientRadioName->hasFocus());
    EXPECT_EQ(page.txtClientRadioName->text(), QStringLiteral(" Alpha ")) << "the box keeps its text";

    // Empty, and left by Tab: the focus stays.
    page.txtClientRadioName->clear();
    Tab();
    EXPECT_EQ(Titles(boxes_).back(), "Missing Client Name");
    EXPECT_TRUE(page.txtClientRadioName->hasFocus());

    // A quote cannot be typed into a name.
    Type(QStringLiteral("Pump \"3\""));
    EXPECT_EQ(page.txtClientRadioName->text(), QStringLiteral("Pump 3"));

    const size_t asked = boxes_.Asked().size();
    page.cmdNext->click();
    EXPECT_EQ(boxes_.Asked().size(), asked);
    EXPECT_EQ(page.Tag, "NEXT");
    EXPECT_FALSE(page.isVisible());
}

TEST_F(ClientEntryDialogTest, CancelLeavesWithoutCheckingTheName) {
    for (int how = 0; how < 3; ++how) {
        frmAddClient1 page;
        ShowActive(page);
        ASSERT_TRUE(page.txtClientRadioName->hasFocus());
        if (how == 0) Click(page.cmdCancel);
        if (how == 1) Key(page.txtClientRadioName, Qt::Key_Escape);
        if (how == 2) page.close();
        QApplication::processEvents();
        EXPECT_EQ(page.Tag, "CANCEL") << how;
        EXPECT_FALSE(page.isVisible()) << how;
        EXPECT_TRUE(boxes_.Asked().empty()) << how;
    }
}

TEST_F(ClientEntryDialogTest, HexBoxesTakeOnlyHexDigitsInUpperCase) {
    frmAddClient2 page;
    ShowActive(page);
    EXPECT_EQ(page.txtChannel->text(), QStringLiteral("10"));
    EXPECT_EQ(page.txtMAC[2]->text(), QStringLiteral("9D"));
    EXPECT_EQ(page.txtMAC[5]->text(), QStringLiteral("00"));
    ASSERT_TRUE(page.txtChannel->hasFocus());
    EXPECT_EQ(page.AutoAdvance(), kChannelBox);
    EXPECT_EQ(page.txtChannel->selectedText(), QStringLiteral("10")) << "the whole text is selected";

    page.txtChannel->setText(QStringLiteral("1"));
    page.txtChannel->end(false);
    Type(QStringLiteral("x"));
    EXPECT_EQ(page.txtChannel->text(), QStringLiteral("1"));
    ASSERT_EQ(boxes_.Asked().size(), 1u);
    EXPECT_EQ(boxes_.Asked()[0].prompt, "Error: hex numbers can only have digits 0 to 9, or letters A to F");
    EXPECT_EQ(boxes_.Asked()[0].style, 0);
    Type(QStringLiteral(" "));
    EXPECT_EQ(page.txtChannel->text(), QStringLiteral("1"));
    EXPECT_EQ(boxes_.Asked().size(), 1u) << "a blank is dropped silently";
    page.txtChannel->setText(QString());
    Type(QStringLiteral("b"));
    EXPECT_EQ(page.txtChannel->text(), QStringLiteral("B"));
}

TEST_F(ClientEntryDialogTest, ChannelAndMacChecksWhenTheFocusLeaves) {
    frmAddClient2 page;
    ShowActive(page);
    struct Case {
        const char* typed;
        bool accepted;
        const char* shown;
    };
    for (const Case& c : {Case{"38", false, "38"}, Case{"37", true, "37"}, Case{"7", true, "07"}}) {
        Focus(page.txtChannel);
        page.txtChannel->setText(QString::fromLatin1(c.typed)); // pasted (two characters advance at once)
        Tab();
        EXPECT_EQ(page.txtChannel->text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(page.txtChannel->hasFocus(), !c.accepted) << c.typed;
        if (!c.accepted) {
            ASSERT_FALSE(boxes_.Asked().empty());
            EXPECT_EQ(boxes_.Asked().back().title, "Bad Channel Number");
            EXPECT_EQ(boxes_.Asked().back().style, 48);
        }
    }
    EXPECT_TRUE(page.txtMAC[0]->hasFocus());
    // A MAC box of this page takes 8 characters; more than two fail, when
    // pasted (the advance checks them) and when the box is left.
    page.txtMAC[0]->setText(QStringLiteral("12345678"));
    EXPECT_EQ(page.txtMAC[0]->text(), QStringLiteral("12345678"));
    const size_t asked = boxes_.Asked().size();
    EXPECT_EQ(boxes_.Asked().back().title, "Bad MAC Number");
    page.txtMAC[1]->clear(); // would fail its own check
    Tab();
    ASSERT_EQ(boxes_.Asked().size(), asked + 1);
    EXPECT_EQ(boxes_.Asked().back().title, "Bad MAC Number");
    EXPECT_TRUE(page.txtMAC[0]->hasFocus());
    QApplication::processEvents();
    EXPECT_EQ(boxes_.Asked().size(), asked + 1) << "the box the focus went to was not checked";
    // Finish checks the box first.
    page.cmdNext->click();
    EXPECT_TRUE(page.isVisible());
    EXPECT_TRUE(page.Tag.empty());
    page.txtMAC[0]->setText(QStringLiteral("a"));
    page.cmdNext->click();
    EXPECT_EQ(page.txtMAC[0]->text(), QStringLiteral("0A"));
    EXPECT_EQ(page.Tag, "FINISH");
    EXPECT_EQ(boxes_.Asked().size(), asked + 2) << "the box the focus went to is still unchecked";
}

TEST_F(ClientEntryDialogTest, FourteenDigitsMoveTheFocusBoxByBoxOntoFinish) {
    frmAddClient2 page;
    ShowActive(page);
    ASSERT_TRUE(page.txtChannel->hasFocus());
    Type(QStringLiteral("1f"));
    EXPECT_TRUE(page.txtMAC[0]->hasFocus());
    EXPECT_EQ(page.AutoAdvance(), MacBox(0));
    Type(QStringLiteral("00409d2f31c7"));
    QApplication::processEvents();
    EXPECT_TRUE(page.cmdNext->hasFocus());
    EXPECT_EQ(page.AutoAdvance(), kNoBox);
    const std::vector<QString> want = {"00", "40", "9D", "2F", "31", "C7"};
    EXPECT_EQ(page.txtChannel->text(), QStringLiteral("1F"));
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(page.txtMAC[i]->text(), want[i]) << i;
    EXPECT_TRUE(boxes_.Asked().empty());

    // A box refused by its advance keeps the focus.
    Focus(page.txtChannel);
    Type(QStringLiteral("38"));
    EXPECT_TRUE(page.txtChannel->hasFocus());
    EXPECT_EQ(Titles(boxes_), std::vector<std::string>{"Bad Channel Number"});
    // No advance for boxes filled by the program.
    page.txtChannel->setText(QStringLiteral("1"));
    Focus(page.txtMAC[1]);
    EXPECT_EQ(page.txtChannel->text(), QStringLiteral("01"));
    page.txtMAC[3]->setText(QStringLiteral("AB"));
    EXPECT_TRUE(page.txtMAC[1]->hasFocus());
}

TEST_F(ClientEntryDialogTest, TheEditDialogShowsTheEntryAndTakesAnyStorableName) {
    frmEditClient edit;
    ClientEntry e = NewEntry(std::string(40, 'N'), 0x2A, {0x00, 0x40, 0x9D, 0x2F, 0x31, 0xC7});
    edit.Fill(e);
    edit.Tag = "CANCEL";
    ShowActive(edit);
    EXPECT_EQ(edit.windowTitle(), QStringLiteral("Edit Logger Radio Settings"));
    EXPECT_EQ(edit.txtClientRadioName->text(), Q(e.Name)) << "a long name from the file is kept whole";
    EXPECT_EQ(edit.txtChannel->text(), QStringLiteral("2A"));
    EXPECT_EQ(edit.txtMAC[5]->text(), QStringLiteral("C7"));
    EXPECT_EQ(edit.txtMAC[0]->maxLength(), 2);
    EXPECT_TRUE(edit.isVisible()) << "filling the boxes does not advance";

    // Any name passes, the empty one and a duplicate included.
    Focus(edit.txtClientRadioName);
    edit.txtClientRadioName->setText(QStringLiteral("ALPHA"));
    Tab();
    EXPECT_TRUE(edit.txtChannel->hasFocus());
    Focus(edit.txtClientRadioName);
    edit.txtClientRadioName->clear();
    Tab();
    EXPECT_TRUE(edit.txtChannel->hasFocus());
    EXPECT_TRUE(boxes_.Asked().empty());
    // But none the book file cannot hold.
    Focus(edit.txtClientRadioName);
    edit.txtClientRadioName->setText(QStringLiteral("a\"b"));
    Tab();
    EXPECT_EQ(Titles(boxes_), std::vector<std::string>{"Bad Client Name"});
    EXPECT_TRUE(edit.txtClientRadioName->hasFocus());

    edit.txtClientRadioName->setText(QStringLiteral("East"));
    edit.close();
    EXPECT_EQ(edit.Tag, "CANCEL");
}

} // namespace

}  // namespace client_entry_dialog_test
