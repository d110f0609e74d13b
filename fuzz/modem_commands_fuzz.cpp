// The modem command file: its text parsed into commands, and the file
// reader's handling of the same bytes as read from a file (in memory: the
// path, file and size checks before the read are the unit tests' part).
#include <cstdint>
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

    // The file gives the commands its text gives; a refused one leaves the
    // list as it was.
    const std::vector<std::string> before{"kept"};
    std::vector<std::string> read = before;
    const bool taken = ReadModemCommandBytes(text, read);
    FUZZ_CHECK(taken == (size <= static_cast<size_t>(kMaxModemCommandFileBytes)));
    FUZZ_CHECK(read == (taken ? commands : before));
    return 0;
}
