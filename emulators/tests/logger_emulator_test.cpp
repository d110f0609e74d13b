// The logger emulator's own behaviour: the fault syntax, the memory and its
// image file, the history layout, and the answers that the link and command
// tests of the programs do not reach.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "emulators/lib/LoggerEmulator.h"
#include "emulators/lib/LoggerFaults.h"
#include "emulators/lib/LoggerMemory.h"
#include "emulators/tests/RawLink.h"
#include "logger/Protocol.h"

namespace logger_emulator_test {

using namespace emu;
using namespace protocol;
using rawlink::Bytes;
using rawlink::RawLink;
using rawlink::WaitUntil;
using namespace std::chrono_literals;

namespace {

// A fresh directory for one test's files.
class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/tavimo-emu-XXXXXX";
        const char* d = ::mkdtemp(tmpl);
        path_ = d ? d : "";
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

long FileSize(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

} // namespace

TEST(FaultSyntax, ParsesKindArgumentTargetAndOccurrences) {
    struct Case {
        const char* text;
        FaultKind kind;
        int target, first, times;
        long delayMs = 0;
        int count = 3, analog = 0, pulse = 0;
    } cases[] = {
        {"noack", FaultKind::NoAck, kAnyRequest, 1, 1},
        {"noack@08#2", FaultKind::NoAck, 0x08, 2, 1},
        {"noack*", FaultKind::NoAck, kAnyRequest, 1, kEvery},
        {"noack@0x0D*every", FaultKind::NoAck, 0x0D, 1, kEvery},
        {"badcrc@0D#3*5", FaultKind::BadCrc, 0x0D, 3, 5},
        {"lateack=300ms@0F", FaultKind::LateAck, 0x0F, 1, 1, 300},
        {"stall=2s@08*2", FaultKind::Stall, 0x08, 1, 2, 2000},
        {"garbage", FaultKind::Garbage, kAnyRequest, 1, 1},
        {"garbage=7@00", FaultKind::Garbage, 0x00, 1, 1, 0, 7},
        {"channels=9/0", FaultKind::Channels, kAnyRequest, 1, 1, 0, 3, 9, 0},
        {"channels=2/3@0F*", FaultKind::Channels, 0x0F, 1, kEvery, 0, 3, 2, 3},
        {"nosample*3", FaultKind::NoSample, kAnyRequest, 1, 3},
        {"nowake@wake*10", FaultKind::NoWake, kWakeTarget, 1, 10},
        {"nodone@06", FaultKind::NoDone, 0x06, 1, 1},
        {"emptypage#1", FaultKind::EmptyPage, kAnyRequest, 1, 1},
        {"lostack@0a", FaultKind::LostAck, 0x0A, 1, 1},
        {"cut@0A*", FaultKind::Cut, 0x0A, 1, kEvery, 0, kCutHalf},
        {"cut=0@0A", FaultKind::Cut, 0x0A, 1, 1, 0, 0},
        {"cut=9", FaultKind::Cut, kAnyRequest, 1, 1, 0, 9},
        {"badbyte@0A*", FaultKind::BadByte, 0x0A, 1, kEvery},
        {"stray=FA", FaultKind::Stray, kAnyRequest, 1, 1, 0, 0xFA},
        {"stray=f8/1200ms@0D#4", FaultKind::Stray, 0x0D, 4, 1, 1200, 0xF8},
        {"twice", FaultKind::Twice, kAnyRequest, 1, 1},
        {"twice=500ms@0D#5", FaultKind::Twice, 0x0D, 5, 1, 500},
        {"twice=2s@0A*", FaultKind::Twice, 0x0A, 1, kEvery, 2000},
        {"twiceack", FaultKind::TwiceAck, kAnyRequest, 1, 1},
        {"twiceack=50ms@0D#5", FaultKind::TwiceAck, 0x0D, 5, 1, 50},
        {"twiceack=1s@08*3", FaultKind::TwiceAck, 0x08, 1, 3, 1000},
    };
    for (const auto& c : cases) {
        std::vector<Fault> out;
        std::string error;
        ASSERT_TRUE(ParseFaults(c.text, out, &error)) << c.text << ": " << error;
        ASSERT_EQ(out.size(), 1u);
        const Fault& f = out[0];
        EXPECT_EQ(f.kind, c.kind) << c.text;
        EXPECT_EQ(f.target, c.target) << c.text;
        EXPECT_EQ(f.first, c.first) << c.text;
        EXPECT_EQ(f.times, c.times) << c.text;
        EXPECT_EQ(f.delay.count(), c.delayMs) << c.text;
        EXPECT_EQ(f.count, c.count) << c.text;
        EXPECT_EQ(f.analog, c.analog) << c.text;
        EXPECT_EQ(f.pulse, c.pulse) << c.text;
    }
    std::vector<Fault> list;
    ASSERT_TRUE(ParseFaults("noack@08#2, badcrc@0D*3,nosample", list));
    EXPECT_EQ(list.size(), 3u);
}

TEST(FaultSyntax, RefusesWhatItCannotDo) {
    const char* bad[] = {
        "", "noack,", "nope", "noack@10", "noack@02", "noack@xyz", "badecho@0C", "badclock@0F",
        "nowake@08", "noack@wake", "lateack", "lateack=300", "lateack=-5ms", "stall=fast@08",
        "noack=3", "garbage=0", "garbage=500", "channels", "channels=a/b", "noack#0", "noack*0",
        "noack*x", "overfull@0C", "nodone@00", "cut@01", "cut=-1", "cut=256", "cut=half", "badbyte@0F",
        "stray", "stray=FAB", "stray=G1", "stray=FA/12", "stray=/300ms",
        "twice=500", "twice=soon", "twice@01", "twice@wake",
        "twiceack=50", "twiceack=-1ms", "twiceack@0E", "twiceack@wake", "twiceack=5ms#0", "twice ack",
    };
    for (const char* text : bad) {
        std::vector<Fault> out{Fault{}};
        std::string error;
        EXPECT_FALSE(ParseFaults(text, out, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_EQ(out.size(), 1u) << text; // unchanged
    }
}

TEST(FaultSyntax, CountsOccurrencesFromWhenItWasAdded) {
    std::vector<Fault> f;
    ASSERT_TRUE(ParseFaults("noack#2*3", f));
    std::vector<bool> hits;
    for (int i = 0; i < 6; ++i) hits.push_back(FaultHits(f[0]));
    EXPECT_EQ(hits, (std::vector<bool>{false, true, true, true, false, false}));
    ASSERT_TRUE(ParseFaults("noack*", f));
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(FaultHits(f[1]));
}

TEST(Timestamp, PacksTheLoggerTimeFields) {
    // 29 May 2001 17:56:59 is months 16, day 29, hour 17, minute 56, second 59.
    const CivilTime t{2001, 5, 29, 17, 56, 59};
    EXPECT_EQ(PackTimestamp(t), 0x043B1E3Bu); // bytes 3B 1E 3B 04
    EXPECT_EQ(UnpackTimestamp(0x043B1E3Bu), t);
    EXPECT_EQ(UnpackTimestamp(0), (CivilTime{2000, 1, 0, 0, 0, 0})); // day 0 is not normalised
    EXPECT_EQ(CivilFromSeconds(SecondsSince2000({2024, 2, 29, 23, 59, 59}) + 1), (CivilTime{2024, 3, 1, 0, 0, 0}));
    EXPECT_EQ(CivilFromSeconds(-1), (CivilTime{1999, 12, 31, 23, 59, 59}));
}

TEST(Memory, AddressesLieOnPagesOf256) {
    LoggerMemory m;
    EXPECT_EQ(m.Image().size(), 1081344u);
    EXPECT_EQ(m.Read(0, 4), Bytes(4, 0xFF)); // erased when new
    m.Write(254, Bytes{1, 2, 3, 4});
    EXPECT_EQ(m.Page(0)[254], 1);
    EXPECT_EQ(m.Page(0)[255], 2);
    EXPECT_EQ(m.Page(0)[256], 0xFF); // offsets 256..263 have no address
    EXPECT_EQ(m.Page(1)[0], 3);
    EXPECT_EQ(m.Image()[264 + 1], 4);
    m.Write(kAddressSpace - 1, Bytes{7, 8}); // the second byte falls off the end
    EXPECT_EQ(m.Page(4095)[255], 7);
    EXPECT_EQ(m.Read(kAddressSpace - 1, 3), (Bytes{7, 0xFF, 0xFF}));
    EXPECT_EQ(m.Read(252, 4), (Bytes{0xFF, 0xFF, 1, 2}));
    EXPECT_EQ(m.Read(-2, 3), (Bytes{0xFF, 0xFF, 0xFF}));
}

TEST(Memory, ImageFileRoundTripsAndBadFilesAreRefused) {
    TempDir dir;
    LoggerMemory a;
    a.Write(0, Bytes{'T', 'L', '2'});
    a.WriteHistory(1234, 3, 1, {2024, 1, 1, 0, 0, 0}, 60);
    std::string error;
    ASSERT_TRUE(a.Save(dir.File("a.bin"), &error)) << error;
    EXPECT_EQ(FileSize(dir.File("a.bin")), 1081344);
    LoggerMemory b;
    ASSERT_TRUE(b.Load(dir.File("a.bin"), &error)) << error;
    EXPECT_EQ(b.Image(), a.Image());
    EXPECT_EQ(b.CountRecords(3, 1), 1234);

    // Short, long, missing and non-regular files leave the memory as it is.
    std::ofstream(dir.File("short.bin"), std::ios::binary) << std::string(1081343, '\0');
    std::ofstream(dir.File("long.bin"), std::ios::binary) << std::string(1081345, '\0');
    for (const std::string& bad : {dir.File("short.bin"), dir.File("long.bin"), dir.File("none.bin"), dir.File("")}) {
        error.clear();
        EXPECT_FALSE(b.Load(bad, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
        EXPECT_EQ(b.CountRecords(3, 1), 1234) << bad;
    }
    // A save that cannot be made leaves no file behind.
    EXPECT_FALSE(a.Save(dir.File("no/such/dir.bin"), &error));
}

// --memory given as a link to an image: the image it names takes the
// memory, and the link stays a link.
TEST(Memory, SavesThroughALinkToAnImage) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(LoggerMemory().Save(dir.File("a.bin"), &error)) << error;
    ASSERT_EQ(::symlink("a.bin", dir.File("link.bin").c_str()), 0);
    LoggerMemory c;
    c.Write(0, Bytes{'T', 'L', '3'});
    ASSERT_TRUE(c.Save(dir.File("link.bin"), &error)) << error;
    struct stat st{};
    ASSERT_EQ(::lstat(dir.File("link.bin").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    LoggerMemory b;
    ASSERT_TRUE(b.Load(dir.File("a.bin"), &error)) << error;
    EXPECT_EQ(b.Image(), c.Image());
}

// Whether a memory file could be saved is checked at start; a refusal says
// what the save would meet: a folder that is not there, a path through a
// file, or a folder that is there but takes no new file, with the reason
// the system gave for the step that failed.
TEST(Memory, AnUnsavableFileNamesTheRealReason) {
    TempDir dir;
    std::ofstream(dir.File("plain"), std::ios::binary) << "x";
    ASSERT_EQ(::mkdir(dir.File("read-only").c_str(), 0555), 0);
    struct Case {
        std::string path;
        std::string says; // empty: savable
        bool asRoot = true; // the case holds for root too
    } cases[] = {
        {dir.File("x.bin"), ""},
        {dir.File("gone/x.bin"), "(folder " + dir.File("gone") + ": No such file or directory)"},
        {dir.File("plain/x.bin"), "(" + dir.File("plain") + " is not a folder)"},
        // Root may write in a read-only folder.
        {dir.File("read-only/x.bin"), "(cannot create a file in folder " + dir.File("read-only") + ": Permission denied)",
         false},
    };
    for (const Case& c : cases) {
        if (!c.asRoot && ::geteuid() == 0) continue;
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_EQ(CheckImageSavable(c.path, &error), c.says.empty()) << error;
        if (!c.says.empty()) {
            EXPECT_EQ(error, "cannot save " + c.path + " " + c.says);
        }
    }
    // /proc is there and is a folder; it holds no file of ours.
    struct stat st{};
    if (::stat("/proc/self", &st) == 0) {
        std::string error;
        EXPECT_FALSE(CheckImageSavable("/proc/x.bin", &error));
        EXPECT_EQ(error.rfind("cannot save /proc/x.bin (cannot create a file in folder /proc: ", 0), 0u) << error;
    }
}

TEST(History, GeneratedRecordsFillPagesFromPage8) {
    struct Case {
        int analog, pulse, size, perPage;
    } cases[] = {{1, 0, 6, 40}, {2, 1, 10, 24}, {3, 1, 12, 20}, {5, 0, 14, 17}, {8, 2, 24, 10}, {7, 2, 22, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.analog) + "+" + std::to_string(c.pulse));
        ASSERT_EQ(RecordSize(c.analog, c.pulse), c.size);
        ASSERT_EQ(RecordsPerPage(c.analog, c.pulse), c.perPage);
        LoggerMemory m;
        m.Write(8, Bytes(242, 0x11)); // settings stay
        const long n = 2 * c.perPage + 5;
        ASSERT_EQ(m.WriteHistory(n, c.analog, c.pulse, {2023, 12, 31, 23, 50, 0}, 300), n);
        EXPECT_EQ(m.Read(8, 242), Bytes(242, 0x11));
        auto page7 = m.Page(7);
        EXPECT_EQ(Bytes(page7.begin(), page7.end()), Bytes(264, 0xFF));
        for (long j = 0; j < n; ++j) {
            auto page = m.Page(8 + static_cast<int>(j / c.perPage));
            const uint8_t* r = page.data() + (j % c.perPage) * c.size;
            EXPECT_EQ(Bytes(r, r + c.size), m.Record(j, c.analog, c.pulse));
            const uint32_t w = r[0] | r[1] << 8 | r[2] << 16 | static_cast<uint32_t>(r[3]) << 24;
            EXPECT_EQ(SecondsSince2000(UnpackTimestamp(w)), SecondsSince2000({2023, 12, 31, 23, 50, 0}) + 300 * j);
            for (int ch = 0; ch < c.analog + c.pulse; ++ch)
                EXPECT_EQ(r[4 + 2 * ch] | r[5 + 2 * ch] << 8, GeneratedValue(j, ch, c.analog));
        }
        // Bytes behind the last record of a full page, and the end marker.
        EXPECT_EQ(m.Page(8)[c.perPage * c.size], 0xFF);
        EXPECT_EQ(m.Page(10)[5 * c.size], 0xFF);
        EXPECT_EQ(m.CountRecords(c.analog, c.pulse), n);
        // Values vary, and pulse counts stay small.
        EXPECT_NE(GeneratedValue(0, 0, c.analog), GeneratedValue(10, 0, c.analog));
        if (c.pulse > 0) {
            EXPECT_LT(GeneratedValue(3, c.analog, c.analog), 13);
        }
    }
    LoggerMemory m;
    EXPECT_EQ(m.WriteHistory(10'000'000, 1, 0, {}, 1), 4088L * 40); // as many as fit
    EXPECT_EQ(m.CountRecords(1, 0), 4088L * 40);
}

namespace {

long long RecordTime(const Bytes& record) {
    const uint32_t w = record[0] | record[1] << 8 | record[2] << 16 | static_cast<uint32_t>(record[3]) << 24;
    return SecondsSince2000(UnpackTimestamp(w));
}

} // namespace

TEST(History, AStoppedClockMakesARunOfEqualPages) {
    // The run's records all carry the time and readings of its first
    // record; the records before it are as generated; those after it go
    // on rising from the stopped time, as far apart as before. Making the
    // same run again changes nothing.
    struct Case {
        int analog, pulse;
        long records;
        StoppedClock run;
    } cases[] = {
        {3, 1, 210, {4, 5}},  // 20 a page, ending on a partial page
        {3, 1, 200, {0, 2}},  // from the first page
        {3, 1, 200, {8, 2}},  // up to the history's end
        {5, 0, 100, {1, 3}},  // 17 a page, two bytes behind the last record
        {2, 1, 100, {2, 1}},  // a run of one page
        {8, 2, 1000, {50, 40}},
    };
    const CivilTime start{2024, 2, 28, 23, 0, 0};
    const int interval = 600;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.analog) + "+" + std::to_string(c.pulse) + ", " + std::to_string(c.records) +
                     " records, pages " + std::to_string(c.run.firstPage) + "+" + std::to_string(c.run.count));
        LoggerMemory running, stopped;
        running.WriteHistory(c.records, c.analog, c.pulse, start, interval);
        stopped.WriteHistory(c.records, c.analog, c.pulse, start, interval);
        std::string error;
        ASSERT_TRUE(stopped.StopClock(c.run, c.analog, c.pulse, &error)) << error;
        EXPECT_EQ(stopped.CountRecords(c.analog, c.pulse), c.records);
        const long perPage = RecordsPerPage(c.analog, c.pulse);
        const long first = c.run.firstPage * perPage, end = (c.run.firstPage + c.run.count) * perPage;
        const long long stoppedAt = RecordTime(running.Record(first, c.analog, c.pulse));
        for (long k = 0; k < c.records; ++k) {
            const Bytes was = running.Record(k, c.analog, c.pulse), is = stopped.Record(k, c.analog, c.pulse);
            if (k < first) {
                EXPECT_EQ(is, was) << k;
            } else if (k < end) {
                EXPECT_EQ(is, running.Record(first, c.analog, c.pulse)) << k;
            } else {
                EXPECT_EQ(RecordTime(is), stoppedAt + interval * (k - end + 1)) << k;
                EXPECT_EQ(Bytes(is.begin() + 4, is.end()), Bytes(was.begin() + 4, was.end())) << k;
            }
        }
        const auto firstPage = stopped.Page(kHistoryFirstPage + c.run.firstPage);
        for (int p = 1; p < c.run.count; ++p) {
            const auto page = stopped.Page(kHistoryFirstPage + c.run.firstPage + p);
            EXPECT_TRUE(std::equal(page.begin(), page.end(), firstPage.begin(), firstPage.end())) << p;
        }
        const Bytes image = stopped.Image();
        ASSERT_TRUE(stopped.StopClock(c.run, c.analog, c.pulse, &error)) << error;
        EXPECT_EQ(stopped.Image(), image);
    }
}

TEST(History, AStoppedClockThatTheHistoryCannotHoldIsRefused) {
    // Each page of the run must be full of records, or its pages would not
    // be equal: the memory is left as it was, and the reason says why.
    struct Case {
        long records;
        StoppedClock run;
        const char* says;
    } cases[] = {
        {210, {9, 2}, "pages 9 to 10 needs them full of records, but 210 records of 20 a page fill pages 0 to 9"},
        {200, {9, 2}, "fill pages 0 to 9"},
        {15, {0, 1}, "fill no page"},
        {0, {0, 1}, "fill no page"},
        {200, {0, 0}, "one page or more, not 0:0"},
        {200, {-1, 2}, "one page or more, not -1:2"},
        {200, {4087, 1}, "fill pages 0 to 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.records) + " records, pages " + std::to_string(c.run.firstPage) + "+" +
                     std::to_string(c.run.count));
        LoggerMemory m;
        m.WriteHistory(c.records, 3, 1, {}, 900);
        const Bytes image = m.Image();
        std::string error;
        EXPECT_FALSE(m.StopClock(c.run, 3, 1, &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(StoppedClockError(c.run, c.records, 3, 1), error);
        EXPECT_EQ(m.Image(), image);
    }
}

TEST(History, StoppedClockSyntax) {
    const std::pair<const char*, StoppedClock> good[] = {
        {"50:6", {50, 6}}, {"0:1", {0, 1}}, {"4087:1", {4087, 1}}, {"0:4088", {0, 4088}}};
    for (const auto& [text, run] : good) {
        StoppedClock out;
        std::string error;
        EXPECT_TRUE(ParseStoppedClock(text, out, &error)) << text << ": " << error;
        EXPECT_EQ(out, run) << text;
    }
    const std::pair<const char*, const char*> bad[] = {
        {"", "PAGE:COUNT"},        {"50", "PAGE:COUNT"},        {"50-6", "PAGE:COUNT"},
        {":6", "PAGE is"},         {"-1:6", "PAGE is"},         {"4088:1", "PAGE is a history page 0..4087"},
        {"x:6", "PAGE is"},        {"50:", "COUNT is"},         {"50:0", "COUNT is 1..4038 pages from page 50"},
        {"50:4039", "COUNT is"},   {"50:6:1", "COUNT is"},      {"50 :6", "PAGE is"},
        {"+5:6", "PAGE is"},       {"5:99999999999", "COUNT is"},
    };
    for (const auto& [text, says] : bad) {
        StoppedClock out{7, 7};
        std::string error;
        EXPECT_FALSE(ParseStoppedClock(text, out, &error)) << text;
        EXPECT_NE(error.find(says), std::string::npos) << text << ": " << error;
        EXPECT_EQ(out, (StoppedClock{7, 7})) << text; // unchanged
    }
}

// ---- On the line ----

namespace {

class EmulatorLine : public ::testing::Test {
protected:
    void SetUp() override {
        LoggerOptions o;
        o.analog = 3;
        o.pulse = 2;
        o.records = 50;
        o.frameGap = 100ms;
        logger_ = std::make_unique<LoggerEmulator>(o);
        std::string error;
        ASSERT_TRUE(logger_->Start(&error)) << error;
        link_ = std::make_unique<RawLink>(logger_->SlavePath());
        ASSERT_TRUE(link_->Open());
    }
    std::unique_ptr<LoggerEmulator> logger_;
    std::unique_ptr<RawLink> link_;
};

} // namespace

TEST_F(EmulatorLine, AnswersTheWakeUpLettersOneByOne) {
    EXPECT_EQ(link_->Request({}, 100ms), -1); // a frame without a command is not answered
    link_->Write({kWakeLetter1});
    EXPECT_EQ(link_->Read(1), Bytes{kWakeLetter2});
    link_->Write({kWakeLetter2});
    EXPECT_EQ(link_->Read(1), Bytes{kWakeLetter3});
    link_->Write({kWakeLetter3});
    EXPECT_EQ(link_->Read(1), Bytes{kWakeFinal});
    link_->Write({'x', 0x00, 0xF9});
    EXPECT_TRUE(link_->Quiet().empty()); // other loose bytes are ignored
    ASSERT_TRUE(logger_->AddFaults("badwake"));
    link_->Write({kWakeLetter1});
    EXPECT_NE(link_->Read(1), Bytes{kWakeLetter2});
}

TEST_F(EmulatorLine, RefusesMalformedRequestsWithoutAnAnswer) {
    const Bytes refused[] = {
        {0x04, 0x00, 0x00},                                        // wrong guard bytes
        {0x04, kGuardClearHistory.second, kGuardClearHistory.first},
        {0x0B, kGuardInitFlash.first, kGuardInitFlash.second},     // another command's guards
        {0x06, kGuardInitFlash.first, kGuardInitFlash.second},     // too short
        {0x07, kGuardWriteMemory.first, kGuardWriteMemory.second, 0, 0, 3, 0, 1, 2}, // range 0..3, 2 bytes
        {0x08, 0, 0, 0},                                           // no count
        {0x08, 0, 0, 0, 251},                                      // a reply too long to frame
        {0x0D, 3},
        {0x00, 0x00},
        {0x02}, {0x03}, {0x05}, {0x10}, {0xFF},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(link_->Request(r, 100ms), -1) << ::testing::PrintToString(r);
    }
    // The logger has taken every request once it has logged the last one.
    EXPECT_TRUE(WaitUntil([&] { return logger_->Requests().size() == std::size(refused); }));
    EXPECT_EQ(logger_->Counters(0x04).refused, 2);
    EXPECT_EQ(logger_->Counters(0x04).acked, 0);
    EXPECT_EQ(logger_->RecordCount(), 50); // nothing was erased

    // A damaged frame gets no answer either; the next good one does.
    Bytes wire = frame::Encode(Bytes{0x0C});
    wire[2] ^= 0x01;
    link_->Write(wire);
    EXPECT_TRUE(link_->Quiet().empty());
    EXPECT_TRUE(WaitUntil([&] { return logger_->BadFrames() == 1; }));
    EXPECT_EQ(logger_->BadFrames(), 1);
    EXPECT_EQ(link_->Exchange({0x0C}, 5).size(), 5u);
}

TEST_F(EmulatorLine, DropsAFrameWhoseRestNeverComes) {
    Bytes wire = frame::Encode(Bytes{0x0F});
    link_->Write(Bytes(wire.begin(), wire.begin() + 3)); // start, LEN, code
    EXPECT_TRUE(link_->Quiet(300ms).empty());
    // Dropped once the logger has read the bytes and the gap has passed
    // (before the rest is written, so that the rest is never read with them).
    EXPECT_TRUE(WaitUntil([&] { return logger_->BadFrames() == 1; }));
    EXPECT_EQ(logger_->BadFrames(), 1);
    // The rest, arriving late, is loose bytes; a new frame is answered.
    link_->Write(Bytes(wire.begin() + 3, wire.end()));
    EXPECT_TRUE(link_->Quiet().empty());
    EXPECT_EQ(link_->Exchange({0x0F}, 8).size(), 8u);
    // A start byte inside a broken frame begins the next frame.
    Bytes two{0xF8, 0x05, 0x08};
    two.insert(two.end(), wire.begin(), wire.end());
    link_->Write(two);
    EXPECT_EQ(link_->Read(1), Bytes{kReplyAck});
    EXPECT_EQ(link_->ReplyFrame(8).size(), 8u);
}

TEST_F(EmulatorLine, SamplesArePlacedAsTheSampleReplyLaysThemOut) {
    // No sample before the first trigger.
    EXPECT_EQ(link_->Request({0x0A}), kReplyAck);
    EXPECT_EQ(link_->Read(1), Bytes{kReplyNoSample});
    EXPECT_FALSE(logger_->SampleStored());

    EXPECT_EQ(link_->Request({0x09, 0x01}), kReplyAck);
    EXPECT_EQ(link_->Read(1), Bytes{kReplyDone});
    auto stored = logger_->StoredSample();
    ASSERT_TRUE(stored);
    const Bytes sample(stored->begin(), stored->end());
    for (int read = 0; read < 2; ++read) { // read twice: the sample stays
        EXPECT_EQ(link_->Request({0x0A}), kReplyAck);
        EXPECT_EQ(link_->Read(1), Bytes{kReplyAck});
        EXPECT_EQ(link_->ReplyFrame(24), sample);
    }
    auto slot = [&](int s) { return sample[4 + 2 * s] | sample[5 + 2 * s] << 8; };
    // Three analog channels: slots 0 and 1, the last input in slot 7.
    EXPECT_EQ(slot(0), GeneratedValue(0, 0, 3));
    EXPECT_EQ(slot(1), GeneratedValue(0, 1, 3));
    EXPECT_EQ(slot(7), GeneratedValue(0, 2, 3));
    for (int s = 2; s < 7; ++s) EXPECT_EQ(slot(s), 0) << s;
    // Two pulse channels: their counts at slots 8 and 9.
    EXPECT_EQ(slot(8), logger_->PulseCount(0));
    EXPECT_EQ(slot(9), logger_->PulseCount(1));
    // The sample time is the logger clock's.
    const uint32_t w = sample[0] | sample[1] << 8 | sample[2] << 16 | static_cast<uint32_t>(sample[3]) << 24;
    EXPECT_LE(SecondsSince2000(logger_->Clock()) - SecondsSince2000(UnpackTimestamp(w)), 1);

    ASSERT_TRUE(logger_->AddFaults("nosample*2"));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(link_->Request({0x0A}), kReplyAck);
        EXPECT_EQ(link_->Read(1), Bytes{kReplyNoSample});
    }
    EXPECT_EQ(link_->Request({0x0A}), kReplyAck);
    EXPECT_EQ(link_->Read(1), Bytes{kReplyAck});
    EXPECT_EQ(link_->ReplyFrame(24), sample);

    // Fixed values for the display tests: analog channels, then pulse counts.
    logger_->SetSampleValues(std::vector<int>{100, 200, 0xF8FE, 7, 65535});
    EXPECT_EQ(link_->Request({0x09, 0x01}), kReplyAck);
    EXPECT_EQ(link_->Read(1), Bytes{kReplyDone});
    EXPECT_EQ(link_->Request({0x0A}), kReplyAck);
    EXPECT_EQ(link_->Read(1), Bytes{kReplyAck});
    const Bytes fixed = link_->ReplyFrame(24);
    ASSERT_EQ(fixed.size(), 24u);
    EXPECT_EQ(Bytes(fixed.begin() + 4, fixed.end()),
              (Bytes{100, 0, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xF8, 7, 0, 0xFF, 0xFF}));
}

TEST_F(EmulatorLine, HistoryPagesFirstNextAndAgain) {
    // 3 + 2 channels: 14-byte records, 17 a page; 50 records are 3 pages.
    auto page = [&](uint8_t x) { return link_->Exchange({0x0D, x}, 241); };
    Bytes p0 = page(0);
    ASSERT_EQ(p0.size(), 241u);
    EXPECT_EQ(p0[0], 17);
    const Bytes page8 = logger_->Page(8);
    EXPECT_EQ(Bytes(p0.begin() + 1, p0.end()), Bytes(page8.begin(), page8.begin() + 240));
    EXPECT_EQ(page(2), p0);
    EXPECT_EQ(page(1)[0], 17);
    Bytes p2 = page(1);
    EXPECT_EQ(p2[0], 16);
    EXPECT_EQ(Bytes(p2.begin() + 1, p2.begin() + 15), logger_->Record(34));
    EXPECT_EQ(page(1)[0], 0); // past the end
    EXPECT_EQ(page(0), p0);   // and from the start again
    ASSERT_TRUE(logger_->AddFaults("overfull,emptypage#2"));
    EXPECT_EQ(page(1)[0], 18);
    EXPECT_EQ(page(1)[0], 0);
}

TEST_F(EmulatorLine, ARepeatedPageIsThePageTheLoggerSentLast) {
    // A request lost on its way, or refused, is not carried out: asked again,
    // the logger repeats the page it sent before. A page whose acknowledgement
    // or frame was lost was sent: asked again, the logger repeats that page.
    auto page = [&](uint8_t x) { return link_->Exchange({0x0D, x}, 241); };
    auto firstRecord = [&](const Bytes& p) { return Bytes(p.begin() + 1, p.begin() + 15); };
    const Bytes p0 = page(0);
    ASSERT_EQ(p0.size(), 241u);

    ASSERT_TRUE(logger_->AddFaults("noack@0D"));
    EXPECT_EQ(link_->Request({0x0D, 1}, 200ms), -1);
    EXPECT_EQ(page(2), p0);
    ASSERT_TRUE(logger_->AddFaults("badack@0D"));
    const int refused = link_->Request({0x0D, 1});
    EXPECT_NE(refused, -1);
    EXPECT_NE(refused, kReplyAck);
    EXPECT_TRUE(link_->Quiet().empty());
    EXPECT_EQ(page(2), p0);

    ASSERT_TRUE(logger_->AddFaults("lostack@0D"));
    link_->Write(frame::Encode(Bytes{0x0D, 1}));
    const Bytes p1 = link_->ReplyFrame(241); // the page, without its acknowledgement
    ASSERT_EQ(p1.size(), 241u);
    EXPECT_EQ(firstRecord(p1), logger_->Record(17));
    EXPECT_EQ(page(2), p1);

    ASSERT_TRUE(logger_->AddFaults("badcrc@0D"));
    EXPECT_TRUE(page(1).empty());
    const Bytes p2 = page(2);
    ASSERT_EQ(p2.size(), 241u);
    EXPECT_EQ(p2[0], 16);
    EXPECT_EQ(firstRecord(p2), logger_->Record(34));
}

TEST_F(EmulatorLine, AStrayByteComesAheadOfTheAnswerAndBesideALostRequest) {
    // Line noise: one byte of the given value, after the given delay and
    // before anything the logger sends after it: the request is carried out
    // and its answer waits behind the byte; beside a lost request too.
    ASSERT_TRUE(logger_->AddFaults("stray=F8/150ms@0D"));
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_EQ(link_->Request({0x0D, 0}), kFrameStart);
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 150ms);
    EXPECT_EQ(link_->Read(1), Bytes{kReplyAck});
    EXPECT_EQ(link_->ReplyFrame(241).size(), 241u);

    ASSERT_TRUE(logger_->AddFaults("noack@0D,stray=FA@0D"));
    EXPECT_EQ(link_->Request({0x0D, 1}), kReplyAck); // the stray byte, not an answer
    EXPECT_TRUE(link_->Quiet().empty());
}

TEST_F(EmulatorLine, AReplyFrameSentTwice) {
    // The page's frame again, the given time after it has left the line,
    // amid what the logger sends by then: the answer to the next request
    // is not held up by it. The copy is the page sent, not the next one.
    auto page = [&](uint8_t x) { return link_->Exchange({0x0D, x}, 241); };
    ASSERT_TRUE(logger_->AddFaults("twice=2s@0D#2"));
    const Bytes p0 = page(0);
    ASSERT_EQ(p0.size(), 241u);
    // Before the request: the page cannot leave the line before this, nor
    // its copy before 2 s after it, however slow the machine.
    const auto asked = std::chrono::steady_clock::now();
    const Bytes p1 = page(1);
    ASSERT_EQ(p1.size(), 241u);
    // The next answer comes first, whole: the copy neither holds it up nor
    // comes in its place.
    const Bytes p2 = page(1);
    ASSERT_EQ(p2.size(), 241u);
    EXPECT_NE(p2, p1);
    ASSERT_TRUE(WaitUntil([&] { return !logger_->OutputPending(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - asked, 2s) << "the copy came before its time";
    EXPECT_EQ(link_->ReplyFrame(241), p1);
    EXPECT_EQ(logger_->Counters(0x0D).replies, 3); // a copy is no reply of its own

    // Without a delay the copy follows on the frame's heels, and a reply
    // stalled half-way is sent again stalled.
    ASSERT_TRUE(logger_->AddFaults("twice@0D,stall=200ms@0D"));
    EXPECT_EQ(page(0), p0);
    EXPECT_EQ(link_->ReplyFrame(241), p0);
    EXPECT_TRUE(link_->Quiet().empty());
}

TEST_F(EmulatorLine, AWholeAnswerSentAgainWithItsAcknowledgement) {
    // The acknowledgement and the frame again, the given time after the
    // frame has left the line, as a radio that repeats a packet sends them:
    // behind the answer to a request that came meanwhile, never ahead of
    // it, and counted as output still to come until it has gone.
    auto page = [&](uint8_t x) { return link_->Exchange({0x0D, x}, 241); };
    ASSERT_TRUE(logger_->AddFaults("twiceack=2s@0D#2"));
    const Bytes p0 = page(0);
    ASSERT_EQ(p0.size(), 241u);
    const auto sent = std::chrono::steady_clock::now();
    const Bytes p1 = page(1);
    ASSERT_EQ(p1.size(), 241u);
    EXPECT_TRUE(logger_->OutputPending());
    const Bytes p2 = page(1); // answered at once, the copy not in its way
    ASSERT_EQ(p2.size(), 241u);
    EXPECT_NE(p2, p1);
    EXPECT_EQ(link_->Read(1, 10s), Bytes{kReplyAck});
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 2s);
    EXPECT_EQ(link_->ReplyFrame(241), p1);
    EXPECT_TRUE(link_->Quiet().empty());
    ASSERT_TRUE(WaitUntil([&] { return !logger_->OutputPending(); }));
    EXPECT_EQ(logger_->Counters(0x0D).replies, 3); // a copy is no answer of its own
    EXPECT_EQ(logger_->Counters(0x0D).acked, 3);

    // Without a delay the copy follows on the frame's heels; a reply
    // stalled half-way is sent again stalled; the sample's answer too.
    ASSERT_TRUE(logger_->AddFaults("twiceack@0D,stall=200ms@0D"));
    EXPECT_EQ(page(0), p0);
    EXPECT_EQ(link_->Read(1), Bytes{kReplyAck});
    EXPECT_EQ(link_->ReplyFrame(241), p0);
    EXPECT_TRUE(link_->Quiet().empty());
    EXPECT_EQ(link_->Request({0x09, 0x01}), kReplyAck);
    EXPECT_EQ(link_->Read(1), Bytes{kReplyDone});
    ASSERT_TRUE(logger_->AddFaults("twiceack@0A"));
    EXPECT_EQ(link_->Request({0x0A}), kReplyAck);
    EXPECT_EQ(link_->Read(1), Bytes{kReplyAck}); // a sample is stored
    const Bytes sample = link_->ReplyFrame(24);
    ASSERT_EQ(sample.size(), 24u);
    EXPECT_EQ(link_->Read(2), (Bytes{kReplyAck, kReplyAck}));
    EXPECT_EQ(link_->ReplyFrame(24), sample);
    EXPECT_TRUE(link_->Quiet().empty());
}

TEST_F(EmulatorLine, TakesUpEachRequestATurnaroundAfterTheAnswerBefore) {
    // Two page requests sent together: the first answered a turnaround
    // after it came, the second a turnaround after the first answer left.
    logger_->SetTurnaround(200ms);
    Bytes two = frame::Encode(Bytes{0x0D, 0});
    const Bytes next = frame::Encode(Bytes{0x0D, 1});
    two.insert(two.end(), next.begin(), next.end());
    const auto sent = std::chrono::steady_clock::now();
    link_->Write(two);
    EXPECT_EQ(link_->Read(1), Bytes{kReplyAck});
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 200ms);
    EXPECT_EQ(link_->ReplyFrame(241).size(), 241u);
    // The second answer: a turnaround after the first, which came one after
    // the requests; measured from the send, which no late reader shortens.
    EXPECT_EQ(link_->Read(1), Bytes{kReplyAck});
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 400ms);
    EXPECT_EQ(link_->ReplyFrame(241).size(), 241u);
}

TEST_F(EmulatorLine, RunsTheClockSetsItAndAnswersIn12HourMode) {
    logger_->SetClock({2031, 7, 4, 15, 30, 0});
    Bytes c = link_->Exchange({0x00}, 7);
    ASSERT_EQ(c.size(), 7u);
    EXPECT_EQ(c[2], 0x15);
    EXPECT_EQ(Bytes(c.begin() + 4, c.end()), (Bytes{0x04, 0x07, 0x31}));
    logger_->SetClock12Hour(true);
    EXPECT_EQ(link_->Exchange({0x00}, 7)[2], 0x40 | 0x20 | 0x03); // 3 PM
    logger_->SetClock({2031, 7, 4, 0, 30, 0});
    EXPECT_EQ(link_->Exchange({0x00}, 7)[2], 0x40 | 0x12); // 12 AM
    // Set in 12-hour form: 11 PM on 1 March 2032, day of week 5.
    EXPECT_EQ(link_->Request({0x01, 0x00, 0x00, 0x40 | 0x20 | 0x11, 0x05, 0x01, 0x03, 0x32}), kReplyAck);
    EXPECT_EQ(link_->Read(1), Bytes{kReplyDone});
    EXPECT_EQ(logger_->Clock().hour, 23);
    EXPECT_TRUE(logger_->Clock12Hour());
    c = link_->Exchange({0x00}, 7);
    EXPECT_EQ(c[3], 0x05);
    EXPECT_EQ(Bytes(c.begin() + 4, c.end()), (Bytes{0x01, 0x03, 0x32}));
    // Not a time: acknowledged, not taken, no done-byte.
    EXPECT_EQ(link_->Request({0x01, 0x60, 0x00, 0x10, 0x01, 0x01, 0x01, 0x24}), kReplyAck);
    EXPECT_TRUE(link_->Quiet().empty());
    EXPECT_EQ(logger_->Clock().year, 2032);
}

TEST(EmulatorStartStop, KeepsTheMemoryFileAndRefusesABadOne) {
    TempDir dir;
    const std::string file = dir.File("logger.bin");
    LoggerOptions o;
    o.memoryFile = file;
    o.records = 777;
    o.linkPath = dir.File("link");
    {
        LoggerEmulator a(o);
        std::string error;
        ASSERT_TRUE(a.Start(&error)) << error; // the file does not exist yet
        char target[256] = {};
        ASSERT_GT(::readlink(o.linkPath.c_str(), target, sizeof target - 1), 0);
        EXPECT_EQ(a.SlavePath(), target);
        a.WriteMemory(0, Bytes{'T', 'L', '2'});
        ASSERT_TRUE(a.Stop(&error)) << error;
        struct stat st{};
        EXPECT_NE(::lstat(o.linkPath.c_str(), &st), 0); // the link is gone
    }
    EXPECT_EQ(FileSize(file), 1081344);
    o.records = 0;
    LoggerEmulator b(o);
    ASSERT_TRUE(b.Start());
    EXPECT_EQ(b.RecordCount(), 777);
    EXPECT_EQ(b.ReadMemory(0, 3), (Bytes{'T', 'L', '2'}));
    b.Stop();

    std::ofstream(file, std::ios::binary | std::ios::trunc) << "short";
    LoggerEmulator c(o);
    std::string error;
    EXPECT_FALSE(c.Start(&error));
    EXPECT_NE(error.find("logger.bin"), std::string::npos);
    EXPECT_FALSE(c.Running());
    EXPECT_EQ(FileSize(file), 5); // left alone

    // A link path that is a file of someone else's is not replaced.
    std::ofstream(dir.File("taken")) << "mine";
    LoggerOptions p;
    p.linkPath = dir.File("taken");
    LoggerEmulator d(p);
    EXPECT_FALSE(d.Start(&error));
    EXPECT_EQ(FileSize(dir.File("taken")), 4);
}

// A reset logger is a new one of the new options: nothing of the old
// session (memory, a half-read frame, counters, faults, clock, samples)
// reaches the line it starts on.
TEST(EmulatorStartStop, ResetStartsAsANewLogger) {
    LoggerOptions o;
    o.records = 50;
    LoggerEmulator logger(o);
    ASSERT_TRUE(logger.Start());
    {
        RawLink link(logger.SlavePath());
        ASSERT_TRUE(link.Open());
        EXPECT_EQ(link.Exchange({0x0C}, 5).size(), 5u);
        logger.WriteMemory(0, Bytes{'T', 'L', '2'});
        logger.SetPulseCount(0, 99);
        logger.SetRecordCountOverride(7);
        ASSERT_TRUE(logger.AddFaults("badwake"));
        logger.SetClock(CivilTime{2030, 6, 1, 12, 0, 0});
        const Bytes wire = frame::Encode(Bytes{0x0F});
        const long before = logger.BytesIn();
        link.Write(Bytes(wire.begin(), wire.begin() + 3)); // a frame cut short
        ASSERT_TRUE(logger.WaitBytesIn(before + 3, 10s));
    }

    LoggerOptions n;
    n.analog = 2;
    n.pulse = 0;
    n.records = 10;
    n.clock = CivilTime{2024, 12, 31, 23, 59, 58};
    logger.Reset(n);
    EXPECT_FALSE(logger.Running());
    ASSERT_TRUE(logger.Start());
    EXPECT_EQ(logger.RecordCount(), 10);
    EXPECT_EQ(logger.ReadMemory(0, 3), (Bytes{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(logger.PulseCount(0), 0);
    EXPECT_TRUE(logger.Faults().empty());
    EXPECT_EQ(logger.Counters(0x0C).received, 0);
    EXPECT_EQ(logger.BytesIn(), 0);
    EXPECT_EQ(logger.BadFrames(), 0);
    EXPECT_EQ(logger.Clock().year, 2024);
    EXPECT_EQ(logger.Options().analog, 2);

    RawLink link(logger.SlavePath());
    ASSERT_TRUE(link.Open());
    link.Write({kWakeLetter1});
    EXPECT_EQ(link.Read(1), Bytes{kWakeLetter2}); // no fault left to spoil it
    EXPECT_EQ(link.Exchange({0x0F}, 8).size(), 8u); // no half frame before it
    EXPECT_EQ(logger.Counters(0x0F).received, 1);
}

// The wait for the logger to read its line ends as soon as it has, and
// says so when it has not.
// ---- Logging and wrapping ----

// A wrapping logger's memory, however far it has wrapped, says where its
// history begins (the page after the erased one), holds the newest records
// of all it logged, and is the same whether it was logged record by record
// or generated in one go.
TEST(History, AWrappingMemoryKeepsTheNewestAndSaysWhereTheyBegin) {
    constexpr int kAnalog = 8, kPulse = 2; // 24-byte records, 10 a page
    const long capacity = HistoryCapacity(kAnalog, kPulse);
    ASSERT_EQ(capacity, 40880);
    ASSERT_EQ(HistoryCapacity(3, 1), 81760);
    const CivilTime start{2024, 3, 1, 8, 0, 0};
    auto generated = [&](long j) {
        return LoggerMemory::GeneratedRecord(j, SecondsSince2000(start) + 60LL * j, kAnalog, kPulse);
    };
    struct Case {
        long logged;
        int oldest;  // the history page where the history begins
        long held;
    } cases[] = {
        {capacity, 0, capacity},                  // full, not yet wrapped
        {capacity + 1, 1, capacity - 9},          // page 0 erased and written on
        {capacity + 9, 1, capacity - 1},
        {capacity + 10, 2, capacity - 10},        // page 0 full: page 1 erased at once
        {capacity + 11, 2, capacity - 9},
        {2 * capacity - 15, 4087, capacity - 5},  // the newest page is the last but one
        {2 * capacity - 10, 0, capacity - 10},    // the last page erased: it begins at 0 again
        {2 * capacity - 5, 0, capacity - 5},
        {2 * capacity + 3, 1, capacity - 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.logged) + " logged");
        LoggerMemory m;
        m.SetWrapFlag(true);
        int oldest = -1;
        ASSERT_EQ(m.WriteHistory(c.logged, kAnalog, kPulse, start, 60, true, &oldest), c.held);
        EXPECT_EQ(oldest, c.oldest);
        EXPECT_EQ(m.OldestPage(kAnalog, kPulse), c.oldest); // from the memory alone, as after a power cut
        EXPECT_EQ(m.CountRecords(kAnalog, kPulse, c.oldest), c.held);
        EXPECT_EQ(m.Record(0, kAnalog, kPulse, c.oldest), generated(c.logged - c.held));
        EXPECT_EQ(m.Record(c.held - 1, kAnalog, kPulse, c.oldest), generated(c.logged - 1));
        EXPECT_EQ(m.Record(c.held / 2, kAnalog, kPulse, c.oldest), generated(c.logged - c.held + c.held / 2));
        // One page stands erased between the newest record and the oldest,
        // once the memory has wrapped.
        if (c.logged > capacity) {
            const int erased = (c.oldest + kHistoryPages - 1) % kHistoryPages;
            const long onIt = c.held % 10;
            auto page = m.Page(kHistoryFirstPage + erased);
            EXPECT_EQ(Bytes(page.begin() + onIt * 24, page.end()), Bytes(264 - static_cast<size_t>(onIt) * 24, 0xFF));
        }
        // The same memory logged record by record from a full one.
        if (c.logged <= capacity + 11) {
            LoggerMemory byRecord;
            byRecord.SetWrapFlag(true);
            ASSERT_EQ(byRecord.WriteHistory(capacity, kAnalog, kPulse, start, 60), capacity);
            long count = capacity;
            int first = 0;
            for (long j = capacity; j < c.logged; ++j)
                ASSERT_TRUE(byRecord.AppendRecord(generated(j), kAnalog, kPulse, true, count, first));
            EXPECT_EQ(count, c.held);
            EXPECT_EQ(first, c.oldest);
            EXPECT_TRUE(byRecord.Image() == m.Image());
        }
    }
    // Without the flag a full memory takes no more, and is left as it was.
    LoggerMemory full;
    full.SetWrapFlag(false);
    ASSERT_EQ(full.WriteHistory(capacity + 5, kAnalog, kPulse, start, 60), capacity); // not wrapped: as many as fit
    const std::vector<uint8_t> before = full.Image();
    long count = capacity;
    int oldest = 0;
    EXPECT_FALSE(full.AppendRecord(generated(capacity), kAnalog, kPulse, false, count, oldest));
    EXPECT_EQ(count, capacity);
    EXPECT_EQ(oldest, 0);
    EXPECT_TRUE(full.Image() == before);
    EXPECT_FALSE(full.WrapFlag());
    EXPECT_EQ(full.Read(kWrapFlagAddress, 1), Bytes{0xFE}); // bit 0 only
    // With the flag set after it filled, the oldest page goes first.
    EXPECT_TRUE(full.AppendRecord(generated(capacity), kAnalog, kPulse, true, count, oldest));
    EXPECT_EQ(count, capacity - 9);
    EXPECT_EQ(oldest, 1);
}

namespace {

LoggerOptions LoggingLogger(long records, std::optional<bool> wrap, int analog = 3, int pulse = 1) {
    LoggerOptions o;
    o.analog = analog;
    o.pulse = pulse;
    o.records = records;
    o.wrap = wrap;
    o.frameGap = 100ms;
    return o;
}

} // namespace

// --log-every: the logger logs on while it answers, records of its clock's
// time with the generated readings that follow its history's; not while its
// status says it does not log.
TEST(EmulatorLogging, LogsWhileItTalks) {
    LoggerOptions o = LoggingLogger(30, std::nullopt);
    o.logEvery = 20ms;
    o.clock = CivilTime{2026, 1, 2, 3, 4, 5};
    LoggerEmulator logger(o);
    std::string error;
    ASSERT_TRUE(logger.Start(&error)) << error;
    RawLink link(logger.SlavePath());
    ASSERT_TRUE(link.Open());
    const long first = rawlink::StatusCount(link);
    EXPECT_GE(first, 30);
    long later = first;
    EXPECT_TRUE(WaitUntil([&] { return (later = rawlink::StatusCount(link)) >= first + 3; })) << later;
    long reported = 0;
    const auto records = rawlink::DownloadHistory(link, 3, 1, reported);
    EXPECT_GE(reported, later);
    EXPECT_GE(static_cast<long>(records.size()), reported); // records logged during the download come too
    EXPECT_TRUE(rawlink::LoggedHistory(records, 3, 1));
    ASSERT_GT(records.size(), 31u);
    const Bytes& logged = records[30];
    const uint32_t w = logged[0] | logged[1] << 8 | logged[2] << 16 | static_cast<uint32_t>(logged[3]) << 24;
    EXPECT_GE(SecondsSince2000(UnpackTimestamp(w)), SecondsSince2000(*o.clock));
    EXPECT_LE(SecondsSince2000(UnpackTimestamp(w)), SecondsSince2000(logger.Clock()));

    // Not logging: the count stands.
    logger.SetStatusWord(0x0000);
    const long stopped = logger.RecordCount();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(rawlink::StatusCount(link), stopped);
}

// The wrap flag on the line: a full memory with it set overwrites its oldest
// page; 0D's first page is then the oldest surviving page and the status
// counts what the memory holds. Without it the memory stays full.
TEST(EmulatorLogging, AFullMemoryWrapsOrStops) {
    constexpr int kAnalog = 8, kPulse = 2; // 10 a page
    const long capacity = HistoryCapacity(kAnalog, kPulse);
    {
        LoggerEmulator logger(LoggingLogger(capacity, false, kAnalog, kPulse));
        ASSERT_TRUE(logger.Start());
        RawLink link(logger.SlavePath());
        EXPECT_FALSE(logger.LogRecord());
        EXPECT_EQ(rawlink::StatusCount(link), capacity);
        EXPECT_EQ(link.Exchange({0x0D, 0}, 241)[0], 10);
        EXPECT_EQ(logger.OldestPage(), 0);
    }
    LoggerEmulator logger(LoggingLogger(capacity, true, kAnalog, kPulse));
    ASSERT_TRUE(logger.Start());
    RawLink link(logger.SlavePath());
    ASSERT_TRUE(link.Open());
    ASSERT_TRUE(logger.LogRecord());
    EXPECT_EQ(logger.OldestPage(), 1);
    EXPECT_EQ(rawlink::StatusCount(link), capacity - 9);
    // The first page is history page 1 (memory page 9), the oldest left.
    const Bytes first = link.Exchange({0x0D, 0}, 241);
    ASSERT_EQ(first.size(), 241u);
    EXPECT_EQ(first[0], 10);
    const Bytes page9 = logger.Page(9);
    EXPECT_EQ(Bytes(first.begin() + 1, first.end()), Bytes(page9.begin(), page9.begin() + 240));
    EXPECT_EQ(logger.Record(0), Bytes(first.begin() + 1, first.begin() + 25));
    // The pointer stays on its page: once the newest page fills, the logger
    // erases that page to write on, and it answers with what it holds then.
    for (int i = 0; i < 9; ++i) ASSERT_TRUE(logger.LogRecord());
    EXPECT_EQ(logger.OldestPage(), 2);
    EXPECT_EQ(rawlink::StatusCount(link), capacity - 10);
    const Bytes again = link.Exchange({0x0D, 2}, 241);
    ASSERT_EQ(again.size(), 241u);
    EXPECT_EQ(again[0], 0);
    EXPECT_EQ(Bytes(again.begin() + 1, again.end()), Bytes(240, 0xFF));
    const Bytes image = logger.Image();
    ASSERT_TRUE(logger.Stop());

    // Pages follow in the order they were written, round the end of the
    // memory: a history that begins on the last page goes on at page 0.
    LoggerEmulator round(LoggingLogger(2 * capacity - 15, true, kAnalog, kPulse));
    ASSERT_TRUE(round.Start());
    EXPECT_EQ(round.OldestPage(), 4087);
    RawLink roundLink(round.SlavePath());
    EXPECT_EQ(rawlink::StatusCount(roundLink), capacity - 5);
    const long firstLogged = capacity - 10; // of the 2 * capacity - 15 logged
    for (const auto& [x, page, logged] : {std::tuple{0, 4095, firstLogged}, std::tuple{1, 8, capacity},
                                          std::tuple{1, 9, capacity + 10}}) {
        const Bytes p = roundLink.Exchange({0x0D, static_cast<uint8_t>(x)}, 241);
        ASSERT_EQ(p.size(), 241u);
        EXPECT_EQ(p[0], 10) << page;
        const Bytes memoryPage = round.Page(page);
        EXPECT_EQ(Bytes(p.begin() + 1, p.end()), Bytes(memoryPage.begin(), memoryPage.begin() + 240)) << page;
        EXPECT_TRUE(rawlink::LoggedHistory({Bytes(p.begin() + 1, p.begin() + 25)}, kAnalog, kPulse, logged)) << page;
    }
    const Bytes lastPage = round.Page(4095);
    EXPECT_EQ(round.Record(0), Bytes(lastPage.begin(), lastPage.begin() + 24));

    // A memory file keeps where the history begins.
    LoggerEmulator reloaded(LoggingLogger(0, std::nullopt, kAnalog, kPulse));
    ASSERT_TRUE(reloaded.SetImage(image));
    EXPECT_EQ(reloaded.OldestPage(), 2);
    EXPECT_EQ(reloaded.RecordCount(), capacity - 10);
    EXPECT_EQ(reloaded.Record(0), Bytes(image.begin() + 10 * 264, image.begin() + 10 * 264 + 24)); // memory page 10
    EXPECT_TRUE(rawlink::LoggedHistory({reloaded.Record(0)}, kAnalog, kPulse, 20));
}

TEST(EmulatorStartStop, WaitsUntilTheLoggerHasReadItsLine) {
    LoggerEmulator logger;
    ASSERT_TRUE(logger.Start());
    RawLink link(logger.SlavePath());
    ASSERT_TRUE(link.Open());
    link.Write({'x', 'y', 'z', 0x00, 0xF9});
    EXPECT_TRUE(logger.WaitBytesIn(5, 10s));
    EXPECT_EQ(logger.BytesIn(), 5);
    EXPECT_FALSE(logger.WaitBytesIn(6, 50ms));
}

// What the program sends is taken as of the moment each byte's last bit came
// in, however late the line's thread gets round to it: the logger's answer
// dates from the end of the request, not from the thread's wake-up.
TEST(PacedLineTiming, ArrivalsKeepTheMomentTheyCameIn) {
    const TimePoint t0{};
    PacedLine line;
    line.SetBaud(9600); // 1.04 ms a byte
    const auto byte = line.ByteTime();
    line.Received(Bytes{0x7E, 0x04, 0x0D}, t0);
    // More bytes read while those are still on the line queue up behind them.
    line.Received(Bytes{0x01}, t0 + byte);
    EXPECT_TRUE(line.TakeArrivals(t0 + byte - 1ns).empty());
    EXPECT_EQ(line.TakeArrivals(t0 + byte).size(), 1u);
    const auto late = line.TakeArrivals(t0 + 50ms);
    ASSERT_EQ(late.size(), 3u);
    for (size_t i = 0; i < late.size(); ++i) EXPECT_EQ(late[i].at, t0 + byte * static_cast<int>(i + 2)) << i;
    EXPECT_EQ(late.back().byte, 0x01);
    EXPECT_FALSE(line.InputPending());

    // Bytes read after a quiet spell start from the moment they were read.
    line.Received(Bytes{0x55}, t0 + 80ms);
    const auto next = line.TakeArrivals(t0 + 90ms);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].at, t0 + 80ms + byte);
}

// The line's pacing on a clock of the test's own: what a wake-up at a given
// moment may hand over.
TEST(PacedLineTiming, NeverFasterThanTheLineAndNeverSlower) {
    using namespace std::chrono;
    const TimePoint t0{};
    PacedLine line;
    line.SetBaud(115200); // 86.8 us a byte
    const auto byte = line.ByteTime();
    const Bytes reply(400, 0x55);

    // Wake-ups on time (the first byte's, then a millisecond apart): the line
    // runs at its full rate.
    line.Queue(reply, t0);
    size_t sent = line.TakeDue(t0 + byte).size();
    for (int ms = 1; ms <= 20; ++ms) sent += line.TakeDue(t0 + milliseconds(ms)).size();
    EXPECT_EQ(sent, static_cast<size_t>(milliseconds(20) / byte));

    // A slow line whose byte takes longer than a batch (1200 baud: 8.3 ms)
    // still hands each byte over once its time is up, one at a time.
    PacedLine slow;
    slow.SetBaud(1200);
    slow.Queue(reply, t0);
    size_t slowSent = slow.TakeDue(t0 + slow.ByteTime()).size();
    for (int ms = 1; ms <= 100; ++ms) {
        const size_t n = slow.TakeDue(t0 + milliseconds(ms)).size();
        EXPECT_LE(n, 1u) << "at " << ms << " ms";
        slowSent += n;
    }
    EXPECT_EQ(slowSent, static_cast<size_t>(milliseconds(100) / slow.ByteTime()));

    // Wake-ups late by whole milliseconds and more: each hands over every
    // byte whose last bit a real line had sent by then, and not one more. A
    // late wake-up delays bytes; it never makes the line slower than its
    // rate, as a UART goes on sending whatever its program does.
    struct Case {
        const char* what;
        std::vector<int> wakesUs;
    } cases[] = {
        {"one late wake-up", {5000, 6000, 7000, 8000}},
        {"late, then at once again", {3000, 3001, 3002, 10000, 10050}},
        {"erratic", {900, 4200, 4300, 9000, 9100, 15000, 22000, 22500, 40000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PacedLine l;
        l.SetBaud(115200);
        l.Queue(reply, t0);
        size_t total = 0;
        for (int us : c.wakesUs) {
            const TimePoint now = t0 + microseconds(us);
            total += l.TakeDue(now).size();
            EXPECT_EQ(total, std::min(reply.size(), static_cast<size_t>((now - t0) / byte))) << "at " << us << " us";
        }
    }
}

// What a program reading the line sees, on the line's own clock: whatever
// the thread's wake-ups, every byte reaches it at the first wake-up after its
// last bit could have come: never before (the n-th byte of a burst no sooner
// than n byte times after the burst was queued, the line being idle), and
// never later, so no late wake-up costs the bytes after it any time. And the
// program's bytes reach the emulator no earlier than the line would have
// carried them.
TEST(PacedLineTiming, EachByteHandedOverAtTheFirstWakeAfterItsLastBit) {
    using namespace std::chrono;
    const TimePoint t0{};
    // How late each wake-up comes, by its number.
    struct Wakes {
        const char* what;
        microseconds (*late)(int);
    } wakes[] = {
        {"on time", [](int) { return 0us; }},
        {"always a little late", [](int) { return 60us; }},
        {"now and then 0.3 ms late", [](int i) { return i % 2 ? 300us : 0us; }},
        {"now and then asleep for 3 ms", [](int i) { return i % 7 == 3 ? 3000us : 20us; }},
        {"erratic", [](int i) { return microseconds((i * 7919) % 900); }},
    };
    for (int baud : {9600, 38400, 115200}) {
        for (const auto& w : wakes) {
            SCOPED_TRACE(std::string(w.what) + " at " + std::to_string(baud) + " baud");
            PacedLine line;
            line.SetBaud(baud);
            const auto byte = line.ByteTime();
            // Burst A: a page reply, then an acknowledgement and a short reply
            // queued while it is still on the line. Burst B: a reply queued
            // after a silence.
            struct Message {
                size_t size;
                char burst;
            };
            const Message messages[] = {{241, 'A'}, {1, 'A'}, {30, 'A'}, {60, 'B'}};
            const TimePoint queueA2 = t0 + 5ms;
            size_t queued = 1;
            line.Queue(Bytes(messages[0].size, 0x55), t0);
            TimePoint now = t0, burstQueued = t0, first{}, last{};
            size_t burstSent = 0, burstSize = 241 + 1 + 30, total = 0;
            char burst = 'A';
            for (int i = 0; i < 100000; ++i) {
                auto wake = line.NextWake(now, false);
                if (queued < 3 && (!wake || *wake >= queueA2)) {
                    now = std::max(now, queueA2);
                    line.Queue(Bytes(messages[1].size, 0xFA), now);
                    line.Queue(Bytes(messages[2].size, 0x66), now);
                    queued = 3;
                    continue;
                }
                if (!wake) {
                    if (queued == 4) break;
                    // Burst B after 2 ms of silence.
                    now += 2ms;
                    line.Queue(Bytes(messages[3].size, 0x77), now);
                    burst = 'B';
                    burstQueued = now;
                    burstSent = 0;
                    burstSize = 60;
                    queued = 4;
                    continue;
                }
                now = std::max(now, *wake) + w.late(i);
                const size_t n = line.TakeDue(now).size();
                if (n > 0 && burstSent == 0) first = now;
                if (n > 0) last = now;
                burstSent += n;
                total += n;
                // Every byte whose last bit is out, none other.
                EXPECT_EQ(burstSent, std::min(burstSize, static_cast<size_t>((now - burstQueued) / byte)))
                    << "burst " << burst << " at " << duration_cast<microseconds>(now - t0).count() << " us";
            }
            EXPECT_EQ(total, 241u + 1 + 30 + 60);
            EXPECT_FALSE(line.OutputPending());
            EXPECT_GE(first, burstQueued + byte);
            if (std::string_view(w.what) == "on time") {
                // The thread wakes for a burst's first byte and its last on
                // their time.
                EXPECT_EQ(first, burstQueued + byte);
                EXPECT_EQ(last, burstQueued + byte * 60);
            }
        }
    }

    // The other way: bytes read from the program in pieces, taken at
    // wake-ups early and late.
    PacedLine in;
    in.SetBaud(38400);
    const auto byte = in.ByteTime();
    const std::pair<int, size_t> reads[] = {{0, 10}, {100, 3}, {5000, 1}, {5010, 20}};
    TimePoint lineFree = t0;
    std::vector<TimePoint> earliest;
    for (const auto& [us, n] : reads) {
        const TimePoint at = t0 + microseconds(us);
        in.Received(Bytes(n, 0x01), at);
        for (size_t k = 0; k < n; ++k) earliest.push_back(lineFree = std::max(lineFree, at) + byte);
    }
    size_t taken = 0;
    for (int us = 0; us < 20000 && taken < earliest.size(); us += 370) {
        for (const auto& a : in.TakeArrivals(t0 + microseconds(us))) {
            EXPECT_GE(a.at, earliest[taken]) << taken;
            EXPECT_LE(a.at, t0 + microseconds(us)) << taken;
            ++taken;
        }
    }
    EXPECT_EQ(taken, earliest.size());
}

}  // namespace logger_emulator_test
