#include "platform/WholeFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Cp1252.h"

namespace platform {

namespace {

// Opens a regular file for reading: fd is -1 unless the result is None.
FileReadError OpenRegularFile(const std::string& path, int& fd, struct stat& st) {
    fd = -1;
    if (path.empty()) return FileReadError::Missing;
    // Only nothing at the path is missing: a loop of links, or a folder on
    // the way that may not be searched, is a file that cannot be read.
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? FileReadError::Missing : FileReadError::ReadError;
    // Checked before opening: opening a serial device or a pipe could block
    // or change the line.
    if (!S_ISREG(st.st_mode)) return FileReadError::NotRegular;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? FileReadError::Missing : FileReadError::ReadError;
    // The path may have been replaced in between: check what was opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fd = -1;
        return FileReadError::NotRegular;
    }
    return FileReadError::None;
}

} // namespace

FileReadError CheckReadableFile(const std::string& path) {
    struct stat st {};
    int fd = -1;
    const FileReadError result = OpenRegularFile(path, fd, st);
    if (fd >= 0) ::close(fd);
    return result;
}

std::string NotReadableReason(const std::string& path) {
    if (path.empty()) return std::strerror(ENOENT);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return {};
}

FileReadError ReadWholeFile(const std::string& path, std::string& bytes, std::size_t maxBytes) {
    bytes.clear();
    struct stat st {};
    int fd = -1;
    FileReadError result = OpenRegularFile(path, fd, st);
    if (result != FileReadError::None) return result;
    if (static_cast<std::size_t>(st.st_size) > maxBytes) {
        result = FileReadError::TooLarge;
    } else {
        char buf[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                result = FileReadError::ReadError;
                break;
            }
            if (n == 0) break;
            // A file that grows while it is read is held to the same limit.
            if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
                result = FileReadError::TooLarge;
                break;
            }
            bytes.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    if (result != FileReadError::None) bytes.clear();
    return result;
}

FileReadError ReadTextFile(const std::string& path, std::string& bytes, std::size_t maxBytes) {
    const FileReadError result = ReadWholeFile(path, bytes, maxBytes);
    if (result != FileReadError::None || !IsUtf16Text(bytes)) return result;
    bytes.clear();
    return FileReadError::Utf16;
}

} // namespace platform
