// The modem command file: its text parsed into commands, and the file read
// from disk (a copy of the input in a scratch file).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "logger/Connect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto commands = ParseModemCommands(text);
    FUZZ_CHECK(commands.size() <= static_cast<size_t>(kMaxModemCommands));
    for (const auto& c : commands) {
        FUZZ_CHECK(!c.empty());
        for (char ch : c) FUZZ_CHECK(ch != ';' && ch != ' ' && static_cast<unsigned char>(ch) >= 0x20);
    }

    static const std::string path = fuzzsupport::ScratchPath("modem.txt");
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
        std::vector<std::string> read;
        FUZZ_CHECK(ReadModemCommandFile(path, read));
        // The file gives the commands its text gives.
        FUZZ_CHECK(read.size() == commands.size());
    }
    return 0;
}
