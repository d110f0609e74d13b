#include "platform/UserFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

namespace platform {

namespace {

// The folder each kind remembers, by kind: looked up, never indexed, so a
// value cast from a number that is no kind finds nothing.
std::map<FileKind, std::string>& Remembered() {
    static std::map<FileKind, std::string> folders;
    return folders;
}

bool IsAbsolute(const char* path) { return path && path[0] == '/'; }

std::string FolderOf(std::string_view path) {
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    return std::string(path.substr(0, slash == 0 ? 1 : slash));
}

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Whether something is at the path, of whatever kind: a folder, a pipe, a
// file that may not be read, a loop of links. Only nothing there (a missing
// name, or a file where a folder on the way should be) is nothing.
bool IsSomething(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

std::string Joined(std::string_view folder, std::string_view relative) {
    std::string path(folder);
    if (path.empty() || path.back() != '/') path += '/';
    path += relative;
    return path;
}

} // namespace

namespace {

// Why a HOME names no folder the programs use ("it is a file", ...); nothing
// when it names a folder.
std::optional<std::string> UnusableHome(const char* home) {
    if (!IsAbsolute(home)) return "it is not an absolute path";
    struct stat st {};
    if (::stat(home, &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return "it does not exist";
        return std::string("it cannot be reached (") + std::strerror(errno) + ")";
    }
    if (S_ISDIR(st.st_mode)) return std::nullopt;
    return S_ISREG(st.st_mode) ? "it is a file" : "it is not a folder";
}

} // namespace

std::string HomeFolder() {
    // A HOME that names a missing folder or a file is no place to start a
    // dialog in (nor to look for data in): it counts as no HOME.
    if (const char* home = std::getenv("HOME"); home && !UnusableHome(home)) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && !UnusableHome(pw->pw_dir)) return pw->pw_dir;
    return "/";
}

std::optional<UnusedHome> SettleHomeFolder() {
    std::optional<UnusedHome> unused;
    if (const char* home = std::getenv("HOME"); home && *home)
        if (std::optional<std::string> reason = UnusableHome(home)) unused = UnusedHome{home, std::move(*reason)};
    const std::string home = HomeFolder();
    if (const char* now = std::getenv("HOME"); !now || home != now) ::setenv("HOME", home.c_str(), 1);
    return unused;
}

std::string DialogFolder(FileKind kind, std::string_view known) {
    if (const auto last = Remembered().find(kind); last != Remembered().end() && IsFolder(last->second))
        return last->second;
    if (std::string folder = FolderOf(known); IsFolder(folder)) return folder;
    return HomeFolder();
}

void RememberDialogFile(FileKind kind, std::string_view chosen) {
    if (std::string folder = FolderOf(chosen); IsFileKind(kind) && !folder.empty()) Remembered()[kind] = folder;
}

void ForgetDialogFolders() { Remembered().clear(); }

std::string UserDataFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // The XDG base directory rules ignore a relative value.
    const std::string base = IsAbsolute(data) ? std::string(data) : Joined(HomeFolder(), ".local/share");
    return Joined(base, "tavimo");
}

std::string FindDataFile(std::string_view programFolder, std::string_view relative) {
    std::string beside = Joined(programFolder, relative);
    if (IsFile(beside)) return beside;
    std::string own = Joined(UserDataFolder(), relative);
    if (IsFile(own)) return own;
    // No file in either: what stands in a file's place (a folder, a pipe, a
    // loop of links) is given, so that its reader can say why it read
    // nothing; the program's folder first, as for files.
    if (IsSomething(beside) || !IsSomething(own)) return beside;
    return own;
}

} // namespace platform
