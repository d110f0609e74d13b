#pragma once
// The logger emulator: a stand-in for the logger firmware on a
// pseudo-terminal. It answers the wake-up letters and every command 00..0F
// of the frame protocol over an emulated flash memory, paces its line at a
// real baud rate when asked, and injects faults on request (LoggerFaults.h).
//
// The line runs on a background thread; every public member is thread-safe,
// so a test drives the programs' code on its own thread and inspects or
// changes the logger between exchanges.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "emulators/lib/LoggerFaults.h"
#include "emulators/lib/LoggerMemory.h"
#include "emulators/lib/PeerActivity.h"
#include "emulators/lib/Pty.h"
#include "logger/Frame.h"

namespace emu {

inline constexpr int kRelayDeviceType = 220;

struct LoggerOptions {
    int analog = 3;                 // 1..8 analog channels
    int pulse = 1;                  // 0..2 pulse channels
    bool relay = false;             // report device type 220
    int deviceType = 1;             // reported when not a relay logger
    int firmware = 23;              // firmware version byte
    bool sampleOnDemand = true;     // sample-on-demand flag of the information
    // History generated at Start (0: none); at most what the memory holds
    // (HistoryCapacity), unless wrap is set: the memory then holds the
    // newest of `records` logged by a logger that wraps.
    long records = 0;
    CivilTime historyStart{2024, 3, 1, 8, 0, 0};
    int historyInterval = 900;      // seconds between generated records
    // A run of history pages whose clock stood still (StopClock), made at
    // Start in the history generated or loaded; Start fails when it does
    // not fit that history.
    std::optional<StoppedClock> stoppedClock;
    int baud = 0;                   // line pacing; 0 = unpaced
    std::string memoryFile;         // image loaded at Start when it exists, saved at Stop
    std::string linkPath;           // symbolic link to the slave side
    std::chrono::milliseconds flashInitDelay{0}; // before the done-byte of 06
    // The logger's own time to take a request up: its answer begins this
    // long after the request came, or after the answer before it has left
    // the line, whichever is later (a real logger reads its flash first).
    std::chrono::milliseconds turnaround{0};
    uint16_t statusWord = 0x0080;   // logging
    bool clock12Hour = false;       // the clock chip's 12-hour mode
    std::optional<CivilTime> clock; // the clock at Start; default: the PC's local time
    // The settings' wrap flag ("Wrap records at end of storage"), written
    // into the memory at Start; nullopt keeps what the memory holds.
    std::optional<bool> wrap;
    // A new record every logEvery while the logger runs and its status word
    // says it logs (bit 7): the clock's time and generated readings, after
    // the newest record (LoggerMemory::AppendRecord); 0: no logging.
    std::chrono::microseconds logEvery{0};
    std::vector<Fault> faults;
    bool trace = false;             // requests and replies on stderr
    // A frame whose bytes stop coming for this long is dropped.
    std::chrono::milliseconds frameGap{1000};
};

// What the emulator saw of one command code.
struct CommandCounters {
    int received = 0; // well-framed requests with this code
    int refused = 0;  // of them: malformed (length, guard bytes, arguments): no ack
    int acked = 0;    // acknowledgements sent
    int replies = 0;  // reply frames sent
    int done = 0;     // done-bytes sent
};

class LoggerEmulator {
public:
    explicit LoggerEmulator(LoggerOptions options = {});
    ~LoggerEmulator();
    LoggerEmulator(const LoggerEmulator&) = delete;
    LoggerEmulator& operator=(const LoggerEmulator&) = delete;

    // Creates the pseudo-terminal, loads the memory file (when it exists),
    // generates the history (records > 0) and starts answering.
    bool Start(std::string* error = nullptr);
    // Stops answering, removes the link and saves the memory file (when
    // one was given); false when the save failed.
    bool Stop(std::string* error = nullptr);
    bool Running() const;
    std::string SlavePath() const;
    // Stops the logger and makes it what a new logger of these options is
    // (memory erased, clock, counters, faults and samples as at
    // construction), keeping its memory's storage; Start begins anew.
    void Reset(LoggerOptions options);

    // ---- Configuration, also while running ----
    LoggerOptions Options() const;
    void SetChannels(int analog, int pulse);
    void SetFirmware(int version);
    void SetRelay(bool relay);
    void SetSampleOnDemand(bool on);
    void SetBaud(int baud);
    void SetFlashInitDelay(std::chrono::milliseconds delay);
    void SetTurnaround(std::chrono::milliseconds turnaround);

    // ---- Faults ----
    bool AddFaults(std::string_view text, std::string* error = nullptr);
    void ClearFaults();
    std::vector<Fault> Faults() const; // with their progress

    // ---- What happened on the line ----
    CommandCounters Counters(int code) const;
    int WakeLetters(int index) const; // 0..2: the first, second, third letter received
    int BadFrames() const;            // frames dropped for CRC, escape, length or end errors
    long BytesIn() const;
    // Waits until BytesIn() reaches count or the limit passes; false on the
    // limit. Returns as soon as the logger has read the bytes.
    bool WaitBytesIn(long count, std::chrono::milliseconds limit) const;
    long BytesOut() const;
    // Answers still queued for the line (held back by a fault, sent again
    // later, or on their way).
    bool OutputPending() const;
    std::vector<std::vector<uint8_t>> Requests() const; // payloads of the well-framed requests
    void ResetCounters();

    // ---- Memory ----
    std::vector<uint8_t> ReadMemory(long address, int count) const;
    void WriteMemory(long address, std::span<const uint8_t> bytes);
    std::vector<uint8_t> Page(int page) const;
    std::vector<uint8_t> Image() const;
    bool SetImage(std::span<const uint8_t> image, std::string* error = nullptr);
    bool LoadImage(const std::string& path, std::string* error = nullptr);
    void EraseMemory();
    // Erases the history and stores n generated records; returns how many
    // fit (with the wrap flag set, how many of n the wrapped memory holds).
    long GenerateHistory(long n);
    // The history page (0: memory page 8) where the history begins: 0 until
    // the memory has wrapped, then its oldest surviving page.
    int OldestPage() const;
    // Logs one record now, as --log-every does; false when a full memory
    // with the wrap flag off takes no more.
    bool LogRecord();
    // Makes `count` history pages from `firstPage` on (0: the first history
    // page, memory page 8) those of a logger whose clock stopped: every
    // record of them carries one time and the same readings, so the pages
    // are equal byte for byte (LoggerMemory::StopClock). False, the memory
    // unchanged, when those pages are not all full of records.
    bool StopClock(int firstPage, int count, std::string* error = nullptr);
    // The record count of the status reply: the stored records, unless an
    // override is set (a logger whose count disagrees with its pages).
    long RecordCount() const;
    void SetRecordCountOverride(std::optional<long> count);
    std::vector<uint8_t> Record(long k) const;

    // ---- Clock, status, sampling ----
    void SetClock(const CivilTime& t);
    CivilTime Clock() const;
    void SetClock12Hour(bool on);
    bool Clock12Hour() const;
    void SetStatusWord(uint16_t status);
    uint16_t StatusWord() const;
    bool SampleStored() const;
    // The 24-byte reply of command 0A for the stored sample.
    std::optional<std::array<uint8_t, 24>> StoredSample() const;
    // Fixes the raw values of the samples taken from now on: the analog
    // channels in order, then the pulse counts; nullopt returns to the
    // generated values.
    void SetSampleValues(std::optional<std::vector<int>> values);
    int PulseCount(int channel) const;
    void SetPulseCount(int channel, int count);

private:
    void Run();
    void Trace(const char* what, std::span<const uint8_t> bytes) const;

    // Everything below runs with mu_ held.
    void OnBytes(std::span<const PacedLine::Stamped> bytes);
    void OnWakeLetter(uint8_t b, TimePoint now);
    void OnRequest(const std::vector<uint8_t>& p, TimePoint now);
    // A request's way through the logger: the faults that hit it, the
    // acknowledgement (false: the request goes no further), then the
    // handler of its command.
    struct Request;
    void PickFaults(Request& r);
    bool Acknowledge(Request& r);
    // The reply frame to r, as the faults that hit r shape it.
    void Reply(const Request& r, std::vector<uint8_t> payload);
    void OnReadClock(const Request& r);
    void OnSetClock(const Request& r);
    void OnClearHistory(const Request& r);
    void OnInitFlash(const Request& r);
    void OnWriteMemory(const Request& r);
    void OnReadMemory(const Request& r);
    void OnTriggerSample(const Request& r);
    void OnReadSample(const Request& r);
    void OnRestartSampling(const Request& r);
    void OnStatus(const Request& r);
    void OnHistoryPage(const Request& r);
    void OnResetPulse(const Request& r);
    void OnLoggerInfo(const Request& r);
    bool Valid(const std::vector<uint8_t>& p) const;
    void Send(std::span<const uint8_t> bytes, TimePoint notBefore);
    // Bytes that go on the line at `at`, behind what the logger has sent
    // by then and ahead of what it sends after (a reply frame sent again).
    void SendLater(std::span<const uint8_t> bytes, TimePoint at);
    void QueueLater(TimePoint now); // the bytes whose time has come onto the line
    void SendDone(int code, TimePoint at, bool suppressed);
    std::vector<uint8_t> ClockBytes() const;
    std::vector<uint8_t> HistoryPage(int x, bool overfull, bool empty);
    bool LogRecordAt(long long clockSeconds); // one record of the given time
    void FindOldestPage();                    // after the memory was loaded or replaced
    void TakeSample();
    long long ClockSeconds() const;
    long long ClockSecondsAt(TimePoint t) const; // the clock's seconds at t
    long StoredRecords() const;
    void StopThread();
    void ReleaseMemoryFile(); // lets go of the hold on the memory file
    PeerActivity Activity() const;

    mutable std::mutex mu_;
    mutable std::condition_variable bytesRead_; // bytesIn_ grew
    LoggerOptions opt_;
    LoggerMemory memory_;
    Pty pty_;
    PacedLine line_;
    frame::Receiver receiver_;
    bool inFrame_ = false;
    TimePoint lastInput_{};
    std::vector<Fault> faults_;
    std::multimap<TimePoint, std::vector<uint8_t>> later_; // SendLater, by time
    // The stored record count, counted again after the memory changed.
    long memoryGeneration_ = 0;
    struct RecordCache {
        long generation = -1;
        int analog = 0, pulse = 0;
        long count = 0;
    };
    mutable RecordCache recordCache_;

    std::array<CommandCounters, 16> counters_{};
    std::array<int, 3> wakeLetters_{};
    int badFrames_ = 0;
    long bytesIn_ = 0, bytesOut_ = 0;
    long lineIn_ = 0, lineOut_ = 0; // since Start, never reset
    int peerId_ = 0;                 // in the list of running emulators
    std::vector<std::vector<uint8_t>> requests_;

    long long clockBase_ = 0;  // seconds since 2000 at clockSetAt_
    TimePoint clockSetAt_{};
    uint8_t dayOfWeek_ = 1;
    std::optional<long> recordOverride_;
    // The 0D pointer: pages stepped since the first page (x = 0), -1 before
    // any, and the history page the first page was on. The pointer stays
    // on its page when the memory wraps under it, as a logger's does.
    int historyPage_ = -1;
    int historyBase_ = 0;
    int oldest_ = 0;           // the history page where the history begins
    long logged_ = 0;          // records logged: the generated readings' index
    TimePoint nextLog_{};      // when --log-every logs next
    std::optional<std::array<uint8_t, 24>> sample_;
    std::array<int, 2> pulseCount_{};
    long sampleCounter_ = 0;
    std::optional<std::vector<int>> sampleValues_;

    std::thread thread_;
    int wakeFd_ = -1;
    int memoryClaim_ = -1; // the hold on opt_.memoryFile from Start to Stop (ClaimImageFile)
    std::atomic<bool> stop_{false};
    bool running_ = false;
};

} // namespace emu
