// The radio emulator program as the demo starts it: its command line, its
// clients with their own logger emulators, radio faults from the command
// line, and its refusal of bad options.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "logger/RadioProtocol.h"
#include "emulators/tests/ProgramRun.h"
#include "emulators/tests/RawLink.h"

namespace radio_program_test {

using rawlink::Bytes;
using rawlink::RawLink;
using namespace std::chrono_literals;

namespace {

constexpr uint8_t P = radio::kPrefix;
const Bytes kEscape(radio::kEscapeBytes.begin(), radio::kEscapeBytes.end());
const Bytes kExit(radio::kExitBytes.begin(), radio::kExitBytes.end());
const Bytes kCom(radio::kCommandModeBytes.begin(), radio::kCommandModeBytes.end());
const Bytes kDat(radio::kDataModeBytes.begin(), radio::kDataModeBytes.end());

// The program, running, with its standard output and error in one pipe.
class Program : public programrun::Program {
public:
    explicit Program(std::vector<std::string> args)
        : programrun::Program(TAVIMO_RADIO_EMULATOR_PROGRAM, std::move(args)) {}
};

class RadioProgramTest : public programrun::FolderTest {
protected:
    RadioProgramTest() : FolderTest("tavimo-radio-program") {}
};

// Command mode, channel, destination, data mode: the replies.
Bytes Route(const RawLink& line, uint8_t channel, uint8_t a, uint8_t b, uint8_t c) {
    line.Write(kEscape);
    Bytes all = line.Read(4);
    line.Write({P, radio::kCmdSetChannel, channel});
    Bytes r = line.Read(5);
    all.insert(all.end(), r.begin(), r.end());
    line.Write({P, radio::kCmdSetDestination, a, b, c});
    r = line.Read(5);
    all.insert(all.end(), r.begin(), r.end());
    line.Write(kExit);
    r = line.Read(4);
    all.insert(all.end(), r.begin(), r.end());
    return all;
}

TEST_F(RadioProgramTest, ClientsOnTheirChannelsAndAddresses) {
    const std::string link = dir_ + "/radio";
    Program p({"--link", link, "--system-id", "77", "--client", "10:2F31C7:analog=2:pulse=0", "--client",
               "12:000005:analog=5:signal=60", "--logger-fault", "c2:nodone@0E"});
    ASSERT_TRUE(p.Started());
    const std::string banner = p.Line();
    EXPECT_NE(banner.find(link), std::string::npos) << banner;
    EXPECT_NE(banner.find("system id 77"), std::string::npos) << banner;
    EXPECT_NE(p.Line().find("c1: channel 10, address 2F31C7"), std::string::npos);
    EXPECT_NE(p.Line().find("c2: channel 12, address 000005"), std::string::npos);

    RawLink line(link);
    ASSERT_TRUE(line.Open());
    line.Write(kEscape);
    ASSERT_EQ(line.Read(4), kCom);
    line.Write({P, radio::kCmdReadConfig, radio::kSystemIdAddress, 1});
    EXPECT_EQ(line.Read(4), (Bytes{P, 0x76, 0x01, 77}));
    line.Write(kExit);
    ASSERT_EQ(line.Read(4), kDat);

    Route(line, 0x10, 0x2F, 0x31, 0xC7);
    Bytes info = line.Exchange({0x0F}, 8);
    ASSERT_EQ(info.size(), 8u);
    EXPECT_EQ(info[1], 2);
    EXPECT_EQ(info[2], 0);

    Route(line, 0x12, 0x00, 0x00, 0x05);
    info = line.Exchange({0x0F}, 8);
    ASSERT_EQ(info.size(), 8u);
    EXPECT_EQ(info[1], 5);
    // That logger's fault, from the command line: no done-byte.
    EXPECT_EQ(line.Request({0x0E, 3}), protocol::kReplyAck);
    EXPECT_TRUE(line.Quiet(100ms).empty());
    // The signal strength of the last packet heard.
    line.Write(kEscape);
    ASSERT_EQ(line.Read(4), kCom);
    line.Write({P, radio::kCmdSignalStrength});
    EXPECT_EQ(line.Read(5), (Bytes{P, 60, 0x00, 0x00, 0x05}));

    EXPECT_EQ(p.Exit(SIGTERM), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

// A client's logger keeps its memory in a file, as the logger emulator's
// --memory does: what one run stored, the next run serves.
TEST_F(RadioProgramTest, AClientLoggerKeepsItsMemoryFile) {
    const std::string link = dir_ + "/radio";
    const std::string memory = dir_ + "/c:2.bin"; // a colon in the path is taken as part of it
    auto recordCount = [](const RawLink& line) {
        const Bytes status = line.Exchange({0x0C}, 5);
        return status.size() == 5 ? status[0] | status[1] << 8 | status[2] << 16 : -1;
    };
    {
        Program p({"--link", link, "--client", "10:000001", "--client", "11:000002:records=7:memory=" + memory});
        ASSERT_TRUE(p.Started());
        p.Line();
        p.Line();
        EXPECT_NE(p.Line().find("c2: channel 11, address 000002: logger emulator, memory " + memory),
                  std::string::npos);
        RawLink line(link);
        ASSERT_TRUE(line.Open());
        Route(line, 0x11, 0x00, 0x00, 0x02);
        EXPECT_EQ(recordCount(line), 7);
        EXPECT_EQ(p.Exit(SIGTERM), 0);
    }
    ASSERT_TRUE(std::filesystem::exists(memory));
    EXPECT_EQ(std::filesystem::file_size(memory), 4096u * 264u);

    Program p({"--link", link, "--client", "11:000002:memory=" + memory});
    ASSERT_TRUE(p.Started());
    p.Line();
    RawLink line(link);
    ASSERT_TRUE(line.Open());
    Route(line, 0x11, 0x00, 0x00, 0x02);
    EXPECT_EQ(recordCount(line), 7);
    EXPECT_EQ(p.Exit(SIGINT), 0);

    // A client's memory file whose folder goes while the emulator runs
    // cannot be saved at exit: the exit says so, and which client it was.
    const std::string folder = dir_ + "/going";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    Program going({"--link", dir_ + "/radio2", "--client", "10:000001", "--client",
                   "11:000002:memory=" + folder + "/x.bin"});
    ASSERT_TRUE(going.Started());
    going.Line();
    std::filesystem::remove_all(folder);
    EXPECT_EQ(going.Exit(SIGTERM), 1);
    EXPECT_NE(going.AllOutput().find("memory not saved: c2: "), std::string::npos) << going.AllOutput();
}

// A client's logger with a history whose clock stood still on pages 5 to 7
// (its option's colon inside the --client word), and a status whose whole
// answer comes twice, from --logger-fault.
TEST_F(RadioProgramTest, AClientLoggerWithAStoppedClockAndAWholeAnswerSentAgain) {
    const std::string link = dir_ + "/radio";
    Program p({"--link", link, "--client", "10:000001:records=400:stopped-clock=5:3:analog=3:pulse=1",
               "--logger-fault", "c1:twiceack@0C"});
    ASSERT_TRUE(p.Started());
    p.Line();
    RawLink line(link);
    ASSERT_TRUE(line.Open());
    Route(line, 0x10, 0x00, 0x00, 0x01);
    EXPECT_TRUE(rawlink::StatusSentAgainWhole(line));
    long reported = 0;
    const std::vector<Bytes> records = rawlink::DownloadHistory(line, 3, 1, reported);
    EXPECT_EQ(reported, 400);
    ASSERT_EQ(records.size(), 400u);
    EXPECT_TRUE(rawlink::StoppedClockHistory(records, 20, 5, 3, 900));
    EXPECT_EQ(p.Exit(SIGTERM), 0);
}

TEST_F(RadioProgramTest, RadioFaultsFromTheCommandLine) {
    const std::string link = dir_ + "/radio";
    Program p({"--link", link, "--fault", "noreply@escape*2", "--command-mode", "--fault", "badreply@channel"});
    ASSERT_TRUE(p.Started());
    p.Line();
    RawLink line(link);
    ASSERT_TRUE(line.Open());
    // It starts in command mode: the escape means nothing there, and it
    // counts no escape event.
    line.Write(kEscape);
    EXPECT_TRUE(line.Quiet(100ms).empty());
    line.Write({P, radio::kCmdSetChannel, 0x20});
    EXPECT_EQ(line.Read(5), (Bytes{P, 0x21, 0, 0, 0}));
    line.Write(kExit);
    ASSERT_EQ(line.Read(4), kDat);
    line.Write(kEscape);
    EXPECT_TRUE(line.Quiet(100ms).empty());
    line.Write(kEscape);
    EXPECT_TRUE(line.Quiet(100ms).empty());
    line.Write(kEscape);
    EXPECT_EQ(line.Read(4), kCom);
    EXPECT_EQ(p.Exit(SIGINT), 0);
}

TEST_F(RadioProgramTest, RefusesBadOptions) {
    const std::string fifo = dir_ + "/memory.bin";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::vector<std::vector<std::string>> bad = {
        {"--client", "10:2F31C7:stopped-clock=5"},
        {"--client", "10:2F31C7:stopped-clock=5:0"},
        {"--client", "10:2F31C7:records=100:stopped-clock=4:2"}, // 20 a page: pages 0 to 4 full
        {"--client", "10:2F31C7:stopped-clock=0:1:line=/dev/null"},
        {"--logger-fault", "c1:twiceack@09"},
        {"--client", "1:2F31C7"},          // channel of one digit
        {"--client", "10:2F31"},           // short address
        {"--client", "10:2F31C7:analog=9"},
        {"--client", "10:2F31C7:colour=red"},
        {"--client", "10:2F31C7:memory="}, // no file
        {"--client", "10:2F31C7:memory=" + fifo}, // no image, and not to be waited on
        {"--fault", "noreply@c1"},
        {"--logger-fault", "c3:noack"},    // no such client (two by default)
        {"--system-id", "300"},
        {"--bogus"},
    };
    for (const auto& args : bad) {
        Program p(args);
        ASSERT_TRUE(p.Started());
        const std::string out = p.Line();
        EXPECT_EQ(p.ExitWithin(10s), 2) << args[0] << " " << (args.size() > 1 ? args[1] : "");
        EXPECT_NE(out.find("tavimo-radio-emulator:"), std::string::npos) << out;
    }
    Program help({"--help"});
    ASSERT_TRUE(help.Started());
    EXPECT_NE(help.Line().find("Usage: tavimo-radio-emulator"), std::string::npos);
    EXPECT_EQ(help.Exit(), 0);
}

} // namespace

}  // namespace radio_program_test
