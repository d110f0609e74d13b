// The ledger's fast-line mark beside a USB adapter's burst.
//
// A USB serial adapter hands bytes on in chunks (every 16 ms by default), so
// bytes that crossed the wire just before a request can be handed on just
// after it, all at once: more than the port's rate lets through since the
// request, which marks the line as faster than its rate. The mark turns the
// wire-time guard of AnswerLedger::Frame off for the rest of the download.
//
// The ledger's table shows what the mark changes and what it does not; the
// downloads on a chunked line show that a burst at the first request, with
// the guard off from then on, never makes a download end Complete with a
// wrong record that the same faults without the burst do not make.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "emulators/lib/LoggerEmulator.h"
#include "logger/Comm.h"
#include "logger/Frame.h"
#include "logger/History.h"
#include "logger/Protocol.h"
#include "logger/config.h"
#include "platform/LocaleInfo.h"
#include "platform/SerialPort.h"
#include "tests/support/HistoryRecords.h"
#include "tests/support/SimulatedLoggerLine.h"
#include "tests/support/StoppedClockHistories.h"
#include "tests/support/UnderSanitizers.h"

namespace history_answer_ledger_test {

namespace {

using namespace std::chrono_literals;
using platform::Clock;
using std::chrono::milliseconds;
using namespace testsupport;

constexpr int kBaud = 9600;
// Ten bits a byte, as the download reckons it.
constexpr Clock::duration kByteTime = std::chrono::nanoseconds(10'000'000'000LL / kBaud);
constexpr Clock::duration kChunk = 16ms;

// ---- The ledger ----

// A download's first request at t0, 8 bytes long; the bytes handed on after
// it (each entry: how long after the request, how many at once).
struct Handed {
    milliseconds after;
    size_t count;
};

const AnswerLedger::Time t0 = AnswerLedger::Time(1000h);

AnswerLedger FirstRequestWith(const std::vector<Handed>& bytes) {
    AnswerLedger l;
    l.Reset(1300ms, 15s);
    l.Sent(PageRequest::First, t0, 8 * kByteTime, kByteTime);
    for (const Handed& h : bytes) l.Bytes(t0 + h.after, h.count);
    return l;
}

// The first request's answer in, then a second request at t1 and a frame
// that began at t1, before the logger can have heard that request: an
// answer sent again, not the second request's own. Without the mark it
// outnumbers the requests at once; with it, it stands for the second
// request's answer.
bool MarkShows(AnswerLedger l) {
    const auto t1 = t0 + 1s;
    l.Frame(t0 + 300ms, AnswerLedger::FrameStart{t0 + 50ms});
    l.Replied();
    l.Sent(PageRequest::Next, t1, 8 * kByteTime, kByteTime);
    l.Frame(t1 + 2ms, AnswerLedger::FrameStart{t1});
    return l.Even();
}

TEST(AnswerLedgerTest, WhatSetsTheFastLineMark) {
    // A reply handed on at its rate, however the 16 ms chunks fall, never
    // sets it; a chunk that holds bytes that crossed before the request
    // does, when it comes soon enough after it that they outnumber what the
    // rate lets through (2 on their way allowed).
    struct Row {
        std::string name;
        std::vector<Handed> bytes;
        bool mark;
    };
    std::vector<Row> rows = {
        {"nothing handed on", {}, false},
        {"two bytes at once, at the request", {{0ms, 2}}, false},
        {"three bytes at once, at the request", {{0ms, 3}}, true},
        {"the 11 bytes of the 12 ms before the request, handed on 4 ms after it", {{4ms, 11}}, true},
        {"the 4 bytes of the 4 ms before the request, handed on 12 ms after it", {{12ms, 4}}, false},
        {"the 15 bytes a chunk holds at 9600 baud, handed on 14 ms after the request", {{14ms, 15}}, false},
    };
    // A 241-byte page's frame and its acknowledgement after an 8 ms request
    // and a 20 ms turnaround, handed on at the end of each 16 ms chunk,
    // whatever the phase of the chunks against the request.
    for (int phase = 0; phase < 16; ++phase) {
        Row r{"a reply at the rate in chunks of phase " + std::to_string(phase) + " ms", {}, false};
        const auto first = t0 + 8 * kByteTime + 20ms;
        size_t inChunk = 0;
        auto chunkEnd = t0 + milliseconds(phase);
        for (int k = 0; k < 248; ++k) {
            const auto at = first + (k + 1) * kByteTime;
            while (chunkEnd < at) {
                if (inChunk > 0)
                    r.bytes.push_back({std::chrono::duration_cast<milliseconds>(chunkEnd - t0), inChunk});
                inChunk = 0;
                chunkEnd += kChunk;
            }
            ++inChunk;
        }
        r.bytes.push_back({std::chrono::duration_cast<milliseconds>(chunkEnd - t0), inChunk});
        rows.push_back(r);
    }
    for (const Row& r : rows) EXPECT_EQ(MarkShows(FirstRequestWith(r.bytes)), r.mark) << r.name;
}

TEST(AnswerLedgerTest, WhatTheFastLineMarkChanges) {
    // Request 1 answered and replied, then request 2 at t1 (8 ms on the
    // line); a frame comes, begun at `start` after t1, with or without its
    // acknowledgement in the place of one; then, where it comes, request
    // 2's own answer. A frame begun before t1 + 8 ms answers an earlier
    // request unless the line has a mark: with one it may stand for
    // request 2's answer, and the surplus shows one frame later, when that
    // answer comes. The mark never counts a frame that did not come.
    struct Row {
        const char* name;
        bool mark;
        milliseconds start;
        bool afterAck;
        bool copyStored; // a stopped clock's copy was stored before request 2
        bool counted;    // the frame counts
        bool even;       // the counts even after it
        bool misled;     // a surplus after the copy shows after it
        bool evenAfterOwn, misledAfterOwn; // after request 2's own answer
    };
    const Row rows[] = {
        {"an answer sent again, begun early, no mark", false, 0ms, true, false, true, false, false, false, false},
        {"an answer sent again, begun early, the mark", true, 0ms, true, false, true, true, false, false, false},
        {"the same after a stopped copy, no mark", false, 0ms, true, true, true, false, true, false, true},
        {"the same after a stopped copy, the mark", true, 0ms, true, true, true, true, false, false, true},
        {"an unacknowledged frame begun early, no mark", false, 2ms, false, false, false, false, false, true, false},
        {"an unacknowledged frame begun early, the mark", true, 2ms, false, false, true, true, false, false, false},
        {"request 2's own answer, no mark", false, 40ms, true, false, true, true, false, false, false},
        {"request 2's own answer, the mark", true, 40ms, true, false, true, true, false, false, false},
    };
    const auto t1 = t0 + 1s;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        AnswerLedger l = FirstRequestWith({});
        l.Frame(t0 + 300ms, AnswerLedger::FrameStart{t0 + 50ms});
        l.Replied();
        if (r.copyStored) l.CopyStored();
        l.Sent(PageRequest::Next, t1, 8 * kByteTime, kByteTime);
        // The mark: a chunk of 15 bytes that crossed before request 2,
        // handed on 1 ms after it. It counts no frame: the answer is still
        // owed.
        if (r.mark) l.Bytes(t1 + 1ms, 15);
        EXPECT_TRUE(l.Owed());
        const AnswerLedger::FrameStart start{t1 + r.start, r.afterAck, !r.afterAck};
        EXPECT_EQ(l.Frame(t1 + r.start + 250ms, start), r.counted);
        EXPECT_EQ(l.Even(), r.even);
        EXPECT_EQ(l.Misled(), r.misled);
        l.Frame(t1 + 600ms, AnswerLedger::FrameStart{t1 + 350ms});
        EXPECT_EQ(l.Even(), r.evenAfterOwn);
        EXPECT_EQ(l.Misled(), r.misledAfterOwn);
    }
}

// ---- Downloads on a chunked line ----
// The smallest model that makes the burst: a logger answering at 9600 baud
// on a direct line whose adapter hands bytes on at the end of each 16 ms
// chunk (kChunkedLine), in simulated time. Its pages are a logger
// emulator's memory (not started: only its pages and record count are
// used).

// What the adapter holds when the first request goes out: `bytes` bytes
// of noise that crossed before it. When the first is an acknowledgement's
// byte, the download takes it as the request's and reads all the others at
// once looking for the reply's frame: a burst. Else the exchange ends at
// that first byte and the rest go with the next send. Either way that
// exchange fails.
struct Noise {
    size_t bytes = 0;
    bool ackFirst = false;
};

// The chunked line with that noise: it crossed the line just before the
// first page request and is handed on in the chunk after it.
class NoisyChunkedLine final : public SimulatedLoggerLine {
public:
    // frames: each page's frame, then the frame of the empty page past the
    // last; faults: on page requests from `first` on (0: the first).
    NoisyChunkedLine(const std::vector<std::vector<uint8_t>>& frames, long records, Noise noise, int first,
                     std::vector<LineFault> faults, milliseconds turnaround)
        : SimulatedLoggerLine(frames, records, first, std::move(faults), Timed(turnaround)), noise_(noise) {
        // Its first page request then goes on the tick, where the start
        // places it in a chunk (StartFor), not on the chunk's end with the
        // refusal's byte.
        RefusesReadsSilently();
    }

    // The noise outnumbered what the rate lets through since the request.
    bool Burst() const { return burst_; }

private:
    // The chunked line, its logger answering back to back.
    static testsupport::Timing Timed(milliseconds turnaround) {
        testsupport::Timing t = WithTurnaround(kChunkedLine, turnaround);
        t.backToBack = true;
        return t;
    }
    void PageRequestHeard(int request) override {
        if (request == 0 && noise_.bytes > 0) PutNoise();
    }
    // The noise, byte after byte up to the request: what came since the
    // chunk began the adapter still holds, and hands on at its end.
    void PutNoise() {
        const auto chunk = std::chrono::duration_cast<Clock::duration>(LineTiming().chunk);
        const auto end = HandedOn(gSimNow + Clock::duration(1));
        const auto held = static_cast<size_t>((gSimNow - (end - chunk)) / ByteTime());
        const size_t n = std::min(noise_.bytes, held);
        for (size_t k = 0; k < n; ++k) Hand(end, k == 0 && noise_.ackFirst ? protocol::kReplyAck : uint8_t{0x55});
        burst_ = n > AnswerPace::kBytesOnTheirWay + static_cast<size_t>((end - gSimNow) / ByteTime());
    }

    Noise noise_;
    bool burst_ = false;
};

// A history page of the logger's memory as its answer: the record count,
// then the 240-byte record area.
constexpr int kAnalog = 3, kPulse = 1;
constexpr int kPages = 10;
std::vector<std::vector<uint8_t>> FramesOf(const emu::LoggerEmulator& logger) {
    std::vector<std::vector<uint8_t>> frames;
    for (int p = 0; p < kPages; ++p) {
        std::vector<uint8_t> page{static_cast<uint8_t>(testsupport::kStoppedClockPerPage)};
        const std::vector<uint8_t> area = testsupport::HistoryPageOf(logger, p);
        page.insert(page.end(), area.begin(), area.end());
        frames.push_back(frame::Encode(page));
    }
    std::vector<uint8_t> empty(kHistoryPageBytes, 0xFF);
    empty[0] = 0;
    frames.push_back(frame::Encode(empty));
    return frames;
}

// Wrong: Complete with records that are not the logger's (or an end that
// no download here may have).
enum class Outcome { Exact, Short, Error, Wrong, Hung };

// The first page request goes 12 ms into a chunk, so that the noise of the
// 12 ms before it comes 4 ms after it: 11 bytes where the rate lets 2 + 3
// through.
constexpr Noise kBurst{11, true};
// The same noise, that the download stops reading at its first byte.
constexpr Noise kNoise{11, false};
const Clock::time_point kStart = Clock::time_point(1000h);
constexpr milliseconds kIntoTheChunk = 12ms;

// When the download must begin for its first page request (0D) to go
// kIntoTheChunk into a chunk. Before that request the download asks whether
// the logger reads by address, which this model logger leaves unanswered,
// and its waits keep to the tick: when the request goes depends on the start
// and the turnaround alone. Found once per turnaround, by clean downloads up to
// that request from starts a millisecond apart.
Clock::time_point StartFor(const std::vector<std::vector<uint8_t>>& frames, long records,
                           milliseconds turnaround) {
    static std::map<long long, Clock::time_point> starts;
    if (const auto known = starts.find(turnaround.count()); known != starts.end()) return known->second;
    const Clock::duration chunk = kChunkedLine.chunk;
    const auto phase = [&](Clock::time_point at) { return (at.time_since_epoch() % chunk + chunk) % chunk; };
    Clock::time_point best = kStart;
    Clock::duration bestMiss = Clock::duration::max();
    for (int j = 0; j < 400 && bestMiss != Clock::duration::zero(); ++j) {
        const Clock::time_point start = kStart + milliseconds(j);
        NoisyChunkedLine line(frames, records, Noise{0, false}, 0, {}, turnaround);
        gSimNow = start;
        gHistoryCount = 0;
        const platform::SimulatedTime simulated(&SimNow, &SimulatedPump, MSComm1().port, line, kChunkedLine.baud);
        HistoryDownload d(records);
        d.Begin();
        for (int steps = 0; steps < 20 && !line.FirstPageRequestAt(); ++steps)
            if (d.Step() != DownloadEnd::None) break;
        if (!line.FirstPageRequestAt()) continue;
        const Clock::duration p = phase(*line.FirstPageRequestAt());
        const Clock::duration miss = p > Clock::duration(kIntoTheChunk) ? p - Clock::duration(kIntoTheChunk)
                                                                         : Clock::duration(kIntoTheChunk) - p;
        if (miss < bestMiss) {
            bestMiss = miss;
            best = start;
        }
    }
    gHistoryCount = 0;
    starts.emplace(turnaround.count(), best);
    return best;
}

// burst: whether the noise outnumbered what the rate lets through.
Outcome Download(const emu::LoggerEmulator& logger, const std::vector<std::vector<uint8_t>>& frames, Noise noise,
                 int first, const std::vector<LineFault>& faults, milliseconds turnaround,
                 bool* burst = nullptr) {
    const Clock::time_point start = StartFor(frames, logger.RecordCount(), turnaround);
    NoisyChunkedLine line(frames, logger.RecordCount(), noise, first, faults, turnaround);
    gSimNow = start;
    gHistoryCount = 0;
    Outcome o = Outcome::Hung;
    {
        const platform::SimulatedTime simulated(&SimNow, &SimulatedPump, MSComm1().port, line, kChunkedLine.baud);
        HistoryDownload d(logger.RecordCount());
        d.Begin();
        for (int steps = 0; steps < 2000 && gSimNow - start < 1h; ++steps) {
            const DownloadEnd end = d.Step();
            if (end == DownloadEnd::None) continue;
            o = end == DownloadEnd::Short   ? Outcome::Short
                : end == DownloadEnd::Error ? Outcome::Error
                : end == DownloadEnd::Complete && testsupport::HistoryHoldsLoggerRecords(logger, kAnalog + kPulse)
                    ? Outcome::Exact
                    : Outcome::Wrong;
            break;
        }
    }
    if (burst) *burst = line.Burst();
    return o;
}

const char* OutcomeText(Outcome o) {
    switch (o) {
    case Outcome::Exact: return "exact";
    case Outcome::Short: return "Short";
    case Outcome::Error: return "Error";
    case Outcome::Wrong: return "Complete with a wrong record";
    case Outcome::Hung: return "no end";
    }
    return "?";
}

class HistoryChunkedLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::InjectLocale(platform::LocaleFacts{9, "M/d/yyyy", false});
        NumAnalogChannels = kAnalog;
        NumDigitalChannels = kPulse;
    }
    void TearDown() override {
        platform::InjectLocale(std::nullopt);
        gCommTimeout = 10;
        gHistoryCount = 0;
    }
};

TEST_F(HistoryChunkedLineTest, ABurstBeforeTheFirstRequestMakesNoWrongPage) {
    // Noise that crossed the line just before the first request sets the
    // mark, and the wire-time guard stays off for the whole download. Then
    // every single fault and every pair on neighbouring requests, on the
    // histories a logger makes: with the burst, no download may end
    // Complete with a wrong record where the same faults without it do not
    // (on a running clock, none ever), and none may hang. "Without" is the
    // same noise read a byte at a time (kNoise): the same exchanges, no
    // mark. The burst does change some ends, both ways between exact,
    // Short and the error: the count of those shows that it took effect.
    gCommTimeout = kChunkedLine.timeoutTicks;
    const std::vector<LineFault> menu = {
        {FaultKind::LostRequest},           {FaultKind::LostAck},
        {FaultKind::Late, 500ms},           {FaultKind::Late, 1600ms},
        {FaultKind::Late, 2300ms},          {FaultKind::Late, 16000ms},
        {FaultKind::UnackedLate, 250ms},    {FaultKind::ChangedByte},
        {FaultKind::CutShort},              {FaultKind::Stray, 1ms, protocol::kFrameStart},
        {FaultKind::Stray, 1ms, protocol::kReplyAck},
        {FaultKind::Twice, 0ms},            {FaultKind::Twice, 500ms},
        {FaultKind::TwiceWithAck, 0ms},     {FaultKind::TwiceWithAck, 50ms},
        {FaultKind::TwiceWithAck, 300ms},   {FaultKind::TwiceWithAck, 3000ms},
    };
    // Every single fault and every pair; the checked build takes every
    // fourth pair (tests/support/UnderSanitizers.h).
    std::vector<std::vector<LineFault>> schedules;
    size_t pair = 0;
    for (const LineFault& a : menu) {
        schedules.push_back({a});
        for (const LineFault& b : menu)
            if (testsupport::SampledRow(pair++, 4)) schedules.push_back({a, b});
    }
    emu::LoggerOptions options;
    options.analog = kAnalog;
    options.pulse = kPulse;
    emu::LoggerEmulator logger(options);
    struct Shape {
        std::string name;
        std::function<void(emu::LoggerEmulator&)> make;
        bool stopped;
    };
    std::vector<Shape> shapes = {{"a running clock's pages", [](emu::LoggerEmulator&) {}, false}};
    for (const auto& s : testsupport::StoppedClockShapes({kPages, 3, 2, 6, 5}))
        shapes.push_back({s.name, s.make, s.name.find("set back") == std::string::npos});
    long runs = 0, changed = 0, wrongWithout = 0;
    for (const Shape& shape : shapes) {
        ASSERT_EQ(logger.GenerateHistory(long{kPages} * testsupport::kStoppedClockPerPage),
                  long{kPages} * testsupport::kStoppedClockPerPage);
        shape.make(logger);
        const auto frames = FramesOf(logger);
        // A clean line ends exact, burst or none.
        EXPECT_EQ(Download(logger, frames, kBurst, 0, {}, 20ms), Outcome::Exact) << shape.name;
        for (const milliseconds turnaround : {0ms, 5ms, 50ms, 300ms})
            for (const int first : {1, 3})
                for (const auto& faults : schedules) {
                    bool burst = false;
                    const Outcome with = Download(logger, frames, kBurst, first, faults, turnaround, &burst);
                    ASSERT_TRUE(burst);
                    const Outcome without = Download(logger, frames, kNoise, first, faults, turnaround);
                    ++runs;
                    changed += with != without ? 1 : 0;
                    wrongWithout += without == Outcome::Wrong ? 1 : 0;
                    const bool harm = with == Outcome::Hung ||
                                      (with == Outcome::Wrong && (without != Outcome::Wrong || !shape.stopped));
                    if (!harm) continue;
                    std::string what = shape.name + ", turnaround " + std::to_string(turnaround.count()) +
                                       " ms, faults from request " + std::to_string(first) + ":";
                    for (const LineFault& f : faults) what += " " + FaultText(f);
                    ADD_FAILURE() << what << ": with the burst " << OutcomeText(with) << ", without "
                                  << OutcomeText(without);
                }
    }
    std::printf("A burst before the first request: %ld downloads, %ld ends changed by it; %ld Complete with a wrong "
                "record without it (a stopped clock's case left open)\n",
                runs, changed, wrongWithout);
    EXPECT_GT(changed, 0);
    // The case left open, held to a bound: 31 of 17136 measured on this
    // rule (fewer in the checked build, which takes every fourth pair).
    EXPECT_LE(wrongWithout, 40);
}

} // namespace

}  // namespace history_answer_ledger_test
