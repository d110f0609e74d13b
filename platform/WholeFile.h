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
};
// The whole content of a regular file of at most maxBytes. Devices, pipes
// and directories are refused before they are opened, so a path can never
// block or reach hardware.
FileReadError ReadWholeFile(const std::string& path, std::string& bytes, std::size_t maxBytes);

// Whether a file that another program is to read is there for reading: a
// regular file (checked before it is opened, as above) that this process
// may open for reading. None for a readable file.
FileReadError CheckReadableFile(const std::string& path);

} // namespace platform
