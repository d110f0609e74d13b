#pragma once
// Checks where a main window paints its meter bars. The window is drawn into
// a picture as the screen would show it, with one column shown at a time;
// every pixel in that column's bar colour must lie inside its own bar frame
// (off the frame's border), inside its column frame and outside every other
// column frame, for scales and values of every kind: below the bottom,
// above the top, a reversed scale, no scale, not a number, infinities.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "logger/LiveReadings.h"
#include "logger_app/MeterBar.h"

namespace testsupport {

// What the bar of a case shows: nothing, part of the bar area, all of it,
// or whatever (a scale too wide to compute).
enum class BarShows { Nothing, Part, Full, Anything };

struct BarCase {
    const char* name;
    bool visible;
    double bottom;
    double top;
    double value;
    BarShows shows;
};

inline std::vector<BarCase> BarCases() {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr double kMax = std::numeric_limits<double>::max();
    return {
        {"far below the bottom", true, 0, 100, -1e12, BarShows::Nothing},
        {"at the bottom", true, 0, 100, 0, BarShows::Nothing},
        {"a quarter", true, 0, 100, 25, BarShows::Part},
        {"at the top", true, 0, 100, 100, BarShows::Full},
        {"far above the top", true, 0, 100, 1e12, BarShows::Full},
        {"negative scale above its top", true, -50, -10, 0, BarShows::Full},
        {"reversed scale at its top", true, 100, 0, 0, BarShows::Full},
        {"reversed scale below its bottom", true, 100, 0, 150, BarShows::Nothing},
        {"reversed scale beyond its top", true, 100, 0, -1e12, BarShows::Full},
        {"no scale", true, 5, 5, 7, BarShows::Nothing},
        {"not a number", true, 0, 100, kNaN, BarShows::Nothing},
        {"infinity", true, 0, 100, kInf, BarShows::Full},
        {"minus infinity", true, 0, 100, -kInf, BarShows::Nothing},
        {"the widest scale", true, -kMax, kMax, kMax, BarShows::Anything},
        {"a hidden column above its top", false, 0, 100, 1e12, BarShows::Nothing},
    };
}

// The main window's drawn meter columns as the check sees them.
struct MeterColumnsOnScreen {
    QWidget* window = nullptr;
    std::vector<QGroupBox*> frames; // fraMeter(i)
    std::vector<MeterBar*> bars;    // fraColumn(i)
    std::function<void()> tick;     // one refresh tick
};

// The rectangle of w in the window's coordinates.
inline QRect InWindow(const QWidget* w, const QWidget* window, const QRect& r) {
    return r.translated(w->mapTo(window, QPoint(0, 0)));
}

struct PaintedPixels {
    int count = 0;
    QRect box;                   // bounding box of all of them
    std::vector<QPoint> strays;  // the first few outside the allowed area
};

// Every pixel of the picture in colour c, against the allowed area: inside
// `inside` and in none of `outside`.
inline PaintedPixels PixelsOfColour(const QImage& picture, QRgb c, const QRect& inside,
                                    const std::vector<QRect>& outside) {
    // A picture of 32-bit pixels is read as it is (an opaque pixel's colour
    // is the same premultiplied or not); any other is converted first.
    const bool direct = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32 ||
                        picture.format() == QImage::Format_ARGB32_Premultiplied;
    const QImage img = direct ? picture : picture.convertToFormat(QImage::Format_RGB32);
    const bool opaqueOnly = img.format() != QImage::Format_RGB32;
    PaintedPixels p;
    const int width = img.width(), height = img.height();
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            if (opaqueOnly && qAlpha(line[x]) != 255) continue;
            if ((line[x] & 0xFFFFFFu) != (c & 0xFFFFFFu)) continue;
            const QPoint at(x, y);
            ++p.count;
            p.box |= QRect(at, at);
            bool stray = !inside.contains(at);
            for (const QRect& r : outside) stray = stray || r.contains(at);
            if (stray && p.strays.size() < 5) p.strays.push_back(at);
        }
    }
    return p;
}

// Shows each column alone with each case, ticks, draws the window and
// checks where the bar's colour went. stage names the window's state.
inline void ExpectBarsInsideTheirColumns(const MeterColumnsOnScreen& m, const std::string& stage) {
    ASSERT_EQ(m.frames.size(), m.bars.size());
    const size_t n = m.frames.size();
    QImage picture;
    for (size_t k = 0; k < n; ++k) {
        const MeterBar* bar = m.bars[k];
        const QRect barArea = InWindow(bar, m.window, bar->contentsRect());
        const QRect column = InWindow(m.frames[k], m.window, m.frames[k]->rect());
        std::vector<QRect> others;
        for (size_t j = 0; j < n; ++j)
            if (j != k && m.frames[j]->isVisible()) others.push_back(InWindow(m.frames[j], m.window, m.frames[j]->rect()));
        for (const BarCase& c : BarCases()) {
            SCOPED_TRACE(stage + ", column " + std::to_string(k + 1) + ", " + c.name);
            for (MeterColumn& col : gMeterColumns) {
                col.Visible = false;
                col.Value[0] = 0;
            }
            MeterColumn& col = gMeterColumns[k];
            col.Visible = c.visible;
            col.Bottom = c.bottom;
            col.Top = c.top;
            col.Value[0] = c.value;
            m.tick();
            // Drawn as grab() draws it, into one picture kept from case to case.
            if (picture.size() != m.window->size()) picture = QImage(m.window->size(), QImage::Format_RGB32);
            picture.fill(Qt::black);
            m.window->render(&picture);
            const PaintedPixels p = PixelsOfColour(picture, bar->Colour().rgb(), barArea.intersected(column), others);
            for (const QPoint& at : p.strays)
                ADD_FAILURE() << "bar colour at (" << at.x() << ", " << at.y() << "), outside the bar frame's inside ("
                              << barArea.x() << ", " << barArea.y() << ", " << barArea.width() << " x "
                              << barArea.height() << ") of column frame (" << column.x() << ", " << column.y() << ", "
                              << column.width() << " x " << column.height() << ")";
            switch (c.shows) {
            case BarShows::Nothing:
                EXPECT_EQ(p.count, 0);
                break;
            case BarShows::Part:
                EXPECT_GT(p.count, 0);
                EXPECT_LT(p.box.height(), barArea.height() * 3 / 4);
                break;
            case BarShows::Full:
                EXPECT_GT(p.count, 0);
                EXPECT_GT(p.box.height(), barArea.height() * 9 / 10);
                break;
            case BarShows::Anything:
                break;
            }
        }
    }
}

// Lets the fit of the window's texts run (it runs from the event queue).
inline void LetTheTextsFit() {
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
}

// The check on the first `drawn` columns of a main window (frmMain or the
// flow build's), as designed and then as the window changes under them:
// columns grown for texts wider than the design gives them, a larger font,
// a larger window.
template <class Window>
void ExpectBarsInsideTheirColumnsAsTheWindowChanges(Window& w, size_t drawn, const std::function<void()>& tick) {
    MeterColumnsOnScreen m{&w, {}, {}, tick};
    for (size_t k = 0; k < drawn; ++k) {
        m.frames.push_back(w.fraMeter[k]);
        m.bars.push_back(w.fraColumn[k]);
    }
    ExpectBarsInsideTheirColumns(m, "as designed");

    // Long texts under every column, shown: each column grows.
    std::vector<QRect> designed;
    for (size_t k = 0; k < drawn; ++k) {
        designed.push_back(m.frames[k]->geometry());
        gMeterColumns[k].Visible = true;
    }
    tick();
    for (size_t k = 0; k < drawn; ++k) {
        w.lblValue[k]->setText(QStringLiteral("-1234567890.123456"));
        w.lblMax[k]->setText(QStringLiteral("999999999.999999"));
        w.lblMin[k]->setText(QStringLiteral("-999999999.999999"));
        w.lblUnits[k]->setText(QStringLiteral("Milligrams per litre"));
    }
    LetTheTextsFit();
    for (size_t k = 0; k < drawn; ++k) EXPECT_GT(m.frames[k]->width(), designed[k].width()) << "column " << k + 1;
    ExpectBarsInsideTheirColumns(m, "columns grown for long texts");

    // A larger font: the labels above the bars grow taller too.
    std::vector<QRect> wide;
    for (size_t k = 0; k < drawn; ++k) wide.push_back(m.frames[k]->geometry());
    QFont larger = w.font();
    larger.setPointSizeF(larger.pointSizeF() * 1.6);
    w.setFont(larger);
    for (size_t k = 0; k < drawn; ++k) gMeterColumns[k].Visible = true;
    tick();
    LetTheTextsFit();
    for (size_t k = 0; k < drawn; ++k) EXPECT_GT(m.frames[k]->height(), wide[k].height()) << "column " << k + 1;
    ExpectBarsInsideTheirColumns(m, "a larger font");

    w.resize(w.width() + 300, w.height() + 200);
    LetTheTextsFit();
    ExpectBarsInsideTheirColumns(m, "a larger window");

    for (MeterColumn& col : gMeterColumns) col = MeterColumn{};
}

} // namespace testsupport
