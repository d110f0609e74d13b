// TavimoLoggerII's windows offscreen, in each language of the string
// table, a relay logger connected: every label, button, box, tab, group
// title and column header has room for its whole text in its own font.
#include <gtest/gtest.h>

#include <tuple>

#include "builds/general/GeneralWindows.h"
#include "logger/Relay.h"
#include "logger/cmd.h"
#include "tests/support/LoggerAppWindowTour.h"

namespace general_window_texts_test {

namespace {

class GeneralWindowTexts : public testsupport::EmulatedWindowTest<frmMain>, public ::testing::WithParamInterface<std::tuple<int, int>> {
public:
    GeneralWindowTexts() : EmulatedWindowTest(testsupport::CheckLocale(std::get<0>(GetParam()))) {}

    void TearDown() override {
        EmulatedWindowTest::TearDown();
        gRelayBox = false;
        gDeviceType = 0;
    }

    void StartLogger(emu::LoggerOptions opt) { EmulatedWindowTest::StartLogger(std::move(opt)); }
    emu::LoggerEmulator& Logger() { return *logger_; }
    frmMain& Window() {
        if (!window_) window_ = std::make_unique<frmMain>(general::MainWindowBuild({1, 0, 12}));
        return *window_;
    }
};

TEST_P(GeneralWindowTexts, EveryTextShowsWhole) {
    emu::LoggerOptions logger;
    logger.analog = 3;
    logger.pulse = 2;
    logger.relay = true;
    logger.records = 40;
    testsupport::LoggerAppTourBuild build{QStringLiteral("TavimoLoggerII"), QStringLiteral("Tavimo Logger"),
                                          [] { return general::SetupEditorBuildOf({1, 0, 12}); }, logger, {}, true};
    testsupport::CheckEveryTextShowsWhole(*this, build, std::get<0>(GetParam()), std::get<1>(GetParam()), 15);
}

INSTANTIATE_TEST_SUITE_P(Languages, GeneralWindowTexts, ::testing::Combine(::testing::ValuesIn(testsupport::kTourLanguages),
                                            ::testing::ValuesIn(testsupport::kCheckFontSizes)),
                         [](const auto& info) { return testsupport::CheckCaseName("Language", info.param); });

} // namespace

}  // namespace general_window_texts_test
