#include "platform/SafeFile.h"

#include <QByteArray>
#include <QFile>
#include <QLatin1String>
#include <QSaveFile>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/WholeFile.h"

namespace platform {

namespace {

// Why path may not be replaced, when IsReplaceableFile says so.
std::string RefusalReason(const QString& path) {
    const std::string why = NotReadableReason(QFile::encodeName(path).toStdString());
    return why.empty() ? "it is not a regular file" : why;
}

// The system's words for the file's last error. Qt has none for a write
// that stopped part way (the file system took some bytes, then refused):
// then the errno of the refusal (err, taken right after the call) says it.
std::string ErrorText(const QSaveFile& file, int err = 0) {
    if (file.error() != QFileDevice::NoError) {
        const QString text = file.errorString();
        if (!text.isEmpty() && text != QLatin1String("Unknown error")) return text.toStdString();
    }
    return err != 0 ? std::strerror(err) : "unknown error";
}

// The system's words for a target that is there but may not be written,
// where Qt says "Existing file ... is not writable"; nothing otherwise.
std::optional<std::string> NoWriteAccess(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (::access(name.constData(), F_OK) == 0 && ::access(name.constData(), W_OK) != 0) return std::strerror(errno);
    return std::nullopt;
}

// Drops what was written: the temporary file goes, the target stays.
void Drop(QSaveFile& file) {
    // commit() after cancelWriting() removes the temporary file and leaves
    // the target alone.
    file.cancelWriting();
    file.commit();
}

} // namespace

bool FailWith(std::string* reason, std::string why) {
    if (reason) *reason = std::move(why);
    return false;
}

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

bool OpenSafeFile(QSaveFile& file, std::string* reason) {
    if (!IsReplaceableFile(file.fileName())) return FailWith(reason, RefusalReason(file.fileName()));
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        const int err = errno;
        return FailWith(reason, NoWriteAccess(file.fileName()).value_or(ErrorText(file, err)));
    }
    return true;
}

bool CommitSafeFile(QSaveFile& file, std::string* reason) {
    if (!IsReplaceableFile(file.fileName())) {
        const std::string why = RefusalReason(file.fileName());
        Drop(file);
        return FailWith(reason, why);
    }
    // What is still buffered goes to the temporary file and from there to
    // the disk before it takes the target's place: commit() alone may put a
    // cut file in place when the last write-out fails (a full disk).
    errno = 0;
    if (file.error() != QFileDevice::NoError || !file.flush()) {
        const std::string why = ErrorText(file, errno);
        Drop(file);
        return FailWith(reason, why);
    }
    // EINVAL: a file system that keeps nothing to sync.
    if (::fsync(file.handle()) != 0 && errno != EINVAL) {
        const std::string why = std::strerror(errno);
        Drop(file);
        return FailWith(reason, why);
    }
    errno = 0;
    if (!file.commit() || file.error() != QFileDevice::NoError) return FailWith(reason, ErrorText(file, errno));
    return true;
}

SafeWrite WriteSafeFile(const QString& path, std::string_view bytes, std::string* reason) {
    QSaveFile file(path);
    if (!OpenSafeFile(file, reason)) return SafeWrite::OpenFailed;
    const auto size = static_cast<qint64>(bytes.size());
    errno = 0;
    if (file.write(bytes.data(), size) != size) {
        FailWith(reason, ErrorText(file, errno));
        Drop(file);
        return SafeWrite::WriteFailed;
    }
    return CommitSafeFile(file, reason) ? SafeWrite::Written : SafeWrite::WriteFailed;
}

SafeWrite WriteSafeFileMakingFolder(const std::string& path, std::string_view bytes, std::string* reason) {
    std::error_code ec;
    if (const std::filesystem::path folder = std::filesystem::path(path).parent_path(); !folder.empty())
        std::filesystem::create_directories(folder, ec);
    if (ec) {
        FailWith(reason, ec.message());
        return SafeWrite::OpenFailed;
    }
    return WriteSafeFile(QString::fromStdString(path), bytes, reason);
}

std::string WriteErrorText(const QSaveFile& file, int err) { return ErrorText(file, err); }

std::string NotWrittenText(std::string_view lead, std::string_view path, std::string_view reason) {
    std::string text(lead);
    text += "\r\n\r\n";
    text += path;
    text += "\r\n\r\nReason: ";
    text += reason;
    if (!text.empty() && text.back() != '.') text += '.';
    return text;
}

} // namespace platform
