// The download by address: every history page read with command 08 at its
// own address (the argument is in Download.h), and the choice of the way.
#include <algorithm>
#include <vector>

#include "logger/Comm.h"
#include "logger/Protocol.h"
#include "logger/config.h"
#include "logger/history/Download.h"
#include "platform/Ticks.h"

namespace {
// The first record area read both ways: 08 at page 8 and 0D's first page.
bool SameFirstPage(std::span<const uint8_t> area, std::span<const uint8_t> page) {
    return page.size() == static_cast<size_t>(kHistoryPageBytes) && std::ranges::equal(area, page.subspan(1));
}
} // namespace

long HistoryDownload::PageAddress(long k) { return (kFirstHistoryMemoryPage + k) * protocol::kAddressesPerPage; }

long HistoryDownload::MemoryCapacity(const HistoryPageGeometry& g) {
    return long{protocol::kPageCount - kFirstHistoryMemoryPage} * g.recordsPerPage;
}

bool HistoryDownload::ReadableByAddress(long count, const HistoryPageGeometry& g, bool wrapOn) {
    if (count <= 0 || g.recordsPerPage <= 0) return false;
    const long capacity = MemoryCapacity(g);
    return count < capacity || (!wrapOn && count == capacity);
}

void HistoryDownload::ChooseWay() {
    if (run_.firstArea.empty()) {
        // Page 8 as ReadMemory sends it, three times a try: a logger that
        // acknowledges none of two tries does not read by address. A reply
        // that breaks is a failed exchange, as for any page.
        std::vector<uint8_t> area;
        bool acknowledged = false;
        if (ReadMemoryExchange(area, kHistoryRecordArea, PageAddress(0), 2, &acknowledged)) {
            run_.firstArea = std::move(area);
        } else if (acknowledged) {
            run_.refusals = 0;
            CountFailure(true);
        } else if (++run_.refusals >= 2) {
            run_.way = Way::Pages;
        } else {
            // The rest of a frame whose acknowledgement was lost can take
            // the place of the next acknowledgements: the line settles
            // before the second try.
            WaitForInput(kRetryPauseTicks, 0);
        }
        return;
    }
    // 0D's first page: one transmission, a failure counted as any other.
    std::vector<uint8_t> page(kHistoryPageBytes);
    const std::vector<uint8_t> first{protocol::kCmdHistoryPage, static_cast<uint8_t>(PageRequest::First)};
    if (!SendFrame(first, 0) || !ReceiveFrame(page)) {
        CountFailure(true);
        return;
    }
    const std::vector<uint8_t> area = std::move(run_.firstArea);
    run_.firstArea.clear();
    if (!SameFirstPage(area, page)) {
        run_.way = Way::Pages;
        return;
    }
    run_.way = Way::Address;
    StoreAddressPage(area);
}

void HistoryDownload::StoreAddressPage(std::span<const uint8_t> area) {
    const HistoryPageGeometry& g = run_.geometry;
    run_.resync = false;
    run_.consecutiveFailures = 0;
    const long n = std::min<long>(g.recordsPerPage, recordCount_ - run_.addressPage * g.recordsPerPage);
    for (long j = 0; j < n; ++j) {
        const auto at = static_cast<size_t>(j * g.recordSize);
        // The end mark inside the count: the memory holds fewer records.
        if (std::all_of(area.begin() + static_cast<std::ptrdiff_t>(at), area.begin() + static_cast<std::ptrdiff_t>(at + 4),
                        [](uint8_t b) { return b == 0xFF; })) {
            run_.end = DownloadEnd::Error;
            return;
        }
        DecodeRecord(area, at, g.channels, gHistory[static_cast<size_t>(gHistoryCount)]);
        ++gHistoryCount;
        if (gHistoryCount >= kHistoryCapacity) {
            tag_ = DownloadTag::Cancel;
            run_.end = DownloadEnd::BufferFull;
            return;
        }
    }
    ++run_.addressPage;
    if (run_.progressMax < gHistoryCount) run_.progressMax = gHistoryCount;
    if (hooks_.pageStored) hooks_.pageStored();
    if (gHistoryCount >= recordCount_) run_.end = DownloadEnd::Complete;
}

DownloadEnd HistoryDownload::AddressStep() {
    if (platform::WaitsAborted()) {
        run_.end = DownloadEnd::Aborted;
        return run_.end;
    }
    const int failuresBefore = run_.totalFailures;
    if (run_.way == Way::Undecided) {
        ChooseWay();
    } else {
        std::vector<uint8_t> area;
        if (ReadMemoryExchange(area, kHistoryRecordArea, PageAddress(run_.addressPage), 0)) StoreAddressPage(area);
        else CountFailure(true);
    }
    if (platform::WaitsAborted()) run_.end = DownloadEnd::Aborted;
    if (run_.end != DownloadEnd::None) return run_.end;
    if (run_.totalFailures > failuresBefore) {
        if (hooks_.exchangeFailed) hooks_.exchangeFailed();
        WaitForInput(kRetryPauseTicks, 0);
    }
    return Continue();
}
