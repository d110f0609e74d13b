#pragma once
// History: the buffer of records downloaded from the logger (or loaded from a
// logger image file), the page-by-page download with command 0D, and the
// columns and cell texts of the history list.
//
// Nothing here shows a window: the download dialog and the viewer drive it
// and put its results on screen.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "logger/Frame.h"
#include "logger/Main.h"
#include "platform/Deadline.h"

// ---- The history buffer ----
inline constexpr int kHistoryCapacity = 200000;
// Records in the order the logger sent them; allocated once for the run and
// never resized. For a history record pulse channel p is at Value[NumAnalogChannels + p].
extern std::array<DataPoint, kHistoryCapacity> gHistory;
// Entries of gHistory in use, 0..kHistoryCapacity.
extern int32_t gHistoryCount;

// Per-user choice for exported history files: "" = date and time in two
// columns, any other text (the options dialog stores "Yes") = one column.
// Loaded at start-up and saved at shut-down with the other per-user settings.
extern std::string CSVDateTimeSingleColumn;

// ---- The history page ----
// A page reply: byte 0 the record count n (0 = no more records), then n
// records back to back in a 240-byte area.
inline constexpr int kHistoryPageBytes = 241;
inline constexpr int kHistoryRecordArea = 240;

struct HistoryPageGeometry {
    int channels = 0;       // analog + pulse
    int recordSize = 0;     // 4 + 2 x channels bytes
    int recordsPerPage = 0; // whole records in the record area
};
HistoryPageGeometry PageGeometry(int analogChannels, int pulseChannels);

// The second byte of a page request.
enum class PageRequest : uint8_t { First = 0, Next = 1, Repeat = 2 };

// ---- The download ----
// The download dialog's state, which its caller reads when the dialog has
// closed: a viewer opens for Cancel or Okay with records received.
enum class DownloadTag { Starting, Running, Cancel, Okay };
const char* DownloadTagText(DownloadTag tag); // "Starting", "Running", "Cancel", "Okay"

// How the download ended.
enum class DownloadEnd {
    None,       // still running (or not begun)
    Complete,   // the logger sent its last page, with at least the records of its status count
    Short,      // the logger sent its last page with fewer records than its status count: an error, yet what
                // arrived is shown (the tag is Cancel)
    Stopped,    // Stop between two exchanges
    BufferFull, // kHistoryCapacity records held; the rest of that page dropped
    Error,      // a page count above the page capacity, 101 failures in a row, a run-time failure, or an
                // answer sent twice after a copy of the page stored last was stored as the next page
    Aborted,    // the program is closing (waits aborted): ended at once, nothing to show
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
    // count bytes were handed on: the first after a request tells how long
    // the logger took to begin answering it; more than the rate lets
    // through since the request show a line faster than its rate. Bytes
    // come no faster than the rate, however late they are read; the send
    // empties the input just before it writes, so at most one byte came
    // before the request and is read after it, and one more is under way.
    static constexpr size_t kBytesOnTheirWay = 2;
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
    void Frame(Time at, std::optional<FrameStart> start = std::nullopt);
    // The exchange's reply is the frame counted last.
    void Replied();
    // The reply was stored as the next page: it answered the last x = 1 or
    // a later request, so the answers of the requests before that x = 1
    // that have not come by now never will (answers come in order).
    void PageStored() { missing_ = std::max(missing_, lastNext_ - replyFrame_); }
    // A copy of the page stored last was stored as the next page.
    void CopyStored() { copyStored_ = true; }

    // ---- What the counts say ----
    long Requests() const { return static_cast<long>(sentAt_.size()); }
    // The request sent last was an x = 1.
    bool LastWasNext() const { return lastNext_ > 0 && lastNext_ == Requests(); }
    // Every request has had exactly its answer: as many frames as requests,
    // and never more frames than requests before (once an answer came
    // twice, a missing one later would even the counts again).
    bool Even() const { return frames_ == Requests() && !surplus_; }
    // Fewer frames than requests: an answer is owed (late, unheard, or
    // broken by noise and never to come).
    bool Owed() const { return frames_ < Requests(); }
    // The reply may answer the last x = 1 or a later request: its place
    // among the frames, with the answers known never to come (missing_),
    // reaches that x = 1. Short of it, it answered an earlier request: a
    // late answer.
    bool ReplyAtOrAfterLastNext() const { return replyFrame_ + missing_ >= lastNext_; }
    // A frame outnumbered the requests after a copy of the page stored last
    // was stored: an answer came twice, and that copy may have been one.
    bool Misled() const { return misled_; }
    // A copy of the page stored last was stored in this download.
    bool CopyWasStored() const { return copyStored_; }

    // ---- How long to listen ----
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
    std::vector<Time> sentAt_; // every request of the download, in order
    Time lastHeard_{};         // the soonest the last one can have been heard
    long frames_ = 0;
    long lastNext_ = 0;   // requests sent up to and including the last x = 1
    long replyFrame_ = 0; // frames counted when the reply came
    // Answers known never to come: those of the requests before the x = 1
    // whose answer was stored that had not come by then (lost, or broken by
    // noise). They keep a later reply's place from falling short of that
    // x = 1, so that each loss costs its own exchange and no more.
    long missing_ = 0;
    Time lastFrameByte_{};
    bool sentAlone_ = false; // the request sent last was the only one owed
    std::optional<Time> firstByte_; // the first byte handed on after it
    Duration slowest_{};
    std::optional<Duration> fastest_;
    Duration window_{};
    Duration bound_{};
    Duration byteTime_{};
    size_t bytesSinceSent_ = 0;
    bool fastLine_ = false; // more bytes came than the port's rate lets through
    bool surplus_ = false;  // frames have outnumbered requests
    bool copyStored_ = false;
    bool misled_ = false;
};

// The download as a state machine: Begin, then one exchange per Step until
// End() is not None. Tests step it against the emulator or a simulated
// line, or feed it hand-made exchanges; the dialog runs it with
// RunHistoryDownload.
//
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
// The pages themselves decide first. Every record begins with its time, and
// the logger stores records in time order:
// - A reply that is neither P nor a page stored before P is the next page,
//   whichever request it answers: it is stored.
// - A reply equal to a page stored before P is an answer sent again (late,
//   or repeated by the link): the next page begins after P ends. It is not
//   stored, and not taken as the answer to the request just sent: the page
//   the logger is at is asked for (x = 2).
// - A copy of P whose records carry different times (a running clock) is
//   never the next page: that begins no earlier than P ends. It is not
//   stored, whatever the counts say. After an x = 1, x = 2 comes next: the
//   logger that heard that x = 1 is at the next page and sends it, one that
//   did not sends P again, and after such an answer to x = 2, x = 1 goes.
//   So no page is skipped where the logger had moved on after all.
// - Only a copy of P whose records all carry one time (a stopped clock, the
//   readings steady) can be the next page. Only there do the counts decide.
//
// The counts, for stopped-clock copies. The download counts every request
// it sends and every whole reply frame the line shows (its start, the
// page's LEN, a body with no bare mark, its end byte; the CRC may fail) that
// followed its acknowledgement or stands where a lost acknowledgement puts
// an answer (AnswerLedger::Frame): among the bytes dropped before a send, in
// the exchange, or while it listens. A lone byte never counts: line noise
// makes any byte; nor does a frame before the download's first request,
// which answered a download stopped before. AnswerLedger keeps the counts,
// and the answers known never to come (missing_: a request before the last
// x = 1 whose answer had not come when a later answer was stored).
// - Frames never outnumber requests unless an answer is sent twice: the
//   logger answers each request it hears once, no frame is counted that did
//   not come, and a frame begun before the request sent last can have
//   reached the logger is not counted for that request. (On a line that has
//   shown itself faster than its rate, more bytes coming than the rate lets
//   through, the wire time says nothing, and this last guard is off.)
// - When every request has had exactly one frame, every request was heard
//   and the frames stand in the order of their requests: the reply's place
//   among the frames is the place of the request it answers. A copy of P
//   whose place is at or after the last x = 1 answers a request the logger
//   heard after moving on: the next page, equal to P. One whose place is
//   before it is a late answer (for any clock): x = 2.
// - While an answer is missing (a request unheard, an answer not yet come,
//   a frame broken by noise), a stopped-clock copy of P cannot be told from
//   the logger's repeat after an x = 1 it never heard: it is not stored,
//   and x = 1 goes again (x = 2 would bring an equal page either way).
//   Where the logger had heard it after all, a page is missed, and the
//   record count shows it: the download ends short, with the error. An
//   answer still on its way is waited for first, within OwedDue.
// - Frames that outnumber requests show an answer sent twice. From then on
//   no copy of P is stored: a missing answer later would even the counts.
//   A surplus frame after a copy of P was stored shows that the copy may
//   have been the second sending: the download ends with the error. Where
//   such a copy was counted as an answer, every reply after it is one
//   behind, and the surplus frame is the last request's own answer: a
//   download that stored a copy listens for it before it ends.
//
//   reply                   | taken as
//   ------------------------+-----------------------------------------------
//   not P, never stored     | the next page: stored
//   a page stored before P  | an answer sent again: x = 2
//   P, placed before the    | a late answer: x = 2
//   last x = 1              |
//   P, running clock        | not the next page: x = 2 after an x = 1, else
//                           | x = 1 (the logger is at P)
//   P, stopped clock        | after the answers owed were waited for: the
//                           | next page when every request had exactly one
//                           | frame; else the logger's repeat: x = 1 again
//
// What is left:
// - Inside a stopped clock's run, where the counts alone decide: an answer
//   sent twice whose second sending is counted (it followed its
//   acknowledgement, or came where a lost acknowledgement puts an answer),
//   together with an answer that is not counted (lost with its request;
//   broken by noise or by a stray byte; come without its acknowledgement
//   away from the place of one; later than AnswerOwedTime). The counts
//   agree, and a copy of P stored then may be the logger's repeat or the
//   second sending; where P is the last page of the run, the history is
//   one page longer than the logger's (or one short and one doubled) and
//   may still read Complete. Nothing on the line tells them apart.
//   With a running clock no copy of P is stored, so a fault can cost pages
//   (a Short end) but never store one twice.
// - The surplus frame after the last page is waited for only where a copy
//   of P was stored (ListenForSurplus), and only for AnswerGap.
// - On a line faster than its rate, an answer sent twice that comes just
//   after a request is counted as its answer (see the guard above).
// - A logger that stores new records during the download could hide a
//   short end behind them.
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
    // Repeat after a failed exchange or a late answer, else Next.
    std::vector<uint8_t> NextRequest() const;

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
    // counts failures and decides the end. A copy of P whose answers owed
    // may still come leaves a decision for Decide.
    DownloadEnd Take(std::span<const uint8_t> reply);
    // Decides a copy of P left by Take, with the frames seen since.
    DownloadEnd Decide();

    // A whole exchange fed by hand: the request, a whole frame when answered,
    // the page (empty: none), and the decision on a copy of P at once.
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

    // After a failed exchange or a late copy of the page stored last: the
    // page is asked for again with x = 2 after the pause.
    bool NeedsResync() const { return resync_; }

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
    DownloadEnd End() const { return end_; }
    int ConsecutiveFailures() const { return consecutiveFailures_; }
    int TotalFailures() const { return totalFailures_; }
    // Replies that repeated the page stored last, not stored: late copies
    // and the logger's repeat after a request it never saw.
    int RepeatedPages() const { return repeatedPages_; }
    // Of them, late answers (the rest: repeats after an x = 1 taken as unheard).
    int StalePages() const { return stalePages_; }
    // The progress maximum: RecordCount, raised to the received count.
    long ProgressMax() const { return progressMax_; }
    const HistoryPageGeometry& Geometry() const { return geometry_; }
    // Marks the download ended by a run-time failure.
    void Fail() { end_ = DownloadEnd::Error; }
    const Hooks& GetHooks() const { return hooks_; }

private:
    class LineWatch;

    // Stores the records of a page taken as the next one.
    DownloadEnd StorePage(std::span<const uint8_t> reply);
    // A failed or stale exchange, or an x = 1 taken as unheard: counted; the
    // page is asked for again (x = 2) after the pause when resync is set,
    // else x = 1 goes again.
    void CountFailure(bool resync);
    // The logger's last page has come: Complete, or Short below the status count.
    DownloadEnd EndOfHistory();
    // A surplus frame after a copy of P was stored ends the download with
    // the error in place of the end it was about to have: none yet, or a
    // Complete or Short that the copy may have made wrong. Stopped,
    // BufferFull, Error and Aborted stand: nothing was claimed by them.
    DownloadEnd Settle();
    // Every record of the page carries the time of the first: a stopped
    // clock, the one case in which the next page may equal the one before.
    bool OneTime(std::span<const uint8_t> page) const;
    static std::string PageKey(std::span<const uint8_t> page);
    // Over the link: the request, its acknowledgement and reply, every byte
    // through the watch. The reply, empty when none came whole.
    std::vector<uint8_t> Exchange();
    // Over the link: the answers owed when a copy of P came, each waited for
    // until OwedDue. False when the download must end at once (the program
    // closing, or Stop).
    bool WaitForOwedAnswers();
    // Over the link, at the end of a download that stored a copy of P: a
    // frame beyond the last request's answer, waited for until QuietDue.
    // An answer sent twice that a copy stood in for shows so: every reply
    // after it was one behind, and the last request's own answer is over.
    void ListenForSurplus();

    long recordCount_ = 0;
    Hooks hooks_;
    DownloadTag tag_ = DownloadTag::Starting;
    DownloadEnd end_ = DownloadEnd::None;
    HistoryPageGeometry geometry_;
    bool firstPending_ = true;
    int consecutiveFailures_ = 0;
    int totalFailures_ = 0;
    int repeatedPages_ = 0;
    int stalePages_ = 0;
    // The next exchange follows a failed or stale one: its request is x = 2
    // (x = 0 while no page has come).
    bool resync_ = false;
    AnswerLedger ledger_;
    // A copy of P waiting for the answers owed before it is decided.
    std::optional<std::vector<uint8_t>> pending_;
    // The frames among the bytes the link hands on, across exchanges; the
    // byte before, and whether the frame under way began after an
    // acknowledgement.
    frame::ShapeWatch watch_{kHistoryPageBytes};
    uint8_t lastByte_ = 0;
    AnswerLedger::FrameStart frameStart_{};
    long progressMax_ = 0;
    // The reply whose records were stored last; empty before the first.
    std::vector<uint8_t> lastStored_;
    // Every page stored before it: one of them again is an answer sent again.
    std::unordered_set<std::string> storedBefore_;
};

// Runs the whole download: Begin, Steps until an end, a run-time failure
// taken as the error end; after completion, keeps the event queue running
// until the tag is no longer Running (Okay, Stop or the close box). Returns
// the end; None when the download had begun before.
DownloadEnd RunHistoryDownload(HistoryDownload& download);

// ---- The history list ----
// One column of the history list after the date/time column.
struct HistoryColumn {
    enum class Kind { Analog, Relay, Pulse };
    Kind kind = Kind::Analog;
    int channel = 0;      // analog channel 0..7, relay 0..3 or pulse channel 0..1
    std::string header;   // the units text (or "Relay n")
    int widthTwips = 1200;
};

// The analog columns (enabled channels, in order) and the pulse columns
// (enabled pulse channels) of the current settings; the builds put their own
// columns between them.
std::vector<HistoryColumn> HistoryAnalogColumns();
std::vector<HistoryColumn> HistoryPulseColumns();

// The engineering values of a record's analog channels (0 for a disabled
// channel); eng[ch] for ch 0..7.
void HistoryEngineeringValues(const DataPoint& record, std::array<double, 8>& eng);

// The cell text of a pulse column.
std::string HistoryPulseText(const DataPoint& record, int pulseChannel);

// A build's own cells of the history list: writes the text of a column that
// the build shows its own way (a relay column, a column computed beyond the
// eight channels) and returns true; false leaves the column to
// HistoryChannelCellTexts. eng holds the record's engineering values.
using HistoryOwnCell =
    std::function<bool(const HistoryColumn& column, const std::array<double, 8>& eng, std::string& text)>;
// The cell texts of one record (texts resized to cols.size()): each column
// that ownCell does not take shows, for an analog column, its channel's
// engineering value with that channel's decimals; for a pulse column, its
// pulse count; for a relay column, nothing.
void HistoryChannelCellTexts(const DataPoint& record, const std::vector<HistoryColumn>& cols,
                             std::vector<std::string>& texts, const HistoryOwnCell& ownCell);

// ---- Replaceable per build (chosen at link time) ----
// The data columns of the history list in order.
std::vector<HistoryColumn> HistoryColumns();
// The cell texts of one record, one per column of cols, into texts (resized
// to cols.size()).
void HistoryCellTexts(const DataPoint& record, const std::vector<HistoryColumn>& cols,
                      std::vector<std::string>& texts);
// ----
