// TavimoLoggerII: the general build of the logger application.
#include <QApplication>
#include <array>
#include <string>
#include <vector>

#include "builds/general/GeneralWindows.h"
#include "logger/Localize.h"
#include "logger_app/ImageFileLoader.h"
#include "logger_app/frmMain.h"
#include "logger_app/frmSetup.h"
#include "logger/windows/ProgramRun.h"
#include "platform/gui/ProgramIcon.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The program's picture on every one of its windows.
    platform::SetProgramIcon(platform::Program::LoggerII);
    QApplication::setApplicationName(QStringLiteral("TavimoLoggerII"));

    std::vector<std::string> args;
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) args.push_back(arguments[i].toStdString());

    frmMain main(general::MainWindowBuild({TAVIMO_VERSION_MAJOR, TAVIMO_VERSION_MINOR, TAVIMO_VERSION_PATCH}));
    const std::array<int, 3> version{TAVIMO_VERSION_MAJOR, TAVIMO_VERSION_MINOR, TAVIMO_VERSION_PATCH};
    // Load Logger Image File (shown with -i): its setup editor programs
    // only with a logger connected.
    main.SetImageFileLoader([&main, version](QWidget*) {
        ImageFileLoaderHooks hooks;
        hooks.setupEditor = ImageSetupEditor(general::SetupEditorBuildOf(version));
        LoadLoggerImageFile(main, hooks);
    });
    // Setup: the setup editor without the oxygen tab.
    main.SetSetupEditor([version](QWidget* owner) { RunSetupEditor(owner, general::SetupEditorBuildOf(version)); });
    main.Form_Load(CommandLineText(args));
    return RunUntilLastWindowClosed();
}
