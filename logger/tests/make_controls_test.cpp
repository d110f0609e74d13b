// The fields every setup tab makes and the two rules of its lists: Fill
// gives a list its entries anew with the first one selected, Select takes a
// stored code (below 0 clears the list, beyond its entries leaves it).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <string>
#include <vector>

#include "logger/windows/MakeControls.h"
#include "logger/windows/Twips.h"

namespace make_controls_test {

namespace {

using namespace windowparts;

TEST(MakeControls, AListThatTakesTypingAddsAndCompletesNothing) {
    QWidget tab;
    QComboBox* choice = MakeList(&tab, "cmbBaud", PxRect(60, 60, 1500, 330));
    QComboBox* typed = MakeList(&tab, "cmbEU(0)", PxRect(60, 60, 1500, 330), Typing::Allowed, "Units");
    EXPECT_EQ(choice->geometry(), QRect(4, 4, 100, 22));
    EXPECT_FALSE(choice->isEditable());
    ASSERT_TRUE(typed->isEditable());
    EXPECT_EQ(typed->lineEdit()->objectName(), QStringLiteral("cmbEU(0).edit"));
    EXPECT_EQ(typed->insertPolicy(), QComboBox::NoInsert);
    EXPECT_EQ(typed->completer(), nullptr);
    EXPECT_EQ(typed->toolTip(), QStringLiteral("Units"));
}

// Fill runs twice on one list for each Typing mode: a refill after the third entry was chosen
// still lands on index 0, and an empty fill leaves no entry at all, index -1.
TEST(MakeControls, FillSelectsTheFirstEntryOfTheNewOnes) {
    QWidget tab;
    for (Typing typing : {Typing::ListOnly, Typing::Allowed}) {
        QComboBox* c = MakeList(&tab, "cmbList", QRect(), typing);
        Fill(c, {"a", "b", "c"});
        // Moving away from the first entry shows that the later index 0 comes from Fill itself and
        // not from what was selected before.
        c->setCurrentIndex(2);
        Fill(c, {"hPa", "mbar"});
        EXPECT_EQ(c->count(), 2);
        EXPECT_EQ(c->currentIndex(), 0);
        EXPECT_EQ(c->currentText(), QStringLiteral("hPa"));
        Fill(c, {});
        EXPECT_EQ(c->count(), 0);
        EXPECT_EQ(c->currentIndex(), -1);
    }
}

// index is the code passed to Select; selected and text are what the list shows afterwards. Code 3
// lies beyond the three entries, so entry 1 stays, and on a typing list so does the text typed
// over it.
TEST(MakeControls, SelectTakesAStoredCode) {
    struct Case {
        Typing typing;
        int index;
        int selected;
        const char* text;
    } cases[] = {
        {Typing::ListOnly, 2, 2, "2"},  {Typing::ListOnly, 0, 0, "0"},  {Typing::ListOnly, 3, 1, "1"},
        {Typing::ListOnly, -1, -1, ""}, {Typing::Allowed, 2, 2, "2"},   {Typing::Allowed, 3, 1, "typed"},
        {Typing::Allowed, -1, -1, ""},
        // The entry already selected shows its own text again, not what was typed over it.
        {Typing::Allowed, 1, 1, "1"},
    };
    QWidget tab;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        QComboBox* list = MakeList(&tab, "cmbList", QRect(), c.typing);
        Fill(list, {"0", "1", "2"});
        // Every list starts on entry 1 (with "typed" over it when typing is allowed), so a code
        // that changes nothing still shows a known state.
        list->setCurrentIndex(1);
        if (c.typing == Typing::Allowed) list->setEditText(QStringLiteral("typed"));
        Select(list, c.index);
        EXPECT_EQ(list->currentIndex(), c.selected);
        EXPECT_EQ(list->currentText(), QString::fromLatin1(c.text));
    }
}

// Indexed("txtTop", 3) yields the name "txtTop(3)". A check box made without caption or tip has
// empty text and tooltip, and an empty name leaves the label's objectName empty.
TEST(MakeControls, FieldsCarryTheirNamesCaptionsAndTips) {
    QWidget tab;
    QLineEdit* t = MakeText(&tab, Indexed("txtTop", 3), PxRect(0, 0, 1200, 330), "Top of the meter");
    QCheckBox* plain = MakeCheck(&tab, "chkWrap", QRect());
    QCheckBox* captioned = MakeCheck(&tab, "chkX", QRect(), "or Select Manual Entry:", "tip");
    QLabel* unnamed = MakeTextLabel(&tab, {}, "Units:", QRect());
    EXPECT_EQ(t->objectName(), QStringLiteral("txtTop(3)"));
    EXPECT_EQ(t->toolTip(), QStringLiteral("Top of the meter"));
    EXPECT_EQ(plain->text(), QString());
    EXPECT_EQ(plain->toolTip(), QString());
    EXPECT_EQ(captioned->text(), QStringLiteral("or Select Manual Entry:"));
    EXPECT_EQ(captioned->toolTip(), QStringLiteral("tip"));
    EXPECT_EQ(unnamed->objectName(), QString());
    EXPECT_EQ(unnamed->text(), QStringLiteral("Units:"));
}

} // namespace

}  // namespace make_controls_test
