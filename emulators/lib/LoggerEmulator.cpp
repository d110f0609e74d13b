#include "emulators/lib/LoggerEmulator.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "emulators/lib/LineIo.h"
#include "logger/Protocol.h"

namespace emu {

using namespace protocol;
using namespace std::chrono_literals;

namespace {

uint8_t Bcd(int n) { return static_cast<uint8_t>(n / 10 * 16 + n % 10); }

// A BCD byte in lo..hi, or -1.
int FromBcdChecked(uint8_t b, int lo, int hi) {
    if ((b >> 4) > 9 || (b & 0x0F) > 9) return -1;
    const int v = (b >> 4) * 10 + (b & 0x0F);
    return v >= lo && v <= hi ? v : -1;
}

bool GuardsMatch(const std::vector<uint8_t>& p, GuardBytes g) {
    return p.size() >= 3 && p[1] == g.first && p[2] == g.second;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

CivilTime LocalNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    return CivilTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// Bytes that stand for line noise before a reply; never the start byte.
constexpr uint8_t kGarbage[] = {0x00, 0x55, 0xAA, 0x13, 0x7F, 0xF9};

// The answer of a logger that refuses a request it understood as a frame.
constexpr uint8_t kWrongAnswer = 0x55;

constexpr size_t kRequestLogLimit = 200000;

// The status word's bit that says the logger is logging.
constexpr uint16_t kStatusLogging = 0x0080;

} // namespace

LoggerEmulator::LoggerEmulator(LoggerOptions options) : opt_(std::move(options)) {
    faults_ = opt_.faults;
    clockBase_ = SecondsSince2000(opt_.clock ? *opt_.clock : LocalNow());
    clockSetAt_ = SteadyClock::now();
    line_.SetBaud(opt_.baud);
}

LoggerEmulator::~LoggerEmulator() { Stop(); }

bool LoggerEmulator::Start(std::string* error) {
    std::lock_guard lk(mu_);
    if (running_) return true;
    if (!opt_.memoryFile.empty()) {
        // One emulator a memory file: another one's would be overwritten by
        // whichever exits last.
        memoryClaim_ = ClaimImageFile(opt_.memoryFile);
        if (memoryClaim_ < 0) {
            if (error)
                *error = errno == EADDRINUSE ? HeldImageFileText(opt_.memoryFile)
                                             : "claim " + opt_.memoryFile + ": " + std::strerror(errno);
            return false;
        }
        struct stat st{};
        // A memory file that does not exist yet is made at Stop.
        if (::stat(opt_.memoryFile.c_str(), &st) == 0 && !memory_.Load(opt_.memoryFile, error)) {
            ReleaseMemoryFile();
            return false;
        }
    }
    if (opt_.wrap) memory_.SetWrapFlag(*opt_.wrap);
    if (opt_.records > 0) {
        memory_.WriteHistory(opt_.records, opt_.analog, opt_.pulse, opt_.historyStart, opt_.historyInterval,
                             opt_.wrap.value_or(false), &oldest_);
        logged_ = opt_.records;
    } else {
        FindOldestPage();
        logged_ = memory_.CountRecords(opt_.analog, opt_.pulse, oldest_);
    }
    ++memoryGeneration_;
    if (opt_.stoppedClock) {
        std::string why;
        if (oldest_ != 0) {
            if (error) *error = "a stopped clock needs a history that has not wrapped";
            ReleaseMemoryFile();
            return false;
        }
        if (!memory_.StopClock(*opt_.stoppedClock, opt_.analog, opt_.pulse, &why)) {
            if (error) *error = why;
            ReleaseMemoryFile();
            return false;
        }
        ++memoryGeneration_;
    }
    if (!pty_.Open(opt_.linkPath, error)) {
        ReleaseMemoryFile();
        return false;
    }
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) {
        if (error) *error = "eventfd failed";
        pty_.Close();
        ReleaseMemoryFile();
        return false;
    }
    line_ = PacedLine{};
    line_.SetBaud(opt_.baud);
    receiver_.Reset();
    inFrame_ = false;
    lineIn_ = lineOut_ = 0;
    nextLog_ = SteadyClock::now() + opt_.logEvery;
    stop_ = false;
    running_ = true;
    thread_ = std::thread(&LoggerEmulator::Run, this);
    peerId_ = ListPeer(pty_.SlavePath(), [this] { return Activity(); });
    return true;
}

PeerActivity LoggerEmulator::Activity() const {
    std::lock_guard lk(mu_);
    PeerActivity a;
    a.path = pty_.SlavePath();
    a.taken = lineIn_;
    a.given = lineOut_;
    // A reply held back on purpose (a late acknowledgement, a stalled frame,
    // a slow flash) is silence until its time comes; bytes on the line at
    // its rate are work.
    const auto queued = line_.NextQueued();
    a.working = line_.InputPending() || (queued && *queued <= SteadyClock::now());
    return a;
}

void LoggerEmulator::StopThread() {
    if (!thread_.joinable()) return;
    stop_ = true;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
    thread_.join();
}

bool LoggerEmulator::Stop(std::string* error) {
    if (peerId_) UnlistPeer(peerId_);
    peerId_ = 0;
    StopThread();
    std::lock_guard lk(mu_);
    if (!running_) return true;
    running_ = false;
    later_.clear();
    pty_.Close();
    if (wakeFd_ >= 0) ::close(wakeFd_);
    wakeFd_ = -1;
    const bool saved = opt_.memoryFile.empty() || memory_.Save(opt_.memoryFile, error);
    ReleaseMemoryFile();
    return saved;
}

void LoggerEmulator::ReleaseMemoryFile() {
    if (memoryClaim_ >= 0) ::close(memoryClaim_);
    memoryClaim_ = -1;
}

void LoggerEmulator::Reset(LoggerOptions options) {
    Stop();
    std::lock_guard lk(mu_);
    opt_ = std::move(options);
    memory_.Erase();
    line_ = PacedLine{};
    line_.SetBaud(opt_.baud);
    receiver_.Reset();
    inFrame_ = false;
    lastInput_ = {};
    faults_ = opt_.faults;
    memoryGeneration_ = 0;
    recordCache_ = {};
    counters_ = {};
    wakeLetters_ = {};
    badFrames_ = 0;
    bytesIn_ = bytesOut_ = 0;
    lineIn_ = lineOut_ = 0;
    requests_.clear();
    clockBase_ = SecondsSince2000(opt_.clock ? *opt_.clock : LocalNow());
    clockSetAt_ = SteadyClock::now();
    dayOfWeek_ = 1;
    recordOverride_.reset();
    historyPage_ = -1;
    historyBase_ = 0;
    oldest_ = 0;
    logged_ = 0;
    sample_.reset();
    pulseCount_ = {};
    sampleCounter_ = 0;
    sampleValues_.reset();
}

bool LoggerEmulator::Running() const {
    std::lock_guard lk(mu_);
    return running_;
}

std::string LoggerEmulator::SlavePath() const {
    std::lock_guard lk(mu_);
    return pty_.SlavePath();
}

// ---- The line ----

void LoggerEmulator::Run() {
    PreciseTimers();
    const int master = pty_.Master();
    bool blocked = false; // the pseudo-terminal took no more output
    std::vector<pollfd> fds;
    for (;;) {
        std::optional<TimePoint> next;
        {
            std::lock_guard lk(mu_);
            TimePoint now = SteadyClock::now();
            auto arrived = line_.TakeArrivals(now);
            if (!arrived.empty()) OnBytes(arrived);
            if (inFrame_ && now - lastInput_ >= opt_.frameGap) {
                // The rest of a frame never came: drop what there is.
                receiver_.Reset();
                inFrame_ = false;
                ++badFrames_;
            }
            // The logger logs on while it talks, each record at its time.
            if (opt_.logEvery > std::chrono::microseconds{0}) {
                for (; nextLog_ <= now; nextLog_ += opt_.logEvery)
                    if (opt_.statusWord & kStatusLogging) LogRecordAt(ClockSecondsAt(nextLog_));
            }
            QueueLater(now);
            auto due = line_.TakeDue(now);
            if (!due.empty()) {
                ssize_t n = ::write(master, due.data(), due.size());
                size_t written = n > 0 ? static_cast<size_t>(n) : 0;
                if (n < 0 && errno != EAGAIN && errno != EINTR) {
                    written = due.size(); // the line is gone: the bytes are lost
                }
                bytesOut_ += static_cast<long>(written);
                lineOut_ += static_cast<long>(written);
                if (n > 0) Trace(">", std::span<const uint8_t>(due.data(), written));
                blocked = written < due.size();
                if (blocked) line_.PutBack(std::span<const uint8_t>(due).subspan(written), now);
            }
            next = line_.NextWake(now, blocked);
            if (!later_.empty()) next = next ? std::min(*next, later_.begin()->first) : later_.begin()->first;
            if (opt_.logEvery > std::chrono::microseconds{0}) next = next ? std::min(*next, nextLog_) : nextLog_;
            if (inFrame_) {
                const TimePoint gapEnd = lastInput_ + opt_.frameGap;
                next = next ? std::min(*next, gapEnd) : gapEnd;
            }
        }

        fds.assign({{master, static_cast<short>(POLLIN | (blocked ? POLLOUT : 0)), 0},
                    {wakeFd_, POLLIN, 0},
                    {pty_.Closes(), POLLIN, 0}});
        int r = PollLines(fds, next);
        if (stop_) break;
        if (r <= 0) continue;
        if (fds[1].revents & POLLIN) {
            uint64_t v;
            [[maybe_unused]] ssize_t n = ::read(wakeFd_, &v, sizeof v);
        }
        if (fds[2].revents & POLLIN) {
            std::lock_guard lk(mu_);
            pty_.TakeCloses();
        }
        if (fds[0].revents & POLLIN) {
            uint8_t buf[4096];
            std::lock_guard lk(mu_);
            for (;;) {
                ssize_t n = ::read(master, buf, sizeof buf);
                if (n <= 0) break;
                bytesIn_ += n;
                lineIn_ += n;
                bytesRead_.notify_all();
                line_.Received(std::span<const uint8_t>(buf, static_cast<size_t>(n)), SteadyClock::now());
            }
        }
    }
}

void LoggerEmulator::Trace(const char* what, std::span<const uint8_t> bytes) const {
    if (!opt_.trace) return;
    std::string line = std::string("logger-emulator ") + what;
    char hex[4];
    for (uint8_t b : bytes) {
        std::snprintf(hex, sizeof hex, " %02X", b);
        line += hex;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Each byte is taken as of the moment its last bit came in: the logger
// answers a request from the end of its last byte, however late this
// thread woke to look at it.
void LoggerEmulator::OnBytes(std::span<const PacedLine::Stamped> bytes) {
    for (const auto& [b, at] : bytes) {
        lastInput_ = at;
        auto r = receiver_.Feed(b);
        switch (r.event) {
        case frame::Receiver::Event::None: inFrame_ = true; break;
        case frame::Receiver::Event::Byte:
            inFrame_ = false;
            OnWakeLetter(r.byte, at);
            break;
        case frame::Receiver::Event::Frame:
            inFrame_ = false;
            OnRequest(r.payload, at);
            break;
        case frame::Receiver::Event::Error:
            inFrame_ = false;
            ++badFrames_;
            // A start byte inside a broken frame begins the next one.
            if (b == kFrameStart) inFrame_ = receiver_.Feed(b).event == frame::Receiver::Event::None;
            break;
        }
    }
}

void LoggerEmulator::Send(std::span<const uint8_t> bytes, TimePoint notBefore) { line_.Queue(bytes, notBefore); }

void LoggerEmulator::SendLater(std::span<const uint8_t> bytes, TimePoint at) {
    // Called on the line's thread, which then wakes for it.
    later_.emplace(at, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void LoggerEmulator::QueueLater(TimePoint now) {
    while (!later_.empty() && later_.begin()->first <= now) {
        Send(later_.begin()->second, later_.begin()->first);
        later_.erase(later_.begin());
    }
}

void LoggerEmulator::OnWakeLetter(uint8_t b, TimePoint now) {
    int index = b == kWakeLetter1 ? 0 : b == kWakeLetter2 ? 1 : b == kWakeLetter3 ? 2 : -1;
    if (index < 0) return; // a stray byte outside any frame: ignored
    ++wakeLetters_[static_cast<size_t>(index)];
    uint8_t answer = index == 0 ? kWakeLetter2 : index == 1 ? kWakeLetter3 : kWakeFinal;
    if (index == 0) {
        for (auto& f : faults_) {
            if ((f.target != kAnyRequest && f.target != kWakeTarget) || !FaultAppliesTo(f.kind, kWakeTarget)) continue;
            if (!FaultHits(f)) continue;
            if (f.kind == FaultKind::NoWake) return;
            answer = kWrongAnswer;
        }
    }
    Send(std::span<const uint8_t>(&answer, 1), now);
}

bool LoggerEmulator::Valid(const std::vector<uint8_t>& p) const {
    const size_t n = p.size();
    switch (p[0]) {
    case kCmdReadClock:
    case kCmdReadSample:
    case kCmdStatus:
    case kCmdLoggerInfo: return n == 1;
    case kCmdSetClock: return n == 8;
    case kCmdClearHistory: return n == 3 && GuardsMatch(p, kGuardClearHistory);
    // The argument bytes of 06 (00 00 00 02), 09 (01) and 0E (03) are taken
    // as they come: the firmware checks only the guard bytes and lengths.
    case kCmdInitFlash: return n == 7 && GuardsMatch(p, kGuardInitFlash);
    case kCmdTriggerSample:
    case kCmdResetPulse: return n == 2;
    case kCmdRestartSampling: return n == 3 && GuardsMatch(p, kGuardRestartSampling);
    case kCmdWriteMemory: {
        if (n < 7 || !GuardsMatch(p, kGuardWriteMemory)) return false;
        const long start = p[3] | p[4] << 8;
        const long end = p[5] | p[6] << 8;
        return end >= start && end - start + 1 == static_cast<long>(n - 7);
    }
    // A read reply must fit one frame: the echo and at most 250 bytes.
    case kCmdReadMemory: return n == 5 && p[4] <= kMaxPayload - 3;
    case kCmdHistoryPage: return n == 2 && p[1] <= 2;
    default: return false; // codes the firmware does not know
    }
}

// One request that the logger carries out: its payload, when it came, and
// the faults that hit it.
struct LoggerEmulator::Request {
    const std::vector<uint8_t>& p;
    int code;
    TimePoint now;
    TimePoint at; // when the acknowledgement goes, and the reply after it
    std::vector<FaultKind> kinds;
    std::vector<Fault> hit;

    bool has(FaultKind k) const { return std::find(kinds.begin(), kinds.end(), k) != kinds.end(); }
    const Fault* find(FaultKind k) const {
        for (const auto& f : hit)
            if (f.kind == k) return &f;
        return nullptr;
    }
    bool noDone() const { return has(FaultKind::NoDone); }
};

void LoggerEmulator::OnRequest(const std::vector<uint8_t>& p, TimePoint now) {
    if (p.empty()) {
        ++badFrames_;
        return;
    }
    if (requests_.size() < kRequestLogLimit) requests_.push_back(p);
    Trace("<", p);
    const int code = p[0];
    if (code >= 16) return; // not a command: no acknowledgement
    auto& count = counters_[static_cast<size_t>(code)];
    ++count.received;
    if (!Valid(p)) {
        ++count.refused;
        return;
    }
    Request r{p, code, now, now, {}, {}};
    PickFaults(r);
    for (const Fault& f : r.hit) {
        if (f.kind != FaultKind::Stray) continue;
        const auto stray = static_cast<uint8_t>(f.count);
        Send(std::span<const uint8_t>(&stray, 1), now + f.delay);
    }
    if (!Acknowledge(r)) return;

    using Handler = void (LoggerEmulator::*)(const Request&);
    static constexpr std::pair<int, Handler> kHandlers[] = {
        {kCmdReadClock, &LoggerEmulator::OnReadClock},
        {kCmdSetClock, &LoggerEmulator::OnSetClock},
        {kCmdClearHistory, &LoggerEmulator::OnClearHistory},
        {kCmdInitFlash, &LoggerEmulator::OnInitFlash},
        {kCmdWriteMemory, &LoggerEmulator::OnWriteMemory},
        {kCmdReadMemory, &LoggerEmulator::OnReadMemory},
        {kCmdTriggerSample, &LoggerEmulator::OnTriggerSample},
        {kCmdReadSample, &LoggerEmulator::OnReadSample},
        {kCmdRestartSampling, &LoggerEmulator::OnRestartSampling},
        {kCmdStatus, &LoggerEmulator::OnStatus},
        {kCmdHistoryPage, &LoggerEmulator::OnHistoryPage},
        {kCmdResetPulse, &LoggerEmulator::OnResetPulse},
        {kCmdLoggerInfo, &LoggerEmulator::OnLoggerInfo},
    };
    for (const auto& [handled, handler] : kHandlers) {
        if (handled == code) {
            (this->*handler)(r);
            return;
        }
    }
}

void LoggerEmulator::PickFaults(Request& r) {
    // A request that is lost (or refused with a wrong byte) is seen by no
    // other fault: those count the requests the logger carries out.
    // A stray byte is line noise, not the logger's doing: it goes with a
    // lost request too.
    for (int pass = 0; pass < 2; ++pass) {
        for (auto& f : faults_) {
            const bool refusal = f.kind == FaultKind::NoAck || f.kind == FaultKind::BadAck;
            if (f.kind == FaultKind::Stray ? pass != 0 : refusal != (pass == 0)) continue;
            if ((f.target != kAnyRequest && f.target != r.code) || !FaultAppliesTo(f.kind, r.code)) continue;
            if (!FaultHits(f)) continue;
            r.kinds.push_back(f.kind);
            r.hit.push_back(f);
            if (opt_.trace) std::fprintf(stderr, "logger-emulator fault %s\n", FaultKindName(f.kind));
        }
        if (r.has(FaultKind::NoAck) || r.has(FaultKind::BadAck)) break;
    }
}

bool LoggerEmulator::Acknowledge(Request& r) {
    if (r.has(FaultKind::NoAck)) return false;
    if (r.has(FaultKind::BadAck)) {
        Send(std::span<const uint8_t>(&kWrongAnswer, 1), r.now);
        return false;
    }
    // Requests are taken up one after the other, each once the answer
    // before it has gone.
    const TimePoint takenUp =
        opt_.turnaround > 0ms ? std::max(r.now, line_.OutputFreeAt()) + opt_.turnaround : r.now;
    r.at = r.has(FaultKind::LateAck) ? std::max(takenUp, r.now + r.find(FaultKind::LateAck)->delay) : takenUp;
    if (!r.has(FaultKind::LostAck)) {
        const uint8_t ack = kReplyAck;
        Send(std::span<const uint8_t>(&ack, 1), r.at);
        ++counters_[static_cast<size_t>(r.code)].acked;
    }
    return true;
}

void LoggerEmulator::OnReadClock(const Request& r) {
    Reply(r, r.has(FaultKind::BadClock) ? std::vector<uint8_t>(7, 0xFF) : ClockBytes());
}

void LoggerEmulator::OnSetClock(const Request& r) {
    // The clock chip's registers: second, minute, hour (bit 6: 12-hour
    // mode, then bit 5 PM), day of week, day, month, year. A time that is
    // not a valid BCD date is acknowledged but not taken, and no done-byte
    // follows.
    const auto& p = r.p;
    CivilTime t;
    bool twelve = (p[3] & 0x40) != 0;
    t.second = FromBcdChecked(p[1], 0, 59);
    t.minute = FromBcdChecked(p[2], 0, 59);
    if (twelve) {
        const int h = FromBcdChecked(static_cast<uint8_t>(p[3] & 0x1F), 1, 12);
        t.hour = h < 0 ? -1 : h % 12 + ((p[3] & 0x20) ? 12 : 0);
    } else {
        t.hour = FromBcdChecked(static_cast<uint8_t>(p[3] & 0x3F), 0, 23);
    }
    t.month = FromBcdChecked(p[6], 1, 12);
    const int year = FromBcdChecked(p[7], 0, 99);
    t.year = 2000 + year;
    t.day = FromBcdChecked(p[5], 1, 31);
    const bool valid = t.second >= 0 && t.minute >= 0 && t.hour >= 0 && t.month > 0 && year >= 0 && t.day > 0 &&
                       t.day <= DaysInMonth(t.year, t.month);
    if (valid) {
        clockBase_ = SecondsSince2000(t);
        clockSetAt_ = r.now;
        dayOfWeek_ = p[4];
        opt_.clock12Hour = twelve;
    }
    SendDone(r.code, r.at, r.noDone() || !valid);
}

void LoggerEmulator::OnClearHistory(const Request& r) {
    memory_.EraseHistory();
    ++memoryGeneration_;
    historyPage_ = -1;
    oldest_ = 0;
    logged_ = 0;
    SendDone(r.code, r.at, r.noDone());
}

void LoggerEmulator::OnInitFlash(const Request& r) {
    // Erases the whole flash, id and settings included; the done-byte
    // comes when the erase would have finished.
    memory_.Erase();
    ++memoryGeneration_;
    historyPage_ = -1;
    oldest_ = 0;
    logged_ = 0;
    sample_.reset();
    SendDone(r.code, r.at + opt_.flashInitDelay, r.noDone());
}

void LoggerEmulator::OnWriteMemory(const Request& r) {
    const long start = r.p[3] | r.p[4] << 8;
    memory_.Write(start, std::span<const uint8_t>(r.p).subspan(7));
    ++memoryGeneration_;
}

void LoggerEmulator::OnReadMemory(const Request& r) {
    const auto& p = r.p;
    const long address = p[1] | p[2] << 8 | p[3] << 16;
    std::vector<uint8_t> reply(p.begin() + 1, p.begin() + 4);
    if (r.has(FaultKind::BadEcho)) reply[0] = static_cast<uint8_t>(reply[0] + 1);
    auto data = memory_.Read(address, p[4]);
    reply.insert(reply.end(), data.begin(), data.end());
    Reply(r, std::move(reply));
}

void LoggerEmulator::OnTriggerSample(const Request& r) {
    // The byte that follows the acknowledgement: the done-byte once the
    // sample is taken.
    TakeSample();
    SendDone(r.code, r.at, r.noDone());
}

void LoggerEmulator::OnReadSample(const Request& r) {
    // The last sample stays stored until the next trigger replaces it, so
    // it can be read more than once.
    if (r.has(FaultKind::BadByte)) {
        Send(std::span<const uint8_t>(&kWrongAnswer, 1), r.at);
    } else if (!sample_ || r.has(FaultKind::NoSample)) {
        const uint8_t none = kReplyNoSample;
        Send(std::span<const uint8_t>(&none, 1), r.at);
    } else {
        const uint8_t ack = kReplyAck;
        Send(std::span<const uint8_t>(&ack, 1), r.at);
        Reply(r, std::vector<uint8_t>(sample_->begin(), sample_->end()));
    }
}

void LoggerEmulator::OnRestartSampling(const Request& r) {
    opt_.statusWord = static_cast<uint16_t>((opt_.statusWord | kStatusLogging) & ~0x2000);
    SendDone(r.code, r.at, r.noDone());
}

void LoggerEmulator::OnStatus(const Request& r) {
    const long records = recordOverride_ ? *recordOverride_ : StoredRecords();
    Reply(r, {static_cast<uint8_t>(records & 0xFF), static_cast<uint8_t>(records >> 8 & 0xFF),
              static_cast<uint8_t>(records >> 16 & 0xFF), static_cast<uint8_t>(opt_.statusWord & 0xFF),
              static_cast<uint8_t>(opt_.statusWord >> 8)});
}

void LoggerEmulator::OnHistoryPage(const Request& r) {
    Reply(r, HistoryPage(r.p[1], r.has(FaultKind::Overfull), r.has(FaultKind::EmptyPage)));
}

void LoggerEmulator::OnResetPulse(const Request& r) {
    pulseCount_ = {};
    SendDone(r.code, r.at, r.noDone());
}

void LoggerEmulator::OnLoggerInfo(const Request& r) {
    const Fault* ch = r.find(FaultKind::Channels);
    Reply(r, {static_cast<uint8_t>(opt_.firmware), static_cast<uint8_t>(ch ? ch->analog : opt_.analog),
              static_cast<uint8_t>(ch ? ch->pulse : opt_.pulse), static_cast<uint8_t>(opt_.sampleOnDemand ? 1 : 0),
              static_cast<uint8_t>(opt_.relay ? kRelayDeviceType : opt_.deviceType), 0, 0, 0});
}

void LoggerEmulator::Reply(const Request& r, std::vector<uint8_t> payload) {
    if (r.has(FaultKind::WrongLen)) payload.push_back(0x00); // one byte more, CRC over all of it
    std::vector<uint8_t> wire;
    for (const auto& f : r.hit)
        if (f.kind == FaultKind::Garbage)
            for (int i = 0; i < f.count; ++i) wire.push_back(kGarbage[static_cast<size_t>(i) % std::size(kGarbage)]);
    wire.push_back(kFrameStart);
    wire.push_back(static_cast<uint8_t>(payload.size() + 2));
    if (r.has(FaultKind::BadEscape)) {
        wire.push_back(kFrameEscape);
        wire.push_back(0x07);
    }
    for (uint8_t b : payload) frame::AppendEscaped(wire, b);
    uint16_t crc = frame::Crc16(payload);
    if (r.has(FaultKind::BadCrc)) crc = static_cast<uint16_t>(crc ^ 0x5AA5);
    frame::AppendEscaped(wire, static_cast<uint8_t>(crc & 0xFF));
    frame::AppendEscaped(wire, static_cast<uint8_t>(crc >> 8));
    if (!r.has(FaultKind::NoEnd)) wire.push_back(kFrameEnd);
    ++counters_[static_cast<size_t>(r.code)].replies;
    if (const Fault* cut = r.find(FaultKind::Cut))
        wire.resize(cut->count == kCutHalf ? wire.size() / 2
                                           : std::min(wire.size(), static_cast<size_t>(cut->count)));

    using Sender = void (LoggerEmulator::*)(std::span<const uint8_t>, TimePoint);
    // bytes: `lead` bytes ahead of the frame (an acknowledgement sent
    // again), then the frame.
    auto sendFrame = [&](Sender send, std::span<const uint8_t> bytes, size_t lead, TimePoint at) {
        if (const Fault* stall = r.find(FaultKind::Stall)) {
            // The pause starts once the first half of the frame has left the line.
            const size_t half = lead + (bytes.size() - lead) / 2;
            (this->*send)(bytes.first(half), at);
            const auto firstHalfTime = std::chrono::duration_cast<SteadyClock::duration>(line_.ByteTime() * half);
            (this->*send)(bytes.subspan(half), at + stall->delay + firstHalfTime);
        } else {
            (this->*send)(bytes, at);
        }
    };
    sendFrame(&LoggerEmulator::Send, wire, 0, r.at);
    // The same frame again, as a logger or a radio that repeats itself
    // sends it, the given time after the first one has left: amid whatever
    // the logger sends by then, not holding up what it sends before. A
    // radio or modem that repeats a whole packet sends the acknowledgement
    // again with it.
    if (const Fault* twice = r.find(FaultKind::Twice))
        sendFrame(&LoggerEmulator::SendLater, wire, 0, line_.OutputFreeAt() + twice->delay);
    if (const Fault* twice = r.find(FaultKind::TwiceAck)) {
        // The acknowledgement, and for a sample the byte that says one is
        // stored, then the frame.
        std::vector<uint8_t> whole{kReplyAck};
        if (r.code == kCmdReadSample) whole.push_back(kReplyAck);
        const size_t lead = whole.size();
        whole.insert(whole.end(), wire.begin(), wire.end());
        sendFrame(&LoggerEmulator::SendLater, whole, lead, line_.OutputFreeAt() + twice->delay);
    }
}

void LoggerEmulator::SendDone(int code, TimePoint at, bool suppressed) {
    if (suppressed) return;
    const uint8_t done = kReplyDone;
    Send(std::span<const uint8_t>(&done, 1), at);
    ++counters_[static_cast<size_t>(code)].done;
}

long long LoggerEmulator::ClockSeconds() const { return ClockSecondsAt(SteadyClock::now()); }

long long LoggerEmulator::ClockSecondsAt(TimePoint t) const {
    return clockBase_ + std::chrono::duration_cast<std::chrono::seconds>(std::max(t, clockSetAt_) - clockSetAt_).count();
}

std::vector<uint8_t> LoggerEmulator::ClockBytes() const {
    const CivilTime t = CivilFromSeconds(ClockSeconds());
    uint8_t hour = Bcd(t.hour);
    if (opt_.clock12Hour) {
        const int h12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
        hour = static_cast<uint8_t>(0x40 | (t.hour >= 12 ? 0x20 : 0) | Bcd(h12));
    }
    return {Bcd(t.second), Bcd(t.minute), hour, dayOfWeek_, Bcd(t.day), Bcd(t.month),
            Bcd(((t.year - 2000) % 100 + 100) % 100)};
}

long LoggerEmulator::StoredRecords() const {
    if (recordCache_.generation != memoryGeneration_ || recordCache_.analog != opt_.analog ||
        recordCache_.pulse != opt_.pulse) {
        recordCache_ = {memoryGeneration_, opt_.analog, opt_.pulse,
                        memory_.CountRecords(opt_.analog, opt_.pulse, oldest_)};
    }
    return recordCache_.count;
}

std::vector<uint8_t> LoggerEmulator::HistoryPage(int x, bool overfull, bool empty) {
    // x: 0 the first page, 1 the next, 2 the same again. The first page is
    // the oldest the memory holds; the pointer then steps page by page, and
    // a page's record count is what the history holds on it now.
    if (x == 0 || historyPage_ < 0) {
        historyPage_ = 0;
        historyBase_ = oldest_;
    } else if (x == 1) {
        historyPage_ = std::min(historyPage_ + 1, kHistoryPages);
    }
    const int perPage = RecordsPerPage(opt_.analog, opt_.pulse);
    const long total = StoredRecords();
    long n = 0;
    std::vector<uint8_t> reply(1 + kRecordArea, 0xFF);
    if (historyPage_ < kHistoryPages) {
        const int page = (historyBase_ + historyPage_) % kHistoryPages;
        const int fromOldest = (page - oldest_ + kHistoryPages) % kHistoryPages;
        n = std::clamp(total - static_cast<long>(fromOldest) * perPage, 0L, static_cast<long>(perPage));
        auto bytes = memory_.Page(kHistoryFirstPage + page);
        std::copy(bytes.begin(), bytes.begin() + kRecordArea, reply.begin() + 1);
    }
    if (empty) n = 0;
    if (overfull) n = perPage + 1;
    reply[0] = static_cast<uint8_t>(n);
    return reply;
}

bool LoggerEmulator::LogRecordAt(long long clockSeconds) {
    long count = StoredRecords();
    const auto record = LoggerMemory::GeneratedRecord(logged_, clockSeconds, opt_.analog, opt_.pulse);
    if (!memory_.AppendRecord(record, opt_.analog, opt_.pulse, memory_.WrapFlag(), count, oldest_)) return false;
    ++logged_;
    ++memoryGeneration_;
    recordCache_ = {memoryGeneration_, opt_.analog, opt_.pulse, count};
    return true;
}

void LoggerEmulator::FindOldestPage() {
    oldest_ = memory_.WrapFlag() ? memory_.OldestPage(opt_.analog, opt_.pulse) : 0;
}

void LoggerEmulator::TakeSample() {
    std::array<uint8_t, 24> s{};
    const uint32_t ts = PackTimestamp(CivilFromSeconds(ClockSeconds()));
    for (int b = 0; b < 4; ++b) s[static_cast<size_t>(b)] = static_cast<uint8_t>(ts >> (8 * b));
    auto put = [&](int slot, int v) {
        s[static_cast<size_t>(4 + 2 * slot)] = static_cast<uint8_t>(v & 0xFF);
        s[static_cast<size_t>(5 + 2 * slot)] = static_cast<uint8_t>(v >> 8 & 0xFF);
    };
    const int analog = std::clamp(opt_.analog, 1, 8);
    // The last connected input is wired to slot 7 whatever the number of
    // channels; the others fill the slots from 0. A single channel is in
    // slot 0 (and, being the last input, in slot 7 too).
    auto fixed = [&](int channel) -> std::optional<int> {
        if (!sampleValues_ || channel >= static_cast<int>(sampleValues_->size())) return std::nullopt;
        return (*sampleValues_)[static_cast<size_t>(channel)];
    };
    for (int c = 0; c < analog; ++c) {
        const int v = fixed(c).value_or(GeneratedValue(sampleCounter_, c, analog));
        if (c == analog - 1) put(7, v);
        if (c < analog - 1 || analog == 1) put(c, v);
    }
    for (int c = 0; c < std::clamp(opt_.pulse, 0, 2); ++c) {
        auto& count = pulseCount_[static_cast<size_t>(c)];
        if (auto v = fixed(analog + c)) count = *v;
        else count += GeneratedValue(sampleCounter_, analog + c, analog);
        put(8 + c, count & 0xFFFF);
    }
    ++sampleCounter_;
    sample_ = s;
}

// ---- Configuration ----

LoggerOptions LoggerEmulator::Options() const {
    std::lock_guard lk(mu_);
    return opt_;
}

void LoggerEmulator::SetChannels(int analog, int pulse) {
    std::lock_guard lk(mu_);
    opt_.analog = analog;
    opt_.pulse = pulse;
}

void LoggerEmulator::SetFirmware(int version) {
    std::lock_guard lk(mu_);
    opt_.firmware = version;
}

void LoggerEmulator::SetRelay(bool relay) {
    std::lock_guard lk(mu_);
    opt_.relay = relay;
}

void LoggerEmulator::SetSampleOnDemand(bool on) {
    std::lock_guard lk(mu_);
    opt_.sampleOnDemand = on;
}

void LoggerEmulator::SetBaud(int baud) {
    std::lock_guard lk(mu_);
    opt_.baud = baud;
    line_.SetBaud(baud);
}

void LoggerEmulator::SetFlashInitDelay(std::chrono::milliseconds delay) {
    std::lock_guard lk(mu_);
    opt_.flashInitDelay = delay;
}

void LoggerEmulator::SetTurnaround(std::chrono::milliseconds turnaround) {
    std::lock_guard lk(mu_);
    opt_.turnaround = turnaround;
}

// ---- Faults ----

bool LoggerEmulator::AddFaults(std::string_view text, std::string* error) {
    std::vector<Fault> parsed;
    if (!ParseFaults(text, parsed, error)) return false;
    std::lock_guard lk(mu_);
    faults_.insert(faults_.end(), parsed.begin(), parsed.end());
    return true;
}

void LoggerEmulator::ClearFaults() {
    std::lock_guard lk(mu_);
    faults_.clear();
}

std::vector<Fault> LoggerEmulator::Faults() const {
    std::lock_guard lk(mu_);
    return faults_;
}

// ---- Counters ----

CommandCounters LoggerEmulator::Counters(int code) const {
    std::lock_guard lk(mu_);
    return code >= 0 && code < 16 ? counters_[static_cast<size_t>(code)] : CommandCounters{};
}

int LoggerEmulator::WakeLetters(int index) const {
    std::lock_guard lk(mu_);
    return index >= 0 && index < 3 ? wakeLetters_[static_cast<size_t>(index)] : 0;
}

int LoggerEmulator::BadFrames() const {
    std::lock_guard lk(mu_);
    return badFrames_;
}

long LoggerEmulator::BytesIn() const {
    std::lock_guard lk(mu_);
    return bytesIn_;
}

bool LoggerEmulator::WaitBytesIn(long count, std::chrono::milliseconds limit) const {
    std::unique_lock lk(mu_);
    return bytesRead_.wait_for(lk, limit, [&] { return bytesIn_ >= count; });
}

bool LoggerEmulator::OutputPending() const {
    std::lock_guard lk(mu_);
    return line_.OutputPending() || !later_.empty();
}

long LoggerEmulator::BytesOut() const {
    std::lock_guard lk(mu_);
    return bytesOut_;
}

std::vector<std::vector<uint8_t>> LoggerEmulator::Requests() const {
    std::lock_guard lk(mu_);
    return requests_;
}

void LoggerEmulator::ResetCounters() {
    std::lock_guard lk(mu_);
    counters_ = {};
    wakeLetters_ = {};
    badFrames_ = 0;
    bytesIn_ = bytesOut_ = 0;
    requests_.clear();
}

// ---- Memory ----

std::vector<uint8_t> LoggerEmulator::ReadMemory(long address, int count) const {
    std::lock_guard lk(mu_);
    return memory_.Read(address, count);
}

void LoggerEmulator::WriteMemory(long address, std::span<const uint8_t> bytes) {
    std::lock_guard lk(mu_);
    memory_.Write(address, bytes);
    ++memoryGeneration_;
}

std::vector<uint8_t> LoggerEmulator::Page(int page) const {
    std::lock_guard lk(mu_);
    if (page < 0 || page >= kPageCount) return {};
    auto p = memory_.Page(page);
    return std::vector<uint8_t>(p.begin(), p.end());
}

std::vector<uint8_t> LoggerEmulator::Image() const {
    std::lock_guard lk(mu_);
    return memory_.Image();
}

bool LoggerEmulator::SetImage(std::span<const uint8_t> image, std::string* error) {
    std::lock_guard lk(mu_);
    ++memoryGeneration_;
    const bool set = memory_.SetImage(image, error);
    FindOldestPage();
    return set;
}

bool LoggerEmulator::LoadImage(const std::string& path, std::string* error) {
    std::lock_guard lk(mu_);
    ++memoryGeneration_;
    const bool loaded = memory_.Load(path, error);
    FindOldestPage();
    return loaded;
}

void LoggerEmulator::EraseMemory() {
    std::lock_guard lk(mu_);
    memory_.Erase();
    ++memoryGeneration_;
    oldest_ = 0;
    logged_ = 0;
}

long LoggerEmulator::GenerateHistory(long n) {
    std::lock_guard lk(mu_);
    ++memoryGeneration_;
    logged_ = std::max(n, 0L);
    return memory_.WriteHistory(n, opt_.analog, opt_.pulse, opt_.historyStart, opt_.historyInterval,
                                opt_.wrap.value_or(false), &oldest_);
}

int LoggerEmulator::OldestPage() const {
    std::lock_guard lk(mu_);
    return oldest_;
}

bool LoggerEmulator::LogRecord() {
    std::lock_guard lk(mu_);
    return LogRecordAt(ClockSeconds());
}

bool LoggerEmulator::StopClock(int firstPage, int count, std::string* error) {
    std::lock_guard lk(mu_);
    ++memoryGeneration_;
    return memory_.StopClock({firstPage, count}, opt_.analog, opt_.pulse, error);
}

long LoggerEmulator::RecordCount() const {
    std::lock_guard lk(mu_);
    return recordOverride_ ? *recordOverride_ : StoredRecords();
}

void LoggerEmulator::SetRecordCountOverride(std::optional<long> count) {
    std::lock_guard lk(mu_);
    recordOverride_ = count;
}

std::vector<uint8_t> LoggerEmulator::Record(long k) const {
    std::lock_guard lk(mu_);
    return memory_.Record(k, opt_.analog, opt_.pulse, oldest_);
}

// ---- Clock, status, sampling ----

void LoggerEmulator::SetClock(const CivilTime& t) {
    std::lock_guard lk(mu_);
    clockBase_ = SecondsSince2000(t);
    clockSetAt_ = SteadyClock::now();
}

CivilTime LoggerEmulator::Clock() const {
    std::lock_guard lk(mu_);
    return CivilFromSeconds(ClockSeconds());
}

void LoggerEmulator::SetClock12Hour(bool on) {
    std::lock_guard lk(mu_);
    opt_.clock12Hour = on;
}

bool LoggerEmulator::Clock12Hour() const {
    std::lock_guard lk(mu_);
    return opt_.clock12Hour;
}

void LoggerEmulator::SetStatusWord(uint16_t status) {
    std::lock_guard lk(mu_);
    opt_.statusWord = status;
}

uint16_t LoggerEmulator::StatusWord() const {
    std::lock_guard lk(mu_);
    return opt_.statusWord;
}

bool LoggerEmulator::SampleStored() const {
    std::lock_guard lk(mu_);
    return sample_.has_value();
}

std::optional<std::array<uint8_t, 24>> LoggerEmulator::StoredSample() const {
    std::lock_guard lk(mu_);
    return sample_;
}

void LoggerEmulator::SetSampleValues(std::optional<std::vector<int>> values) {
    std::lock_guard lk(mu_);
    sampleValues_ = std::move(values);
}

int LoggerEmulator::PulseCount(int channel) const {
    std::lock_guard lk(mu_);
    return channel >= 0 && channel < 2 ? pulseCount_[static_cast<size_t>(channel)] : 0;
}

void LoggerEmulator::SetPulseCount(int channel, int count) {
    std::lock_guard lk(mu_);
    if (channel >= 0 && channel < 2) pulseCount_[static_cast<size_t>(channel)] = count;
}

} // namespace emu
