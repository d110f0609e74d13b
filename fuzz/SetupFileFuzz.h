#pragma once
// The body of the setup-file targets, one per single-logger build: the
// input's first byte gives the connected logger's channel counts, the rest
// is the file. A file that fails to load changes no setting; settings that
// load are saved and loaded again to the same file, as the setup editor's
// Save and Load would.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"
#include "logger/config.h"
#include "logger_app/logic/SetupFile.h"

namespace fuzzsupport {

inline int SetupFileOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    ConnectChannels(data[0]);
    const std::string_view file(reinterpret_cast<const char*>(data + 1), size - 1);
    const SetupFileHeader header{"Fuzz", 2, 0, 0, "01/02/2025", "10:11:12"};

    SetDefaultSettings();
    LoggerName = "before";
    std::string before;
    const bool beforeWritten = SetupFileText(header, before).ok();
    const auto result = ApplySetupFileText(file);
    if (!result.ok()) {
        std::string after;
        FUZZ_CHECK(SetupFileText(header, after).ok() == beforeWritten);
        FUZZ_CHECK(after == before);
        FUZZ_CHECK(LoggerName == "before");
    } else {
        std::string saved;
        if (SetupFileText(header, saved).ok()) {
            FUZZ_CHECK(ApplySetupFileText(saved).ok());
            std::string again;
            FUZZ_CHECK(SetupFileText(header, again).ok());
            FUZZ_CHECK(again == saved);
        }
    }

    return 0;
}

} // namespace fuzzsupport
