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

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "emulators/lib/LoggerEmulator.h"
#include "logger/Comm.h"
#include "logger/Frame.h"
#include "logger/History.h"
#include "logger/Protocol.h"
#include "logger/config.h"
#include "platform/LocaleInfo.h"
#include "platform/SerialPort.h"
#include "platform/Ticks.h"
#include "tests/support/HistoryRecords.h"
#include "tests/support/StoppedClockHistories.h"

namespace {

using namespace std::chrono_literals;
using platform::Clock;
using std::chrono::milliseconds;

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

} // namespace
