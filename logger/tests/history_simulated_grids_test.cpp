// The late-answer grids of HistoryLateAnswers.h (late answers, a frame
// stalled half-way, an early empty page, a logger that stops answering, a
// lossy line, faults beside equal pages, clusters around a lost request,
// answers sent twice) in simulated time: each case's fault list, as the
// logger emulator would take it, becomes the model logger's schedule on a
// simulated line with the timing of the link the grid ran on (the direct
// line, the telephone modem, the radio), at the same tick; the history is
// the emulator's own pages, and each download is checked as the grid checks
// it on the real line. No test here sleeps. The real line and the emulators
// keep a row of each link and kind of fault, to show the whole path.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "emulators/lib/LoggerEmulator.h"
#include "emulators/lib/LoggerFaults.h"
#include "emulators/lib/LoggerMemory.h"
#include "logger/Comm.h"
#include "logger/Frame.h"
#include "logger/History.h"
#include "logger/Protocol.h"
#include "logger/config.h"
#include "platform/LocaleInfo.h"
#include "platform/Ticks.h"
#include "tests/support/HistoryLateAnswers.h"
#include "tests/support/HistoryRecords.h"
#include "tests/support/SimulatedLoggerLine.h"
#include "tests/support/StoppedClockHistories.h"

namespace history_simulated_grids_test {

namespace {

using namespace std::chrono_literals;
using namespace testsupport;
using std::chrono::milliseconds;

// Three analog and one pulse channel: 20 records a page, as on the line.
constexpr int kChannels = 4;
constexpr int kPerPage = 20;

// The links, as the emulators make them: the logger emulator paced at the
// port's rate on the direct line; behind the modem emulator at 9600 baud,
// with the modem's reply time-out of 4 ticks; behind the radio, whose reply
// time-out is 8 ticks, at the pace of the pseudo-terminals (faster than the
// port's 38400).
Timing Direct(int baud) { return {"direct line", 10, baud, 0ms, 0ms}; }
const Timing kModemLink{"modem", 4, 9600, 1ms, 0ms};
const Timing kRadioLink{"radio", 8, 38400, 1ms, 0ms, 1'000'000};

// The emulator's history as the model logger's page frames: each page's
// record count and record area, then a page of no records for past the
// last.
std::vector<std::vector<uint8_t>> FramesOf(const emu::LoggerEmulator& logger) {
    std::vector<std::vector<uint8_t>> frames;
    const long total = logger.RecordCount();
    for (long k = 0; k * kPerPage < total; ++k) {
        std::vector<uint8_t> page(kHistoryPageBytes, 0xFF);
        page[0] = static_cast<uint8_t>(std::min<long>(kPerPage, total - k * kPerPage));
        const std::vector<uint8_t> bytes = logger.Page(emu::kHistoryFirstPage + static_cast<int>(k));
        std::copy(bytes.begin(), bytes.begin() + emu::kRecordArea, page.begin() + 1);
        frames.push_back(frame::Encode(page));
    }
    std::vector<uint8_t> empty(kHistoryPageBytes, 0xFF);
    empty[0] = 0;
    frames.push_back(frame::Encode(empty));
    return frames;
}

// The faults of an emulator's fault list on the page requests, one a
// request from the first on, as the emulator counts them: a lost request
// (noack) counts every request, the other faults the requests the logger
// carries out. A request lost by the radio (silent@c1#N) is lost as one the
// logger never heard. False, with why, for a list the model cannot make.
bool ScheduleOf(const std::string& text, std::vector<LineFault>* out, std::string* why) {
    std::vector<emu::Fault> faults;
    if (!text.empty() && !emu::ParseFaults(text, faults, why)) return false;
    auto onPages = [](const emu::Fault& f) { return f.target == emu::kAnyRequest || f.target == protocol::kCmdHistoryPage; };
    constexpr int kRequests = 2000; // past the longest download's exchanges
    out->assign(kRequests, LineFault{FaultKind::Clean});
    int last = -1;
    for (int r = 0; r < kRequests; ++r) {
        bool lost = false;
        std::vector<const emu::Fault*> hit;
        for (emu::Fault& f : faults) {
            if (!onPages(f) || f.kind == emu::FaultKind::BadAck) continue;
            const bool firstPass = f.kind == emu::FaultKind::NoAck || f.kind == emu::FaultKind::Stray;
            if (firstPass && emu::FaultHits(f)) {
                if (f.kind == emu::FaultKind::NoAck) lost = true;
                else hit.push_back(&f);
            }
        }
        if (!lost)
            for (emu::Fault& f : faults)
                if (onPages(f) && f.kind != emu::FaultKind::NoAck && f.kind != emu::FaultKind::Stray &&
                    f.kind != emu::FaultKind::BadAck && emu::FaultHits(f))
                    hit.push_back(&f);
        auto has = [&](emu::FaultKind k) -> const emu::Fault* {
            for (const emu::Fault* f : hit)
                if (f->kind == k) return f;
            return nullptr;
        };
        LineFault& at = (*out)[static_cast<size_t>(r)];
        const emu::Fault* late = has(emu::FaultKind::LateAck);
        const emu::Fault* stray = has(emu::FaultKind::Stray);
        if (lost && hit.empty()) at = {FaultKind::LostRequest};
        else if (lost) {
            *why = "request " + std::to_string(r + 1) + ": a lost request beside another fault";
            return false;
        } else if (hit.empty()) continue;
        else if (hit.size() == 2 && late && has(emu::FaultKind::LostAck)) at = {FaultKind::UnackedLate, late->delay};
        else if (hit.size() == 2 && late && stray)
            at = {FaultKind::LateWithStray, late->delay, static_cast<uint8_t>(stray->count), stray->delay};
        else if (hit.size() > 1) {
            *why = "request " + std::to_string(r + 1) + ": faults the model does not make together";
            return false;
        } else {
            const emu::Fault& f = *hit.front();
            switch (f.kind) {
            case emu::FaultKind::LateAck: at = {FaultKind::Late, f.delay}; break;
            case emu::FaultKind::LostAck: at = {FaultKind::LostAck}; break;
            case emu::FaultKind::BadCrc: at = {FaultKind::ChangedByte}; break;
            case emu::FaultKind::NoEnd: at = {FaultKind::NoEnd}; break;
            case emu::FaultKind::Stall: at = {FaultKind::Stall, f.delay}; break;
            case emu::FaultKind::EmptyPage: at = {FaultKind::EmptyPage}; break;
            case emu::FaultKind::Twice: at = {FaultKind::Twice, f.delay}; break;
            case emu::FaultKind::TwiceAck: at = {FaultKind::TwiceWithAck, f.delay}; break;
            case emu::FaultKind::Stray: at = {FaultKind::Stray, f.delay, static_cast<uint8_t>(f.count)}; break;
            case emu::FaultKind::Cut:
                if (f.count == emu::kCutHalf) {
                    at = {FaultKind::CutShort};
                    break;
                }
                [[fallthrough]];
            default: *why = std::string("a fault the model does not make: ") + emu::FaultKindName(f.kind); return false;
            }
        }
        last = r;
    }
    out->resize(static_cast<size_t>(last + 1));
    return true;
}

// A radio's lost requests (silent@c1#N) as lost page requests (noack@0D#N).
std::string WithTheRadiosLosses(const LateAnswerCase& c) {
    std::string faults = c.fault;
    for (size_t pos = 0; pos < c.linkFault.size();) {
        const size_t comma = std::min(c.linkFault.find(',', pos), c.linkFault.size());
        const std::string item = c.linkFault.substr(pos, comma - pos);
        const std::string silent = "silent@c1#";
        if (item.rfind(silent, 0) == 0) {
            if (!faults.empty()) faults += ',';
            faults += "noack@0D#" + item.substr(silent.size());
        } else {
            ADD_FAILURE() << "a link fault the model does not make: " << item;
        }
        pos = comma + 1;
    }
    return faults;
}

class HistorySimulatedGridsTest : public ::testing::Test {
public:
    void SetUp() override {
        platform::InjectLocale(platform::LocaleFacts{9, "M/d/yyyy", false});
        NumAnalogChannels = 3;
        NumDigitalChannels = 1;
        gSimNow = platform::Clock::now();
    }
    void TearDown() override {
        platform::InjectLocale(std::nullopt);
        platform::SetTickLength(platform::kRealTickLength);
        gCommTimeout = 10;
    }

    // The emulator's memory with `records` generated records, not started:
    // only its pages and records are read.
    static std::unique_ptr<emu::LoggerEmulator> Logger(long records) {
        emu::LoggerOptions options;
        options.analog = 3;
        options.pulse = 1;
        auto logger = std::make_unique<emu::LoggerEmulator>(options);
        logger->GenerateHistory(records);
        return logger;
    }

    // Each case of a grid on the logger's history through the link at the
    // tick, checked as RunLateAnswerGrid checks it on the real line. Every
    // row, in the checked build too (the line samples every third row of a
    // long grid there): a row here takes a fraction of a millisecond.
    static void RunGrid(const emu::LoggerEmulator& logger, const std::vector<LateAnswerCase>& cases, Timing link,
                        milliseconds tick) {
        platform::SetTickLength(tick);
        const long stored = logger.RecordCount();
        const std::vector<std::vector<uint8_t>> frames = FramesOf(logger);
        for (const LateAnswerCase& c : cases) {
            const std::string faults = WithTheRadiosLosses(c);
            const std::string name = (faults.empty() ? std::string("no fault") : faults) + ", " + link.name +
                                     ", turnaround " + std::to_string(c.turnaround.count()) + " ms, at " +
                                     std::to_string(tick.count()) + " ms a tick";
            SCOPED_TRACE(name);
            std::vector<LineFault> schedule;
            std::string why;
            ASSERT_TRUE(ScheduleOf(faults, &schedule, &why)) << why;
            const Timing t = WithTurnaround(link, c.turnaround);
            SimulatedLoggerLine line(frames, stored, 0, schedule, t);
            gCommTimeout = t.timeoutTicks;
            const platform::SimulatedTime simulated(&SimNow, &SimulatedPump, MSComm1().port, line, t.baud);
            gHistoryCount = 0;
            HistoryDownload d(stored);
            ASSERT_TRUE(d.Begin());
            const auto start = gSimNow;
            int steps = 0;
            while (d.Step() == DownloadEnd::None) {
                ASSERT_TRUE(++steps < 4000 && gSimNow - start < 2h) << "no end after " << steps << " exchanges";
            }
            MSComm1().port.Close();
            gSimNow += 1h; // the next download starts on a quiet line
            // The faults that hit: requests and acknowledgements lost, late answers.
            int hits = 0, losses = 0;
            for (size_t k = 0; k < schedule.size() && static_cast<int>(k) < line.RequestsHeard(); ++k) {
                const FaultKind kind = schedule[k].kind;
                const bool lost = kind == FaultKind::LostRequest || kind == FaultKind::LostAck;
                losses += lost || kind == FaultKind::UnackedLate ? 1 : 0;
                hits += lost || kind == FaultKind::Late ? 1 : kind == FaultKind::UnackedLate ? 2 : 0;
            }
            SCOPED_TRACE(std::to_string(d.TotalFailures()) + " failed exchanges for " + std::to_string(hits) +
                         " faults; " + std::to_string(gHistoryCount) + " of " + std::to_string(stored) + " records");
            ExpectLateOutcome(c, d, logger, kChannels, losses, hits);
            std::printf("[ grid case ] %s: %s, %ld of %ld records, %d failed exchanges, %d requests\n", name.c_str(),
                        EndName(d.End()), static_cast<long>(gHistoryCount), stored, d.TotalFailures(),
                        line.RequestsHeard());
        }
    }
};

// The grid of late answers (in ticks of the link's reply time-out), a
// stalled frame, an early empty page and a logger that stops answering, on
// each link, and the rows of the real tick.
TEST_F(HistorySimulatedGridsTest, LateAnswersOnEachLink) {
    {
        SCOPED_TRACE("direct line");
        const auto logger = Logger(210); // 11 page requests, the last with 10 records
        platform::SetTickLength(platform::kRealTickLength);
        RunGrid(*logger, LateAnswerGrid(10, 11, kPerPage), Direct(38400), platform::kRealTickLength);
        platform::SetTickLength(platform::kRealTickLength);
        RunGrid(*logger, LateAnswerRealTickGrid(11), Direct(38400), platform::kRealTickLength);
    }
    {
        SCOPED_TRACE("modem");
        const auto logger = Logger(70); // 4 page requests
        platform::SetTickLength(platform::kRealTickLength);
        RunGrid(*logger, LateAnswerGrid(4, 4, kPerPage), kModemLink, platform::kRealTickLength);
        platform::SetTickLength(platform::kRealTickLength);
        RunGrid(*logger, LateAnswerRealTickGrid(4), kModemLink, platform::kRealTickLength);
    }
    {
        SCOPED_TRACE("radio");
        const auto logger = Logger(210);
        platform::SetTickLength(platform::kRealTickLength);
        RunGrid(*logger, LateAnswerGrid(8, 11, kPerPage), kRadioLink, platform::kRealTickLength);
        platform::SetTickLength(platform::kRealTickLength);
        RunGrid(*logger, LateAnswerRealTickGrid(11), kRadioLink, platform::kRealTickLength);
    }
}

} // namespace

namespace {

const milliseconds kTick = platform::kRealTickLength;

// Requests lost at random and every third acknowledgement lost, alone and
// with late answers besides: each loss costs the same failed exchanges
// however many came before it.
TEST_F(HistorySimulatedGridsTest, LossyLinesOnEachLink) {
    const auto direct = Logger(1010); // 51 page requests
    RunGrid(*direct, LossyLineGrid(10, 51), Direct(115200), kTick);
    const auto behind = Logger(410); // 21 page requests
    RunGrid(*behind, LossyLineGrid(4, 21), kModemLink, kTick);
    RunGrid(*behind, LossyLineGrid(8, 21), kRadioLink, kTick);
}

// One fault beside a run of pages equal byte for byte, on the direct line
// (six and twenty equal pages, and from a logger that takes 20 ms over
// each request; requests lost at random inside the run), through the modem,
// and on a line faster than its rate; the second of two equal pages lost,
// direct and through the modem.
TEST_F(HistorySimulatedGridsTest, OneFaultBesideEqualPages) {
    for (const int copies : {5, 19}) {
        SCOPED_TRACE(std::to_string(copies + 1) + " equal pages");
        const auto logger = Logger(1010);
        StopClockOf(*logger, 10, copies + 1);
        auto grid = EqualPagesGrid(10, copies);
        if (copies == 5) {
            for (auto c : EqualPagesGrid(10, copies)) {
                c.turnaround = 20ms;
                grid.push_back(c);
            }
        }
        RunGrid(*logger, grid, Direct(115200), kTick);
        if (copies == 19) RunGrid(*logger, {RandomLossInRun(3, 3, 10, 19, 51)}, Direct(115200), kTick);
    }
    {
        const auto logger = Logger(410);
        StopClockOf(*logger, 6, 6);
        RunGrid(*logger, EqualPagesGrid(6, 5), kModemLink, kTick);
    }
    {
        const auto logger = Logger(410);
        StopClockOf(*logger, 10, 6);
        auto grid = EqualPagesGrid(10, 5);
        grid.insert(grid.begin(), LateAnswerCase{""});
        RunGrid(*logger, grid, {"line faster than its rate", 10, 38400, 0ms, 0ms, 1'000'000}, kTick);
    }
    for (const Timing& link : {Direct(38400), kModemLink}) {
        const auto logger = Logger(500);
        StopClockOf(*logger, 12, 2);
        RunGrid(*logger, {{"noack@0D#14", LateOutcome::Exact}}, link, kTick);
    }
}

// A request lost beside six equal pages through the modem (the row of the
// line's OneFaultBesideEqualPagesThroughTheModem), and the answer of a
// request after it without its acknowledgement, or late, on the next
// request or a few later. One answer is owed and the frames do not show
// whose: the x = 1 sent after the loss was heard, its answer taken as a
// late one, and the x = 2 after it, answered with the run's page, took it
// as unheard. Its page was missed: Short at 390 of 410, and record 220
// showed the first page after the run. A Short end shows only the records
// held when the logger was first taken at the page stored last with no page
// to show it: the logger's first records. At the real tick and at the
// line's 10 ms tick.
TEST_F(HistorySimulatedGridsTest, APageMissedBesideEqualPagesIsNeverShown) {
    const auto logger = Logger(410);
    StopClockOf(*logger, 6, 6);
    std::vector<LateAnswerCase> realTick, shortTick;
    for (int n = 8; n <= 12; ++n) {
        const std::string at = "@0D#" + std::to_string(n);
        realTick.push_back({"noack@0D#8,lostack" + at, LateOutcome::ExactOrMissed});
        if (n > 8) shortTick.push_back({"noack@0D#8,lateack=30ms@0D#8,lateack=300ms" + at, LateOutcome::ExactOrMissed});
    }
    RunGrid(*logger, realTick, kModemLink, kTick);
    RunGrid(*logger, shortTick, kModemLink, 10ms);
}

// A logger that stops answering: the error end, on the direct line and
// through the radio.
TEST_F(HistorySimulatedGridsTest, ALoggerThatStopsAnsweringEndsWithTheError) {
    const auto logger = Logger(210);
    RunGrid(*logger, {{"noack@0D#4*", LateOutcome::Error, 60}}, Direct(38400), kTick);
    RunGrid(*logger, {{"noack@0D#4*", LateOutcome::Error, 60}}, kRadioLink, kTick);
}

// Clusters around a lost request (the latenesses that once stored a page
// twice on each link), lost by the logger and by the radio; answers sent
// twice through the radio, lost by the logger and by the radio.
TEST_F(HistorySimulatedGridsTest, ClustersAroundALostRequestAndAnswersSentTwice) {
    const auto logger = Logger(400);
    const auto small = Logger(65);
    const std::vector<LateAnswerCase> smallCase = {{"noack@0D#4," + TwoLateAfter(4, 1800ms, 2300ms)}};
    const auto directClusters = LostRequestClusters(1600ms, 600ms, 1700ms, 1500ms);
    RunGrid(*logger, directClusters, Direct(38400), kTick);
    RunGrid(*small, smallCase, Direct(38400), kTick);
    RunGrid(*logger, LostRequestClusters(900ms, 1200ms, 900ms, 1200ms), kModemLink, kTick);
    RunGrid(*logger, directClusters, kRadioLink, kTick);
    RunGrid(*logger, LostByTheRadio(directClusters), kRadioLink, kTick);
    RunGrid(*small, smallCase, kRadioLink, kTick);
    RunGrid(*small, LostByTheRadio(smallCase), kRadioLink, kTick);
    RunGrid(*logger, AnswerSentTwiceGrid(), kRadioLink, kTick);
    RunGrid(*logger, LostByTheRadio(AnswerSentTwiceGrid()), kRadioLink, kTick);
}

// The histories of a stopped clock on 8 pages through the link: each
// exact on a clean line and beside one late answer; beside a whole answer
// sent again inside the run, never complete with a wrong history.
void RunStoppedClockShapes(const Timing& link) {
    constexpr int kPages = 8;
    const auto shapes = StoppedClockShapes({kPages, 3, 2, 5, 3});
    for (size_t i = 0; i < shapes.size(); ++i) {
        SCOPED_TRACE(shapes[i].name);
        const auto logger = HistorySimulatedGridsTest::Logger(kPages * kPerPage);
        shapes[i].make(*logger);
        std::vector<LateAnswerCase> cases = {{""}};
        if (i == 0)
            cases = {{""}, {"lateack=1500ms@0D#6"}, {"lateack=1500ms@0D#8"}, {"twiceack=50ms@0D#6", LateOutcome::ExactOrFailed}};
        if (i == 2) cases = {{""}, {"lateack=1500ms@0D#6"}, {"twiceack=50ms@0D#6", LateOutcome::ExactOrFailed}};
        HistorySimulatedGridsTest::RunGrid(*logger, cases, link, kTick);
    }
}

TEST_F(HistorySimulatedGridsTest, StoppedClockHistoriesThroughTheModem) { RunStoppedClockShapes(kModemLink); }

} // namespace

namespace {

// The line runs the rows below at a short tick (5 ms) to save time; here
// they run at the real tick, the answers as many ticks late. At the short
// tick a page takes longer on the line (69 ms at 38400 baud) than the
// 6 ticks a request waits for a busy line to fall quiet, and the model's
// exact timing then sends each request again into the tail of the late
// answer, every time, until the failure limit: the slow-line retry left
// open under the paged download, which the line's own timing misses.

// ms at the short tick of 5 ms as as many ticks at the real tick.
std::string RealTicksOf5(int ms) { return std::to_string(ms / 5 * kTick.count()) + "ms"; }

// A logger late on every page, on the direct line, by 50, 130 and 180
// ticks (250, 650 and 900 ms at 5 ms a tick): each answer is taken when it
// comes, in order, and the download completes exactly; later than
// AnswerOwedTime (150 ticks) no exactness is promised, but never a wrong
// history called complete.
TEST_F(HistorySimulatedGridsTest, ALoggerLateOnEveryPage) {
    const auto logger = Logger(210);
    auto late = [](int ms) { return "lateack=" + RealTicksOf5(ms) + "@0D*"; };
    RunGrid(*logger, {{late(250)}, {late(650)}, {late(900), LateOutcome::ExactOrFailed}}, Direct(38400), kTick);
}

// Answers later than a request is owed one (AnswerOwedTime and 50 ticks,
// 250 ms at 5 ms a tick), once and three times in a row, on a history
// without equal pages and on one whose pages 4 to 8 are equal: every
// download completes exactly, but for three in a row inside the run of
// equal pages, where a page may be missed (Short, with the error).
TEST_F(HistorySimulatedGridsTest, AnAnswerLaterThanTheWaitForItIsNeverStoredWrong) {
    platform::SetTickLength(kTick);
    gCommTimeout = 10;
    const auto bound = std::chrono::duration_cast<milliseconds>(HistoryDownload::AnswerOwedTime()) +
                       std::chrono::duration_cast<milliseconds>(50 * platform::TickLength());
    const std::string late = "lateack=" + std::to_string(bound.count()) + "ms@0D#";
    const auto logger = Logger(210);
    RunGrid(*logger, {{late + "2"}, {late + "6*3"}, {late + "4," + late + "7"}}, Direct(38400), kTick);
    StopClockOf(*logger, 4, 5);
    RunGrid(*logger, {{late + "2"}, {late + "6*3", LateOutcome::ExactOrMissed}, {late + "4," + late + "7"}},
            Direct(38400), kTick);
}

// The histories of a stopped clock on 30 pages, on the direct line at the
// real tick: each complete and exact on a clean line and beside an answer
// 1.5 s late, inside the run or just after it.
TEST_F(HistorySimulatedGridsTest, EveryStoppedClockHistoryComesWholeAndExact) {
    constexpr long kRecords = 600;
    for (const StoppedClockShape& s : StoppedClockShapes({static_cast<int>(kRecords / kPerPage), 14, 5, 20, 15})) {
        SCOPED_TRACE(s.name);
        const auto logger = Logger(kRecords);
        s.make(*logger);
        RunGrid(*logger, {{""}, {"lateack=1500ms@0D#16"}, {"lateack=1500ms@0D#19"}}, Direct(38400), kTick);
    }
}

// The same through the radio, with its reply time-out and pace.
TEST_F(HistorySimulatedGridsTest, StoppedClockHistoriesThroughTheRadio) { RunStoppedClockShapes(kRadioLink); }

// A whole answer sent again, every row of the grid (alone, after a loss,
// beside a lost acknowledgement, a stray byte, an answer not counted and a
// late one), on the direct line and through the modem; and inside a stopped
// clock's run, never complete with a wrong history.
TEST_F(HistorySimulatedGridsTest, AWholeAnswerSentAgainBesideOtherFaults) {
    for (const Timing& link : {Direct(38400), kModemLink}) {
        const auto logger = Logger(400);
        RunGrid(*logger, AnswerSentAgainGrid(), link, kTick);
        StopClockOf(*logger, 8, 6);
        RunGrid(*logger, AnswerSentAgainInAStoppedRun(8, 6), link, kTick);
    }
}

// The smallest case beside equal pages: two equal pages of 25, the request
// for the second one lost, on the direct line (5 ms a tick) and through the
// modem (10 ms), as on the line, and at the real tick. The copy that
// answers the request sent again (x = 2) places the logger at the first,
// and the x = 1 after it brings the second: complete and exact.
TEST_F(HistorySimulatedGridsTest, TheRequestForTheSecondOfTwoEqualPagesLost) {
    const auto logger = Logger(500);
    StopClockOf(*logger, 12, 2);
    for (const auto& [link, tick] : {std::pair{Direct(38400), milliseconds(5ms)}, std::pair{kModemLink, milliseconds(10ms)}})
        for (const milliseconds t : {tick, kTick}) RunGrid(*logger, {{"noack@0D#14", LateOutcome::Exact}}, link, t);
}

} // namespace

}  // namespace history_simulated_grids_test
