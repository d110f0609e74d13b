// The emulator program as the demo and the end-to-end tests start it: its
// command line, a full history download from it (status, then pages to the
// end), and its memory file kept across runs; and every emulator program's
// hold on its link.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "emulators/lib/LoggerMemory.h"
#include "emulators/tests/ProgramRun.h"
#include "emulators/tests/RawLink.h"
#include "logger/RadioProtocol.h"

namespace logger_program_test {

using rawlink::Bytes;
using rawlink::DownloadHistory;
using rawlink::RawLink;
using namespace std::chrono_literals;

namespace {

// The program, running, with its standard output and error in one pipe.
class Program : public programrun::Program {
public:
    explicit Program(std::vector<std::string> args)
        : programrun::Program(TAVIMO_LOGGER_EMULATOR_PROGRAM, std::move(args)) {}
};

class ProgramTest : public programrun::FolderTest {
protected:
    ProgramTest() : FolderTest("tavimo-emu-program") {}
};

// A regular file of the given size (sparse), made anew.
bool MakeFile(const std::string& path, off_t size) {
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    const bool sized = fd >= 0 && ::ftruncate(fd, size) == 0;
    return fd >= 0 && ::close(fd) == 0 && sized;
}

// Dials the modem emulator on line and waits for its CONNECT.
::testing::AssertionResult Dial(const RawLink& line) {
    const std::string dial = "ATDT1\r";
    line.Write(Bytes(dial.begin(), dial.end()));
    std::string answer;
    for (int i = 0; i < 100 && answer.find("CONNECT 9600\r\n") == std::string::npos; ++i)
        for (uint8_t b : line.Read(1, 100ms)) answer += static_cast<char>(b);
    if (answer.find("CONNECT 9600\r\n") == std::string::npos) return ::testing::AssertionFailure() << answer;
    return ::testing::AssertionSuccess();
}

// The program refuses args with exit code 2 and the line "NAME: SAYS...".
void ExpectRefused(const char* program, const std::string& name, const std::vector<std::string>& args,
                   const std::string& says) {
    programrun::Program p(program, args);
    const std::string out = p.Line();
    EXPECT_EQ(p.ExitWithin(10s), 2) << out;
    EXPECT_NE(out.find(name + ": " + says), std::string::npos) << args[0] << ": " << out;
}

} // namespace

TEST_F(ProgramTest, ServesAFullHistoryDownloadAndKeepsItsMemoryFile) {
    const std::string link = dir_ + "/logger";
    const std::string memory = dir_ + "/logger.bin";
    std::vector<Bytes> first;
    {
        Program p({"--link", link, "--analog", "2", "--pulse", "1", "--records", "1000", "--memory", memory});
        ASSERT_TRUE(p.Started());
        const std::string banner = p.Line();
        EXPECT_NE(banner.find(link), std::string::npos) << banner;
        RawLink line(link);
        ASSERT_TRUE(line.Open());
        Bytes info = line.Exchange({0x0F}, 8);
        ASSERT_EQ(info.size(), 8u);
        EXPECT_EQ(info[1], 2);
        EXPECT_EQ(info[2], 1);

        long reported = 0;
        first = DownloadHistory(line, 2, 1, reported);
        EXPECT_EQ(reported, 1000);
        ASSERT_EQ(first.size(), 1000u); // 24 a page: 41 full pages and one of 16
        for (size_t k = 1; k < first.size(); ++k) EXPECT_NE(first[k], first[k - 1]);
        EXPECT_EQ(p.Exit(SIGTERM), 0);
    }
    struct stat st{};
    ASSERT_EQ(::stat(memory.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 1081344);
    EXPECT_NE(::lstat(link.c_str(), &st), 0); // the link went with the program

    // The next run serves the same history from the file.
    Program p({"--link", link, "--analog", "2", "--pulse", "1", "--memory", memory, "--baud", "115200"});
    ASSERT_TRUE(p.Started());
    p.Line();
    RawLink line(link);
    long reported = 0;
    EXPECT_EQ(DownloadHistory(line, 2, 1, reported), first);
    EXPECT_EQ(reported, 1000);
    EXPECT_EQ(p.Exit(SIGINT), 0);
}

// A history whose clock stood still on pages 5 to 7, and a status whose
// whole answer comes twice: from the logger emulator and from the modem's
// logger behind a dial.
TEST_F(ProgramTest, AStoppedClockAndAWholeAnswerSentAgain) {
    const std::string link = dir_ + "/line";
    for (const bool modem : {false, true}) {
        SCOPED_TRACE(modem ? "modem" : "logger");
        const std::vector<std::string> common = {"--link", link, "--records", "400", "--stopped-clock", "5:3"};
        std::vector<std::string> args = common;
        if (modem) args.insert(args.end(), {"--connect-delay", "20", "--logger-fault", "twiceack@0C"});
        else args.insert(args.end(), {"--fault", "twiceack@0C"});
        programrun::Program p(modem ? TAVIMO_MODEM_EMULATOR_PROGRAM : TAVIMO_LOGGER_EMULATOR_PROGRAM, args);
        ASSERT_TRUE(p.Started());
        p.Line();
        RawLink line(link);
        ASSERT_TRUE(line.Open());
        if (modem) {
            ASSERT_TRUE(Dial(line));
        }
        EXPECT_TRUE(rawlink::StatusSentAgainWhole(line));
        long reported = 0;
        const std::vector<Bytes> records = DownloadHistory(line, 3, 1, reported);
        EXPECT_EQ(reported, 400);
        ASSERT_EQ(records.size(), 400u);
        EXPECT_TRUE(rawlink::StoppedClockHistory(records, 20, 5, 3, 900));
        EXPECT_EQ(p.Exit(SIGTERM), 0);
    }
    // The modem's stopped clock is for its own logger; a bad run is refused.
    const std::pair<std::vector<std::string>, std::string> bad[] = {
        {{"--logger", dir_ + "/elsewhere", "--stopped-clock", "0:1"}, "--stopped-clock is for the modem's own logger"},
        {{"--stopped-clock", "x:1"}, "--stopped-clock x:1: PAGE is"},
        {{"--records", "100", "--stopped-clock", "4:2"}, "--stopped-clock 4:2: a stopped clock on pages 4 to 5"},
        {{"--logger-fault", "twiceack@01"}, "fault \"twiceack@01\": twiceack cannot act on that target"},
    };
    for (const auto& [args, says] : bad) ExpectRefused(TAVIMO_MODEM_EMULATOR_PROGRAM, "tavimo-modem-emulator", args, says);
    programrun::Program help(TAVIMO_MODEM_EMULATOR_PROGRAM, {"--help"});
    EXPECT_NE(help.AllOutput().find("--stopped-clock PAGE:COUNT"), std::string::npos);
    EXPECT_EQ(help.Exit(), 0);
}

TEST_F(ProgramTest, CommandLineFaultsAndRefusals) {
    {
        Program p({"--help"});
        const std::string help = p.AllOutput();
        EXPECT_EQ(p.Exit(), 0);
        for (const char* word : {"--link", "--analog", "--pulse", "--relay", "--records", "--baud", "--memory",
                                 "--fault", "noack", "lateack=DUR", "channels=A/P", "twice[=DUR]",
                                 "twiceack[=DUR]", "--stopped-clock PAGE:COUNT", "--log-every S", "--wrap on|off",
                                 // the capacity at the default channels, and what a full memory does
                                 "81760 at 4 (the\ndefault 3 analog and 1 pulse)", "logs no more",
                                 "first page (0D with x = 0) is the oldest page the\nmemory still holds",
                                 "status count is the records the memory holds now, not all ever logged",
                                 // which requests a download makes, so that a fault reaches it
                                 "faults on 0D beyond\nthat first request reach a download only from a memory that has wrapped"})
            EXPECT_NE(help.find(word), std::string::npos) << word;
    }
    const std::pair<std::vector<std::string>, std::string> bad[] = {
        {{"--analog", "9"}, ""},
        {{"--pulse", "3"}, ""},
        {{"--baud"}, ""},
        {{"--fault", "noack@99"}, ""},
        {{"--bogus"}, ""},
        {{"--records", "abc"}, ""},
        {{"--status", "0x10000"}, ""},
        {{"--fault", "twiceack@0E"}, "fault \"twiceack@0E\": twiceack cannot act on that target"},
        {{"--stopped-clock"}, "--stopped-clock needs a value"},
        {{"--stopped-clock", "5"}, "--stopped-clock 5: takes PAGE:COUNT"},
        {{"--stopped-clock", "5:0"}, "--stopped-clock 5:0: COUNT is 1..4083"},
        {{"--stopped-clock", "4088:1"}, "--stopped-clock 4088:1: PAGE is a history page 0..4087"},
        // 100 records of 20 a page fill pages 0 to 4, whichever option comes first.
        {{"--stopped-clock", "4:2", "--records", "100"}, "--stopped-clock 4:2: a stopped clock on pages 4 to 5"},
        // More records than the memory holds at the channels, whichever comes first.
        {{"--records", "200000"},
         "--records 200000 records: the memory holds at most 81760 at 3 analog and 1 pulse channels (4088 pages of 20)"},
        {{"--records", "40881", "--analog", "8", "--pulse", "2"},
         "--records 40881 records: the memory holds at most 40880 at 8 analog"},
        {{"--records", "90000", "--wrap", "on", "--stopped-clock", "0:1"},
         "--stopped-clock 0:1: a stopped clock needs a history that has not wrapped"},
        {{"--log-every", "0"}, "--log-every takes seconds 0.001..86400 (a fraction allowed, e.g. 0.05), not \"0\""},
        {{"--log-every", "1e3"}, "--log-every takes seconds"},
        {{"--log-every", "-1"}, "--log-every takes seconds"},
        {{"--log-every"}, "--log-every needs a value"},
        {{"--wrap", "yes"}, "--wrap takes on or off, not \"yes\""},
        {{"--records", "100", "--stopped-clock", "0:6", "--analog", "3"},
         "--stopped-clock 0:6: a stopped clock on pages 0 to 5 needs them full of records, but 100 records of 20 a "
         "page fill pages 0 to 4"},
    };
    for (const auto& [args, says] : bad) {
        Program p(args);
        const std::string out = p.Line();
        EXPECT_EQ(p.Exit(), 2) << args[0];
        EXPECT_NE(out.find("tavimo-logger-emulator: " + says), std::string::npos) << args[0] << ": " << out;
    }
    // A memory file without the history that a stopped clock needs: the
    // start fails and says why.
    {
        Program p({"--link", dir_ + "/l", "--stopped-clock", "0:1"});
        EXPECT_EQ(p.ExitWithin(10s), 1);
        EXPECT_NE(p.AllOutput().find("tavimo-logger-emulator: a stopped clock on pages 0 to 0 needs them full of "
                                     "records, but 0 records of 20 a page fill no page"),
                  std::string::npos);
    }
    // A memory file that is there and is no logger image is refused as a bad
    // argument, without waiting on it (a FIFO would block an open for
    // reading until a writer came), and is left as it was.
    struct NotAnImage {
        const char* what;
        bool (*make)(const std::string& path);
        mode_t type;
    } notImages[] = {
        {"an empty file", [](const std::string& f) { return MakeFile(f, 0); }, S_IFREG},
        {"a file one byte too large", [](const std::string& f) { return MakeFile(f, emu::kImageSize + 1); }, S_IFREG},
        {"a huge file", [](const std::string& f) { return MakeFile(f, off_t{1} << 40); }, S_IFREG},
        {"a FIFO", [](const std::string& f) { return ::mkfifo(f.c_str(), 0644) == 0; }, S_IFIFO},
        {"a folder", [](const std::string& f) { return ::mkdir(f.c_str(), 0755) == 0; }, S_IFDIR},
        {"a link to a FIFO",
         [](const std::string& f) {
             return ::mkfifo((f + ".fifo").c_str(), 0644) == 0 && ::symlink((f + ".fifo").c_str(), f.c_str()) == 0;
         },
         S_IFIFO},
        // Only root may make one: skipped otherwise.
        {"a null device",
         [](const std::string& f) { return ::mknod(f.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0; }, S_IFCHR},
    };
    int n = 0;
    for (const auto& c : notImages) {
        SCOPED_TRACE(c.what);
        const std::string path = dir_ + "/memory" + std::to_string(n++) + ".bin";
        if (!c.make(path)) {
            ASSERT_STREQ(c.what, "a null device") << std::strerror(errno);
            continue;
        }
        Program p({"--memory", path, "--link", dir_ + "/unused"});
        const std::string out = p.Line();
        EXPECT_EQ(p.ExitWithin(10s), 2);
        EXPECT_NE(out.find("tavimo-logger-emulator: --memory: "), std::string::npos) << out;
        EXPECT_NE(out.find(path), std::string::npos) << out;
        struct stat st{};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.type);
        EXPECT_FALSE(std::filesystem::exists(dir_ + "/unused"));
    }

    // A memory file whose folder goes while the emulator runs cannot be
    // saved at exit: the exit says so.
    {
        const std::string folder = dir_ + "/going";
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        Program p({"--memory", folder + "/x.bin", "--link", dir_ + "/l"});
        EXPECT_NE(p.Line().find("linked from"), std::string::npos);
        std::filesystem::remove_all(folder);
        EXPECT_EQ(p.Exit(SIGTERM), 1);
        EXPECT_NE(p.AllOutput().find("memory not saved"), std::string::npos);
    }

    // Faults from the command line act on the line.
    const std::string link = dir_ + "/logger";
    Program p({"--link", link, "--relay", "--firmware", "77", "--fault", "noack@0F#1,channels=0/0@0F"});
    ASSERT_TRUE(p.Started());
    p.Line();
    RawLink line(link);
    EXPECT_EQ(line.Request({0x0F}, 200ms), -1); // the first request is not acknowledged
    Bytes info = line.Exchange({0x0F}, 8);
    ASSERT_EQ(info.size(), 8u);
    EXPECT_EQ(info[0], 77);
    EXPECT_EQ(info[1], 0);
    EXPECT_EQ(info[4], 220);
    EXPECT_EQ(p.Exit(SIGTERM), 0);
}

// --log-every from the command line of the logger emulator, of the modem's
// own logger and of a radio client's: the logger logs while it talks, and
// the download brings the records it logged.
TEST_F(ProgramTest, LogsWhileItTalksFromEveryCommandLine) {
    const std::string link = dir_ + "/line";
    enum class Via { Logger, Modem, Radio };
    for (const Via via : {Via::Logger, Via::Modem, Via::Radio}) {
        SCOPED_TRACE(static_cast<int>(via));
        const char* program = via == Via::Logger  ? TAVIMO_LOGGER_EMULATOR_PROGRAM
                              : via == Via::Modem ? TAVIMO_MODEM_EMULATOR_PROGRAM
                                                  : TAVIMO_RADIO_EMULATOR_PROGRAM;
        std::vector<std::string> args{"--link", link};
        if (via == Via::Radio)
            args.insert(args.end(), {"--baud", "0", "--client", "10:000001:records=40:log-every=0.02:wrap=off"});
        else
            args.insert(args.end(), {"--records", "40", "--log-every", "0.02", "--wrap", "off"});
        if (via == Via::Modem) args.insert(args.end(), {"--connect-delay", "20"});
        programrun::Program p(program, args);
        ASSERT_TRUE(p.Started());
        p.Line();
        RawLink line(link);
        ASSERT_TRUE(line.Open());
        if (via == Via::Modem) {
            ASSERT_TRUE(Dial(line));
        }
        if (via == Via::Radio) {
            // Channel 10, destination 000001, and back to data mode.
            line.Write(Bytes(radio::kEscapeBytes.begin(), radio::kEscapeBytes.end()));
            line.Read(4);
            line.Write({radio::kPrefix, radio::kCmdSetChannel, 0x10});
            line.Read(5);
            line.Write({radio::kPrefix, radio::kCmdSetDestination, 0x00, 0x00, 0x01});
            line.Read(5);
            line.Write(Bytes(radio::kExitBytes.begin(), radio::kExitBytes.end()));
            line.Read(4);
        }
        const long first = rawlink::StatusCount(line);
        ASSERT_GE(first, 40);
        EXPECT_TRUE(rawlink::WaitUntil([&] { return rawlink::StatusCount(line) >= first + 3; }));
        long reported = 0;
        const std::vector<Bytes> records = DownloadHistory(line, 3, 1, reported);
        EXPECT_GE(static_cast<long>(records.size()), reported);
        EXPECT_GT(reported, 40);
        EXPECT_TRUE(rawlink::LoggedHistory(records, 3, 1));
        EXPECT_EQ(p.Exit(SIGTERM), 0);
    }
    // The options are for a logger the program runs itself; the capacity
    // holds behind the modem and the radio too.
    const std::pair<std::vector<std::string>, std::string> bad[] = {
        {{"--logger", dir_ + "/elsewhere", "--log-every", "1"}, "--log-every is for the modem's own logger"},
        {{"--logger", dir_ + "/elsewhere", "--wrap", "on"}, "--wrap is for the modem's own logger"},
        {{"--records", "81761"}, "--records 81761 records: the memory holds at most 81760"},
        {{"--log-every", "x"}, "--log-every takes seconds"},
    };
    for (const auto& [args, says] : bad) ExpectRefused(TAVIMO_MODEM_EMULATOR_PROGRAM, "tavimo-modem-emulator", args, says);
    const std::pair<std::string, std::string> badClients[] = {
        {"10:000001:records=81761", "records=81761 records: the memory holds at most 81760"},
        {"10:000001:log-every=0", "log-every= takes seconds"},
        {"10:000001:wrap=1", "wrap= takes on or off"},
        {"10:000001:wrap=on:line=/dev/null", "wrap= is for a logger emulator, not one on line="},
    };
    for (const auto& [client, says] : badClients)
        ExpectRefused(TAVIMO_RADIO_EMULATOR_PROGRAM, "tavimo-radio-emulator", {"--client", client}, says);
    // With the wrap flag on, more records than the memory holds make a
    // memory that has wrapped: its newest records, from its oldest page.
    programrun::Program p(TAVIMO_LOGGER_EMULATOR_PROGRAM, {"--link", link, "--analog", "8", "--pulse", "2", "--records", "40885", "--wrap", "on"});
    ASSERT_TRUE(p.Started());
    EXPECT_NE(p.Line().find("40875 records"), std::string::npos); // page 0 erased, 5 written on it
    RawLink line(link);
    EXPECT_EQ(rawlink::StatusCount(line), 40875);
    const Bytes first = line.Exchange({0x0D, 0}, 241);
    ASSERT_EQ(first.size(), 241u);
    EXPECT_EQ(first[0], 10);
    EXPECT_TRUE(rawlink::LoggedHistory({Bytes(first.begin() + 1, first.begin() + 25)}, 8, 2, 10));
    EXPECT_EQ(p.Exit(SIGTERM), 0);
}

// A second emulator on the link of a running one is refused and leaves the
// first one's link alone; the link that a killed emulator left behind is
// replaced by the next one.
TEST_F(ProgramTest, OneEmulatorPerLink) {
    struct Case {
        const char* program;
        std::vector<std::string> args;
    } cases[] = {
        {TAVIMO_LOGGER_EMULATOR_PROGRAM, {}},
        {TAVIMO_MODEM_EMULATOR_PROGRAM, {}},
        {TAVIMO_RADIO_EMULATOR_PROGRAM, {"--client", "10:000001"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const std::string link = dir_ + "/line";
        auto args = [&] {
            std::vector<std::string> a{"--link", link};
            a.insert(a.end(), c.args.begin(), c.args.end());
            return a;
        };
        auto target = [&] {
            std::error_code ec;
            return std::filesystem::read_symlink(link, ec).string();
        };
        // Through another name of the same folder, too.
        const std::string otherName = dir_ + "/../" + std::filesystem::path(dir_).filename().string() + "/line";
        programrun::Program first(c.program, args());
        EXPECT_NE(first.Line().find("linked from " + link), std::string::npos);
        const std::string firstLine = target();
        ASSERT_FALSE(firstLine.empty());
        for (const std::string& again : {link, otherName}) {
            programrun::Program second(c.program, {"--link", again});
            const std::string out = second.Line();
            EXPECT_EQ(second.ExitWithin(10s), 2) << out;
            EXPECT_NE(out.find(again + " is the link of a running emulator"), std::string::npos) << out;
            EXPECT_EQ(target(), firstLine);
        }
        EXPECT_EQ(first.Exit(SIGKILL), 128 + SIGKILL);
        EXPECT_EQ(target(), firstLine); // left behind
        programrun::Program third(c.program, args());
        EXPECT_NE(third.Line().find("linked from " + link), std::string::npos);
        EXPECT_FALSE(target().empty());
        EXPECT_EQ(third.Exit(SIGTERM), 0);
        EXPECT_FALSE(std::filesystem::is_symlink(link));
    }
}

namespace {

// How each emulator program is told to keep a logger's memory in a file.
struct MemoryHolder {
    const char* name;
    const char* program;
    std::vector<std::string> (*args)(const std::string& file);
};
const MemoryHolder kMemoryHolders[] = {
    {"logger", TAVIMO_LOGGER_EMULATOR_PROGRAM,
     [](const std::string& f) { return std::vector<std::string>{"--memory", f}; }},
    {"modem", TAVIMO_MODEM_EMULATOR_PROGRAM,
     [](const std::string& f) { return std::vector<std::string>{"--logger-memory", f}; }},
    {"radio", TAVIMO_RADIO_EMULATOR_PROGRAM,
     [](const std::string& f) { return std::vector<std::string>{"--client", "10:000001:memory=" + f}; }},
};

programrun::Program StartHolder(const MemoryHolder& h, const std::string& file, const std::string& link) {
    std::vector<std::string> args = h.args(file);
    args.insert(args.end(), {"--link", link});
    return programrun::Program(h.program, args);
}

} // namespace

// A memory file that could not be saved at exit is refused at start, by
// every program that keeps a logger's memory, before it makes its link: the
// whole session's memory would be lost at its end.
TEST_F(ProgramTest, MemoryFileThatCannotBeSavedIsRefusedAtStart) {
    ASSERT_TRUE(MakeFile(dir_ + "/a-file", 0));
    ASSERT_EQ(::symlink((dir_ + "/missing-dir/y.bin").c_str(), (dir_ + "/alias.bin").c_str()), 0);
    struct Unsavable {
        std::string file;
        std::string says;
    };
    std::vector<Unsavable> unsavable = {
        {dir_ + "/missing-dir/x.bin", "cannot save " + dir_ + "/missing-dir/x.bin"}, // no such folder
        {dir_ + "/alias.bin", "cannot save " + dir_ + "/alias.bin"}, // a link to a file in a missing folder
        {dir_ + "/a-file/x.bin", "cannot open " + dir_ + "/a-file/x.bin"}, // a file where the folder would be
    };
    // A folder that may not be written to (root may write anyway).
    if (::geteuid() != 0) {
        ASSERT_TRUE(std::filesystem::create_directory(dir_ + "/read-only"));
        ASSERT_EQ(::chmod((dir_ + "/read-only").c_str(), 0555), 0);
        unsavable.push_back({dir_ + "/read-only/x.bin", "cannot save " + dir_ + "/read-only/x.bin"});
    }
    for (const MemoryHolder& h : kMemoryHolders) {
        for (const Unsavable& u : unsavable) {
            SCOPED_TRACE(std::string(h.name) + " " + u.file);
            programrun::Program p = StartHolder(h, u.file, dir_ + "/line");
            const std::string out = p.Line();
            EXPECT_EQ(p.ExitWithin(10s), 2) << out;
            EXPECT_NE(out.find(u.says), std::string::npos) << out;
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir_ + "/line")));
        }
    }
    // The modem's --logger-memory is for its own logger only.
    programrun::Program p(TAVIMO_MODEM_EMULATOR_PROGRAM,
                          {"--logger", dir_ + "/elsewhere", "--logger-memory", dir_ + "/m.bin"});
    const std::string out = p.Line();
    EXPECT_EQ(p.ExitWithin(10s), 2) << out;
    EXPECT_NE(out.find("--logger-memory is for the modem's own logger"), std::string::npos) << out;
}

// A second emulator on the memory file of a running one, under any of its
// names, is refused, as a second one on a link is: the last to exit would
// overwrite the other's memory. Once the first has exited, its memory is in
// the file and the next one starts on it.
TEST_F(ProgramTest, OneEmulatorPerMemoryFile) {
    const std::string file = dir_ + "/memory.bin";
    const std::string otherName = dir_ + "/../" + std::filesystem::path(dir_).filename().string() + "/memory.bin";
    const std::string alias = dir_ + "/alias.bin";
    ASSERT_EQ(::symlink("memory.bin", alias.c_str()), 0); // dangling until the first save
    for (const MemoryHolder& first : kMemoryHolders) {
        SCOPED_TRACE(std::string("first: ") + first.name);
        programrun::Program holder = StartHolder(first, file, dir_ + "/first");
        EXPECT_NE(holder.Line().find("linked from " + dir_ + "/first"), std::string::npos);
        for (const MemoryHolder& second : kMemoryHolders) {
            for (const std::string& name : {file, otherName, alias}) {
                SCOPED_TRACE(std::string("second: ") + second.name + " " + name);
                programrun::Program p = StartHolder(second, name, dir_ + "/second");
                const std::string out = p.Line();
                EXPECT_EQ(p.ExitWithin(10s), 2) << out;
                EXPECT_NE(out.find(name + " is the memory file of a running emulator"), std::string::npos) << out;
                EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir_ + "/second")));
            }
        }
        EXPECT_EQ(holder.Exit(SIGTERM), 0);
        EXPECT_EQ(std::filesystem::file_size(file), emu::kImageSize);
    }
    // Free again: a run on it starts and saves.
    programrun::Program again = StartHolder(kMemoryHolders[0], alias, dir_ + "/again");
    EXPECT_NE(again.Line().find("linked from"), std::string::npos);
    EXPECT_EQ(again.Exit(SIGINT), 0);

    // Two clients of one radio on one file are refused alike.
    programrun::Program radio(TAVIMO_RADIO_EMULATOR_PROGRAM,
                              {"--link", dir_ + "/radio", "--client", "10:000001:memory=" + file, "--client",
                               "11:000002:memory=" + otherName});
    const std::string out = radio.Line();
    EXPECT_EQ(radio.ExitWithin(10s), 2) << out;
    EXPECT_NE(out.find("another client keeps its memory in that file"), std::string::npos) << out;
}

}  // namespace logger_program_test
