#pragma once
// The history download: the dialog's state, how the download ended, and
// the download itself, stepped one exchange at a time. Its rule for the
// pages of command 0D is in PageRule.h.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "logger/Frame.h"
#include "logger/history/PageRule.h"
#include "logger/history/Records.h"
#include "platform/Deadline.h"

// ---- The download ----
// The download dialog's state, which its caller reads when the dialog has
// closed: a viewer opens for Cancel or Okay with records received.
enum class DownloadTag { Starting, Running, Cancel, Okay };
const char* DownloadTagText(DownloadTag tag); // "Starting", "Running", "Cancel", "Okay"

// How the download ended.
enum class DownloadEnd {
    None,       // still running (or not begun)
    Complete,   // the logger sent its last page, with at least the records of its status count and, where its
                // count could be read again after that page, exactly that count (a memory that may have
                // wrapped: no fewer)
    Short,      // the logger sent its last page with fewer records than its status count: an error, yet what
                // arrived is shown (the tag is Cancel; DownloadCause::AnswerLost where an x = 1 whose answer did
                // not come was taken as unheard); also a stopped clock's copy stored and the logger's count not
                // readable after the last page (DownloadCause::Unverified), and fewer records than the
                // logger's count read after the last page (DownloadCause::FewerThanTheLogger). On the 0D
                // path only the records held before the logger was first taken to be at the page stored last
                // with no page to show it are shown (PageRule.h)
    Stopped,    // Stop between two exchanges
    BufferFull, // kHistoryCapacity records held; the rest of that page dropped
    Error,      // a page count above the page capacity, 101 failures in a row, a run-time failure, more
                // records than the logger's own count read after the last page (of a memory that has not
                // wrapped), or an answer sent twice after a copy of the page stored last was stored as the
                // next page
    Aborted,    // the program is closing (waits aborted): ended at once, nothing to show
};

// What a Short or Error end found beyond its records, for the window to say.
enum class DownloadCause {
    None,
    MoreThanTheLogger, // Error: more records than the logger's own count after the last page: a page stored twice
    Unverified,        // Short: a stopped clock's copy was stored and the logger's count could not be read
    AnswerSentTwice,   // Error: an answer came twice after a stopped clock's copy was stored as the next page
    AnswerLost,        // Short: an x = 1 whose answer did not come was taken as never heard, where the page after
                       // P may equal P: had the logger heard it, a page was missed
    FewerThanTheLogger, // Short: fewer records than the logger's own count after the last page: a page missed,
                        // or records logged after the last page was read
};


// The download as a state machine: Begin, then one exchange per Step until
// End() is not None. Tests step it against the emulator or a simulated
// line, or feed it hand-made exchanges; the dialog runs it with
// RunHistoryDownload.
//
// Every page read by its own address
// ----------------------------------
// The logger's memory holds the history where an image file has it: memory
// page 8 + k holds history page k, its records from offset 0, one after the
// other; address a is on page a / 256 at offset a mod 256. Command 08 reads
// 240 bytes at (8 + k) x 256, and its answer begins with the address it
// read. Such a read leaves no state in the logger: asking again cannot move
// a pointer, so it cannot skip or double a page, and a late answer, or one
// sent twice, names the address it belongs to.
// - A page is stored only when its frame is whole, its CRC holds and its
//   echo names the address asked. Anything else (no acknowledgement, a
//   broken frame, a wrong echo, a late frame of an earlier read, noise) is a
//   failed exchange: counted and shown, the pause, the same address again,
//   the 101st failure in a row the error end. The next send drains the line.
// - The status count read before the download says how many records to
//   read, so how many pages: page k holds records k x per page on, the last
//   page only as many as the count leaves. The download is Complete when it
//   holds exactly that many, in memory order. A record of the count whose
//   time is the end mark (four 0xFF bytes) shows a memory that holds fewer
//   than the count: the error end. Records logged during the download lie
//   after the count and come with the next download.
// - When: the memory has not wrapped (the count below what pages 8..4095
//   hold at this record size, or wrapping off in the logger's settings and
//   the count within them) and the first page read both ways agrees: 08 at
//   page 8 equals, byte for byte, the record area of 0D's first page. A
//   logger that acknowledges none of two tries in a row of three sends each
//   at page 8 (ReadMemory's tries, a pause between them) does not read by
//   address; a broken reply after an acknowledgement is a failed exchange,
//   tried again. Such a logger, pages that differ, a wrapped memory or an
//   empty one: the 0D rule (PageRule.h), from its first page, as it always
//   ran.
// - Why it cannot go wrong: a page is stored only from a frame whose echo
//   names its address, and its records are the count's records of that
//   page; no frame of another page, late or sent twice, can stand for it,
//   and asking again changes nothing in the logger. What remains is the
//   count itself: the records are those the logger counted when the
//   download began.
class HistoryDownload {
public:
    static constexpr int kMaxConsecutiveFailures = 100; // the 101st in a row ends the download
    static constexpr int kRetryPauseTicks = 5;

    // What the window shows as the download goes on.
    struct Hooks {
        std::function<void()> pageStored;     // after every stored page: progress and count
        std::function<void()> exchangeFailed; // after a failed exchange: the failure count
        std::function<void()> completed;      // the completion texts, before the wait for Okay
    };

    HistoryDownload() = default;
    explicit HistoryDownload(long recordCount) : recordCount_(recordCount) {}

    // How the pages are read: not chosen yet; by address (command 08); by
    // the 0D rule.
    enum class Way { Undecided, Address, Pages };
    Way ChosenWay() const { return run_.way; }
    // The memory page of history page 0, and the address of history page k.
    static constexpr int kFirstHistoryMemoryPage = 8;
    static long PageAddress(long k);
    // The records pages 8..4095 hold at this geometry.
    static long MemoryCapacity(const HistoryPageGeometry& g);
    // The memory of count records has not wrapped: the address path may
    // read it (an empty memory has nothing to read).
    static bool ReadableByAddress(long count, const HistoryPageGeometry& g, bool wrapOn);

    // The record count of the logger's status; the progress maximum and the
    // total named in the messages.
    void SetRecordCount(long n) { recordCount_ = n; }
    long RecordCount() const { return recordCount_; }
    void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    // Starts the download from the current channel counts: Tag Running,
    // gHistoryCount 0. False (and nothing changes) unless the tag is Starting.
    bool Begin();

    // The payload of the next page request, 0D x: First until a page has
    // arrived (a failed first request asks for the first page again), then
    // Repeat after a failed exchange or a reply not stored that asks the
    // page the logger is at (ReplyAction::AskAgain), else Next.
    std::vector<uint8_t> NextRequest() const;
    // Its x alone.
    PageRequest NextX() const;

    // ---- One exchange, as Step makes it from what the line shows, at the
    // time platform::Now() gives ----
    // The next request has gone out; the logger can have heard the whole
    // of it no sooner than onTheLine later; a byte takes byteTime on the
    // line at the port's rate.
    void RequestSent(platform::Clock::duration onTheLine = {}, platform::Clock::duration byteTime = {});
    // A whole reply frame has come.
    void FrameSeen();
    // The exchange's result: the 241-byte page, its frame the one seen last
    // (any other length, or none, is a failed exchange). Stores the records,
    // counts failures and decides the end. A stopped clock's copy whose
    // answers owed may still come leaves a decision for Decide.
    DownloadEnd Take(std::span<const uint8_t> reply);
    // Decides a copy left by Take, with the frames seen since.
    DownloadEnd Decide();
    // Where the download has ended Complete: the logger's own record count
    // read after its last page (none: it could not be read). More records
    // than it make the error end; none after a stopped clock's copy was
    // stored makes the Short end.
    DownloadEnd Verify(std::optional<long> loggerCount);

    // A whole exchange fed by hand: the request, a whole frame when answered,
    // the page (empty: none), and the decision on a copy at once.
    DownloadEnd Accept(bool answered, std::span<const uint8_t> reply);

    // The bound after which a request's answer is no longer waited for:
    // 150 ticks (15 s at the 100 ms tick), or ten reply time-outs when those
    // are longer.
    static constexpr int kAnswerOwedTicks = 150;
    static constexpr int kAnswerOwedTimeouts = 10;
    static std::chrono::steady_clock::duration AnswerOwedTime();
    // The longest an answer owed beside a copy of P is waited for after its
    // request or after the last frame byte: the reply time-out and 3 ticks,
    // as long as a receive waits for a reply's first bytes.
    static std::chrono::steady_clock::duration AnswerWindow();

    // Between exchanges: the Stop end when the tag is no longer Running.
    DownloadEnd Continue();

    // One whole exchange over the link and the waits the rule needs. While
    // waits are aborted (the program is closing) it ends the download at
    // once instead.
    DownloadEnd Step();

    // The Stop button: the tag becomes Cancel; the download notices it
    // between exchanges.
    void Stop();
    // The Okay button after completion: the tag becomes Okay.
    void Acknowledge();
    // The window's close box: Stop while the download runs, Okay once it has completed.
    void Close();

    DownloadTag Tag() const { return tag_; }
    DownloadEnd End() const { return run_.end; }
    DownloadCause Cause() const { return run_.cause; }
    int ConsecutiveFailures() const { return run_.consecutiveFailures; }
    int TotalFailures() const { return run_.totalFailures; }
    // The progress maximum: RecordCount, raised to the received count.
    long ProgressMax() const { return run_.progressMax; }
    const HistoryPageGeometry& Geometry() const { return run_.geometry; }
    // Marks the download ended by a run-time failure.
    void Fail() { run_.end = DownloadEnd::Error; }
    const Hooks& GetHooks() const { return hooks_; }

private:
    class LineWatch;

    // The 0D rule's exchange and waits (PageDownload.cpp).
    DownloadEnd PageStep();
    // One exchange of the address path, or of its choice (AddressDownload.cpp).
    DownloadEnd AddressStep();
    // The first page read both ways: 08 at page 8, then 0D's first page;
    // or the refusal of 08.
    void ChooseWay();
    // History page k's record area, as the address path stores it.
    void StoreAddressPage(std::span<const uint8_t> area);

    // The facts of a whole page reply.
    ReplyFacts Facts(std::span<const uint8_t> reply) const;
    // Carries out what ClassifyReply made of a reply.
    DownloadEnd Act(ReplyAction action, const ReplyFacts& facts, std::span<const uint8_t> reply);
    // Stores the records of a page taken as the next one.
    DownloadEnd StorePage(std::span<const uint8_t> reply);
    // A failed or stale exchange, or an x = 1 taken as unheard: counted; the
    // page is asked for again (x = 2) after the pause when resync is set,
    // else x = 1 goes again.
    void CountFailure(bool resync);
    // The logger's last page has come: Complete, or Short below the status count.
    DownloadEnd EndOfHistory();
    // The Short end with its cause: the records shown are cut to those
    // held when the logger was first taken at P without a page to show it.
    void EndShort(DownloadCause cause);
    // A surplus frame after a stopped clock's copy was stored ends the
    // download with the error in place of the end it was about to have:
    // none yet, or a Complete or Short that the copy may have made wrong.
    // Stopped, BufferFull, Error and Aborted stand: nothing was claimed by them.
    DownloadEnd Settle();
    // A whole frame came, its page when its CRC holds: counted, held or not.
    void FrameCame(platform::Clock::time_point at, const AnswerLedger::FrameStart& start, std::span<const uint8_t> page);
    // A frame under way broke: its page is not known.
    void FrameBroke();
    // Every record of the page carries the time of the first: a stopped
    // clock, the one case in which a page may equal one before it.
    bool OneTime(std::span<const uint8_t> page) const;
    // Over the link: the request, its acknowledgement and reply, every byte
    // through the watch. The reply (in reply_, until the next exchange),
    // empty when none came whole.
    std::span<const uint8_t> Exchange();
    // Over the link: the answers owed when a copy came, each waited for
    // until OwedDue. False when the download must end at once (the program
    // closing, or Stop).
    bool WaitForOwedAnswers();
    // Over the link, at the end of a download that stored a copy: a frame
    // beyond the last request's answer, waited for until QuietDue. An
    // answer sent twice that a copy stood in for shows so: every reply
    // after it was one behind, and the last request's own answer is over.
    void ListenForSurplus();
    // Over the link: until no byte has come for AnswerGap (at most
    // AnswerOwedTime), every byte through the watch; Stop ends it within a
    // tick.
    void ListenForQuiet();
    // Over the link, where the download would end Complete: the logger's
    // status, its record count for Verify; a failed read is tried once more
    // when the line has been quiet (or at once after Stop, which leaves the
    // end the last page made). The Aborted end when the program is closing.
    void VerifyWithTheLogger();

    long recordCount_ = 0;
    Hooks hooks_;
    DownloadTag tag_ = DownloadTag::Starting;
    // A stopped clock's copy left by Take for Decide: it waits for the
    // answers owed before it.
    struct PendingCopy {
        std::vector<uint8_t> page;
        // The counts are even only for an x = 1 taken as unheard
        // (AnswerLedger::EvenForUnheard): it waits for the line to be quiet.
        bool forUnheard = false;
        // A frame came after it whose page is not the copy's (another page,
        // or bytes not known: its CRC failed, or it broke under way).
        bool otherAfter = false;
    };
    // The frames among the bytes the link hands on, across exchanges.
    struct LineFrames {
        frame::ShapeWatch watch{kHistoryPageBytes};
        uint8_t lastByte = 0;                     // the byte before
        AnswerLedger::FrameStart start{};         // how the frame under way began
        platform::Clock::time_point lastByteAt{}; // when the link last handed a byte on
    };
    // Everything one download changes, reset whole by Begin.
    struct Run {
        DownloadEnd end = DownloadEnd::None;
        DownloadCause cause = DownloadCause::None;
        HistoryPageGeometry geometry;
        bool firstPending = true;
        // The next exchange follows a failed or stale one: its request is
        // x = 2 (x = 0 while no page has come).
        bool resync = false;
        int consecutiveFailures = 0;
        int totalFailures = 0;
        long progressMax = 0;
        AnswerLedger ledger;
        HeldPages pages;
        std::optional<PendingCopy> pending;
        LineFrames line;
        // The address path: how the pages are read, the next page to read,
        // and page 8 as 08 read it until 0D's first page is compared with it.
        Way way = Way::Undecided;
        long addressPage = 0;
        std::vector<uint8_t> firstArea;
        int refusals = 0; // tries of page 8 in a row that no acknowledgement answered
        // The records held when the 0D rule first took the logger to be at P
        // with no page to show it (ReplyAction::AskNext): a page missed since
        // then cannot be placed, so a Short end shows only these.
        std::optional<long> certainRecords;
    };
    Run run_;
    // The room each exchange receives its reply in.
    std::vector<uint8_t> reply_;
};

// Runs the whole download: Begin, Steps until an end, a run-time failure
// taken as the error end; after completion, keeps the event queue running
// until the tag is no longer Running (Okay, Stop or the close box). Returns
// the end; None when the download had begun before.
DownloadEnd RunHistoryDownload(HistoryDownload& download);
