// The download's exchanges with command 0D and the rule's decisions on them.
#include "logger/history/Download.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "logger/Comm.h"
#include "logger/Protocol.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "platform/Ticks.h"

PageRequest HistoryDownload::NextX() const {
    return run_.firstPending ? PageRequest::First : run_.resync ? PageRequest::Repeat : PageRequest::Next;
}

std::vector<uint8_t> HistoryDownload::NextRequest() const {
    return {protocol::kCmdHistoryPage, static_cast<uint8_t>(NextX())};
}

void HistoryDownload::RequestSent(platform::Clock::duration onTheLine, platform::Clock::duration byteTime) {
    if (run_.end != DownloadEnd::None || tag_ == DownloadTag::Starting) return;
    run_.ledger.Sent(NextX(), platform::Now(), onTheLine, byteTime);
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
    // And a copy that even counts would store is the page the logger is at
    // only if every answer after it is that page too: the requests after
    // the last x = 1 are all x = 2. A frame after it with another page (or
    // bytes not known) shows the copy answered an earlier request, or was
    // sent twice, while the logger had moved on: it is not stored.
    if (((copy.forUnheard || action == ReplyAction::AskNext) && run_.ledger.FramesAfterReply()) ||
        (action == ReplyAction::Store && copy.otherAfter)) {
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
        // Taken at P with no page to show it: had the logger moved on, the
        // page it moved to is missed. The records held now are certain.
        if (!run_.certainRecords) run_.certainRecords = gHistoryCount;
        CountFailure(false);
        return Settle();
    case ReplyAction::AskAgain:
        // A late answer, one sent again, or a copy whose place is not certain.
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
    // A memory that may have wrapped counts what it holds now, which can be
    // fewer than the records held (the header).
    const bool mayHaveWrapped = loggerCount && DataWrapAroundFlag != 0 &&
                                *loggerCount + run_.geometry.recordsPerPage >= run_.geometry.Capacity();
    // A memory that has not wrapped only grows during a download, by
    // records appended after the newest: more records than its count after
    // the last page means a page was stored twice.
    if (loggerCount && gHistoryCount > *loggerCount && !mayHaveWrapped) {
        run_.end = DownloadEnd::Error;
        run_.cause = DownloadCause::MoreThanTheLogger;
    } else if (loggerCount && gHistoryCount < *loggerCount) {
        // A page missed, or records logged after the last page was read.
        EndShort(DownloadCause::FewerThanTheLogger);
    } else if (!loggerCount && run_.ledger.CopyWasStored()) {
        // Nothing checked the stopped clock's copies: the records are
        // shown under the error message rather than as Complete.
        EndShort(DownloadCause::Unverified);
    }
    return run_.end;
}

void HistoryDownload::EndShort(DownloadCause cause) {
    tag_ = DownloadTag::Cancel;
    run_.end = DownloadEnd::Short;
    run_.cause = cause;
    // A page may be missed after the logger was first taken at P without a
    // page to show it, where nothing tells which: only the records held
    // then are shown.
    if (run_.certainRecords && gHistoryCount > *run_.certainRecords) gHistoryCount = *run_.certainRecords;
}

void HistoryDownload::FrameCame(platform::Clock::time_point at, const AnswerLedger::FrameStart& start,
                                std::span<const uint8_t> page) {
    const long spentBefore = run_.ledger.SpentFrames();
    run_.ledger.Frame(at, start, run_.pages.Repeats(page));
    run_.pages.FrameSeen(page);
    if (run_.ledger.SpentFrames() > spentBefore) run_.pages.Spent();
    if (run_.pending && !std::ranges::equal(page, run_.pending->page)) run_.pending->otherAfter = true;
}

void HistoryDownload::FrameBroke() {
    run_.pages.FrameBroke();
    run_.ledger.BrokenFrame();
    if (run_.pending) run_.pending->otherAfter = true;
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


DownloadEnd HistoryDownload::EndOfHistory() {
    // Fewer records than the status named are no completion: the records
    // that came are shown as after a stop, under the error message.
    if (gHistoryCount < recordCount_) {
        // An answer lost on its way back looks like an x = 1 never heard; where
        // the logger's next page equals P nothing told them apart, and the
        // count shows that a page was missed.
        EndShort(run_.ledger.AnyTakenAsUnheard() ? DownloadCause::AnswerLost : DownloadCause::None);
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


// The link as the download sees it for one Step: every byte handed on or
// dropped goes through the frame watch, each whole frame counted; the
// request counts from the moment it is written.
class HistoryDownload::LineWatch final : public platform::PortTap {
public:
    LineWatch(HistoryDownload& d, std::span<const uint8_t> request) : d_(d), wire_(request) {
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
        if (sent_ || !std::ranges::equal(bytes, wire_.Bytes())) return;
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
        if (port.IsOpen() && port.HasWaiting()) port.Skip();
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
    const frame::EncodedFrame wire_; // the request
    bool sent_ = false;
    bool firstAfterRequest_ = false; // no byte handed on since the request
};

std::span<const uint8_t> HistoryDownload::Exchange() {
    // The answers that came since the last exchange are counted as the
    // send drops them, after letting the line settle.
    reply_.resize(kHistoryPageBytes);
    // One transmission: the download repeats at its own level.
    if (!SendFrame(NextRequest(), 0) || !ReceiveFrame(reply_)) return {};
    return reply_;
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
    // A tick at a time, so that Stop ends it within a tick.
    const auto until = platform::Now() + AnswerOwedTime();
    while (tag_ == DownloadTag::Running && !platform::WaitsAborted() && MSComm1().port.IsOpen()) {
        const auto due = std::min(run_.line.lastByteAt + run_.ledger.AnswerGap(), until);
        const auto now = platform::Now();
        if (now >= due) break;
        LineWatch::ListenUntil(std::min(due, now + platform::TickLength()));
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

DownloadEnd HistoryDownload::PageStep() {
    if (run_.end != DownloadEnd::None || tag_ != DownloadTag::Running) return Continue();
    // A closing program makes every wait fail at once: no failures to count.
    if (platform::WaitsAborted()) {
        run_.end = DownloadEnd::Aborted;
        return run_.end;
    }
    const int failuresBefore = run_.totalFailures;
    {
        LineWatch watch(*this, NextRequest());
        // After a failed exchange a late answer may still be arriving: on a
        // slow line its page outlasts the pause and the send's own wait, and
        // a request sent into it reads a frame byte where its acknowledgement
        // belongs, again and again. The line is heard out first.
        if (run_.resync) {
            LineWatch::TakeWaiting();
            ListenForQuiet();
            if (platform::WaitsAborted()) {
                run_.end = DownloadEnd::Aborted;
                return run_.end;
            }
            // Stop during the wait: no request goes out.
            if (tag_ != DownloadTag::Running) return Continue();
        }
        Take(Exchange());
        if (run_.pending && !WaitForOwedAnswers()) return run_.end;
        Decide();
        // Only the ends that claim the records, and only where a copy was stored.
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
