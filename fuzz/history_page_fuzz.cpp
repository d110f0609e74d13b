// The history download fed page replies: the input's first byte gives the
// channel counts and the record count of the status, then each exchange is
// a byte saying whether it was exchanged and, if so, a 241-byte page (the
// last one padded with zeros). The download must keep its counts within the
// buffer, and every stored record must be one the pages held.
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "logger/History.h"
#include "logger/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const auto channels = fuzzsupport::ConnectChannels(data[0]);
    HistoryDownload download(data[1] * 10L);
    FUZZ_CHECK(download.Begin());
    FUZZ_CHECK(gHistoryCount == 0);
    const auto& geometry = download.Geometry();
    FUZZ_CHECK(geometry.recordSize == 4 + 2 * (channels.analog + channels.pulse));
    FUZZ_CHECK(geometry.recordsPerPage * geometry.recordSize <= kHistoryRecordArea);

    size_t at = 2;
    int stored = 0;
    while (at < size && download.End() == DownloadEnd::None) {
        const bool exchanged = (data[at++] & 1) != 0;
        std::vector<uint8_t> page(kHistoryPageBytes, 0);
        if (exchanged) {
            const size_t n = std::min(size - at, page.size());
            std::copy(data + at, data + at + n, page.begin());
            at += n;
        }
        const int before = gHistoryCount;
        const auto end = download.Accept(exchanged, page);
        FUZZ_CHECK(end == download.End());
        FUZZ_CHECK(gHistoryCount >= before && gHistoryCount <= kHistoryCapacity);
        FUZZ_CHECK(gHistoryCount - before <= geometry.recordsPerPage);
        if (gHistoryCount > before) {
            FUZZ_CHECK(exchanged);
            FUZZ_CHECK(gHistoryCount - before <= page[0]);
        }
        stored = gHistoryCount;
        if (end == DownloadEnd::None) download.Continue();
    }
    FUZZ_CHECK(download.ProgressMax() >= download.RecordCount());
    FUZZ_CHECK(download.ProgressMax() >= stored);
    return 0;
}
