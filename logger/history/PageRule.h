#pragma once
// The page-by-page download with command 0D: how soon the logger answers
// (AnswerPace), the requests and the frames counted (AnswerLedger), the
// pages held (HeldPages) and what becomes of a reply (ClassifyReply). The
// download that runs them is HistoryDownload (Download.h); its argument,
// how a page is told from an answer that is not the next page, is below.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "logger/history/Records.h"
#include "platform/Deadline.h"

// The second byte of a page request.
enum class PageRequest : uint8_t { First = 0, Next = 1, Repeat = 2 };

// How soon the logger begins its answers and how fast the line runs,
// learnt from the bytes of a download: how long an answer is listened for,
// and whether a frame began too soon to answer the request sent last.
class AnswerPace {
public:
    using Time = platform::Clock::time_point;
    using Duration = platform::Clock::duration;

    // window: the most AnswerGap may be.
    explicit AnswerPace(Duration window = {}) : window_(window) {}

    // A request went out at `at`; the logger can have heard the whole of it
    // no sooner than onTheLine later; a byte takes byteTime on the line at
    // the port's rate (zero: not known).
    void Sent(Time at, Duration onTheLine, Duration byteTime);
    // count bytes were handed on: the first after a request tells how long the
    // logger took to begin answering it; more than the rate lets through since
    // the request show a line faster than its rate. Bytes cross the wire no
    // faster than the rate, however late they are read. The send empties the
    // input just before it writes; kBytesOnTheirWay allows for one byte that
    // came meanwhile and one under way. A port with a buffer of its own (a USB
    // adapter hands bytes on in chunks, every 16 ms by default) may hold more
    // that crossed before the request. They count as the download takes them,
    // so a burst of them sets the mark when it is read at once soon after the
    // request (an acknowledgement's byte, then the rest while a frame's start
    // is looked for); the mark then stays for the download. It only turns the
    // wire-time guard of AnswerLedger::Frame off, as on a line that is faster
    // than its rate: a frame begun before the request can have been heard may
    // then count as its answer, and a surplus shows one frame later, when that
    // answer comes. It never makes a frame count that did not come, so the
    // rule stays where a fast line puts it: a copy so counted is caught by the
    // surplus frame after it or by the logger's final count, unless an answer
    // is also lost (the case left open below). On such a port the guard is
    // weak anyway: a frame whose start the adapter held past the request's own
    // time on the line counts, mark or none. Downloads on a chunked line with
    // a burst before the first request, then every single fault and pair of
    // faults after it, end no worse than with the same bytes read without the
    // mark: some ends move between exact, Short and the error, both ways; none
    // becomes a wrong Complete (history_answer_ledger_test).
    static constexpr size_t kBytesOnTheirWay = 2;
    void Bytes(Time at, size_t count);
    // The exchange's reply came. alone: its request was the only one owed,
    // so the first byte after it began its answer.
    void Replied(bool alone);
    // A frame whose start byte came at `start` began before the logger can
    // have heard the request sent last. On a line faster than its rate every
    // answer would begin so: there the wire time is not used.
    bool Early(Time start) const { return !fastLine_ && start < heardAt_; }

    // Twice the slowest reply the logger began in an exchange where its
    // request was the only one owed, at least 2 ticks, at most the window.
    Duration AnswerGap() const;
    // How soon after its request a frame in the place of the request's
    // acknowledgement must begin to count: twice the fastest reply the
    // logger began in an exchange of its own, at least 2 ticks (and never
    // less than 2 ticks of kAckPlaceTick, the real tick, when a test has
    // shortened it), at most AnswerGap or that least. A late answer has its
    // acknowledgement.
    static constexpr std::chrono::milliseconds kAckPlaceTick = platform::kRealTickLength;
    Duration AckPlace() const;

private:
    Time sentAt_{};                 // the request sent last
    Time heardAt_{};                // the soonest it can have been heard
    std::optional<Time> firstByte_; // the first byte handed on after it
    Duration slowest_{};
    std::optional<Duration> fastest_;
    Duration window_{};
    Duration byteTime_{};
    size_t bytesSinceSent_ = 0;
    bool fastLine_ = false; // more bytes came than the port's rate lets through
};

// The requests of a download and the whole frames seen, by count, fed by
// events that carry their time: a request sent, a byte of a frame, a whole
// frame, the exchange's reply. It holds no wait of its own: it says how long
// the line must be listened to, and the download listens.
class AnswerLedger {
public:
    using Time = platform::Clock::time_point;
    using Duration = platform::Clock::duration;

    // A new download. window: the most AnswerGap may be; bound: no wait for
    // an answer lasts longer than this after its request.
    void Reset(Duration window, Duration bound);

    // ---- Events ----
    // A request went out at `at`; the logger can have heard the whole of it
    // no sooner than onTheLine later; a byte takes byteTime on the line at
    // the port's rate (zero: not known).
    void Sent(PageRequest x, Time at, Duration onTheLine = {}, Duration byteTime = {});
    // count bytes were handed on (AnswerPace::Bytes); before the first
    // request they tell nothing.
    void Bytes(Time at, size_t count = 1);
    // A byte of a frame under way came.
    void FrameByte(Time at) { lastFrameByte_ = at; }
    // How a frame began: when its start byte came, whether it followed an
    // acknowledgement, as an answer does, or came first after a request, in
    // the place of that request's acknowledgement.
    struct FrameStart {
        Time at;
        bool afterAck = true;
        bool inPlaceOfAck = false;
    };
    // A whole frame came (at its last byte). It counts as an answer when it
    // followed an acknowledgement, or when it came first after the request
    // sent last, in the place of its acknowledgement, and began within
    // AckPlace of it (a lost acknowledgement). Any other frame without an
    // acknowledgement may be an answer sent again and is not counted: a
    // frame counted too few delays decisions, one counted too many could
    // store a copy of P. A frame begun before the request sent last can
    // have been heard answers an earlier one (unless the line has shown it
    // is faster than its rate). A frame before the download's first
    // request is not counted: it answered a download stopped before.
    // True when it counts.
    // held: the frame repeats, byte for byte, a page the download holds in
    // the place it would take (HeldPages::Repeats). Beyond the requests
    // such a frame is spent at once: it is no answer, and no surplus.
    bool Frame(Time at, std::optional<FrameStart> start = std::nullopt, bool held = false);
    // The exchange's reply is the frame counted last.
    void Replied();
    // The reply was stored as the next page: it answered the last x = 1 or
    // a later request, so the answers of the requests before that x = 1
    // that have not come by now never will (answers come in order).
    void PageStored() {
        settled_ = std::max(settled_, lastNext_ - replyFrame_);
        unheard_ = 0;
        SpendLost();
    }
    // The logger's place is certain (a page that only the next page can be
    // was stored): a surplus shown before is spent, its frames having come,
    // so that it no longer keeps every later copy out. (A surplus frame
    // after a stopped clock's copy was stored still makes the error: such a
    // copy may have been an answer sent twice whatever came after it.)
    void StartAgain();
    // The reply, a copy of P in answer to an x = 2, was taken as the
    // logger's repeat of P: the x = 1 before it was never heard. Its answer
    // and every other owed up to it will never come (the reply answers a
    // request after them, and answers come in order): they are settled, so
    // that one loss before or inside a stopped run does not keep every later
    // copy of the run from being stored. Had the logger heard that x = 1
    // after all (its answer lost on the way back), the page it moved to is
    // missed, and the record count shows it. A frame that comes in the
    // place of such an answer after all (sent twice, or late) takes it, as
    // it would have without this. True when an answer was owed.
    bool TakenAsUnheard();
    // An x = 1 was taken as unheard in this download: had the logger heard
    // it after all, a page was missed (DownloadCause::AnswerLost).
    bool AnyTakenAsUnheard() const { return anyUnheard_; }
    // The reply, a stopped clock's page other than P alone in answer to an
    // x = 2, was stored as the next page: the logger was not at P, so the
    // x = 1 before that x = 2 was heard and its answer lost on its way back.
    // Every answer owed before the reply is no longer waited for. Unlike
    // settled requests, a frame that comes in the place of one after all
    // (a late answer) is no surplus; unlike an x = 1 taken as unheard, the
    // answer stays forgiven past the page stored, until the frames even the
    // counts again. True when an answer was owed.
    bool TakenAsLost();
    // A stopped clock's copy of P was stored as the next page.
    void CopyStored() { copyStored_ = true; }

    // ---- What the counts say ----
    long Requests() const { return static_cast<long>(sentAt_.size()); }
    // The request sent last was an x = 2.
    bool LastWasRepeat() const { return lastRepeat_; }
    // The request sent last was an x = 1.
    bool LastWasNext() const { return lastNext_ > 0 && lastNext_ == Requests(); }
    // Every request since the logger's place was certain has had exactly
    // its answer: as many frames as requests not settled, and never more
    // frames than requests (once an answer came twice, a missing one later
    // would even the counts again).
    bool Even() const { return Balance() == 0 && !surplus_; }
    // Fewer frames than requests not settled: an answer is owed (late,
    // unheard, or broken by noise and never to come).
    bool Owed() const { return Balance() < 0; }
    // The counts are even only because an x = 1 was taken as unheard.
    bool EvenForUnheard() const { return Balance() == 0 && frames_ + settled_ < Requests(); }
    // Frames were counted after the reply.
    bool FramesAfterReply() const { return frames_ > replyFrame_; }
    // The request sent last was an x = 2 sent when no answer was owed, and
    // its exchange brought exactly one frame, after its acknowledgement,
    // the reply: the page the logger is at.
    bool CleanRepeat() const;
    // The same, but for an answer that was owed when the x = 2 went and has
    // not come since: its exchange brought exactly one frame, after its
    // acknowledgement, the reply, and nothing came after it.
    bool LoneRepeat() const;
    // The reply may answer the last x = 1 or a later request: its place
    // among the frames, with the requests settled, reaches that x = 1.
    // Short of it, it answered an earlier request: a late answer.
    bool ReplyAtOrAfterLastNext() const { return replyFrame_ + settled_ + unheard_ >= lastNext_; }
    // A frame outnumbered the requests after a stopped clock's copy was
    // stored: an answer came twice, and that copy may have been one.
    bool Misled() const { return misled_; }
    // A stopped clock's copy was stored in this download.
    bool CopyWasStored() const { return copyStored_; }
    // Frames beyond the requests spent as held (Frame).
    long SpentFrames() const { return spent_; }
    // A frame under way broke (a byte lost or cut short, noise inside it):
    // its page is not known. After a frame was spent as held, and before the
    // place is certain again, it may be the answer whose place the spent
    // frame took (two answers sent twice): then, as a frame that is no
    // answer, it makes the download misled.
    void BrokenFrame();

    // ---- How long to listen ----
    // The pace this download's answers have shown (AnswerPace).
    Duration AnswerGap() const { return pace_.AnswerGap(); }
    Duration AckPlace() const { return pace_.AckPlace(); }
    // The end of the wait for the oldest answer owed: AnswerGap after its
    // request and after the last frame byte, never past the bound after the
    // request. Answers come in order, each soon after
    // the one before once its request is heard: one not begun by then is
    // not coming soon.
    Time OwedDue() const;
    // The end of the wait for a frame beyond the last request's answer:
    // AnswerGap after that request and after the last frame byte.
    Time QuietDue() const;

private:
    // Frames counted, and requests settled, less the requests sent:
    // negative while answers are owed, positive once frames outnumber them.
    // An answer owed of an x = 1 taken as unheard is not waited for; a frame
    // that comes in its place after all is no surplus.
    long Balance() const {
        const long counted = frames_ + settled_ - Requests();
        return counted < 0 ? std::min(0L, counted + unheard_ + lost_) : counted;
    }
    // Answers taken as lost are forgiven once: a frame that comes in the
    // place of one after all, or a request settled for it when a page is
    // stored, uses its forgiveness up. They never outnumber the answers
    // still missing once frames and settled requests are counted.
    void SpendLost() { lost_ = std::min(lost_, std::max(0L, Requests() - frames_ - settled_)); }

    std::vector<Time> sentAt_; // every request of the download, in order
    long frames_ = 0;
    long lastNext_ = 0;   // requests sent up to and including the last x = 1
    long replyFrame_ = 0; // frames counted when the reply came
    // Requests whose answers are no longer waited for: those before the x = 1
    // whose answer was stored that had not come by then (lost, or broken by
    // noise); less the frames beyond the requests spent where the logger's
    // place became certain. They keep a later reply's
    // place from falling short of that x = 1, so that each loss costs its
    // own exchange and no more.
    long settled_ = 0;
    // x = 1 requests taken as unheard whose answers are owed
    // (TakenAsUnheard), until the next page is stored.
    long unheard_ = 0;
    // Answers taken as lost on their way back (TakenAsLost), not waited for
    // while frames are fewer than requests; spent by SpendLost.
    long lost_ = 0;
    Time lastFrameByte_{};
    AnswerPace pace_;
    bool sentAlone_ = false; // the request sent last was the only one owed
    bool lastRepeat_ = false; // the request sent last was an x = 2
    long framesAtSent_ = 0;   // frames counted when it went
    bool lastAfterAck_ = false; // the frame counted last followed its acknowledgement
    Duration bound_{};
    bool surplus_ = false;  // frames have outnumbered requests since the place was last certain
    bool copyStored_ = false;
    bool misled_ = false;
    long spent_ = 0;
    bool spentOpen_ = false; // a frame was spent as held since the place was last certain
    bool anyUnheard_ = false;
};

// The pages the download holds, by their bytes: the page stored last (P)
// and every page before it; and, for a frame beyond the requests, whether
// it repeats what the download holds wherever the answer sent twice was.
class HeldPages {
public:
    // P byte for byte (false before the first page).
    bool IsP(std::span<const uint8_t> page) const { return !last_.empty() && std::ranges::equal(page, last_); }
    // Byte for byte a page stored before P, and not P.
    bool IsEarlier(std::span<const uint8_t> page) const {
        return !IsP(page) && before_.contains(Bytes(page));
    }
    // A stopped clock's copy (of P, or of a page before it) is about to be
    // stored as the next page: it may stand in for an answer sent twice.
    void CopyStored(bool ofP);
    // page is stored as the next page, the new P. True when it equals no
    // page held: only the next page can be it, so the logger's place is
    // certain.
    bool Store(std::span<const uint8_t> page);
    // A whole frame came: its page when its CRC holds, else empty (its
    // bytes not known). Counted or not, one that is not P may be the answer
    // a copy stood in for.
    void FrameSeen(std::span<const uint8_t> page);
    // A frame under way broke: its page is not known.
    void FrameBroke() { FrameSeen({}); }
    // A whole frame's page repeats what the download holds wherever the
    // frame sent twice was: it is P, every frame since P was stored is P,
    // and, where a copy stored may have stood in for an answer (the first
    // since a frame was last spent), that copy and every page stored and
    // frame seen since it are P too.
    bool Repeats(std::span<const uint8_t> page) const {
        return page.size() == static_cast<size_t>(kHistoryPageBytes) && IsP(page) && onlyPSinceStored_ &&
               (!copyMayStand_ || sameSinceCopy_);
    }
    // A frame that Repeats was spent as no answer: whichever frame was sent
    // twice, the pages held are right, and it accounts for the copies
    // stored before it.
    void Spent() { copyMayStand_ = false; }

private:
    // A page's bytes as the key of before_, looked up without a copy.
    static std::string_view Bytes(std::span<const uint8_t> page) {
        return {reinterpret_cast<const char*>(page.data()), page.size()};
    }
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    std::vector<uint8_t> last_; // P; empty before the first page
    std::unordered_set<std::string, KeyHash, std::equal_to<>> before_; // every page stored before P
    // A stopped clock's copy was stored that may have stood in for an
    // answer sent twice, not yet accounted for by a frame spent; and whether
    // every page stored and every frame seen since the first such copy is
    // that copy.
    bool copyMayStand_ = false;
    bool sameSinceCopy_ = true;
    // Every frame seen since P was stored is P.
    bool onlyPSinceStored_ = true;
};

// What a page reply shows, for ClassifyReply.
struct ReplyFacts {
    bool page = false;          // a whole page came (else the exchange failed)
    bool samePage = false;      // byte for byte the page stored last (P)
    bool earlierPage = false;   // byte for byte a page stored before P
    bool oneTime = false;       // its records all carry one time: the clock stood still
    bool reachesNext = false;   // its place among the frames reaches the last x = 1
    bool lastWasNext = false;   // the request sent last was an x = 1
    bool even = false;          // the counts are even (AnswerLedger::Even)
    bool cleanRepeat = false;   // it is the one answer of a clean x = 2 (AnswerLedger::CleanRepeat)
    bool loneRepeat = false;    // it is the one answer of an x = 2 sent beside an answer owed, nothing
                                // after it (AnswerLedger::LoneRepeat)
};
// What becomes of a reply: stored as the next page; not stored, the page
// the logger is at asked for (x = 2); not stored, the logger taken to be at
// P and the next page asked for (x = 1); or a failed exchange (x = 2).
// Every outcome but Store counts a failure, so that a logger that never
// moves on still ends the download.
enum class ReplyAction { Store, AskAgain, AskNext, Failure };
// The rule of the table below, from the reply's facts alone.
ReplyAction ClassifyReply(const ReplyFacts& f);

// How a page is told from an answer that is not the next page
// -------------------------------------------------------------
// The logger keeps a page position (x = 0: the first page, x = 1: the
// next, x = 2: the same) and answers every request it hears, in order,
// with its acknowledgement and the page at the position when the request
// came. x = 1 goes out only once the page at the position has been stored,
// so every answer after the one that brought the page stored last (P) is P
// again or, once an x = 1 was heard, the next page. A link may deliver an
// answer twice (a radio or modem that repeats a packet sends it whole, its
// acknowledgement too), at any delay.
//
// What the times rule out. Every record begins with its time. A running
// clock gives no two records of a page one time, and its pages seldom
// equal one before them: a reply equal to a page stored before (P or an
// earlier one) whose records carry different times is taken as an answer
// sent again (or the logger's repeat of P) until a clean x = 2 shows the
// logger at it. (A running clock set back while the readings held still
// repeats earlier pages byte for byte.) A stopped clock gives
// every record of a page one time, and its readings may come back, so its
// pages can repeat any page stored before it (A, A, B, A; two runs after
// the clock was reset to the same moment). Order of times decides nothing:
// Sync Time sets the clock back while the history stays. Only byte
// equality is evidence of a copy.
// - A reply equal to no page stored: the next page, whichever request it
//   answers. It is stored, and the logger's place is certain: the counts
//   start again (AnswerLedger::StartAgain).
// - A running clock's copy of a page stored before P: x = 2, whose clean
//   answer (below) decides.
// - Any copy placed before the last x = 1 answers an earlier request (a late
//   answer): x = 2.
// - A running clock's copy of P: after an x = 1, x = 2 (a logger that heard
//   the x = 1 sends the next page, one that did not sends P again); after
//   an x = 2, the logger is at P: x = 1.
// - A stopped clock's copy (of P or of a page before it): the counts decide.
//
// What the counts decide. The download counts every request it sends and
// every whole reply frame the line shows (its start, the page's LEN, a body
// with no bare mark, its end byte; the CRC may fail) that followed its
// acknowledgement or stands where a lost acknowledgement puts an answer
// (AnswerLedger::Frame). A lone byte never counts: line noise makes any
// byte; nor does a frame before the download's first request.
// - Frames never outnumber requests unless an answer is sent twice: the
//   logger answers each request it hears once, no frame is counted that did
//   not come, and a frame begun before the request sent last can have
//   reached the logger is not counted for that request (on a line that has
//   shown itself faster than its rate this guard is off).
// - Even counts since the logger's place was certain: every request was
//   heard and the frames stand in the order of their requests, so a copy
//   whose place is at or after the last x = 1 is the next page: stored.
//   Where the counts are even only once the answers owed beside the copy
//   have come, those answers are checked too: every request after the
//   last x = 1 is an x = 2, so were the copy the logger's page there,
//   every answer after it would be that page again. A frame after it with
//   another page, or with bytes not known, shows the copy was no answer
//   there (an answer sent again, counted in the place of one still on its
//   way): the page the logger is at is asked (x = 2). Pages A, A, B, A: the
//   answer that brought the second A sent again 3 s later, when the x = 1
//   after it and two x = 2 were owed, came first and the two B after it
//   evened the counts; the copy stored as the page the x = 1 moved to, and
//   a lost acknowledgement later evened the surplus too: Complete at the
//   logger's count, B and a running page missed.
// - A clean x = 2 (sent with no answer owed, one acknowledged frame back)
//   brings the page the logger is at: P means the logger is at P (x = 1);
//   any other page is the next page and is stored, a running clock's copy
//   of an earlier page too. A logger that sends one
//   page again and again so is never refused.
// - An x = 2 whose exchange brought one acknowledged frame and nothing
//   after it, beside an answer owed since before it, that brings a page
//   other than P (a stopped page equal to an earlier one): a logger that
//   never heard the x = 1 before it would have sent P, so it heard it and
//   that answer was lost on its way back. The reply is the page the x = 1
//   moved to: stored. The answers owed before it are no longer waited for
//   (AnswerLedger::TakenAsLost), so that the loss keeps no later copy
//   undecided; a frame that comes in the place of one after all (a late
//   answer) is no surplus. The same holds for a page equal to none stored
//   that comes so.
// - Otherwise, after the answers owed were waited for (within OwedDue): a
//   copy of P cannot be told from the logger's repeat after an x = 1 it
//   never heard. The x = 1 is taken as unheard and goes again. Where the
//   copy answered an x = 2, the x = 1 before it is unheard for the counts
//   too (AnswerLedger::TakenAsUnheard): its answer is no longer owed, so
//   that a request lost before or inside a run keeps no later copy of the
//   run out. A frame that comes in its place after all takes it, as before.
//   Where the counts are even only for such an x = 1, a copy is decided
//   after the line was quiet for AnswerGap: a frame after it is the answer
//   of the request sent last, so the copy stood in for the unheard answer
//   (an answer sent twice): x = 2.
// - A copy followed by frames while the answers owed were waited for
//   answered an earlier request than the one sent last (answers come in
//   order), or was sent twice: it does not show the logger at P. Where it
//   would be taken as the logger's repeat (x = 1), the page the logger is
//   at is asked instead (x = 2). (A line that hands bytes on in chunks
//   brings such a copy together with the answers held back behind it.)
//   Where the x = 1 had been heard (its answer lost on the way back), the
//   page it moved to is missed and the record count shows it: Short, with
//   the cause named (DownloadCause::AnswerLost), showing what came before
//   (below). Nothing on the line tells
//   the two apart where that page equals P. A copy of an earlier page:
//   x = 2, whose clean or lone answer then decides.
// - A frame beyond the requests whose CRC holds and whose page is P, where
//   every frame seen since P was stored is P, is spent at once (Repeats):
//   no answer, no surplus. Where a stopped clock's copy stored before may
//   have stood in for an answer (the first since the last frame so spent),
//   that copy, every page stored and every frame seen since it must be
//   P as well. Then whichever of the equal frames was the one sent twice
//   (the frame beyond, or a copy that stood in for an answer that came
//   after it), the pages held are the same and the logger is at P: one
//   request, two equal frames, one page. A frame with another page, or with
//   bytes not known (one that broke under way: a byte lost, cut short),
//   between them may have been that answer, its page never stored: then
//   nothing is spent. Where two answers were sent twice, the equal frames
//   can outnumber the requests while an answer is still on its way; a frame
//   spent so took that answer's place. So after a frame was spent, until a
//   page equal to none stored makes the place certain, a frame that breaks
//   under way or that is no answer (come without its acknowledgement away
//   from the place of one) may be that answer: the download ends with the
//   error, as for a surplus frame. Neither is a frame equal to a page stored
//   before P: a stopped clock's page may come back, and a running clock's
//   P, sent again for an x = 2, is an answer, however the counts stand.
// - A surplus frame not so spent after a stopped clock's copy was stored
//   shows that the copy may have been the second sending: the download ends
//   with the error (DownloadCause::AnswerSentTwice). A download that stored
//   a copy listens for such a frame before it ends (ListenForSurplus). This
//   is where an answer sent twice beside a stopped run ends when the frames
//   do not show which was sent twice: pages A, A, B, A with the answer that
//   brought B sent again at once show the frames A, A, B, B, as a logger
//   whose pages are A, B, B shows them when the answer that brought the
//   first A comes again in place of the next answer, every answer after it
//   one behind; the logger's count is the same in both.
//
// What the final count catches. Where a download would end Complete, the
// logger's status is read once more. A memory that has not wrapped only
// grows during a download, by records appended after the newest: those
// logged before the last page was read came with it, so the records held
// must be exactly that count. More means a page was stored twice: the
// error (DownloadCause::MoreThanTheLogger). Fewer means a page was missed,
// or records were logged after the last page was read, which nothing tells
// apart: Short (DownloadCause::FewerThanTheLogger); the next download
// brings them. A page frame sent again late can stand where the
// status reply is looked for: a failed read is tried once more when the
// line has been quiet for AnswerGap (ListenForQuiet), and a surplus frame
// seen meanwhile ends the download as anywhere else. Where the status
// cannot be read and a stopped clock's copy was stored, the end is Short
// (DownloadCause::Unverified): the records are shown under the error
// message, which a doubled page would deserve, rather than a Complete that
// nothing checked.
//
// What a Short end shows. Once the logger was taken to be at P with no
// page to show it (x = 1 after a copy of P), a page may be missed where
// only the logger's count shows it, not where. A Short end shows the
// records held then (HistoryDownload::EndShort): the logger's first
// records. A request lost beside six equal pages through the modem, and the
// answer after it without its acknowledgement, left one answer owed whose
// request the frames did not show: the x = 1 sent next was heard, its
// answer taken as a late one, and the x = 2 after it took that x = 1 as
// unheard. Its page was missed, and the Short end showed the page after the
// run in its place. (The case left open below may store a stopped page
// twice and miss one near it under a Short end too.)
//
// A memory that wraps ("Wrap records at end of storage" set, and the count
// within a page of what the history pages hold, so that it may have
// wrapped, before or during the download). Its count is the records the
// memory holds when the status is read, not all ever logged, and its first
// page is its oldest then. While the logger overwrites its oldest page,
// the download, begun at the page that was oldest when it began, can hold
// more records than the count read after it: that is no error there. So a
// page stored twice cannot be told from records logged while the oldest
// were overwritten. What is checked: no fewer records than the count read
// before the download (else Short, as everywhere) nor than the count read
// after it (FewerThanTheLogger), and the frames' own evidence (a surplus
// frame, an answer sent twice) as anywhere.
//
//   reply                       | taken as
//   ----------------------------+-------------------------------------------
//   no page (failed exchange)   | a failure: x = 2
//   equal to no page stored     | the next page: stored
//   running, = page before P    | an answer sent again: x = 2; from a clean
//                               | x = 2 the next page: stored
//   a copy placed before the    | a late answer: x = 2
//   last x = 1                  |
//   running, = P                | x = 2 after an x = 1, else x = 1 (x = 2
//                               | when frames came after it)
//   stopped, counts even        | the next page: stored (x = 2 when a frame
//                               | after it, come while answers were owed,
//                               | carried another page)
//   stopped, clean x = 2        | = P: x = 1; else the next page: stored
//   stopped, not P, alone after | the next page: stored; the answers owed
//   an x = 2, an answer owed    | before it taken as lost
//   stopped, = P, otherwise     | the logger's repeat: x = 1 again (x = 2
//                               | when frames came after it); after an
//                               | x = 2, the x = 1 before it taken as unheard
//   stopped, = earlier, other-  | x = 2, for a clean or lone answer
//   wise                        |
//
// What is left. With a running clock a copy is stored only from a clean
// x = 2, as a stopped clock's is, so a fault beside pages that repeat no
// earlier one can cost pages (a Short end) but never store one twice. With
// a stopped clock (or a set-back clock's repeated pages),
// where the counts alone decide, an answer sent twice that is counted
// beside an answer that is not (lost with its request, broken, come without
// its acknowledgement away from the place of one, or later than the bound)
// evens the counts: one page of that stopped run may be stored twice and
// another page near it missed (one of the run, whose records are then the
// same bytes, or one of the pages after it), at the logger's own count, so
// nothing tells. A
// page stored twice with none missed leaves more records than the logger's
// count: never Complete; a page missed with none stored twice, fewer than
// the count: never Complete either, also when the logger logged during the
// download (the count read after the last page must be the records held).
// A memory that wraps is checked less (above).
