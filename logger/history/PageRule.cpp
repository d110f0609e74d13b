#include "logger/history/PageRule.h"

#include <algorithm>
#include <chrono>

#include "platform/Ticks.h"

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
    SpendLost();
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
    SpendLost();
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
    // A running clock's copy of a page before P is an answer sent again,
    // unless a clean x = 2 brings it: that is the page the logger is at,
    // the next page (a running clock set back while the readings held
    // still repeats earlier pages byte for byte).
    if (!f.oneTime && f.earlierPage)
        return f.cleanRepeat && f.reachesNext ? ReplyAction::Store : ReplyAction::AskAgain;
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
    const bool certain = !IsP(page) && !before_.contains(Bytes(page));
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
