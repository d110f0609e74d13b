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

// ---- The ledger of requests and answers ----

void AnswerLedger::Reset(Duration window, Duration bound) {
    *this = AnswerLedger{};
    window_ = window;
    bound_ = bound;
}

void AnswerLedger::Sent(PageRequest x, Time at, Duration onTheLine, Duration byteTime) {
    sentAlone_ = frames_ >= Requests();
    sentAt_.push_back(at);
    lastHeard_ = at + onTheLine;
    byteTime_ = byteTime;
    bytesSinceSent_ = 0;
    if (x == PageRequest::Next) lastNext_ = Requests();
    firstByte_.reset();
}

void AnswerLedger::Bytes(Time at, size_t count) {
    if (sentAt_.empty()) return;
    if (!firstByte_) firstByte_ = at;
    // Bytes cross a line no faster than its rate, whatever they answer and
    // however late they are read: more of them since the request than its
    // rate lets through show a line faster than its rate (a USB port or a
    // pseudo-terminal that ignores it). There the wire time tells nothing.
    bytesSinceSent_ += count;
    if (byteTime_ > Duration::zero() &&
        bytesSinceSent_ > kBytesOnTheirWay + static_cast<size_t>((at - sentAt_.back()) / byteTime_))
        fastLine_ = true;
}

void AnswerLedger::Frame(Time at, std::optional<FrameStart> start) {
    lastFrameByte_ = at;
    // An answer to a download stopped before this one began is no answer
    // of this download.
    if (sentAt_.empty()) return;
    // Begun before the logger can have heard the request sent last, it
    // answers one of those before it. On a line faster than its rate every
    // answer would begin so: there the wire time is not used.
    const bool early = start && !fastLine_ && start->at < lastHeard_;
    if (start && !start->afterAck &&
        !(start->inPlaceOfAck && !early && start->at - sentAt_.back() <= AckPlace()))
        return;
    ++frames_;
    const long answerable = early ? Requests() - 1 : Requests();
    if (frames_ <= answerable) return;
    surplus_ = true;
    if (copyStored_) misled_ = true;
}

void AnswerLedger::Replied() {
    replyFrame_ = frames_;
    // The slowest reply in an exchange of its own sets how long an answer
    // owed is waited for.
    if (sentAlone_ && firstByte_ && !sentAt_.empty()) {
        const Duration latency = *firstByte_ - sentAt_.back();
        slowest_ = std::max(slowest_, latency);
        fastest_ = std::min(fastest_.value_or(latency), latency);
    }
}

AnswerLedger::Duration AnswerLedger::AnswerGap() const {
    const Duration least = 2 * platform::TickLength();
    return std::clamp<Duration>(2 * slowest_, least, std::max(least, window_));
}

AnswerLedger::Duration AnswerLedger::AckPlace() const {
    // Never under two ticks of the real length: a reader on a busy machine
    // may wake that late after the frame's first byte, whatever tick a test
    // has set.
    const Duration least = std::max<Duration>(2 * platform::TickLength(), 2 * kAckPlaceTick);
    return std::clamp<Duration>(2 * fastest_.value_or(Duration::zero()), least, std::max(least, AnswerGap()));
}

AnswerLedger::Time AnswerLedger::OwedDue() const {
    if (!Owed()) return Time{};
    const Time sent = sentAt_[static_cast<size_t>(frames_)];
    return std::min(std::max(sent, lastFrameByte_) + AnswerGap(), sent + bound_);
}

AnswerLedger::Time AnswerLedger::QuietDue() const {
    if (sentAt_.empty()) return Time{};
    return std::max(sentAt_.back(), lastFrameByte_) + AnswerGap();
}

// ---- The download ----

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
    ledger_.Reset(AnswerWindow(), AnswerOwedTime());
    pending_.reset();
    watch_.Reset();
    lastByte_ = 0;
    frameStart_ = {};
    lastStored_.clear();
    storedBefore_.clear();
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

void HistoryDownload::RequestSent(platform::Clock::duration onTheLine, platform::Clock::duration byteTime) {
    if (end_ != DownloadEnd::None || tag_ == DownloadTag::Starting) return;
    ledger_.Sent(static_cast<PageRequest>(NextRequest()[1]), platform::Now(), onTheLine, byteTime);
}

void HistoryDownload::FrameSeen() { ledger_.Frame(platform::Now()); }

DownloadEnd HistoryDownload::Take(std::span<const uint8_t> reply) {
    // An ended download, or one not begun, takes nothing more.
    if (end_ != DownloadEnd::None || tag_ == DownloadTag::Starting) return end_;
    // A copy left undecided by an exchange that was cut short is no longer
    // the reply: this exchange's reply is.
    pending_.reset();
    // A surplus frame seen since the last exchange may have made a stored
    // copy wrong: that ends the download before anything more is stored.
    if (Settle() != DownloadEnd::None) return end_;
    if (reply.size() != static_cast<size_t>(kHistoryPageBytes)) {
        CountFailure(true);
        return Settle();
    }
    // Until a page has arrived the logger may not have seen the first
    // request at all: a repeat would then name a page it never sent.
    firstPending_ = false;
    ledger_.Replied();
    const bool copyOfP = !lastStored_.empty() && std::ranges::equal(reply, lastStored_);
    // Records are stored in time order, so a page stored before P comes
    // again only as an answer sent again (a late one, or one that a link
    // repeated), never as the next page; nor is it this request's answer.
    // Not P, not one of those: the next page, whichever request it answers.
    const bool sentAgain = !copyOfP && storedBefore_.contains(PageKey(reply));
    if (!copyOfP && !sentAgain) return StorePage(reply);
    // A copy answering a request before the last x = 1, or an answer sent
    // again: the page the logger is at is asked for (x = 2).
    if (sentAgain || !ledger_.ReplyAtOrAfterLastNext()) {
        ++repeatedPages_;
        ++stalePages_;
        CountFailure(true);
        return Settle();
    }
    pending_.emplace(reply.begin(), reply.end());
    // The counts decide, once the answers still owed have come or are
    // overdue.
    if (!ledger_.Owed()) return Decide();
    return end_;
}

bool HistoryDownload::OneTime(std::span<const uint8_t> page) const {
    const int n = page[0];
    const auto size = static_cast<size_t>(geometry_.recordSize);
    for (int j = 1; j < n; ++j) {
        const auto at = 1 + static_cast<size_t>(j) * size;
        if (at + 4 > page.size() || !std::equal(page.begin() + 1, page.begin() + 5, page.begin() + static_cast<std::ptrdiff_t>(at)))
            return false;
    }
    return true;
}

std::string HistoryDownload::PageKey(std::span<const uint8_t> page) {
    return {page.begin(), page.end()};
}

DownloadEnd HistoryDownload::Decide() {
    // Nothing left to decide: only a surplus frame seen while listening may
    // still change the end.
    if (!pending_) return Settle();
    const std::vector<uint8_t> reply = std::move(*pending_);
    pending_.reset();
    // An end taken while the answers owed were waited for stands.
    if (end_ != DownloadEnd::None) return end_;
    // With a running clock the next page begins no earlier than P ends: a
    // copy of P is never the next page, whatever the counts say.
    const bool stoppedClock = OneTime(reply);
    if (stoppedClock && ledger_.Even()) {
        // Every request answered once, the last x = 1 among them: the logger
        // had moved on, and its next page equals P byte for byte.
        ledger_.CopyStored();
        return StorePage(reply);
    }
    // Not stored. No progress either: the failures go on counting, so that
    // a logger that never moves on still ends the download.
    ++repeatedPages_;
    // What to ask next. With a running clock, after an x = 1: had the
    // logger heard it, it is at the next page, which x = 2 brings without
    // skipping one; had it not, x = 2 brings P again, and then, as after
    // the x = 2 of a failed exchange, the logger is at P: x = 1. With a
    // stopped clock x = 2 would tell nothing (the next page may equal P):
    // the x = 1 is taken as unheard and sent again; a page missed so shows
    // in the record count.
    CountFailure(!stoppedClock && ledger_.LastWasNext());
    return Settle();
}

DownloadEnd HistoryDownload::Accept(bool answered, std::span<const uint8_t> reply) {
    if (end_ != DownloadEnd::None || tag_ == DownloadTag::Starting) return end_;
    RequestSent();
    if (answered) FrameSeen();
    Take(reply);
    return Decide();
}

DownloadEnd HistoryDownload::StorePage(std::span<const uint8_t> reply) {
    ledger_.PageStored();
    resync_ = false;
    consecutiveFailures_ = 0;
    const int n = reply[0];
    if (n == 0) return EndOfHistory();
    if (n > geometry_.recordsPerPage) {
        end_ = DownloadEnd::Error;
        return end_;
    }
    if (!lastStored_.empty()) storedBefore_.insert(PageKey(lastStored_));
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
    return Settle();
}

void HistoryDownload::CountFailure(bool resync) {
    ++totalFailures_;
    ++consecutiveFailures_;
    resync_ = resync;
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
    return Settle();
}

DownloadEnd HistoryDownload::Settle() {
    // Only the ends that claim the records (or none yet) give way: Stopped,
    // BufferFull and Aborted say what they are whatever came, Error already
    // is the error.
    if (ledger_.Misled() && (end_ == DownloadEnd::None || end_ == DownloadEnd::Complete || end_ == DownloadEnd::Short))
        end_ = DownloadEnd::Error;
    return end_;
}

DownloadEnd HistoryDownload::Continue() {
    if (end_ == DownloadEnd::None && tag_ != DownloadTag::Running) end_ = DownloadEnd::Stopped;
    return end_;
}

// The link as the download sees it for one Step: every byte handed on or
// dropped goes through the frame watch, each whole frame counted; the
// request counts from the moment it is written.
class HistoryDownload::LineWatch final : public platform::PortTap {
public:
    LineWatch(HistoryDownload& d, std::vector<uint8_t> wire) : d_(d), wire_(std::move(wire)) {
        MSComm1().port.SetTap(this);
    }
    ~LineWatch() { MSComm1().port.SetTap(nullptr); }
    LineWatch(const LineWatch&) = delete;
    LineWatch& operator=(const LineWatch&) = delete;

    void Taken(std::span<const uint8_t> bytes) override {
        if (bytes.empty()) return;
        const auto now = platform::Now();
        d_.ledger_.Bytes(now, bytes.size());
        for (const uint8_t b : bytes) {
            // A frame's start byte is the last bare one before its end.
            if (b == protocol::kFrameStart) {
                d_.frameStart_ = {now, d_.lastByte_ == protocol::kReplyAck, firstAfterRequest_};
            }
            d_.lastByte_ = b;
            firstAfterRequest_ = false;
            if (d_.watch_.Feed(b)) d_.ledger_.Frame(now, d_.frameStart_);
            else if (d_.watch_.InFrame()) d_.ledger_.FrameByte(now);
        }
    }
    void Written(std::span<const uint8_t> bytes) override {
        if (sent_ || !std::ranges::equal(bytes, wire_)) return;
        sent_ = true;
        firstAfterRequest_ = true;
        // Ten bits a byte on the line.
        const int baud = MSComm1().port.Baud();
        const auto byteTime = baud > 0 ? std::chrono::duration_cast<platform::Clock::duration>(
                                             std::chrono::nanoseconds(10'000'000'000LL / baud))
                                       : platform::Clock::duration::zero();
        d_.RequestSent(byteTime * static_cast<long>(bytes.size()), byteTime);
    }

    // Reads what is waiting, through the watch.
    static void TakeWaiting() {
        auto& port = MSComm1().port;
        if (port.IsOpen() && port.HasWaiting()) port.Read();
    }
    // Waits, keeping the event queue running, until a byte comes or the
    // moment `until` has passed, then reads what came.
    static void ListenUntil(platform::Clock::time_point until) {
        const auto left = until - platform::Now();
        if (left > platform::Clock::duration::zero()) {
            const auto tick = platform::TickLength();
            const auto ticks = static_cast<int>((left + tick - std::chrono::nanoseconds(1)) / tick);
            WaitForInput(std::max(ticks, 1), 1);
        }
        TakeWaiting();
    }

private:
    HistoryDownload& d_;
    std::vector<uint8_t> wire_;
    bool sent_ = false;
    bool firstAfterRequest_ = false; // no byte handed on since the request
};

std::vector<uint8_t> HistoryDownload::Exchange() {
    // The answers that came since the last exchange are counted as the
    // send drops them, after letting the line settle.
    std::vector<uint8_t> reply(kHistoryPageBytes);
    // One transmission: the download repeats at its own level.
    if (!SendFrame(NextRequest(), 0) || !ReceiveFrame(reply)) return {};
    return reply;
}

bool HistoryDownload::WaitForOwedAnswers() {
    // Listens while a copy waits, an answer is owed, and nobody stopped the
    // download, the program or the port: each wait ends at the owed
    // answer's due time, which moves on as frames come.
    while (pending_ && ledger_.Owed() && tag_ == DownloadTag::Running && !platform::WaitsAborted() &&
           MSComm1().port.IsOpen()) {
        const auto due = ledger_.OwedDue();
        // Overdue: the answer is not coming soon; the counts decide as they are.
        if (platform::Now() >= due) break;
        LineWatch::ListenUntil(due);
    }
    // A closing program ends the download at once, with nothing to show.
    if (platform::WaitsAborted()) {
        end_ = DownloadEnd::Aborted;
        return false;
    }
    // Stop during the wait: the copy is dropped undecided, the Stop end taken.
    if (tag_ != DownloadTag::Running) {
        pending_.reset();
        Continue();
        return false;
    }
    return true;
}

void HistoryDownload::ListenForSurplus() {
    // Listens until the line has been quiet for AnswerGap, stopped early by
    // a closing program or a closed port; a surplus frame ends the wait.
    while (!ledger_.Misled() && !platform::WaitsAborted() && MSComm1().port.IsOpen()) {
        const auto due = ledger_.QuietDue();
        if (platform::Now() >= due) break;
        LineWatch::ListenUntil(due);
    }
}

DownloadEnd HistoryDownload::Step() {
    if (end_ != DownloadEnd::None || tag_ != DownloadTag::Running) return Continue();
    // A closing program makes every wait fail at once: no failures to count.
    if (platform::WaitsAborted()) {
        end_ = DownloadEnd::Aborted;
        return end_;
    }
    const int failuresBefore = totalFailures_;
    {
        LineWatch watch(*this, frame::Encode(NextRequest()));
        Take(Exchange());
        if (pending_ && !WaitForOwedAnswers()) return end_;
        Decide();
        // Only the ends that claim the records; a running clock stores no copy.
        if ((end_ == DownloadEnd::Complete || end_ == DownloadEnd::Short) && ledger_.CopyWasStored())
            ListenForSurplus();
    }
    if (Settle() != DownloadEnd::None) return end_;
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
