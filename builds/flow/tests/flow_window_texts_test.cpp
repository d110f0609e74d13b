// TavimoFlowMonitor's windows offscreen (fixed English texts, run under an
// English and a German locale): every label, button, box, tab, group title
// and column header has room for its whole text in its own font.
#include <gtest/gtest.h>

#include <tuple>

#include "builds/flow/FlowBuild.h"
#include "builds/flow/FlowSetup.h"
#include "builds/flow/windows/frmFlowMain.h"
#include "logger/config.h"
#include "tests/support/LoggerAppWindowTour.h"

namespace flow_window_texts_test {

namespace {

class FlowWindowTexts : public testsupport::EmulatedWindowTest<flow::frmFlowMain>,
                        public ::testing::WithParamInterface<std::tuple<int, int>> {
public:
    FlowWindowTexts() : EmulatedWindowTest(testsupport::CheckLocale(std::get<0>(GetParam()))) {}

    void StartLogger(emu::LoggerOptions opt) { EmulatedWindowTest::StartLogger(std::move(opt)); }
    emu::LoggerEmulator& Logger() { return *logger_; }
    flow::frmFlowMain& Window() {
        if (!window_) window_ = std::make_unique<flow::frmFlowMain>(mainwindow::Version{1, 0, 12});
        return *window_;
    }
};

TEST_P(FlowWindowTexts, EveryTextShowsWhole) {
    emu::LoggerOptions logger;
    logger.analog = 3;
    logger.pulse = 1;
    logger.records = 40;
    testsupport::LoggerAppTourBuild build{QStringLiteral("TavimoFlowMonitor"), QStringLiteral("Tavimo Flow Monitor"),
                                          [] { return flow::SetupEditorBuildOf({1, 0, 12}); }, logger,
                                          [this] { testsupport::PrepareLogger(*logger_, flow::kFlowSettingsBlocks); }, false};
    testsupport::CheckEveryTextShowsWhole<FlowWindowTexts, flow::frmFlowMain>(*this, build, std::get<0>(GetParam()),
                                                                            std::get<1>(GetParam()), 12);
}

// The flow build's texts are English whatever the locale; the German
// locale gives other dates in the history list.
INSTANTIATE_TEST_SUITE_P(Locales, FlowWindowTexts, ::testing::Combine(::testing::Values(9, 7), ::testing::ValuesIn(testsupport::kCheckFontSizes)),
                         [](const auto& info) { return testsupport::CheckCaseName("Locale", info.param); });

} // namespace

}  // namespace flow_window_texts_test
