#include "logger/windows/ProgramRun.h"

#include <QApplication>

int RunUntilLastWindowClosed() {
    // Qt ends the run when the last window has closed, but not while a box
    // queued by the close holds the run open (a QEventLoopLocker): quitting
    // on one's own at that moment would drop the box unseen.
    QGuiApplication::setQuitOnLastWindowClosed(true);
    return QApplication::exec();
}
