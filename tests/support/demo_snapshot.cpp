// tavimo-demo-snapshot: a picture of the oxygen build's main window with
// live readings, for the documentation. Runs the real main window against
// the logger that TAVIMO_COMPORTS attaches as COM9 (the logger emulator),
// answers the Connect dialog and the preparation question as an operator
// would, samples continuously for a few seconds and saves the window as PNG.
//
//   tavimo-demo-snapshot OUTPUT.png [program switches...]
#include <QApplication>
#include <QPixmap>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "builds/oxygen/frmSetupOxygen.h"
#include "logger/Connect.h"
#include "logger/Localize.h"
#include "logger/Main.h"
#include "logger/windows/CMessage.h"
#include "logger_app/frmMain.h"
#include "tests/support/MainWindowDriver.h"

using namespace std::chrono_literals;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: tavimo-demo-snapshot OUTPUT.png [program switches...]\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    std::vector<std::string> switches;
    for (int i = 2; i < argc; ++i) switches.emplace_back(argv[i]);

    MessageBoxScript boxes;
    boxes.Answer(msgbox::kOk); // prepare the erased logger
    testsupport::ConnectAnswer connect("COM9");
    frmMain window({"Tavimo DO Monitor", true, {TAVIMO_VERSION_MAJOR, TAVIMO_VERSION_MINOR, TAVIMO_VERSION_PATCH}});
    window.SetExitAction([] {});
    // As in the program: Setup opens the setup editor (not used here).
    window.SetSetupEditor([](QWidget* owner) {
        RunSetupEditor(owner, OxygenSetupEditorBuild({TAVIMO_VERSION_MAJOR, TAVIMO_VERSION_MINOR, TAVIMO_VERSION_PATCH}));
    });
    window.Form_Load(CommandLineText(switches));
    if (!testsupport::PumpUntil([&] { return connect.Count() > 0 && !window.HandlerRunning(); }, 120s) ||
        !gConnected) {
        std::fprintf(stderr, "tavimo-demo-snapshot: no logger answered on COM9\n");
        return 1;
    }
    // As an operator would: once the commands are enabled, tick the box.
    testsupport::PumpUntil([&] { return window.chkSampleContinuously->isEnabled(); }, 10s);
    window.chkSampleContinuously->setChecked(true);
    testsupport::PumpUntil([] { return gRecentCount >= 5; }, 30s);
    // One more second so that the refresh tick has drawn the newest sample.
    testsupport::PumpUntil([] { return false; }, 1s);
    const QPixmap picture = window.grab();
    if (!picture.save(output, "PNG")) {
        std::fprintf(stderr, "tavimo-demo-snapshot: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %dx%d, %d live samples\n", argv[1], picture.width(), picture.height(), gRecentCount);
    window.close();
    return 0;
}
