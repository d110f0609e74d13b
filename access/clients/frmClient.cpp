#include "access/clients/frmClient.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "access/clients/ClientFlow.h"
#include "access/clients/ClientMessages.h"
#include "access/core/ClientCommands.h"
#include "access/core/ClientSettings.h"
#include "logger/MessageBoxRules.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "logger/windows/ControlText.h"
#include "logger/windows/FitText.h"
#include "logger/windows/MakeControls.h"
#include "logger/windows/Twips.h"

namespace multi {

namespace {

using windowparts::Indexed;
using windowparts::Px;
using windowparts::PxRect;
using windowparts::SetTextIfDiffers;

// ---- Window design (twips) ----
constexpr int kButtonTop = 60;
constexpr int kButtonWidth = 580;
constexpr int kButtonHeight = 300;
constexpr int kButtonSpacing = 620;
// The layouts' area starts this far below the mode buttons.
constexpr int kButtonRowMargin = 60;
// A data row's title above its value in the Wide layout.
constexpr int kWideTitleHeight = 250;
// A value of the Wide layout reaches to the next column, not over it: a
// longer value moves the columns beyond it.
constexpr int kWideValueWidth = 1140;
constexpr int kRowHeight = 300;
constexpr int kInfoFrameWidth = 2400;
constexpr int kInfoFrameHeight = 640;
constexpr int kCompactWidth = 2200;
constexpr int kCompactHeight = 250;
constexpr int kHeaderTop = 120;
constexpr int kWideLoggerNameWidth = 4100;
constexpr int kMeterLoggerNameWidth = 4200;
// The bar frames: frame 0 at (60, 1000), the others 1180 to the right.
constexpr int kMeterLeft = 60;
constexpr int kMeterTop = 1000;
constexpr int kMeterWidth = 1120;
constexpr int kMeterHeight = 4300;
// Inside a bar frame.
constexpr int kColumnLeft = 360;
constexpr int kColumnTop = 700;
constexpr int kColumnWidth = 400;
constexpr int kColumnHeight = 2000;
constexpr int kFlowFrameWidth = 3400;
// The four information columns and the pulse and alarm lines of the bar
// layouts.
constexpr int kInfoColumns[4] = {400, 2833, 5167, 7500};

// A layout puts a control at its place with the design's size: what its text
// needs beyond that the fit adds afresh, moving what stands beside it.
void Place(QWidget* w, int left, int top, int width, int height) { w->setGeometry(PxRect(left, top, width, height)); }
int TwipsLeft(const QWidget* w) { return w->x() * 15; }
int TwipsWidth(const QWidget* w) { return w->width() * 15; }

// Where the contents of a frame may start: below its caption (descenders
// included) and its top border line, in the frame's font and style.
int BelowCaption(const QGroupBox* g) {
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.text = g->title().isEmpty() ? QStringLiteral("Xy") : g->title();
    opt.lineWidth = 1;
    opt.midLineWidth = 0;
    opt.textAlignment = g->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect caption = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
    const QRect border = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxFrame, g);
    return std::max(caption.bottom() + 1, border.top() + 2) + 1;
}

// The height of a label that shows `lines` lines of text in its font.
int TextHeight(const QLabel* l, int lines) {
    const QFontMetrics fm(l->font());
    return fm.height() + (lines - 1) * fm.lineSpacing() + 2 * l->margin();
}

} // namespace

// The bar of one column: the window's timer tells it the box last drawn.
class BarColumn : public QFrame {
public:
    BarColumn(QWidget* parent, int originLeft, int originTop)
        : QFrame(parent), originLeft_(originLeft), originTop_(originTop) {
        setFrameShape(QFrame::Box);
    }
    // The bar as the timer drew it (window twips), or none.
    void Draw(const BarBox* bar) {
        shown_ = bar != nullptr;
        if (bar) bar_ = *bar;
        update();
    }
    bool BarShown() const { return shown_; }
    const BarBox& Bar() const { return bar_; }

protected:
    void paintEvent(QPaintEvent* e) override {
        QFrame::paintEvent(e);
        if (!shown_ || bar_.height <= 0) return;
        QPainter p(this);
        const QColor colour((bar_.rgb >> 16) & 0xFF, (bar_.rgb >> 8) & 0xFF, bar_.rgb & 0xFF);
        p.fillRect(QRect(Px(bar_.left - originLeft_), Px(bar_.top - originTop_), Px(bar_.width), Px(bar_.height)),
                   colour);
    }

private:
    int originLeft_;
    int originTop_;
    bool shown_ = false;
    BarBox bar_;
};

frmClient::frmClient(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmClient"));
    BuildWindow();
    Form_Load();
    // Every text keeps room as the readings change it.
    fittext::KeepTextsWhole(this);
}

frmClient::~frmClient() {
    if (Timer1) Timer1->stop();
    Form_Unload();
}

void frmClient::BuildWindow() {
    // The mode buttons stand in rows of their own above the layouts' area
    // (PlaceButtons), so that no layout puts anything over them.
    pctDisplay = new QWidget(this);
    pctDisplay->setObjectName(QStringLiteral("pctDisplay"));
    pctDisplay->setGeometry(0, Px(kButtonTop + kButtonHeight + kButtonRowMargin), 0, 0);
    auto label = [this](QWidget* parent, const QString& name, const QString& caption, const QRect& r) {
        auto* l = new QLabel(caption, parent);
        l->setObjectName(name);
        l->setGeometry(r);
        l->installEventFilter(this);
        return l;
    };
    auto frame = [this](const QString& name, const QString& caption, const QRect& r) {
        auto* f = new QGroupBox(caption, pctDisplay);
        f->setObjectName(name);
        f->setGeometry(r);
        f->installEventFilter(this);
        return f;
    };
    auto button = [this](QPushButton*& b, const char* name, const char* caption, int k) {
        b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(PxRect(kButtonTop + k * kButtonSpacing, kButtonTop, kButtonWidth, kButtonHeight));
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
    };
    button(cmdSmall, "cmdSmall", "Small", 0);
    button(cmdMedium, "cmdMedium", "Medium", 1);
    button(cmdWide, "cmdWide", "Wide", 2);
    button(cmdMeter, "cmdMeter", "Meter", 3);
    button(cmdFlow, "cmdFlow", "Flow", 4);
    for (QPushButton* b : {cmdSmall, cmdMedium, cmdWide, cmdMeter}) b->installEventFilter(this);
    connect(cmdSmall, &QPushButton::clicked, this, &frmClient::cmdSmall_Click);
    connect(cmdMedium, &QPushButton::clicked, this, &frmClient::cmdMedium_Click);
    connect(cmdWide, &QPushButton::clicked, this, &frmClient::cmdWide_Click);
    connect(cmdMeter, &QPushButton::clicked, this, &frmClient::cmdMeter_Click);
    connect(cmdFlow, &QPushButton::clicked, this, &frmClient::cmdFlow_Click);

    // The data rows: titles and values.
    for (int i = 0; i < 10; ++i) {
        const QString title = i < 8 ? QStringLiteral("Channel %1").arg(i + 1) : QStringLiteral("Pulse Chan %1").arg(i - 7);
        lblData[size_t(i)] = label(pctDisplay, Indexed("lblData", i), title, PxRect(120, 525, 1040, kRowHeight));
        lblData2[size_t(i)] = label(pctDisplay, Indexed("lblData2", i), QString(), PxRect(1200, 480, 1935, kRowHeight));
    }

    // The information frames, each with its value label.
    auto info = [&](QGroupBox*& f, QLabel*& value, const char* name, const char* caption, const char* valueName) {
        f = frame(QString::fromLatin1(name), QString::fromLatin1(caption),
                  PxRect(0, 0, kInfoFrameWidth, kInfoFrameHeight));
        value = label(f, QString::fromLatin1(valueName), QString(), PxRect(120, 260, kInfoFrameWidth - 240, kRowHeight));
    };
    info(fraLoggerName, lblLoggerName, "fraLoggerName", "Logger Name", "lblLoggerName");
    info(fraLoggerTime, lblLoggerTime, "fraLoggerTime", "Logger Time", "lblLoggerTime");
    info(fraSampleInterval, lblSampleInterval, "fraSampleInterval", "Sample Interval", "lblSampleInterval");
    info(fraWarmupTime, lblWarmup, "fraWarmupTime", "Warmup Time", "lblWarmup");
    info(fraLoggingState, lblLoggingState, "fraLoggingState", "Logging State", "lblLoggingState");
    info(fraRecords, lblRecords, "fraRecords", "Records", "lblRecords");
    info(fraAlarm1, lblAlarm[0], "fraAlarm1", "Alarm 1", "lblAlarm(0)");
    info(fraAlarm2, lblAlarm[1], "fraAlarm2", "Alarm 2", "lblAlarm(1)");

    // The compact information of the Wide and bar layouts.
    auto compact = [&](const QString& name, const QString& caption) {
        return label(pctDisplay, name, caption, PxRect(0, 0, kCompactWidth, kCompactHeight));
    };
    lblLoggerName2 = compact(QStringLiteral("lblLoggerName2"), QString());
    lblRecords2 = compact(QStringLiteral("lblRecords2"), QString());
    lblLoggerTime3 = compact(QStringLiteral("lblLoggerTime3"), QStringLiteral("Logger Time"));
    lblLoggerTime2 = compact(QStringLiteral("lblLoggerTime2"), QString());
    lblSampleInterval3 = compact(QStringLiteral("lblSampleInterval3"), QStringLiteral("Sample Interval"));
    lblSampleInterval2 = compact(QStringLiteral("lblSampleInterval2"), QString());
    lblWarmup3 = compact(QStringLiteral("lblWarmup3"), QStringLiteral("Warmup Time"));
    lblWarmup2 = compact(QStringLiteral("lblWarmup2"), QString());
    lblLoggingState3 = compact(QStringLiteral("lblLoggingState3"), QStringLiteral("Logging State"));
    lblLoggingState2 = compact(QStringLiteral("lblLoggingState2"), QString());
    for (int k = 0; k < 2; ++k) {
        // The captions of the window's design.
        lblPulse3[size_t(k)] = compact(Indexed("lblPulse3", k), QStringLiteral("Pusle Chan %1").arg(k + 1));
        lblPulse2[size_t(k)] = compact(Indexed("lblPulse2", k), QString());
        lblAlarm3[size_t(k)] = compact(Indexed("lblAlarm3", k), QStringLiteral("Alarm %1").arg(k + 1));
        lblAlarm2[size_t(k)] = compact(Indexed("lblAlarm2", k), QString());
    }
    QFont bold = font();
    bold.setBold(true);
    lblLoggerName2->setFont(bold);

    // The bar frames (Form_Load places and fills them).
    for (int i = 0; i < 8; ++i) {
        const size_t k = size_t(i);
        const int left = kMeterLeft + i * kMeterSpacing;
        fraMeter[k] = frame(Indexed("fraMeter", i), QString::number(i + 1),
                            PxRect(left, kMeterTop, kMeterWidth, kMeterHeight));
        QGroupBox* f = fraMeter[k];
        auto inner = [&](const char* name, int top, int height) {
            QLabel* l = label(f, Indexed(name, i), QString(), PxRect(60, top, kMeterWidth - 120, height));
            l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            return l;
        };
        lblUnits[k] = inner("lblUnits", 200, 240);
        lblMax[k] = inner("lblMax", 440, 240);
        lblMin[k] = inner("lblMin", kColumnTop + kColumnHeight + 20, 240);
        lblValue[k] = inner("lblValue", kColumnTop + kColumnHeight + 300, 260);
        lblHistory[k] = inner("lblHistory", kColumnTop + kColumnHeight + 580, 760);
        for (QLabel* l : {lblMin[k], lblMax[k], lblUnits[k], lblHistory[k]}) l->setWordWrap(true);
        lblValue[k]->setFont(bold);
        fraColumn[k] = new BarColumn(f, left + kColumnLeft, kMeterTop + kColumnTop);
        fraColumn[k]->setObjectName(Indexed("fraColumn", i));
        fraColumn[k]->setGeometry(PxRect(kColumnLeft, kColumnTop, kColumnWidth, kColumnHeight));
        fraColumn[k]->installEventFilter(this);
    }

    // The flow-mode frame, in front of bar frames 5 to 7 in the Flow layout.
    fraFlowMode = new QGroupBox(QStringLiteral("Flow Calculation"), pctDisplay);
    fraFlowMode->setObjectName(QStringLiteral("fraFlowMode"));
    fraFlowMode->setGeometry(PxRect(0, kMeterTop, kFlowFrameWidth, kMeterHeight));
    fraFlowMode->hide();
    auto flowPair = [&](QLabel*& caption, QLabel*& value, const char* captionName, const char* valueName,
                        const char* text, int row) {
        const int top = 300 + row * 520;
        caption = new QLabel(QString::fromLatin1(text), fraFlowMode);
        caption->setObjectName(QString::fromLatin1(captionName));
        caption->setGeometry(PxRect(120, top, 1400, kRowHeight));
        value = new QLabel(fraFlowMode);
        value->setObjectName(QString::fromLatin1(valueName));
        value->setGeometry(PxRect(1520, top, kFlowFrameWidth - 1640, kRowHeight));
    };
    flowPair(lblFlowMode2, lblFlowMode, "lblFlowMode2", "lblFlowMode", "Flow Mode:", 0);
    flowPair(lblFWT, lblFWT2, "lblFWT", "lblFWT2", "", 1);
    flowPair(lblOffset, lblOffset2, "lblOffset", "lblOffset2", "Level Offset:", 2);
    flowPair(lblPipeDiameter, lblPipeDiameter2, "lblPipeDiameter", "lblPipeDiameter2", "Pipe Diameter:", 3);
    flowPair(lblSlope, lblSlope2, "lblSlope", "lblSlope2", "Slope:", 4);
    flowPair(lblRoughness, lblRoughness2, "lblRoughness", "lblRoughness2", "Roughness:", 5);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &frmClient::Timer1_Timer);
}

void frmClient::Form_Load() {
    // Column 0 hidden at its place; where the bars lie.
    fraMeter[0]->hide();
    bars_.meterTop = kMeterTop;
    bars_.barTop = kColumnTop + 120;
    bars_.barHeight = kColumnHeight - 160;
    bars_.barLeft = kColumnLeft + kMeterLeft + 40;
    bars_.barWidth = kColumnWidth - 85;
    // Every bar frame hidden with its labels; the bars themselves shown.
    for (size_t i = 0; i < 8; ++i) {
        fraMeter[i]->hide();
        for (QLabel* l : {lblMin[i], lblMax[i], lblValue[i], lblHistory[i], lblUnits[i]}) l->hide();
        fraColumn[i]->show();
    }
    view_ = NewClientView();
    ApplyView();
    Mode = kModeMedium;
    ArrangeDisplay();
    Timer1->start();
}

void frmClient::Form_Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    ClientWindowUnloaded(*this);
}

void frmClient::closeEvent(QCloseEvent* e) {
    Timer1->stop();
    Form_Unload();
    e->accept();
}

bool frmClient::Minimized() const {
    const QWidget* w = window();
    if (auto* sub = qobject_cast<const QMdiSubWindow*>(parentWidget())) w = sub;
    return w->isMinimized();
}

void frmClient::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Another size than the mode's is undone.
    if (!arranging_ && !Minimized()) ArrangeDisplay();
}

// ---- The public procedures ----

void frmClient::ResetDisplay() {
    multi::ResetDisplay(view_);
    ApplyView();
}

bool frmClient::GetStatus() {
    const bool ok = ReadLoggerStatus(record_);
    ShowStatus(view_, record_);
    ApplyView();
    return ok;
}

long frmClient::NumSamples() { return record_.RecordCount; }

void frmClient::ClientSetSharedState() { CopyRecordToSettings(record_); }

void frmClient::ClientGetSharedState() { CopySettingsToRecord(record_); }

void frmClient::ClientSetNumChannels() {
    ::NumAnalogChannels = record_.NumAnalogChannels;
    ::NumDigitalChannels = record_.NumDigitalChannels;
}

bool frmClient::GetTime() {
    const bool ok = ReadLoggerClock(record_);
    ShowTime(view_, record_);
    ApplyView();
    return ok;
}

bool frmClient::ResetPulseAccs() { return ResetPulseAccumulators(); }

bool frmClient::GetSettings() {
    SettingsValid = false;
    if (!ReadSettings(record_)) return false;
    ShowSettings(view_, record_);
    ApplyView();
    const flow::DeviceProblem problem = ValidateFlowDevice(record_);
    if (problem != flow::DeviceProblem::None) {
        const flow::DeviceProblemMessage m = flow::DeviceProblemText(problem, record_.Flow, record_.Device.TableFile);
        ClientMessage(m.text, m.Style(), m.title);
    }
    CalculateFlowVelPrecision();
    SettingsValid = true;
    ArrangeDisplay();
    CheckFlowMode();
    return true;
}

void frmClient::SetDP() {
    PushSample(record_, gCurrentSample);
    ShowDataPoints();
}

double frmClient::CalculateFlow(double level, double& velocity) { return multi::CalculateFlow(record_, level, velocity); }

std::string frmClient::Caption() const { return windowTitle().toStdString(); }

void frmClient::SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

std::string frmClient::LoggerTimeText() const { return view_.lblLoggerTime; }

void frmClient::CalculateFlowVelPrecision() { multi::CalculateFlowVelPrecision(record_); }

void frmClient::UpdateFlowModeDisplay() {
    multi::UpdateFlowModeDisplay(view_, record_, SettingsValid, Mode);
    ApplyView();
}

// ---- Display ----

void frmClient::ShowDataPoints() {
    multi::ShowDataPoints(view_, record_, SettingsValid, Mode);
    ApplyView();
}

void frmClient::CheckFlowMode() {
    if (Mode != kModeFlow) return;
    const std::optional<FlowModeMessage> problem = FlowModeProblem(record_);
    if (!problem) return;
    ClientMessage(problem->text, msgbox::kExclamation, problem->title);
    Mode = kModeMeter;
    ArrangeDisplay();
    for (QGroupBox* f : fraMeter) f->repaint();
}

void frmClient::SetMode(int mode) {
    Mode = mode;
    ArrangeDisplay();
}

void frmClient::cmdSmall_Click() { SetMode(kModeSmall); }
void frmClient::cmdMedium_Click() { SetMode(kModeMedium); }
void frmClient::cmdWide_Click() { SetMode(kModeWide); }
void frmClient::cmdMeter_Click() { SetMode(kModeMeter); }

void frmClient::cmdFlow_Click() {
    SetMode(kModeFlow);
    if (SettingsValid) CheckFlowMode();
}

std::array<QPushButton*, 5> frmClient::ModeButtons() const { return {cmdSmall, cmdMedium, cmdWide, cmdMeter, cmdFlow}; }

QRect frmClient::ButtonRows() const {
    QRect rows;
    for (const QPushButton* b : ModeButtons()) rows |= b->geometry();
    return rows;
}

int frmClient::ButtonRowHeight() const { return ButtonRows().bottom() + 1 + Px(kButtonRowMargin); }

void frmClient::PlaceButtons(int width) {
    // Each button as wide as its text asks, side by side, a new row where
    // the next would pass the layout's width.
    const int margin = Px(kButtonTop);
    const int gap = Px(kButtonSpacing - kButtonWidth);
    int x = margin, y = margin, rowHeight = 0;
    for (QPushButton* b : ModeButtons()) {
        b->resize(b->size().expandedTo(fittext::NeededSize(b)));
        if (x > margin && x + b->width() + margin > width) {
            x = margin;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        b->move(x, y);
        x += b->width() + gap;
        rowHeight = std::max(rowHeight, b->height());
    }
}

QSize frmClient::ResizeForMode() {
    // The mode's size is that of the layouts' area with the window's frame;
    // the rows of buttons are added above it, within its width.
    const TwipSize twips = ModeSize(Mode);
    const QSize mode(Px(twips.width), Px(twips.height));
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    QWidget* outer = sub ? static_cast<QWidget*>(sub) : (isWindow() ? this : nullptr);
    const QSize frame = outer ? outer->size() - size() : QSize(0, 0);
    const QSize area = (mode - frame).expandedTo(QSize(0, 0));
    PlaceButtons(area.width());
    const int right = ButtonRows().right() + 1 + Px(kButtonTop);
    const QSize px(std::max(mode.width(), right + frame.width()), mode.height() + ButtonRowHeight());
    if (outer && outer->size() != px) outer->resize(px);
    return area;
}

void frmClient::ArrangeDisplay() {
    if (arranging_) return;
    arranging_ = true;
    multi::UpdateFlowModeDisplay(view_, record_, SettingsValid, Mode);
    // Each mode starts from its own size; what its texts need is added below.
    setMinimumSize(0, 0);
    const QSize area = ResizeForMode();
    // The layouts' area under the buttons, of the mode's size.
    pctDisplay->setMinimumSize(0, 0);
    pctDisplay->setGeometry(QRect(QPoint(0, ButtonRowHeight()), area));

    QWidget* infoFrames[] = {fraRecords,    fraLoggerTime,     fraAlarm1,     fraAlarm2,
                             fraLoggerName, fraSampleInterval, fraWarmupTime, fraLoggingState};
    auto show = [](std::initializer_list<QWidget*> ws, bool on) {
        for (QWidget* w : ws) w->setVisible(on);
    };
    auto barLines = [&](bool on) {
        for (size_t k = 0; k < 2; ++k) show({lblAlarm3[k], lblPulse3[k], lblAlarm2[k], lblPulse2[k]}, on);
    };

    if (Mode == kModeSmall || Mode == kModeMedium || Mode == kModeWide) {
        for (QGroupBox* f : fraMeter) f->hide();
        const bool wide = Mode == kModeWide;
        for (int i = 0; i < 10; ++i) {
            const size_t k = size_t(i);
            if (wide) {
                const int extra = i < 8 ? 0 : 240;
                Place(lblData[k], 1200 * i + 160 + extra, 450, 1040, kWideTitleHeight);
                Place(lblData2[k], 1200 * i + 60 + extra, 700, kWideValueWidth, kRowHeight);
            } else if (i < 8) {
                Place(lblData[k], 120, 525 + 360 * i, 1040, kRowHeight);
                Place(lblData2[k], 1200, 480 + 360 * i, 1935, kRowHeight);
            } else {
                Place(lblData[k], 0, 3525 + 360 * (i - 8), 1040, kRowHeight);
                Place(lblData2[k], 1200, 3480 + 360 * (i - 8), 1935, kRowHeight);
            }
            show({lblData[k], lblData2[k]}, true);
        }
        barLines(false);
        if (wide) {
            show({lblRecords2, lblLoggerTime2, lblLoggerName2}, true);
            show({lblLoggerTime3, lblSampleInterval2, lblSampleInterval3, lblWarmup2, lblWarmup3, lblLoggingState2,
                  lblLoggingState3},
                 false);
            for (QWidget* f : infoFrames) f->hide();
            Place(lblLoggerName2, 3200, kHeaderTop, kWideLoggerNameWidth, kCompactHeight);
            Place(lblLoggerTime2, TwipsLeft(lblLoggerName2) + TwipsWidth(lblLoggerName2) + 440, kHeaderTop, kCompactWidth,
                  kCompactHeight);
            Place(lblRecords2, TwipsLeft(lblLoggerTime2) + TwipsWidth(lblLoggerTime2) + 440, kHeaderTop, kCompactWidth,
                  kCompactHeight);
        } else {
            show({lblRecords2, lblLoggerTime2, lblLoggerTime3, lblLoggerName2, lblSampleInterval2, lblSampleInterval3,
                  lblWarmup2, lblWarmup3, lblLoggingState2, lblLoggingState3},
                 false);
            const int places[8][2] = {{480, 4320},  {480, 5040},  {3240, 4320}, {3240, 5040},
                                      {3240, 480},  {3240, 1800}, {3240, 2640}, {3240, 3480}};
            for (size_t f = 0; f < 8; ++f) {
                Place(infoFrames[f], places[f][0], places[f][1], kInfoFrameWidth, kInfoFrameHeight);
                infoFrames[f]->show();
            }
            PlaceInfoFrameValues();
        }
    } else {
        const bool flowMode = Mode == kModeFlow;
        for (int i = 0; i < 8; ++i) {
            Place(fraMeter[size_t(i)], kMeterLeft + i * kMeterSpacing, kMeterTop, kMeterWidth, kMeterHeight);
            fraMeter[size_t(i)]->setVisible(!flowMode || i < 5);
            fraMeter[size_t(i)]->setTitle(QString::fromStdString(MeterCaption(Mode, i)));
        }
        for (size_t k = 0; k < 10; ++k) show({lblData[k], lblData2[k]}, false);
        show({lblRecords2, lblLoggerTime2, lblLoggerTime3, lblLoggerName2, lblWarmup2, lblWarmup3, lblLoggingState2,
              lblLoggingState3, lblSampleInterval2, lblSampleInterval3},
             true);
        for (QWidget* f : infoFrames) f->hide();
        barLines(true);
        Place(lblLoggerName2, 3200, kHeaderTop, kMeterLoggerNameWidth, kCompactHeight);
        Place(lblRecords2, 7500, kHeaderTop, kCompactWidth, kCompactHeight);
        const std::pair<QLabel*, QLabel*> columns[4] = {{lblLoggerTime3, lblLoggerTime2},
                                                         {lblSampleInterval3, lblSampleInterval2},
                                                         {lblWarmup3, lblWarmup2},
                                                         {lblLoggingState3, lblLoggingState2}};
        for (int c = 0; c < 4; ++c) {
            Place(columns[c].first, kInfoColumns[c], 450, kCompactWidth, kCompactHeight);
            Place(columns[c].second, kInfoColumns[c], 700, kCompactWidth, kCompactHeight);
        }
        PlaceColumnContents();
        // The pulse and alarm lines follow the bar frames' bottom edge (the
        // fit moves them down where texts make the frames taller).
        const int y = kMeterTop + kMeterHeight + 100 + 15 * (fraMeter[0]->height() - Px(kMeterHeight));
        QLabel* titles[4] = {lblPulse3[0], lblPulse3[1], lblAlarm3[0], lblAlarm3[1]};
        QLabel* values[4] = {lblPulse2[0], lblPulse2[1], lblAlarm2[0], lblAlarm2[1]};
        for (int c = 0; c < 4; ++c) {
            Place(titles[c], kInfoColumns[c], y, kCompactWidth, kCompactHeight);
            Place(values[c], kInfoColumns[c], y + 250, kCompactWidth, kCompactHeight);
        }
        if (flowMode) {
            fraFlowMode->setGeometry(fraMeter[5]->x() + Px(50), fraMeter[0]->y(), Px(kFlowFrameWidth),
                                     fraMeter[0]->height());
            PlaceFlowFrameContents();
            fraFlowMode->raise();
        }
        for (size_t i = 0; i < 8; ++i)
            show({lblValue[i], lblHistory[i], lblUnits[i], lblMax[i], lblMin[i], fraColumn[i]}, !flowMode || i < 5);
        ArrangeColumns(view_, record_, SettingsValid, Mode);
        if (flowMode) multi::ShowDataPoints(view_, record_, SettingsValid, Mode);
    }
    ApplyView();
    // The mode's places and sizes are the least: texts that need more get it,
    // and the window grows to show them.
    fittext::FitTexts(this);
    // The fit's least size is not kept: another size than the mode's (the
    // operator's drag) still reaches resizeEvent and is undone there.
    setMinimumSize(0, 0);
    pctDisplay->setMinimumSize(0, 0);
    arranging_ = false;
}

void frmClient::PlaceColumnContents() {
    // Every column alike, whether it holds data or not: each label as tall
    // as a line of its text in its font, the units and the top value below
    // the frame's caption and its top border, then the bar, the bottom
    // value, the newest value and the three older ones; the frame holds
    // them all. Where the design leaves more room, the design holds.
    int top = Px(200);
    for (const QGroupBox* f : fraMeter) top = std::max(top, BelowCaption(f));
    const int left = Px(60);
    const int width = Px(kMeterWidth - 120);
    for (size_t k = 0; k < 8; ++k) {
        auto stack = [&](QWidget* w, int y, int height) {
            w->setGeometry(left, y, width, height);
            return y + height;
        };
        int y = stack(lblUnits[k], top, std::max(Px(240), TextHeight(lblUnits[k], 1)));
        y = stack(lblMax[k], y, std::max(Px(240), TextHeight(lblMax[k], 1)));
        const int columnTop = std::max(Px(kColumnTop), y + Px(20));
        fraColumn[k]->setGeometry(Px(kColumnLeft), columnTop, Px(kColumnWidth), Px(kColumnHeight));
        y = columnTop + Px(kColumnHeight) + Px(20);
        y = stack(lblMin[k], y, std::max(Px(240), TextHeight(lblMin[k], 1)));
        y = stack(lblValue[k], y + Px(40), std::max(Px(260), TextHeight(lblValue[k], 1)));
        y = stack(lblHistory[k], y + Px(20), std::max(Px(760), TextHeight(lblHistory[k], 3)));
        fraMeter[k]->resize(fraMeter[k]->width(), std::max(Px(kMeterHeight), y + Px(260)));
    }
}

void frmClient::PlaceFlowFrameContents() {
    // The rows of the flow frame start below its caption.
    const int top = std::max(Px(300), BelowCaption(fraFlowMode));
    const std::pair<QLabel*, QLabel*> rows[] = {{lblFlowMode2, lblFlowMode}, {lblFWT, lblFWT2},
                                                 {lblOffset, lblOffset2},     {lblPipeDiameter, lblPipeDiameter2},
                                                 {lblSlope, lblSlope2},       {lblRoughness, lblRoughness2}};
    int y = top;
    for (const auto& [caption, value] : rows) {
        const int height = std::max(Px(kRowHeight), TextHeight(caption, 1));
        caption->setGeometry(Px(120), y, Px(1400), height);
        value->setGeometry(Px(1520), y, Px(kFlowFrameWidth - 1640), height);
        y += std::max(Px(520), height + Px(60));
    }
}

void frmClient::PlaceInfoFrameValues() {
    // The value of each information frame below the frame's caption.
    const std::pair<QGroupBox*, QLabel*> frames[] = {
        {fraLoggerName, lblLoggerName},     {fraLoggerTime, lblLoggerTime}, {fraSampleInterval, lblSampleInterval},
        {fraWarmupTime, lblWarmup},         {fraLoggingState, lblLoggingState}, {fraRecords, lblRecords},
        {fraAlarm1, lblAlarm[0]},           {fraAlarm2, lblAlarm[1]}};
    for (const auto& [frame, value] : frames)
        value->setGeometry(Px(120), std::max(Px(260), BelowCaption(frame)), Px(kInfoFrameWidth - 240),
                           std::max(Px(kRowHeight), TextHeight(value, 1)));
}

void frmClient::ApplyView() {
    const ClientView& v = view_;
    for (size_t i = 0; i < 10; ++i) SetTextIfDiffers(lblData2[i], v.lblData2[i]);
    for (size_t i = 0; i < 8; ++i) {
        SetTextIfDiffers(lblValue[i], v.lblValue[i]);
        SetTextIfDiffers(lblHistory[i], v.lblHistory[i]);
        SetTextIfDiffers(lblMax[i], v.lblMax[i]);
        SetTextIfDiffers(lblMin[i], v.lblMin[i]);
        SetTextIfDiffers(lblUnits[i], v.lblUnits[i]);
    }
    for (size_t k = 0; k < 2; ++k) {
        SetTextIfDiffers(lblPulse2[k], v.lblPulse2[k]);
        SetTextIfDiffers(lblAlarm[k], v.lblAlarm[k]);
        SetTextIfDiffers(lblAlarm2[k], v.lblAlarm2[k]);
        lblAlarm[k]->setEnabled(v.AlarmEnabled[k]);
        lblAlarm2[k]->setEnabled(v.AlarmEnabled[k]);
    }
    const std::pair<QLabel*, const std::string*> info[] = {
        {lblRecords, &v.lblRecords},           {lblRecords2, &v.lblRecords2},
        {lblLoggerTime, &v.lblLoggerTime},     {lblLoggerTime2, &v.lblLoggerTime2},
        {lblLoggerName, &v.lblLoggerName},     {lblLoggerName2, &v.lblLoggerName2},
        {lblSampleInterval, &v.lblSampleInterval}, {lblSampleInterval2, &v.lblSampleInterval2},
        {lblWarmup, &v.lblWarmup},             {lblWarmup2, &v.lblWarmup2},
        {lblLoggingState, &v.lblLoggingState}, {lblLoggingState2, &v.lblLoggingState2}};
    for (const auto& [l, s] : info) SetTextIfDiffers(l, *s);

    // The flow-mode frame.
    const flow::FlowModeFrame& f = v.FlowFrame;
    fraFlowMode->setVisible(v.FlowFrameVisible);
    SetTextIfDiffers(lblFlowMode, f.mode);
    SetTextIfDiffers(lblFWT, f.deviceCaption);
    SetTextIfDiffers(lblFWT2, f.deviceName);
    SetTextIfDiffers(lblOffset2, f.offset);
    SetTextIfDiffers(lblPipeDiameter2, f.pipeDiameter);
    SetTextIfDiffers(lblSlope2, f.slope);
    SetTextIfDiffers(lblRoughness2, f.roughness);
    for (QLabel* l : {lblFlowMode, lblFlowMode2}) l->setVisible(f.modeShown);
    for (QLabel* l : {lblFWT, lblFWT2}) l->setVisible(f.deviceShown);
    for (QLabel* l : {lblOffset, lblOffset2}) l->setVisible(f.offsetShown);
    for (QLabel* l : {lblPipeDiameter, lblPipeDiameter2, lblSlope, lblSlope2, lblRoughness, lblRoughness2})
        l->setVisible(f.pipeShown);
}

void frmClient::Timer1_Timer() {
    const std::vector<BarBox> boxes = BarTick(view_, bars_, Mode, SettingsValid);
    std::array<int, 8> state{}; // 0 untouched, 1 cleared, 2 drawn
    std::array<const BarBox*, 8> bar{};
    for (const BarBox& b : boxes) {
        const size_t c = size_t(b.column);
        if (b.background) {
            if (state[c] == 0) state[c] = 1;
        } else {
            state[c] = 2;
            bar[c] = &b;
        }
    }
    for (size_t c = 0; c < 8; ++c)
        if (state[c] != 0) fraColumn[c]->Draw(bar[c]);
}

// ---- Activation and the client menu ----

bool frmClient::MakeActive() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
        else sub->setFocus(Qt::OtherFocusReason);
    } else {
        activateWindow();
        setFocus(Qt::OtherFocusReason);
    }
    // Pending events may close this window meanwhile: then it is not made active.
    const QPointer<frmClient> self(this);
    for (int pass = 0; pass < 32; ++pass) {
        QCoreApplication::processEvents();
        if (!self || unloaded_) return false;
        int active = 0;
        for (ClientWindow* w : gClientWindows)
            if (w && w->Active) ++active;
        if (active == 1 && Active) return true;
    }
    return false;
}

void frmClient::ShowClientMenu() {
    if (!MakeActive()) return;
    ShowClientPopupMenu();
}

void frmClient::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) ShowClientMenu();
    QWidget::mouseReleaseEvent(e);
}

bool frmClient::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        ShowClientMenu();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

ClientWindow* NewClientWindow() { return new frmClient(); }

} // namespace multi
