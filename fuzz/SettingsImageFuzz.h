#pragma once
// The body of the settings image targets, one per build: the input's first
// byte gives the channel counts, the rest is the image as read from a
// logger (any length). The image is decoded into the settings variables and
// shown in the settings summary. Settings read from a whole image that
// encode again must be stable: their image decodes and encodes to the same
// bytes, so programming a logger with what was read from it writes what was
// read.
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "logger/LiveReadings.h"
#include "logger/config.h"

namespace fuzzsupport {

inline int SettingsImageOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    ConnectChannels(data[0]);
    SetDefaultSettings();
    const std::span<const uint8_t> image(data + 1, size - 1);
    const bool decoded = DecodeSettings(image);
    ShowSettingsSummary();
    // A short image leaves defaults in the later fields, which are no
    // logger's settings: the factory image enables every channel, connected
    // or not.
    if (!decoded) return 0;

    std::vector<uint8_t> first;
    if (!EncodeSettings(first)) return 0;
    FUZZ_CHECK(DecodeSettings(first));
    std::vector<uint8_t> second;
    FUZZ_CHECK(EncodeSettings(second));
    if (first != second) {
        for (size_t i = 0; i < first.size() && i < second.size(); ++i)
            if (first[i] != second[i]) std::fprintf(stderr, "image byte %zu: %02X then %02X\n", i, first[i], second[i]);
    }
    FUZZ_CHECK(first == second);
    return 0;
}

} // namespace fuzzsupport
