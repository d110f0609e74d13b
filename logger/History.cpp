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
    owed_.clear();
    epoch_ = 0;
    frameOwed_ = false;
    gaveUpAnswers_ = 0;
    sentAt_.reset();
    lastStored_.clear();
    progressMax_ = recordCount_;
    return true;
}

std::vector<uint8_t> HistoryDownload::NextRequest() const {
    PageRequest x = firstPending_ ? PageRequest::First : resync_ ? PageRequest::Repeat : PageRequest::Next;
    return {protocol::kCmdHistoryPage, static_cast<uint8_t>(x)};
}

std::chrono::steady_clock::duration HistoryDownload::AnswerOwedTime() {
    return platform::TickLength() * std::max(kAnswerOwedTicks, kAnswerOwedTimeouts * gCommTimeout);
}

std::optional<HistoryDownload::Owed> HistoryDownload::Answered() {
    if (owed_.empty()) {
        // An answer no request is owed: one given up on has come after all.
        if (gaveUpAnswers_ > 0) --gaveUpAnswers_;
        return std::nullopt;
    }
    const Owed oldest = owed_.front();
    owed_.pop_front();
    return oldest;
}

void HistoryDownload::SettleEarlierEpochs(const std::optional<Owed>& answered) {
    while (!owed_.empty() && owed_.front().epoch < epoch_) owed_.pop_front();
    // The answer was taken for an earlier request's, whose own answer went
    // by unseen: the new page's request is the oldest of this epoch or a
    // later one, and that one has been answered too.
    if (answered && answered->epoch < epoch_ && !owed_.empty()) owed_.pop_front();
}

void HistoryDownload::ForgetExpired() {
    const auto now = std::chrono::steady_clock::now();
    while (!owed_.empty() && now - owed_.front().sentAt > AnswerOwedTime()) {
        owed_.pop_front();
        ++gaveUpAnswers_;
    }
}

DownloadEnd HistoryDownload::Accept(bool acknowledged, std::span<const uint8_t> reply) {
    if (end_ != DownloadEnd::None || tag_ == DownloadTag::Starting) return end_;
    const auto x = static_cast<PageRequest>(NextRequest()[1]);
    if (x == PageRequest::Next) ++epoch_;
    // Whether the request is the only one owed an answer: then an
    // acknowledgement in its own exchange is its own.
    const bool noneOwedBefore = owed_.empty();
    owed_.push_back({x, epoch_, sentAt_.value_or(std::chrono::steady_clock::now())});
    sentAt_.reset();
    const std::optional<Owed> answered = acknowledged ? Answered() : std::nullopt;
    const bool page = acknowledged && reply.size() == static_cast<size_t>(kHistoryPageBytes);
    // An acknowledged exchange without its page: the frame may still come.
    if (acknowledged) frameOwed_ = !page;
    if (!page) {
        ++totalFailures_;
        CountFailure();
        return end_;
    }
    // Until a page has arrived the logger may not have seen the first
    // request at all: a repeat would then name a page it never sent.
    firstPending_ = false;
    if (!lastStored_.empty() && std::ranges::equal(reply, lastStored_)) {
        const bool ownNext = x == PageRequest::Next && noneOwedBefore && gaveUpAnswers_ == 0;
        if (!ownNext) {
            ++repeatedPages_;
            if (!answered || answered->epoch < epoch_) {
                // A late answer: the page is asked for again.
                ++stalePages_;
                ++totalFailures_;
                CountFailure();
            } else {
                // A request sent since the last x = 1 found the logger at the
                // page stored last: that x = 1 never reached it and is sent
                // again. No progress either: the failures in a row go on
                // counting, so that a logger that never moves on still ends
                // the download.
                resync_ = false;
                if (++consecutiveFailures_ > kMaxConsecutiveFailures) end_ = DownloadEnd::Error;
            }
            return end_;
        }
        // The answer to x = 1 in its own exchange is the next page, equal
        // to the one before it byte for byte (a stopped clock and steady
        // readings): stored.
    }
    SettleEarlierEpochs(answered);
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

void HistoryDownload::DropWaitingAnswers() {
    auto& port = MSComm1().port;
    if (!port.IsOpen() || !port.HasWaiting()) return;
    // Each answer starts with its acknowledgement, and a frame start that
    // follows no acknowledgement is an answer whose acknowledgement was
    // lost. Neither byte stands inside a frame (it would be escaped).
    for (const uint8_t b : port.Read()) {
        if (b == protocol::kReplyAck) {
            Answered();
            frameOwed_ = true;
        } else if (b == protocol::kFrameStart) {
            if (!frameOwed_) Answered();
            frameOwed_ = false;
        }
    }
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
    // Late answers waiting now would go in the flush before the send.
    DropWaitingAnswers();
    ForgetExpired();
    sentAt_ = std::chrono::steady_clock::now();
    // One transmission: the download repeats at its own level.
    const bool acknowledged = SendFrame(request, 0);
    const bool received = acknowledged && ReceiveFrame(reply);
    if (Accept(acknowledged, received ? std::span<const uint8_t>(reply) : std::span<const uint8_t>()) !=
        DownloadEnd::None)
        return end_;
    if (resync_) {
        if (platform::WaitsAborted()) {
            end_ = DownloadEnd::Aborted;
            return end_;
        }
        if (hooks_.exchangeFailed) hooks_.exchangeFailed();
        WaitForInput(kRetryPauseTicks, 0);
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
