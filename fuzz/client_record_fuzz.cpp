// The multi-logger program's settings image into a client record: the
// input's first byte gives the record's channel counts and whether its
// logger samples on demand, the rest is the image (any length). The record
// is then copied into the settings variables, as a client window does
// before the shared code runs, and its flow device checked.
#include <cstdint>
#include <span>

#include "access/core/ClientRecord.h"
#include "fuzz/FuzzCheck.h"
#include "logger/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const auto channels = fuzzsupport::ChannelsOf(data[0]);
    multi::ClientRecord record;
    record.NumAnalogChannels = static_cast<uint8_t>(channels.analog);
    record.NumDigitalChannels = static_cast<uint8_t>(channels.pulse);
    record.SODSupported = (data[0] & 0x80) != 0;
    const uint8_t analogBefore = NumAnalogChannels;
    const std::string nameBefore = LoggerName;
    (void)multi::DecodeSettings(std::span<const uint8_t>(data + 1, size - 1), record);
    // The module-level variables are left as they were.
    FUZZ_CHECK(NumAnalogChannels == analogBefore && LoggerName == nameBefore);
    FUZZ_CHECK(record.NumAnalogChannels == channels.analog);
    for (size_t ch = static_cast<size_t>(channels.analog); ch < 8; ++ch) FUZZ_CHECK(record.AnalogEnable[ch] == 0);
    multi::CopyRecordToSettings(record);
    multi::ClientRecord back;
    multi::CopySettingsToRecord(back);
    FUZZ_CHECK(back.LoggerName == record.LoggerName);
    return 0;
}
