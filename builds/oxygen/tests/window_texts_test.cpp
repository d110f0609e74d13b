// TavimoDOMonitor's windows offscreen, in each language of the string
// table: every label, button, box, tab, group title and column header has
// room for its whole text in its own font.
#include <gtest/gtest.h>

#include <tuple>

#include <QApplication>
#include <QFontInfo>

#include "builds/oxygen/frmSetupOxygen.h"
#include "tests/support/LoggerAppWindowTour.h"

namespace window_texts_test {

namespace {

class OxygenWindowTexts : public testsupport::EmulatedWindowTest<frmMain>, public ::testing::WithParamInterface<std::tuple<int, int>> {
public:
    OxygenWindowTexts() : EmulatedWindowTest(testsupport::CheckLocale(std::get<0>(GetParam()))) {}

    void StartLogger(emu::LoggerOptions opt) { EmulatedWindowTest::StartLogger(std::move(opt)); }
    emu::LoggerEmulator& Logger() { return *logger_; }
    frmMain& Window() {
        if (!window_) window_ = std::make_unique<frmMain>(frmMain::Build{"Tavimo DO Monitor", true, {2, 1, 9}});
        return *window_;
    }
};

TEST_P(OxygenWindowTexts, EveryTextShowsWhole) {
    emu::LoggerOptions logger;
    logger.analog = 8;
    logger.pulse = 2;
    logger.records = 40;
    testsupport::LoggerAppTourBuild build{QStringLiteral("TavimoDOMonitor"),
                                          QStringLiteral("Tavimo DO Monitor"),
                                          [] { return OxygenSetupEditorBuild({2, 1, 9}); },
                                          logger, {}, true};
    testsupport::CheckEveryTextShowsWhole(*this, build, std::get<0>(GetParam()), std::get<1>(GetParam()), 15);
}

INSTANTIATE_TEST_SUITE_P(Languages, OxygenWindowTexts, ::testing::Combine(::testing::ValuesIn(testsupport::kTourLanguages),
                                            ::testing::ValuesIn(testsupport::kCheckFontSizes)),
                         [](const auto& info) { return testsupport::CheckCaseName("Language", info.param); });

} // namespace

}  // namespace window_texts_test
