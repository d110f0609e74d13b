#include "logger/History.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "logger/Comm.h"
#include "logger/LiveReadings.h"
#include "logger/Protocol.h"
#include "logger/cmd.h"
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

// ---- The pace of the answers ----

void AnswerPace::Sent(Time at, Duration onTheLine, Duration byteTime) {
    sentAt_ = at;
    heardAt_ = at + onTheLine;
    byteTime_ = byteTime;
    bytesSinceSent_ = 0;
    firstByte_.reset();
}

void AnswerPace::Bytes(Time at, size_t count) {
    if (!firstByte_) firstByte_ = at;
    // Bytes cross a line no faster than its rate, whatever they answer and
    // however late they are read: more of them since the request than its
    // rate lets through show a line faster than its rate (a USB port or a
    // pseudo-terminal that ignores it). There the wire time tells nothing.
    bytesSinceSent_ += count;
    if (byteTime_ > Duration::zero() &&
        bytesSinceSent_ > kBytesOnTheirWay + static_cast<size_t>((at - sentAt_) / byteTime_))
        fastLine_ = true;
}

void AnswerPace::Replied(bool alone) {
    // The slowest reply in an exchange of its own sets how long an answer
    // owed is waited for.
    if (alone && firstByte_) {
        const Duration latency = *firstByte_ - sentAt_;
        slowest_ = std::max(slowest_, latency);
        fastest_ = std::min(fastest_.value_or(latency), latency);
    }
}

AnswerPace::Duration AnswerPace::AnswerGap() const {
    const Duration least = 2 * platform::TickLength();
    return std::clamp<Duration>(2 * slowest_, least, std::max(least, window_));
}

AnswerPace::Duration AnswerPace::AckPlace() const {
    // Never under two ticks of the real length: a reader on a busy machine
    // may wake that late after the frame's first byte, whatever tick a test
    // has set.
    const Duration least = std::max<Duration>(2 * platform::TickLength(), 2 * kAckPlaceTick);
    return std::clamp<Duration>(2 * fastest_.value_or(Duration::zero()), least, std::max(least, AnswerGap()));
}

// ---- The ledger of requests and answers ----

void AnswerLedger::Reset(Duration window, Duration bound) {
    *this = AnswerLedger{};
    pace_ = AnswerPace(window);
    bound_ = bound;
}

void AnswerLedger::Sent(PageRequest x, Time at, Duration onTheLine, Duration byteTime) {
    sentAlone_ = Balance() >= 0;
    lastRepeat_ = x == PageRequest::Repeat;
    framesAtSent_ = frames_;
    sentAt_.push_back(at);
    pace_.Sent(at, onTheLine, byteTime);
    if (x == PageRequest::Next) lastNext_ = Requests();
}

void AnswerLedger::Bytes(Time at, size_t count) {
    if (!sentAt_.empty()) pace_.Bytes(at, count);
}

bool AnswerLedger::Frame(Time at, std::optional<FrameStart> start, bool held) {
    lastFrameByte_ = at;
    // An answer to a download stopped before this one began is no answer
    // of this download.
    if (sentAt_.empty()) return false;
    // Begun before the logger can have heard the request sent last, it
    // answers one of those before it.
    const bool early = start && pace_.Early(start->at);
    if (start && !start->afterAck &&
        !(start->inPlaceOfAck && !early && start->at - sentAt_.back() <= AckPlace())) {
        // After a frame spent as held, a frame that is no answer may be the
        // one whose place the spent frame took, and a copy stored since may
        // have stood in for it.
        if (spentOpen_ && copyStored_) misled_ = true;
        return false;
    }
    const long answerable = early ? Requests() - 1 : Requests();
    const bool beyond = frames_ + 1 + settled_ > answerable;
    ++frames_;
    lastAfterAck_ = !start || start->afterAck;
    if (!beyond) return true;
    // A frame beyond the requests that repeats what the download holds in
    // its place is no answer: spent at once, it takes no answer's place.
    if (held) {
        --settled_;
        ++spent_;
        spentOpen_ = true;
        return true;
    }
    surplus_ = true;
    if (copyStored_) misled_ = true;
    return true;
}

void AnswerLedger::Replied() {
    replyFrame_ = frames_;
    if (!sentAt_.empty()) pace_.Replied(sentAlone_);
}

void AnswerLedger::StartAgain() {
    // The frames beyond the requests have come: they are spent.
    if (Balance() > 0) settled_ = Requests() - frames_;
    surplus_ = false;
    spentOpen_ = false;
}

void AnswerLedger::BrokenFrame() {
    if (spentOpen_ && copyStored_) misled_ = true;
}

bool AnswerLedger::TakenAsUnheard() {
    // The reply answers a request after the last x = 1, so every request up
    // to that x = 1 has had the frames before the reply or never will.
    const long owed = lastNext_ - (replyFrame_ - 1) - settled_ - unheard_;
    if (owed <= 0) return false;
    unheard_ += owed;
    anyUnheard_ = true;
    return true;
}

bool AnswerLedger::CleanRepeat() const { return sentAlone_ && LoneRepeat(); }

bool AnswerLedger::LoneRepeat() const {
    return lastRepeat_ && frames_ == framesAtSent_ + 1 && replyFrame_ == frames_ && lastAfterAck_ && !surplus_;
}

bool AnswerLedger::TakenAsLost() {
    // The reply is the frame counted last and answers the request sent
    // last: every answer owed before it has come or never will.
    const long owed = -Balance();
    if (owed <= 0) return false;
    lost_ += owed;
    return true;
}

AnswerLedger::Time AnswerLedger::OwedDue() const {
    if (!Owed()) return Time{};
    const auto oldest = std::clamp<long>(Requests() + Balance(), 0, Requests() - 1);
    const Time sent = sentAt_[static_cast<size_t>(oldest)];
    return std::min(std::max(sent, lastFrameByte_) + AnswerGap(), sent + bound_);
}

AnswerLedger::Time AnswerLedger::QuietDue() const {
    if (sentAt_.empty()) return Time{};
    return std::max(sentAt_.back(), lastFrameByte_) + AnswerGap();
}

// ---- What becomes of a reply ----

ReplyAction ClassifyReply(const ReplyFacts& f) {
    if (!f.page) return ReplyAction::Failure;
    if (!f.samePage && !f.earlierPage) return ReplyAction::Store;
    // A running clock never makes a page equal to one before it.
    if (!f.oneTime && f.earlierPage) return ReplyAction::AskAgain;
    if (!f.reachesNext) return ReplyAction::AskAgain;
    if (!f.oneTime) return f.lastWasNext ? ReplyAction::AskAgain : ReplyAction::AskNext;
    if (f.even) return ReplyAction::Store;
    if (f.cleanRepeat) return f.samePage ? ReplyAction::AskNext : ReplyAction::Store;
    // An x = 2 answered with a page other than P: the logger is not at P, so
    // the x = 1 before it was heard and its answer lost on its way back. The
    // reply is the page that x = 1 moved to.
    if (!f.samePage && f.loneRepeat) return ReplyAction::Store;
    return f.samePage ? ReplyAction::AskNext : ReplyAction::AskAgain;
}

// ---- The pages held ----

void HeldPages::CopyStored(bool ofP) {
    if (!copyMayStand_) {
        copyMayStand_ = true;
        sameSinceCopy_ = true;
    } else if (!ofP) {
        sameSinceCopy_ = false;
    }
}

bool HeldPages::Store(std::span<const uint8_t> page) {
    const bool certain = !IsP(page) && !before_.contains(std::string(page.begin(), page.end()));
    if (certain) sameSinceCopy_ = false;
    if (!last_.empty()) before_.emplace(last_.begin(), last_.end());
    last_.assign(page.begin(), page.end());
    onlyPSinceStored_ = true;
    return certain;
}

void HeldPages::FrameSeen(std::span<const uint8_t> page) {
    if (IsP(page)) return;
    sameSinceCopy_ = false;
    onlyPSinceStored_ = false;
}

// ---- The download ----

bool HistoryDownload::Begin() {
    if (tag_ != DownloadTag::Starting) return false;
    tag_ = DownloadTag::Running;
    gHistoryCount = 0;
    run_ = Run{};
    // The channel counts come from command 0F, which admits 1..8 analog and
    // 0..2 pulse channels, so a record is 6..24 bytes and fits a page.
    run_.geometry = PageGeometry(NumAnalogChannels, NumDigitalChannels);
    run_.ledger.Reset(AnswerWindow(), AnswerOwedTime());
    run_.progressMax = recordCount_;
    return true;
}

std::vector<uint8_t> HistoryDownload::NextRequest() const {
    PageRequest x = run_.firstPending ? PageRequest::First : run_.resync ? PageRequest::Repeat : PageRequest::Next;
    return {protocol::kCmdHistoryPage, static_cast<uint8_t>(x)};
}

std::chrono::steady_clock::duration HistoryDownload::AnswerOwedTime() {
    return platform::TickLength() * std::max(kAnswerOwedTicks, kAnswerOwedTimeouts * gCommTimeout);
}

std::chrono::steady_clock::duration HistoryDownload::AnswerWindow() {
    return platform::TickLength() * (gCommTimeout + 3);
}

void HistoryDownload::RequestSent(platform::Clock::duration onTheLine, platform::Clock::duration byteTime) {
    if (run_.end != DownloadEnd::None || tag_ == DownloadTag::Starting) return;
    run_.ledger.Sent(static_cast<PageRequest>(NextRequest()[1]), platform::Now(), onTheLine, byteTime);
}

void HistoryDownload::FrameSeen() { run_.ledger.Frame(platform::Now()); }

ReplyFacts HistoryDownload::Facts(std::span<const uint8_t> reply) const {
    const AnswerLedger& l = run_.ledger;
    ReplyFacts f;
    f.page = true;
    f.samePage = run_.pages.IsP(reply);
    f.earlierPage = run_.pages.IsEarlier(reply);
    f.oneTime = OneTime(reply);
    f.reachesNext = l.ReplyAtOrAfterLastNext();
    f.lastWasNext = l.LastWasNext();
    f.even = l.Even();
    f.cleanRepeat = l.CleanRepeat();
    f.loneRepeat = l.LoneRepeat();
    return f;
}

DownloadEnd HistoryDownload::Take(std::span<const uint8_t> reply) {
    // An ended download, or one not begun, takes nothing more.
    if (run_.end != DownloadEnd::None || tag_ == DownloadTag::Starting) return run_.end;
    // A copy left undecided by an exchange that was cut short is no longer
    // the reply: this exchange's reply is.
    run_.pending.reset();
    // A surplus frame seen since the last exchange may have made a stored
    // copy wrong: that ends the download before anything more is stored.
    if (Settle() != DownloadEnd::None) return run_.end;
    // The records are read at fixed places of a whole page: anything else
    // (no reply, or a hand-fed one of another length) is a failed exchange.
    if (reply.size() != static_cast<size_t>(kHistoryPageBytes)) return Act(ReplyAction::Failure, {}, reply);
    // Until a page has arrived the logger may not have seen the first
    // request at all: a repeat would then name a page it never sent.
    run_.firstPending = false;
    run_.ledger.Replied();
    const ReplyFacts f = Facts(reply);
    // A copy of P, or a stopped clock's copy of an earlier page, placed at
    // or after the last x = 1 is decided once the answers still owed have
    // come or are overdue: they are read off the line before the next
    // request, and they may even the counts.
    // Where the counts are even only for an x = 1 taken as unheard, the line
    // is listened to as well: a frame after the copy shows that the copy
    // took the place of that answer (an answer sent twice), not the answer
    // of the request sent last.
    if ((f.samePage || (f.earlierPage && f.oneTime)) && f.reachesNext &&
        (run_.ledger.Owed() || run_.ledger.EvenForUnheard())) {
        run_.pending = PendingCopy{{reply.begin(), reply.end()}, !run_.ledger.Owed()};
        return run_.end;
    }
    return Act(ClassifyReply(f), f, reply);
}

DownloadEnd HistoryDownload::Decide() {
    // Nothing left to decide: only a surplus frame seen while listening may
    // still change the end.
    if (!run_.pending) return Settle();
    const PendingCopy copy = std::move(*run_.pending);
    run_.pending.reset();
    const std::span<const uint8_t> reply = copy.page;
    const ReplyFacts f = Facts(reply);
    const ReplyAction action = ClassifyReply(f);
    // A frame after the copy is the answer of the request sent last: the
    // copy answered an earlier one (or was sent twice), so it shows neither
    // that the logger is at P nor, where the counts were even only for an
    // x = 1 taken as unheard, the next page. The page the logger is at is
    // asked (x = 2).
    if ((copy.forUnheard || action == ReplyAction::AskNext) && run_.ledger.FramesAfterReply()) {
        return Act(ReplyAction::AskAgain, f, reply);
    }
    return Act(action, f, reply);
}

DownloadEnd HistoryDownload::Act(ReplyAction action, const ReplyFacts& f, std::span<const uint8_t> reply) {
    AnswerLedger& l = run_.ledger;
    switch (action) {
    case ReplyAction::Store:
        if (f.samePage || f.earlierPage) {
            l.CopyStored();
            run_.pages.CopyStored(f.samePage);
        }
        // A page other than P alone in answer to an x = 2 beside an answer
        // owed: the x = 1 before it was heard and its answer lost, which no
        // longer keeps the counts uneven.
        if (!f.even && !f.cleanRepeat && f.loneRepeat) l.TakenAsLost();
        return StorePage(reply);
    case ReplyAction::AskNext:
        // An x = 2 answered with a stopped clock's P: the logger is at P, the
        // x = 1 before it unheard. Its answer will never come, so that a loss
        // no longer keeps the counts uneven for the rest of the download.
        if (f.oneTime && l.LastWasRepeat()) l.TakenAsUnheard();
        ++run_.repeatedPages;
        CountFailure(false);
        return Settle();
    case ReplyAction::AskAgain:
        ++run_.repeatedPages;
        // A late answer or one sent again; the rest may be the logger's own.
        if (!f.reachesNext || (f.earlierPage && !f.oneTime)) ++run_.stalePages;
        CountFailure(true);
        return Settle();
    case ReplyAction::Failure:
        CountFailure(true);
        return Settle();
    }
    return run_.end;
}

DownloadEnd HistoryDownload::Verify(std::optional<long> loggerCount) {
    if (run_.end != DownloadEnd::Complete) return run_.end;
    // A logger's history only grows during a download: more records than
    // its count after the last page means a page was stored twice.
    if (loggerCount && gHistoryCount > *loggerCount) {
        run_.end = DownloadEnd::Error;
        run_.cause = DownloadCause::MoreThanTheLogger;
    } else if (!loggerCount && run_.ledger.CopyWasStored()) {
        // Nothing checked the stopped clock's copies: the records are
        // shown under the error message rather than as Complete.
        tag_ = DownloadTag::Cancel;
        run_.end = DownloadEnd::Short;
        run_.cause = DownloadCause::Unverified;
    }
    return run_.end;
}

void HistoryDownload::FrameCame(platform::Clock::time_point at, const AnswerLedger::FrameStart& start,
                                std::span<const uint8_t> page) {
    const long spentBefore = run_.ledger.SpentFrames();
    run_.ledger.Frame(at, start, run_.pages.Repeats(page));
    run_.pages.FrameSeen(page);
    if (run_.ledger.SpentFrames() > spentBefore) run_.pages.Spent();
}

void HistoryDownload::FrameBroke() {
    run_.pages.FrameBroke();
    run_.ledger.BrokenFrame();
}

bool HistoryDownload::OneTime(std::span<const uint8_t> page) const {
    const int n = page[0];
    const auto size = static_cast<size_t>(run_.geometry.recordSize);
    for (int j = 1; j < n; ++j) {
        const auto at = 1 + static_cast<size_t>(j) * size;
        if (at + 4 > page.size() || !std::equal(page.begin() + 1, page.begin() + 5, page.begin() + static_cast<std::ptrdiff_t>(at)))
            return false;
    }
    return true;
}

DownloadEnd HistoryDownload::Accept(bool answered, std::span<const uint8_t> reply) {
    if (run_.end != DownloadEnd::None || tag_ == DownloadTag::Starting) return run_.end;
    RequestSent();
    if (answered) FrameSeen();
    Take(reply);
    return Decide();
}

DownloadEnd HistoryDownload::StorePage(std::span<const uint8_t> reply) {
    AnswerLedger& l = run_.ledger;
    l.PageStored();
    run_.resync = false;
    run_.consecutiveFailures = 0;
    const int n = reply[0];
    if (n == 0) return EndOfHistory();
    if (n > run_.geometry.recordsPerPage) {
        run_.end = DownloadEnd::Error;
        return run_.end;
    }
    // A page equal to none stored can only be the next page: the logger is
    // at it, and the counts start again.
    if (run_.pages.Store(reply)) l.StartAgain();
    for (int j = 0; j < n; ++j) {
        DecodeRecord(reply, 1 + j * run_.geometry.recordSize, run_.geometry.channels,
                     gHistory[static_cast<size_t>(gHistoryCount)]);
        ++gHistoryCount;
        if (gHistoryCount >= kHistoryCapacity) {
            tag_ = DownloadTag::Cancel;
            run_.end = DownloadEnd::BufferFull;
            return run_.end;
        }
    }
    if (run_.progressMax < gHistoryCount) run_.progressMax = gHistoryCount;
    if (hooks_.pageStored) hooks_.pageStored();
    if (n < run_.geometry.recordsPerPage) return EndOfHistory();
    return Settle();
}

void HistoryDownload::CountFailure(bool resync) {
    ++run_.totalFailures;
    ++run_.consecutiveFailures;
    run_.resync = resync;
    if (run_.consecutiveFailures > kMaxConsecutiveFailures) run_.end = DownloadEnd::Error;
}

DownloadEnd HistoryDownload::EndOfHistory() {
    // Fewer records than the status named are no completion: the records
    // that came are shown as after a stop, under the error message.
    if (gHistoryCount < recordCount_) {
        tag_ = DownloadTag::Cancel;
        run_.end = DownloadEnd::Short;
        // An answer lost on its way back looks like an x = 1 never heard; where
        // the logger's next page equals P nothing told them apart, and the
        // count shows that a page was missed.
        if (run_.ledger.AnyTakenAsUnheard()) run_.cause = DownloadCause::AnswerLost;
    } else {
        run_.end = DownloadEnd::Complete;
    }
    return Settle();
}

DownloadEnd HistoryDownload::Settle() {
    // Only the ends that claim the records (or none yet) give way: Stopped,
    // BufferFull and Aborted say what they are whatever came, Error already
    // is the error.
    const DownloadEnd e = run_.end;
    if (run_.ledger.Misled() && (e == DownloadEnd::None || e == DownloadEnd::Complete || e == DownloadEnd::Short)) {
        run_.end = DownloadEnd::Error;
        run_.cause = DownloadCause::AnswerSentTwice;
    }
    return run_.end;
}

DownloadEnd HistoryDownload::Continue() {
    if (run_.end == DownloadEnd::None && tag_ != DownloadTag::Running) run_.end = DownloadEnd::Stopped;
    return run_.end;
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
        Run& r = d_.run_;
        const auto now = platform::Now();
        r.ledger.Bytes(now, bytes.size());
        LineFrames& line = r.line;
        line.lastByteAt = now;
        for (const uint8_t b : bytes) {
            // A frame's start byte is the last bare one before its end.
            if (b == protocol::kFrameStart) {
                line.start = {now, line.lastByte == protocol::kReplyAck, firstAfterRequest_};
            }
            line.lastByte = b;
            firstAfterRequest_ = false;
            const bool inFrame = line.watch.InFrame();
            if (line.watch.Feed(b)) d_.FrameCame(now, line.start, line.watch.SoundPayload());
            else if (line.watch.InFrame()) r.ledger.FrameByte(now);
            else if (inFrame) d_.FrameBroke();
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
    while (run_.pending && (run_.ledger.Owed() || (run_.pending->forUnheard && !run_.ledger.FramesAfterReply())) &&
           tag_ == DownloadTag::Running && !platform::WaitsAborted() && MSComm1().port.IsOpen()) {
        const auto due = run_.ledger.Owed() ? run_.ledger.OwedDue() : run_.ledger.QuietDue();
        // Overdue: the answer is not coming soon; the counts decide as they are.
        if (platform::Now() >= due) break;
        LineWatch::ListenUntil(due);
    }
    // A closing program ends the download at once, with nothing to show.
    if (platform::WaitsAborted()) {
        run_.end = DownloadEnd::Aborted;
        return false;
    }
    // Stop during the wait: the copy is dropped undecided, the Stop end taken.
    if (tag_ != DownloadTag::Running) {
        run_.pending.reset();
        Continue();
        return false;
    }
    return true;
}

void HistoryDownload::ListenForSurplus() {
    // Listens until the line has been quiet for AnswerGap, stopped early by
    // a closing program or a closed port; a surplus frame ends the wait.
    while (!run_.ledger.Misled() && !platform::WaitsAborted() && MSComm1().port.IsOpen()) {
        const auto due = run_.ledger.QuietDue();
        if (platform::Now() >= due) break;
        LineWatch::ListenUntil(due);
    }
}

void HistoryDownload::ListenForQuiet() {
    // Until no byte has come for AnswerGap, at most the bound after the
    // wait began: a line that never falls quiet does not hold the end.
    const auto until = platform::Now() + AnswerOwedTime();
    while (!platform::WaitsAborted() && MSComm1().port.IsOpen()) {
        const auto due = std::min(run_.line.lastByteAt + run_.ledger.AnswerGap(), until);
        if (platform::Now() >= due) break;
        LineWatch::ListenUntil(due);
    }
}

void HistoryDownload::VerifyWithTheLogger() {
    long count = 0, status = 0;
    bool read = ReadStatusReply(count, status);
    // A page frame sent again late can stand where the status reply was
    // looked for: once the line has been quiet, one more try.
    if (!read && !platform::WaitsAborted() && MSComm1().port.IsOpen()) {
        ListenForQuiet();
        if (!platform::WaitsAborted() && MSComm1().port.IsOpen()) read = ReadStatusReply(count, status);
    }
    if (platform::WaitsAborted()) {
        run_.end = DownloadEnd::Aborted;
        return;
    }
    Verify(read ? std::optional<long>(count) : std::nullopt);
}

DownloadEnd HistoryDownload::Step() {
    if (run_.end != DownloadEnd::None || tag_ != DownloadTag::Running) return Continue();
    // A closing program makes every wait fail at once: no failures to count.
    if (platform::WaitsAborted()) {
        run_.end = DownloadEnd::Aborted;
        return run_.end;
    }
    const int failuresBefore = run_.totalFailures;
    {
        LineWatch watch(*this, frame::Encode(NextRequest()));
        Take(Exchange());
        if (run_.pending && !WaitForOwedAnswers()) return run_.end;
        Decide();
        // Only the ends that claim the records; a running clock stores no copy.
        if ((run_.end == DownloadEnd::Complete || run_.end == DownloadEnd::Short) && run_.ledger.CopyWasStored())
            ListenForSurplus();
        // The logger's own count, read after its last page, has the last
        // word on a Complete end; page frames still on their way are seen.
        if (Settle() == DownloadEnd::Complete) VerifyWithTheLogger();
    }
    if (Settle() != DownloadEnd::None) return run_.end;
    if (run_.totalFailures > failuresBefore && hooks_.exchangeFailed) hooks_.exchangeFailed();
    if (run_.resync) {
        if (platform::WaitsAborted()) {
            run_.end = DownloadEnd::Aborted;
            return run_.end;
        }
        WaitForInput(kRetryPauseTicks, 0);
    }
    return Continue();
}

void HistoryDownload::Stop() {
    if (tag_ == DownloadTag::Running) tag_ = DownloadTag::Cancel;
}

void HistoryDownload::Acknowledge() {
    if (tag_ == DownloadTag::Running && run_.end == DownloadEnd::Complete) tag_ = DownloadTag::Okay;
}

void HistoryDownload::Close() {
    if (run_.end == DownloadEnd::Complete) Acknowledge();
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
