// The program's message box: what each style asks for, the results, closing
// by Esc or the close box, the layout rules in twips, the real window
// offscreen, and the scripted answers that tests use.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "logger/Localize.h"
#include "logger/MessageBoxRules.h"
#include "logger/windows/CMessage.h"
#include "logger/windows/ControlText.h"
#include "logger/windows/DialogOwner.h"
#include "logger/windows/FMessage.h"
#include "logger/windows/SystemMsgBox.h"

namespace message_box_test {

using namespace msgbox;

namespace {

// Sets the global Language for one scope and puts back the earlier value on destruction, so a
// failed expectation cannot leave another language behind for the next case or test.
class LanguageScope {
public:
    explicit LanguageScope(int lang) : kept_(Language) { Language = lang; }
    ~LanguageScope() { Language = kept_; }

private:
    int kept_;
};

// Flattens the buttons into their captions so a whole set is compared in one EXPECT_EQ.
std::vector<std::string> Captions(const Description& d) {
    std::vector<std::string> out;
    for (const auto& b : d.buttons) out.push_back(b.caption);
    return out;
}

// Flattens the buttons into their results, in button order, for the same one-step comparison.
std::vector<long> Results(const Description& d) {
    std::vector<long> out;
    for (const auto& b : d.buttons) out.push_back(b.result);
    return out;
}

} // namespace

// ---- Styles ----

struct ButtonSetCase {
    // Only the values 0 to 7 pick a button set here; kHelpButton may be OR-ed on top.
    long style;
    std::vector<std::string> english;
    std::vector<std::string> german;
    std::vector<long> results;
    long escape; // the result of Esc, 0 = refused
};

// Each style is described in language 9 and then 7. In this table only OK, Cancel, Yes and No are
// translated; Abort, Retry, Ignore and Help keep their English captions.
TEST(MessageBoxStyle, ButtonSetsCaptionsResultsAndEscape) {
    const std::vector<ButtonSetCase> cases = {
        {0, {"OK"}, {"OK"}, {kOk}, kOk},
        {1, {"OK", "Cancel"}, {"OK", "Abbrechen"}, {kOk, kCancel}, kCancel},
        {2, {"Abort", "Retry", "Ignore"}, {"Abort", "Retry", "Ignore"}, {kAbort, kRetry, kIgnore}, 0},
        {3, {"Yes", "No", "Cancel"}, {"Ja", "Nein", "Abbrechen"}, {kYes, kNo, kCancel}, kCancel},
        {4, {"Yes", "No"}, {"Ja", "Nein"}, {kYes, kNo}, 0},
        {5, {"Retry", "Cancel"}, {"Retry", "Cancel"}, {kRetry, kCancel}, kCancel},
        {6, {"OK"}, {"OK"}, {kOk}, kOk},
        {7, {"OK"}, {"OK"}, {kOk}, kOk},
        // The Help button follows, has no result, and does not close.
        {kHelpButton | 4, {"Yes", "No", "Help"}, {"Ja", "Nein", "Help"}, {kYes, kNo, kResultNone}, 0},
        {kHelpButton, {"OK", "Help"}, {"OK", "Help"}, {kOk, kResultNone}, kOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("style " + std::to_string(c.style));
        for (int lang : {9, 7}) {
            LanguageScope scope(lang);
            Description d = Describe(c.style);
            EXPECT_EQ(Captions(d), lang == 7 ? c.german : c.english);
            EXPECT_EQ(Results(d), c.results);
            // escapeButton is an index into buttons and is negative when Esc is refused. The
            // case's escape value is that button's result, or 0 when there is none.
            long escape = d.escapeButton >= 0 ? d.buttons[static_cast<size_t>(d.escapeButton)].result : 0;
            EXPECT_EQ(escape, c.escape);
            for (size_t i = 0; i < d.buttons.size(); ++i) {
                // Help is the only button that does not close the box.
                EXPECT_EQ(d.buttons[i].closes, d.buttons[i].caption != "Help");
                EXPECT_EQ(ResultOfButton(c.style, static_cast<int>(i)), c.results[i]);
            }
        }
        // Indices outside every set give kResultNone. Index 4 is past even the four buttons of
        // Yes, No, Cancel and Help.
        EXPECT_EQ(ResultOfButton(c.style, -1), kResultNone);
        EXPECT_EQ(ResultOfButton(c.style, 4), kResultNone);
    }
}

TEST(MessageBoxStyle, IconsSoundsDefaultsAndFlags) {
    struct Case {
        long style;
        long icon;
        platform::SystemSound sound;
        int defaultButton;
        bool topMost;
        bool right;
    };
    using S = platform::SystemSound;
    // Icons come from the values 16, 32, 48 and 64: 36 is Yes/No (4) with icon 32, and 49 is
    // OK/Cancel with icon 48. 0x100, 0x200 and 0x300 pick the second, third or fourth button as
    // default, but only if the set has that button; otherwise the default is the first. For
    // example, 4 | 0x300 has two buttons, so it gives 0. Only 16 and 48 change the sound.
    const std::vector<Case> cases = {
        {0, 0, S::Question, 0, false, false},
        {16, 16, S::Hand, 0, false, false},
        {36, 32, S::Question, 0, false, false},
        {48, 48, S::Exclamation, 0, false, false},
        {49, 48, S::Exclamation, 0, false, false},
        {64, 64, S::Question, 0, false, false},
        {0x50, 0, S::Question, 0, false, false},       // not an icon value
        {4 | 0x100, 0, S::Question, 1, false, false},
        {3 | 0x200, 0, S::Question, 2, false, false},
        {3 | kHelpButton | 0x300, 0, S::Question, 3, false, false},
        {0 | 0x100, 0, S::Question, 0, false, false},  // no second button: the first
        {4 | 0x300, 0, S::Question, 0, false, false},
        {kTopMost, 0, S::Question, 0, true, false},
        {kRightAlign | 16, 16, S::Hand, 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("style " + std::to_string(c.style));
        Description d = Describe(c.style);
        EXPECT_EQ(d.icon, c.icon);
        EXPECT_EQ(d.sound, c.sound);
        EXPECT_EQ(SoundOf(c.style), c.sound);
        EXPECT_EQ(d.defaultButton, c.defaultButton);
        EXPECT_EQ(d.topMost, c.topMost);
        EXPECT_EQ(d.rightAligned, c.right);
    }
    // These alias strings are what a script records as a box's sound (see asked[].sound below).
    EXPECT_STREQ(platform::SystemSoundAlias(S::Hand), "SystemHand");
    EXPECT_STREQ(platform::SystemSoundAlias(S::Exclamation), "SystemExclamation");
    EXPECT_STREQ(platform::SystemSoundAlias(S::Question), "SystemQuestion");
}

// ---- Layout ----

namespace {

// The frame is 60 twips wide, every button has the design width, and the label reports the same
// height at any width it is asked for. The default of 195 stands for one line of text.
LayoutInput Input(int text, bool icon, int buttons, int labelHeight = 195, int frame = 60) {
    LayoutInput in;
    in.frame = frame;
    in.textWidth = text;
    in.hasIcon = icon;
    in.buttonWidths.assign(static_cast<size_t>(buttons), design::kButtonWidth);
    in.labelHeightFor = [labelHeight](int) { return labelHeight; };
    return in;
}

} // namespace

// The window width is the text plus 300 without an icon, or plus 1095 with one, kept between 4000
// and 8715. For example, 3701 + 300 = 4001, and 3000 + 1095 = 4095. The label takes what remains
// of the client width: at 8715 the client is 8595, leaving 8595 - 120 = 8475 without an icon and
// 8595 - 975 = 7620 with one.
TEST(MessageBoxLayout, WidthFollowsTheTextWithinItsBounds) {
    struct Case {
        int text;
        bool icon;
        int width, labelLeft, labelWidth;
    };
    const std::vector<Case> cases = {
        {600, false, 4000, 120, 3760},   // one word: the narrowest window
        {600, true, 4000, 915, 2905},
        {3700, false, 4000, 120, 3760},  // 3700 + 240 + 60 = 4000 exactly
        {3701, false, 4001, 120, 3761},
        {3000, true, 4095, 915, 3000},   // 735 + 3000 + 360
        {8000, true, 8715, 915, 7620},   // a long line: the widest window, wrapped
        {20000, false, 8715, 120, 8475},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text " + std::to_string(c.text) + (c.icon ? " icon" : ""));
        Layout l = LayOut(Input(c.text, c.icon, 1));
        EXPECT_EQ(l.windowWidth, c.width);
        EXPECT_EQ(l.clientWidth, c.width - 120);
        EXPECT_EQ(l.labelLeft, c.labelLeft);
        EXPECT_EQ(l.labelWidth, c.labelWidth);
        EXPECT_EQ(l.labelTop, 120);
    }
}

// The client height is 120 above the label, the label, 135 to spare, and a button strip 510 high,
// but never below 1260. For example, 120 + 495 + 135 + 510 = 1260 exactly, and a label of 2000
// gives 2765.
TEST(MessageBoxLayout, TheWindowGrowsForTallTextAndNeverShrinks) {
    struct Case {
        int labelHeight;
        int clientHeight;
    };
    const std::vector<Case> cases = {
        {195, 1260},  // one line: the design height
        {495, 1260},  // the design label: exactly 135 to spare
        {496, 1261},
        {2000, 2765}, // many lines: 135 between text and buttons
    };
    for (const auto& c : cases) {
        Layout l = LayOut(Input(600, false, 1, c.labelHeight));
        EXPECT_EQ(l.clientHeight, c.clientHeight) << c.labelHeight;
        EXPECT_EQ(l.stripTop, l.clientHeight - 510);
        EXPECT_GE(l.stripTop - (l.labelTop + l.labelHeight), 135);
    }
    // The label is asked for its height at the width it was given.
    LayoutInput in = Input(20000, false, 1);
    // With text 20000 the width is clamped, so the label is measured at the clamped 8475 and not
    // at the text width.
    int askedWidth = 0;
    in.labelHeightFor = [&askedWidth](int w) {
        askedWidth = w;
        return 300;
    };
    LayOut(in);
    EXPECT_EQ(askedWidth, 8475);
}

TEST(MessageBoxLayout, ButtonsStandAsACentredGroup) {
    struct Case {
        int buttons;
        int text;
        std::vector<int> lefts;
        int width;
    };
    // Neighbouring lefts differ by 1260, one button of 1155 plus a gap of 105. The group is
    // centred on the window, and a window that must widen for four buttons grows until the first
    // left is 60.
    const std::vector<Case> cases = {
        {1, 600, {1392}, 4000},                  // half(4000 - 1155 - 60)
        {2, 600, {762, 2022}, 4000},             // half(3835) - 1155, then + 1155 + 105
        {3, 600, {132, 1392, 2652}, 4000},
        {1, 4000, {1542}, 4300},
        {0, 600, {}, 4000},
        {5, 600, {}, 4000},                      // more than four: none placed
        // Four buttons do not fit the narrowest window: it widens so that the
        // first keeps its margin of 60.
        {4, 600, {60, 1320, 2580, 3840}, 5116},
        {4, 6000, {652, 1912, 3172, 4432}, 6300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.buttons) + " buttons, text " + std::to_string(c.text));
        Layout l = LayOut(Input(c.text, false, c.buttons));
        EXPECT_EQ(l.windowWidth, c.width);
        EXPECT_EQ(l.buttonLefts, c.lefts);
        // Only a placed group is checked to lie within the client width; zero or five buttons
        // leave buttonLefts empty.
        if (!c.lefts.empty()) {
            EXPECT_GE(l.buttonLefts.front(), 0);
            EXPECT_LE(l.buttonLefts.back() + design::kButtonWidth, l.clientWidth);
        }
    }
}

// ---- Scripted answers ----

TEST(MessageBoxScript, AnswersAndRecordsWithoutShowingAnything) {
    // Language 9 makes the recorded captions English.
    LanguageScope scope(9);
    MessageBoxScript script;
    // Answers and closes are used in the order queued, one for each box. A Close acts as Esc, so
    // it yields the set's escape result, or kResultNone where Esc is refused. An answer that names
    // no button of the box also gives kResultNone, as with kYes on Retry/Cancel below.
    script.Answer(kNo).Answer(kCancel).Close().Close().Answer(kYes);

    EXPECT_EQ(LocalMsgBox("Erase the history?", 36, "Confirm"), kNo);
    EXPECT_EQ(LocalMsgBox("Save?", 3 | 48, "Save"), kCancel);
    EXPECT_EQ(LocalMsgBox("Failed", 16, "Error"), kOk);     // Esc on OK only
    EXPECT_EQ(LocalMsgBox("Erase?", 4 | 32, "Erase"), kResultNone); // Esc refused on Yes/No
    EXPECT_EQ(LocalMsgBox("Retry?", 5, "x"), kResultNone);  // no Yes button on this box
    EXPECT_EQ(LocalMsgBox("Again?", 1, "x"), kCancel);       // nothing queued: as Esc
    EXPECT_EQ(script.Pending(), 0u);

    // Every box is recorded, including the sixth one that found the queue empty; that one is
    // marked unscripted, and its result is the escape result kCancel.
    const auto& asked = script.Asked();
    ASSERT_EQ(asked.size(), 6u);
    EXPECT_EQ(asked[0].prompt, "Erase the history?");
    EXPECT_EQ(asked[0].title, "Confirm");
    EXPECT_EQ(asked[0].style, 36);
    EXPECT_EQ(asked[0].sound, "SystemQuestion");
    EXPECT_EQ(asked[0].captions, (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(asked[1].sound, "SystemExclamation");
    EXPECT_EQ(asked[2].sound, "SystemHand");
    EXPECT_TRUE(asked[4].scripted);
    EXPECT_FALSE(asked[5].scripted);
    EXPECT_EQ(asked[5].result, kCancel);
}

// Active() is the innermost live script. While the inner one lives, boxes go only to it; its
// destruction makes the outer one active again with its queue intact.
TEST(MessageBoxScript, ScriptsNestAndRestoreTheOuterOne) {
    MessageBoxScript outer;
    outer.Answer(kOk);
    {
        MessageBoxScript inner;
        inner.Answer(kYes);
        EXPECT_EQ(MessageBoxScript::Active(), &inner);
        EXPECT_EQ(LocalMsgBox("q", 4, "t"), kYes);
        EXPECT_TRUE(outer.Asked().empty());
    }
    EXPECT_EQ(MessageBoxScript::Active(), &outer);
    EXPECT_EQ(LocalMsgBox("q", 0, "t"), kOk);
}

// ---- The real window, offscreen ----

namespace {

// Runs action on the message window once it is shown modally. A window that
// is still open a while later is closed by force and the test fails.
void WhenShown(std::function<void(FMessage*)> action) {
    // Polls every millisecond until the active modal widget is a visible FMessage. The guard is
    // armed before action runs, so an action that leaves the box open still ends its modal loop
    // after 5 s through done(0), and LocalMsgBox returns. Both timers have no parent and each
    // deletes itself.
    auto* poll = new QTimer;
    auto* guard = new QTimer;
    guard->setSingleShot(true);
    QObject::connect(poll, &QTimer::timeout, [poll, guard, action] {
        auto* box = qobject_cast<FMessage*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        QObject::connect(guard, &QTimer::timeout, [guard, box] {
            ADD_FAILURE() << "the message box stayed open";
            box->done(0);
            guard->deleteLater();
        });
        guard->start(5000);
        action(box);
        // Once the box is destroyed, the guard stops and is deleted, so it never fires on a box
        // that no longer exists.
        QObject::connect(box, &QObject::destroyed, guard, [guard] {
            guard->stop();
            guard->deleteLater();
        });
    });
    poll->start(1);
}

// Only a press is sent, and it goes straight to the widget, whatever has focus.
void Key(QWidget* w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

} // namespace

// The close box is offered exactly where Esc is accepted, and both give the escape result. Style
// 48 is OK with the exclamation icon, so closing it yields kOk.
TEST(MessageBoxWindow, EscAndTheCloseBoxFollowTheBoxsButtons) {
    LanguageScope scope(9);
    struct Case {
        long style;
        bool byKey; // Esc, else the close box
        long expected;
    };
    const std::vector<Case> cases = {
        {1, true, kCancel},
        {3, false, kCancel},
        {5, true, kCancel},
        {0, true, kOk},
        {48, false, kOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        WhenShown([c](FMessage* box) {
            EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowCloseButtonHint));
            if (c.byKey) Key(box, Qt::Key_Escape);
            else box->close();
        });
        EXPECT_EQ(LocalMsgBox("Message", c.style, "Title"), c.expected);
    }
}

// 36 is Yes/No with the question icon, and 2 is Abort/Retry/Ignore. Neither Esc nor close() hides
// these boxes, so only a button click can end the modal loop.
TEST(MessageBoxWindow, YesNoAndAbortRetryIgnoreRefuseToBeClosed) {
    LanguageScope scope(9);
    for (long style : {4L, 36L, 2L}) {
        SCOPED_TRACE(style);
        WhenShown([](FMessage* box) {
            EXPECT_FALSE(box->windowFlags().testFlag(Qt::WindowCloseButtonHint));
            Key(box, Qt::Key_Escape);
            box->close();
            EXPECT_TRUE(box->isVisible());
            box->Button(1)->click(); // "No" / "Retry"
        });
        EXPECT_EQ(LocalMsgBox("Erase the history?", style, "Title"), style == 2 ? kRetry : kNo);
    }
}

// With 4 | kHelpButton, Help is the third button. Clicking it and pressing F1 each call the
// handler with context 0 and leave the box shown. The handler is cleared afterwards because it
// holds a reference to the local helpAsked vector.
TEST(MessageBoxWindow, HelpAsksForHelpAndLeavesTheBoxOpen) {
    LanguageScope scope(9);
    std::vector<long> helpAsked;
    SetMessageHelpHandler([&helpAsked](const std::string&, long context) { helpAsked.push_back(context); });
    WhenShown([&helpAsked](FMessage* box) {
        ASSERT_TRUE(box->Button(2)->isVisibleTo(box));
        EXPECT_EQ(box->Button(2)->text(), QStringLiteral("Help"));
        box->Button(2)->click();
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(helpAsked.size(), 1u);
        Key(box, Qt::Key_F1);
        EXPECT_EQ(helpAsked.size(), 2u);
        box->Button(1)->click();
    });
    EXPECT_EQ(LocalMsgBox("Question", 4 | kHelpButton, "Title"), kNo);
    SetMessageHelpHandler({});
    EXPECT_EQ(helpAsked, (std::vector<long>{0, 0}));
}

TEST(MessageBoxWindow, EnterPressesTheDefaultButton) {
    LanguageScope scope(9);
    struct Case {
        long style;
        long expected;
    };
    // 4 | 0x100 makes No the default, and 3 | 0x200 makes Cancel the default. 1 | 0x300 has only
    // two buttons, so OK stays the default.
    for (const auto& c : std::vector<Case>{{4, kYes}, {4 | 0x100, kNo}, {3 | 0x200, kCancel}, {1 | 0x300, kOk}}) {
        SCOPED_TRACE(c.style);
        WhenShown([](FMessage* box) { Key(box, Qt::Key_Return); });
        EXPECT_EQ(LocalMsgBox("Question", c.style, "Title"), c.expected);
    }
}

TEST(MessageBoxWindow, LaysItselfOutAndShowsTheStyle) {
    // Language 7 gives the German Ja/Nein. Style 36 shows the icon, kTopMost the stays-on-top
    // hint, and kRightAlign the right-aligned text.
    LanguageScope scope(7);
    WhenShown([](FMessage* box) {
        const double tpp = box->TwipsPerPixel();
        const auto& l = box->LastLayout();
        // A short text: the narrowest window, in pixels as in twips.
        EXPECT_EQ(l.windowWidth, 4000);
        // The width in pixels, converted back to twips, matches clientWidth within one pixel of
        // rounding.
        EXPECT_NEAR(box->width() * tpp, l.clientWidth, tpp);
        EXPECT_TRUE(box->IconLabel()->isVisibleTo(box));
        EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(box->MessageLabel()->alignment().testFlag(Qt::AlignRight));
        EXPECT_EQ(box->Button(0)->text(), QStringLiteral("Ja"));
        EXPECT_EQ(box->Button(1)->text(), QStringLiteral("Nein"));
        EXPECT_FALSE(box->Button(2)->isVisibleTo(box));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Titel"));
        // CR LF of the string table becomes a line break at the widget.
        EXPECT_EQ(box->MessageLabel()->text(), QStringLiteral("Zeile 1\nZeile 2"));
        box->Button(0)->click();
    });
    EXPECT_EQ(LocalMsgBox("Zeile 1\r\nZeile 2", 36 | kTopMost | kRightAlign, "Titel"), kYes);

    // Many lines: the window grows so that the text keeps 135 twips from the
    // buttons; an empty title gives the application's name.
    std::string tall;
    // Thirty CR LF lines make the label taller than the 495 that the design height leaves room
    // for, so the window must grow.
    for (int i = 0; i < 30; ++i) tall += "Line " + std::to_string(i) + "\r\n";
    WhenShown([](FMessage* box) {
        const auto& l = box->LastLayout();
        EXPECT_GT(l.clientHeight, 1260);
        EXPECT_EQ(l.stripTop - (l.labelTop + l.labelHeight), 135);
        EXPECT_FALSE(box->IconLabel()->isVisibleTo(box));
        EXPECT_FALSE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QString app = QGuiApplication::applicationDisplayName();
        // With no display name set, the box uses a single space as its title.
        EXPECT_EQ(box->windowTitle(), app.isEmpty() ? QStringLiteral(" ") : app);
        box->Button(0)->click();
    });
    EXPECT_EQ(LocalMsgBox(tall, 0, ""), kOk);

    // A very long line: the widest window, the text wrapped inside.
    WhenShown([](FMessage* box) {
        EXPECT_EQ(box->LastLayout().windowWidth, 8715);
        EXPECT_GT(box->LastLayout().labelHeight, 300);
        Key(box, Qt::Key_Escape);
    });
    // One unbroken run of 400 characters exceeds the widest window, so the width is clamped at
    // 8715 and the label wraps to more than 300 twips. Esc on style 0 gives kOk.
    EXPECT_EQ(LocalMsgBox(std::string(400, 'w') + " end", 0, "t"), kOk);
}

// The box shows a text as every other widget does: each CR LF is a line
// break; a lone CR (a byte of a file or logger name quoted in a message) is
// not one.
TEST(MessageBoxWindow, ShowsLineBreaksAsTheOtherWidgetsDo) {
    // In "a\r\r\nb" only the CR LF pair becomes a break, and the CR before it stays.
    const struct {
        const char* text;
        QString shown;
    } cases[] = {
        {"a\r\nb", QStringLiteral("a\nb")},
        {"a\nb", QStringLiteral("a\nb")},
        {"a\rb", QStringLiteral("a\rb")},
        {"a\r\r\nb", QStringLiteral("a\r\nb")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // WidgetText is compared with the same table as the label inside the real box, so the box
        // and every other widget convert text alike.
        EXPECT_EQ(WidgetText(c.text), c.shown);
        QString inBox;
        WhenShown([&inBox](FMessage* box) {
            inBox = box->MessageLabel()->text();
            box->Button(0)->click();
        });
        EXPECT_EQ(LocalMsgBox(c.text, 0, "t"), kOk);
        EXPECT_EQ(inBox, c.shown);
    }
}

// 3 | kHelpButton gives Yes, No, Cancel and Help, the largest set. All four share the first
// button's width and lie between the window's left and right edges.
TEST(MessageBoxWindow, FourButtonsStayInsideTheWindow) {
    LanguageScope scope(9);
    WhenShown([](FMessage* box) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(box->Button(i)->width(), box->Button(0)->width()) << i;
            QPushButton* b = box->Button(i);
            EXPECT_TRUE(b->isVisibleTo(box));
            QPoint right = b->mapTo(box, QPoint(b->width(), 0));
            QPoint left = b->mapTo(box, QPoint(0, 0));
            EXPECT_GE(left.x(), 0) << i;
            EXPECT_LE(right.x(), box->width()) << i;
        }
        box->Button(1)->click();
    });
    EXPECT_EQ(LocalMsgBox("Save?", 3 | kHelpButton, "t"), kNo);
}

// DisplayError shows Close and Copy. Copy puts the message on the clipboard without closing, and
// Close (button 0) ends the box.
TEST(MessageBoxWindow, DisplayErrorCopiesItsText) {
    CMessage m;
    WhenShown([](FMessage* box) {
        EXPECT_EQ(box->Button(0)->text(), QStringLiteral("Close"));
        EXPECT_EQ(box->Button(1)->text(), QStringLiteral("Copy"));
        box->Button(1)->click(); // stays open
        EXPECT_TRUE(box->isVisible());
        box->Button(0)->click();
    });
    m.DisplayError("Disk full", false, 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Disk full"));
}

// ---- The owner of a box ----

namespace {

// The window that the next box shown modally stands above; the box is
// closed at once.
QWidget* OwnerOfNextBox(const std::function<void()>& raise) {
    // QPointer turns null instead of dangling if the owner is destroyed. seen keeps a second box
    // from overwriting the first owner, and the poll runs inside the modal loop that raise()
    // starts.
    QPointer<QWidget> owner;
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || seen) return;
        seen = true;
        owner = box->parentWidget();
        box->done(0);
    });
    poll.start(1);
    raise();
    EXPECT_TRUE(seen) << "no box was shown";
    return owner;
}

// Shows w and waits until it is the active window.
void ShowActive(QWidget& w) {
    w.show();
    w.activateWindow();
    // Waits up to 1000 rounds of at most 10 ms each for the window system to activate w.
    for (int i = 0; i < 1000 && !w.isActiveWindow(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(w.isActiveWindow());
}

} // namespace

// A box raised while no window of the program is active stands above the
// program's window that was active last and is still shown, else above the
// main window; never without an owner, where it could open unseen behind the
// program's windows and hold them modal.
TEST(MessageBoxOwner, ABoxRaisedWhileNoWindowIsActiveHasAnOwner) {
    LanguageScope scope(9);
    enum class Other { None, ActiveLast, ActiveLastThenHidden, ActiveFirst };
    struct Case {
        const char* what;
        Other other;
        bool ownerIsMain;
    } cases[] = {
        {"the main window alone", Other::None, true},
        {"another window active last", Other::ActiveLast, false},
        {"another window active last, then hidden", Other::ActiveLastThenHidden, true},
        {"another window active before the main window", Other::ActiveFirst, true},
    };
    const std::vector<std::pair<const char*, std::function<void()>>> boxes = {
        {"LocalMsgBox", [] { LocalMsgBox("Data Has Changed", 0, "t"); }},
        {"DisplayError", [] { CMessage().DisplayError("Disk full", false, 0); }},
        {"SystemMsgBox", [] { SystemMsgBox("Load failed", 0); }},
    };
    for (const Case& c : cases) {
        for (const auto& [name, raise] : boxes) {
            SCOPED_TRACE(std::string(c.what) + ", " + name);
            QMainWindow main;
            QWidget other;
            // The order of the ShowActive calls decides which window was active last before
            // activation is cleared.
            if (c.other == Other::ActiveFirst) ShowActive(other);
            ShowActive(main);
            if (c.other == Other::ActiveLast || c.other == Other::ActiveLastThenHidden) ShowActive(other);
            if (c.other == Other::ActiveLastThenHidden) other.hide();
            // Clearing the active window recreates the state where none of the program's windows
            // is active.
            QApplication::setActiveWindow(nullptr);
            ASSERT_EQ(QApplication::activeWindow(), nullptr);
            QWidget* expected = c.ownerIsMain ? static_cast<QWidget*>(&main) : &other;
            EXPECT_EQ(DialogOwner(), expected);
            // DialogOwner() and the parent of the box actually raised must agree, for each of the
            // three ways a box is shown.
            EXPECT_EQ(OwnerOfNextBox(raise), expected);
        }
    }
}

// While a window is active, the box stands above it; while a modal window is
// up, above that.
TEST(MessageBoxOwner, TheActiveWindowOrTheModalOneOwnsTheBox) {
    LanguageScope scope(9);
    QMainWindow main;
    QWidget other;
    ShowActive(other);
    // main is activated after other, so main is the active window and owns the box.
    ShowActive(main);
    EXPECT_EQ(DialogOwner(), &main);
    EXPECT_EQ(OwnerOfNextBox([] { LocalMsgBox("q", 0, "t"); }), &main);
    QDialog dialog(&main);
    // The zero-delay timer runs only after exec() has started the dialog's modal loop, so the
    // dialog is modal when DialogOwner() is asked. done(0) then lets exec() return.
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_EQ(DialogOwner(), &dialog);
        EXPECT_EQ(OwnerOfNextBox([] { LocalMsgBox("q", 0, "t"); }), &dialog);
        dialog.done(0);
    });
    dialog.exec();
}

}  // namespace message_box_test
