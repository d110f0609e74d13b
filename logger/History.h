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
// End() is not None. Tests step it against the emulator or feed Accept with
// hand-made replies; the dialog runs it with RunHistoryDownload.
class HistoryDownload {
public:
    static constexpr int kMaxConsecutiveFailures = 100; // the 101st in a row ends the download
    static constexpr int kRetryPauseTicks = 5;

    // What the window shows as the download goes on.
    struct Hooks {
        std::function<void()> pageStored;     // after every stored page: progress and count
        std::function<void()> exchangeFailed; // after a failed exchange, before the pause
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
    // Repeat after a failed exchange, else Next.
    std::vector<uint8_t> NextRequest() const;

    // Takes the outcome of one exchange of Step: its request went out;
    // acknowledged when the acknowledgement came; reply the 241-byte page
    // (any other length, or none, is a failed exchange). Stores the records,
    // counts failures and decides the end. Returns End() (None: go on, with
    // Continue).
    //
    // The logger keeps a page position (x = 0: the first page, x = 1: the
    // next, x = 2: the same) and answers every request it hears, in order,
    // with its acknowledgement and the page at the position when the
    // request came. x = 1 goes out only once the page at the position has
    // been stored, so the logger is at the page stored last (P) or at the
    // one after it. Each answer seen is the answer to the oldest request
    // still owed one; a request counts as unanswered for at most
    // AnswerOwedTime, and every request sent before the last x = 1 is
    // settled once a new page has come.
    //
    //   reply | the request it answers                     | taken as
    //   ------+--------------------------------------------+--------------------------------
    //   not P | any                                        | the next page: stored
    //   P     | sent before the last x = 1, or none owed   | late: asked again with x = 2
    //   P     | that x = 1, in its own exchange, none owed | the next page, equal to P: stored
    //         | before it                                  |
    //   P     | that x = 1 or a later request, otherwise   | x = 1 never heard: x = 1 again
    DownloadEnd Accept(bool acknowledged, std::span<const uint8_t> reply);

    // How long a request's answer is waited for at most: 150 ticks (15 s at
    // the 100 ms tick), or ten reply time-outs when those are longer. An
    // answer later than that (it may come after many requests have failed)
    // is still taken, but until it has shown up (as an answer that no
    // request was owed) a page equal to P is never stored, as the answers
    // can no longer be told apart: at worst such a page is missed and the
    // download ends short, with the error, never with a record twice.
    static constexpr int kAnswerOwedTicks = 150;
    static constexpr int kAnswerOwedTimeouts = 10;
    static std::chrono::steady_clock::duration AnswerOwedTime();

    // After a failed exchange or a late copy of the page stored last: the
    // page is asked for again with x = 2 after the pause.
    bool NeedsResync() const { return resync_; }

    // Between exchanges: the Stop end when the tag is no longer Running.
    DownloadEnd Continue();

    // One whole exchange over the link: the answers waiting dropped (and
    // counted), request, reply, Accept, after a failed or stale exchange the
    // pause, Continue. While waits are aborted (the program is closing) it
    // ends the download at once instead.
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
    // Of them, late answers (the rest: repeats after an x = 1 the logger
    // never saw).
    int StalePages() const { return stalePages_; }
    // The progress maximum: RecordCount, raised to the received count.
    long ProgressMax() const { return progressMax_; }
    const HistoryPageGeometry& Geometry() const { return geometry_; }
    // Marks the download ended by a run-time failure.
    void Fail() { end_ = DownloadEnd::Error; }
    const Hooks& GetHooks() const { return hooks_; }

private:
    // A request still owed its answer: its x, its epoch (the x = 1 requests
    // sent up to and including it; every x = 0 goes out before the first
    // page is stored and is answered with that page) and when it went out.
    struct Owed {
        PageRequest x = PageRequest::First;
        long epoch = 0;
        std::chrono::steady_clock::time_point sentAt;
    };

    // The bookkeeping of Step around one exchange, in this order: the
    // answers among the bytes dropped before the send (DropWaitingAnswers),
    // then Accept, which enters the request (sent at sentAt_) and takes the
    // answer its acknowledgement opens.
    void DropWaitingAnswers();
    void ForgetExpired();
    // One answer seen: the oldest request owed one, if any.
    std::optional<Owed> Answered();
    // A new page came: it answers a request of the current epoch, so those
    // sent before the last x = 1 are settled.
    void SettleEarlierEpochs(const std::optional<Owed>& answered);
    // A failed (or stale) exchange: counted, and x = 2 after the pause.
    void CountFailure();
    // The logger's last page has come: Complete, or Short below the status count.
    DownloadEnd EndOfHistory();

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
    // An acknowledgement came whose frame has not (the next frame start
    // among dropped bytes is its frame, not an answer of its own).
    bool frameOwed_ = false;
    // Requests given up unanswered whose answers have not shown up since
    // (as answers that no request was owed): while any may still come, the
    // answers seen may belong to later requests than they seem.
    long gaveUpAnswers_ = 0;
    std::optional<std::chrono::steady_clock::time_point> sentAt_;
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

// ---- Replaceable per build (chosen at link time) ----
// The data columns of the history list in order.
std::vector<HistoryColumn> HistoryColumns();
// The cell texts of one record, one per column of cols, into texts (resized
// to cols.size()).
void HistoryCellTexts(const DataPoint& record, const std::vector<HistoryColumn>& cols,
                      std::vector<std::string>& texts);
// ----
