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

} // namespace platform
