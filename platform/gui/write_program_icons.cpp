// Writes every program's picture at each installed size into the icon
// theme's layout under the folder it is given:
//   FOLDER/hicolor/<N>x<N>/apps/<program>.png
// The build runs it; cmake --install copies the result.
#include <QDir>
#include <QString>
#include <cstdio>

#include "platform/gui/ProgramIcon.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    for (platform::Program program : platform::kPrograms) {
        for (int size : platform::kProgramIconSizes) {
            const QString folder = root.filePath(QStringLiteral("hicolor/%1x%1/apps").arg(size));
            const QString file =
                QDir(folder).filePath(QString::fromLatin1(platform::ProgramFileName(program)) + QStringLiteral(".png"));
            if (!QDir().mkpath(folder) || !platform::DrawProgramIcon(program, size).save(file, "PNG")) {
                std::fprintf(stderr, "could not write %s\n", qPrintable(file));
                return 1;
            }
        }
    }
    return 0;
}
