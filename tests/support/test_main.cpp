// The main of every test binary: an application object so that waits run the
// event queue as in the programs, offscreen windows, an unexpected Qt
// warning fails the test that caused it, and waits keep pace with the
// emulators. Built twice: with the application object of Qt Widgets, and
// (TAVIMO_TEST_CORE_APPLICATION) with Qt Core's alone for the programs
// whose tests open no window, which then load neither Qt Gui nor Qt
// Widgets nor a platform plugin with its fonts: under the sanitizers that
// is about half of a test process's start and end.
#include <gtest/gtest.h>

#ifdef TAVIMO_TEST_CORE_APPLICATION
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#else
#include <QApplication>
using TestApplication = QApplication;
#endif
#include <QtGlobal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/PeerGate.h"
#include "tests/support/QtMessages.h"

namespace testsupport {
namespace {
QtMessageHandler gPrevious = nullptr;
int gAllowed = 0;
} // namespace

ExpectQtWarnings::ExpectQtWarnings() { ++gAllowed; }
ExpectQtWarnings::~ExpectQtWarnings() { --gAllowed; }

// The offscreen platform cannot pass a window's size limits on to a window
// system; a window whose contents grow after it was shown says so. That is
// no fault of the program.
static bool OffscreenLimit(const QString& msg) {
    return msg == QLatin1String("This plugin does not support propagateSizeHints()");
}

static void Handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    if ((type == QtWarningMsg || type == QtCriticalMsg) && gAllowed == 0 && !OffscreenLimit(msg)) {
        ADD_FAILURE() << "unexpected Qt warning: " << msg.toStdString();
    }
    if (gPrevious) gPrevious(type, ctx, msg);
}
} // namespace testsupport

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // A runtime folder of this process's own when the caller gave none,
    // removed again at exit (one test is one process: thousands a run).
    std::string runtimeDir;
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        char dir[] = "/tmp/tavimo-test-runtime-XXXXXX";
        if (::mkdtemp(dir)) {
            runtimeDir = dir;
            ::setenv("XDG_RUNTIME_DIR", dir, 1);
        }
    }
    // The user's own data files (help files, flume and weir lists, flow
    // tables) never reach a test: a data folder that is not there. A test
    // that needs one sets its own.
    ::setenv("XDG_DATA_HOME", "/nonexistent/tavimo-tests", 1);
    ::testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        TestApplication app(argc, argv);
        testsupport::gPrevious = qInstallMessageHandler(testsupport::Handler);
        testsupport::InstallPeerGate();
        result = RUN_ALL_TESTS();
    }
    if (!runtimeDir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtimeDir, ignored);
    }
    return result;
}
