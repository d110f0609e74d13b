#include "logger/History.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "logger/Comm.h"
#include "logger/LiveReadings.h"
#include "logger/Protocol.h"
#include "logger/config.h"
#include "platform/Ticks.h"

std::array<DataPoint, kHistoryCapacity> gHistory;
int32_t gHistoryCount = 0;
std::string CSVDateTimeSingleColumn;

HistoryPageGeometry PageGeometry(int analogChannels, int pulseChannels) {
    HistoryPageGeometry g;
    g.channels = analogChannels + pulseChannels;
    g.recordSize = 2 * g.channels + 4;
    g.recordsPerPage = kHistoryRecordArea / g.recordSize;
    return g;
}

const char* DownloadTagText(DownloadTag tag) {
    switch (tag) {
    case DownloadTag::Starting: return "Starting";
    case DownloadTag::Running: return "Running";
    case DownloadTag::Cancel: return "Cancel";
    case DownloadTag::Okay: return "Okay";
    }
    return "";
}

bool HistoryDownload::Begin() {
    if (tag_ != DownloadTag::Starting) return false;
    tag_ = DownloadTag::Running;
    end_ = DownloadEnd::None;
    gHistoryCount = 0;
    // The channel counts come from command 0F, which admits 1..8 analog and
    // 0..2 pulse channels, so a record is 6..24 bytes and fits a page.
    geometry_ = PageGeometry(NumAnalogChannels, NumDigitalChannels);
    firstPending_ = true;
    consecutiveFailures_ = 0;
    totalFailures_ = 0;
    repeatedPages_ = 0;
    stalePages_ = 0;
    resync_ = false;
    owed_ = 0;
    owedBeforeNext_ = 0;
    earlierAnswer_ = false;
    lastStored_.clear();
    progressMax_ = recordCount_;
    return true;
}

std::vector<uint8_t> HistoryDownload::NextRequest() const {
    PageRequest x = firstPending_ ? PageRequest::First : resync_ ? PageRequest::Repeat : PageRequest::Next;
    return {protocol::kCmdHistoryPage, static_cast<uint8_t>(x)};
}

void HistoryDownload::RequestSent() {
    // The answers owed to the requests before an x = 1 come before its own.
    if (NextRequest()[1] == static_cast<uint8_t>(PageRequest::Next)) owedBeforeNext_ = owed_;
    ++owed_;
    earlierAnswer_ = false;
}

void HistoryDownload::AckSeen() {
    earlierAnswer_ = owedBeforeNext_ > 0;
    AcksSeen(1);
}

void HistoryDownload::AcksSeen(long n) {
    owed_ = std::max(0L, owed_ - n);
    owedBeforeNext_ = std::max(0L, owedBeforeNext_ - n);
}

DownloadEnd HistoryDownload::Accept(bool exchanged, std::span<const uint8_t> reply) {
    if (end_ != DownloadEnd::None || tag_ == DownloadTag::Starting) return end_;
    if (!exchanged || reply.size() != static_cast<size_t>(kHistoryPageBytes)) {
        ++totalFailures_;
        CountFailure();
        return end_;
    }
    // Until a page has arrived the logger may not have seen the first
    // request at all: a repeat would then name a page it never sent.
    firstPending_ = false;
    if (!lastStored_.empty() && std::ranges::equal(reply, lastStored_)) {
        ++repeatedPages_;
        if (earlierAnswer_) {
            // A late answer: the page is asked for again on a settled line.
            ++stalePages_;
            ++totalFailures_;
            CountFailure();
        } else {
            // The logger holds the page stored last: the x = 1 before never
            // reached it and is sent again. No progress either: the failures
            // in a row go on counting, so that a logger that never moves on
            // still ends the download.
            resync_ = false;
            if (++consecutiveFailures_ > kMaxConsecutiveFailures) end_ = DownloadEnd::Error;
        }
        return end_;
    }
    resync_ = false;
    consecutiveFailures_ = 0;
    const int n = reply[0];
    if (n == 0) return EndOfHistory();
    if (n > geometry_.recordsPerPage) {
        end_ = DownloadEnd::Error;
        return end_;
    }
    lastStored_.assign(reply.begin(), reply.end());
    for (int j = 0; j < n; ++j) {
        DecodeRecord(reply, 1 + j * geometry_.recordSize, geometry_.channels, gHistory[static_cast<size_t>(gHistoryCount)]);
        ++gHistoryCount;
        if (gHistoryCount >= kHistoryCapacity) {
            tag_ = DownloadTag::Cancel;
            end_ = DownloadEnd::BufferFull;
            return end_;
        }
    }
    if (progressMax_ < gHistoryCount) progressMax_ = gHistoryCount;
    if (hooks_.pageStored) hooks_.pageStored();
    if (n < geometry_.recordsPerPage) return EndOfHistory();
    return end_;
}

void HistoryDownload::CountFailure() {
    ++consecutiveFailures_;
    resync_ = true;
    if (consecutiveFailures_ > kMaxConsecutiveFailures) end_ = DownloadEnd::Error;
}

DownloadEnd HistoryDownload::EndOfHistory() {
    // Fewer records than the status named are no completion: the records
    // that came are shown as after a stop, under the error message.
    if (gHistoryCount < recordCount_) {
        tag_ = DownloadTag::Cancel;
        end_ = DownloadEnd::Short;
    } else {
        end_ = DownloadEnd::Complete;
    }
    return end_;
}

DownloadEnd HistoryDownload::Continue() {
    if (end_ == DownloadEnd::None && tag_ != DownloadTag::Running) end_ = DownloadEnd::Stopped;
    return end_;
}

DownloadEnd HistoryDownload::Step() {
    if (end_ != DownloadEnd::None || tag_ != DownloadTag::Running) return Continue();
    // A closing program makes every wait fail at once: no failures to count.
    if (platform::WaitsAborted()) {
        end_ = DownloadEnd::Aborted;
        return end_;
    }
    const std::vector<uint8_t> request = NextRequest();
    std::vector<uint8_t> reply(kHistoryPageBytes);
    // Late answers waiting now go in the flush before the send: their
    // acknowledgements are counted first.
    if (const long acks = WaitingAcks()) AcksSeen(acks);
    RequestSent();
    // One transmission: the download repeats at its own level.
    bool exchanged = SendFrame(request, 0);
    if (exchanged) {
        AckSeen();
        exchanged = ReceiveFrame(reply);
    }
    if (Accept(exchanged, reply) != DownloadEnd::None) return end_;
    if (resync_) {
        if (platform::WaitsAborted()) {
            end_ = DownloadEnd::Aborted;
            return end_;
        }
        if (hooks_.exchangeFailed) hooks_.exchangeFailed();
        WaitForInput(kRetryPauseTicks, 0);
        AcksSeen(SettleLine(kQuietTicks, kSettleMaxTicks));
    }
    return Continue();
}

void HistoryDownload::Stop() {
    if (tag_ == DownloadTag::Running) tag_ = DownloadTag::Cancel;
}

void HistoryDownload::Acknowledge() {
    if (tag_ == DownloadTag::Running && end_ == DownloadEnd::Complete) tag_ = DownloadTag::Okay;
}

void HistoryDownload::Close() {
    if (end_ == DownloadEnd::Complete) Acknowledge();
    else Stop();
}

long WaitingAcks() {
    auto& port = MSComm1().port;
    if (!port.IsOpen() || !port.HasWaiting()) return 0;
    port.Fill();
    return static_cast<long>(std::ranges::count(port.Buffered(), protocol::kReplyAck));
}

long DropWaiting() {
    auto& port = MSComm1().port;
    if (!port.IsOpen() || !port.HasWaiting()) return 0;
    const std::vector<uint8_t> stale = port.Read();
    return static_cast<long>(std::ranges::count(stale, protocol::kReplyAck));
}

long SettleLine(int quietTicks, int maxTicks) {
    long acks = 0;
    for (int waited = 0;; waited += quietTicks) {
        // Nothing came since the last look (or in the ticks waited before):
        // the line is quiet.
        auto& port = MSComm1().port;
        if (!port.IsOpen() || !port.HasWaiting()) return acks;
        acks += DropWaiting();
        if (waited >= maxTicks || platform::WaitsAborted()) return acks;
        WaitForInput(quietTicks, 0);
    }
}

DownloadEnd RunHistoryDownload(HistoryDownload& download) {
    if (!download.Begin()) return DownloadEnd::None;
    try {
        while (download.Step() == DownloadEnd::None) {
        }
    } catch (const std::exception&) {
        if (!gErrorTrapping) throw;
        download.Fail();
    }
    if (download.End() == DownloadEnd::Complete) {
        if (download.GetHooks().completed) download.GetHooks().completed();
        // The completion texts stay until Okay (or the close box, or Stop
        // pressed while the last page came). A closing program ends the wait.
        while (download.Tag() == DownloadTag::Running && !platform::WaitsAborted()) {
            platform::PumpUntil([&] { return download.Tag() != DownloadTag::Running; },
                                platform::Deadline(std::chrono::hours(1)));
        }
    }
    return download.End();
}

// ---- The history list ----

namespace {
int AnalogCount() { return std::clamp<int>(NumAnalogChannels, 0, 8); }
int PulseCount() { return std::clamp<int>(NumDigitalChannels, 0, 2); }
} // namespace

std::vector<HistoryColumn> HistoryAnalogColumns() {
    std::vector<HistoryColumn> cols;
    for (int ch = 0; ch < AnalogCount(); ++ch) {
        if (AnalogEnable[static_cast<size_t>(ch)] == 0) continue;
        cols.push_back({HistoryColumn::Kind::Analog, ch, EngUnits[static_cast<size_t>(ch)], 1200});
    }
    return cols;
}

std::vector<HistoryColumn> HistoryPulseColumns() {
    std::vector<HistoryColumn> cols;
    for (int p = 0; p < PulseCount(); ++p) {
        if (DigitalEnable[static_cast<size_t>(p)] == 0) continue;
        cols.push_back({HistoryColumn::Kind::Pulse, p, EngUnits[static_cast<size_t>(8 + p)], 1440});
    }
    return cols;
}

void HistoryEngineeringValues(const DataPoint& record, std::array<double, 8>& eng) {
    eng.fill(0.0);
    for (int ch = 0; ch < AnalogCount(); ++ch) {
        if (AnalogEnable[static_cast<size_t>(ch)] == 0) continue;
        eng[static_cast<size_t>(ch)] = ScaleChannel(ch, record.Value[static_cast<size_t>(ch)]).value;
    }
}

std::string HistoryPulseText(const DataPoint& record, int pulseChannel) {
    const auto p = static_cast<size_t>(std::clamp(pulseChannel, 0, 1));
    const int32_t raw = record.Value[static_cast<size_t>(std::min(AnalogCount() + static_cast<int>(p), 9))];
    return FormatValue(static_cast<double>(raw) * PulseUnit[p], DecPlaces[8 + p]);
}
