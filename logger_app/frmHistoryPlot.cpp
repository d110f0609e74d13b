#include "logger_app/frmHistoryPlot.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <tuple>

#include "logger/Localize.h"
#include "logger/Main.h"
#include "logger/MessageBoxRules.h"
#include "logger/windows/CMessage.h"
#include "logger/windows/QtText.h"
#include "logger_app/logic/HistoryListModel.h"
#include "platform/LocaleInfo.h"
#include "platform/SafeFile.h"
#include "platform/TextHelpers.h"
#include "platform/UserFolders.h"
#include "platform/gui/WaitCursor.h"

QString PlotString(PlotText id) { return Q(GetString(id)); }

namespace {

constexpr double kDay = 86400;

// The least height of a pane in half lines of text: room for three numbers
// on its value axis.
constexpr int kPaneHalfLines = 7;

// A record joined to no other is a dot of this radius; the pixel columns
// start and end this far inside the frame (rounded up), so a dot at either
// end of the view is drawn whole.
constexpr double kDotRadius = 2.5;
constexpr int kColumnInset = 3;

// A column the flow programs compute beyond the eight channels.
bool Computed(const plot::Series& s) {
    return s.column.kind == HistoryColumn::Kind::Analog && s.column.channel >= 8;
}

} // namespace

// ---- The chart ----

HistoryPlotView::HistoryPlotView(const HistoryListModel& model, const plot::PlotData& data, QWidget* parent)
    : QWidget(parent), model_(model), data_(data), shown_(data.series.size(), true) {
    setObjectName(QStringLiteral("picChart"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(300, 200);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    time_ = data.order == plot::TimeOrder::Rising;
    timeStep_ = plot::TypicalStep(data.timeAxis);
    recordStep_ = plot::TypicalStep(data.recordAxis);
    Layout();
    ResetView();
}

QColor HistoryPlotView::SeriesColour(size_t k) {
    static const QColor kColours[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28), QColor(0x2c, 0xa0, 0x2c),
                                      QColor(0xff, 0x7f, 0x0e), QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b),
                                      QColor(0xe3, 0x77, 0xc2), QColor(0x7f, 0x7f, 0x7f), QColor(0xbc, 0xbd, 0x22),
                                      QColor(0x17, 0xbe, 0xcf)};
    return kColours[k % std::size(kColours)];
}

const std::vector<double>& HistoryPlotView::Axis() const { return time_ ? data_.timeAxis : data_.recordAxis; }

// A single record gets a span around it, so that it stands in the middle.
double HistoryPlotView::FullStart() const {
    const std::vector<double>& a = Axis();
    if (a.empty()) return 0;
    return a.back() > a.front() ? a.front() : a.front() - 0.5;
}

double HistoryPlotView::FullEnd() const {
    const std::vector<double>& a = Axis();
    if (a.empty()) return 1;
    return a.back() > a.front() ? a.back() : a.front() + 0.5;
}

double HistoryPlotView::LeastSpan() const {
    const double step = time_ ? timeStep_ : recordStep_;
    // One record: the span around it, which no zoom changes.
    return step > 0 ? plot::kFewestSteps * step : FullEnd() - FullStart();
}

int HistoryPlotView::ChartWidth() const { return std::max(chart_.width() - 2 * kColumnInset, 1); }

int HistoryPlotView::PlotLeft() const { return chart_.left() + kColumnInset; }

void HistoryPlotView::SetShown(size_t series, bool shown) {
    if (series >= shown_.size() || shown_[series] == shown) return;
    shown_[series] = shown;
    cachedWidth_ = -1;
    Layout();
    for (Pane& pane : panes_)
        if (!ranges_.count(pane.unit)) FitPane(pane, x0_, x1_);
    update();
}

void HistoryPlotView::SetTimeAxis(bool time) {
    if (time && data_.order != plot::TimeOrder::Rising) time = false;
    if (time == time_) return;
    time_ = time;
    ResetView();
}

void HistoryPlotView::SetView(double x0, double x1) {
    if (!(x1 > x0)) return;
    std::tie(x0_, x1_) = plot::ClampView(x0, x1, FullStart(), FullEnd(), LeastSpan());
    update();
}

std::pair<double, double> HistoryPlotView::PaneRange(const std::string& unit) const {
    const auto it = ranges_.find(unit);
    return it == ranges_.end() ? std::pair<double, double>{0, 1} : it->second;
}

void HistoryPlotView::FitPane(Pane& pane, double x0, double x1) {
    std::optional<std::pair<double, double>> values;
    for (size_t k : pane.series) {
        double l = 0, h = 0;
        if (!plot::ValueRange(Axis(), data_.series[k].values, x0, x1, l, h)) continue;
        values = values ? std::pair{std::min(values->first, l), std::max(values->second, h)} : std::pair{l, h};
    }
    ranges_[pane.unit] = plot::FitValueRange(values);
}

void HistoryPlotView::ResetView() {
    x0_ = FullStart();
    x1_ = FullEnd();
    ranges_.clear();
    for (Pane& pane : panes_) FitPane(pane, x0_, x1_);
    cachedWidth_ = -1;
    update();
}

void HistoryPlotView::Layout() {
    panes_.clear();
    for (size_t k = 0; k < data_.series.size(); ++k) {
        if (!shown_[k]) continue;
        const std::string& unit = data_.series[k].column.header;
        auto it = std::find_if(panes_.begin(), panes_.end(), [&](const Pane& p) { return p.unit == unit; });
        if (it == panes_.end()) {
            panes_.push_back(Pane{unit, {}, {}});
            it = panes_.end() - 1;
        }
        it->series.push_back(k);
    }
    const QFontMetrics fm(font());
    const int line = fm.height();
    const int left = fm.horizontalAdvance(QStringLiteral("-88888.888")) + line + 14;
    const int right = fm.horizontalAdvance(QStringLiteral("88:88")) / 2 + 10;
    const int top = line / 2 + 6;
    const int bottom = 3 * line + 14;
    chart_ = QRect(left, top, std::max(width() - left - right, 1), std::max(height() - top - bottom, 1));
    const int n = static_cast<int>(panes_.size());
    // Every pane tall enough for three numbers on its axis.
    const int gap = line;
    setMinimumHeight(
        std::max(200, top + bottom + std::max(n, 1) * (kPaneHalfLines * line + 1) / 2 + std::max(n - 1, 0) * gap));
    if (n == 0) return;
    const int each = std::max((chart_.height() - gap * (n - 1)) / n, 1);
    for (int i = 0; i < n; ++i)
        panes_[static_cast<size_t>(i)].area = QRect(chart_.left(), chart_.top() + i * (each + gap), chart_.width(), each);
}

void HistoryPlotView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Layout();
}

double HistoryPlotView::XOf(int px) const {
    return x0_ + (px - PlotLeft()) * (x1_ - x0_) / static_cast<double>(ChartWidth());
}

double HistoryPlotView::PxOf(double x) const {
    return PlotLeft() + (x - x0_) / (x1_ - x0_) * ChartWidth();
}

double HistoryPlotView::YOf(const Pane& pane, int py) const {
    const auto [y0, y1] = PaneRange(pane.unit);
    return y0 + (pane.area.bottom() - py) * (y1 - y0) / std::max(pane.area.height(), 1);
}

double HistoryPlotView::PyOf(const Pane& pane, double y) const {
    const auto [y0, y1] = PaneRange(pane.unit);
    return pane.area.bottom() - (y - y0) / (y1 - y0) * pane.area.height();
}

int HistoryPlotView::PaneAt(const QPoint& p) const {
    for (size_t i = 0; i < panes_.size(); ++i) {
        const QRect& a = panes_[i].area;
        if (p.y() >= a.top() && p.y() <= a.bottom()) return static_cast<int>(i);
    }
    return -1;
}

void HistoryPlotView::Recompute() {
    const int width = ChartWidth();
    if (cachedWidth_ == width && cachedX0_ == x0_ && cachedX1_ == x1_ && cachedTime_ == time_ &&
        columns_.size() == data_.series.size())
        return;
    columns_.assign(data_.series.size(), plot::Columns{});
    for (size_t k = 0; k < data_.series.size(); ++k)
        if (shown_[k]) columns_[k] = plot::MinMaxColumns(Axis(), data_.series[k].values, x0_, x1_, width);
    cachedWidth_ = width;
    cachedX0_ = x0_;
    cachedX1_ = x1_;
    cachedTime_ = time_;
    ++recomputed_;
}

std::pair<QString, QString> HistoryPlotView::RecordAxisEnds() const {
    const std::vector<double>& axis = data_.recordAxis;
    const auto first = std::lower_bound(axis.begin(), axis.end(), x0_);
    const auto end = std::upper_bound(axis.begin(), axis.end(), x1_);
    if (first >= end) return {};
    return {Q(model_.TimeText(static_cast<int>(first - axis.begin()))),
            Q(model_.TimeText(static_cast<int>(end - 1 - axis.begin())))};
}

std::vector<std::string> HistoryPlotView::ValueLabels(const std::string& unit) const {
    for (const Pane& pane : panes_)
        if (pane.unit == unit) return plot::ValueLabels(ValueTicks(pane));
    return {};
}

plot::ValueTicks HistoryPlotView::ValueTicks(const Pane& pane) const {
    const auto [y0, y1] = PaneRange(pane.unit);
    // A label is a line high: the ticks of a pane n lines high are at most
    // n - 1, so that no two labels touch wherever the round steps fall.
    return plot::ValueTicksOf(y0, y1, pane.area.height() / QFontMetrics(font()).height() - 1);
}

void HistoryPlotView::DrawXAxis(QPainter& p, const QRect& area) {
    const QFontMetrics fm(font());
    const platform::LocaleFacts& locale = platform::CurrentLocale();
    const int labelWidth = fm.horizontalAdvance(time_ ? Q(platform::FormatShortDate(locale, 2026, 12, 28))
                                                      : QStringLiteral("888888")) + 24;
    const int most = std::max(area.width() / labelWidth, 1);
    std::vector<std::pair<double, QString>> ticks;
    if (time_) {
        // Calendar steps: the date under the first clock time of each day.
        const plot::TimeTicks t = plot::TimeTicksOf(x0_, x1_, most);
        long long previousDay = std::numeric_limits<long long>::min();
        for (double x : t.at) {
            const auto day = static_cast<long long>(std::floor(x / kDay));
            ticks.emplace_back(x, Q(plot::TimeLabel(x, t.step, day != previousDay, locale)));
            previousDay = day;
        }
    } else {
        const double step = std::max(1.0, plot::NiceStep(x0_, x1_, most));
        for (double x = std::ceil(x0_ / step) * step; x <= x1_ + step * 1e-9; x += step)
            ticks.emplace_back(x, Q(FormatValue(x, 0)));
    }
    p.setPen(palette().color(QPalette::WindowText));
    for (const auto& [x, label] : ticks) {
        const double px = PxOf(x);
        if (px < area.left() - 0.5 || px > area.right() + 0.5) continue;
        p.drawLine(QPointF(px, area.bottom() + 1), QPointF(px, area.bottom() + 5));
        const QRect box(static_cast<int>(px) - labelWidth, area.bottom() + 6, 2 * labelWidth, 2 * fm.height());
        p.drawText(box, Qt::AlignHCenter | Qt::AlignTop, label);
    }
    if (!time_) {
        // The record numbers' one-line labels leave the second line free for
        // the times of the first and last record in view.
        const auto [first, last] = RecordAxisEnds();
        const QRect row(area.left(), area.bottom() + 6 + fm.height(), area.width(), fm.height());
        p.drawText(row, Qt::AlignLeft | Qt::AlignTop, first);
        if (fm.horizontalAdvance(first) + fm.horizontalAdvance(last) + 2 * fm.height() <= area.width())
            p.drawText(row, Qt::AlignRight | Qt::AlignTop, last);
    }
    QString title = time_ ? PlotString(PlotText::TimeAxis) : PlotString(PlotText::RecordAxis);
    title.remove(QLatin1Char('&'));
    p.drawText(QRect(area.left(), area.bottom() + 6 + 2 * fm.height(), area.width(), fm.height() + 4),
               Qt::AlignHCenter | Qt::AlignTop, title);
}

void HistoryPlotView::DrawPane(QPainter& p, const Pane& pane) {
    const QRect& a = pane.area;
    const QFontMetrics fm(font());
    // The value axis: round steps, the unit beside them.
    const plot::ValueTicks ticks = ValueTicks(pane);
    const std::vector<std::string> labels = plot::ValueLabels(ticks);
    p.setPen(QColor(0xdd, 0xdd, 0xdd));
    for (double y : ticks.at) {
        const double py = PyOf(pane, y);
        p.drawLine(QPointF(a.left(), py), QPointF(a.right(), py));
    }
    p.setPen(palette().color(QPalette::WindowText));
    int widestNumber = 0;
    for (size_t i = 0; i < ticks.at.size(); ++i) {
        const double py = PyOf(pane, ticks.at[i]);
        const QString number = Q(labels[i]);
        widestNumber = std::max(widestNumber, fm.horizontalAdvance(number));
        p.drawLine(QPointF(a.left() - 4, py), QPointF(a.left(), py));
        p.drawText(QRectF(0, py - fm.height() / 2.0, a.left() - 6, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                   number);
    }
    p.drawRect(a.adjusted(0, 0, -1, -1));
    // The unit stands up beside the numbers where the pane is tall enough for
    // it, else it lies across the margin left of them, so a short pane never
    // cuts it.
    const QString unit = Q(plot::ShownUnit(pane.unit));
    if (fm.horizontalAdvance(unit) <= a.height()) {
        p.save();
        p.translate(2, a.center().y());
        p.rotate(-90);
        p.drawText(QRect(-a.height() / 2, 0, a.height(), fm.height()), Qt::AlignCenter, unit);
        p.restore();
    } else {
        const int room = std::max(a.left() - 6 - widestNumber - 8, 0);
        p.drawText(QRect(2, a.top(), room, a.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                   fm.elidedText(unit, Qt::ElideRight, room * std::max(a.height() / fm.height(), 1)));
    }

    // The lines: each pixel column one vertical stroke from the least to the
    // greatest value of its records, joined to the columns beside it unless
    // a break lies between; a record joined to none a dot. The strokes go
    // to the raster engine as separate lines of a 2 px pen with flat ends,
    // which it fills one quad each: a polyline of the same points goes
    // through the path stroker, whose outline of a dense zig-zag costs it
    // tens of times as much. (A cosmetic 1 px pen is as fast, but thin; a
    // 1.5 px pen leaves gaps in a line that runs nearly level.)
    p.save();
    p.setClipRect(a.adjusted(1, 1, -1, -1));
    const std::vector<double>& axis = Axis();
    std::vector<QLineF> lines;
    std::vector<QPointF> dots;
    for (size_t k : pane.series) {
        const plot::Series& s = data_.series[k];
        const plot::Columns& cols = columns_[k];
        lines.clear();
        dots.clear();
        QPointF previous;             // where the line stands after the last record drawn
        int32_t last = -1;            // that record
        std::optional<QPointF> alone; // a record joined to nothing yet
        if (cols.before >= 0) {
            last = cols.before;
            previous = QPointF(PxOf(axis[static_cast<size_t>(last)]), PyOf(pane, s.values[static_cast<size_t>(last)]));
        }
        auto step = [&](int32_t row, const QPointF& at, double low, double high, const QPointF& end) {
            if (last >= 0 && plot::Joined(s.breaks, last, row)) {
                lines.emplace_back(previous, at);
                alone.reset();
            } else {
                if (alone) dots.push_back(*alone);
                alone = at;
            }
            if (low != high) {
                lines.emplace_back(QPointF(at.x(), high), QPointF(at.x(), low));
                alone.reset();
            }
            previous = end;
        };
        for (size_t c = 0; c < cols.columns.size(); ++c) {
            const plot::ColumnExtent& e = cols.columns[c];
            if (e.first < 0) continue;
            const double px = PlotLeft() + static_cast<double>(c) + 0.5;
            step(e.first, QPointF(px, PyOf(pane, e.firstValue)), PyOf(pane, e.min), PyOf(pane, e.max),
                 QPointF(px, PyOf(pane, e.lastValue)));
            last = e.last;
        }
        if (cols.after >= 0 && last >= 0) {
            const QPointF at(PxOf(axis[static_cast<size_t>(cols.after)]),
                             PyOf(pane, s.values[static_cast<size_t>(cols.after)]));
            step(cols.after, at, 0, 0, at);
            alone.reset();
        }
        if (alone) dots.push_back(*alone);
        const QColor colour = SeriesColour(k);
        QPen pen(colour, 2);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.drawLines(lines.data(), static_cast<int>(lines.size()));
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        for (const QPointF& d : dots) p.drawEllipse(d, kDotRadius, kDotRadius);
        p.setBrush(Qt::NoBrush);
    }
    p.restore();
}

// On the record axis, where logging stopped: a dashed line through the
// panes, drawn first so that no record's line is hidden by it (the records
// beside it are never joined across it), and a break mark on the axis.
void HistoryPlotView::DrawBreaks(QPainter& p) {
    if (time_ || data_.gaps.empty() || panes_.empty()) return;
    const std::vector<double>& axis = Axis();
    QPen dashed(QColor(0x99, 0x99, 0x99), 1, Qt::DashLine);
    dashed.setCosmetic(true);
    const QRect& bottom = panes_.back().area;
    double drawn = -1e9;
    for (int32_t g : data_.gaps) {
        const double x = (axis[static_cast<size_t>(g - 1)] + axis[static_cast<size_t>(g)]) / 2;
        const double px = std::floor(PxOf(x)) + 0.5;
        if (px < PlotLeft() || px > PlotLeft() + ChartWidth()) continue;
        if (px - drawn < 3) continue; // one mark a few pixels
        drawn = px;
        p.setPen(dashed);
        for (const Pane& pane : panes_) p.drawLine(QPointF(px, pane.area.top() + 1), QPointF(px, pane.area.bottom() - 1));
        // The break mark: two slants across the axis.
        QPen mark(palette().color(QPalette::WindowText), 1);
        p.setPen(mark);
        for (double dx : {-2.0, 2.0})
            p.drawLine(QPointF(px + dx - 2, bottom.bottom() + 4), QPointF(px + dx + 2, bottom.bottom() - 4));
    }
}

void HistoryPlotView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFontMetrics fm(font());
    if (data_.records.empty() || panes_.empty()) {
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect(), Qt::AlignCenter,
                   PlotString(data_.records.empty() ? PlotText::NoRecords : PlotText::NoChannel));
        return;
    }
    Recompute();
    DrawBreaks(p);
    for (const Pane& pane : panes_) DrawPane(p, pane);
    DrawXAxis(p, panes_.back().area);
    if (drag_ == Drag::Box) {
        p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(pressAt_, dragAt_).normalized());
    }
}

void HistoryPlotView::mousePressEvent(QMouseEvent* event) {
    setFocus();
    const QPoint at = event->position().toPoint();
    dragPane_ = PaneAt(at);
    pressAt_ = dragAt_ = at;
    if (event->button() == Qt::LeftButton && dragPane_ >= 0 && chart_.contains(at)) drag_ = Drag::Box;
    else if (event->button() == Qt::RightButton) drag_ = Drag::Pan;
    else drag_ = Drag::None;
}

void HistoryPlotView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    pointer_ = at;
    if (drag_ == Drag::Pan) {
        const double dx = (at.x() - dragAt_.x()) * (x1_ - x0_) / ChartWidth();
        SetView(x0_ - dx, x1_ - dx);
        if (dragPane_ >= 0) {
            Pane& pane = panes_[static_cast<size_t>(dragPane_)];
            auto& [y0, y1] = ranges_[pane.unit];
            const double dy = (at.y() - dragAt_.y()) * (y1 - y0) / std::max(pane.area.height(), 1);
            y0 += dy;
            y1 += dy;
        }
        dragAt_ = at;
        update();
    } else if (drag_ == Drag::Box) {
        dragAt_ = at;
        update();
    }
    ShowCursor(at);
}

void HistoryPlotView::mouseReleaseEvent(QMouseEvent* event) {
    if (drag_ == Drag::Box && event->button() == Qt::LeftButton) {
        const QRect box = QRect(pressAt_, event->position().toPoint()).normalized();
        if (box.width() >= 4) SetView(XOf(box.left()), XOf(box.right()));
        if (box.height() >= 4 && dragPane_ >= 0 && dragPane_ < static_cast<int>(panes_.size())) {
            const Pane& pane = panes_[static_cast<size_t>(dragPane_)];
            const double low = YOf(pane, box.bottom()), high = YOf(pane, box.top());
            if (high > low) ranges_[pane.unit] = {low, high};
        }
    }
    drag_ = Drag::None;
    update();
}

void HistoryPlotView::ZoomX(double factor, double at) {
    // In no further than the fewest records, about the same point.
    factor = std::max(factor, std::min(LeastSpan() / (x1_ - x0_), 1.0));
    SetView(at - (at - x0_) * factor, at + (x1_ - at) * factor);
}

void HistoryPlotView::ZoomY(Pane& pane, double factor, double at) {
    auto& [y0, y1] = ranges_[pane.unit];
    const double low = at - (at - y0) * factor, high = at + (y1 - at) * factor;
    if (high - low > 1e-9 * std::max(1.0, std::abs(at))) {
        y0 = low;
        y1 = high;
    }
    update();
}

void HistoryPlotView::PanX(double dx) { SetView(x0_ + dx, x1_ + dx); }

void HistoryPlotView::wheelEvent(QWheelEvent* event) {
    const QPoint at = event->position().toPoint();
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) return;
    const double factor = std::pow(0.8, steps);
    const int pane = PaneAt(at);
    if (at.x() < chart_.left() && pane >= 0) {
        Pane& p = panes_[static_cast<size_t>(pane)];
        ZoomY(p, factor, YOf(p, at.y()));
    } else {
        ZoomX(factor, XOf(std::clamp(at.x(), chart_.left(), chart_.right())));
    }
    event->accept();
}

void HistoryPlotView::keyPressEvent(QKeyEvent* event) {
    const double span = x1_ - x0_;
    switch (event->key()) {
    case Qt::Key_Left: PanX(-span / 10); break;
    case Qt::Key_Right: PanX(span / 10); break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        for (Pane& pane : panes_) {
            auto& [y0, y1] = ranges_[pane.unit];
            const double dy = (y1 - y0) / 10 * (event->key() == Qt::Key_Up ? 1 : -1);
            y0 += dy;
            y1 += dy;
        }
        update();
        break;
    case Qt::Key_Home: ResetView(); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
    // The record under the pointer is another one now.
    if (pointer_) ShowCursor(*pointer_);
}

void HistoryPlotView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    pointer_.reset();
    emit cursorText(PlotString(PlotText::Help));
}

void HistoryPlotView::ShowCursor(const QPoint& at) {
    const std::vector<double>& axis = Axis();
    if (axis.empty() || at.x() < chart_.left() || at.x() > chart_.right()) {
        emit cursorText(PlotString(PlotText::Help));
        return;
    }
    // The record nearest the cursor.
    const double x = XOf(at.x());
    auto it = std::lower_bound(axis.begin(), axis.end(), x);
    if (it == axis.end() || (it != axis.begin() && x - *(it - 1) < *it - x)) --it;
    const auto row = static_cast<int>(it - axis.begin());
    QString text = PlotString(PlotText::Record).arg(data_.records[static_cast<size_t>(row)] + 1) +
                   QStringLiteral("   ") + Q(model_.TimeText(row));
    const int pane = PaneAt(at);
    const std::vector<std::string>& cells = model_.CellTexts(row);
    for (size_t k = 0; k < data_.series.size(); ++k) {
        if (!shown_[k]) continue;
        if (pane >= 0 && data_.series[k].column.header != panes_[static_cast<size_t>(pane)].unit) continue;
        const plot::Series& s = data_.series[k];
        text += QStringLiteral("   ") + names_.value(static_cast<int>(k)) + QStringLiteral(": ") +
                Q(cells[static_cast<size_t>(s.listColumn)]);
        if (!s.column.header.empty() && !Computed(s)) text += QLatin1Char(' ') + Q(plot::ShownUnit(s.column.header));
    }
    emit cursorText(text);
}

// ---- The window ----

frmHistoryPlot::frmHistoryPlot(const HistoryListModel& model, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmHistoryPlot"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowTitle(PlotString(PlotText::Title));
    {
        platform::WaitCursor busy;
        data_ = plot::PlotDataOf(model);
    }
    chartArea_ = new QWidget(this);
    chartArea_->setObjectName(QStringLiteral("fraChart"));
    chartArea_->setAutoFillBackground(true);
    QPalette white = chartArea_->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    chartArea_->setPalette(white);
    view_ = new HistoryPlotView(model, data_, chartArea_);
    QStringList names;
    auto* legend = new QGridLayout;
    constexpr int kPerRow = 5;
    for (size_t k = 0; k < data_.series.size(); ++k) {
        const QString name = SeriesName(data_.series[k]);
        names << name;
        const std::string unit = plot::ShownUnit(data_.series[k].column.header);
        auto* box = new QCheckBox(
            unit.empty() || Computed(data_.series[k]) ? name : name + QStringLiteral(" (") + Q(unit) + QLatin1Char(')'),
            chartArea_);
        box->setObjectName(QStringLiteral("chkSeries(%1)").arg(k));
        box->setChecked(true);
        QPixmap swatch(12, 12);
        swatch.fill(HistoryPlotView::SeriesColour(k));
        box->setIcon(QIcon(swatch));
        const int i = static_cast<int>(k);
        legend->addWidget(box, i / kPerRow, i % kPerRow);
        connect(box, &QCheckBox::toggled, this, [this, k](bool on) { view_->SetShown(k, on); });
        chkSeries.push_back(box);
    }
    view_->SetNames(names);
    auto* area = new QVBoxLayout(chartArea_);
    area->addLayout(legend);
    area->addWidget(view_, 1);

    optTime = new QRadioButton(PlotString(PlotText::TimeAxis), this);
    optTime->setObjectName(QStringLiteral("optTime"));
    optRecord = new QRadioButton(PlotString(PlotText::RecordAxis), this);
    optRecord->setObjectName(QStringLiteral("optRecord"));
    lblNote = new QLabel(this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblCursor = new QLabel(PlotString(PlotText::Help), this);
    lblCursor->setObjectName(QStringLiteral("lblCursor"));
    lblCursor->setMinimumWidth(100);
    lblCursor->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    cmdReset = new QPushButton(PlotString(PlotText::ResetView), this);
    cmdSavePicture = new QPushButton(PlotString(PlotText::SavePicture), this);
    cmdClose = new QPushButton(Q(GetString(55)), this);
    for (QPushButton* b : {cmdReset, cmdSavePicture, cmdClose}) b->setAutoDefault(false);

    // A history whose times do not rise has no time axis: it opens on the
    // record numbers and says why.
    const bool rising = data_.order == plot::TimeOrder::Rising;
    optTime->setEnabled(rising);
    (rising ? optTime : optRecord)->setChecked(true);
    switch (data_.order) {
    case plot::TimeOrder::OneTime: lblNote->setText(PlotString(PlotText::OneTime)); break;
    case plot::TimeOrder::Stopped:
        lblNote->setText(PlotString(PlotText::Stopped)
                             .arg(data_.records[static_cast<size_t>(data_.stoppedFrom)] + 1)
                             .arg(data_.records[static_cast<size_t>(data_.stoppedTo)] + 1));
        break;
    case plot::TimeOrder::SetBack:
        lblNote->setText(PlotString(PlotText::SetBack).arg(data_.records[static_cast<size_t>(data_.setBackRow)] + 1));
        break;
    case plot::TimeOrder::Unreadable: lblNote->setText(PlotString(PlotText::Unreadable)); break;
    case plot::TimeOrder::Rising:
    case plot::TimeOrder::Empty: break;
    }
    lblNote->setVisible(!lblNote->text().isEmpty());
    connect(optTime, &QRadioButton::toggled, this, [this](bool on) { view_->SetTimeAxis(on); });
    connect(view_, &HistoryPlotView::cursorText, lblCursor, &QLabel::setText);
    connect(cmdReset, &QPushButton::clicked, this, [this] {
        view_->ResetView();
        view_->setFocus();
    });
    connect(cmdSavePicture, &QPushButton::clicked, this, [this] { cmdSavePicture_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(optTime);
    buttons->addWidget(optRecord);
    buttons->addSpacing(12);
    buttons->addWidget(cmdReset);
    buttons->addWidget(cmdSavePicture);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chartArea_, 1);
    layout->addWidget(lblCursor);
    layout->addWidget(lblNote);
    layout->addLayout(buttons);
    resize(940, 620);
    view_->setFocus();

    ChoosePictureFile = [this](const QString& folder, const QString& name) {
        QFileDialog dialog(this, PlotString(PlotText::SaveTitle), folder);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(QStringLiteral("png"));
        dialog.setNameFilter(PlotString(PlotText::SaveFilter) + QStringLiteral(" (*.png)"));
        dialog.selectFile(name);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
        return dialog.selectedFiles().constFirst();
    };
    PictureFolder = [] { return platform::DialogFolder(platform::FileKind::HistoryExport); };
    RememberPictureFile = [](const std::string& chosen) {
        platform::RememberDialogFile(platform::FileKind::HistoryExport, chosen);
    };
}

frmHistoryPlot::~frmHistoryPlot() = default;

QString frmHistoryPlot::SeriesName(const plot::Series& s) const {
    switch (s.column.kind) {
    case HistoryColumn::Kind::Pulse: return PlotString(PlotText::PulseChannel).arg(s.column.channel + 1);
    case HistoryColumn::Kind::Analog:
    case HistoryColumn::Kind::Relay: break;
    }
    // The flow programs' computed columns stand beyond the eight channels;
    // their headers name them ("Flow (CFS)").
    if (Computed(s)) return Q(s.column.header);
    return PlotString(PlotText::Channel).arg(s.column.channel + 1);
}

void frmHistoryPlot::SetLoggerName(const QString& name) {
    const QString logger = name.trimmed();
    setWindowTitle(logger.isEmpty() ? PlotString(PlotText::Title)
                                    : PlotString(PlotText::Title) + QStringLiteral(" - ") + logger);
}

QImage frmHistoryPlot::Picture() {
    const QImage chart = chartArea_->grab().toImage();
    const qreal ratio = chart.devicePixelRatio();
    const int width = static_cast<int>(chart.width() / ratio);
    const int chartHeight = static_cast<int>(chart.height() / ratio);
    QFont headingFont = font();
    headingFont.setBold(true);
    const QFontMetrics heading(headingFont), body(font());
    const int margin = body.height() / 2 + 2;
    const QString note = lblNote->text();
    const QRect noteRoom(margin, 0, std::max(width - 2 * margin, 1), 1 << 20);
    const int headingHeight = heading.height() + 2 * margin;
    const int noteHeight =
        note.isEmpty() ? 0 : body.boundingRect(noteRoom, Qt::TextWordWrap | Qt::AlignLeft, note).height() + 2 * margin;
    QImage out(chart.width(), static_cast<int>((chartHeight + headingHeight + noteHeight) * ratio), chart.format());
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::white);
    QPainter p(&out);
    p.setPen(Qt::black);
    p.setFont(headingFont);
    p.drawText(QRect(margin, margin, width - 2 * margin, heading.height()), Qt::AlignLeft | Qt::AlignVCenter,
               heading.elidedText(windowTitle(), Qt::ElideRight, width - 2 * margin));
    p.drawImage(QPoint(0, headingHeight), chart);
    if (!note.isEmpty()) {
        p.setFont(font());
        p.drawText(QRect(margin, headingHeight + chartHeight + margin, width - 2 * margin, noteHeight - 2 * margin),
                   Qt::TextWordWrap | Qt::AlignLeft, note);
    }
    return out;
}

void frmHistoryPlot::cmdSavePicture_Click() {
    lastSaveError_.clear();
    const QString folder = Q(PictureFolder ? PictureFolder() : std::string());
    const QString chosen = ChoosePictureFile ? ChoosePictureFile(folder, QStringLiteral("chart.png")) : QString();
    if (chosen.isEmpty()) return;
    // Only PNG data is written, under a name that says so.
    const std::optional<std::string> path = plot::PngFileName(S(chosen));
    std::string reason;
    if (path) {
        QByteArray bytes;
        {
            platform::WaitCursor busy;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            Picture().save(&buffer, "PNG");
        }
        if (platform::WriteSafeFile(Q(*path), std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                                    &reason) == platform::SafeWrite::Written) {
            // The next dialog opens where this picture went, never where one
            // could not be written.
            if (RememberPictureFile) RememberPictureFile(*path);
            return;
        }
    } else {
        reason = GetString(PlotText::NotPng);
    }
    lastSaveError_ = platform::NotWrittenText(S(PlotString(PlotText::SaveFailed)), path ? *path : S(chosen), reason);
    LocalMsgBox(lastSaveError_, msgbox::kCritical, S(PlotString(PlotText::SaveTitle)));
}
