// The client window offscreen against the radio emulator with two emulated
// loggers: two windows read their own loggers' settings into their own
// records; the layouts, the bars, the flow fall-back, the copies into the
// shared settings, samples, failures and closing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <tuple>
#include <vector>

#include "access/clients/ClientFlow.h"
#include "access/clients/tests/ClientFixture.h"
#include "logger/windows/CMessage.h"
#include "logger/windows/Twips.h"
#include "tests/support/TextRoom.h"

namespace client_window_test {

using namespace multi;
using namespace clienttest;

namespace {

using windowparts::Px;

class ClientWindowTest : public ClientFixture {};

TEST_F(ClientWindowTest, ANewWindowIsBlankInTheMediumLayout) {
    frmClient* w = Open(1);
    EXPECT_EQ(gClientWindowCount, 1);
    EXPECT_EQ(w->Mode, kModeMedium);
    EXPECT_FALSE(w->SettingsValid);
    EXPECT_EQ(w->Caption(), "North");
    QWidget* sub = w->parentWidget();
    // The layout's size is the least: a text that needs more (in the font in
    // use) widens the window. The row of mode buttons stands above it.
    EXPECT_GE(sub->width(), Px(5830));
    EXPECT_EQ(sub->height(), Px(6240) + w->pctDisplay->y());
    const int arranged = sub->width();
    EXPECT_TRUE(w->lblData2[0]->isVisible());
    EXPECT_TRUE(w->fraRecords->isVisible());
    EXPECT_FALSE(w->fraMeter[0]->isVisible());
    EXPECT_EQ(w->lblData2[0]->text(), "");
    EXPECT_EQ(w->lblMax[0]->text(), ""); // ResetDisplay emptied the "0.000"

    // Another size is undone; the Meter layout before any settings draws nothing.
    sub->resize(200, 200);
    EXPECT_EQ(sub->width(), arranged);
    EXPECT_EQ(sub->height(), Px(6240) + w->pctDisplay->y());
    w->cmdMeter->click();
    EXPECT_EQ(w->Mode, kModeMeter);
    // The layout's width is the least: a text that needs more (in the font in
    // use) widens the window.
    EXPECT_GE(sub->width(), Px(9615));
    EXPECT_TRUE(w->fraMeter[7]->isVisible());
    EXPECT_FALSE(w->lblData2[0]->isVisible());
    w->Timer1_Timer();
    for (const ClientMeterColumn& m : w->View().MeterColumns) EXPECT_EQ(m.DrawnTop, 0);

    // The Flow button before any settings: the Flow layout, no message.
    MessageBoxScript script;
    w->cmdFlow->click();
    EXPECT_EQ(w->Mode, kModeFlow);
    EXPECT_TRUE(script.Asked().empty());
    EXPECT_TRUE(w->fraFlowMode->isVisible());
    EXPECT_FALSE(w->lblFlowMode->isVisible());
    EXPECT_FALSE(w->fraMeter[5]->isVisible());
    EXPECT_EQ(w->fraMeter[3]->title(), "Flow");
}

TEST_F(ClientWindowTest, TwoWindowsReadTheirOwnLoggers) {
    // The module-level settings belong to whatever else runs: untouched.
    LoggerName = "Module";
    flow::gFlowSettings.FlowMode = flow::kTable;
    frmClient* north = Open(1);
    frmClient* south = Open(2);
    EXPECT_EQ(gClientWindowCount, 2);
    ASSERT_TRUE(ReadSettingsOf(*north));
    ASSERT_TRUE(ReadSettingsOf(*south));
    EXPECT_TRUE(north->SettingsValid);
    EXPECT_TRUE(south->SettingsValid);
    EXPECT_EQ(LoggerName, "Module");
    EXPECT_EQ(flow::gFlowSettings.FlowMode, flow::kTable);

    EXPECT_EQ(north->Record().LoggerName, "North Weir");
    EXPECT_EQ(north->Record().NumAnalogChannels, 3);
    EXPECT_EQ(north->Record().Flow.FlowMode, flow::kManning);
    EXPECT_EQ(south->Record().LoggerName, "South Pipe");
    EXPECT_EQ(south->Record().NumAnalogChannels, 2);
    EXPECT_EQ(south->Record().Flow.FlowMode, flow::kNoFlow);
    EXPECT_EQ(north->lblLoggerName->text(), "North Weir");
    EXPECT_EQ(south->lblLoggerName->text(), "South Pipe");
    EXPECT_EQ(north->lblSampleInterval->text(), "15 minutes");
    EXPECT_EQ(south->lblSampleInterval->text(), "1 hour");
    EXPECT_EQ(north->lblAlarm[0]->text(), "1:00:00 PM");
    EXPECT_TRUE(north->lblAlarm[0]->isEnabled());
    EXPECT_FALSE(north->lblAlarm[1]->isEnabled());
    EXPECT_EQ(north->lblWarmup->text(), "3 sec");
    EXPECT_EQ(north->lblLoggingState->text(), "Logging");
    EXPECT_EQ(north->lblLoggerTime->text().size(), 17);

    // Each window computes flow from its own record: the same level gives
    // another flow once the other logger's pipe is another.
    double v1 = 0, v2 = 0;
    const double f1 = north->CalculateFlow(5, v1);
    EXPECT_GT(f1, 0);
    EXPECT_DOUBLE_EQ(f1, CalculateFlow(north->Record(), 5, v2));
    south->Record().Flow = north->Record().Flow;
    south->Record().EngUnits[0] = "Feet";
    south->Record().Flow.ManningsD = 2;
    EXPECT_GT(south->CalculateFlow(5, v2), f1);
    EXPECT_DOUBLE_EQ(north->CalculateFlow(5, v2), f1);

    // The shared state: whichever window copied last owns it; no record changes.
    north->ClientSetSharedState();
    EXPECT_EQ(LoggerName, "North Weir");
    EXPECT_EQ(NumAnalogChannels, 3);
    south->ClientSetSharedState();
    EXPECT_EQ(LoggerName, "South Pipe");
    EXPECT_EQ(NumAnalogChannels, 2);
    EXPECT_DOUBLE_EQ(flow::ManningsD, 2);
    EXPECT_EQ(north->Record().LoggerName, "North Weir");
    EXPECT_DOUBLE_EQ(north->Record().Flow.ManningsD, 1);
}

TEST_F(ClientWindowTest, SamplesStatusAndClock) {
    frmClient* w = Open(1);
    ASSERT_TRUE(ReadSettingsOf(*w));
    gCurrentSample = DataPoint{};
    gCurrentSample.TimeText = "06/01/24 10:00:00";
    gCurrentSample.Value = {500, 32768, 62384, -1, -1, -1, -1, -1, 7, -1};
    w->SetDP();
    EXPECT_EQ(w->lblData2[0]->text(), "5.00 Feet");
    EXPECT_EQ(w->lblData2[1]->text(), "50.00 %");
    EXPECT_EQ(w->lblData2[2]->text(), "24.00 Volts");
    EXPECT_EQ(w->lblData2[8]->text(), "7 Pulses");
    EXPECT_EQ(w->lblLoggerTime->text(), "06/01/24 10:00:00");
    EXPECT_EQ(w->LoggerTimeText(), "06/01/24 10:00:00");
    // A missing sample is pushed like any other.
    gCurrentSample = DataPoint{};
    w->SetDP();
    EXPECT_EQ(w->lblData2[0]->text(), "No sample");
    EXPECT_EQ(w->Record().SampleCount, 2);

    Logger(0).SetStatusWord(0x0000);
    ASSERT_TRUE(w->GetStatus());
    EXPECT_EQ(w->lblLoggingState->text(), "Not Logging");
    EXPECT_EQ(w->lblRecords2->text(), "0 Records");
    EXPECT_EQ(w->NumSamples(), 0);

    // A failed clock read still shows what the read left.
    LoggerFault(0, "noack@00*");
    EXPECT_FALSE(w->GetTime());
    EXPECT_EQ(w->lblLoggerTime->text(), QString::fromLatin1(kClockFailureText));

    w->ClientSetNumChannels();
    EXPECT_EQ(NumAnalogChannels, 3);
    EXPECT_EQ(NumDigitalChannels, 1);
}

TEST_F(ClientWindowTest, ASilentLoggerChangesNothing) {
    frmClient* w = Open(1);
    ASSERT_TRUE(multi::SelectClient(gClients[0]));
    LoggerFault(0, "noack@0F*");
    EXPECT_FALSE(w->GetSettings());
    EXPECT_FALSE(w->SettingsValid);
    EXPECT_EQ(w->lblLoggerName->text(), "");
    EXPECT_EQ(w->lblRecords->text(), "");
}

TEST_F(ClientWindowTest, MeterAndFlowLayoutsWithBars) {
    frmClient* w = Open(1);
    ASSERT_TRUE(ReadSettingsOf(*w));
    w->cmdMeter->click();
    EXPECT_EQ(w->lblMax[0]->text(), "10.00");
    EXPECT_EQ(w->lblUnits[0]->text(), "Feet");
    EXPECT_EQ(w->lblUnits[3]->text(), ""); // a three-channel logger
    EXPECT_TRUE(w->lblPulse3[0]->isVisible());
    EXPECT_EQ(w->lblPulse3[0]->text(), "Pusle Chan 1");
    // The pulse and alarm lines follow the bar frames' bottom edge (100
    // twips below it); the frames are as tall as the design has them, or
    // taller where the font needs it.
    EXPECT_GE(w->fraMeter[0]->height(), Px(4300));
    EXPECT_EQ(w->lblPulse3[0]->y(), Px(1000 + 15 * w->fraMeter[0]->height() + 100));
    EXPECT_EQ(w->lblPulse2[0]->y(), Px(1000 + 15 * w->fraMeter[0]->height() + 100 + 250));

    gCurrentSample = DataPoint{};
    gCurrentSample.TimeText = "06/01/24 10:00:00";
    gCurrentSample.Value = {1000, 0, 31192, -1, -1, -1, -1, -1, 0, -1};
    w->SetDP();
    w->Timer1_Timer();
    const BarGeometry& g = w->Bars();
    const int top = static_cast<int>(g.meterTop) + g.barTop;
    EXPECT_EQ(w->View().MeterColumns[0].DrawnTop, top);                  // full
    EXPECT_EQ(w->View().MeterColumns[1].DrawnTop, top + g.barHeight);    // empty
    EXPECT_EQ(w->View().MeterColumns[2].DrawnTop, top + g.barHeight / 2); // half

    // Flow: a three-channel logger in feet passes; the flow frame describes the pipe.
    MessageBoxScript script;
    w->cmdFlow->click();
    EXPECT_TRUE(script.Asked().empty());
    EXPECT_EQ(w->Mode, kModeFlow);
    EXPECT_TRUE(w->lblFlowMode->isVisible());
    EXPECT_EQ(w->lblFlowMode->text(), " Manning's Equation");
    EXPECT_EQ(w->lblPipeDiameter2->text(), " 1 Foot");
    EXPECT_FALSE(w->lblFWT->isVisible());
    EXPECT_EQ(w->fraMeter[4]->title(), "Velocity");
    double vel = 0;
    const double flow = w->CalculateFlow(10, vel);
    EXPECT_EQ(w->lblValue[3]->text().toStdString(), FormatValue(flow, w->Record().FlowDecimals));
    EXPECT_EQ(w->lblValue[4]->text().toStdString(), FormatValue(vel, w->Record().VelocityDecimals));
    EXPECT_EQ(w->fraFlowMode->x(), w->fraMeter[5]->x() + Px(50));
}

// Under a desktop font of 11 points, with a flow logger and a sample: every
// bar column alike whether it holds data or not (the frames equally tall,
// the bars and the labels at the same places), each frame's caption clear
// of the labels inside it and every label below the frame's top border, in
// the bar layouts and in the information frames of Small and Medium; the
// frames and their labels lie inside the window.
TEST_F(ClientWindowTest, ColumnsAndFramesKeepClearOfTheirCaptionsAtALargerFont) {
    const testsupport::ApplicationFont font(11);
    frmClient* w = Open(1);
    ASSERT_TRUE(ReadSettingsOf(*w));
    gCurrentSample = DataPoint{};
    gCurrentSample.TimeText = "06/01/24 10:00:00";
    gCurrentSample.Value = {1000, 20000, 31192, -1, -1, -1, -1, -1, 12, -1};
    w->SetDP();
    MessageBoxScript script;
    const std::tuple<QPushButton*, const char*, size_t> layouts[] = {
        {w->cmdMeter, "Meter", 8}, {w->cmdFlow, "Flow", 5}, {w->cmdMedium, "Medium", 0}, {w->cmdSmall, "Small", 0}};
    for (const auto& [button, name, columns] : layouts) {
        SCOPED_TRACE(name);
        button->click();
        w->Timer1_Timer();
        testsupport::SettleWindow(w);
        const std::vector<testsupport::TextClip> clips = testsupport::FrameCaptionsClear(w, QString::fromLatin1(name));
        EXPECT_TRUE(clips.empty()) << testsupport::DescribeClips(clips);
        if (columns == 5) {
            const QRect frame(w->fraFlowMode->mapTo(w, QPoint(0, 0)), w->fraFlowMode->size());
            EXPECT_TRUE(w->rect().contains(frame)) << "flow frame cut by the window's edge";
            EXPECT_EQ(w->Mode, kModeFlow);
            EXPECT_EQ(w->lblUnits[4]->text(), "FPS");
            EXPECT_FALSE(w->lblValue[3]->text().isEmpty());
        }
        for (size_t k = 0; k < columns; ++k) {
            SCOPED_TRACE(k + 1);
            EXPECT_EQ(w->fraMeter[k]->height(), w->fraMeter[0]->height());
            EXPECT_EQ(w->fraMeter[k]->width(), w->fraMeter[0]->width());
            auto bar = [w](size_t i) { return w->findChild<QWidget*>(QStringLiteral("fraColumn(%1)").arg(i)); };
            ASSERT_NE(bar(k), nullptr);
            EXPECT_EQ(bar(k)->geometry(), bar(0)->geometry());
            for (const auto& labels : {w->lblUnits, w->lblMax, w->lblMin, w->lblValue, w->lblHistory})
                EXPECT_EQ(labels[k]->geometry(), labels[0]->geometry()) << labels[k]->objectName().toStdString();
            // The frame, its right border included, lies inside the window.
            const QRect frame(w->fraMeter[k]->mapTo(w, QPoint(0, 0)), w->fraMeter[k]->size());
            EXPECT_TRUE(w->rect().contains(frame)) << "frame at " << frame.x() << "," << frame.y() << " "
                                                   << frame.width() << "x" << frame.height() << " in a window of "
                                                   << w->width() << "x" << w->height();
            // The bold value keeps clear of the column's borders.
            const QLabel* v = w->lblValue[k];
            if (!v->text().isEmpty()) {
                const QRect text = QFontMetrics(v->font())
                                       .boundingRect(v->contentsRect(), int(v->alignment()), v->text())
                                       .translated(v->pos());
                EXPECT_GE(text.left(), 3) << v->text().toStdString();
                EXPECT_LE(text.right(), w->fraMeter[k]->width() - 4) << v->text().toStdString();
            }
        }
    }
    EXPECT_TRUE(script.Asked().empty());
}

TEST_F(ClientWindowTest, FlowModeFallsBackToTheMeterMode) {
    frmClient* south = Open(2);
    ASSERT_TRUE(ReadSettingsOf(*south));
    MessageBoxScript script;
    script.Answer(msgbox::kOk);
    south->cmdFlow->click();
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].title, "Flow Mode Error");
    EXPECT_NE(script.Asked()[0].prompt.find("and it has 2 channels."), std::string::npos);
    EXPECT_EQ(south->Mode, kModeMeter);
    EXPECT_FALSE(south->fraFlowMode->isVisible());

    // A window in the Flow mode whose settings read finds channel 1 not in a
    // length: the message at the read, then the Meter mode.
    frmClient* north = Open(1);
    north->cmdFlow->click();
    north_.units0 = "Ft";
    Store(Logger(0), MakeImage(north_, 3, 1));
    script.Answer(msgbox::kOk);
    ASSERT_TRUE(ReadSettingsOf(*north));
    ASSERT_EQ(script.Asked().size(), 2u);
    EXPECT_NE(script.Asked()[1].prompt.find("channel must be Feet, Inches, Meters, or Cm."), std::string::npos);
    EXPECT_EQ(north->Mode, kModeMeter);
}

TEST_F(ClientWindowTest, AMissingFlumeIsReportedAtTheSettingsRead) {
    north_.flow.FlowMode = flow::kFlume;
    north_.flow.FlumeTag = "NOPE";
    Store(Logger(0), MakeImage(north_, 3, 1));
    frmClient* w = Open(1);
    MessageBoxScript script;
    script.Answer(msgbox::kOk);
    ASSERT_TRUE(ReadSettingsOf(*w));
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].title, "Bad Flume Tag");
    EXPECT_TRUE(w->SettingsValid);
    double vel = 1;
    EXPECT_DOUBLE_EQ(w->CalculateFlow(5, vel), 0);
    EXPECT_DOUBLE_EQ(vel, 0);
}

TEST_F(ClientWindowTest, LayoutsPlaceTheirGroups) {
    frmClient* w = Open(1);
    QWidget* sub = w->parentWidget();
    w->cmdWide->click();
    EXPECT_EQ(sub->height(), Px(1600) + w->pctDisplay->y());
    EXPECT_GE(sub->width(), Px(12650)) << "the layout's width is the least";
    EXPECT_TRUE(w->lblLoggerName2->isVisible());
    EXPECT_FALSE(w->fraLoggerName->isVisible());
    EXPECT_EQ(w->lblData2[9]->x(), Px(1200 * 9 + 300));
    EXPECT_EQ(w->lblLoggerTime2->x(), Px(3200) + Px(4100) + Px(440));
    w->cmdSmall->click();
    EXPECT_GE(sub->width(), Px(3345)) << "the layout's width is the least";
    EXPECT_TRUE(w->fraRecords->isVisible());
    // The right-hand groups stand beyond the window's edge, out of sight.
    EXPECT_GE(w->fraLoggerName->x(), Px(3240));
    EXPECT_GE(w->fraLoggerName->x(), w->pctDisplay->width());
    EXPECT_EQ(w->lblData[8]->x(), 0);
    EXPECT_FALSE(w->lblLoggerName2->isVisible());
}

// Every mode button takes a click in every layout, at the platform's font
// and a larger desktop one: nothing a layout shows covers it.
class ClientModeButtons : public ClientFixture, public ::testing::WithParamInterface<int> {
protected:
    testsupport::ApplicationFont font_{GetParam()};
};

// Clicks the left mouse button where the operator would, at pos of w: the
// widget there, whatever covers the button, gets the press and release.
void ClickAt(QWidget* w, QPoint pos) {
    QWidget* target = w->childAt(pos);
    if (!target) target = w;
    const QPoint at = target->mapFrom(w, pos);
    const QPoint global = target->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

TEST_P(ClientModeButtons, EveryButtonTakesItsClickInEveryLayout) {
    frmClient* w = Open(1);
    // With the logger's settings read, as in use: its name, values and the
    // flow layout shown.
    ASSERT_TRUE(ReadSettingsOf(*w));
    const std::pair<QPushButton*, int> buttons[] = {{w->cmdSmall, kModeSmall},
                                                    {w->cmdMedium, kModeMedium},
                                                    {w->cmdWide, kModeWide},
                                                    {w->cmdMeter, kModeMeter},
                                                    {w->cmdFlow, kModeFlow}};
    for (const auto& [from, fromMode] : buttons)
        for (const auto& [to, toMode] : buttons) {
            if (from == to) continue;
            from->click();
            QApplication::processEvents();
            ASSERT_EQ(w->Mode, fromMode);
            const QPoint centre = to->mapTo(w, to->rect().center());
            QWidget* there = w->childAt(centre);
            EXPECT_EQ(there, to) << from->text().toStdString() << " layout: " << to->text().toStdString()
                                 << " is covered by " << (there ? there->objectName().toStdString() : "nothing");
            ClickAt(w, centre);
            EXPECT_EQ(w->Mode, toMode) << "clicked " << to->text().toStdString() << " in the "
                                       << from->text().toStdString() << " layout";
        }
}

INSTANTIATE_TEST_SUITE_P(Fonts, ClientModeButtons, ::testing::ValuesIn(testsupport::kCheckFontSizes),
                         [](const auto& info) { return testsupport::FontName(info.param); });

TEST_F(ClientWindowTest, ClosingFreesTheSlotAndTheEntry) {
    frmClient* a = Open(1);
    Open(2);
    EXPECT_EQ(gClients[0].WindowIndex, 0);
    std::vector<std::pair<int, int>> icons;
    SetClientListIconHandler([&](int entry, int icon) { icons.emplace_back(entry, icon); });
    a->parentWidget()->close();
    QApplication::processEvents();
    EXPECT_EQ(gClientWindowCount, 1);
    EXPECT_EQ(ClientWindowAt(0), nullptr);
    EXPECT_EQ(gClients[0].WindowIndex, -1);
    EXPECT_EQ(gClients[0].State, kEntryNoWindow);
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0], std::make_pair(1, 2));
    // The next window takes the free slot.
    frmClient* c = Open(1);
    EXPECT_EQ(SlotOf(c), 0);
    SetClientListIconHandler({});
}

TEST_F(ClientWindowTest, TheClientMenuOpensOnTheOnlyActiveWindow) {
    frmClient* a = Open(1);
    frmClient* b = Open(2);
    int menus = 0;
    SetClientPopupMenuHandler([&] { ++menus; });
    area_->setActiveSubWindow(static_cast<QMdiSubWindow*>(b->parentWidget()));
    a->ShowClientMenu();
    EXPECT_EQ(menus, 1);
    EXPECT_TRUE(a->Active);
    EXPECT_FALSE(b->Active);
    // A window that cannot become the only active one opens no menu.
    b->Active = true;
    SetClientPopupMenuHandler([&] {
        ++menus;
    });
    area_->setActiveSubWindow(static_cast<QMdiSubWindow*>(a->parentWidget()));
    b->Active = true; // a second window claims to be active too
    EXPECT_FALSE(a->MakeActive());
    SetClientPopupMenuHandler({});
}

} // namespace

}  // namespace client_window_test
