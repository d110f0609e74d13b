#include "platform/Help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include "platform/UserFolders.h"
#include "platform/WholeFile.h"

namespace platform {

namespace {
std::function<bool(const std::string&)> gViewer;

bool IsRegularFile(const QString& path) {
    QFileInfo info(path);
    return info.exists() && info.isFile();
}
} // namespace

std::string HelpFileIn(const std::string& folder, const std::string& name) {
    if (name.empty()) return {};
    // The program's folder, then the user's data folder.
    QString path = folder.empty()
                       ? QString::fromStdString(FindDataFile(QCoreApplication::applicationDirPath().toStdString(), name))
                       : QDir(QString::fromStdString(folder)).filePath(QString::fromStdString(name));
    return IsRegularFile(path) ? QDir::toNativeSeparators(path).toStdString() : std::string();
}

std::string HelpFileBesideProgram(const std::string& name) { return HelpFileIn({}, name); }

bool OpenHelpFile(const std::string& path) {
    if (path.empty()) return false;
    // The file may have gone since start-up, or may not be ours to read:
    // then nothing opens, as when there is no help file.
    if (CheckReadableFile(path) != FileReadError::None) return false;
    if (gViewer) return gViewer(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

void SetHelpViewer(std::function<bool(const std::string&)> viewer) { gViewer = std::move(viewer); }

} // namespace platform
