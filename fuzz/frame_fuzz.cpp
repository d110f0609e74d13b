// The wire frame: the decoder run over a byte stream frame after frame, the
// logger side's incremental receiver fed byte by byte, and the encoder,
// whose frames must decode to their payload.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/FuzzCheck.h"
#include "logger/Frame.h"
#include "logger/Protocol.h"

namespace {

void CheckRoundTrip(std::span<const uint8_t> payload) {
    const auto wire = frame::Encode(payload);
    if (payload.size() > static_cast<size_t>(protocol::kMaxPayload)) {
        FUZZ_CHECK(wire.empty());
        return;
    }
    const auto back = frame::Decode(wire, static_cast<int>(payload.size()));
    FUZZ_CHECK(back.error == frame::DecodeError::None);
    FUZZ_CHECK(back.consumed == wire.size());
    FUZZ_CHECK(std::equal(back.payload.begin(), back.payload.end(), payload.begin(), payload.end()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);

    // A reader of the stream: decode, skip what was consumed, decode again.
    const int expected = size > 0 ? data[0] - 2 : -1;
    for (int pass = 0; pass < 2; ++pass) {
        size_t at = 0;
        while (at < size) {
            const auto d = frame::Decode(bytes.subspan(at), pass == 0 ? -1 : expected);
            FUZZ_CHECK(d.consumed <= size - at);
            if (d.error == frame::DecodeError::None) {
                FUZZ_CHECK(d.consumed > 0);
                FUZZ_CHECK(d.payload.size() <= static_cast<size_t>(protocol::kMaxPayload));
                if (pass == 1 && expected >= 0) FUZZ_CHECK(static_cast<int>(d.payload.size()) == expected);
                CheckRoundTrip(d.payload);
            } else {
                FUZZ_CHECK(d.payload.empty());
            }
            if (d.consumed == 0) break;
            at += d.consumed;
        }
    }

    // The receiver: whatever frame it takes out is a payload that encodes
    // and decodes to itself.
    frame::Receiver receiver;
    for (uint8_t b : bytes) {
        const auto r = receiver.Feed(b);
        if (r.event == frame::Receiver::Event::Frame) CheckRoundTrip(r.payload);
        if (r.event == frame::Receiver::Event::Byte) FUZZ_CHECK(r.byte == b);
    }

    CheckRoundTrip(bytes);
    return 0;
}
