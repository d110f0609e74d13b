// TavimoDOMonitor: the dissolved-oxygen build of the logger application.
#include <QApplication>
#include <string>
#include <vector>

#include "builds/oxygen/frmSetupOxygen.h"
#include "logger/Localize.h"
#include "logger_app/ImageFileLoader.h"
#include "logger_app/frmMain.h"
#include "logger/windows/ProgramRun.h"
#include "platform/gui/ProgramIcon.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The program's picture on every one of its windows.
    platform::SetProgramIcon(platform::Program::DOMonitor);
    QApplication::setApplicationName(QStringLiteral("TavimoDOMonitor"));

    std::vector<std::string> args;
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) args.push_back(arguments[i].toStdString());

    frmMain main({"Tavimo DO Monitor", true, {TAVIMO_VERSION_MAJOR, TAVIMO_VERSION_MINOR, TAVIMO_VERSION_PATCH}});
    // Load Logger Image File (shown with -i): its setup editor programs
    // only with a logger connected.
    main.SetImageFileLoader([&main](QWidget*) {
        ImageFileLoaderHooks hooks;
        hooks.setupEditor =
            ImageSetupEditor(OxygenSetupEditorBuild({TAVIMO_VERSION_MAJOR, TAVIMO_VERSION_MINOR, TAVIMO_VERSION_PATCH}));
        LoadLoggerImageFile(main, hooks);
    });
    // Setup: the setup editor with the oxygen tab.
    main.SetSetupEditor([](QWidget* owner) {
        RunSetupEditor(owner,
                       OxygenSetupEditorBuild({TAVIMO_VERSION_MAJOR, TAVIMO_VERSION_MINOR, TAVIMO_VERSION_PATCH}));
    });
    main.Form_Load(CommandLineText(args));
    return RunUntilLastWindowClosed();
}
