// The history download against a model logger on a simulated line, in
// simulated time: the download runs its own exchange and waits (SendFrame,
// ReceiveFrame, the tick waits) through a port opened on the model's line,
// and every wait moves the simulated clock on to the moment the line's bytes
// wake it or to its deadline. No test here sleeps.
//
// The property: whatever cluster of faults the line makes, every download
// ends Complete with exactly the logger's records, or Short showing the
// logger's first records, or with the error; never Complete or Short with a
// wrong record, and never hangs. The one case
// the header leaves open (beside a stopped clock's pages, an answer sent
// twice beside one not counted, and the records then off by one page of
// that run at the logger's count) is counted, and each tally of it is held
// to a bound; on a history whose clock runs there is no such case. The model logger answers
// the status with its own record count, which the download reads after the
// last page.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "logger/Comm.h"
#include "logger/Frame.h"
#include "logger/History.h"
#include "logger/config.h"
#include "platform/LocaleInfo.h"
#include "tests/support/SimulatedLoggerLine.h"
#include "tests/support/UnderSanitizers.h"

namespace history_simulated_line_test {

namespace {

using namespace std::chrono_literals;
using platform::Clock;
using std::chrono::milliseconds;
using namespace testsupport;

// Which clusters of three faults a property test runs: every one in the
// plain build; in the checked build (tests/support/UnderSanitizers.h),
// where the whole suite must fit two cores, every sixteenth, beside every
// cluster of one and two faults.
constexpr int kThreeFaultStride = testsupport::kUnderSanitizers ? 16 : 1;

// Faults on neighbouring requests: the first on request `first` (0: the
// download's first request, retries counted), the next on the one after.
struct Schedule {
    int first = 0;
    std::vector<LineFault> faults;
    // Inside a stopped clock's run the counts alone decide, and they agree
    // where an answer sent twice is counted and another answer is not: one
    // lost with its request, broken by noise or by a stray byte, come
    // without its acknowledgement away from the place of one, or later than
    // the bound. Then nothing on the line tells them apart. The header names
    // this case as what is left; RunDownload checks that such a download is
    // off by one page of a stopped run and no more (OffByAStoppedPage).
    bool Residual() const {
        bool uncounted = false, twice = false;
        for (const LineFault& f : faults) {
            uncounted = uncounted || f.kind == FaultKind::LostRequest || f.kind == FaultKind::LostAck ||
                        f.kind == FaultKind::UnackedLate || f.kind == FaultKind::DroppedByte ||
                        f.kind == FaultKind::CutShort || f.kind == FaultKind::Stray ||
                        f.kind == FaultKind::LateWithStray ||
                        (f.kind == FaultKind::Late && f.time > 15s);
            twice = twice || f.kind == FaultKind::Twice || f.kind == FaultKind::TwiceWithAck;
        }
        return uncounted && twice;
    }
    std::string Text() const {
        std::string s = "from request " + std::to_string(first) + ":";
        for (const LineFault& f : faults) s += " " + FaultText(f);
        return s;
    }
};

// ---- Histories ----
constexpr int kAnalog = 8, kPulse = 2; // 24-byte records, 10 to a page
constexpr int kPerPage = 10;

// A page's records: the first carries time `minute` (minutes from midnight,
// 10 January 2024) and the reading `reading`; on a running clock each
// record is a minute later than the one before and reads one more, on a
// stopped clock each carries the same time and reading as the first.
std::vector<uint8_t> MakePage(int n, int minute, int reading, bool stopped) {
    std::vector<uint8_t> page(kHistoryPageBytes, 0);
    page[0] = static_cast<uint8_t>(n);
    for (int j = 0; j < n; ++j) {
        const size_t at = static_cast<size_t>(1 + j * 24);
        const int m = minute + (stopped ? 0 : j);
        const int v = reading + (stopped ? 0 : j);
        const uint32_t w = (288u << 22) | (static_cast<uint32_t>(10 + m / 1440) << 17) |
                           (static_cast<uint32_t>(m / 60 % 24) << 12) | (static_cast<uint32_t>(m % 60) << 6);
        for (int b = 0; b < 4; ++b) page[at + static_cast<size_t>(b)] = static_cast<uint8_t>(w >> (8 * b));
        page[at + 4] = static_cast<uint8_t>(v & 0xFF);
        page[at + 5] = static_cast<uint8_t>(v >> 8);
        page[at + 6] = static_cast<uint8_t>(v >> 4);
    }
    return page;
}

// A logger that logs on while it is downloaded: `perRequest` records at
// each page request it hears from request `from` on (0: the first), each a
// minute after the record before and reading one more, or (stopped) with
// the time and reading of the record before, as a stopped clock logs.
struct LoggingDuring {
    int from = 0;
    int perRequest = 0;
    bool stopped = false;
};

struct History {
    const char* name;
    std::vector<std::vector<uint8_t>> pages;
    long records = 0;
    // Each page's frame, then a page of no records for past the last.
    std::vector<std::vector<uint8_t>> frames;
    bool stoppedClock = false; // pages from a stopped clock
    LoggingDuring logging{};   // none: the logger logs nothing during the download
};

// One page of a made history: its first record's time and reading, whether
// the clock stood still (every record that time and reading), its records.
struct PageSpec {
    int minute = 0;
    int reading = 0;
    bool stopped = false;
    int n = kPerPage;
};

History HistoryOf(const char* name, const std::vector<PageSpec>& specs) {
    History h{name, {}, 0, {}, false};
    for (const PageSpec& p : specs) {
        h.pages.push_back(MakePage(p.n, p.minute, p.reading, p.stopped));
        h.records += p.n;
        h.stoppedClock = h.stoppedClock || p.stopped;
    }
    for (const auto& page : h.pages) h.frames.push_back(frame::Encode(page));
    h.frames.push_back(frame::Encode(std::vector<uint8_t>(kHistoryPageBytes, 0)));
    return h;
}

// Full pages, then a last page of 5 records; the records of `stopped`
// pages after the first `runStart` carry one time and one reading, the
// clock stopped (pages byte for byte equal); every other record a minute
// after the one before.
History MakeHistory(const char* name, int fullPages, int runStart = -1, int runPages = 0) {
    std::vector<PageSpec> specs;
    int minute = 0;
    for (int k = 0; k < fullPages; ++k) {
        const bool stopped = k >= runStart && k < runStart + runPages;
        specs.push_back({minute, minute, stopped});
        if (!stopped || k + 1 == runStart + runPages) minute += stopped ? 1 : kPerPage;
    }
    specs.push_back({minute, minute, false, 5});
    return HistoryOf(name, specs);
}

// A stretch of a made history: `running` pages of a running clock (from
// minute `clockSetTo` on when that is set, as after Sync Time), then the
// stopped clock's `stopped` pages.
struct Stretch {
    int running = 0;
    std::vector<PageSpec> stopped;
    int clockSetTo = -1;
};

// The stretches in turn, then a last page of 5 records of a running clock
// unless the last stretch ends with a short page. The running clock goes on
// after a stopped run from the minute after it.
History Built(const char* name, const std::vector<Stretch>& stretches) {
    std::vector<PageSpec> specs;
    int minute = 0, reading = 0;
    for (const Stretch& s : stretches) {
        if (s.clockSetTo >= 0) minute = s.clockSetTo;
        for (int k = 0; k < s.running; ++k, minute += kPerPage, reading += kPerPage)
            specs.push_back({minute, reading, false});
        for (const PageSpec& p : s.stopped) {
            specs.push_back(p);
            minute = std::max(minute, p.minute + 1);
        }
    }
    if (specs.empty() || specs.back().n == kPerPage) specs.push_back({minute, reading, false, 5});
    return HistoryOf(name, specs);
}

// A running clock set back by ten pages' time while the readings held
// still: pages 12 and 13 equal pages 2 and 3 byte for byte, though every
// record of them carries a time of its own.
History SetBackWithEqualPages() {
    std::vector<PageSpec> specs;
    for (int k = 0; k < 12; ++k) specs.push_back({10 * k, 10 * k, false});
    for (int k = 12; k < 14; ++k) specs.push_back({10 * (k - 10), 10 * (k - 10), false});
    specs.push_back({40, 500, false});
    specs.push_back({50, 510, false, 5});
    return HistoryOf("a running clock set back ten pages, readings held: pages 12-13 equal 2-3", specs);
}

// The histories a logger makes beside a running clock's: the stopped
// clock's readings coming back (A, A, B, A and A, B, A: one time, one
// reading, a short change, the same reading again), the clock reset to one
// moment twice (two runs of byte-equal pages), a stopped run at the first
// and at the last pages, and the clock set back by Sync Time in the middle
// (later pages with earlier times, none equal).
std::vector<History> LoggersHistories() {
    const PageSpec a{500, 7, true}, b{500, 9, true}, lastA{500, 7, true, 5};
    return {
        Built("pages A, A, B, A of a stopped clock", {{2, {a, a, b, a}}, {3, {}}}),
        Built("pages A, B, A of a stopped clock", {{2, {a, b, a}}, {4, {}}}),
        Built("two stopped runs of byte-equal pages", {{2, {a, a}}, {2, {a, a}}, {1, {}}}),
        Built("a stopped run at the first pages", {{0, {a, a, a}}, {6, {}}}),
        Built("a stopped run at the last pages", {{7, {a, a, lastA}}}),
        Built("a running clock set back in the middle", {{5, {}}, {4, {}, 10}}),
        SetBackWithEqualPages(),
    };
}

// OffByAStoppedPage: Complete with the logger's count of records, one page
// of a stopped clock stored twice and another page of its run, or one after
// the run, missed.
// ShortWithAHole: Short, its records not the logger's first records.
enum class Outcome { Exact, Short, Error, Wrong, OffByAStoppedPage, Hung, ShortWithAHole };

// Each page's records as the buffer holds their raw values, and whether its
// records carry one time.
struct PageRecords {
    std::vector<std::pair<int32_t, int32_t>> values;
    bool stopped = false;
    bool operator==(const PageRecords& o) const { return values == o.values; }
};

std::vector<PageRecords> ExpectedPages(const History& h) {
    std::vector<PageRecords> out;
    out.reserve(h.pages.size());
    for (const auto& page : h.pages) {
        PageRecords p;
        p.stopped = true;
        p.values.reserve(page[0]);
        for (int j = 0; j < page[0]; ++j) {
            const auto at = page.begin() + 1 + j * 24;
            p.values.emplace_back(at[4] | (at[5] << 8), at[6] | (at[7] << 8));
            p.stopped = p.stopped && std::equal(at, at + 4, page.begin() + 1);
        }
        out.push_back(std::move(p));
    }
    return out;
}

// How far the buffer's first records are the logger's, read straight from
// its pages (each record's first two values): `held`, the records the
// buffer holds that match before the first that does not (or the buffer's
// or the logger's end); `total`, the logger's records. A download compared
// thousands of times makes nothing here.
struct PrefixHeld {
    long held = 0;
    long total = 0;
};
PrefixHeld LoggerPrefixHeld(const History& h) {
    PrefixHeld p;
    bool matching = true;
    for (const auto& page : h.pages)
        for (int j = 0; j < page[0]; ++j, ++p.total) {
            if (!matching || p.total >= gHistoryCount) continue;
            const auto at = page.begin() + 1 + j * 24;
            const DataPoint& r = gHistory[static_cast<size_t>(p.total)];
            matching = std::pair<int32_t, int32_t>(r.Value[0], r.Value[1]) ==
                       std::pair<int32_t, int32_t>(at[4] | (at[5] << 8), at[6] | (at[7] << 8));
            if (matching) ++p.held;
        }
    return p;
}

// The buffer against the logger's pages: exact, off by one page of a
// stopped run (the stored pages, cut at the logger's page sizes, are the
// logger's with one stopped page once more at some place and, at the
// logger's count, one page fewer at another), or wrong.
Outcome CompareWithTheLogger(const History& h, std::string* why) {
    const PrefixHeld prefix = LoggerPrefixHeld(h);
    if (prefix.held == prefix.total && prefix.total == gHistoryCount) return Outcome::Exact;
    const std::vector<PageRecords> expected = ExpectedPages(h);
    std::vector<PageRecords> stored;
    stored.reserve(expected.size());
    int k = 0;
    for (const PageRecords& e : expected) {
        PageRecords p;
        p.values.reserve(e.values.size());
        for (size_t j = 0; j < e.values.size() && k < gHistoryCount; ++j, ++k) {
            const DataPoint& r = gHistory[static_cast<size_t>(k)];
            p.values.emplace_back(r.Value[0], r.Value[1]);
        }
        stored.push_back(std::move(p));
    }
    *why = "Complete with " + std::to_string(gHistoryCount) + " of " + std::to_string(h.records) +
           " records, not the logger's";
    if (k != gHistoryCount || gHistoryCount != h.records) return Outcome::Wrong;
    // Some stopped page stored once more at one place, and a page of the
    // logger's missed at another, near it: one of its stopped run (the same
    // bytes, or another page) or a page after that run, never one before.
    for (size_t j = 0; j < stored.size(); ++j) {
        std::vector<PageRecords> without = stored;
        without.erase(without.begin() + static_cast<long>(j));
        const auto it = std::find(expected.begin(), expected.end(), stored[j]);
        if (it == expected.end() || !it->stopped) continue;
        auto runStart = static_cast<size_t>(it - expected.begin());
        while (runStart > 0 && expected[runStart - 1].stopped) --runStart;
        for (size_t i = runStart; i < expected.size(); ++i) {
            std::vector<PageRecords> shorter = expected;
            shorter.erase(shorter.begin() + static_cast<long>(i));
            if (shorter == without) return Outcome::OffByAStoppedPage;
        }
    }
    return Outcome::Wrong;
}

// A Short end shows its records: they must be the logger's first records,
// each once and in order.
Outcome ShortOfTheLogger(const History& h, std::string* why) {
    const PrefixHeld p = LoggerPrefixHeld(h);
    if (p.held < std::min<long>(p.total, gHistoryCount)) {
        *why = "Short with " + std::to_string(gHistoryCount) + " of " + std::to_string(h.records) +
               " records, record " + std::to_string(p.held) + " not the logger's";
        return Outcome::ShortWithAHole;
    }
    if (gHistoryCount <= p.total) return Outcome::Short;
    *why = "Short with more records than the logger's";
    return Outcome::ShortWithAHole;
}

// Steps a begun download to its end; false, with why, when it hangs.
bool StepToTheEnd(HistoryDownload& d, std::string* why) {
    const auto start = gSimNow;
    int steps = 0;
    while (d.Step() == DownloadEnd::None) {
        if (++steps > 2000 || gSimNow - start > 1h) {
            *why = "no end after " + std::to_string(steps) + " exchanges";
            return false;
        }
    }
    return true;
}

// One download, its records compared with the logger's.
// copyAfterX: SimulatedLoggerLine::CopyCameAfterX.
Outcome RunDownload(const History& h, const Schedule& schedule, const Timing& timing, std::string* why,
                    int* failures = nullptr, int* copyAfterX = nullptr, DownloadCause* cause = nullptr) {
    SimulatedLoggerLine line(h.frames, h.records, schedule.first, schedule.faults, timing);
    gCommTimeout = timing.timeoutTicks;
    const platform::SimulatedTime simulated(&SimNow, &SimulatedPump, MSComm1().port, line, timing.baud);
    gHistoryCount = 0;
    HistoryDownload d(h.records);
    d.Begin();
    if (!StepToTheEnd(d, why)) {
        MSComm1().port.Close();
        return Outcome::Hung;
    }
    MSComm1().port.Close();
    if (copyAfterX) *copyAfterX = line.CopyCameAfterX(gSimNow);
    gSimNow += 1h; // the next download starts on a quiet line
    if (failures) *failures = d.TotalFailures();
    if (cause) *cause = d.Cause();
    switch (d.End()) {
    case DownloadEnd::Short: return ShortOfTheLogger(h, why);
    case DownloadEnd::Error: return Outcome::Error;
    case DownloadEnd::Complete: break;
    default: *why = "ended otherwise"; return Outcome::Wrong;
    }
    return CompareWithTheLogger(h, why);
}

// A running clock's pages equal to an earlier page: each costs a clean x = 2.
int RunningCopies(const History& h) {
    const std::vector<PageRecords> pages = ExpectedPages(h);
    int n = 0;
    for (size_t k = 1; k < h.pages.size(); ++k)
        if (!pages[k].stopped &&
            std::find(h.pages.begin(), h.pages.begin() + static_cast<long>(k), h.pages[k]) !=
                h.pages.begin() + static_cast<long>(k))
            ++n;
    return n;
}

struct Tally {
    long runs = 0, exact = 0, shorts = 0, errors = 0, wrong = 0, hung = 0, holes = 0;
    long residual = 0, residualWrong = 0;
    std::vector<std::string> failures;
    void Add(Outcome o, bool residualCase, const std::string& what) {
        Add(o, residualCase, [&] { return what; });
    }
    // what: makes the download's text, only when a failure keeps it.
    template <typename What>
        requires std::invocable<const What&>
    void Add(Outcome o, bool residualCase, const What& what) {
        ++runs;
        // Only the mistake the header leaves open is excused: one stopped
        // page in the place of another, where the schedule can make it (a
        // Complete off by a stopped page, or a Short end whose records are
        // not the logger's first).
        if (residualCase) {
            ++residual;
            if (o == Outcome::OffByAStoppedPage || o == Outcome::ShortWithAHole) {
                ++residualWrong;
                return;
            }
        }
        switch (o) {
        case Outcome::Exact: ++exact; return;
        case Outcome::Short: ++shorts; return;
        case Outcome::Error: ++errors; return;
        case Outcome::Wrong:
        case Outcome::OffByAStoppedPage: ++wrong; break;
        case Outcome::ShortWithAHole: ++holes; break;
        case Outcome::Hung: ++hung; break;
        }
        if (failures.size() < 10) failures.push_back(what());
    }
    std::string Text() const {
        std::ostringstream s;
        s << runs << " schedules: " << exact << " Complete and exact, " << shorts << " Short, " << errors << " Error, "
          << wrong << " Complete with a wrong record, " << holes << " Short with a wrong record, " << hung
          << " without an end; " << residual
          << " inside the case left open (an answer sent twice beside one not counted, a stopped clock), of them "
          << residualWrong << " with a wrong record (Complete off by a stopped page, or Short)";
        return s.str();
    }
};

std::vector<LineFault> FaultMenu(const Timing& t);

class HistorySimulatedLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::InjectLocale(platform::LocaleFacts{9, "M/d/yyyy", false});
        NumAnalogChannels = kAnalog;
        NumDigitalChannels = kPulse;
        gSimNow = Clock::now();
    }
    void TearDown() override {
        platform::InjectLocale(std::nullopt);
        gCommTimeout = 10;
        gSimEvent = {}; // an event a failed test left unrun
    }

    // residualAllowed: a wrong end of the case that is left (a stopped
    // clock's history only) is counted, not failed.
    static void Run(Tally& tally, const History& h, const Schedule& s, const Timing& t, bool residualAllowed = true) {
        std::string why;
        const Outcome o = RunDownload(h, s, t, &why);
        tally.Add(o, residualAllowed && h.stoppedClock && s.Residual(), [&] {
            return std::string(h.name) + ", " + t.name + ", turnaround " + std::to_string(t.turnaround.count()) +
                   " ms, " + s.Text() + ": " + why;
        });
    }
    // Every cluster of up to three faults of the direct line's menu from
    // request `first` on (of three, every kThreeFaultStride-th).
    static void EveryClusterOfUpToThree(Tally& tally, const History& h, const Timing& t, int first) {
        const std::vector<LineFault> menu = FaultMenu(kDirect);
        long three = 0;
        for (const LineFault& a : menu) {
            Run(tally, h, {first, {a}}, t);
            for (const LineFault& b : menu) {
                Run(tally, h, {first, {a, b}}, t);
                for (const LineFault& c : menu) {
                    if (three++ % kThreeFaultStride == 0) Run(tally, h, {first, {a, b, c}}, t);
                }
            }
        }
    }
    // The bounds of what is left open. leftOpenShare: the most downloads of
    // the case the header leaves open (an answer sent twice beside one not
    // counted, a stopped clock) that may end Complete off by a stopped page,
    // as a share of those that met it; none unless a test says so. Each
    // share is the worst measured on this rule with room for the sampled
    // checked build, so that a rule that gets worse fails. Any other
    // Complete with a wrong record fails, on every history.
    static void Expect(const Tally& tally, double leftOpenShare = 0) {
        EXPECT_EQ(tally.wrong, 0) << tally.Text();
        EXPECT_EQ(tally.holes, 0) << tally.Text();
        EXPECT_EQ(tally.hung, 0);
        EXPECT_LE(static_cast<double>(tally.residualWrong), leftOpenShare * static_cast<double>(tally.residual))
            << tally.Text();
        if (tally.wrong > 0 || tally.hung > 0 || tally.holes > 0)
            for (const std::string& f : tally.failures) ADD_FAILURE() << f;
    }
    // The worst measured: 345 of 6474 neighbouring clusters that met the
    // case (pages A, A, B, A and A, B, A, from the fourth request,
    // turnaround 5 ms); 138 of 6182 spread ones (A, A, B, A, turnaround
    // 300 ms); 16 of 1146 clusters of four to six faults (direct line,
    // logger slow to answer).
    static constexpr double kNeighbouringLeftOpen = 0.07, kSpreadLeftOpen = 0.035, kFourToSixLeftOpen = 0.03;
};

// The faults one request may meet: every kind, the latenesses from under
// the reply time-out to past the bound, an answer whose acknowledgement is
// lost and whose frame comes after the place of one, strays of every
// special value, the frame sent again, and the whole answer sent again (as
// a radio or modem that repeats a packet sends it) at once, before the next
// answer, after it, and several requests later.
std::vector<LineFault> FaultMenu(const Timing& t) {
    const auto timeout = milliseconds(100 * t.timeoutTicks);
    std::vector<LineFault> menu = {
        {FaultKind::LostRequest},
        {FaultKind::LostAck},
        {FaultKind::Late, timeout / 2},
        {FaultKind::Late, 1600ms},
        {FaultKind::Late, 2300ms},
        {FaultKind::Late, 16000ms}, // past the bound (15 s)
        {FaultKind::UnackedLate, 250ms},
        {FaultKind::ChangedByte},
        {FaultKind::DroppedByte},
        {FaultKind::CutShort},
        {FaultKind::Twice, 0ms},
        {FaultKind::Twice, 500ms},
        {FaultKind::TwiceWithAck, 0ms},
        {FaultKind::TwiceWithAck, 50ms},
        {FaultKind::TwiceWithAck, 300ms},
        {FaultKind::TwiceWithAck, 3000ms},
    };
    for (const uint8_t v : {0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE}) menu.push_back({FaultKind::Stray, 0ms, v});
    return menu;
}

// A stopped clock's run of five equal pages (2 to 6) between pages of a
// running clock, and a running clock's pages only.
History StoppedRun() { return MakeHistory("a stopped clock's pages 2..6", 9, 2, 5); }
History Running() { return MakeHistory("a running clock's pages", 9); }

// Every history above.
std::vector<History> EveryHistory() {
    std::vector<History> all = LoggersHistories();
    all.push_back(StoppedRun());
    all.push_back(Running());
    return all;
}

// One test a logger turnaround and first faulty request, so that they run
// side by side.
class EveryClusterOfUpToThreeFaults : public HistorySimulatedLineTest,
                                      public ::testing::WithParamInterface<std::tuple<milliseconds, int>> {};

TEST_P(EveryClusterOfUpToThreeFaults, OnNeighbouringRequests) {
    // The logger's turnaround moves each fault against the download's
    // waits: at once, a few milliseconds, the direct line's, a slow logger's.
    const History histories[] = {StoppedRun(), Running()};
    const milliseconds turnaround = std::get<0>(GetParam());
    const int first = std::get<1>(GetParam());
    const Timing t = WithTurnaround(kDirect, turnaround);
    Tally tally;
    for (const History& h : histories) EveryClusterOfUpToThree(tally, h, t, first);
    std::printf("Clusters of up to three faults from request %d, turnaround %lld ms: %s\n", first,
                static_cast<long long>(turnaround.count()), tally.Text().c_str());
    Expect(tally, kNeighbouringLeftOpen);
}

INSTANTIATE_TEST_SUITE_P(HistorySimulatedLineTest, EveryClusterOfUpToThreeFaults,
                         ::testing::Combine(::testing::Values(0ms, 5ms, 50ms, 300ms), ::testing::Values(2, 4)),
                         [](const ::testing::TestParamInfo<std::tuple<milliseconds, int>>& info) {
                             return "Turnaround" + std::to_string(std::get<0>(info.param).count()) + "msFrom" +
                                    std::to_string(std::get<1>(info.param));
                         });

// The same property over the histories a logger makes beside a running
// clock's (A, A, B, A; A, B, A; two byte-equal stopped runs; a stopped run
// first and last; the clock set back), one test a history and turnaround.
// A wrong Complete is excused only where the schedule makes the case left
// open and the records are off by one page of a stopped run.
class EveryClusterOnALoggersHistory
    : public HistorySimulatedLineTest,
      public ::testing::WithParamInterface<std::tuple<int, milliseconds, int>> {};

TEST_P(EveryClusterOnALoggersHistory, OnNeighbouringRequests) {
    const History h = LoggersHistories().at(static_cast<size_t>(std::get<0>(GetParam())));
    const Timing t = WithTurnaround(kDirect, std::get<1>(GetParam()));
    const int first = std::get<2>(GetParam());
    Tally tally;
    EveryClusterOfUpToThree(tally, h, t, first);
    std::printf("Clusters of up to three faults from request %d, %s, turnaround %lld ms: %s\n", first, h.name,
                static_cast<long long>(t.turnaround.count()), tally.Text().c_str());
    Expect(tally, kNeighbouringLeftOpen);
}

INSTANTIATE_TEST_SUITE_P(HistorySimulatedLineTest, EveryClusterOnALoggersHistory,
                         ::testing::Combine(::testing::Range(0, 7), ::testing::Values(0ms, 5ms, 50ms, 300ms),
                                            ::testing::Values(2, 4)),
                         [](const ::testing::TestParamInfo<std::tuple<int, milliseconds, int>>& info) {
                             return "History" + std::to_string(std::get<0>(info.param)) + "Turnaround" +
                                    std::to_string(std::get<1>(info.param).count()) + "msFrom" +
                                    std::to_string(std::get<2>(info.param));
                         });

TEST_F(HistorySimulatedLineTest, ASeededSampleOfClustersOfFourToSixFaults) {
    for (const Timing& t : {kDirect, kModem, kSlowLogger}) {
        const std::vector<LineFault> menu = FaultMenu(t);
        const History histories[] = {StoppedRun(), Running()};
        std::mt19937 random(42);
        Tally tally;
        for (const History& h : histories) {
            for (int k = 0; k < 1500; ++k) {
                Schedule s;
                s.first = std::uniform_int_distribution<int>(1, 6)(random);
                const int n = std::uniform_int_distribution<int>(4, 6)(random);
                for (int i = 0; i < n; ++i)
                    s.faults.push_back(menu[std::uniform_int_distribution<size_t>(0, menu.size() - 1)(random)]);
                Run(tally, h, s, t);
            }
        }
        std::printf("Clusters of four to six faults, %s: %s\n", t.name, tally.Text().c_str());
        SCOPED_TRACE(t.name);
        Expect(tally, kFourToSixLeftOpen);
    }
}

TEST_F(HistorySimulatedLineTest, OneFaultCompletesExactlyUnlessAnAnswerIsMissingBesideEqualPages) {
    // A running clock's pages complete exactly whatever one fault the line
    // makes, an answer sent twice included. Beside a stopped clock's equal
    // pages so do a lost acknowledgement, a late answer, a frame whose check
    // fails and a stray byte, whose frames all come; a lost request, a frame
    // that no longer counts and an answer sent twice may end short, with the
    // error. So also on a line faster than its rate, and whatever the
    // logger's turnaround.
    const History histories[] = {Running(), StoppedRun()};
    std::vector<Timing> timings = {kDirect, kModem, kSlowLogger, kFastLine};
    for (const milliseconds turnaround : {0ms, 5ms, 50ms}) timings.push_back(WithTurnaround(kDirect, turnaround));
    for (const Timing& t : timings) {
        for (const History& h : histories) {
            for (const LineFault& f : FaultMenu(t)) {
                const bool mayEndShort =
                    h.stoppedClock && (f.kind == FaultKind::LostRequest || f.kind == FaultKind::DroppedByte ||
                                       f.kind == FaultKind::CutShort || f.kind == FaultKind::Twice ||
                                       f.kind == FaultKind::TwiceWithAck || f.kind == FaultKind::UnackedLate);
                if (mayEndShort) continue;
                for (const int first : {1, 2, 3, 4, 5, 6}) {
                    std::string why;
                    const Schedule s{first, {f}};
                    EXPECT_EQ(RunDownload(h, s, t, &why), Outcome::Exact)
                        << h.name << ", " << t.name << ", turnaround " << t.turnaround.count() << " ms, " << s.Text()
                        << ": " << why;
                }
            }
        }
    }
}

TEST_F(HistorySimulatedLineTest, AStoppedClocksPagesCompleteOnALineFasterThanItsRate) {
    // Every answer begins before the request could have crossed the line at
    // the port's rate: no fault, and one beside the run, the copies are
    // still the next pages.
    const History h = StoppedRun();
    const LineFault none{FaultKind::Late, 0ms};
    for (const LineFault& f : {none, LineFault{FaultKind::LostAck}, LineFault{FaultKind::Late, 1600ms},
                               LineFault{FaultKind::ChangedByte}}) {
        // Beside the run: the requests for pages 1 to 8. (An acknowledgement
        // lost on the very first request comes before the line has shown its
        // pace: its frame is not counted, and the run's pages end Short.)
        for (const int first : {1, 3, 5, 8}) {
            std::string why;
            const Schedule s{first, {f}};
            EXPECT_EQ(RunDownload(h, s, kFastLine, &why), Outcome::Exact) << s.Text() << ": " << why;
        }
    }
}

TEST_F(HistorySimulatedLineTest, ALossCostsTheSameHoweverManyCameBefore) {
    // Every third request lost, or its acknowledgement: each costs the same
    // failed exchanges, however many answers are missing before it.
    const History h = MakeHistory("30 pages", 30);
    const LineFault none{FaultKind::Late, 0ms};
    for (const Timing& t : {kDirect, kModem}) {
        // A lost request costs its own exchange and the x = 1 sent again
        // after the logger's repeat; a lost acknowledgement its exchange.
        for (const auto& [kind, cost] : {std::pair{FaultKind::LostRequest, 2}, std::pair{FaultKind::LostAck, 1}}) {
            Schedule s{1, {}};
            int faults = 0;
            for (int k = 0; k < 45; ++k) {
                const bool hit = k % 3 == 0;
                s.faults.push_back(hit ? LineFault{kind} : none);
                faults += hit ? 1 : 0;
            }
            std::string why;
            int failures = 0;
            EXPECT_EQ(RunDownload(h, s, t, &why, &failures), Outcome::Exact) << t.name << ", " << s.Text() << ": " << why;
            EXPECT_LE(failures, cost * faults) << t.name << ", " << s.Text();
        }
    }
}

// A late answer on a slow line: its page takes longer on the line than the
// pause after the failed exchange and the send's wait for a busy line
// (a page of 265 bytes takes 2.2 s at 1200 baud, 0.55 s at 4800). A request
// sent while its tail still came read a frame byte where its
// acknowledgement belonged, and the logger's answer to it then outlasted
// the next pause in turn: 101 failures in a row and the error at 1200 baud,
// 85 failures at 2400 from a logger slow to answer. The line is heard out
// before the request goes: each late answer, alone or two spread apart,
// costs a few exchanges (the worst measured: 6) and the download is exact.
TEST_F(HistorySimulatedLineTest, ALateAnswerOnASlowLineIsHeardOutBeforeTheNextRequest) {
    const History h = MakeHistory("30 pages", 30);
    const LineFault none{FaultKind::Late, 0ms};
    for (const int baud : {1200, 2400, 4800})
        for (const milliseconds late : {1100ms, 1600ms, 5000ms})
            for (const milliseconds turnaround : {0ms, 20ms, 300ms})
                for (const Schedule& s : {Schedule{3, {{FaultKind::Late, late}}},
                                          Schedule{3, {{FaultKind::Late, late}, none, none, none, {FaultKind::Late, late}}}}) {
                    const Timing t{"direct line", 10, baud, 0ms, turnaround};
                    std::string why;
                    int failures = 0;
                    EXPECT_EQ(RunDownload(h, s, t, &why, &failures), Outcome::Exact)
                        << baud << " baud, turnaround " << turnaround.count() << " ms, " << s.Text() << ": " << why;
                    const auto lateOnes = std::ranges::count_if(s.faults, [](const LineFault& f) { return f.time > 0ms; });
                    EXPECT_LE(failures, 6 * lateOnes)
                        << baud << " baud, turnaround " << turnaround.count() << " ms, " << s.Text();
                }
}

// Stop pressed while the download hears a late answer out before its next
// request: the wait ends within a tick of the press, with the Stop end, and
// no request goes out after it. The wait used to run on until the line had
// fallen quiet (up to 15 s on a line that never does): on a slow line while
// the late page still came, on a faster one through the quiet it waits for
// after the page.
TEST_F(HistorySimulatedLineTest, StopEndsTheWaitForAQuietLineWithinATick) {
    const History h = MakeHistory("30 pages", 30);
    // The line's rate, how soon the logger answers, how late the answer to
    // request 3 comes and how long after that request went out Stop is
    // pressed.
    struct Row {
        int baud;
        milliseconds turnaround, late, stopAfter;
    };
    const Row rows[] = {
        {300, 20ms, 1100ms, 3000ms},  // the late page still on the line (8.8 s of it)
        {300, 20ms, 1100ms, 6500ms},
        {1200, 20ms, 1100ms, 2500ms}, // 2.2 s of page
        {9600, 600ms, 800ms, 2200ms}, // the page over, the line quiet for the logger's pace
    };
    // The logger's line, with Stop pressed stopAfter after request 3 reached it.
    class StoppedLine : public SimulatedLoggerLine {
    public:
        StoppedLine(const History& h, const Timing& t, HistoryDownload& d, milliseconds late, milliseconds stopAfter)
            : SimulatedLoggerLine(h.frames, h.records, 3, {{FaultKind::Late, late}}, t), d_(d), stopAfter_(stopAfter) {}
        std::optional<Clock::time_point> pressedAt;
        int heardBeforeStop = -1;

    protected:
        void PageRequestHeard(int request) override {
            if (request != 3) return;
            gSimEvent = {gSimNow + stopAfter_, [this] {
                             pressedAt = gSimNow;
                             heardBeforeStop = RequestsHeard();
                             d_.Stop();
                         }};
        }

    private:
        HistoryDownload& d_;
        milliseconds stopAfter_;
    };
    for (const Row& r : rows) {
        const Timing t{"direct line", 10, r.baud, 0ms, r.turnaround};
        gCommTimeout = t.timeoutTicks;
        gHistoryCount = 0;
        HistoryDownload d(h.records);
        StoppedLine line(h, t, d, r.late, r.stopAfter);
        const std::string row = std::to_string(r.baud) + " baud, turnaround " + std::to_string(r.turnaround.count()) +
                                " ms, answer late by " + std::to_string(r.late.count()) + " ms, Stop after " +
                                std::to_string(r.stopAfter.count()) + " ms";
        {
            const platform::SimulatedTime simulated(&SimNow, &SimulatedPump, MSComm1().port, line, t.baud);
            d.Begin();
            std::string why;
            EXPECT_TRUE(StepToTheEnd(d, &why)) << row << ": " << why;
            MSComm1().port.Close();
        }
        gSimEvent = {};
        ASSERT_TRUE(line.pressedAt) << row;
        EXPECT_EQ(d.End(), DownloadEnd::Stopped) << row;
        EXPECT_EQ(d.Tag(), DownloadTag::Cancel) << row;
        EXPECT_LE(gSimNow - *line.pressedAt, platform::TickLength()) << row;
        EXPECT_EQ(line.RequestsHeard(), line.heardBeforeStop) << row;
        // The records before the late answer stay, each the logger's.
        std::string why;
        EXPECT_EQ(ShortOfTheLogger(h, &why), Outcome::Short) << row << ": " << why;
        EXPECT_GE(gHistoryCount, 3 * kPerPage) << row;
        gSimNow += 1h;
    }
}

TEST_F(HistorySimulatedLineTest, TheClustersThatDoubledAPage) {
    // A lost request, the next two answered late, then the x = 1 after them
    // lost or its frame cut; a lost request with two late answers alone; an
    // answer sent twice at once beside a lost request, before it or after.
    // The second sending comes without its acknowledgement, or before the
    // request after it can have been heard: it is no answer of that request.
    const History histories[] = {Running(), StoppedRun()};
    const auto late = [](milliseconds t) { return LineFault{FaultKind::Late, t}; };
    const LineFault lost{FaultKind::LostRequest}, cut{FaultKind::CutShort}, none{FaultKind::Late, 0ms},
        twice{FaultKind::Twice, 0ms}, twiceWithAck{FaultKind::TwiceWithAck, 0ms};
    const std::vector<std::vector<LineFault>> clusters = {
        {lost, late(1600ms), late(600ms), none, lost},
        {lost, late(1600ms), late(600ms), lost},
        {lost, late(1600ms), late(600ms), cut},
        {lost, late(1600ms), late(600ms), none, cut},
        {lost, late(1700ms), late(1500ms), none, none, none, none, none, cut},
        {lost, late(1800ms), late(2300ms)},
        {lost, twice},
        {twice, lost},
        {lost, none, twice},
        {twiceWithAck, lost},
    };
    Tally tally;
    for (const History& h : histories)
        for (const Timing& t : {kDirect, kModem})
            for (const milliseconds turnaround : {0ms, 20ms, 300ms})
                for (const int first : {2, 3, 4, 5}) {
                    Timing timed = t;
                    timed.turnaround = turnaround;
                    for (const auto& c : clusters) Run(tally, h, {first, c}, timed, false);
                }
    std::printf("The clusters that doubled a page: %s\n", tally.Text().c_str());
    Expect(tally);
}

TEST_F(HistorySimulatedLineTest, AnAnswerSentTwiceIsNeverStoredAsAPage) {
    // The cases in which a whole answer sent again, or a frame sent again,
    // was stored as the next page behind a Complete end: the copy came
    // right after the next request and was taken as its answer; a loss,
    // then a copy many requests later, which evened the counts; a copy
    // beside the next request's acknowledgement lost; a frame sent again
    // beside a stray start byte just after the next request; an answer
    // whose frame came too late to count, then a repeat and a late answer.
    // A running clock's pages complete exactly in every one; a stopped
    // clock's never end Complete with a wrong record outside the case the
    // header leaves open.
    const auto twiceWithAck = [](milliseconds t) { return LineFault{FaultKind::TwiceWithAck, t}; };
    const LineFault lost{FaultKind::LostRequest}, lostAck{FaultKind::LostAck}, none{FaultKind::Late, 0ms},
        twice{FaultKind::Twice, 0ms}, strayStart{FaultKind::Stray, 1ms, 0xFA};
    struct Row {
        const char* name;
        std::vector<milliseconds> turnarounds;
        std::vector<std::vector<LineFault>> clusters;
    };
    std::vector<Row> rows;
    {
        Row single{"one answer sent again", {5ms, 50ms, 300ms}, {}};
        for (const milliseconds t : {50ms, 100ms, 300ms, 500ms, 1000ms}) single.clusters.push_back({twiceWithAck(t)});
        rows.push_back(single);
        Row later{"a loss, then an answer sent again 10 to 15 requests later", {50ms, 300ms}, {}};
        for (const int gap : {10, 12, 15}) {
            std::vector<LineFault> c{lost};
            c.insert(c.end(), static_cast<size_t>(gap - 1), none);
            c.push_back(twiceWithAck(50ms));
            later.clusters.push_back(c);
        }
        rows.push_back(later);
        rows.push_back({"an answer sent again beside the next acknowledgement lost",
                        {300ms},
                        {{twiceWithAck(8ms), lostAck}, {twiceWithAck(20ms), lostAck}, {twiceWithAck(100ms), lostAck}}});
        rows.push_back({"a frame sent again beside a stray start byte", {300ms}, {{twice, strayStart}}});
        Row uncounted{"an answer not counted, a repeat, a late answer", {20ms, 300ms}, {}};
        for (const milliseconds t : {201ms, 401ms, 601ms, 650ms})
            uncounted.clusters.push_back({{FaultKind::UnackedLate, t}, twice, {FaultKind::Late, 1600ms}});
        rows.push_back(uncounted);
    }
    const History running = MakeHistory("a running clock's 4 pages", 4);
    const History histories[] = {Running(), running, StoppedRun()};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Tally tally;
        for (const History& h : histories)
            for (const Timing& base : {kDirect, kModem})
                for (const milliseconds turnaround : row.turnarounds)
                    for (const int first : {1, 2, 3, 4, 5})
                        for (const auto& c : row.clusters) {
                            const Timing t = WithTurnaround(base, turnaround);
                            const Schedule s{first, c};
                            if (h.stoppedClock) {
                                Run(tally, h, s, t);
                                continue;
                            }
                            std::string why;
                            const Outcome o = RunDownload(h, s, t, &why);
                            const std::string what = std::string(h.name) + ", " + t.name + ", turnaround " +
                                                     std::to_string(turnaround.count()) + " ms, " + s.Text() + ": " +
                                                     why;
                            tally.Add(o, false, what);
                            EXPECT_TRUE(o == Outcome::Exact || o == Outcome::Wrong) << what; // Wrong: by the tally
                        }
        std::printf("%s: %s\n", row.name, tally.Text().c_str());
        Expect(tally);
    }
}

TEST_F(HistorySimulatedLineTest, EveryHistoryALoggerMakesCompletesExactlyOnACleanLine) {
    // Pages that equal one stored before them come from a stopped clock
    // whose readings came back, or from a running clock set back while the
    // readings held still; a download on a clean line takes them all. A
    // running clock's page equal to an earlier one costs one x = 2, whose
    // clean answer shows the logger at it.
    const std::vector<History> histories = EveryHistory();
    std::vector<Timing> timings = {kDirect, kModem, kSlowLogger, kFastLine};
    for (const milliseconds turnaround : {0ms, 5ms, 50ms}) timings.push_back(WithTurnaround(kDirect, turnaround));
    for (const History& h : histories)
        for (const Timing& t : timings) {
            std::string why;
            int failures = 0;
            EXPECT_EQ(RunDownload(h, {}, t, &why, &failures), Outcome::Exact)
                << h.name << ", " << t.name << ", turnaround " << t.turnaround.count() << " ms: " << why;
            EXPECT_EQ(failures, RunningCopies(h)) << h.name << ", " << t.name;
        }
}

TEST_F(HistorySimulatedLineTest, OneFaultBeforeAfterOrInsideAStoppedRunNeverEndsCompleteAndWrong) {
    // One fault on any request of the download, whatever the history: a
    // late answer, a lost acknowledgement, a frame whose check fails, a
    // stray byte and a lost request (but the download's first) end exact.
    // An answer broken or lost on its way back ends exact too where the
    // page it carried differs from P: the x = 2 after it brings a page
    // other than P (even one equal to an earlier page), so the logger was
    // not at P. Where that page equals P it looks like an x = 1 the logger
    // never heard: Short, the lost answer named. A frame sent again alone
    // ends exact. A whole answer sent twice (its acknowledgement too)
    // cannot always be placed beside equal pages: it may end Short or with
    // the error, never Complete.
    std::vector<History> histories = LoggersHistories();
    histories.push_back(StoppedRun());
    for (const Timing& t : {kDirect, kModem, WithTurnaround(kDirect, 5ms)}) {
        for (const History& h : histories) {
            Tally tally;
            for (const LineFault& f : FaultMenu(t)) {
                const bool answerLost = f.kind == FaultKind::DroppedByte || f.kind == FaultKind::CutShort ||
                                        f.kind == FaultKind::UnackedLate;
                // Beside a running clock's pages equal to earlier ones only a clean x = 2 stores them: a loss
                // or an answer sent twice there may end with the error, never Complete.
                const bool besideRunningCopies = RunningCopies(h) > 0;
                // A frame sent again without its acknowledgement counts as no answer, and where it comes
                // while the logger's count is read after the last page, the count is read again once the
                // line is quiet.
                for (int first = 0; first < static_cast<int>(h.pages.size()) + 2; ++first) {
                    // The case the line cannot tell: the answer lost carried a page equal to P, so the x = 2
                    // after it brings P, as after an x = 1 never heard. At the download's first request the
                    // page P is the first page, and it is the second page that equals it. A lost first
                    // request is not placed yet either: nothing has come to place the x = 0 sent again.
                    const auto k = static_cast<size_t>(std::max(first, 1));
                    const bool nextEqualsP = k < h.pages.size() && h.pages[k] == h.pages[k - 1];
                    const bool cannotTell =
                        nextEqualsP && (answerLost || (f.kind == FaultKind::LostRequest && first == 0));
                    // An answer sent twice at once, its copy beyond the requests, ends exact where every
                    // copy of an earlier page before it is its own page with only that page since: one
                    // request, two equal frames, one page. Elsewhere the frames do not show which was sent
                    // twice (a copy stored before may have stood in for an answer).
                    bool copiesBeforeAreItsPage = first < static_cast<int>(h.pages.size());
                    for (int j = 1; copiesBeforeAreItsPage && j <= first; ++j) {
                        const auto& page = h.pages[static_cast<size_t>(j)];
                        const bool copy = std::find(h.pages.begin(), h.pages.begin() + j, page) != h.pages.begin() + j;
                        if (copy)
                            copiesBeforeAreItsPage = std::all_of(h.pages.begin() + j, h.pages.begin() + first + 1,
                                                                 [&](const auto& p) { return p == h.pages[static_cast<size_t>(first)]; });
                    }
                    const bool sentTwiceTold = f.kind == FaultKind::TwiceWithAck && f.time == 0ms &&
                                               copiesBeforeAreItsPage;
                    const bool mayEndShort = cannotTell || besideRunningCopies ||
                                             (f.kind == FaultKind::TwiceWithAck && !sentTwiceTold);
                    std::string why;
                    const Schedule s{first, {f}};
                    DownloadCause cause = DownloadCause::None;
                    const Outcome o = RunDownload(h, s, t, &why, nullptr, nullptr, &cause);
                    const std::string what = std::string(h.name) + ", " + t.name + ", turnaround " +
                                             std::to_string(t.turnaround.count()) + " ms, " + s.Text() + ": " + why;
                    tally.Add(o, false, what);
                    if (o != Outcome::Exact) {
                        EXPECT_TRUE(mayEndShort && (o == Outcome::Short || o == Outcome::Error)) << what;
                    }
                    if (o != Outcome::Exact && cannotTell && !besideRunningCopies) {
                        EXPECT_EQ(o, Outcome::Short) << what;
                        EXPECT_EQ(cause, DownloadCause::AnswerLost) << what;
                    }
                }
            }
            std::printf("One fault, %s, %s: %s\n", h.name, t.name, tally.Text().c_str());
            Expect(tally);
        }
    }
}

// An answer sent twice beside a stopped clock's equal pages. Where the frames
// show which was sent twice, the download ends exact: inside a run of equal
// pages (and on its first page) the whole answer sent again at once brings
// one request two equal frames, and one page is stored. Where they do not,
// it never ends Complete with a wrong record. Pages A, A, B, A, the answer
// that brought B sent again at once, show the frames A, A, B, B; so does a
// logger whose pages are A, B, B when the answer that brought the first A
// comes again in place of the next answer, every answer after it one
// behind. Both loggers count the same records: both end with the error,
// the cause named. And a second equal frame is spent only where no other
// frame came between it and the copy it may account for: two answers sent
// twice in one run of A, A; an answer sent twice and the next one late.
TEST_F(HistorySimulatedLineTest, AnAnswerSentTwiceBesideEqualPagesEndsExactWhereTheFramesShowIt) {
    const PageSpec a{500, 7, true}, b{500, 9, true};
    const History run = StoppedRun();
    const History aaba = Built("pages A, A, B, A of a stopped clock", {{2, {a, a, b, a}}, {3, {}}});
    const History abb = Built("pages A, B, B of a stopped clock", {{2, {a, b, b}}, {4, {}}});
    const History aba = Built("pages A, B, A of a stopped clock", {{2, {a, b, a}}, {4, {}}});
    const auto twiceWithAck = [](milliseconds t) { return LineFault{FaultKind::TwiceWithAck, t}; };
    const auto late = [](milliseconds t) { return LineFault{FaultKind::Late, t}; };
    enum class Want { Exact, SentTwice, NotWrong };
    struct Row {
        const char* name;
        const History& h;
        Schedule s;
        Want want;
    };
    const Row rows[] = {
        {"inside a run, at its first page", run, {2, {twiceWithAck(0ms)}}, Want::Exact},
        {"inside a run, at a copy", run, {4, {twiceWithAck(0ms)}}, Want::Exact},
        {"inside a run, at its last page", run, {6, {twiceWithAck(0ms)}}, Want::Exact},
        {"a copy of a page before P", aba, {4, {twiceWithAck(0ms)}}, Want::Exact},
        {"A, A, B, A: the answer that brought B", aaba, {4, {twiceWithAck(0ms)}}, Want::SentTwice},
        {"A, B, B: the answer that brought the first A, one behind", abb, {2, {twiceWithAck(50ms)}}, Want::SentTwice},
        {"two answers sent twice in a run of A, A", aaba, {2, {twiceWithAck(50ms), twiceWithAck(0ms)}},
         Want::NotWrong},
        {"an answer sent twice, the next late", aba, {2, {twiceWithAck(50ms), late(1600ms)}}, Want::NotWrong},
        {"the same, and the one after late too", aba, {2, {twiceWithAck(50ms), late(1600ms), late(2300ms)}},
         Want::NotWrong},
        {"the same on A, A, B, A", aaba, {4, {twiceWithAck(50ms), late(1600ms), late(2300ms)}}, Want::NotWrong},
        // Two answers sent twice and an answer broken: the frames A, A, A, A come for three requests
        // whether the logger was at A for all three or the third answer (B) is still on its way, and a
        // broken frame, before the spare A or after it, is the only trace of B.
        {"two answers sent twice on A, A, the next broken", aaba,
         {2, {twiceWithAck(50ms), twiceWithAck(0ms), {FaultKind::DroppedByte}}}, Want::NotWrong},
        {"an answer sent twice, the next broken, the one after sent twice", aba,
         {2, {twiceWithAck(50ms), {FaultKind::DroppedByte}, twiceWithAck(0ms)}}, Want::NotWrong},
        // The same where the third answer comes without its acknowledgement: a frame not counted.
        {"two answers sent twice on A, A, the next without its acknowledgement", aaba,
         {2, {twiceWithAck(50ms), twiceWithAck(0ms), {FaultKind::LostAck}}}, Want::NotWrong},
        {"an answer sent twice, the next without its acknowledgement, the one after sent twice", aba,
         {2, {twiceWithAck(50ms), {FaultKind::LostAck}, twiceWithAck(0ms)}}, Want::NotWrong},
    };
    for (const Timing& base : {kDirect, kModem})
        for (const milliseconds turnaround : {0ms, 5ms, 20ms}) {
            const Timing t = WithTurnaround(base, turnaround);
            for (const Row& r : rows) {
                std::string why;
                DownloadCause cause = DownloadCause::None;
                const Outcome o = RunDownload(r.h, r.s, t, &why, nullptr, nullptr, &cause);
                const std::string what = std::string(r.name) + ", " + t.name + ", turnaround " +
                                         std::to_string(turnaround.count()) + " ms, " + r.s.Text() + ": " + why;
                switch (r.want) {
                case Want::Exact: EXPECT_EQ(o, Outcome::Exact) << what; break;
                case Want::SentTwice:
                    EXPECT_EQ(o, Outcome::Error) << what;
                    EXPECT_EQ(cause, DownloadCause::AnswerSentTwice) << what;
                    break;
                case Want::NotWrong:
                    EXPECT_TRUE(o == Outcome::Exact || o == Outcome::Short || o == Outcome::Error) << what;
                    break;
                }
            }
        }
}

// Two cases a search over schedules found. On the modem, with two stopped
// pages at the end (running, running, A, A): request 0's answer sent again
// 3 s later comes while the download asks a page again (x = 2), five more
// faults on the requests after it. Taken as the logger's copy of the page
// stored last, it made the x = 1 after it skip the second running page, and
// a later copy evened the counts: Complete, a running page missing, a
// stopped page twice. Every such schedule of lost requests, lost
// acknowledgements, late answers and answers sent again must end exact,
// Short or with the error.
TEST_F(HistorySimulatedLineTest, AnEarlyAnswerSentAgainAmongSixFaultsOnTheModem) {
    const PageSpec a{500, 7, true};
    const History h = HistoryOf("running, running, A, A", {{0, 0, false}, {10, 10, false}, a, a});
    const LineFault copy{FaultKind::TwiceWithAck, 3000ms};
    const LineFault menu[] = {{FaultKind::LostRequest},          {FaultKind::LostAck},
                              {FaultKind::Late, 1600ms},          {FaultKind::TwiceWithAck, 50ms},
                              {FaultKind::TwiceWithAck, 300ms}};
    constexpr int kKinds = static_cast<int>(std::size(menu));
    for (const milliseconds turnaround : {0ms, 20ms, 300ms}) {
        const Timing t = WithTurnaround(kModem, turnaround);
        Tally tally;
        int onAnAskAgain = 0;
        // Every choice of the menu on requests 1 to 5.
        for (int row = 0; row < kKinds * kKinds * kKinds * kKinds * kKinds; ++row) {
            Schedule s{0, {copy}};
            for (int k = 0, r = row; k < 5; ++k, r /= kKinds) s.faults.push_back(menu[r % kKinds]);
            std::string why;
            int copyAfterX = -1;
            const Outcome o = RunDownload(h, s, t, &why, nullptr, &copyAfterX);
            onAnAskAgain += copyAfterX == 2 ? 1 : 0;
            const std::string what = std::string(h.name) + ", " + t.name + ", turnaround " +
                                     std::to_string(turnaround.count()) + " ms, " + s.Text() + ": " + why;
            tally.Add(o, false, what);
            EXPECT_TRUE(o == Outcome::Exact || o == Outcome::Short || o == Outcome::Error) << what;
        }
        std::printf("An early answer sent again among six faults, modem, turnaround %lld ms: %s; the copy came "
                    "after an x = 2 in %d\n",
                    static_cast<long long>(turnaround.count()), tally.Text().c_str(), onAnAskAgain);
        // The table holds the case: the copy comes while a page is asked again.
        EXPECT_GT(onAnAskAgain, 0) << t.name << ", turnaround " << turnaround.count() << " ms";
        Expect(tally);
    }
}

// On a line that hands bytes on in 16 ms chunks, as a USB adapter does: one
// whole answer (or its frame) sent again 3 s later, at the second request.
// A running clock's history ends exact on both lines: on the chunked line,
// from a logger quick to answer, the copy comes with the answers held back
// behind it, and was taken as the logger's repeat of the page stored last,
// which cost a running page (Short). Neither line may end Complete with a
// wrong record, whatever the history; on a clean line every history ends
// exact on both.
TEST_F(HistorySimulatedLineTest, AnAnswerSentAgainOnALineThatHandsBytesOnInChunks) {
    std::vector<History> histories = LoggersHistories();
    histories.push_back(StoppedRun());
    histories.push_back(Running());
    histories.push_back(MakeHistory("a running clock's 4 pages", 4));
    const LineFault none{FaultKind::Late, 0ms};
    for (const Timing& line : {kChunkedLine, kDirect})
        for (const milliseconds turnaround : {0ms, 1ms, 5ms, 20ms, 50ms, 300ms}) {
            const Timing t = WithTurnaround(line, turnaround);
            Tally tally, runningTally;
            for (const History& h : histories)
                for (const LineFault& f :
                     {none, LineFault{FaultKind::TwiceWithAck, 3000ms}, LineFault{FaultKind::Twice, 3000ms}}) {
                    std::string why;
                    const Schedule s{1, {f}};
                    const Outcome o = RunDownload(h, s, t, &why);
                    const std::string what = std::string(h.name) + ", " + t.name + ", turnaround " +
                                             std::to_string(turnaround.count()) + " ms, " + s.Text() + ": " + why;
                    tally.Add(o, false, what);
                    if (!h.stoppedClock) runningTally.Add(o, false, what);
                    if (&f == &none || !h.stoppedClock) EXPECT_EQ(o, Outcome::Exact) << what;
                    else EXPECT_TRUE(o == Outcome::Exact || o == Outcome::Short || o == Outcome::Error) << what;
                }
            std::printf("An answer sent again 3 s later at the second request, %s, turnaround %lld ms: %s; on a "
                        "running clock: %s\n",
                        t.name, static_cast<long long>(turnaround.count()), tally.Text().c_str(),
                        runningTally.Text().c_str());
            Expect(tally);
        }
}

// Faults on any requests, not only neighbouring ones: every pair with one
// to four clean exchanges between, and spread triples (each gap 0 to 4,
// not both 0) sampled, over every history a logger makes, from the second
// and the fourth request. The run time is bounded by the sample: every
// 61st triple, in the checked build (tests/support/UnderSanitizers.h)
// every 16th pair and every 977th triple.
class SpreadFaultsOnALoggersHistory : public HistorySimulatedLineTest,
                                      public ::testing::WithParamInterface<std::tuple<int, milliseconds>> {};

TEST_P(SpreadFaultsOnALoggersHistory, PairsAndTriplesWithCleanExchangesBetween) {
    const History h = EveryHistory().at(static_cast<size_t>(std::get<0>(GetParam())));
    const Timing t = WithTurnaround(kDirect, std::get<1>(GetParam()));
    const std::vector<LineFault> menu = FaultMenu(t);
    const LineFault none{FaultKind::Late, 0ms};
    const auto spread = [&](std::initializer_list<std::pair<int, LineFault>> gapsAndFaults) {
        std::vector<LineFault> faults;
        for (const auto& [gap, f] : gapsAndFaults) {
            if (!faults.empty()) faults.insert(faults.end(), static_cast<size_t>(gap), none);
            faults.push_back(f);
        }
        return faults;
    };
    const size_t pairStride = testsupport::kUnderSanitizers ? 16 : 1;
    const size_t tripleStride = testsupport::kUnderSanitizers ? 977 : 61;
    Tally tally;
    size_t pairs = 0, triples = 0;
    for (const int first : {1, 3})
        for (const LineFault& a : menu)
            for (const LineFault& b : menu) {
                for (int gap = 1; gap <= 4; ++gap)
                    if (pairs++ % pairStride == 0) Run(tally, h, {first, spread({{0, a}, {gap, b}})}, t);
                for (const LineFault& c : menu)
                    for (int g1 = 0; g1 <= 4; ++g1)
                        for (int g2 = 0; g2 <= 4; ++g2)
                            if ((g1 > 0 || g2 > 0) && triples++ % tripleStride == 0)
                                Run(tally, h, {first, spread({{0, a}, {g1, b}, {g2, c}})}, t);
            }
    std::printf("Spread pairs and triples, %s, turnaround %lld ms: %s\n", h.name,
                static_cast<long long>(t.turnaround.count()), tally.Text().c_str());
    Expect(tally, kSpreadLeftOpen);
}

INSTANTIATE_TEST_SUITE_P(HistorySimulatedLineTest, SpreadFaultsOnALoggersHistory,
                         ::testing::Combine(::testing::Range(0, 9), ::testing::Values(0ms, 50ms, 300ms)),
                         [](const ::testing::TestParamInfo<std::tuple<int, milliseconds>>& info) {
                             return "History" + std::to_string(std::get<0>(info.param)) + "Turnaround" +
                                    std::to_string(std::get<1>(info.param).count()) + "ms";
                         });

// Rows found from outside, each a wrong end on the rule before it was
// mended. A, A, B, A: a byte dropped in an answer, two clean exchanges, a
// lost request, two clean exchanges, a lost request. The answer lost on its
// way back was forgiven once when the page after it was stored alone from
// an x = 2, and again when a later page settled the requests before it:
// the second lost request then looked answered, and a stopped page was
// stored twice and another missed at the logger's count.
TEST_F(HistorySimulatedLineTest, ALossIsForgivenOnce) {
    const PageSpec a{500, 7, true}, b{500, 9, true};
    const History aaba = Built("pages A, A, B, A of a stopped clock", {{2, {a, a, b, a}}, {3, {}}});
    const LineFault none{FaultKind::Late, 0ms}, lost{FaultKind::LostRequest}, dropped{FaultKind::DroppedByte};
    const Schedule s{0, {dropped, none, none, lost, none, none, lost}};
    for (const Timing& base : {kDirect, kModem})
        for (const milliseconds turnaround : {0ms, 5ms, 20ms, 50ms})
            for (int first = 0; first <= 8; ++first) {
                Schedule at = s;
                at.first = first;
                const Timing t = WithTurnaround(base, turnaround);
                std::string why;
                const Outcome o = RunDownload(aaba, at, t, &why);
                EXPECT_TRUE(o == Outcome::Exact || o == Outcome::Short || o == Outcome::Error)
                    << t.name << ", turnaround " << turnaround.count() << " ms, " << at.Text() << ": " << why;
            }
}

// Found by the spread-fault property. A, A, B, A at a turnaround of 300 ms:
// the answer that brought the second A sent again 3 s later, the answer two
// requests on sent twice at once, an acknowledgement lost five exchanges
// after that. The copy of A came first while three answers were owed, and
// the two B behind it evened the counts: it was stored as the page the x = 1
// moved to, and the lost acknowledgement later evened the surplus it left.
// Complete at the logger's count, B and a running page missed. The answers
// after a copy must be its page for the counts to store it; a frame after it
// that broke under way, or whose check failed, may have been another page
// too (two byte-equal stopped runs, a lost request, an answer sent twice
// 300 ms later, the next answer's frame broken; a stopped run, an answer
// sent again 3 s later, a byte changed in the answer two requests on, a
// frame cut five after: else Complete, off by a stopped page). The same
// faults as the first row at other turnarounds and places may meet only the
// case the header leaves open (from request 2 at 300 ms: B twice and the
// running page after the run missed), never a wrong Complete beyond it.
TEST_F(HistorySimulatedLineTest, ACopyFollowedByAnotherPageIsNotStored) {
    const PageSpec a{500, 7, true}, b{500, 9, true};
    const History aaba = Built("pages A, A, B, A of a stopped clock", {{2, {a, a, b, a}}, {3, {}}});
    const History twoRuns = Built("two stopped runs of byte-equal pages", {{2, {a, a}}, {2, {a, a}}, {1, {}}});
    const History stoppedRun = StoppedRun();
    const LineFault none{FaultKind::Late, 0ms};
    const std::vector<LineFault> faults = {{FaultKind::TwiceWithAck, 3000ms}, none, {FaultKind::Twice, 0ms}, none,
                                           none, none, none, {FaultKind::LostAck}};
    struct Row {
        const History& h;
        Schedule s;
        milliseconds turnaround;
    };
    const Row rows[] = {
        {aaba, {3, faults}, 300ms},
        {twoRuns,
         {4, {{FaultKind::LostRequest}, {FaultKind::TwiceWithAck, 300ms}, {FaultKind::DroppedByte}}},
         0ms},
        {stoppedRun,
         {3,
          {{FaultKind::TwiceWithAck, 3000ms}, none, {FaultKind::ChangedByte}, none, none, none, none,
           {FaultKind::CutShort}}},
         50ms},
    };
    for (const Row& r : rows) {
        std::string why;
        const Outcome o = RunDownload(r.h, r.s, WithTurnaround(kDirect, r.turnaround), &why);
        EXPECT_TRUE(o == Outcome::Exact || o == Outcome::Short || o == Outcome::Error)
            << r.h.name << ", turnaround " << r.turnaround.count() << " ms, " << r.s.Text() << ": " << why;
    }
    for (const milliseconds turnaround : {0ms, 50ms, 300ms})
        for (int first = 1; first <= 5; ++first) {
            const Schedule s{first, faults};
            std::string why;
            EXPECT_NE(RunDownload(aaba, s, WithTurnaround(kDirect, turnaround), &why), Outcome::Wrong)
                << "turnaround " << turnaround.count() << " ms, " << s.Text() << ": " << why;
        }
}

// A lone byte beside an answer a second or more late, on a history of
// distinct pages: every row of the real line's grid (StrayByteGrid of
// tests/support/HistoryLateAnswers.h, whose few rows on the emulators show
// the whole path) here in simulated time, on the direct line and through the
// modem, at each turnaround and at the first, middle and last pages. 0xFA,
// the acknowledgement's value, and 0xF8, a frame's start, are no answer;
// 0x55 is the control. The answer late by the reply time-out and 6 ticks,
// twice it and 2, three times it (1.6 s, 2.2 s and 3 s on the direct line;
// the same latenesses through the modem, whose time-out is 4 ticks); the
// byte in the gap after the failed exchange or inside the next one, while it
// waits for the acknowledgement; with and without the answer after it late
// as well. Every download ends complete and exact.
TEST_F(HistorySimulatedLineTest, AStrayByteBesideALateAnswerEndsExact) {
    const History h = MakeHistory("a running clock's 20 pages", 19);
    const auto ticks = [](int n) { return milliseconds(100 * n); };
    for (const Timing& base : {kDirect, kModem})
        for (const milliseconds turnaround : {0ms, 20ms}) {
            const Timing t = WithTurnaround(base, turnaround);
            // The failed exchange ends a time-out after the request; the
            // next request goes 5 ticks (the pause) later.
            const int gap = t.timeoutTicks + 2, inside = t.timeoutTicks + 7;
            Tally tally;
            for (const uint8_t value : {0xFA, 0xF8, 0x55})
                for (const int late : {16, 22, 30})
                    for (const int stray : {gap, inside})
                        for (const bool secondLate : {false, true})
                            for (const int first : {0, 5, 9, 18}) {
                                Schedule s{first, {{FaultKind::LateWithStray, ticks(late), value, ticks(stray)}}};
                                if (secondLate) s.faults.push_back({FaultKind::Late, ticks(late)});
                                std::string why;
                                const Outcome o = RunDownload(h, s, t, &why);
                                const std::string what = std::string(t.name) + ", turnaround " +
                                                         std::to_string(turnaround.count()) + " ms, " + s.Text() +
                                                         ": " + why;
                                tally.Add(o, false, what);
                                EXPECT_EQ(o, Outcome::Exact) << what;
                            }
            std::printf("A stray byte beside a late answer, %s, turnaround %lld ms: %s\n", t.name,
                        static_cast<long long>(turnaround.count()), tally.Text().c_str());
            Expect(tally);
        }
}

// The reply frame of a page request sent twice, on a history of distinct
// pages: every row of the real line's grid (AnswerSentTwiceGrid of
// tests/support/HistoryLateAnswers.h, whose few rows on the emulators show
// the whole path) here in simulated time, on the direct line, through the
// modem and from a logger slow to answer, at the first, middle and last
// pages: the copy at once, 0.1 s, 0.5 s and 1.5 s after the first; at once
// and 0.5 s after the answer to a request sent again after a lost one; 0.5 s
// after the page before a lost request, while that request waits; and 0.5 s
// after the page before an answer 1.5 s late. Every download ends complete
// and exact.
TEST_F(HistorySimulatedLineTest, AFrameSentTwiceOnDistinctPagesEndsExact) {
    const History h = MakeHistory("a running clock's 20 pages", 19);
    const auto twice = [](milliseconds t) { return LineFault{FaultKind::Twice, t}; };
    const LineFault lost{FaultKind::LostRequest}, late{FaultKind::Late, 1500ms};
    const std::vector<std::vector<LineFault>> rows = {
        {twice(0ms)},       {twice(100ms)},      {twice(500ms)},       {twice(1500ms)},
        {lost, twice(0ms)}, {lost, twice(500ms)}, {twice(500ms), lost}, {twice(500ms), late},
    };
    for (const Timing& t : {kDirect, kModem, kSlowLogger}) {
        Tally tally;
        for (const auto& row : rows)
            for (const int first : {0, 4, 9, 18}) {
                const Schedule s{first, row};
                std::string why;
                const Outcome o = RunDownload(h, s, t, &why);
                const std::string what = std::string(t.name) + ", " + s.Text() + ": " + why;
                tally.Add(o, false, what);
                EXPECT_EQ(o, Outcome::Exact) << what;
            }
        std::printf("A frame sent twice on distinct pages, %s: %s\n", t.name, tally.Text().c_str());
        Expect(tally);
    }
}

} // namespace


// ---- Every page read by its own address ----
// The model logger reads its memory by address (08) unless told otherwise;
// its memory holds each history page's record area at page 8 + k.

namespace {

// The history of a logger that logs while it is downloaded, its memory
// erased (0xFF) past each page's records, as a logger's flash is.
History LoggingOn(History h, const char* name, LoggingDuring logging) {
    h.name = name;
    h.logging = logging;
    h.stoppedClock = h.stoppedClock || logging.stopped;
    for (size_t k = 0; k < h.pages.size(); ++k) {
        auto& page = h.pages[k];
        std::fill(page.begin() + 1 + page[0] * 24, page.end(), uint8_t{0xFF});
        h.frames[k] = frame::Encode(page);
    }
    return h;
}

// One record logged: after the last, on the last page or a new one.
void LogOneRecord(History& h) {
    const auto& before = h.pages.back()[0] > 0 ? h.pages.back() : h.pages[h.pages.size() - 2];
    const auto at = before.begin() + 1 + (before[0] - 1) * 24;
    const uint32_t w = at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
    const int minute = static_cast<int>(((w >> 17 & 31) - 10) * 1440 + (w >> 12 & 31) * 60 + (w >> 6 & 63));
    const int reading = at[4] | at[5] << 8;
    const int step = h.logging.stopped ? 0 : 1;
    const std::vector<uint8_t> record = MakePage(1, minute + step, reading + step, false);
    if (h.pages.back()[0] == kPerPage) {
        std::vector<uint8_t> empty(kHistoryPageBytes, 0xFF);
        empty[0] = 0;
        h.pages.push_back(empty);
        h.frames.insert(h.frames.end() - 1, frame::Encode(empty));
    }
    auto& page = h.pages.back();
    std::copy(record.begin() + 1, record.begin() + 25, page.begin() + 1 + page[0] * 24);
    ++page[0];
    ++h.records;
    h.frames[h.pages.size() - 1] = frame::Encode(page);
}

// The model logger of a history that logs during the download: it logs
// as the history says before it answers a page request, its memory and its
// status count growing.
class LoggingLoggerLine final : public SimulatedLoggerLine {
public:
    LoggingLoggerLine(History& live, int first, std::vector<LineFault> faults, const Timing& timing)
        : SimulatedLoggerLine(live.frames, live.records, first, std::move(faults), timing), live_(live) {}

private:
    void PageRequestHeard(int request) override {
        if (request < live_.logging.from) return;
        for (int i = 0; i < live_.logging.perRequest; ++i) LogOneRecord(live_);
        SetRecordCount(live_.records);
    }
    History& live_;
};

// The radio as TavimoAccess talks to it: its reply time-out (8 ticks), the
// line at 38400 baud, and the server radio's hold of a byte that may begin
// its escape text (20 ms at most), taken each way.
const Timing kRadio{"radio", 8, 38400, 20ms, 20ms};

struct AddressRun {
    Outcome outcome = Outcome::Wrong;
    HistoryDownload::Way way = HistoryDownload::Way::Undecided;
    int reads = 0;     // the 08 requests the logger heard
    int failures = 0;  // failed exchanges the window shows
    long loggedDuring = 0; // records the logger logged during the download
    std::string why;
};

// Loggers that log during the download: a running clock a record at each
// request heard; a stopped clock at its last pages four at each, its pages
// logged equal byte for byte to those of its run.
std::vector<History> LoggingDuringTheDownload() {
    const PageSpec a{500, 7, true}, lastA{500, 7, true, 5};
    return {
        LoggingOn(Running(), "a running clock's pages, a record logged at each request", {0, 1, false}),
        LoggingOn(Built("", {{7, {a, a, lastA}}}), "a stopped run at the last pages, four records logged at each request",
                  {1, 4, true}),
    };
}

// One download with the logger's memory readable by address (or not), its
// records compared with the logger's.
AddressRun RunByAddress(const History& h, const Schedule& schedule, const Timing& timing, bool reads = true,
                        bool firstPageDiffers = false) {
    AddressRun out;
    // The logger as it stands when the download ends (it may log during it).
    History live = h;
    std::unique_ptr<SimulatedLoggerLine> logger =
        h.logging.perRequest > 0
            ? std::make_unique<LoggingLoggerLine>(live, schedule.first, schedule.faults, timing)
            : std::make_unique<SimulatedLoggerLine>(live.frames, live.records, schedule.first, schedule.faults, timing);
    SimulatedLoggerLine& line = *logger;
    line.ReadsByAddress(reads, firstPageDiffers);
    gCommTimeout = timing.timeoutTicks;
    const platform::SimulatedTime simulated(&SimNow, &SimulatedPump, MSComm1().port, line, timing.baud);
    gHistoryCount = 0;
    HistoryDownload d(h.records);
    d.Begin();
    if (!StepToTheEnd(d, &out.why)) out.outcome = Outcome::Hung;
    MSComm1().port.Close();
    gSimNow += 1h;
    out.way = d.ChosenWay();
    out.reads = line.Reads();
    out.failures = d.TotalFailures();
    if (out.outcome == Outcome::Hung) return out;
    switch (d.End()) {
    // Short: the logger's first records, each once and in order.
    case DownloadEnd::Short: out.outcome = ShortOfTheLogger(live, &out.why); break;
    case DownloadEnd::Error: out.outcome = Outcome::Error; break;
    // By address: exactly the records of the count read before the
    // download. By 0D: those the logger holds when its count is read again
    // after the last page.
    case DownloadEnd::Complete:
        out.outcome = CompareWithTheLogger(out.way == HistoryDownload::Way::Address ? h : live, &out.why);
        break;
    default: out.why = "ended otherwise"; break;
    }
    out.loggedDuring = live.records - h.records;
    return out;
}

// The faults of the address path's property: every kind, a late answer
// within the reply time-out, past it and past the next request, an answer
// sent again at once and much later, a stray start, acknowledgement and
// escape byte.
std::vector<LineFault> AddressFaultMenu(const Timing& t) {
    const auto timeout = milliseconds(100 * t.timeoutTicks);
    return {
        {FaultKind::LostRequest},   {FaultKind::LostAck},         {FaultKind::Late, timeout / 2},
        {FaultKind::Late, 2300ms},  {FaultKind::UnackedLate, 250ms}, {FaultKind::ChangedByte},
        {FaultKind::DroppedByte},   {FaultKind::CutShort},        {FaultKind::Twice, 0ms},
        {FaultKind::TwiceWithAck, 50ms}, {FaultKind::TwiceWithAck, 3000ms}, {FaultKind::Stray, 0ms, 0xF8},
        {FaultKind::Stray, 0ms, 0xFA},
    };
}

} // namespace

TEST_F(HistorySimulatedLineTest, TheWayChosen) {
    // By address where the memory has not wrapped and the first page agrees
    // both ways; by 0D where the logger refuses 08, where the first pages
    // differ and where the memory has wrapped (or may have).
    const History h = Running();
    const long pages = static_cast<long>(h.pages.size());
    const uint8_t wrapBefore = DataWrapAroundFlag;
    DataWrapAroundFlag = 1;
    {
        const AddressRun r = RunByAddress(h, {}, kDirect);
        EXPECT_EQ(r.way, HistoryDownload::Way::Address);
        EXPECT_EQ(r.outcome, Outcome::Exact) << r.why;
        EXPECT_EQ(r.reads, pages); // page 8 once, then every other page
        EXPECT_EQ(r.failures, 0);
    }
    {
        const AddressRun r = RunByAddress(h, {}, kDirect, false);
        EXPECT_EQ(r.way, HistoryDownload::Way::Pages) << "08 refused";
        EXPECT_EQ(r.outcome, Outcome::Exact) << r.why;
        EXPECT_EQ(r.reads, 0);
    }
    {
        const AddressRun r = RunByAddress(h, {}, kDirect, true, true);
        EXPECT_EQ(r.way, HistoryDownload::Way::Pages) << "the first pages differ";
        EXPECT_EQ(r.outcome, Outcome::Exact) << r.why;
        EXPECT_EQ(r.reads, 1);
    }
    {
        // A full memory that wraps: its count is what pages 8..4095 hold;
        // the pages are read by 0D, whose first request goes first.
        History full = h;
        full.records = HistoryDownload::MemoryCapacity(PageGeometry(kAnalog, kPulse));
        const AddressRun r = RunByAddress(full, {}, kDirect);
        EXPECT_EQ(r.way, HistoryDownload::Way::Pages) << "a wrapped memory";
        EXPECT_EQ(r.reads, 0);
    }
    DataWrapAroundFlag = wrapBefore;
}

// A clean download by address adds no time of its own to the line's: in
// simulated time, where waking costs nothing, it takes what its bytes take
// on the wire (the requests with their address, the acknowledgements, the
// answers with their echo) from a logger that answers at once. A pause, a
// wait that ends on the tick rather than with its bytes, or a request sent
// later than the last byte of the answer before, would show here.
TEST_F(HistorySimulatedLineTest, ACleanDownloadByAddressTakesOnlyTheWiresTime) {
    const History h = MakeHistory("a running clock's 100 pages", 99);
    for (const int baud : {9600, 38400, 115200}) {
        Timing t = WithTurnaround(kDirect, 0ms);
        t.baud = baud;
        SimulatedLoggerLine line(h.frames, h.records, 0, {}, t);
        line.ReadsByAddress(true);
        const platform::SimulatedTime simulated(&SimNow, &SimulatedPump, MSComm1().port, line, t.baud);
        gHistoryCount = 0;
        HistoryDownload d(h.records);
        d.Begin();
        auto& port = MSComm1().port;
        const long bytes0 = port.BytesIn() + port.BytesOut();
        const auto start = gSimNow;
        std::string why;
        ASSERT_TRUE(StepToTheEnd(d, &why)) << why;
        const auto took = gSimNow - start;
        const long bytes = port.BytesIn() + port.BytesOut() - bytes0;
        port.Close();
        gSimNow += 1h;
        EXPECT_EQ(d.End(), DownloadEnd::Complete);
        EXPECT_EQ(d.ChosenWay(), HistoryDownload::Way::Address);
        const auto wire = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(10) * bytes) / baud;
        // 101 exchanges (page 8 both ways, then 99 pages): a microsecond
        // each for the clock's rounding.
        EXPECT_LE(took, wire + 101us) << baud << " baud";
        EXPECT_GE(took, wire - 101us) << baud << " baud";
    }
}

TEST_F(HistorySimulatedLineTest, ReadableByAddressOnlyWhereTheMemoryCannotHaveWrapped) {
    const HistoryPageGeometry g = PageGeometry(kAnalog, kPulse);
    const long full = HistoryDownload::MemoryCapacity(g);
    EXPECT_EQ(full, 4088L * kPerPage);
    EXPECT_EQ(HistoryDownload::PageAddress(0), 8 * 256);
    EXPECT_EQ(HistoryDownload::PageAddress(4087), 4095L * 256);
    struct Row {
        long count;
        bool wrapOn;
        bool readable;
    };
    for (const Row& r : {Row{0, false, false}, Row{1, true, true}, Row{full - 1, true, true}, Row{full, true, false},
                         Row{full, false, true}, Row{full + 1, false, false}}) {
        EXPECT_EQ(HistoryDownload::ReadableByAddress(r.count, g, r.wrapOn), r.readable)
            << r.count << " records, wrapping " << (r.wrapOn ? "on" : "off");
    }
}

// Every cluster of up to three faults on any requests, spread with 0 to 4
// clean exchanges between them (the spreads of a cluster of three taken in
// turn, so that each cluster meets one of them), from the first request on
// (the page 8 read and 0D's first page among them), over every history (each
// cluster of three on one history in turn, loggers that log during the
// download among them), at several turnarounds, on the modem, the radio and
// the chunked line: read by address,
// every download is exact (no cluster of three faults reaches the limit of
// failures); never a wrong Complete, never a hang. A cluster that takes
// every acknowledgement of page 8's tries is a logger that refuses 08 to the
// download: the 0D rule reads the pages, and is held to its own bounds.
class EveryAddressCluster : public HistorySimulatedLineTest, public ::testing::WithParamInterface<int> {};

TEST_P(EveryAddressCluster, EndsExact) {
    std::vector<History> histories = LoggersHistories();
    histories.push_back(Running());
    histories.push_back(StoppedRun());
    for (const History& h : LoggingDuringTheDownload()) histories.push_back(h);
    const Timing timings[] = {WithTurnaround(kDirect, 0ms), kDirect, kSlowLogger, kModem, kChunkedLine, kRadio};
    const Timing& t = timings[GetParam()];
    const std::vector<LineFault> menu = AddressFaultMenu(t);
    const LineFault clean{FaultKind::Clean};
    // Under sanitizers a sample: every seventh cluster.
    const size_t stride = kUnderSanitizers ? 7 : 1;
    size_t index = 0;
    Tally tally;
    long byAddress = 0, fellBack = 0;
    auto run = [&](const History& h, const Schedule& s) {
        if (!SampledRow(index++, stride)) return;
        const AddressRun r = RunByAddress(h, s, t);
        const std::string what = std::string(h.name) + ", " + t.name + ", " + s.Text() + ": " + r.why;
        // Faults that take every acknowledgement of page 8's two tries look
        // like a logger that refuses 08: the 0D rule then reads the pages.
        if (r.way != HistoryDownload::Way::Address) {
            ++fellBack;
            tally.Add(r.outcome, h.stoppedClock && s.Residual(), what);
            return;
        }
        ++byAddress;
        if (r.outcome != Outcome::Exact) ADD_FAILURE() << "read by address, not exact: " << what;
        tally.Add(r.outcome, false, what);
    };
    auto spread = [&](std::vector<LineFault> faults, int gaps) {
        std::vector<LineFault> out;
        for (size_t i = 0; i < faults.size(); ++i) {
            if (i > 0) out.insert(out.end(), static_cast<size_t>(gaps % 5), clean);
            gaps /= 5;
            out.push_back(faults[i]);
        }
        return out;
    };
    // Every single fault and pair on every history; every cluster of three
    // on one history in turn, so that each meets every cluster over the
    // histories.
    size_t triple = 0;
    for (size_t hi = 0; hi < histories.size(); ++hi) {
        const History& h = histories[hi];
        int turn = 0;
        for (const LineFault& a : menu) {
            run(h, {turn++ % 6, {a}});
            for (const LineFault& b : menu) {
                run(h, {turn % 4, spread({a, b}, turn % 5)});
                ++turn;
                for (const LineFault& c : menu) {
                    if (triple++ % histories.size() == hi) run(h, {turn % 3, spread({a, b, c}, turn % 25)});
                    ++turn;
                }
            }
        }
    }
    std::printf("Clusters of up to three faults read by address, %s: %ld read by address, %ld by 0D after page 8 "
                "went unacknowledged; %s\n",
                t.name, byAddress, fellBack, tally.Text().c_str());
    // Only the clusters that hit every send of page 8's two tries fall back.
    EXPECT_LT(fellBack * 50, tally.runs) << tally.Text();
    Expect(tally);
}

INSTANTIATE_TEST_SUITE_P(HistorySimulatedLineTest, EveryAddressCluster, ::testing::Range(0, 6));

// Records logged during a download by address come with the next one: the
// first ends Complete with exactly the count read before it, though the
// logger's last page and the pages after it fill as it is read; the next,
// from the count the logger then has, brings every record, exact.
// A logger that logs during the download, read page by page (it refuses
// reads by address): every pair of faults with 0 to 4 clean exchanges
// between, from the second and the fourth request, at turnarounds 0, 50 and
// 300 ms. Complete only with the records the logger holds when its count is
// read after the last page; Short with its first records; never a wrong
// record but where the case left open allows it, held to its bound.
TEST_F(HistorySimulatedLineTest, SpreadPairsOnALoggerThatLogsDuringThe0DDownload) {
    const size_t stride = kUnderSanitizers ? 16 : 1;
    size_t index = 0;
    for (const History& h : LoggingDuringTheDownload()) {
        Tally tally;
        for (const milliseconds turnaround : {0ms, 50ms, 300ms}) {
            const Timing t = WithTurnaround(kDirect, turnaround);
            const std::vector<LineFault> menu = FaultMenu(t);
            const LineFault none{FaultKind::Late, 0ms};
            for (const int first : {1, 3})
                for (const LineFault& a : menu)
                    for (const LineFault& b : menu)
                        for (int gap = 0; gap <= 4; ++gap) {
                            if (!SampledRow(index++, stride)) continue;
                            Schedule s{first, {a}};
                            s.faults.insert(s.faults.end(), static_cast<size_t>(gap), none);
                            s.faults.push_back(b);
                            const AddressRun r = RunByAddress(h, s, t, false);
                            tally.Add(r.outcome, h.stoppedClock && s.Residual(),
                                      std::string(h.name) + ", turnaround " + std::to_string(turnaround.count()) +
                                          " ms, " + s.Text() + ": " + r.why);
                        }
        }
        std::printf("Spread pairs read by 0D from a logger logging during the download, %s: %s\n", h.name,
                    tally.Text().c_str());
        Expect(tally, kSpreadLeftOpen);
    }
}

TEST_F(HistorySimulatedLineTest, RecordsLoggedDuringADownloadByAddressComeWithTheNext) {
    for (const Timing& t : {kDirect, kRadio}) {
        for (const History& h : LoggingDuringTheDownload()) {
            const std::string what = std::string(h.name) + ", " + t.name;
            const AddressRun first = RunByAddress(h, {}, t);
            EXPECT_EQ(first.way, HistoryDownload::Way::Address) << what;
            EXPECT_EQ(first.outcome, Outcome::Exact) << what << ": " << first.why;
            EXPECT_EQ(gHistoryCount, h.records) << what;
            ASSERT_GT(first.loggedDuring, kPerPage) << what;
            // The logger as the first download left it, logging no more.
            History later = h;
            later.logging.perRequest = 0;
            for (long i = 0; i < first.loggedDuring; ++i) LogOneRecord(later);
            const AddressRun next = RunByAddress(later, {}, t);
            EXPECT_EQ(next.outcome, Outcome::Exact) << what << ", the next download: " << next.why;
            EXPECT_EQ(gHistoryCount, h.records + first.loggedDuring) << what;
        }
    }
}

}  // namespace history_simulated_line_test
