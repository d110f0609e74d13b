#pragma once
// The user's own folders, as the programs use them for files: where a file
// dialog opens, and where the data files that lie beside the program on
// Windows (help files, flume and weir lists, flow tables) may be kept
// instead, since the folder of an installed program is not the user's to
// write in.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The user's home folder: $HOME when it is an absolute path of a folder
// that exists, else the password database's when that folder exists, else
// "/".
std::string HomeFolder();

// A HOME that is set but names no folder, and why ("it is a file", "it does
// not exist", ...).
struct UnusedHome {
    std::string home;
    std::string reason;
};
// Makes this process's HOME the folder HomeFolder() gives, when HOME is not
// that folder already (unset, or naming no folder), so that what Qt keeps
// for itself (its QtProject.conf, the file dialogs' places) goes where the
// programs' own settings go, and no missing HOME is made. The HOME so
// replaced, if it was set, to be named once a run; nothing after the first
// call.
std::optional<UnusedHome> SettleHomeFolder();

// The kinds of file the programs' file dialogs choose; each kind keeps its
// own folder. No count stands among the kinds, to be passed by mistake; a
// value forced into the type that is no kind has no folder of its own.
enum class FileKind { HistoryExport, AddressBook, ModemCommands, LoggerImage, FlowTable };
// Whether a value is a kind. The switch names every kind and has no
// default, so that -Wswitch stops the build when a kind is added to the enum
// alone.
constexpr bool IsFileKind(FileKind kind) {
    switch (kind) {
    case FileKind::HistoryExport:
    case FileKind::AddressBook:
    case FileKind::ModemCommands:
    case FileKind::LoggerImage:
    case FileKind::FlowTable: return true;
    }
    return false;
}
// Every kind, once, in the enum's order: its values from 0 up to the first
// that is no kind.
inline constexpr auto kFileKinds = [] {
    constexpr std::size_t count = [] {
        std::size_t n = 0;
        while (IsFileKind(static_cast<FileKind>(n))) ++n;
        return n;
    }();
    std::array<FileKind, count> kinds{};
    for (std::size_t i = 0; i < count; ++i) kinds[i] = static_cast<FileKind>(i);
    return kinds;
}();

// Where a file dialog for that kind of file opens: the folder of the file of
// that kind last chosen in this run; else the folder of known (a file of that
// kind the settings name, "" for none) when that folder exists; else the
// user's home folder. Never the program's folder.
std::string DialogFolder(FileKind kind, std::string_view known = {});
// A file a dialog of that kind gave: the next one opens in its folder. An
// empty path changes nothing.
void RememberDialogFile(FileKind kind, std::string_view chosen);
// Forgets every remembered folder (for tests).
void ForgetDialogFolders();

// The user's data folder for the programs' data files:
// $XDG_DATA_HOME/tavimo, or ~/.local/share/tavimo when that is unset or not
// an absolute path.
std::string UserDataFolder();
// The data file at relative (a name, or a path below the folder) in the
// program's folder when a regular file is there; else in the user's data
// folder when one is there; else where something else stands in its place
// (a folder, a pipe, a file that cannot be reached), the program's folder
// first, so that the reader can say why it is no file; else the program's
// folder's path, as before.
std::string FindDataFile(std::string_view programFolder, std::string_view relative);

} // namespace platform
