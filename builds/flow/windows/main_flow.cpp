// TavimoFlowMonitor: the flow build of the logger application.
#include <QApplication>
#include <string>
#include <vector>

#include "builds/flow/FlowSetup.h"
#include "builds/flow/windows/frmFlowMain.h"
#include "logger/Localize.h"
#include "logger/windows/ProgramRun.h"
#include "platform/gui/ProgramIcon.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The program's picture on every one of its windows.
    platform::SetProgramIcon(platform::Program::FlowMonitor);
    QApplication::setApplicationName(QStringLiteral("TavimoFlowMonitor"));

    std::vector<std::string> args;
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) args.push_back(arguments[i].toStdString());

    flow::frmFlowMain main({TAVIMO_VERSION_MAJOR, TAVIMO_VERSION_MINOR, TAVIMO_VERSION_PATCH});
    // Setup: the shared setup editor with the flow tab.
    main.SetSetupEditor([](QWidget* owner) {
        flow::RunSetupEditor(owner, {TAVIMO_VERSION_MAJOR, TAVIMO_VERSION_MINOR, TAVIMO_VERSION_PATCH});
    });
    main.Form_Load(CommandLineText(args));
    return RunUntilLastWindowClosed();
}
