#pragma once
// The history download against a logger whose answers come late, cut short
// or stop, on whatever link a test has set up (a direct line, a telephone
// modem, the radio): one table of cases, each driven through a whole
// download, each download checked record for record against the logger.
//
// A late answer still comes: the download must complete with every record
// once and in order, however late it is and whichever page it hits; so
// must one beside lost requests, cut frames and answers sent twice, on a
// history whose pages differ. Beside pages equal byte for byte, a request
// whose answer never comes costs a page: Short, with the error. A logger
// that ends its history early or stops answering ends the download with an
// error, never with a short "Upload complete".
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "emulators/lib/LoggerEmulator.h"
#include "emulators/lib/LoggerFaults.h"
#include "emulators/lib/LoggerMemory.h"
#include "logger/Comm.h"
#include "logger/History.h"
#include "logger/Main.h"
#include "logger/Protocol.h"
#include "platform/Ticks.h"
#include "tests/support/HistoryRecords.h"
#include "tests/support/QuietLink.h"
#include "tests/support/UnderSanitizers.h"

namespace testsupport {

enum class LateOutcome {
    Exact, // Complete, every record once and in order
    Short, // the logger ended early: the error end, the records before it shown
    Error, // the logger stopped answering: the error end
    // Answers later than AnswerOwedTime on every page: no exactness is
    // promised, and the machine's load decides. Complete with every record
    // once and in order, or an error end, Short or Error.
    ExactOrFailed,
    // Answers later than AnswerOwedTime inside a run of equal pages: a page
    // missed in the middle (the error end Short, fewer records than stored)
    // where the copies came while those answers were still missing, as on
    // an idle machine; Complete with every record once and in order where a
    // loaded machine decided on the copies only after the late answers had
    // come. Nothing else.
    ExactOrMissed,
    // An empty page (the logger's "no more records") where the history goes
    // on: the error end Short with the records before it. Where an exchange
    // failed (a loaded machine at a short tick: an answer came after the
    // wait for it), the download may end Complete with every record once
    // and in order (the empty page was the late answer, and the request
    // sent again was answered with the page itself), or Short showing fewer
    // of the logger's first records (the 0D rule shows only those it is
    // sure of after a failed exchange). Without a failed exchange, only the
    // first.
    ShortOrExactAfterAFailure,
};

struct LateAnswerCase {
    std::string fault; // for the logger emulator
    LateOutcome outcome = LateOutcome::Exact;
    long records = 0;  // the records before the end, for Short
    // For a lossy line: the failed exchanges allowed for each request or
    // acknowledgement lost and each late answer, and on top of them all
    // (0: not checked). A loss costs the same however many came before it.
    int failuresPerFault = 0;
    int failuresBesides = 0;
    // The logger's time to take up each request (LoggerOptions::turnaround).
    std::chrono::milliseconds turnaround{0};
    // For the emulator of the link itself (the radio's), added by the
    // grid's ready() before the download.
    std::string linkFault = {};
    // The logger reads its history by address (its faults keyed on 08);
    // otherwise it refuses 08 and the 0D rule reads the pages.
    bool byAddress = false;
};

// The grid for a link whose reply time-out is timeoutTicks, with the given
// tick, over a history of `pages` page requests (the last one not full):
// answers late by just over the time-out, by about twice and four times
// it and by a few seconds' worth of ticks, at the first, the second, a
// middle and the last page, once and three times in a row; a reply frame
// stalled in its middle (the rest of it comes late); an empty page in the
// middle, and a logger that stops answering there.
inline std::vector<LateAnswerCase> LateAnswerGrid(int timeoutTicks, int pages, int perPage) {
    const auto tick = std::chrono::duration_cast<std::chrono::milliseconds>(platform::TickLength()).count();
    auto ms = [&](int ticks) { return std::to_string(ticks * tick) + "ms"; };
    const int middle = pages / 2 + 1;
    std::vector<LateAnswerCase> cases;
    for (int late : {timeoutTicks + 2, 2 * timeoutTicks + 5, 4 * timeoutTicks + 10})
        for (int page : {1, 2, middle, pages})
            for (int times : {1, 3})
                cases.push_back({"lateack=" + ms(late) + "@0D#" + std::to_string(page) + "*" + std::to_string(times)});
    for (int stall : {timeoutTicks + 2, 4 * timeoutTicks + 10})
        cases.push_back({"stall=" + ms(stall) + "@0D#" + std::to_string(middle) + "*2"});
    cases.push_back(
        {"emptypage@0D#" + std::to_string(middle), LateOutcome::ShortOrExactAfterAFailure, long{middle - 1} * perPage});
    cases.push_back({"emptypage@0D#1", LateOutcome::ShortOrExactAfterAFailure, 0});
    return cases;
}

// The few cases for the 100 ms tick: answers late by 1.75 s, 2 s and 2.5 s,
// once, twice and three times.
inline std::vector<LateAnswerCase> LateAnswerRealTickGrid(int pages) {
    const std::string middle = std::to_string(pages / 2 + 1);
    return {{"lateack=1750ms@0D#2*2"},
            {"lateack=2s@0D#" + middle},
            {"lateack=2s@0D#" + middle + "*3"},
            {"lateack=2500ms@0D#" + std::to_string(pages - 1) + "*2"}};
}

// The rows of a lossy line, over a history of `pages` page requests:
// requests lost at random, 3 and 8 in a hundred (seeded), and the
// acknowledgement of every 3rd page request lost; each alone and with
// answers late by about twice the time-out besides, at the second page and
// twice in the middle.
inline std::vector<LateAnswerCase> LossyLineGrid(int timeoutTicks, int pages) {
    const auto tick = std::chrono::duration_cast<std::chrono::milliseconds>(platform::TickLength()).count();
    const std::string late = "lateack=" + std::to_string((2 * timeoutTicks + 5) * tick) + "ms@0D#";
    const std::string lateAnswers = late + "2," + late + std::to_string(pages / 2) + "*2";
    // The faults cover the retries too.
    const int requests = 2 * pages + 20;
    // The first seed from `seed` on that loses a request among the first
    // `pages` (the list for them is the start of the longer one).
    auto randomLoss = [&](int percent, unsigned seed) {
        while (emu::RandomFaults(emu::FaultKind::NoAck, protocol::kCmdHistoryPage, percent, pages, seed).empty()) ++seed;
        return emu::RandomFaults(emu::FaultKind::NoAck, protocol::kCmdHistoryPage, percent, requests, seed);
    };
    const std::string losses[] = {
        randomLoss(3, 3),
        randomLoss(8, 8),
        emu::EveryNthFaults(emu::FaultKind::LostAck, protocol::kCmdHistoryPage, 3, requests),
    };
    std::vector<LateAnswerCase> cases;
    for (const std::string& loss : losses) {
        cases.push_back({loss, LateOutcome::Exact, 0, 3, 2});
        cases.push_back({loss + "," + lateAnswers, LateOutcome::Exact, 0, 3, 2});
    }
    return cases;
}

// Stray bytes of one value beside an answer late by a second or more, at
// the request for page `page` (1: the first): the byte lands in the gap
// after the failed exchange, or in the next exchange while it waits for the
// acknowledgement; with and without the answer after it late as well. Late
// by the time-out and 6 ticks, twice it and 2, three times it (1.6 s, 2.2 s
// and 3 s at the 100 ms tick with the direct line's time-out), unless
// lateTicks names the delays. The logger takes `turnaround` to take up each
// request, as one that reads its flash first does: the answer after a late
// one then comes a little after it, not on its heels.
inline std::vector<LateAnswerCase> StrayByteGrid(uint8_t value, int timeoutTicks, int page,
                                                 std::vector<int> lateTicks = {},
                                                 std::chrono::milliseconds turnaround = std::chrono::milliseconds(20)) {
    if (lateTicks.empty()) lateTicks = {timeoutTicks + 6, 2 * timeoutTicks + 2, 3 * timeoutTicks};
    const auto tick = std::chrono::duration_cast<std::chrono::milliseconds>(platform::TickLength()).count();
    auto ms = [&](int ticks) { return std::to_string(ticks * tick) + "ms"; };
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", value);
    const std::string at = "@0D#" + std::to_string(page);
    const std::string next = "@0D#" + std::to_string(page + 1);
    // The failed exchange ends a time-out after the request; the next
    // request goes 5 ticks (the pause) later.
    const int gap = timeoutTicks + 2;
    const int inside = timeoutTicks + 5 + 2;
    std::vector<LateAnswerCase> cases;
    for (int late : lateTicks)
        for (int stray : {gap, inside})
            for (bool secondLate : {false, true}) {
                std::string fault = "lateack=" + ms(late) + at + ",stray=" + hex + "/" + ms(stray) + at;
                if (secondLate) fault += ",lateack=" + ms(late) + next;
                LateAnswerCase c{fault};
                c.turnaround = turnaround;
                cases.push_back(c);
            }
    return cases;
}

// One fault beside a run of pages equal byte for byte to page `first` (0:
// the first page), `copies` of them after it (a stopped clock on copies + 1
// pages from `first` on, LoggerEmulator::StopClock): the request for the first
// copy or for one inside the run lost, the acknowledgement of the page the
// copies repeat or of one inside the run lost, an answer 2 s late (20
// ticks), a reply with a bad check. Each must end complete and exact: a lost
// request's x = 2 brings the page stored last, which places the logger there,
// and its answer is no longer owed.
inline std::vector<LateAnswerCase> EqualPagesGrid(int first, int copies) {
    const auto tick = std::chrono::duration_cast<std::chrono::milliseconds>(platform::TickLength()).count();
    const std::string late = "lateack=" + std::to_string(20 * tick) + "ms";
    // Request #n asks for page n - 1 while nothing fails.
    const std::string before = "@0D#" + std::to_string(first + 1);
    const std::string firstCopy = "@0D#" + std::to_string(first + 2);
    const std::string inside = "@0D#" + std::to_string(first + 2 + copies / 2);
    const LateOutcome lost = LateOutcome::Exact;
    return {{"noack" + firstCopy, lost}, {"noack" + inside, lost}, {"lostack" + before},  {"lostack" + inside},
            {late + firstCopy},          {late + inside},          {"badcrc" + firstCopy}, {"badcrc" + inside}};
}

// Requests lost at random, `percent` in a hundred (seeded), the first seed
// from `seed` on that loses at least one request for a page of the run of
// copies (pages first + 1 .. first + copies): each placed by the x = 2 after
// it, complete and exact.
inline LateAnswerCase RandomLossInRun(int percent, unsigned seed, int first, int copies, int pages) {
    const int requests = 2 * pages + 20;
    for (;; ++seed) {
        const std::string list = emu::RandomFaults(emu::FaultKind::NoAck, protocol::kCmdHistoryPage, percent, requests, seed);
        for (size_t at = list.find('#'); at != std::string::npos; at = list.find('#', at + 1)) {
            const int n = std::atoi(list.c_str() + at + 1);
            if (n >= first + 2 && n <= first + 1 + copies) return {list, LateOutcome::Exact};
        }
    }
}

// The two page requests after request `lost` (both asking for the page
// again once it went unanswered) answered late by first and second.
inline std::string TwoLateAfter(int lost, std::chrono::milliseconds first, std::chrono::milliseconds second) {
    return "lateack=" + std::to_string(first.count()) + "ms@0D#" + std::to_string(lost) + ",lateack=" +
           std::to_string(second.count()) + "ms@0D#" + std::to_string(lost + 1);
}

// Clusters of neighbouring faults on a history of distinct pages (20 pages
// of 20 records), each of which once stored a page twice and called the
// history complete: page request 6 lost, the next two answered late by
// first and second, and the x = 1 sent after them lost (request 9) or its
// frame cut; and a later pair with the frame cut further on, from a logger
// that takes 300 ms over each request. No page is equal to the one before
// it, so a copy of the page stored last is never the next page: every
// answer comes, and each download must complete exactly.
inline std::vector<LateAnswerCase> LostRequestClusters(std::chrono::milliseconds first,
                                                        std::chrono::milliseconds second,
                                                        std::chrono::milliseconds slowFirst,
                                                        std::chrono::milliseconds slowSecond) {
    LateAnswerCase slow{"noack@0D#6," + TwoLateAfter(6, slowFirst, slowSecond) + ",noend@0D#13"};
    slow.turnaround = std::chrono::milliseconds(300);
    return {{"noack@0D#6," + TwoLateAfter(6, first, second) + ",noack@0D#9"},
            {"noack@0D#6," + TwoLateAfter(6, first, second) + ",noend@0D#8"},
            slow};
}

// The reply frame of a page request sent twice, on a history of distinct
// pages: at once, 0.1 s, 0.5 s and 1.5 s after the first; at once and
// 0.5 s after the answer to a request sent again after a lost one (the
// copy at once makes as many frames as requests, but comes without an
// acknowledgement, after its frame); 0.5 s after the page before a lost
// request, while that request waits (as many frames as requests again);
// and 0.5 s after the page before an answer 1.5 s late (the copy comes
// behind that answer). Each download must still complete exactly.
inline std::vector<LateAnswerCase> AnswerSentTwiceGrid() {
    return {{"twice@0D#5"},
            {"twice=100ms@0D#5"},
            {"twice=500ms@0D#5"},
            {"twice=1500ms@0D#5"},
            {"noack@0D#6,twice@0D#6"},
            {"noack@0D#6,twice=500ms@0D#6"},
            {"noack@0D#6,twice=500ms@0D#5"},
            {"lateack=1500ms@0D#6,twice=500ms@0D#5"}};
}

// A whole answer (acknowledgement and frame) sent again, as a radio or
// modem that repeats a packet sends it, on a history of distinct pages of a
// running clock (20 pages of 20 records): each download must complete
// exactly. These once stored the copy as a page behind a Complete end:
// - the copy 50 ms, 0.3 s and 1 s after the first, from a logger taking
//   5 ms, 50 ms and 300 ms over each request (it came after the next request
//   and was taken as its answer);
// - a lost request, then a copy 10 requests later (it evened the counts);
// - a copy beside the next request's acknowledgement lost, slow logger;
// - a frame sent again beside a stray 0xFA 1 ms after the next request,
//   slow logger;
// - an answer that came whole without its acknowledgement too late to
//   count, then a frame sent again, then an answer 1.6 s late.
// A copy of a page whose records carry rising times is never the next page.
// The first 9 rows are the copy alone.
inline std::vector<LateAnswerCase> AnswerSentAgainGrid() {
    using std::chrono::milliseconds;
    std::vector<LateAnswerCase> cases;
    for (const int turnaround : {5, 50, 300})
        for (const char* delay : {"50ms", "300ms", "1000ms"}) {
            LateAnswerCase c{std::string("twiceack=") + delay + "@0D#5"};
            c.turnaround = milliseconds(turnaround);
            cases.push_back(c);
        }
    for (const int turnaround : {50, 300}) {
        LateAnswerCase c{"noack@0D#6,twiceack=50ms@0D#16"};
        c.turnaround = milliseconds(turnaround);
        cases.push_back(c);
    }
    for (const char* delay : {"8ms", "20ms", "100ms"}) {
        LateAnswerCase c{std::string("twiceack=") + delay + "@0D#5,lostack@0D#6"};
        c.turnaround = milliseconds(300);
        cases.push_back(c);
    }
    LateAnswerCase stray{"twice@0D#5,stray=FA/1ms@0D#6"};
    stray.turnaround = milliseconds(300);
    cases.push_back(stray);
    for (const int turnaround : {0, 300}) {
        LateAnswerCase c{"lostack@0D#5,lateack=" + std::to_string(turnaround + 250) +
                         "ms@0D#5,twice@0D#6,lateack=1600ms@0D#7"};
        c.turnaround = milliseconds(turnaround);
        cases.push_back(c);
    }
    return cases;
}

// The rows of a grid at the given places (0: the first), in that order.
inline std::vector<LateAnswerCase> Rows(const std::vector<LateAnswerCase>& grid, std::initializer_list<size_t> at) {
    std::vector<LateAnswerCase> rows;
    for (const size_t i : at) rows.push_back(grid.at(i));
    return rows;
}

// The same whole answers sent again inside a stopped clock's run of equal
// pages (pages first .. first + count - 1, at page requests first + 1 on),
// where only the counts can tell a copy from the next page: a copy counted
// in the place of an answer makes every reply after it one behind, and the
// frame left over after the last page ends the download with the error; a
// copy that comes where it is not counted leaves an answer owed, and the
// run's pages end Short. Such a download never completes with a wrong
// history, nor does it promise to complete: ExactOrFailed. With no fault the
// run completes exactly.
inline std::vector<LateAnswerCase> AnswerSentAgainInAStoppedRun(int first, int count) {
    const std::string inside = "@0D#" + std::to_string(first + 1 + count / 2);
    std::vector<LateAnswerCase> cases = {{""}};
    for (const int turnaround : {5, 300}) {
        LateAnswerCase c{"twiceack=50ms" + inside, LateOutcome::ExactOrFailed};
        c.turnaround = std::chrono::milliseconds(turnaround);
        cases.push_back(c);
    }
    return cases;
}

// The cases that lose a request, with it lost by the radio instead (which
// does not pass it on to client 1); the logger's other faults count the
// requests it hears, so they stand as they are.
inline std::vector<LateAnswerCase> LostByTheRadio(const std::vector<LateAnswerCase>& all) {
    std::vector<LateAnswerCase> cases;
    for (const LateAnswerCase& c : all)
        if (c.fault.find("noack@0D#") != std::string::npos) cases.push_back(c);
    for (LateAnswerCase& c : cases) {
        std::string kept;
        size_t pos = 0;
        while (pos <= c.fault.size()) {
            const size_t comma = std::min(c.fault.find(',', pos), c.fault.size());
            const std::string item = c.fault.substr(pos, comma - pos);
            const std::string lost = "noack@0D#";
            const bool isLoss = item.rfind(lost, 0) == 0;
            std::string& into = isLoss ? c.linkFault : kept;
            if (!into.empty()) into += ',';
            into += isLoss ? "silent@c1#" + item.substr(lost.size()) : item;
            pos = comma + 1;
        }
        c.fault = kept;
    }
    return cases;
}

// The faults of a case that hit: requests and acknowledgements lost, and
// late answers.
struct FaultHits {
    int lostRequests = 0, lostAcks = 0, lateAnswers = 0;
    int All() const { return lostRequests + lostAcks + lateAnswers; }
};
inline FaultHits CountFaultHits(const emu::LoggerEmulator& logger) {
    FaultHits hits;
    for (const emu::Fault& f : logger.Faults()) {
        if (f.kind == emu::FaultKind::NoAck) hits.lostRequests += f.hits;
        else if (f.kind == emu::FaultKind::LostAck) hits.lostAcks += f.hits;
        else if (f.kind == emu::FaultKind::LateAck) hits.lateAnswers += f.hits;
    }
    return hits;
}

// The failures recorded so far in the running test.
inline int FailedParts() {
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int failed = 0;
    for (int i = 0; i < result->total_part_count(); ++i)
        if (result->GetTestPartResult(i).failed()) ++failed;
    return failed;
}

inline const char* EndName(DownloadEnd end) {
    switch (end) {
    case DownloadEnd::None: return "None";
    case DownloadEnd::Complete: return "Complete";
    case DownloadEnd::Short: return "Short";
    case DownloadEnd::Stopped: return "Stopped";
    case DownloadEnd::BufferFull: return "BufferFull";
    case DownloadEnd::Error: return "Error";
    case DownloadEnd::Aborted: return "Aborted";
    }
    return "?";
}

// The checks of one case's download against the logger's records: the end
// the case expects, what came the logger's history from its start (each
// record once and in order), never a short or doubled history called
// complete; for a lossy row, the failed exchanges within its bound of the
// faults that hit (losses: the requests and acknowledgements lost among
// them).
inline void ExpectLateOutcome(const LateAnswerCase& c, const HistoryDownload& d, const emu::LoggerEmulator& logger,
                              int channels, int losses, int faultsHit) {
    const long stored = logger.RecordCount();
    if (c.failuresPerFault > 0) {
        EXPECT_GT(losses, 0) << "a lossy row that lost nothing";
        EXPECT_LE(d.TotalFailures(), c.failuresPerFault * faultsHit + c.failuresBesides);
    }
    switch (c.outcome) {
    case LateOutcome::Exact:
        EXPECT_EQ(d.End(), DownloadEnd::Complete);
        EXPECT_EQ(gHistoryCount, stored);
        break;
    case LateOutcome::ShortOrExactAfterAFailure:
        if (d.TotalFailures() > 0) {
            // checked below: a Complete as every Complete, a Short as the logger's first records
            EXPECT_TRUE(d.End() == DownloadEnd::Complete || d.End() == DownloadEnd::Short) << EndName(d.End());
            if (d.End() == DownloadEnd::Short) {
                EXPECT_LE(gHistoryCount, c.records);
            }
            break;
        }
        [[fallthrough]];
    case LateOutcome::Short:
        EXPECT_EQ(d.End(), DownloadEnd::Short);
        EXPECT_EQ(d.Tag(), DownloadTag::Cancel); // the viewer shows what came
        EXPECT_EQ(gHistoryCount, c.records);
        break;
    case LateOutcome::Error:
        EXPECT_EQ(d.End(), DownloadEnd::Error);
        EXPECT_LE(gHistoryCount, c.records);
        break;
    case LateOutcome::ExactOrMissed:
        if (d.End() == DownloadEnd::Complete) break; // checked below, as a Complete
        EXPECT_EQ(d.End(), DownloadEnd::Short) << EndName(d.End());
        EXPECT_EQ(d.Tag(), DownloadTag::Cancel);
        EXPECT_LT(gHistoryCount, stored);
        break;
    case LateOutcome::ExactOrFailed:
        EXPECT_TRUE(d.End() == DownloadEnd::Complete || d.End() == DownloadEnd::Short ||
                    d.End() == DownloadEnd::Error)
            << EndName(d.End());
        break;
    }
    // What came is the logger's history from its start, each record once
    // and in order (a row that may miss a page may end with the error, which
    // shows nothing); what a Complete or Short end shows always is; and
    // never a short or doubled history called complete.
    const bool mayMiss = c.outcome == LateOutcome::ExactOrFailed || c.outcome == LateOutcome::ExactOrMissed;
    if (!mayMiss || d.End() == DownloadEnd::Complete || d.End() == DownloadEnd::Short) {
        EXPECT_TRUE(HistoryIsLoggerPrefix(logger, channels));
    }
    if (d.End() == DownloadEnd::Complete) {
        EXPECT_EQ(gHistoryCount, stored);
    }
}

// Runs each case: the logger with its history and no fault, the fault
// added, a whole download (ready(c) first, to route the link and add the
// link's own faults), then the checks; between cases the late answers
// still on their way go by. Each case's end goes to the output, one line
// a case, marked "ok" or "FAILED".
inline void RunLateAnswerGrid(emu::LoggerEmulator& logger, int channels, const std::vector<LateAnswerCase>& cases,
                              const std::function<void(const LateAnswerCase&)>& ready = {}) {
    const long stored = logger.RecordCount();
    const auto tickMs = std::chrono::duration_cast<std::chrono::milliseconds>(platform::TickLength()).count();
    // The checked build runs every third row of a table longer than four
    // (tests/support/UnderSanitizers.h): each row is a whole download at
    // the line's real rate, and the plain build runs them all.
    const size_t stride = cases.size() > 4 ? 3 : 1;
    for (size_t row = 0; row < cases.size(); ++row) {
        if (!SampledRow(row, stride)) continue;
        const LateAnswerCase& c = cases[row];
        const std::string name = (c.fault.empty() ? std::string("no fault") : c.fault) +
                                 (c.linkFault.empty() ? std::string() : " | link " + c.linkFault) + ", turnaround " +
                                 std::to_string(c.turnaround.count()) + " ms, at " + std::to_string(tickMs) +
                                 " ms a tick";
        SCOPED_TRACE(name);
        const int failedBefore = FailedParts();
        logger.ClearFaults();
        logger.SetTurnaround(c.turnaround);
        std::string error;
        if (!c.fault.empty()) {
            ASSERT_TRUE(logger.AddFaults(c.fault, &error)) << error;
        }
        if (!c.byAddress) {
            ASSERT_TRUE(logger.AddFaults("badack@08*", &error)) << error;
        }
        if (ready) ready(c);
        gHistoryCount = 0;
        HistoryDownload d(stored);
        ASSERT_TRUE(d.Begin());
        while (d.Step() == DownloadEnd::None) {
        }
        const FaultHits hits = CountFaultHits(logger);
        SCOPED_TRACE(std::to_string(d.TotalFailures()) + " failed exchanges for " + std::to_string(hits.lostRequests) +
                     " lost requests, " + std::to_string(hits.lostAcks) + " lost acknowledgements and " +
                     std::to_string(hits.lateAnswers) + " late answers; " + std::to_string(gHistoryCount) + " of " +
                     std::to_string(stored) + " records");
        ExpectLateOutcome(c, d, logger, channels, hits.lostRequests + hits.lostAcks, hits.All());
        const bool wrongComplete = d.End() == DownloadEnd::Complete &&
                                   (gHistoryCount != stored || !HistoryIsLoggerPrefix(logger, channels));
        std::printf("[ grid case ] %s: %s%s, %ld of %ld records, %d failed exchanges: %s\n", name.c_str(),
                    EndName(d.End()), wrongComplete ? " WRONG" : "", static_cast<long>(gHistoryCount), stored,
                    d.TotalFailures(), FailedParts() == failedBefore ? "ok" : "FAILED");
        std::fflush(stdout);
        logger.ClearFaults();
        logger.SetTurnaround(std::chrono::milliseconds(0));
        // The late answers of this case, and whatever is still on its way to
        // the logger (a request sent again, bytes the modem holds), go by
        // before the next case adds its fault: a request that reached the
        // logger after that would take the fault's turn.
        EXPECT_TRUE(WaitForQuietLink(logger)) << "the logger's link did not fall quiet after the case";
        WaitForInput(10, 0);
        MSComm1().port.DiscardInput();
    }
}

} // namespace testsupport
