// Records and samples: a stored record decoded at any position with any
// value count, the packed timestamp and its time text, the clock reply, and
// a sample reply as the main window takes it (compacted for the channel
// count, decoded, pushed into the recent samples and shown by the settings
// of an image that the input also gives).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "logger/LiveReadings.h"
#include "logger/Main.h"
#include "logger/cmd.h"
#include "logger/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const auto channels = fuzzsupport::ChannelsOf(in.ConsumeIntegral<uint8_t>());
    const int n = in.ConsumeIntegralInRange<int>(-2, 12);
    const size_t position = in.ConsumeIntegralInRange<size_t>(0, 40);
    const auto sample = in.ConsumeBytes<uint8_t>(kSampleReplySize);
    const auto clock = in.ConsumeBytes<uint8_t>(7);
    const auto image = in.ConsumeRemainingBytes<uint8_t>();

    // Any record of the buffer.
    DataPoint point;
    point.Value.fill(123);
    const bool decoded = DecodeRecord(image, position, n, point);
    if (decoded) {
        FUZZ_CHECK(!point.TimeText.empty());
        for (int i = 0; i < n; ++i) FUZZ_CHECK(point.Value[static_cast<size_t>(i)] >= 0 && point.Value[static_cast<size_t>(i)] <= 65535);
        for (int i = n; i < kMaxRecordValues; ++i) FUZZ_CHECK(point.Value[static_cast<size_t>(i)] == 123);
    } else {
        FUZZ_CHECK(point.TimeText.empty());
        for (int32_t v : point.Value) FUZZ_CHECK(v == -1);
    }
    if (auto t = UnpackTimestamp(image)) {
        FUZZ_CHECK(image.size() >= kTimestampSize);
        const uint32_t word = PackTimestamp(*t);
        FUZZ_CHECK(word == (static_cast<uint32_t>(image[0]) | static_cast<uint32_t>(image[1]) << 8 |
                            static_cast<uint32_t>(image[2]) << 16 | static_cast<uint32_t>(image[3]) << 24));
    } else {
        FUZZ_CHECK(image.size() < kTimestampSize);
    }

    // The clock reply.
    if (clock.size() == 7) (void)ClockTextFromReply(clock.data());

    // The settings of the image, then the sample shown by them.
    NumAnalogChannels = static_cast<uint8_t>(channels.analog);
    NumDigitalChannels = static_cast<uint8_t>(channels.pulse);
    SetDefaultSettings();
    (void)DecodeSettings(image);
    std::vector<uint8_t> reply = sample;
    const bool compacted = CompactSampleReply(reply);
    FUZZ_CHECK(compacted == (reply.size() >= kSampleReplySize));
    DataPoint live;
    if (DecodeRecord(reply, 0, kSampleReplyValues, live)) AddSample(live);
    else AddSample(DataPoint{});
    return 0;
}
