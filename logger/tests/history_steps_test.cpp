// The history download state machine: its page rules on hand-made replies,
// and whole downloads against the logger emulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "emulators/lib/LoggerEmulator.h"
#include "logger/Comm.h"
#include "logger/History.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "platform/LocaleInfo.h"
#include "platform/Ticks.h"
#include "tests/support/EmulatedLoggerTest.h"

namespace history_steps_test {

namespace {

using namespace std::chrono_literals;

constexpr int kPort = 45;

// A page reply of n records of the given size; record j's first value is
// first + j, its timestamp minute first + j from 10 January 2024 12:00 (a
// running clock: no two records carry one time).
std::vector<uint8_t> Page(int n, const HistoryPageGeometry& g, int first = 0) {
    std::vector<uint8_t> reply(kHistoryPageBytes, 0xFF);
    reply[0] = static_cast<uint8_t>(n);
    for (int j = 0; j < n && 1 + (j + 1) * g.recordSize <= kHistoryPageBytes; ++j) {
        const size_t at = static_cast<size_t>(1 + j * g.recordSize);
        const auto m = static_cast<uint32_t>(first + j + 9 * 1440 + 12 * 60);
        const uint32_t w = ((288u + m / (1440 * 28)) << 22) | ((1 + m / 1440 % 28) << 17) | (m / 60 % 24 << 12) |
                           (m % 60 << 6);
        for (int b = 0; b < 4; ++b) reply[at + static_cast<size_t>(b)] = static_cast<uint8_t>(w >> (8 * b));
        for (int c = 0; c < g.channels; ++c) {
            const int v = (first + j + c) & 0xFFFF;
            reply[at + 4 + 2 * static_cast<size_t>(c)] = static_cast<uint8_t>(v & 0xFF);
            reply[at + 5 + 2 * static_cast<size_t>(c)] = static_cast<uint8_t>(v >> 8);
        }
    }
    return reply;
}

// The same page from a logger whose clock stopped: every record carries the
// time of the first.
std::vector<uint8_t> StoppedPage(int n, const HistoryPageGeometry& g, int first = 0) {
    std::vector<uint8_t> reply = Page(n, g, first);
    for (int j = 1; j < n; ++j)
        std::copy_n(reply.begin() + 1, 4, reply.begin() + 1 + j * g.recordSize);
    return reply;
}

uint8_t RequestCode(const HistoryDownload& d) { return d.NextRequest().at(1); }

// The rules read the time from a clock the tests set: no rule test waits.
platform::Clock::time_point gTestNow;
platform::Clock::time_point TestNow() { return gTestNow; }

class HistoryRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        gTestNow = platform::Clock::now();
        clock_.emplace(&TestNow);
        platform::InjectLocale(platform::LocaleFacts{9, "M/d/yyyy", false});
        NumAnalogChannels = 3; // 10-byte records, 24 to a page
        NumDigitalChannels = 0;
        gHistoryCount = 0;
    }
    void TearDown() override {
        clock_.reset();
        platform::InjectLocale(std::nullopt);
        platform::SetTickLength(platform::kRealTickLength);
    }
    std::optional<platform::SimulatedTime> clock_;
};

TEST(HistoryPageGeometryTest, RecordSizeAndRecordsPerPage) {
    const int perPage[] = {40, 30, 24, 20, 17, 15, 13, 12, 10, 10};
    for (int channels = 1; channels <= 10; ++channels) {
        const int analog = channels <= 8 ? channels : 8;
        const HistoryPageGeometry g = PageGeometry(analog, channels - analog);
        EXPECT_EQ(g.channels, channels);
        EXPECT_EQ(g.recordSize, 2 * channels + 4);
        EXPECT_EQ(g.recordsPerPage, perPage[channels - 1]) << channels << " channels";
    }
}

TEST_F(HistoryRulesTest, RequestsFirstUntilAPageArrivesThenNextAndRepeatAfterFailures) {
    HistoryDownload d(100);
    ASSERT_TRUE(d.Begin());
    const HistoryPageGeometry g = d.Geometry();
    EXPECT_EQ(d.NextRequest(), (std::vector<uint8_t>{0x0D, 0}));
    // A failed first request asks for the first page again: the logger may
    // never have seen it, so there is no page to repeat.
    EXPECT_EQ(d.Accept(false, {}), DownloadEnd::None);
    EXPECT_EQ(RequestCode(d), 0);
    std::vector<uint8_t> shortReply = Page(3, g);
    shortReply.resize(200);
    EXPECT_EQ(d.Accept(true, shortReply), DownloadEnd::None);
    EXPECT_EQ(d.ConsecutiveFailures(), 2);
    EXPECT_EQ(RequestCode(d), 0);
    EXPECT_EQ(d.Accept(true, Page(g.recordsPerPage, g)), DownloadEnd::None);
    EXPECT_EQ(RequestCode(d), 1);
    EXPECT_EQ(d.Accept(false, {}), DownloadEnd::None);
    EXPECT_EQ(RequestCode(d), 2);
    EXPECT_EQ(d.Accept(false, {}), DownloadEnd::None);
    EXPECT_EQ(RequestCode(d), 2);
    EXPECT_EQ(d.Accept(true, Page(g.recordsPerPage, g, g.recordsPerPage)), DownloadEnd::None);
    EXPECT_EQ(RequestCode(d), 1);
    EXPECT_EQ(d.TotalFailures(), 4);
    EXPECT_EQ(gHistoryCount, 2 * g.recordsPerPage);
}

TEST_F(HistoryRulesTest, APageThatRepeatsTheLastStoredPageIsNeverStoredAgain) {
    // The logger is at the page stored last or at the one after it, and
    // answers in order: a copy of the page stored last is a late answer
    // while answers to requests before the last x = 1 are owed (the page is
    // asked for again with x = 2), else the logger's repeat after an x = 1
    // it never saw (x = 1 goes again after the x = 2 that brought it),
    // unless its records carry one time and it is the answer to x = 1 in
    // that request's own exchange with nothing owed before it: then it is
    // the next page, equal byte for byte to the one before. A copy of a
    // running clock's page never is: after an x = 1, x = 2 asks for the
    // page the logger is at. A page stored before P is an answer sent again.
    const HistoryPageGeometry g = PageGeometry(3, 0); // 24 a page
    const std::vector<uint8_t> p0 = Page(24, g, 0), p1 = Page(24, g, 24), last = Page(5, g, 48);
    const std::vector<uint8_t> s0 = StoppedPage(24, g, 0);
    std::vector<uint8_t> p0Changed = p0; // one byte of its last record differs
    p0Changed.back() ^= 0x01;
    const std::vector<uint8_t> F;         // no answer: it is owed
    const std::vector<uint8_t> B{0xBA};   // a whole frame came, its page damaged
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> replies;
        std::vector<int> stored; // the first value of each page stored, in order
        int count;               // records stored
        DownloadEnd end;
        int next; // the next request's x while the download goes on
    };
    const Case cases[] = {
        {"lost request: the repeat is dropped", {p0, F, p0, p1, last}, {0, 24, 48}, 53, DownloadEnd::Complete, 0},
        {"lost answer: the repeat is the lost page", {p0, F, p1, last}, {0, 24, 48}, 53, DownloadEnd::Complete, 0},
        {"damaged page: the repeat is that page", {p0, B, p1, last}, {0, 24, 48}, 53, DownloadEnd::Complete, 0},
        {"lost request, then the repeat's answer lost", {p0, F, F, p0, p1}, {0, 24}, 48, DownloadEnd::None, 1},
        {"a late answer taken for x = 1", {F, p0, p0}, {0}, 24, DownloadEnd::None, 2},
        {"a late answer, then the next page", {F, p0, p0, p1}, {0, 24}, 48, DownloadEnd::None, 1},
        {"a late answer, then the logger's repeat", {F, p0, p0, p0}, {0}, 24, DownloadEnd::None, 1},
        {"two late answers", {F, F, p0, p0, p0, p1}, {0, 24}, 48, DownloadEnd::None, 1},
        {"nothing owed: x = 1 answered in its own exchange with an equal page, the clock stopped", {s0, s0},
         {0, 0}, 48, DownloadEnd::None, 1},
        {"nothing owed, the clock running: the copy is not stored, x = 2 asks where the logger is", {p0, p0}, {0}, 24, DownloadEnd::None, 2},
        {"the clock running: x = 2 brings P again, so the logger is at P", {p0, p0, p0}, {0}, 24,
         DownloadEnd::None, 1},
        {"the clock running: x = 2 brings the next page", {p0, p0, p1}, {0, 24}, 48, DownloadEnd::None, 1},
        {"six equal pages in a row, the clock stopped, then the last", {s0, s0, s0, s0, s0, s0, last},
         {0, 0, 0, 0, 0, 0, 48}, 149, DownloadEnd::Complete, 0},
        {"a page that differs in one byte is stored", {p0, F, p0Changed}, {0, 0}, 48, DownloadEnd::None, 1},
        {"a page stored before the last one is an answer sent again", {p0, p1, F, p0}, {0, 24}, 48,
         DownloadEnd::None, 2},
        {"a page stored before the last one, the counts even", {p0, p1, p0}, {0, 24}, 48, DownloadEnd::None,
         2},
        {"the end after a dropped repeat", {p0, F, p0, Page(0, g)}, {0}, 24, DownloadEnd::Complete, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gHistoryCount = 0;
        HistoryDownload d(0);
        ASSERT_TRUE(d.Begin());
        DownloadEnd end = DownloadEnd::None;
        for (const auto& reply : c.replies) {
            // As Step makes an exchange: the request, its answer's frame, the page.
            end = d.Accept(!reply.empty(), reply);
        }
        EXPECT_EQ(end, c.end);
        ASSERT_EQ(gHistoryCount, c.count);
        for (int k = 0; k < gHistoryCount; ++k)
            ASSERT_EQ(gHistory[static_cast<size_t>(k)].Value[0], c.stored[static_cast<size_t>(k / 24)] + k % 24)
                << "record " << k;
        if (end == DownloadEnd::None) {
            EXPECT_EQ(RequestCode(d), c.next);
        }
    }
}

TEST_F(HistoryRulesTest, ALoggerThatNeverMovesOnEndsTheDownload) {
    // Every x = 1 goes unanswered and its repeat brings the page stored: the
    // exchanges without a new page count as failures in a row.
    HistoryDownload d(1000);
    ASSERT_TRUE(d.Begin());
    const std::vector<uint8_t> p0 = Page(24, d.Geometry());
    ASSERT_EQ(d.Accept(true, p0), DownloadEnd::None);
    DownloadEnd end = DownloadEnd::None;
    int exchanges = 0;
    while (end == DownloadEnd::None && exchanges < 1000) {
        end = RequestCode(d) == 1 ? d.Accept(false, {}) : d.Accept(true, p0);
        ++exchanges;
    }
    EXPECT_EQ(end, DownloadEnd::Error);
    EXPECT_EQ(exchanges, 101);
    // Every one of them is a failure the window counts, the x = 1 sent again
    // as much as the x = 2 that failed.
    EXPECT_EQ(d.TotalFailures(), 101);
    EXPECT_EQ(gHistoryCount, 24);
}

// One exchange as the line shows it: whole frames that come before the
// request goes, after it and before its page, the page (empty: none came
// whole), and the frames that come while the download waits for the answers
// still owed; `wait`: how long the line was quiet before the request.
struct LineExchange {
    int early = 0;
    int before = 0;
    std::vector<uint8_t> page;
    int after = 0;
    std::chrono::milliseconds wait{100};
};

DownloadEnd RunExchanges(HistoryDownload& d, const std::vector<LineExchange>& exchanges) {
    DownloadEnd end = DownloadEnd::None;
    for (const LineExchange& e : exchanges) {
        if (end != DownloadEnd::None) break;
        gTestNow += e.wait;
        for (int k = 0; k < e.early; ++k) d.FrameSeen();
        d.RequestSent();
        for (int k = 0; k < e.before; ++k) d.FrameSeen();
        if (!e.page.empty()) d.FrameSeen();
        end = d.Take(e.page);
        for (int k = 0; k < e.after; ++k) d.FrameSeen();
        end = d.Decide();
    }
    return end;
}

TEST_F(HistoryRulesTest, ACopyOfThePageStoredLastIsStoredOnlyWhenEveryRequestHadExactlyItsAnswer) {
    // The logger is at the page stored last (P) or the one after it, and
    // answers every request it hears, in order. A copy of P whose frame
    // stands at or after the last x = 1 is the next page, equal to P, only
    // when as many frames came as requests went: while an answer is missing
    // a lost request cannot be told from a late answer, and while frames
    // outnumber requests an answer came twice. Then that x = 1 is taken as
    // unheard (x = 1 again). A surplus frame after a copy was stored ends
    // the download with the error. The pages are a stopped clock's, where
    // alone the counts decide.
    const HistoryPageGeometry g = PageGeometry(3, 0); // 24 a page
    const std::vector<uint8_t> p0 = StoppedPage(24, g, 0), p1 = Page(24, g, 24), last = Page(5, g, 48);
    const LineExchange start{0, 0, p0}, failed{}, lostAck{0, 1, {}};
    const LineExchange pastBound{0, 0, {}, 0, 16s};
    struct Case {
        const char* name;
        std::vector<LineExchange> exchanges;
        std::vector<int> stored; // the first value of each page stored, in order
        DownloadEnd end;
        int next;     // the next request's x while the download goes on
        int failures; // as the window counts them
    };
    const Case cases[] = {
        {"a lost request: the copy is the logger's repeat", {start, failed, {0, 0, p0}}, {0}, DownloadEnd::None, 1, 2},
        {"a lost request, then the x = 1 sent again", {start, failed, {0, 0, p0}, {0, 0, p1}, {0, 0, last}},
         {0, 24, 48}, DownloadEnd::Complete, 0, 2},
        {"a late answer, then the answer of the repeat: an equal page", {start, failed, {0, 0, p0, 1}}, {0, 0},
         DownloadEnd::None, 1, 1},
        {"three late answers, each then answered", {start, failed, failed, failed, {0, 0, p0, 3}}, {0, 0},
         DownloadEnd::None, 1, 3},
        {"three requests owed, one answer short, a frame after the copy: it answered an earlier request, x = 2",
         {start, failed, failed, {0, 0, p0, 1}}, {0}, DownloadEnd::None, 2, 3},
        {"a lost acknowledgement or a bad check: its frame answered x = 1", {start, lostAck, {0, 0, p0}}, {0, 0},
         DownloadEnd::None, 1, 1},
        {"the frame of a later request is no answer of x = 1", {start, failed, {0, 1, {}}, {0, 0, p0}}, {0},
         DownloadEnd::None, 1, 3},
        {"a copy answering a request before the last x = 1 is late", {{0, 0, {}}, {0, 0, p0}, {0, 0, p0}}, {0},
         DownloadEnd::None, 2, 2},
        {"a late copy stays late when every answer then comes", {{0, 0, {}}, {0, 0, p0}, {0, 0, p0, 1}}, {0},
         DownloadEnd::None, 2, 2},
        {"an answer owed past the bound: its copy stored once every answer came", {start, failed, {0, 0, p0, 1, 16s}},
         {0, 0}, DownloadEnd::None, 1, 1},
        {"an answer missing for good keeps every copy of P out; an x = 2 answered with P places the logger",
         {start, failed, pastBound, {0, 0, p0}, {0, 0, p0}, {0, 0, p0}}, {0}, DownloadEnd::None, 1, 5},
        {"a lost request: the x = 2's copy places the logger, the x = 1's copy is the next page",
         {start, failed, {0, 0, p0}, {0, 0, p0}, {0, 0, p1}, {0, 0, last}}, {0, 0, 24, 48}, DownloadEnd::Complete,
         0, 2},
        {"the answer of an x = 1 taken as unheard comes after all: it takes its place, no surplus",
         {start, failed, {0, 0, p0}, {1, 0, p0}, {0, 0, p1}, {0, 0, last}}, {0, 0, 24, 48}, DownloadEnd::Complete, 0,
         2},
        {"the missing answers come: a copy of P stored again", {start, failed, pastBound, {0, 0, p0}, {2, 0, p0}},
         {0, 0}, DownloadEnd::None, 1, 3},
        {"a running clock's P after an x = 2, then the answers owed: it answered an earlier request, x = 2",
         {{0, 0, Page(24, g, 0)}, failed, failed, {0, 0, Page(24, g, 0), 2}}, {0}, DownloadEnd::None, 2, 3},
        {"a running clock's P after an x = 2, the answers owed not come: the logger is at P, x = 1",
         {{0, 0, Page(24, g, 0)}, failed, failed, {0, 0, Page(24, g, 0)}}, {0}, DownloadEnd::None, 1, 3},
        {"an answer no request was owed: frames outnumber requests, the copy is kept out", {start, {1, 0, p0}}, {0},
         DownloadEnd::None, 1, 1},
        {"frames outnumber requests: a page that is not P is stored", {start, {1, 0, p1}, {0, 0, last}},
         {0, 24, 48}, DownloadEnd::Complete, 0, 0},
        {"an answer sent twice, then a lost request evens the counts: the copy is kept out",
         {start, {1, 0, p1}, failed, {0, 0, p1}}, {0, 24}, DownloadEnd::None, 1, 2},
        {"a surplus frame after a copy of P was stored: the error", {start, {0, 0, p0}, {1, 0, last}}, {0, 0},
         DownloadEnd::Error, 0, 0},
        {"a surplus frame while the copy's answers are waited for: the error", {start, {0, 0, p0}, {0, 0, p1, 1}},
         {0, 0, 24}, DownloadEnd::Error, 0, 0},
        {"a frame before the download's first request answered an earlier one: no surplus", {{1, 0, p0}, {0, 0, p0}},
         {0, 0}, DownloadEnd::None, 1, 0},
        {"a page stored before P, sent again with its acknowledgement, is no answer", {start, {0, 0, p1}, {0, 1, p0}},
         {0, 24}, DownloadEnd::None, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gHistoryCount = 0;
        HistoryDownload d(0);
        ASSERT_TRUE(d.Begin());
        const DownloadEnd end = RunExchanges(d, c.exchanges);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(d.TotalFailures(), c.failures);
        ASSERT_EQ(gHistoryCount, static_cast<int>(c.stored.size() * 24 - (c.stored.back() == 48 ? 19 : 0)));
        for (int k = 0; k < gHistoryCount; ++k)
            ASSERT_EQ(gHistory[static_cast<size_t>(k)].Value[0], c.stored[static_cast<size_t>(k / 24)] + k % 24)
                << "record " << k;
        if (end == DownloadEnd::None) {
            EXPECT_EQ(RequestCode(d), c.next);
        }
    }
}

TEST(ClassifyReplyTest, TheHeadersTable) {
    // The facts: page, P, a page before P, one time, reaches the last x = 1,
    // the last request an x = 1, even counts, a clean x = 2 (and, set apart,
    // the lone answer of an x = 2 sent beside an answer owed).
    struct Row {
        const char* name;
        ReplyFacts facts;
        ReplyAction action;
    };
    const auto facts = [](bool samePage, bool earlierPage, bool oneTime, bool reachesNext, bool lastWasNext,
                          bool even, bool cleanRepeat) {
        return ReplyFacts{true, samePage, earlierPage, oneTime, reachesNext, lastWasNext, even, cleanRepeat};
    };
    // The one answer of an x = 2 sent beside an answer owed, nothing after it.
    const auto lone = [](ReplyFacts f) {
        f.loneRepeat = true;
        return f;
    };
    const Row rows[] = {
        {"no page", ReplyFacts{}, ReplyAction::Failure},
        {"equal to no page stored", facts(false, false, false, false, false, false, false), ReplyAction::Store},
        {"a stopped page equal to none, counts uneven", facts(false, false, true, false, true, false, false),
         ReplyAction::Store},
        {"running, a page before P: sent again", facts(false, true, false, true, true, true, false),
         ReplyAction::AskAgain},
        // A running clock set back while the readings held still repeats earlier pages byte for byte.
        {"running, a page before P from a clean x = 2: the logger is at it",
         facts(false, true, false, true, false, true, true), ReplyAction::Store},
        {"running, a page before P from a clean x = 2 placed before the last x = 1",
         facts(false, true, false, false, false, true, true), ReplyAction::AskAgain},
        {"a copy of P placed before the last x = 1", facts(true, false, true, false, true, true, false),
         ReplyAction::AskAgain},
        {"a stopped copy of a page before P placed before the last x = 1",
         facts(false, true, true, false, true, true, false), ReplyAction::AskAgain},
        {"running, P after an x = 1", facts(true, false, false, true, true, true, false), ReplyAction::AskAgain},
        {"running, P after an x = 2: the logger is at P", facts(true, false, false, true, false, true, true),
         ReplyAction::AskNext},
        {"stopped, P, counts even", facts(true, false, true, true, true, true, false), ReplyAction::Store},
        {"stopped, a page before P (A, B, A), counts even", facts(false, true, true, true, true, true, false),
         ReplyAction::Store},
        {"stopped, P from a clean x = 2: the logger is at P", facts(true, false, true, true, false, false, true),
         ReplyAction::AskNext},
        {"stopped, a page before P from a clean x = 2: the logger is at it",
         facts(false, true, true, true, false, false, true), ReplyAction::Store},
        {"stopped, P, an answer owed: the x = 1 taken as unheard", facts(true, false, true, true, true, false, false),
         ReplyAction::AskNext},
        {"stopped, a page before P, an answer owed: x = 2 for a clean answer",
         facts(false, true, true, true, true, false, false), ReplyAction::AskAgain},
        {"stopped, a page before P alone after an x = 2, an answer owed: the logger is not at P",
         lone(facts(false, true, true, true, false, false, false)), ReplyAction::Store},
        {"stopped, P alone after an x = 2, an answer owed: the x = 1 taken as unheard",
         lone(facts(true, false, true, true, false, false, false)), ReplyAction::AskNext},
        {"running, a page before P alone after an x = 2: sent again",
         lone(facts(false, true, false, true, false, false, false)), ReplyAction::AskAgain},
        {"stopped, a page before P alone after an x = 2 but placed before the last x = 1",
         lone(facts(false, true, true, false, false, false, false)), ReplyAction::AskAgain},
    };
    for (const Row& r : rows) EXPECT_EQ(ClassifyReply(r.facts), r.action) << r.name;
}

TEST_F(HistoryRulesTest, TheLoggersCountAfterTheLastPageHasTheLastWord) {
    // Two pages and a short last one (53 records), the middle one a stopped
    // clock's copy of the first or a page of its own; then the logger's count
    // read after the last page, or none.
    const HistoryPageGeometry g = PageGeometry(3, 0); // 24 a page
    struct Case {
        const char* name;
        bool copy;
        std::optional<long> count;
        DownloadEnd end;
        DownloadCause cause;
    };
    const Case cases[] = {
        {"the logger's count", false, 53, DownloadEnd::Complete, DownloadCause::None},
        // A memory that has not wrapped only grows, by records appended: those logged before the last
        // page was read came with it, so more in the logger means a page missed or records logged since,
        // which nothing tells apart.
        {"a logger that went on recording", true, 60, DownloadEnd::Short, DownloadCause::FewerThanTheLogger},
        {"more in the logger, no copy stored", false, 54, DownloadEnd::Short, DownloadCause::FewerThanTheLogger},
        {"fewer records in the logger: a page came twice", true, 29, DownloadEnd::Error,
         DownloadCause::MoreThanTheLogger},
        {"fewer records in the logger, no copy stored", false, 52, DownloadEnd::Error,
         DownloadCause::MoreThanTheLogger},
        {"no count after a copy was stored", true, std::nullopt, DownloadEnd::Short, DownloadCause::Unverified},
        {"no count, no copy stored: a running clock's pages are never stored twice", false, std::nullopt,
         DownloadEnd::Complete, DownloadCause::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gHistoryCount = 0;
        HistoryDownload d(29);
        ASSERT_TRUE(d.Begin());
        const std::vector<uint8_t> first = StoppedPage(24, g, 0);
        EXPECT_EQ(d.Accept(true, first), DownloadEnd::None);
        EXPECT_EQ(d.Accept(true, c.copy ? first : Page(24, g, 24)), DownloadEnd::None);
        EXPECT_EQ(d.Accept(true, Page(5, g, 48)), DownloadEnd::Complete);
        EXPECT_EQ(d.Verify(c.count), c.end);
        EXPECT_EQ(d.Cause(), c.cause);
        EXPECT_EQ(d.Tag(), c.end == DownloadEnd::Short ? DownloadTag::Cancel : DownloadTag::Running);
        EXPECT_EQ(gHistoryCount, 53);
    }
}

TEST_F(HistoryRulesTest, AMemoryThatWrapsCountsWhatItHolds) {
    // A whole memory of history pages (4088 of 24 records, the last with
    // 21), then the logger's count read after the last page. With "Wrap
    // records at end of storage" set and that count within a page of what
    // the pages hold, the memory may have wrapped during the download: it
    // counts what it holds now, and the download, begun at the page that
    // was oldest then, may hold more. That is no error; fewer than the
    // count is. Without the flag, or far from full, more is the error.
    const HistoryPageGeometry g = PageGeometry(3, 0);
    ASSERT_EQ(g.Capacity(), 98112);
    const long held = g.Capacity() - 3;
    struct Case {
        const char* name;
        uint8_t wrap;
        long count;
        DownloadEnd end;
        DownloadCause cause;
    };
    const Case cases[] = {
        {"wrapped during the download: its oldest page erased", 1, g.Capacity() - 24 + 2, DownloadEnd::Complete,
         DownloadCause::None},
        {"wrapped, a record more than came", 1, held + 1, DownloadEnd::Short, DownloadCause::FewerThanTheLogger},
        {"the same count without the flag: a page came twice", 0, g.Capacity() - 24 + 2, DownloadEnd::Error,
         DownloadCause::MoreThanTheLogger},
        {"the flag set, the count far from full: a page came twice", 1, held - 24, DownloadEnd::Error,
         DownloadCause::MoreThanTheLogger},
        {"the logger's count", 0, held, DownloadEnd::Complete, DownloadCause::None},
    };
    const uint8_t wrapBefore = DataWrapAroundFlag;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataWrapAroundFlag = c.wrap;
        gHistoryCount = 0;
        HistoryDownload d(held - 30);
        ASSERT_TRUE(d.Begin());
        for (int k = 0; k < HistoryPageGeometry::kHistoryMemoryPages - 1; ++k)
            ASSERT_EQ(d.Accept(true, Page(24, g, 24 * k)), DownloadEnd::None) << k;
        ASSERT_EQ(d.Accept(true, Page(21, g, 24 * 4087)), DownloadEnd::Complete);
        ASSERT_EQ(gHistoryCount, held);
        EXPECT_EQ(d.Verify(c.count), c.end);
        EXPECT_EQ(d.Cause(), c.cause);
    }
    DataWrapAroundFlag = wrapBefore;
}

TEST_F(HistoryRulesTest, AReplyOfAnotherLengthIsAFailedExchange) {
    HistoryDownload d(100);
    ASSERT_TRUE(d.Begin());
    std::vector<uint8_t> longer = Page(1, d.Geometry());
    longer.push_back(0);
    EXPECT_EQ(d.Accept(true, longer), DownloadEnd::None);
    EXPECT_EQ(d.Accept(true, std::span<const uint8_t>(longer).first(240)), DownloadEnd::None);
    EXPECT_EQ(d.TotalFailures(), 2);
    EXPECT_EQ(gHistoryCount, 0);
}

TEST_F(HistoryRulesTest, PagesDecodeIntoTheBufferInOrder) {
    NumAnalogChannels = 8;
    NumDigitalChannels = 1; // 9 channels: 22-byte records, 10 to a page
    HistoryDownload d(25);
    ASSERT_TRUE(d.Begin());
    const HistoryPageGeometry g = d.Geometry();
    ASSERT_EQ(g.recordsPerPage, 10);
    // A full page of 10 is not the last page.
    EXPECT_EQ(d.Accept(true, Page(10, g, 0)), DownloadEnd::None);
    EXPECT_EQ(d.Accept(true, Page(10, g, 10)), DownloadEnd::None);
    EXPECT_EQ(d.Accept(true, Page(5, g, 20)), DownloadEnd::Complete);
    ASSERT_EQ(gHistoryCount, 25);
    for (int k = 0; k < 25; ++k) {
        const DataPoint& r = gHistory[static_cast<size_t>(k)];
        EXPECT_EQ(r.TimeText, "1/10/24 12:" + std::string(k < 10 ? "0" : "") + std::to_string(k) + ":00");
        for (int c = 0; c < 9; ++c) EXPECT_EQ(r.Value[static_cast<size_t>(c)], k + c) << k << "/" << c;
    }
}

TEST_F(HistoryRulesTest, EndsOfTheDownload) {
    struct Case {
        const char* name;
        long status;            // the status record count
        std::vector<int> pages; // record counts of the successive replies
        DownloadEnd end;
        int stored;
        DownloadTag tag;
    };
    const HistoryPageGeometry g = PageGeometry(3, 0); // 24 a page
    const Case cases[] = {
        {"empty history", 0, {0}, DownloadEnd::Complete, 0, DownloadTag::Running},
        {"short last page", 55, {24, 24, 7}, DownloadEnd::Complete, 55, DownloadTag::Running},
        {"ends on a page boundary", 48, {24, 24, 0}, DownloadEnd::Complete, 48, DownloadTag::Running},
        {"more records than the status", 40, {24, 24, 7}, DownloadEnd::Complete, 55, DownloadTag::Running},
        // Fewer records than the status: the error message, and what came is shown.
        {"an empty page before the status count", 55, {24, 0}, DownloadEnd::Short, 24, DownloadTag::Cancel},
        {"a short page before the status count", 55, {24, 7}, DownloadEnd::Short, 31, DownloadTag::Cancel},
        {"an empty history with records in the status", 3000, {0}, DownloadEnd::Short, 0, DownloadTag::Cancel},
        {"count above the capacity", 1000, {24, 25}, DownloadEnd::Error, 24, DownloadTag::Running},
        {"count 255", 1000, {255}, DownloadEnd::Error, 0, DownloadTag::Running},
    };
    for (const Case& c : cases) {
        HistoryDownload d(c.status);
        ASSERT_TRUE(d.Begin());
        DownloadEnd end = DownloadEnd::None;
        int first = 0;
        for (int n : c.pages) {
            end = d.Accept(true, Page(n, g, first));
            first += n;
        }
        EXPECT_EQ(end, c.end) << c.name;
        EXPECT_EQ(gHistoryCount, c.stored) << c.name;
        EXPECT_EQ(d.Tag(), c.tag) << c.name;
    }
}

TEST_F(HistoryRulesTest, TheHundredAndFirstFailureInARowEndsTheDownload) {
    HistoryDownload d(1000);
    ASSERT_TRUE(d.Begin());
    const HistoryPageGeometry g = d.Geometry();
    ASSERT_EQ(d.Accept(true, Page(24, g)), DownloadEnd::None);
    // 100 failures in a row are tolerated; the count of all failures goes on.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(d.Accept(false, {}), DownloadEnd::None) << i;
    ASSERT_EQ(d.Accept(true, Page(24, g, 24)), DownloadEnd::None);
    EXPECT_EQ(d.ConsecutiveFailures(), 0);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(d.Accept(false, {}), DownloadEnd::None) << i;
    EXPECT_EQ(d.TotalFailures(), 200);
    EXPECT_EQ(d.Accept(false, {}), DownloadEnd::Error);
    EXPECT_EQ(d.TotalFailures(), 201);
    EXPECT_EQ(gHistoryCount, 48);
    EXPECT_EQ(d.Tag(), DownloadTag::Running); // an error end leaves the tag
}

TEST_F(HistoryRulesTest, TheProgressMaximumGrowsWithMoreRecordsThanReported) {
    HistoryDownload d(30);
    ASSERT_TRUE(d.Begin());
    EXPECT_EQ(d.ProgressMax(), 30);
    d.Accept(true, Page(24, d.Geometry()));
    EXPECT_EQ(d.ProgressMax(), 30);
    d.Accept(true, Page(24, d.Geometry(), 24));
    EXPECT_EQ(d.ProgressMax(), 48);
}

TEST_F(HistoryRulesTest, TheBufferFillsToItsCapacityInTheMiddleOfAPage) {
    HistoryDownload d(250000);
    ASSERT_TRUE(d.Begin());
    const HistoryPageGeometry g = d.Geometry(); // 24 a page: 200000 is inside page 8334
    int pages = 0;
    DownloadEnd end = DownloadEnd::None;
    while (end == DownloadEnd::None && pages < 9000) {
        end = d.Accept(true, Page(24, g, pages * 24));
        ++pages;
    }
    EXPECT_EQ(end, DownloadEnd::BufferFull);
    EXPECT_EQ(pages, 8334);
    EXPECT_EQ(gHistoryCount, kHistoryCapacity);
    EXPECT_EQ(d.Tag(), DownloadTag::Cancel); // the caller shows what arrived
    EXPECT_EQ(gHistory[kHistoryCapacity - 1].Value[0], (kHistoryCapacity - 1) & 0xFFFF);
}

TEST_F(HistoryRulesTest, StopCloseAndOkay) {
    const HistoryPageGeometry g = PageGeometry(3, 0);
    {
        // Stop between pages: the records so far stay.
        HistoryDownload d(100);
        ASSERT_TRUE(d.Begin());
        d.Accept(true, Page(24, g));
        d.Stop();
        EXPECT_EQ(d.Continue(), DownloadEnd::Stopped);
        EXPECT_EQ(d.Tag(), DownloadTag::Cancel);
        EXPECT_EQ(gHistoryCount, 24);
    }
    {
        // Stop while the last page comes: the download completes, the tag
        // says Cancel.
        HistoryDownload d(5);
        ASSERT_TRUE(d.Begin());
        d.Stop();
        EXPECT_EQ(d.Accept(true, Page(5, g)), DownloadEnd::Complete);
        EXPECT_EQ(d.Continue(), DownloadEnd::Complete);
        EXPECT_EQ(d.Tag(), DownloadTag::Cancel);
    }
    {
        // Stop, then the exchange takes the error end: the tag stays Cancel.
        HistoryDownload d(100);
        ASSERT_TRUE(d.Begin());
        d.Accept(true, Page(24, g));
        d.Stop();
        EXPECT_EQ(d.Accept(true, Page(30, g)), DownloadEnd::Error);
        EXPECT_EQ(d.Tag(), DownloadTag::Cancel);
    }
    {
        // The close box is Stop while running...
        HistoryDownload d(100);
        ASSERT_TRUE(d.Begin());
        d.Close();
        EXPECT_EQ(d.Tag(), DownloadTag::Cancel);
    }
    {
        // ... and Okay after completion; Okay does nothing before it.
        HistoryDownload d(0);
        ASSERT_TRUE(d.Begin());
        d.Acknowledge();
        EXPECT_EQ(d.Tag(), DownloadTag::Running);
        EXPECT_EQ(d.Accept(true, Page(0, g)), DownloadEnd::Complete);
        d.Close();
        EXPECT_EQ(d.Tag(), DownloadTag::Okay);
    }
}

TEST_F(HistoryRulesTest, ASecondActivationDoesNotRestart) {
    HistoryDownload d(100);
    ASSERT_TRUE(d.Begin());
    d.Accept(true, Page(24, d.Geometry()));
    EXPECT_FALSE(d.Begin());
    EXPECT_EQ(gHistoryCount, 24);
    EXPECT_EQ(RunHistoryDownload(d), DownloadEnd::None);
    EXPECT_EQ(gHistoryCount, 24);
}

TEST(HistoryTagTest, Texts) {
    EXPECT_STREQ(DownloadTagText(DownloadTag::Starting), "Starting");
    EXPECT_STREQ(DownloadTagText(DownloadTag::Running), "Running");
    EXPECT_STREQ(DownloadTagText(DownloadTag::Cancel), "Cancel");
    EXPECT_STREQ(DownloadTagText(DownloadTag::Okay), "Okay");
}

// ---- Against the logger emulator ----

class HistoryEmulatorTest : public testsupport::EmulatedLoggerTest {
protected:
    static void SetUpTestSuite() { platform::SetTickLength(5ms); }
    static void TearDownTestSuite() { platform::SetTickLength(platform::kRealTickLength); }

    // The logger with these channels and records, connected on COM`kPort`
    // with the faults given, its counters zero.
    void Connect(int analog, int pulse, long records, const std::string& faults = "") {
        emu::LoggerOptions options;
        options.analog = analog;
        options.pulse = pulse;
        options.records = records;
        StartLogger(options);
        if (HasFatalFailure()) return;
        ConnectLogger(kPort, faults);
        if (HasFatalFailure()) return;
        ASSERT_EQ(NumAnalogChannels, analog);
        ASSERT_EQ(NumDigitalChannels, pulse);
        logger_->ResetCounters();
    }

    DownloadEnd Download(HistoryDownload& d) {
        if (!d.Begin()) return DownloadEnd::None;
        DownloadEnd end = DownloadEnd::None;
        while ((end = d.Step()) == DownloadEnd::None) {
        }
        return end;
    }

    // The second bytes of the page requests the logger saw.
    std::vector<int> PageRequests() const {
        std::vector<int> x;
        for (const auto& p : logger_->Requests())
            if (p.size() == 2 && p[0] == 0x0D) x.push_back(p[1]);
        return x;
    }

    // gHistory[0..count) holds the logger's records first..first+count.
    void ExpectRecords(long first, long count) {
        ASSERT_GE(gHistoryCount, count);
        for (long k = 0; k < count; ++k) {
            const std::vector<uint8_t> bytes = logger_->Record(first + k);
            DataPoint expected;
            ASSERT_TRUE(DecodeRecord(bytes, 0, NumAnalogChannels + NumDigitalChannels, expected));
            const DataPoint& got = gHistory[static_cast<size_t>(k)];
            ASSERT_EQ(got.TimeText, expected.TimeText) << "record " << k;
            for (int c = 0; c < NumAnalogChannels + NumDigitalChannels; ++c)
                ASSERT_EQ(got.Value[static_cast<size_t>(c)], expected.Value[static_cast<size_t>(c)]) << "record " << k;
        }
    }
};

TEST_F(HistoryEmulatorTest, WholeHistoriesArriveInOrder) {
    struct Case {
        int analog, pulse;
        long records;
        int pages; // page requests
    };
    const Case cases[] = {
        {1, 0, 1000, 25 + 1},   // 40 a page: 25 full pages, then an empty one
        {3, 1, 1010, 51},       // 20 a page: 50 full pages and 10 records
        {8, 2, 1000, 100 + 1},  // 10 a page
        {3, 1, 240, 12 + 1},    // ends exactly on a page boundary
        {3, 1, 0, 1},           // an empty history
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.analog) + "+" + std::to_string(c.pulse) + " channels, " +
                     std::to_string(c.records) + " records");
        Connect(c.analog, c.pulse, c.records);
        HistoryDownload d(gRecordCount);
        EXPECT_EQ(Download(d), DownloadEnd::Complete);
        EXPECT_EQ(gHistoryCount, c.records);
        EXPECT_EQ(d.TotalFailures(), 0);
        std::vector<int> expected(static_cast<size_t>(c.pages), 1);
        expected[0] = 0;
        EXPECT_EQ(PageRequests(), expected);
        ExpectRecords(0, c.records);
        TearDown();
        SetUp();
    }
}

TEST_F(HistoryEmulatorTest, FailedPagesAreRepeatedWithoutLossOrDuplicates) {
    // Damaged replies: a bad CRC on the third page request, no end byte on
    // the fifth and sixth, a wrong length on the ninth.
    Connect(3, 1, 500, "badcrc@0D#3,noend@0D#5*2,wronglen@0D#9");
    HistoryDownload d(gRecordCount);
    int failuresSeen = 0;
    d.SetHooks({nullptr, [&] { ++failuresSeen; }, nullptr});
    EXPECT_EQ(Download(d), DownloadEnd::Complete);
    EXPECT_EQ(d.TotalFailures(), 4);
    EXPECT_EQ(failuresSeen, 4);
    // 20 records a page: 25 full pages, then an empty one.
    std::vector<int> expected{0, 1, 1, 2, 1, 2, 2, 1, 1, 2};
    expected.insert(expected.end(), 20, 1);
    EXPECT_EQ(PageRequests(), expected);
    ExpectRecords(0, 500);
    EXPECT_EQ(gHistoryCount, 500);
}

TEST_F(HistoryEmulatorTest, ALostRequestAcknowledgementOrReplyGivesEveryRecordOnce) {
    // 1000 records, 20 a page. Whether the logger never saw a request (it
    // then repeats the page stored already) or sent its page and the
    // acknowledgement or the page was lost (it then repeats the lost page),
    // every record arrives once and in order.
    struct Case {
        const char* fault;
        int failures; // injected; a slow machine may add time-outs
    };
    const Case cases[] = {
        {"noack@0D#3", 1},                       // the request is lost
        {"badack@0D#3", 1},                      // refused with a wrong byte, not carried out
        {"lostack@0D#3", 1},                     // carried out and answered, the acknowledgement lost
        {"badcrc@0D#3", 1},                      // the page damaged on its way
        {"noend@0D#40", 1},                      // the page cut short
        {"noack@0D#3,badcrc@0D#4", 2},           // the request lost, then the repeat damaged
        {"lostack@0D#3,noack@0D#4", 2},          // the acknowledgement lost, then the repeat lost
        {"noack@0D#10*3", 3},                    // three requests in a row lost
        {"noack@0D#51", 1},                      // the request after the last full page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        Connect(3, 1, 1000, c.fault);
        // A reply that is merely slow must not count as lost: a page that
        // came after its wait would be taken for the reply to the next
        // request. Only the injected faults fail.
        gCommTimeout = 100;
        HistoryDownload d(gRecordCount);
        EXPECT_EQ(Download(d), DownloadEnd::Complete);
        EXPECT_GE(d.TotalFailures(), c.failures);
        const std::vector<int> x = PageRequests();
        EXPECT_NE(std::find(x.begin(), x.end(), 2), x.end());
        ASSERT_EQ(gHistoryCount, 1000);
        ExpectRecords(0, 1000);
        TearDown();
        SetUp();
    }
}

TEST_F(HistoryEmulatorTest, AFailedFirstRequestAsksForTheFirstPageAgain) {
    // Whether the logger never saw the request, answered it with a damaged
    // page or carried it out with its acknowledgement lost, asking for the
    // first page again gives every record once.
    for (const char* fault : {"noack@0D#1", "badcrc@0D#1", "lostack@0D#1", "noend@0D#1*2"}) {
        SCOPED_TRACE(fault);
        Connect(3, 1, 100, fault);
        HistoryDownload d(gRecordCount);
        EXPECT_EQ(Download(d), DownloadEnd::Complete);
        std::vector<int> expected(std::string(fault).find("*2") != std::string::npos ? 3 : 2, 0);
        expected.insert(expected.end(), 5, 1); // 20 a page: pages 1..4, then an empty one
        EXPECT_EQ(PageRequests(), expected);
        EXPECT_EQ(gHistoryCount, 100);
        ExpectRecords(0, 100);
        TearDown();
        SetUp();
    }
}

TEST_F(HistoryEmulatorTest, AHundredAndOneFailuresInARowEndTheDownload) {
    platform::SetTickLength(1ms);
    Connect(3, 1, 200, "noack@0D#3*");
    HistoryDownload d(gRecordCount);
    EXPECT_EQ(Download(d), DownloadEnd::Error);
    EXPECT_EQ(d.TotalFailures(), 101);
    EXPECT_EQ(gHistoryCount, 40); // the two pages before stay
    EXPECT_EQ(d.Tag(), DownloadTag::Running);
    EXPECT_EQ(PageRequests().size(), 2u + 101u);
    platform::SetTickLength(5ms);
}

TEST_F(HistoryEmulatorTest, StopInTheMiddleKeepsTheRecords) {
    Connect(8, 2, 1000);
    HistoryDownload d(gRecordCount);
    int pages = 0;
    d.SetHooks({[&] {
                    if (++pages == 7) d.Stop();
                },
                nullptr, nullptr});
    EXPECT_EQ(Download(d), DownloadEnd::Stopped);
    EXPECT_EQ(d.Tag(), DownloadTag::Cancel);
    EXPECT_EQ(gHistoryCount, 70);
    EXPECT_EQ(PageRequests().size(), 7u);
    ExpectRecords(0, 70);
}

TEST_F(HistoryEmulatorTest, MoreRecordsThanTheBufferHoldsEndWhenItIsFull) {
    // No logger memory holds 200000 records, but a logger that kept sending
    // would fill the buffer: here the emulator's history is sent over and
    // over, by asking it for its first page again each time it has sent
    // its last full one (3 channels: 24 records a page, so the buffer fills
    // in the middle of a page). Each time its records are moved a year on,
    // as a logger that kept recording would have them: a page that came
    // before is never the next one.
    constexpr long kRecords = 24 * 2500;
    Connect(3, 0, kRecords);
    HistoryDownload d(gRecordCount);
    int emulatorPage = -1; // the emulator's page that has just come
    int rewinds = 0;
    const auto moveOn = [&] {
        for (int p = 0; p < 2500; ++p) {
            std::vector<uint8_t> bytes = logger_->Page(emu::kHistoryFirstPage + p);
            for (size_t at = 0; at + 10 <= static_cast<size_t>(24 * 10); at += 10) {
                uint32_t w = 0;
                for (size_t b = 0; b < 4; ++b) w |= uint32_t{bytes[at + b]} << (8 * b);
                w += 12u << 22; // months since 2000
                for (size_t b = 0; b < 4; ++b) bytes[at + b] = static_cast<uint8_t>(w >> (8 * b));
            }
            bytes.resize(protocol::kAddressesPerPage);
            logger_->WriteMemory(long{emu::kHistoryFirstPage + p} * protocol::kAddressesPerPage, bytes);
        }
    };
    d.SetHooks({[&] {
                    if (++emulatorPage != 2499) return;
                    moveOn();
                    std::vector<uint8_t> page(kHistoryPageBytes);
                    ASSERT_TRUE(SendFrame({0x0D, 0}, 0) && ReceiveFrame(page));
                    emulatorPage = 0;
                    ++rewinds;
                },
                nullptr, nullptr});
    std::vector<DataPoint> firstPass(kRecords);
    for (long k = 0; k < kRecords; ++k) ASSERT_TRUE(DecodeRecord(logger_->Record(k), 0, 3, firstPass[static_cast<size_t>(k)]));
    EXPECT_EQ(Download(d), DownloadEnd::BufferFull);
    EXPECT_EQ(gHistoryCount, kHistoryCapacity);
    EXPECT_EQ(d.Tag(), DownloadTag::Cancel);
    EXPECT_EQ(rewinds, 3);
    // 8334 page requests: the records of the last one after the 200000th
    // are dropped.
    EXPECT_EQ(PageRequests().size() - static_cast<size_t>(rewinds), 8334u);
    // A record holds its time and one value a channel; DecodeRecord leaves
    // the values past them as they were, whatever an earlier test left.
    const auto held = [](const DataPoint& r) { return std::tuple(r.TimeText, r.Value[0], r.Value[1], r.Value[2]); };
    for (long k = 0; k < kRecords; ++k)
        ASSERT_EQ(held(gHistory[static_cast<size_t>(k)]), held(firstPass[static_cast<size_t>(k)])) << k;
    // Every pass after the first starts at the emulator's second page.
    const long pass = kRecords - 24;
    const long k = (kHistoryCapacity - 1 - kRecords) % pass + 24;
    DataPoint expected;
    ASSERT_TRUE(DecodeRecord(logger_->Record(k), 0, 3, expected));
    const DataPoint& last = gHistory[kHistoryCapacity - 1];
    EXPECT_EQ(last.TimeText, expected.TimeText);
    EXPECT_EQ(last.Value[0], expected.Value[0]);
    EXPECT_EQ(last.Value[2], expected.Value[2]);
}

TEST_F(HistoryEmulatorTest, AClosingProgramEndsTheDownloadAtOnce) {
    Connect(8, 2, 1000);
    HistoryDownload d(gRecordCount);
    int pages = 0;
    d.SetHooks({[&] {
                    if (++pages == 3) platform::AbortWaits(true);
                },
                nullptr, nullptr});
    const DownloadEnd end = Download(d);
    platform::AbortWaits(false);
    EXPECT_EQ(end, DownloadEnd::Aborted);
    EXPECT_EQ(d.TotalFailures(), 0);
    EXPECT_EQ(d.Tag(), DownloadTag::Running); // no viewer opens
    EXPECT_EQ(gHistoryCount, 30);
    EXPECT_EQ(PageRequests().size(), 3u);
}

TEST_F(HistoryEmulatorTest, APageClaimingMoreRecordsThanFitIsAnError) {
    Connect(3, 1, 500, "overfull@0D#4");
    HistoryDownload d(gRecordCount);
    EXPECT_EQ(Download(d), DownloadEnd::Error);
    EXPECT_EQ(gHistoryCount, 60);
}

} // namespace

}  // namespace history_steps_test
