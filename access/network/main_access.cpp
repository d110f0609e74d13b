// TavimoAccess: the multi-logger program. Many remote loggers through one
// radio modem on a serial port of the PC (the server radio), each in a
// window of its own.
#include <QApplication>

#include "access/core/ClientWindows.h"
#include "access/network/frmMain.h"
#include "logger/windows/ProgramRun.h"
#include "platform/gui/ProgramIcon.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The program's picture on every one of its windows.
    platform::SetProgramIcon(platform::Program::Access);
    QApplication::setApplicationName(QStringLiteral("Tavimo Access"));
    multi::frmMain main({TAVIMO_VERSION_MAJOR, TAVIMO_VERSION_MINOR, TAVIMO_VERSION_PATCH});
    main.SetClientWindowFactory([] { return multi::NewClientWindow(); });
    main.MDIForm_Load();
    return RunUntilLastWindowClosed();
}
