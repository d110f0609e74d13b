// The room rule of hand-placed windows: a control whose text needs more
// than its design size grows, what stands beside it in its row moves over
// with whatever lines up with it, frames and the window grow to hold it,
// and nothing shrinks; hidden controls and controls a layout keeps out of
// sight are left alone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <algorithm>

#include "logger/windows/FitText.h"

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
    QLabel* under = Label(&w, QStringLiteral("U"), QRect(80, 100, 40, 20)); // same column as beside
    QLabel* otherRow = Label(&w, QStringLiteral("O"), QRect(150, 150, 40, 20));
    QLabel* left = Label(&w, QStringLiteral("L"), QRect(10, 60, 40, 20));
    fittext::FitTexts(&w);

    EXPECT_GE(grown->width(), Need(grown));
    const int d = grown->width() - 60;
    EXPECT_GT(d, 0);
    EXPECT_EQ(beside->geometry(), QRect(80 + d, 10, 40, 20)) << "the row moves over";
    EXPECT_EQ(under->geometry(), QRect(80 + d, 100, 40, 20)) << "its column moves with it";
    EXPECT_EQ(otherRow->geometry(), QRect(150, 150, 40, 20)) << "another row stays";
    EXPECT_EQ(left->geometry(), QRect(10, 60, 40, 20));
    // The window keeps the room it had right of its controls (210 pixels
    // right of otherRow's edge at 190).
    int right = 0;
    for (const QLabel* l : {grown, beside, under, otherRow, left}) right = std::max(right, l->x() + l->width());
    EXPECT_EQ(w.width(), right + 210);
    EXPECT_EQ(w.minimumWidth(), w.maximumWidth()) << "a fixed size stays fixed";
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

} // namespace
