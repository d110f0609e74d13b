#pragma once
// History: the buffer of records downloaded from the logger (or loaded from a
// logger image file), the page-by-page download with command 0D, and the
// columns and cell texts of the history list.
//
// Nothing here shows a window: the download dialog and the viewer drive it
// and put its results on screen.
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "logger/Frame.h"
#include "logger/Main.h"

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
    Error,      // a page count above the page capacity, 101 failures in a row, or a run-time failure
    Aborted,    // the program is closing (waits aborted): ended at once, nothing to show
};

// The download as a state machine: Begin, then one exchange per Step until
// End() is not None. Tests step it against the emulator or feed it
// hand-made exchanges; the dialog runs it with RunHistoryDownload.
//
// How a page is told from a late answer
// -------------------------------------
// The logger keeps a page position (x = 0: the first page, x = 1: the
// next, x = 2: the same) and answers every request it hears, in order,
// with its acknowledgement and the page at the position when the request
// came. x = 1 goes out only once the page at the position has been stored,
// so the logger is at the page stored last (P) or at the one after it.
//
// The download keeps the requests still owed an answer, oldest first, each
// with its epoch (the x = 1 requests sent up to it). An answer settles the
// oldest request owed one. A request is settled only by evidence of its
// answer: a whole reply frame (its start, the page's LEN and its end byte
// in place; the CRC may fail), wherever it comes: among the bytes dropped
// before a send, in the exchange, or in place of the acknowledgement when
// that was lost. A lone acknowledgement or start byte settles nothing:
// line noise makes any byte.
//
// Why this is safe: answers come in order and none is ever counted that did
// not come, so the request an answer is taken for is its own or an earlier
// one whose answer went by unseen (a request the logger never heard, a
// frame that noise broke). Counting too few delays nothing but the
// decisions below. Counting one too many would shift every later answer
// onto the next request and store a copy of P as the next page, which the
// record count could not reveal: that is why no lone byte counts.
//
//   reply | the request it is taken for              | taken as
//   ------+------------------------------------------+--------------------------------
//   not P | any                                      | the next page: stored
//   P     | none owed, or one sent before the last   | a late answer: not stored, the
//         | x = 1                                    | page asked for again with x = 2
//   P     | the last x = 1 or a later request        | decided once every request owed
//         |                                          | has answered or had its time:
//         |                                          | the next page, equal to P, when
//         |                                          | all of them answered, that x = 1
//         |                                          | answered, and no answer given up
//         |                                          | is still to come; otherwise that
//         |                                          | x = 1 is taken as unheard: not
//         |                                          | stored, x = 1 again
//
// A request owed no answer yet when a copy of P comes must begin to be
// answered within AnswerGap of its send and of the last byte of a frame:
// answers come in order, each right after the one before once its request
// is heard, so one that has not begun by then is not coming. AnswerGap is
// twice the slowest reply the logger gave in an exchange of its own, at
// least 2 ticks and at most AnswerWindow, never more than AnswerOwedTime
// after the request. Where fewer answers came than requests were sent, the
// missing one is taken as unheard: a page missed that way is caught by the
// record count (the download ends short, with the error), a page stored
// twice would not be.
//
// A new page settles every request sent before the last x = 1: their
// answers, if any, came before it. A request owed longer than
// AnswerOwedTime is given up; its answer is still taken if it comes, but
// until it has come (as an answer that no request was owed) a copy of P is
// never stored, as answers may then belong to later requests than they seem.
//
// What is left:
// - A request taken as unheard whose answer comes after all: when a copy of
//   P was stored since, the download ends with the error, never Complete.
//   So that an answer still on its way is not missed, the last page is
//   followed by one AnswerGap of listening in that case.
// - A fault beside a copy of P that leaves the count of answers short (two
//   faults together, a frame broken by noise) takes the x = 1 as unheard:
//   when it was heard, the page after P is missed and the download ends
//   short, with the error.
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

    // ---- One exchange, as Step makes it from what the line shows ----
    // The next request has gone out.
    void RequestSent();
    // A whole reply frame has come: it settles the oldest request owed one.
    void AnswerSeen();
    // The exchange's result: the 241-byte page, taken for the request the
    // last AnswerSeen settled (any other length, or none, is a failed
    // exchange). Stores the records, counts failures and decides the end.
    // A copy of P with requests still owed leaves a decision pending.
    DownloadEnd Take(std::span<const uint8_t> reply);
    // A copy of P waits for the answers still owed.
    bool DecisionPending() const { return pending_.has_value(); }
    // Decides the pending copy of P: the requests still owed are taken as
    // unanswered.
    DownloadEnd Decide();

    // A whole exchange fed by hand: the request, a whole frame when answered,
    // the page (empty: none), and the decision on a copy of P at once.
    DownloadEnd Accept(bool answered, std::span<const uint8_t> reply);

    // The longest a request's answer is waited for, and the bound after
    // which it is given up: 150 ticks (15 s at the 100 ms tick), or ten
    // reply time-outs when those are longer.
    static constexpr int kAnswerOwedTicks = 150;
    static constexpr int kAnswerOwedTimeouts = 10;
    static std::chrono::steady_clock::duration AnswerOwedTime();
    // The longest an answer still owed beside a copy of P is waited for
    // after its request or after the last frame: the wait of a reply's
    // first bytes, the reply time-out and 3 ticks.
    static std::chrono::steady_clock::duration AnswerWindow();

    // After a failed exchange or a late copy of the page stored last: the
    // page is asked for again with x = 2 after the pause.
    bool NeedsResync() const { return resync_; }

    // Between exchanges: the Stop end when the tag is no longer Running.
    DownloadEnd Continue();

    // One whole exchange over the link: the answers waiting counted and
    // dropped, request, reply, Take, the wait a copy of P needs, after a
    // failed or stale exchange the pause, Continue. While waits are aborted
    // (the program is closing) it ends the download at once instead.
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
    // Whole frames seen: the answers counted.
    long AnswersSeen() const { return answersSeen_; }
    // The progress maximum: RecordCount, raised to the received count.
    long ProgressMax() const { return progressMax_; }
    const HistoryPageGeometry& Geometry() const { return geometry_; }
    // Marks the download ended by a run-time failure.
    void Fail() { end_ = DownloadEnd::Error; }
    const Hooks& GetHooks() const { return hooks_; }

private:
    class LineWatch;

    // A request still owed its answer: its x, its epoch (the x = 1 requests
    // sent up to and including it; every x = 0 goes out before the first
    // page is stored and is answered with that page) and when it went out.
    struct Owed {
        PageRequest x = PageRequest::First;
        long epoch = 0;
        std::chrono::steady_clock::time_point sentAt;
    };

    // Requests owed longer than AnswerOwedTime are given up.
    void ForgetExpired();
    // A new page came: it answers a request of the current epoch, so those
    // sent before the last x = 1 are settled.
    void SettleEarlierEpochs(const std::optional<Owed>& answered);
    // Stores the records of a page taken as the next one.
    DownloadEnd StorePage(std::span<const uint8_t> reply, const std::optional<Owed>& answered);
    // A failed (or stale) exchange: counted, and x = 2 after the pause.
    void CountFailure();
    // The logger's last page has come: Complete, or Short below the status count.
    DownloadEnd EndOfHistory();
    // How long after its request, and after the last frame, an answer still
    // owed must have begun: twice the slowest reply seen in an exchange of
    // its own, at least 2 ticks and at most AnswerWindow.
    std::chrono::steady_clock::duration AnswerGap() const;
    // Over the link: the answers owed when a copy of P came, waited for.
    void WaitForOwedAnswers(LineWatch& watch);
    // Over the link: after a last page stored in doubt, one window of
    // listening for an answer still on its way.
    void ListenAfterLastPage(LineWatch& watch);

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
    // The requests owed an answer, oldest first, and the current epoch.
    std::deque<Owed> owed_;
    long epoch_ = 0;
    // The current epoch's x = 1 has been answered.
    bool nextAnswered_ = false;
    // The request the last whole frame settled (none: no request was owed).
    std::optional<Owed> lastAnswer_;
    long answersSeen_ = 0;
    // Answers taken for a request owed one.
    long settled_ = 0;
    // The longest a reply took to begin in an exchange of its own.
    std::chrono::steady_clock::duration slowestAnswer_{};
    // Requests given up at the bound whose answers have not shown up since
    // (as answers that no request was owed).
    long givenUp_ = 0;
    // Requests taken as unheard whose answers have not shown up since.
    long takenUnheard_ = 0;
    // A copy of P was stored while a request taken as unheard might still
    // be answered; then such an answer ends the download with the error.
    bool storedInDoubt_ = false;
    bool doubtConfirmed_ = false;
    // The copy of P waiting for the answers owed, and the request it was
    // taken for.
    struct Pending {
        std::vector<uint8_t> reply;
        Owed answered;
        size_t owedAfter = 0;  // the requests owed besides
        long settledBefore = 0; // settled_ when it came
    };
    std::optional<Pending> pending_;
    // The frames among the bytes the link hands on, across exchanges.
    frame::ShapeWatch watch_{kHistoryPageBytes};
    long progressMax_ = 0;
    // The reply whose records were stored last; empty before the first.
    std::vector<uint8_t> lastStored_;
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
