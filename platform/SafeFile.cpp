#include "platform/SafeFile.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <sys/stat.h>

#include <cerrno>

namespace platform {

bool IsReplaceableFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty()) return false;
    struct stat st {};
    // stat follows every link to what is at the end of them.
    if (::stat(name.constData(), &st) == 0) return S_ISREG(st.st_mode);
    // Nothing there: the new file is made. Any other answer (a loop of
    // links, a folder that cannot be searched) leaves the target unknown.
    return errno == ENOENT;
}

bool OpenSafeFile(QSaveFile& file) {
    if (!IsReplaceableFile(file.fileName())) return false;
    return file.open(QIODevice::WriteOnly);
}

bool CommitSafeFile(QSaveFile& file) {
    if (!IsReplaceableFile(file.fileName())) {
        // commit() after cancelWriting() removes the temporary file and
        // leaves the target alone.
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

SafeWrite WriteSafeFile(const QString& path, std::string_view bytes) {
    QSaveFile file(path);
    if (!OpenSafeFile(file)) return SafeWrite::OpenFailed;
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(bytes.data(), size) != size) {
        file.cancelWriting();
        return SafeWrite::WriteFailed;
    }
    return CommitSafeFile(file) ? SafeWrite::Written : SafeWrite::WriteFailed;
}

} // namespace platform
