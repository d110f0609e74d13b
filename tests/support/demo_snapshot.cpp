// tavimo-demo-snapshot: a picture of the oxygen build's main window with
// live readings, for the documentation. Runs the real main window against
// the logger that TAVIMO_COMPORTS attaches as COM9 (the logger emulator),
// answers the Connect dialog and the preparation question as an operator
// would, samples continuously for a few seconds and saves the window as PNG.
// With --chart it gets the logger's history instead, presses Plot in the
// viewer and saves the chart's picture as Save Picture writes it.
//
//   tavimo-demo-snapshot [--chart] OUTPUT.png [program switches...]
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
#include "logger_app/frmGetHistoryData.h"
#include "logger_app/frmHistory.h"
#include "logger_app/frmHistoryPlot.h"
#include "logger_app/frmMain.h"
#include "tests/support/MainWindowDriver.h"

using namespace std::chrono_literals;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool chart = argc > 1 && std::string(argv[1]) == "--chart";
    const int first = chart ? 2 : 1;
    if (argc < first + 1) {
        std::fprintf(stderr, "usage: tavimo-demo-snapshot [--chart] OUTPUT.png [program switches...]\n");
        return 2;
    }
    const char* const outputName = argv[first];
    const QString output = QString::fromLocal8Bit(outputName);
    std::vector<std::string> switches;
    for (int i = first + 1; i < argc; ++i) switches.emplace_back(argv[i]);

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
    testsupport::PumpUntil([&] { return window.cmdGetHistoryData->isEnabled(); }, 10s);
    if (chart) {
        // Get History, Plot in the viewer, and the chart as Save Picture
        // writes it; each window closed as the operator closes it.
        bool saved = false;
        testsupport::DialogAnswer<frmGetHistoryData> download([](frmGetHistoryData& d) {
            auto done = [&d] { d.cmdOkay->click(); };
            if (d.cmdOkay->isEnabled()) done();
            else QObject::connect(&d, &frmGetHistoryData::completed, &d, done);
        });
        testsupport::DialogAnswer<frmHistoryPlot> plot([&](frmHistoryPlot& c) {
            saved = c.Picture().save(output, "PNG");
            c.cmdClose->click();
        });
        testsupport::DialogAnswer<frmHistory> viewer([](frmHistory& v) {
            v.cmdPlot->click();
            v.cmdOK->click();
        });
        window.cmdGetHistoryData_Click();
        if (!saved) {
            std::fprintf(stderr, "tavimo-demo-snapshot: no chart written to %s\n", outputName);
            return 1;
        }
        std::printf("%s: the chart of %d records\n", outputName, gHistoryCount);
        window.close();
        return 0;
    }
    // As an operator would: once the commands are enabled, tick the box.
    testsupport::PumpUntil([&] { return window.chkSampleContinuously->isEnabled(); }, 10s);
    window.chkSampleContinuously->setChecked(true);
    testsupport::PumpUntil([] { return gRecentCount >= 5; }, 30s);
    // One more second so that the refresh tick has drawn the newest sample.
    testsupport::PumpUntil([] { return false; }, 1s);
    const QPixmap picture = window.grab();
    if (!picture.save(output, "PNG")) {
        std::fprintf(stderr, "tavimo-demo-snapshot: cannot write %s\n", outputName);
        return 1;
    }
    std::printf("%s: %dx%d, %d live samples\n", outputName, picture.width(), picture.height(), gRecentCount);
    window.close();
    return 0;
}
