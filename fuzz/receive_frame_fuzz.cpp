// ReceiveFrame fed from a byte stream: the input's first byte is the payload
// size the caller expects, the rest is what the logger sent. The bytes go
// through a pseudo-terminal into the program's own serial port, all of them
// before the call, and the tick is zero: a wait for bytes that never come
// ends at once, so each input runs the frame reader alone. A frame it takes
// must be the one the frame decoder finds in the same bytes.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzLine.h"
#include "logger/Comm.h"
#include "logger/Frame.h"
#include "logger/Protocol.h"
#include "platform/Ticks.h"

namespace {

fuzzsupport::Line gLine;

bool OpenLink() {
    if (!gLine.Open()) return false;
    platform::SetTickLength(std::chrono::milliseconds(0));
    gCommTimeout = 1;
    return OpenPort(9, "9600,N,8,1");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!OpenLink()) {
        std::fprintf(stderr, "receive_frame: no pseudo-terminal\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The pseudo-terminal holds a few kilobytes; a reply is at most 512.
    if (size < 1 || size > 2048) return 0;
    const size_t expected = data[0] % (protocol::kMaxPayload + 1);
    const std::span<const uint8_t> line(data + 1, size - 1);
    FUZZ_CHECK(gLine.Send(line, MSComm1().port));

    std::vector<uint8_t> payload(expected, 0xAA);
    const bool ok = ReceiveFrame(payload);
    FUZZ_CHECK(payload.size() == expected);
    if (ok) {
        const auto d = frame::Decode(line, static_cast<int>(expected));
        FUZZ_CHECK(d.error == frame::DecodeError::None);
        FUZZ_CHECK(d.payload == payload);
    }
    MSComm1().port.DiscardInput();
    return 0;
}
