// The calibration wizard's page driven offscreen against the logger
// emulator: live raw counts from fixed sample values, the entry rule's
// messages, Back, Cancel, Esc and the close box, a logger that has no sample
// or does not acknowledge the read, and equal raw points at Finish.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "logger/Connect.h"
#include "logger/LiveReadings.h"
#include "logger/Localize.h"
#include "logger/config.h"
#include "logger/tests/LoggerLink.h"
#include "logger/windows/CMessage.h"
#include "logger/windows/QtText.h"
#include "logger_app/logic/Calibration.h"
#include "logger_app/logic/tests/CalibrationLine.h"
#include "logger_app/logic/MainState.h"
#include "logger_app/frmCalibrate.h"
#include "logger_app/frmSetup.h"
#include "platform/LocaleInfo.h"
#include "platform/Ticks.h"

namespace calibration_window_test {

using calibrate::CalibrationTexts;

namespace {

// What a test does on each step, in order; a step without an action is
// cancelled, so a test that goes wrong never leaves a page open.
using StepAction = std::function<void(frmCalibrate& page, int mode)>;

class CalibrationWindowTest : public testlink::LoggerLinkTest {
protected:
    CalibrationWindowTest() : LoggerLinkTest(Options()) {}
    static emu::LoggerOptions Options() {
        emu::LoggerOptions o;
        o.analog = 3;
        o.pulse = 1;
        return o;
    }

    void SetUp() override {
        LoggerLinkTest::SetUp();
        platform::LocaleFacts f;
        f.decimalPoint = '.';
        platform::InjectLocale(f);
        NumAnalogChannels = 3;
        NumDigitalChannels = 1;
        Language = 9;
        gConnected = true;
        gBusy = false;
        gSampleContinuously = false;
        calibrate::Wizard::SetTState(0);
        logger_.SetSampleValues(std::vector<int>{1000, 2000, 30000, 5});
        SetCalibrationPageHook([this](frmCalibrate& page) {
            ++pagesMade_;
            QObject::connect(&page, &frmCalibrate::stepShown, &page, [this, &page](int mode) {
                modes_.push_back(mode);
                if (steps_.empty()) {
                    page.cmdCancel->click();
                    return;
                }
                StepAction act = std::move(steps_.front());
                steps_.pop_front();
                act(page, mode);
                // Every action ends its step; one that did not is a failure,
                // and the run is cancelled rather than left waiting.
                if (page.isVisible()) {
                    ADD_FAILURE() << "step " << mode << " was left open";
                    page.cmdCancel->click();
                }
            });
        });
    }
    void TearDown() override {
        SetCalibrationPageHook({});
        gConnected = false;
        gBusy = false;
        Language = 9;
        calibrate::Wizard::SetTState(0);
        LoggerLinkTest::TearDown();
    }

    std::optional<CalibrationTexts> Run(int channel, const std::string& highEU = "50", const std::string& lowEU = "0",
                                        const std::string& units = "Volts") {
        return RunCalibrationWizard(nullptr, CalibrationRequest{channel, highEU, lowEU, units});
    }

    // Keeps the event queue (and the page's timer) running until cond holds.
    static bool WaitFor(const std::function<bool()>& cond, int ticks = 400) {
        return platform::PumpUntil(cond, platform::TickDeadline(ticks));
    }
    static void Type(frmCalibrate& page, const char* text) { page.txtCalibrate->setText(QString::fromUtf8(text)); }
    static StepAction NextWith(const char* text) {
        return [text](frmCalibrate& page, int) {
            Type(page, text);
            page.cmdNext->click();
        };
    }
    // Waits for the live count to show text, then presses Next.
    static StepAction NextOnReading(const char* text) {
        return [text](frmCalibrate& page, int) {
            EXPECT_TRUE(WaitFor([&] { return page.txtCalibrate->text() == QString::fromUtf8(text); }))
                << "the field shows " << S(page.txtCalibrate->text());
            page.cmdNext->click();
        };
    }

    std::deque<StepAction> steps_;
    std::vector<int> modes_;
    int pagesMade_ = 0;
};

TEST_F(CalibrationWindowTest, FinishTakesTheLiveCountsAndTheirLineReadsThemBack) {
    steps_ = {
        [](frmCalibrate& page, int mode) {
            EXPECT_EQ(mode, 1);
            EXPECT_EQ(page.Mode(), calibrate::Mode::HighValue);
            EXPECT_EQ(page.Channel(), 2);
            EXPECT_EQ(S(page.windowTitle()), "Calibrate Channel 3 (Volts)");
            EXPECT_EQ(S(page.lblCalibrate->text()), "Enter the highest value in engineering units:");
            EXPECT_EQ(S(page.txtCalibrate->text()), "50");
            EXPECT_FALSE(page.cmdBack->isEnabled());
            EXPECT_EQ(S(page.cmdBack->text()), "< Back");
            EXPECT_EQ(S(page.cmdNext->text()), "Next >");
            EXPECT_EQ(S(page.cmdCancel->text()), "Cancel");
            EXPECT_FALSE(page.Timer1->isActive());
            EXPECT_TRUE(gBusy); // held for the whole run
            NextWith("100")(page, mode);
        },
        [](frmCalibrate& page, int mode) {
            EXPECT_EQ(S(page.lblCalibrate->text()), "Press Next when the value is settled:");
            EXPECT_TRUE(page.cmdBack->isEnabled());
            EXPECT_TRUE(page.Timer1->isActive());
            // The last connected channel reads the logger's last input.
            NextOnReading("30000")(page, mode);
        },
        [](frmCalibrate& page, int mode) {
            EXPECT_FALSE(page.Timer1->isActive());
            EXPECT_EQ(S(page.lblCalibrate->text()), "Enter the lowest value in engineering units:");
            EXPECT_EQ(S(page.txtCalibrate->text()), "0");
            NextWith("-2.5")(page, mode);
        },
        [this](frmCalibrate& page, int mode) {
            EXPECT_EQ(S(page.cmdNext->text()), "Finish");
            EXPECT_EQ(frmCalibrate::TState(), 0);
            logger_.SetSampleValues(std::vector<int>{1000, 2000, 400, 5});
            NextOnReading("400")(page, mode);
        },
    };
    logger_.ResetCounters();
    const auto texts = Run(2);
    ASSERT_TRUE(texts.has_value());
    EXPECT_EQ(*texts, (CalibrationTexts{"100", "30000", "-2.5", "400"}));
    EXPECT_EQ(modes_, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_FALSE(gBusy);

    // The exchanges were the trigger 09 01 and the read 0A, each sent once.
    EXPECT_GE(logger_.Counters(0x09).received, 2);
    EXPECT_GE(logger_.Counters(0x0A).received, 2);
    for (const auto& r : logger_.Requests()) {
        ASSERT_FALSE(r.empty());
        if (r[0] == 0x09) EXPECT_EQ(r, (std::vector<uint8_t>{0x09, 0x01}));
        else EXPECT_EQ(r, (std::vector<uint8_t>{0x0A}));
    }

    // Stored as the editor stores its fields, the two points read back.
    ASSERT_TRUE(calibrate::StoreCalibration(2, *texts));
    EXPECT_EQ(RawScaleUpper[2], 30000);
    EXPECT_EQ(RawScaleLower[2], 400);
    EXPECT_DOUBLE_EQ(ScaleChannel(2, 30000).value, 100);
    EXPECT_DOUBLE_EQ(ScaleChannel(2, 400).value, -2.5);
}

TEST_F(CalibrationWindowTest, EachChannelShowsItsOwnCount) {
    const char* counts[] = {"1000", "2000", "30000"};
    for (int ch = 0; ch < 3; ++ch) {
        modes_.clear();
        steps_ = {NextWith("10"), NextOnReading(counts[ch])}; // then Cancel on step 3
        EXPECT_FALSE(Run(ch).has_value());
        EXPECT_EQ(modes_, (std::vector<int>{1, 2, 3})) << "channel " << ch;
    }
}

TEST_F(CalibrationWindowTest, EqualRawPointsAreRefusedAtFinish) {
    MessageBoxScript boxes;
    boxes.Answer(msgbox::kOk);
    steps_ = {
        NextWith("20"),
        NextOnReading("2000"),
        NextWith("4"),
        [&](frmCalibrate& page, int) {
            EXPECT_TRUE(WaitFor([&] { return page.txtCalibrate->text() == "2000"; }));
            page.cmdNext->click();
            // Refused: the page stays on step 4 with its message.
            ASSERT_EQ(boxes.Asked().size(), 1u);
            EXPECT_EQ(boxes.Asked()[0].prompt, "The high and low raw values must differ!");
            EXPECT_EQ(boxes.Asked()[0].title, "Bad Number");
            EXPECT_EQ(boxes.Asked()[0].style, 48);
            EXPECT_TRUE(page.isVisible());
            EXPECT_EQ(page.Mode(), calibrate::Mode::LowRaw);
            // The operator stops the reading by typing a count of his own.
            page.Timer1->stop();
            Type(page, "2500");
            page.cmdNext->click();
        },
    };
    const auto texts = Run(1);
    ASSERT_TRUE(texts.has_value());
    EXPECT_EQ(*texts, (CalibrationTexts{"20", "2000", "4", "2500"}));
    EXPECT_EQ(modes_.size(), 4u);
}

TEST_F(CalibrationWindowTest, BadEntriesAreRefusedWithTheirMessages) {
    MessageBoxScript boxes;
    for (int i = 0; i < 4; ++i) boxes.Answer(msgbox::kOk);
    steps_ = {
        [&](frmCalibrate& page, int) {
            // An empty high field starts step 1 empty; Next is refused.
            EXPECT_EQ(S(page.txtCalibrate->text()), "");
            page.cmdNext->click();
            Type(page, "1e6");
            page.cmdNext->click();
            EXPECT_EQ(page.Mode(), calibrate::Mode::HighValue);
            EXPECT_EQ(S(page.txtCalibrate->text()), "1e6"); // a refused entry stays as typed
            Type(page, "999999.5");
            page.cmdNext->click();
        },
        [&](frmCalibrate& page, int) {
            page.Timer1->stop();
            Type(page, "70000");
            page.cmdNext->click();
            Type(page, "-1");
            page.cmdNext->click();
            EXPECT_EQ(page.Mode(), calibrate::Mode::HighRaw);
            // Back with a refused entry: the entry is dropped, not checked.
            page.cmdBack->click();
        },
        [&](frmCalibrate& page, int) {
            EXPECT_EQ(S(page.txtCalibrate->text()), "999999"); // as accepted
            page.cmdCancel->click();
        },
    };
    EXPECT_FALSE(Run(0, "").has_value());
    ASSERT_EQ(boxes.Asked().size(), 4u);
    const char* expected[] = {"Value must be a floating point number in the range -999999 to 999999!",
                              "Value must be a floating point number in the range -999999 to 999999!",
                              "Value must be an integer between 0 and 65535!",
                              "Value must be an integer between 0 and 65535!"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(boxes.Asked()[i].prompt, expected[i]);
        EXPECT_EQ(boxes.Asked()[i].title, "Bad Number");
        EXPECT_EQ(boxes.Asked()[i].style, 48);
    }
    EXPECT_EQ(modes_, (std::vector<int>{1, 2, 1}));
    EXPECT_FALSE(gBusy);
}

TEST_F(CalibrationWindowTest, LeavingTheFieldByTabRunsItsRule) {
    MessageBoxScript boxes;
    boxes.Answer(msgbox::kOk);
    steps_ = {[&](frmCalibrate& page, int) {
        Type(page, "12.3456789");
        QFocusEvent tab(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(page.txtCalibrate, &tab);
        EXPECT_TRUE(WaitFor([&] { return page.txtCalibrate->text() == "12.3457"; }));
        Type(page, "abc");
        QApplication::sendEvent(page.txtCalibrate, &tab);
        EXPECT_TRUE(WaitFor([&] { return !boxes.Asked().empty(); }));
        // Focus lost to a message box or another window runs no rule.
        Type(page, "xyz");
        QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(page.txtCalibrate, &away);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        page.cmdCancel->click();
    }};
    EXPECT_FALSE(Run(0).has_value());
    ASSERT_EQ(boxes.Asked().size(), 1u);
    EXPECT_EQ(boxes.Asked()[0].prompt, GetString(186));
}

TEST_F(CalibrationWindowTest, BackKeepsAcceptedTextsAndRestoresTheNextCaption) {
    steps_ = {
        NextWith("12.3456789"),
        [](frmCalibrate& page, int) {
            EXPECT_TRUE(WaitFor([&] { return page.txtCalibrate->text() == "30000"; }));
            page.cmdBack->click();
        },
        [](frmCalibrate& page, int mode) {
            EXPECT_EQ(mode, 1);
            EXPECT_EQ(S(page.txtCalibrate->text()), "12.3457");
            EXPECT_FALSE(page.cmdBack->isEnabled());
            page.cmdNext->click();
        },
        [](frmCalibrate& page, int mode) {
            EXPECT_EQ(S(page.txtCalibrate->text()), "65535"); // the reading was not accepted
            NextOnReading("30000")(page, mode);
        },
        NextWith("1"),
        [](frmCalibrate& page, int) {
            EXPECT_EQ(S(page.cmdNext->text()), "Finish");
            page.cmdBack->click();
        },
        [](frmCalibrate& page, int) {
            EXPECT_EQ(S(page.cmdNext->text()), "Next >");
            EXPECT_EQ(S(page.txtCalibrate->text()), "1");
            page.cmdNext->click();
        },
        [this](frmCalibrate& page, int mode) {
            logger_.SetSampleValues(std::vector<int>{1000, 2000, 500, 5});
            NextOnReading("500")(page, mode);
        },
    };
    const auto texts = Run(2);
    ASSERT_TRUE(texts.has_value());
    EXPECT_EQ(*texts, (CalibrationTexts{"12.3457", "30000", "1", "500"}));
    EXPECT_EQ(modes_, (std::vector<int>{1, 2, 1, 2, 3, 4, 3, 4}));
}

TEST_F(CalibrationWindowTest, NoSampleKeepsThePresetsAndSaysSo) {
    Fault("nosample@0A*");
    const std::string noSample = GetString(153);
    steps_ = {
        NextWith("10"),
        [&](frmCalibrate& page, int) {
            EXPECT_TRUE(WaitFor([&] { return S(page.lblStatus->text()) == noSample; }));
            EXPECT_EQ(S(page.txtCalibrate->text()), "65535");
            Type(page, "1234"); // the operator types the count instead
            page.cmdNext->click();
        },
        NextWith("0"),
        [&](frmCalibrate& page, int) {
            EXPECT_EQ(S(page.lblStatus->text()), "");
            EXPECT_TRUE(WaitFor([&] { return S(page.lblStatus->text()) == noSample; }));
            EXPECT_EQ(S(page.txtCalibrate->text()), "0");
            page.cmdNext->click();
        },
    };
    const auto texts = Run(2);
    ASSERT_TRUE(texts.has_value());
    EXPECT_EQ(*texts, (CalibrationTexts{"10", "1234", "0", "0"}));
    EXPECT_FALSE(gBusy);
}

TEST_F(CalibrationWindowTest, UnacknowledgedReadsLeaveTheFieldAndCancelChangesNothing) {
    Fault("noack@0A*");
    const std::string noAnswer = GetString(170);
    steps_ = {
        NextWith("10"),
        [&](frmCalibrate& page, int) {
            EXPECT_TRUE(WaitFor([&] { return S(page.lblStatus->text()) == noAnswer; }, 1000));
            EXPECT_EQ(S(page.txtCalibrate->text()), "65535");
            page.cmdCancel->click();
        },
    };
    EXPECT_FALSE(Run(2).has_value());
    EXPECT_FALSE(gBusy);
    EXPECT_GE(logger_.Counters(0x0A).received, 3);
    EXPECT_EQ(logger_.Counters(0x0A).acked, 0);
}

TEST_F(CalibrationWindowTest, ALoggerThatComesBackIsReadAgain) {
    Fault("noack@0A*3");
    steps_ = {
        NextWith("10"),
        [&](frmCalibrate& page, int) {
            EXPECT_TRUE(WaitFor([&] { return S(page.lblStatus->text()) == GetString(170); }, 1000));
            EXPECT_TRUE(WaitFor([&] { return page.txtCalibrate->text() == "30000"; }, 1000));
            EXPECT_EQ(S(page.lblStatus->text()), "");
            page.cmdCancel->click();
        },
    };
    EXPECT_FALSE(Run(2).has_value());
}

TEST_F(CalibrationWindowTest, EscAndTheCloseBoxCancel) {
    steps_ = {NextWith("10"), [](frmCalibrate& page, int) {
                  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                  QApplication::sendEvent(&page, &esc);
              }};
    EXPECT_FALSE(Run(0).has_value());
    steps_ = {NextWith("10"), [](frmCalibrate& page, int) {
                  EXPECT_TRUE(WaitFor([&] { return page.txtCalibrate->text() == "30000"; }));
                  page.close();
              }};
    EXPECT_FALSE(Run(2).has_value());
    EXPECT_EQ(modes_, (std::vector<int>{1, 2, 1, 2}));
    EXPECT_FALSE(gBusy);
    EXPECT_EQ(frmCalibrate::TState(), 0); // step 2 closed
}

// The setup editor's Calibrate button: Finish fills the channel's four
// fields, which become the channel's scaling when the editor writes its
// entries back; Cancel leaves them as they were.
TEST_F(CalibrationWindowTest, TheEditorsCalibrateButtonFillsTheChannelsFields) {
    SetDefaultSettings();
    UpperLimit[1] = 50;
    LowerLimit[1] = 10;
    EngUnits[1] = "Volts";
    gBusy = true; // as the Setup command leaves it; the editor's load clears it
    frmSetup editor(SetupEditorBuild{});
    ASSERT_FALSE(gBusy);
    ASSERT_NE(editor.txtHighEU[1], nullptr);
    auto fields = [&] {
        return std::vector<std::string>{S(editor.txtHighEU[1]->text()), S(editor.txtHighRaw[1]->text()),
                                        S(editor.txtLowEU[1]->text()), S(editor.txtLowRaw[1]->text())};
    };
    const std::vector<std::string> before = fields();
    EXPECT_EQ(before[0], "50");

    steps_ = {NextWith("20"), NextOnReading("2000"), [](frmCalibrate& page, int) { page.cmdCancel->click(); }};
    editor.cmdCalibrate_Click(1);
    EXPECT_EQ(fields(), before);
    EXPECT_FALSE(gBusy);

    steps_ = {
        [](frmCalibrate& page, int mode) {
            EXPECT_EQ(S(page.windowTitle()), "Calibrate Channel 2 (Volts)");
            EXPECT_EQ(S(page.txtCalibrate->text()), "50"); // the channel's field
            NextWith("20.123456")(page, mode);
        },
        NextOnReading("2000"),
        [](frmCalibrate& page, int mode) {
            EXPECT_EQ(S(page.txtCalibrate->text()), "10");
            NextWith("4")(page, mode);
        },
        [this](frmCalibrate& page, int mode) {
            logger_.SetSampleValues(std::vector<int>{1000, 400, 30000, 5});
            NextOnReading("400")(page, mode);
        },
    };
    editor.cmdCalibrate_Click(1);
    EXPECT_EQ(fields(), (std::vector<std::string>{"20.1235", "2000", "4", "400"}));
    EXPECT_FALSE(gBusy);
    ASSERT_TRUE(editor.ControlsToSettings());
    EXPECT_DOUBLE_EQ(UpperLimit[1], 20.1235);
    EXPECT_DOUBLE_EQ(LowerLimit[1], 4);
    EXPECT_EQ(RawScaleUpper[1], 2000);
    EXPECT_EQ(RawScaleLower[1], 400);
    EXPECT_DOUBLE_EQ(ScaleChannel(1, 2000).value, 20.1235);
    EXPECT_DOUBLE_EQ(ScaleChannel(1, 400).value, 4);
}

TEST_F(CalibrationWindowTest, NothingRunsWhileBusySamplingOrDisconnected) {
    struct Case {
        bool busy, sampling, connected;
    };
    for (const Case& c : {Case{true, false, true}, Case{false, true, true}, Case{false, false, false}}) {
        gBusy = c.busy;
        gSampleContinuously = c.sampling;
        gConnected = c.connected;
        EXPECT_FALSE(Run(0).has_value());
        EXPECT_EQ(gBusy, c.busy);
    }
    EXPECT_EQ(pagesMade_, 0);
    gSampleContinuously = false;
    gConnected = true;
    gBusy = false;
    EXPECT_FALSE(RunCalibrationWizard(nullptr, CalibrationRequest{8, "1", "0", "mA"}).has_value());
    EXPECT_EQ(pagesMade_, 0);
    EXPECT_FALSE(gBusy);
}

TEST_F(CalibrationWindowTest, GermanTexts) {
    Language = 7;
    steps_ = {[](frmCalibrate& page, int) {
        EXPECT_EQ(S(page.windowTitle()), "Kanal kalibrieren 1 (mA)");
        EXPECT_EQ(S(page.cmdBack->text()), "< Zurück");
        EXPECT_EQ(S(page.cmdNext->text()), "Weiter >");
        EXPECT_EQ(S(page.cmdCancel->text()), "Abbrechen");
        page.cmdCancel->click();
    }};
    EXPECT_FALSE(Run(0, "1", "0", " mA ").has_value());
    EXPECT_EQ(modes_.size(), 1u);
}

} // namespace

}  // namespace calibration_window_test
