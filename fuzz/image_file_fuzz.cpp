// The logger image file: the input's first byte gives the operator's channel
// counts, the rest is the file (truncated images included). Its settings
// pages are decoded with the oxygen build's codec and its history recovered
// into the history buffer.
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "logger/History.h"
#include "logger/config.h"
#include "logger_app/logic/LoggerImageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int analog = data[0] & 0x0F;
    const int pulse = (data[0] >> 4) % 4;
    const std::span<const uint8_t> file(data + 1, size - 1);

    // The file as the loader reads it: refused when it ends before the
    // history pages, else as far as it goes (the reading itself, which
    // depends on the length only, is the unit tests' part).
    if (file.size() < static_cast<size_t>(imagefile::kSettingsBytes)) return 0;
    const std::vector<uint8_t> bytes(file.begin(), file.end());

    // The channel dialog offers 0..8 analog and 0..2 pulse channels.
    const bool admitted = analog <= 8 && pulse <= 2 && !imagefile::ChannelCountError(analog, pulse).has_value();
    const auto settings = imagefile::SettingsImageOf(bytes);
    FUZZ_CHECK(settings.size() == static_cast<size_t>(kGeneralImageSize));
    if (admitted) {
        NumAnalogChannels = static_cast<uint8_t>(analog);
        NumDigitalChannels = static_cast<uint8_t>(pulse);
        SetDefaultSettings();
        (void)DecodeSettings(settings);
    }

    gHistoryCount = 0;
    const auto recovered = imagefile::RecoverRecords(bytes, analog, pulse);
    FUZZ_CHECK(recovered.count == gHistoryCount);
    FUZZ_CHECK(recovered.count >= 0 && recovered.count <= kHistoryCapacity);
    if (!admitted) FUZZ_CHECK(recovered.count == 0);
    if (admitted && recovered.count > 0) {
        const long historyBytes = static_cast<long>(bytes.size()) - imagefile::kSettingsBytes;
        FUZZ_CHECK(static_cast<long>(recovered.count) * imagefile::RecordSize(analog, pulse) <= historyBytes);
    }
    return 0;
}
