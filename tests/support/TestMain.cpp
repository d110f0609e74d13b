// What every test program's main does around its application object: waits
// run the event queue as in the programs, offscreen windows, an unexpected
// Qt warning fails the test that caused it, and waits keep pace with the
// emulators.
#include "tests/support/TestMain.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QtGlobal>
#include <cstdlib>
#include <filesystem>
#include <memory>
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

int testsupport::RunTestProgram(int argc, char** argv, MakeApplication makeApplication) {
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
        const std::unique_ptr<QCoreApplication> app = makeApplication(argc, argv);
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
