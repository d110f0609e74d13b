#pragma once
// What the fuzz targets share: a check that ends the run like a crash when a
// property that every input must keep is broken, the channel counts a target
// takes from its input's first byte, and a folder for scratch files.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "logger/config.h"

#define FUZZ_CHECK(cond)                                                                  \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

namespace fuzzsupport {

// Analog 1..8 and pulse 0..2 from one byte, as a logger's information
// reply could give them.
struct Channels {
    int analog = 1;
    int pulse = 0;
};
inline Channels ChannelsOf(unsigned char b) {
    return Channels{1 + (b & 7), (b >> 3) % 3};
}
// The same counts made those of the connected logger.
inline Channels ConnectChannels(unsigned char b) {
    const Channels c = ChannelsOf(b);
    NumAnalogChannels = static_cast<uint8_t>(c.analog);
    NumDigitalChannels = static_cast<uint8_t>(c.pulse);
    return c;
}

// A scratch file of this process for a file target's input, removed at
// exit: in memory (/dev/shm) where there is one, so a run of millions of
// inputs does not wait on a disk.
inline std::string ScratchPath(const std::string& name) {
    static std::vector<std::string> made;
    struct stat st {};
    const std::string folder = ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
    if (made.empty()) std::atexit([] {
        for (const auto& p : made) ::unlink(p.c_str());
    });
    made.push_back(folder + "/tavimo-fuzz-" + std::to_string(::getpid()) + "-" + name);
    return made.back();
}

} // namespace fuzzsupport
