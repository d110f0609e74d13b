// The room rule of hand-placed windows: a control whose text needs more
// than its design size grows, what stands beside it in its row moves over
// with whatever lines up with it next to it, frames and the window grow to
// hold it, and nothing shrinks; controls lined up only by chance stay, rows
// of evenly spaced columns keep their steps, and controls side by side that
// grow alike push what is below them once; hidden controls and controls a
// layout keeps out of sight are left alone. A list has room for its
// widest entry as chosen, a push button, check box or option button the
// room its style asks for, a tab strip its style's height; a label lies
// under the control it meets.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <array>

#include "logger/Main.h"
#include "logger/config.h"
#include "logger/windows/FitText.h"

namespace fit_text_test {

namespace {

QLabel* Label(QWidget* parent, const QString& text, const QRect& r) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(r);
    return l;
}

// The width a label needs for text in its font.
int Need(const QLabel* l) { return QFontMetrics(l->font()).horizontalAdvance(l->text()); }

const QString kLong = QStringLiteral("A caption far wider than its place");

TEST(FitText, AGrownLabelMovesItsRowAndWhatLinesUpWithItNotOtherRows) {
    QWidget w;
    w.setFixedSize(400, 200);
    QLabel* grown = Label(&w, kLong, QRect(10, 10, 60, 20));
    QLabel* beside = Label(&w, QStringLiteral("B"), QRect(80, 10, 40, 20));
    QLabel* under = Label(&w, QStringLiteral("U"), QRect(80, 35, 40, 20)); // the box under beside
    QLabel* otherRow = Label(&w, QStringLiteral("O"), QRect(150, 150, 40, 20));
    QLabel* left = Label(&w, QStringLiteral("L"), QRect(10, 60, 40, 20));
    fittext::FitTexts(&w);

    EXPECT_GE(grown->width(), Need(grown));
    const int d = grown->width() - 60;
    EXPECT_GT(d, 0);
    EXPECT_EQ(beside->geometry(), QRect(80 + d, 10, 40, 20)) << "the row moves over";
    EXPECT_EQ(under->geometry(), QRect(80 + d, 35, 40, 20)) << "its column moves with it";
    EXPECT_EQ(otherRow->geometry(), QRect(150, 150, 40, 20)) << "another row stays";
    EXPECT_EQ(left->geometry(), QRect(10, 60, 40, 20));
    // The window keeps the room it had right of its controls (210 pixels
    // right of otherRow's edge at 190).
    int right = 0;
    for (const QLabel* l : {grown, beside, under, otherRow, left}) right = std::max(right, l->x() + l->width());
    EXPECT_EQ(w.width(), right + 210);
    EXPECT_EQ(w.minimumWidth(), w.maximumWidth()) << "a fixed size stays fixed";
}

// The main windows' pattern: a header row, a row of columns at even steps,
// a row of boxes below, and a frame standing in the columns' line where
// further columns would. Some left edges meet only by chance: the header's
// second box and the bottom row's second box, the bottom row's third box
// and the fifth column, its fourth box and the frame.
struct RowsFixture {
    QWidget w;
    QLabel* header = nullptr;
    QLabel* headerBox = nullptr;
    std::array<QGroupBox*, 5> columns{};
    QGroupBox* frame = nullptr;
    QLabel* bottom = nullptr;
    std::array<QLabel*, 3> bottomBoxes{};  // at 200, 290 and 360

    static int ColumnLeft(int i) { return 10 + 70 * i; }

    RowsFixture() {
        w.resize(700, 300);
        header = Label(&w, QStringLiteral("H"), QRect(10, 10, 60, 30));
        headerBox = Label(&w, QStringLiteral("T"), QRect(200, 10, 80, 30));
        for (int i = 0; i < 5; ++i) {
            columns[static_cast<size_t>(i)] = new QGroupBox(QString::number(i + 1), &w);
            columns[static_cast<size_t>(i)]->setGeometry(ColumnLeft(i), 50, 66, 100);
        }
        frame = new QGroupBox(QStringLiteral("F"), &w);
        frame->setGeometry(360, 50, 150, 100);
        bottom = Label(&w, QStringLiteral("B"), QRect(10, 160, 120, 30));
        const int lefts[] = {200, 290, 360};
        for (size_t i = 0; i < bottomBoxes.size(); ++i)
            bottomBoxes[i] = Label(&w, QStringLiteral("X"), QRect(lefts[i], 160, 60, 30));
    }
};

TEST(FitText, ControlsLinedUpOnlyByChanceAcrossRowsDoNotDragEachOther) {
    struct Case {
        const char* what;
        bool headerGrows;
    };
    for (const Case& c : {Case{"the header row grows", true}, Case{"the bottom row grows", false}}) {
        SCOPED_TRACE(c.what);
        RowsFixture f;
        QLabel* grown = c.headerGrows ? f.header : f.bottom;
        const int had = grown->width();
        grown->setText(kLong);
        fittext::FitTexts(&f.w);
        const int d = grown->width() - had;
        ASSERT_GT(d, 0);
        EXPECT_EQ(f.headerBox->x(), 200 + (c.headerGrows ? d : 0));
        const int bottomMove = c.headerGrows ? 0 : d;
        EXPECT_EQ(f.bottomBoxes[0]->x(), 200 + bottomMove);
        EXPECT_EQ(f.bottomBoxes[1]->x(), 290 + bottomMove);
        EXPECT_EQ(f.bottomBoxes[2]->x(), 360 + bottomMove);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(f.columns[static_cast<size_t>(i)]->x(), RowsFixture::ColumnLeft(i)) << "column " << i + 1;
        EXPECT_EQ(f.frame->x(), 360) << "the frame in the columns' line stays with them";
    }
}

TEST(FitText, ARowOfColumnsAtEvenStepsKeepsItsSteps) {
    RowsFixture f;
    // The second column's content needs more room than its column has.
    QLabel* inner = Label(f.columns[1], kLong, QRect(5, 20, 56, 20));
    fittext::FitTexts(&f.w);
    const int width = f.columns[1]->width();
    ASSERT_GE(inner->width(), Need(inner));
    ASSERT_GT(width, 66);
    const int step = 70 + width - 66;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(f.columns[static_cast<size_t>(i)]->width(), width) << "column " << i + 1;
        EXPECT_EQ(f.columns[static_cast<size_t>(i)]->x(), 10 + step * i) << "column " << i + 1;
    }
    EXPECT_EQ(f.frame->x(), 360 + 5 * (width - 66)) << "what stands beyond the row moves by all it grew";
    EXPECT_EQ(f.bottomBoxes[1]->x(), 290) << "the bottom row stays";
}

TEST(FitText, ControlsSideBySideThatGrowAlikePushWhatIsBelowThemOnce) {
    QWidget w;
    w.resize(300, 200);
    const QString words = QStringLiteral("one two three four five six seven eight");
    std::array<QLabel*, 3> labels{};
    for (size_t i = 0; i < labels.size(); ++i) {
        labels[i] = Label(&w, i < 2 ? words : QStringLiteral("x"), QRect(10 + 70 * static_cast<int>(i), 10, 60, 20));
        labels[i]->setWordWrap(true);
    }
    QLabel* below = Label(&w, QStringLiteral("B"), QRect(10, 40, 200, 20));
    fittext::FitTexts(&w);
    const int dh = labels[0]->height() - 20;
    ASSERT_GT(dh, 0);
    EXPECT_EQ(labels[1]->height(), labels[0]->height());
    EXPECT_EQ(below->y(), 40 + dh) << "two labels grown alike move it once";
    // The third grows alike in a later fit: what is below has its room.
    labels[2]->setText(words);
    fittext::FitTexts(&w);
    EXPECT_EQ(labels[2]->height(), labels[0]->height());
    EXPECT_EQ(below->y(), 40 + dh);
}

TEST(FitText, FramesGrowToHoldTheirControlsAndACommandColumnStaysEvenlyWide) {
    QWidget w;
    w.resize(300, 200);
    auto* frame = new QGroupBox(QStringLiteral("F"), &w);
    frame->setGeometry(10, 10, 100, 50);
    QLabel* inner = Label(frame, kLong, QRect(5, 20, 90, 20));
    auto* next = new QGroupBox(QStringLiteral("N"), &w);
    next->setGeometry(120, 10, 100, 50);
    auto* b1 = new QPushButton(QStringLiteral("Go"), &w);
    b1->setGeometry(10, 80, 60, 25);
    auto* b2 = new QPushButton(QStringLiteral("A much longer command caption"), &w);
    b2->setGeometry(10, 110, 60, 25);
    fittext::FitTexts(&w);

    EXPECT_GE(inner->width(), Need(inner));
    EXPECT_EQ(frame->width() - inner->width(), 100 - 90) << "the frame keeps its margins";
    EXPECT_EQ(next->x(), 120 + frame->width() - 100);
    EXPECT_GT(b2->width(), 60);
    EXPECT_EQ(b1->width(), b2->width()) << "the column of commands stays equally wide";
}

TEST(FitText, NothingShrinksAndAFitIsStable) {
    QWidget w;
    w.resize(300, 100);
    QLabel* roomy = Label(&w, QStringLiteral("x"), QRect(10, 10, 200, 30));
    QLabel* grown = Label(&w, kLong, QRect(10, 50, 40, 20));
    QLabel* beside = Label(&w, QStringLiteral("B"), QRect(60, 50, 40, 20));
    fittext::FitTexts(&w);
    const QRect g = grown->geometry(), b = beside->geometry();
    fittext::FitTexts(&w);
    EXPECT_EQ(roomy->geometry(), QRect(10, 10, 200, 30));
    EXPECT_EQ(grown->geometry(), g);
    EXPECT_EQ(beside->geometry(), b) << "a second fit moves nothing again";
}

TEST(FitText, HiddenControlsAndControlsOutOfSightAreLeftAlone) {
    QWidget w;
    w.setFixedSize(100, 100);
    QLabel* hidden = Label(&w, kLong, QRect(10, 10, 40, 20));
    hidden->hide();
    QLabel* away = Label(&w, kLong, QRect(150, 10, 40, 20)); // beyond the window's edge by design
    fittext::FitTexts(&w);
    EXPECT_EQ(hidden->width(), 40);
    EXPECT_EQ(away->width(), 40);
    EXPECT_EQ(w.size(), QSize(100, 100));
}

TEST(FitText, AWrappingLabelGrowsDownAndMovesWhatStandsBelow) {
    QWidget w;
    w.resize(200, 200);
    QLabel* text = Label(&w, QStringLiteral("one two three four five six seven eight nine ten"), QRect(10, 10, 80, 20));
    text->setWordWrap(true);
    QLabel* below = Label(&w, QStringLiteral("B"), QRect(10, 40, 80, 20));
    fittext::FitTexts(&w);
    EXPECT_EQ(text->width(), 80);
    EXPECT_GE(text->height(), text->heightForWidth(80));
    EXPECT_EQ(below->y(), 40 + text->height() - 20);
}

TEST(FitText, AFrameDrawnBehindAGrownControlGrowsWithIt) {
    QWidget w;
    w.resize(300, 100);
    auto* border = new QFrame(&w);
    border->setGeometry(5, 5, 120, 40);
    auto* page = new QWidget(&w);
    page->setGeometry(10, 10, 100, 30);
    Label(page, kLong, QRect(0, 0, 100, 20));
    fittext::FitTexts(&w);
    EXPECT_GT(page->width(), 100);
    EXPECT_EQ(border->width(), 120 + page->width() - 100);
}

TEST(FitText, KeepTextsWholeFitsAgainWhenATextChanges) {
    QWidget w;
    w.resize(200, 100);
    QLabel* l = Label(&w, QStringLiteral("short"), QRect(10, 10, 60, 20));
    fittext::KeepTextsWhole(&w);
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(l->width(), 60);
    l->setText(kLong);
    // The change posts a layout request; the fit runs from the event queue.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_GE(l->width(), Need(l));
}

// The room a list's field leaves for the text shown in it.
int FieldWidth(QComboBox* c) {
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = c->isEditable();
    opt.frame = c->hasFrame();
    opt.subControls = QStyle::SC_All;
    return c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).width();
}

QComboBox* List(QWidget* parent, const QStringList& entries, const QRect& r, bool editable = false) {
    auto* c = new QComboBox(parent);
    c->setEditable(editable);
    c->addItems(entries);
    c->setGeometry(r);
    return c;
}

TEST(FitText, AListGrowsToItsWidestEntryAndMovesWhatStandsBeside) {
    QWidget w;
    w.resize(400, 100);
    const QString widest = QStringLiteral("mgd - million's of gallons per day");
    QComboBox* units = List(&w, {QStringLiteral("cfs"), widest, QStringLiteral("gpm")}, QRect(10, 10, 80, 22));
    QLabel* beside = Label(&w, QStringLiteral("B"), QRect(100, 10, 40, 20));
    // A list that fits already keeps its size.
    QComboBox* roomy = List(&w, {QStringLiteral("a")}, QRect(10, 50, 120, 22));
    fittext::FitTexts(&w);

    const QFontMetrics fm(units->font());
    EXPECT_GE(FieldWidth(units), fm.horizontalAdvance(widest) + 2) << "the widest entry shows whole once chosen";
    EXPECT_EQ(beside->x(), 100 + units->width() - 80);
    EXPECT_EQ(roomy->width(), 120);
}

TEST(FitText, AListThatTakesTypedTextShowsEntriesWholeOpenAndKeepsRoomForWhatStays) {
    QWidget w;
    w.resize(400, 100);
    const QStringList presets{QStringLiteral("0.010 - Plastic, other smooth surfaces"),
                              QStringLiteral("0.024 - Corrugated metal storm drain")};
    QComboBox* rough = List(&w, presets, QRect(10, 10, 60, 22), true);
    rough->setProperty(fittext::kListKeeps, QStringList{QStringLiteral("0.010"), QStringLiteral("0.024")});
    QComboBox* units = List(&w, {QStringLiteral("Temp F"), QStringLiteral("Conductivity")}, QRect(10, 50, 40, 22), true);
    fittext::FitTexts(&w);

    const QFontMetrics fm(rough->font());
    EXPECT_LT(rough->width(), fm.horizontalAdvance(presets[0])) << "closed, the list needs room for the number only";
    EXPECT_GE(FieldWidth(rough), fm.horizontalAdvance(QStringLiteral("0.010")) + 4);
    for (const QString& p : presets)
        EXPECT_GE(rough->view()->minimumWidth(), fm.horizontalAdvance(p)) << "the open list shows " << p.toStdString();
    EXPECT_GE(FieldWidth(units), fm.horizontalAdvance(QStringLiteral("Conductivity")) + 4)
        << "an entry that stays as it is has room closed";
}

TEST(FitText, WhatStandsOutOfSightStaysOutOfSightAsTheWindowGrows) {
    QWidget w;
    w.setFixedSize(100, 60);
    QLabel* grown = Label(&w, kLong, QRect(10, 10, 60, 20));
    // A narrow layout keeps this one beyond the window's right edge.
    QLabel* beyond = Label(&w, QStringLiteral("B"), QRect(105, 40, 40, 20));
    fittext::FitTexts(&w);
    ASSERT_GE(grown->width(), Need(grown));
    EXPECT_GT(w.width(), 100);
    EXPECT_GE(beyond->x(), w.width());
    EXPECT_EQ(beyond->y(), 40);
}

TEST(FitText, APushButtonKeepsTheMarginsItsStyleAsksFor) {
    QWidget w;
    w.resize(400, 100);
    // Wide enough for the bare text, not for the style's margins round it.
    auto* b = new QPushButton(QStringLiteral("Fertigstellen"), &w);
    const QSize text = QFontMetrics(b->font()).size(Qt::TextShowMnemonic, b->text());
    b->setGeometry(10, 10, text.width() + 2, 30);
    fittext::FitTexts(&w);

    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    if (b->autoDefault()) opt.features |= QStyleOptionButton::AutoDefaultButton;
    EXPECT_GE(b->width(), b->style()->sizeFromContents(QStyle::CT_PushButton, &opt, text, b).width());
}

TEST(FitText, CheckBoxesAndOptionButtonsGetTheWidthTheirStyleAsksFor) {
    QWidget w;
    w.resize(500, 100);
    // Wide enough for the bare text and the box, not for the style's margins.
    auto* check = new QCheckBox(QStringLiteral("Sample periodically every"), &w);
    auto* option = new QRadioButton(QStringLiteral("Table File:"), &w);
    QLabel* beside = Label(&w, QStringLiteral("B"), QRect(0, 10, 30, 20));
    check->setGeometry(10, 10, check->sizeHint().width() - 4, 20);
    option->setGeometry(10, 50, option->sizeHint().width() - 4, 20);
    beside->move(check->x() + check->width(), 10);
    fittext::FitTexts(&w);
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{check, option}) {
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        const QSize text = b->style()->itemTextRect(b->fontMetrics(), QRect(), Qt::TextShowMnemonic, false, b->text()).size();
        const auto type = b == check ? QStyle::CT_CheckBox : QStyle::CT_RadioButton;
        EXPECT_GE(b->width(), b->style()->sizeFromContents(type, &opt, text, b).width()) << b->text().toStdString();
    }
    // What stands beside the grown box moves over.
    EXPECT_GE(beside->x(), check->x() + check->width());
}

TEST(FitText, ATabStripGrowsToItsStylesHeightAndThePagesBelowMoveDown) {
    QWidget w;
    w.resize(400, 200);
    auto* tabs = new QTabBar(&w);
    tabs->addTab(QStringLiteral("Analog Channels"));
    tabs->addTab(QStringLiteral("Digital Channels"));
    tabs->setGeometry(5, 5, 390, 12);
    auto* page = new QFrame(&w);
    page->setFrameShape(QFrame::StyledPanel);
    page->setGeometry(5, 17, 390, 150);
    QLabel* below = Label(page, QStringLiteral("Units"), QRect(10, 10, 60, 20));
    auto* ok = new QPushButton(QStringLiteral("OK"), &w);
    ok->setGeometry(150, 170, 90, 25);
    fittext::FitTexts(&w);
    EXPECT_GE(tabs->height(), tabs->sizeHint().height());
    EXPECT_GE(page->y(), tabs->y() + tabs->height());
    EXPECT_EQ(below->pos(), QPoint(10, 10)); // moves with its page
    EXPECT_GE(ok->y(), page->y() + page->height());
    EXPECT_GE(w.height(), ok->y() + ok->height());
}

TEST(FitText, ALabelLiesUnderTheControlItMeets) {
    QWidget w;
    w.resize(300, 60);
    auto* button = new QPushButton(QStringLiteral("Meter"), &w);
    button->setGeometry(10, 10, 90, 26);
    // Made after the button, so drawn over it until the fit.
    QLabel* name = Label(&w, QStringLiteral("North"), QRect(30, 15, 230, 20));
    fittext::FitTexts(&w);
    EXPECT_EQ(w.childAt(button->geometry().center()), button);
    EXPECT_EQ(w.childAt(QPoint(250, 20)), name);
}

TEST(FitText, APaneALayoutSizesLetsTheWindowShrinkAgain) {
    QWidget window;
    auto* box = new QVBoxLayout(&window);
    auto* pane = new QWidget(&window);
    box->addWidget(pane);
    // A caption that grows, and so grows the pane, when the fit runs.
    QLabel* caption = Label(pane, QStringLiteral("Client Radios"), QRect(4, 4, 20, 20));
    auto* list = new QWidget(pane);
    list->setGeometry(4, 30, 100, 300);
    list->setProperty(fittext::kFollowsWindow, true);
    fittext::KeepTextsWhole(pane);
    window.resize(300, 500);
    caption->setText(kLong);
    fittext::FitTexts(pane);
    // The pane's least size is what its texts need, not the size the layout
    // gave it, nor the list the window's height sets.
    EXPECT_LT(pane->minimumHeight(), 100);
    window.resize(300, 200);
    EXPECT_EQ(window.height(), 200);
}

// The tab pages of one place (hidden but the current one): each fitted as
// if shown, all as wide as the widest, so the window has one size whichever
// tab shows, and the holder keeps its own margin beside them.
TEST(FitText, TabPagesAreFittedWhileHiddenAndTheWindowKeepsOneSize) {
    QWidget w;
    w.setFixedSize(320, 200);
    std::array<QWidget*, 3> pages{};
    for (size_t i = 0; i < pages.size(); ++i) {
        pages[i] = new QWidget(&w);
        pages[i]->setGeometry(10, 10, 300, 150);
        pages[i]->setProperty(fittext::kPage, true);
        if (i > 0) pages[i]->hide();
    }
    Label(pages[0], QStringLiteral("S"), QRect(5, 5, 40, 20));
    QLabel* wide = Label(pages[1], kLong + kLong + kLong, QRect(5, 5, 100, 20));
    Label(pages[2], kLong, QRect(5, 40, 100, 20));
    w.show();
    fittext::FitTexts(&w);
    const QSize first = w.size();
    EXPECT_GE(wide->width(), Need(wide)) << "a hidden page is fitted";
    for (QWidget* p : pages) EXPECT_EQ(p->width(), pages[1]->width()) << "pages stay equally wide";
    EXPECT_LE(w.width(), pages[1]->x() + pages[1]->width() + 10) << "the design's margin, not a grown one";
    for (size_t shown = 0; shown < pages.size(); ++shown) {
        for (size_t i = 0; i < pages.size(); ++i) pages[i]->setVisible(i == shown);
        fittext::FitTexts(&w);
        EXPECT_EQ(w.size(), first) << "with page " << shown << " shown";
    }
}

// A frame's title in a larger font pushes its line down: what the frame
// holds moves below the line, into the room below it first, and the frame
// grows by what that room lacks.
TEST(FitText, AFramesControlsStartBelowTheLineUnderItsTitle) {
    QWidget w;
    w.setFixedSize(400, 200);
    auto* g = new QGroupBox(QStringLiteral("Comm Status"), &w);
    g->setGeometry(10, 10, 200, 44);
    QFont big = g->font();
    big.setPointSize(big.pointSize() * 2);
    g->setFont(big);
    QLabel* value = Label(g, QStringLiteral("Connected"), QRect(4, 18, 190, 20));
    QLabel* below = Label(&w, QStringLiteral("Below"), QRect(10, 60, 100, 20));
    fittext::FitTexts(&w);
    const int line = g->contentsRect().top() - 2;
    ASSERT_GT(line, 18) << "the larger title lowers the line";
    EXPECT_EQ(value->y(), line);
    const int bottom = value->y() + value->height();
    EXPECT_GE(g->height(), bottom) << "the frame holds what it holds";
    EXPECT_LE(g->height(), std::max(44, bottom + 44 - 38)) << "grows by what its room below lacks";
    EXPECT_GE(below->y(), g->y() + g->height()) << "what is below the frame moves down";
    // Fitted again, nothing moves further.
    const QRect was = value->geometry();
    fittext::FitTexts(&w);
    EXPECT_EQ(value->geometry(), was);
}

// An entry box that names the widest values it may show is wide enough for
// each of them, with the 2 pixels a line edit keeps either side of its text.
TEST(FitText, AnEntryBoxIsAsWideAsTheWidestValueItMayShow) {
    QWidget w;
    w.setFixedSize(400, 100);
    auto* box = new QLineEdit(&w);
    box->setGeometry(10, 10, 40, 22);
    auto* next = new QLineEdit(&w);
    next->setGeometry(60, 10, 40, 22);
    fittext::BoxShows(box, WidestDecimal24Texts());
    fittext::FitTexts(&w);
    QStyleOptionFrame opt;
    opt.initFrom(box);
    opt.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, box);
    opt.state |= QStyle::State_Sunken;
    const int room = box->style()->subElementRect(QStyle::SE_LineEditContents, &opt, box).width() - 4;
    const QFontMetrics fm(box->font());
    for (const std::string& t : WidestDecimal24Texts())
        EXPECT_LE(fm.horizontalAdvance(QString::fromStdString(t)), room) << t;
    // A logger's value with a mantissa above 999999, as erased memory holds.
    box->setText(QString::fromStdString(FormatInvariant(DecodeDecimal24(0xFFFFFF))));
    EXPECT_EQ(box->text(), QStringLiteral("-0.1048575"));
    EXPECT_LE(fm.horizontalAdvance(box->text()), room);
    EXPECT_GE(next->x(), box->x() + box->width()) << "the box beside it moves over";
}

} // namespace

}  // namespace fit_text_test
