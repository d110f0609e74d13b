#pragma once
// Reading a file whole, where a path may name anything.
#include <cstddef>
#include <string>

namespace platform {

enum class FileReadError {
    None,
    Missing,    // nothing at the path
    NotRegular, // a folder, device, pipe, ...
    TooLarge,   // more than maxBytes
    ReadError,  // no access, a loop of links, a read that failed, ...
    Utf16,      // text saved as UTF-16 (ReadTextFile only)
};
// The whole content of a regular file of at most maxBytes. Devices, pipes
// and directories are refused before they are opened, so a path can never
// block or reach hardware.
FileReadError ReadWholeFile(const std::string& path, std::string& bytes, std::size_t maxBytes);

// The same for a text file that the programs read as Windows-1252 or UTF-8
// (platform/Cp1252.h): a text saved as UTF-16 is refused (Utf16, no bytes),
// since read byte by byte its entries would not be recognised.
FileReadError ReadTextFile(const std::string& path, std::string& bytes, std::size_t maxBytes);

// Whether a file that another program is to read is there for reading: a
// regular file (checked before it is opened, as above) that this process
// may open for reading. None for a readable file.
FileReadError CheckReadableFile(const std::string& path);

// The system's words for why path cannot be opened as a regular file for
// reading, as the settings boxes give them ("No such file or directory",
// "Is a directory", "Permission denied", "Too many levels of symbolic
// links"), or "it is not a regular file" for a device or a pipe; empty for
// a regular file that this process may open for reading.
std::string NotReadableReason(const std::string& path);

} // namespace platform
