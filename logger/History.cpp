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
    nextAnswered_ = false;
    lastAnswer_.reset();
    answersSeen_ = 0;
    settled_ = 0;
    slowestAnswer_ = {};
    givenUp_ = 0;
    takenUnheard_ = 0;
    storedInDoubt_ = false;
    doubtConfirmed_ = false;
    pending_.reset();
    watch_.Reset();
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

std::chrono::steady_clock::duration HistoryDownload::AnswerWindow() {
    return platform::TickLength() * (gCommTimeout + 3);
}

void HistoryDownload::ForgetExpired() {
    const auto now = std::chrono::steady_clock::now();
    while (!owed_.empty() && now - owed_.front().sentAt > AnswerOwedTime()) {
        owed_.pop_front();
        ++givenUp_;
    }
}

void HistoryDownload::RequestSent() {
    if (end_ != DownloadEnd::None || tag_ == DownloadTag::Starting) return;
    ForgetExpired();
    const auto x = static_cast<PageRequest>(NextRequest()[1]);
    if (x == PageRequest::Next) {
        ++epoch_;
        nextAnswered_ = false;
    }
    owed_.push_back({x, epoch_, std::chrono::steady_clock::now()});
}

void HistoryDownload::AnswerSeen() {
    ++answersSeen_;
    if (owed_.empty()) {
        lastAnswer_.reset();
        // An answer no request is owed: one given up or taken as unheard
        // has come after all.
        if (givenUp_ > 0) {
            --givenUp_;
        } else if (takenUnheard_ > 0) {
            --takenUnheard_;
            // The answers since may have been taken for the requests after
            // their own: a copy of P stored since cannot be trusted.
            if (storedInDoubt_) doubtConfirmed_ = true;
        }
        return;
    }
    lastAnswer_ = owed_.front();
    owed_.pop_front();
    ++settled_;
    if (lastAnswer_->x == PageRequest::Next && lastAnswer_->epoch == epoch_) nextAnswered_ = true;
}

void HistoryDownload::SettleEarlierEpochs(const std::optional<Owed>& answered) {
    while (!owed_.empty() && owed_.front().epoch < epoch_) owed_.pop_front();
    // The answer was taken for an earlier request's, whose own answer went
    // by unseen: the new page's request is the oldest of this epoch or a
    // later one, and that one has been answered too.
    if (answered && answered->epoch < epoch_ && !owed_.empty()) owed_.pop_front();
}

DownloadEnd HistoryDownload::Take(std::span<const uint8_t> reply) {
    if (end_ != DownloadEnd::None || tag_ == DownloadTag::Starting) return end_;
    if (doubtConfirmed_) {
        end_ = DownloadEnd::Error;
        return end_;
    }
    pending_.reset();
    if (reply.size() != static_cast<size_t>(kHistoryPageBytes)) {
        ++totalFailures_;
        CountFailure();
        return end_;
    }
    // Until a page has arrived the logger may not have seen the first
    // request at all: a repeat would then name a page it never sent.
    firstPending_ = false;
    const std::optional<Owed> answered = lastAnswer_;
    if (lastStored_.empty() || !std::ranges::equal(reply, lastStored_)) return StorePage(reply, answered);
    if (!answered || answered->epoch < epoch_) {
        // A late answer: the page is asked for again.
        ++repeatedPages_;
        ++stalePages_;
        ++totalFailures_;
        CountFailure();
        return end_;
    }
    // Whether the logger moved on before this answer: decided once the
    // requests still owed have answered or had their time.
    pending_ = Pending{std::vector<uint8_t>(reply.begin(), reply.end()), *answered, owed_.size(), settled_};
    if (owed_.empty()) return Decide();
    return end_;
}

DownloadEnd HistoryDownload::Decide() {
    if (!pending_) return end_;
    const Pending p = std::move(*pending_);
    pending_.reset();
    if (end_ != DownloadEnd::None) return end_;
    // The requests whose answers did not come are taken as unheard.
    takenUnheard_ += static_cast<long>(owed_.size());
    owed_.clear();
    const bool allAnswered = settled_ - p.settledBefore == static_cast<long>(p.owedAfter);
    if (doubtConfirmed_) {
        end_ = DownloadEnd::Error;
        return end_;
    }
    if (allAnswered && nextAnswered_ && givenUp_ == 0) {
        // Every request since the last x = 1 answered, that x = 1 among
        // them: the logger had moved on, and its next page equals P byte for
        // byte (a stopped clock and steady readings).
        if (takenUnheard_ > 0) storedInDoubt_ = true;
        return StorePage(p.reply, p.answered);
    }
    // The x = 1 is taken as unheard and sent again. No progress either:
    // the failures go on counting, so that a logger that never moves on
    // still ends the download.
    ++repeatedPages_;
    ++totalFailures_;
    resync_ = false;
    if (++consecutiveFailures_ > kMaxConsecutiveFailures) end_ = DownloadEnd::Error;
    return end_;
}

DownloadEnd HistoryDownload::Accept(bool answered, std::span<const uint8_t> reply) {
    if (end_ != DownloadEnd::None || tag_ == DownloadTag::Starting) return end_;
    RequestSent();
    if (answered) AnswerSeen();
    else lastAnswer_.reset();
    Take(reply);
    return Decide();
}

DownloadEnd HistoryDownload::StorePage(std::span<const uint8_t> reply, const std::optional<Owed>& answered) {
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

// The link as the download sees it for one Step: every byte handed on or
// dropped goes through the frame watch, each whole frame an answer; the
// request is owed from the moment it is written.
class HistoryDownload::LineWatch final : public platform::PortTap {
public:
    LineWatch(HistoryDownload& d, std::vector<uint8_t> wire) : d_(d), wire_(std::move(wire)) {
        MSComm1().port.SetTap(this);
    }
    ~LineWatch() { MSComm1().port.SetTap(nullptr); }
    LineWatch(const LineWatch&) = delete;
    LineWatch& operator=(const LineWatch&) = delete;

    void Taken(std::span<const uint8_t> bytes) override {
        if (sent_ && !firstAfterWrite_ && !bytes.empty()) firstAfterWrite_ = std::chrono::steady_clock::now();
        for (const uint8_t b : bytes) {
            frameEnded_ = d_.watch_.Feed(b);
            if (frameEnded_) d_.AnswerSeen();
            if (frameEnded_ || d_.watch_.InFrame()) lastFrameByte_ = std::chrono::steady_clock::now();
        }
    }
    void Written(std::span<const uint8_t> bytes) override {
        if (sent_ || !std::ranges::equal(bytes, wire_)) return;
        sent_ = true;
        aloneOwed_ = d_.owed_.empty();
        d_.RequestSent();
        writtenAt_ = std::chrono::steady_clock::now();
    }
    // How long the logger took to begin answering the request, when it was
    // the only one owed an answer and the bytes after it were its answer.
    std::optional<std::chrono::steady_clock::duration> Latency() const {
        if (!sent_ || !aloneOwed_ || !firstAfterWrite_) return std::nullopt;
        return *firstAfterWrite_ - writtenAt_;
    }

    // The last byte handed on ended a whole frame.
    bool FrameEnded() const { return frameEnded_; }
    std::chrono::steady_clock::time_point LastFrameByte() const { return lastFrameByte_; }
    // Reads what is waiting, through the watch.
    static void TakeWaiting() {
        auto& port = MSComm1().port;
        if (port.IsOpen() && port.HasWaiting()) port.Read();
    }
    // Waits, keeping the event queue running, until a byte comes or the
    // moment `until` has passed.
    static void WaitForByteUntil(std::chrono::steady_clock::time_point until) {
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return;
        const auto tick = platform::TickLength();
        const auto ticks = static_cast<int>((left + tick - std::chrono::nanoseconds(1)) / tick);
        WaitForInput(std::max(ticks, 1), 1);
    }

private:
    HistoryDownload& d_;
    std::vector<uint8_t> wire_;
    bool sent_ = false;
    bool aloneOwed_ = false;
    std::chrono::steady_clock::time_point writtenAt_{};
    std::optional<std::chrono::steady_clock::time_point> firstAfterWrite_;
    bool frameEnded_ = false;
    std::chrono::steady_clock::time_point lastFrameByte_{};
};

std::chrono::steady_clock::duration HistoryDownload::AnswerGap() const {
    const std::chrono::steady_clock::duration least = 2 * platform::TickLength();
    return std::clamp<std::chrono::steady_clock::duration>(2 * slowestAnswer_, least, std::max(least, AnswerWindow()));
}

void HistoryDownload::WaitForOwedAnswers(LineWatch& watch) {
    // Answers come in order, each right after the one before once the
    // logger has heard its request: one not begun within AnswerGap of both
    // its request and the last frame is not coming.
    while (pending_ && !owed_.empty() && tag_ == DownloadTag::Running && !platform::WaitsAborted()) {
        const Owed& oldest = owed_.front();
        const auto due = std::min(std::max(oldest.sentAt, watch.LastFrameByte()) + AnswerGap(),
                                  oldest.sentAt + AnswerOwedTime());
        if (std::chrono::steady_clock::now() >= due) {
            owed_.pop_front();
            ++takenUnheard_;
            continue;
        }
        LineWatch::WaitForByteUntil(due);
        LineWatch::TakeWaiting();
        if (!MSComm1().port.IsOpen()) break;
    }
}

void HistoryDownload::ListenAfterLastPage(LineWatch& watch) {
    // Until the line has shown no frame for AnswerGap, and never longer
    // than AnswerOwedTime.
    const auto start = std::chrono::steady_clock::now();
    while (!doubtConfirmed_ && MSComm1().port.IsOpen() && !platform::WaitsAborted()) {
        const auto due = std::min(std::max(start, watch.LastFrameByte()) + AnswerGap(), start + AnswerOwedTime());
        if (std::chrono::steady_clock::now() >= due) return;
        LineWatch::WaitForByteUntil(due);
        LineWatch::TakeWaiting();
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
    LineWatch watch(*this, frame::Encode(request));
    const int failuresBefore = totalFailures_;
    // The answers that came since the last exchange are counted as they go.
    LineWatch::TakeWaiting();
    lastAnswer_.reset();
    std::vector<uint8_t> reply(kHistoryPageBytes);
    // One transmission: the download repeats at its own level.
    const bool acknowledged = SendFrame(request, 0);
    const bool received = acknowledged && ReceiveFrame(reply);
    // A reply the receive took whole is an answer, whatever the watch made
    // of it.
    if (received && !watch.FrameEnded()) {
        watch_.Reset();
        AnswerSeen();
    }
    // The slowest answer in its own exchange sets how long an answer owed
    // is waited for beside a copy of P.
    if (received) {
        if (const auto latency = watch.Latency(); latency && *latency > slowestAnswer_) slowestAnswer_ = *latency;
    }
    Take(received ? std::span<const uint8_t>(reply) : std::span<const uint8_t>());
    if (pending_) {
        WaitForOwedAnswers(watch);
        if (platform::WaitsAborted()) {
            end_ = DownloadEnd::Aborted;
            return end_;
        }
        if (tag_ != DownloadTag::Running) {
            pending_.reset();
            return Continue();
        }
        Decide();
    }
    // After a copy of P stored in doubt, an answer still on its way would
    // show that the answers were taken for the wrong requests.
    if (end_ == DownloadEnd::Complete && storedInDoubt_ && takenUnheard_ > 0) ListenAfterLastPage(watch);
    if (doubtConfirmed_ && (end_ == DownloadEnd::None || end_ == DownloadEnd::Complete || end_ == DownloadEnd::Short))
        end_ = DownloadEnd::Error;
    if (end_ != DownloadEnd::None) return end_;
    if (totalFailures_ > failuresBefore && hooks_.exchangeFailed) hooks_.exchangeFailed();
    if (resync_) {
        if (platform::WaitsAborted()) {
            end_ = DownloadEnd::Aborted;
            return end_;
        }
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

void HistoryChannelCellTexts(const DataPoint& record, const std::vector<HistoryColumn>& cols,
                             std::vector<std::string>& texts, const HistoryOwnCell& ownCell) {
    std::array<double, 8> eng{};
    HistoryEngineeringValues(record, eng);
    texts.resize(cols.size());
    for (size_t k = 0; k < cols.size(); ++k) {
        const HistoryColumn& c = cols[k];
        if (ownCell(c, eng, texts[k])) continue;
        switch (c.kind) {
        case HistoryColumn::Kind::Analog: {
            const auto ch = static_cast<size_t>(std::clamp(c.channel, 0, 7));
            texts[k] = FormatValue(eng[ch], DecPlaces[ch]);
            break;
        }
        case HistoryColumn::Kind::Pulse:
            texts[k] = HistoryPulseText(record, c.channel);
            break;
        case HistoryColumn::Kind::Relay:
            texts[k].clear();
            break;
        }
    }
}
