// The modem emulator: the Hayes interpreter stepped through time, its
// faults, and the emulator on a pseudo-terminal passing a dial through to the
// logger emulator.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <string>
#include <vector>

#include "emulators/lib/LoggerEmulator.h"
#include "emulators/lib/ModemEmulator.h"
#include "emulators/lib/ModemHayes.h"
#include "logger/Protocol.h"

namespace modem_emulator_test {

using namespace emu;
using namespace std::chrono_literals;

namespace {

// A modem at a time of our choosing.
struct Bench {
    HayesModem modem;
    ModemTime now{};
    bool dialled = false;
    bool hungUp = false;
    std::string line; // what reached the far end

    explicit Bench(std::string faults = "", bool answered = true) {
        HayesModem::Settings s;
        s.connectDelay = 2000ms;
        s.escapeGuard = 1000ms;
        s.answer = [answered] { return answered; };
        modem = HayesModem(s);
        std::vector<ModemFault> f;
        EXPECT_TRUE(ParseModemFaults(faults, f));
        modem.SetFaults(f);
        now = ModemTime(10s);
    }
    std::string Take(HayesModem::Output& out) {
        dialled = dialled || out.dialled;
        hungUp = hungUp || out.hungUp;
        line += out.toLine;
        return out.toHost;
    }
    std::string Send(std::string_view text) {
        HayesModem::Output out;
        modem.FromHost(text, now, out);
        return Take(out);
    }
    std::string FarEnd(std::string_view text) {
        HayesModem::Output out;
        modem.FromLine(text, now, out);
        return Take(out);
    }
    std::string Wait(std::chrono::milliseconds d) {
        now += d;
        HayesModem::Output out;
        modem.Poll(now, out);
        return Take(out);
    }
};

} // namespace

TEST(HayesModem, CommandModeEchoAndResults) {
    struct Case {
        std::vector<std::string> setup; // command lines sent first
        std::string line;
        std::string answer;
    };
    const std::vector<Case> cases = {
        {{}, "ATZ\r", "ATZ\r\r\nOK\r\n"},
        {{}, "ATE1V1Q0\r", "ATE1V1Q0\r\r\nOK\r\n"},
        {{}, "at&f\r", "at&f\r\r\nOK\r\n"},
        {{}, "AT\r", "AT\r\r\nOK\r\n"},
        {{}, "ATJ\r", "ATJ\r\r\nERROR\r\n"},
        {{}, "ATE2\r", "ATE2\r\r\nERROR\r\n"},
        {{}, "noise AT\r", "noise AT\r\r\nOK\r\n"},     // whatever stands before AT is noise
        {{}, "hello\r", "hello\r"},                     // no AT: no answer
        {{}, "\r", "\r"},
        {{}, "ATX\bZ\r", "ATX\bZ\r\r\nOK\r\n"},           // backspace edits the line
        {{}, "AT+FCLASS=0 S0=0 &C1 \\N3 %C0\r", "AT+FCLASS=0 S0=0 &C1 \\N3 %C0\r\r\nOK\r\n"},
        {{"ATE0\r"}, "AT\r", "\r\nOK\r\n"},
        {{"ATV0\r"}, "ATJ\r", "ATJ\r4\r"},
        {{"ATV0\r"}, "AT\r", "AT\r0\r"},
        {{"ATQ1\r"}, "AT\r", "AT\r"},
        {{"ATE0V0Q1\r"}, "ATZ\r", "\r\nOK\r\n"},           // the results are back after ATZ, echo too late
        {{"ATE0\r"}, "AT&F\r", "\r\nOK\r\n"},
        {{}, "ATI0\r", "ATI0\r\r\nTAVIMO MODEM EMULATOR\r\n\r\nOK\r\n"},
        {{}, "ATO\r", "ATO\r\r\nNO CARRIER\r\n"},       // no carrier to return to
        {{}, "ATD\r", "ATD\r\r\nNO CARRIER\r\n"},
        {{}, "ATDT555;\r", "ATDT555;\r\r\nOK\r\n"},
    };
    for (const auto& c : cases) {
        Bench b;
        for (const auto& s : c.setup) b.Send(s);
        EXPECT_EQ(b.Send(c.line), c.answer) << c.line;
    }
}

TEST(HayesModem, ADialConnectsAfterTheDelayAndPassesDataBothWays) {
    Bench b;
    EXPECT_EQ(b.Send("ATDT 555-1234\r"), "ATDT 555-1234\r");
    EXPECT_TRUE(b.modem.Dialling());
    EXPECT_EQ(b.Wait(1999ms), "");
    EXPECT_EQ(b.Wait(1ms), "\r\nCONNECT 9600\r\n");
    EXPECT_TRUE(b.dialled);
    EXPECT_TRUE(b.modem.Online());
    EXPECT_EQ(b.modem.Dialled(), (std::vector<std::string>{"555-1234"}));
    EXPECT_EQ(b.modem.Connections(), 1);

    // Online: no echo, no commands; everything passes.
    EXPECT_EQ(b.Send("ATZ\r\xF8\x03"), "");
    EXPECT_EQ(b.line, "ATZ\r\xF8\x03");
    EXPECT_EQ(b.FarEnd("\xFA\xF8"), "\xFA\xF8");

    // "+++" after a second of silence, then a second of silence: command mode.
    b.Wait(1000ms);
    EXPECT_EQ(b.Send("+++"), "");
    EXPECT_EQ(b.Wait(999ms), "");
    EXPECT_EQ(b.Wait(1ms), "\r\nOK\r\n");
    EXPECT_FALSE(b.modem.Online());
    EXPECT_TRUE(b.modem.Connected());
    EXPECT_EQ(b.FarEnd("lost"), "");       // the far end is not heard in command mode
    EXPECT_EQ(b.Send("ATO\r"), "ATO\r\r\nCONNECT 9600\r\n");
    EXPECT_TRUE(b.modem.Online());
    b.Wait(1000ms);
    b.Send("+++");
    b.Wait(1000ms);
    EXPECT_EQ(b.Send("ATH\r"), "ATH\r\r\nOK\r\n");
    EXPECT_TRUE(b.hungUp);
    EXPECT_FALSE(b.modem.Connected());
}

TEST(HayesModem, PlusSignsInsideTheDataDoNotEscape) {
    Bench b;
    b.Send("ATX0DT1\r");
    EXPECT_EQ(b.Wait(2000ms), "\r\nCONNECT\r\n"); // X0: no rate
    // No guard time before them.
    b.Wait(100ms);
    b.Send("+++");
    EXPECT_EQ(b.Wait(2000ms), "");
    // Data right after them.
    b.Wait(1000ms);
    b.Send("+++");
    b.Wait(500ms);
    b.Send("x");
    EXPECT_EQ(b.Wait(2000ms), "");
    // Four of them.
    b.Send("++++");
    EXPECT_EQ(b.Wait(2000ms), "");
    EXPECT_TRUE(b.modem.Online());
    EXPECT_EQ(b.line, "++++++x++++");
}

TEST(HayesModem, TheDialEndsOnAKeyAndTheCarrierOnTheFarEnd) {
    Bench b;
    b.Send("ATDT1\r");
    b.Wait(500ms);
    EXPECT_EQ(b.Send("x"), "\r\nNO CARRIER\r\n");
    EXPECT_EQ(b.Wait(5000ms), "");
    EXPECT_FALSE(b.modem.Connected());

    b.Send("ATDT1\r");
    b.Wait(2000ms);
    ASSERT_TRUE(b.modem.Online());
    HayesModem::Output out;
    b.modem.LineLost(b.now, out);
    EXPECT_EQ(b.Take(out), "\r\nNO CARRIER\r\n");
    EXPECT_TRUE(b.hungUp);
    EXPECT_EQ(b.Send("AT\r"), "AT\r\r\nOK\r\n");

    // Nobody answers at the far end.
    Bench lonely("", false);
    lonely.Send("ATDT1\r");
    EXPECT_EQ(lonely.Wait(2000ms), "\r\nNO ANSWER\r\n");
    EXPECT_FALSE(lonely.modem.Connected());
}

TEST(HayesModem, Faults) {
    struct Case {
        const char* faults;
        std::vector<std::string> lines;   // sent one after the other
        std::vector<std::string> answers; // what each got at once
        std::string later;                // what came within the next 5 s
    };
    const std::vector<Case> cases = {
        {"silence*", {"ATZ\r", "AT\r"}, {"", ""}, ""},
        {"silence", {"ATZ\r", "AT\r"}, {"", "AT\r\r\nOK\r\n"}, ""},
        {"silence@ATZ", {"AT\r", "ATZ\r"}, {"AT\r\r\nOK\r\n", "ATZ\r"}, ""},
        {"nook", {"ATZ\r", "ATZ\r"}, {"ATZ\r", "ATZ\r\r\nOK\r\n"}, ""},
        {"nook@ATE1*", {"ATZ\r", "ATE1V1Q0\r", "ATE1V1Q0\r"}, {"ATZ\r\r\nOK\r\n", "ATE1V1Q0\r", "ATE1V1Q0\r"}, ""},
        {"nook#2", {"ATZ\r", "ATZ\r", "ATZ\r"}, {"ATZ\r\r\nOK\r\n", "ATZ\r", "ATZ\r\r\nOK\r\n"}, ""},
        {"nook*2", {"AT\r", "AT\r", "AT\r"}, {"AT\r", "AT\r", "AT\r\r\nOK\r\n"}, ""},
        {"error*", {"ATZ\r", "ATZ\r"}, {"ATZ\r\r\nERROR\r\n", "ATZ\r\r\nERROR\r\n"}, ""},
        {"oklate=4s", {"ATZ\r"}, {"ATZ\r"}, "\r\nOK\r\n"},
        {"busy", {"ATDT1\r"}, {"ATDT1\r"}, "\r\nBUSY\r\n"},
        {"nocarrier", {"ATDT1\r"}, {"ATDT1\r"}, "\r\nNO CARRIER\r\n"},
        {"noanswer", {"ATDT1\r"}, {"ATDT1\r"}, "\r\nNO ANSWER\r\n"},
        {"busy", {"ATZ\r", "ATDT1\r"}, {"ATZ\r\r\nOK\r\n", "ATDT1\r"}, "\r\nBUSY\r\n"}, // dial faults skip commands
        {"hangup=1s", {"ATDT1\r"}, {"ATDT1\r"}, "\r\nCONNECT 9600\r\n\r\nNO CARRIER\r\n"},
        {"silence*", {"ATDT1\r"}, {""}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faults);
        Bench b(c.faults);
        for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(b.Send(c.lines[i]), c.answers[i]) << i;
        std::string later;
        for (int i = 0; i < 50; ++i) later += b.Wait(100ms);
        EXPECT_EQ(later, c.later);
    }
    // A late OK arrives after the delay, not before.
    Bench late("oklate=300ms");
    late.Send("AT\r");
    EXPECT_EQ(late.Wait(299ms), "");
    EXPECT_EQ(late.Wait(1ms), "\r\nOK\r\n");
}

TEST(HayesModem, FaultSyntax) {
    std::vector<ModemFault> f;
    std::string error;
    ASSERT_TRUE(ParseModemFaults("nook@atz#2*3,oklate=250ms*,busy,hangup=2s", f, &error)) << error;
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0].kind, ModemFaultKind::NoOk);
    EXPECT_EQ(f[0].command, "ATZ");
    EXPECT_EQ(f[0].first, 2);
    EXPECT_EQ(f[0].times, 3);
    EXPECT_EQ(f[1].delay, 250ms);
    EXPECT_EQ(f[1].times, kModemEvery);
    EXPECT_EQ(f[2].kind, ModemFaultKind::Busy);
    EXPECT_EQ(f[3].delay, 2000ms);
    for (const char* bad : {"nope", "oklate", "busy=3", "nook#0", "nook*0", "nook@", ",", "oklate=x"}) {
        std::vector<ModemFault> none;
        EXPECT_FALSE(ParseModemFaults(bad, none, &error)) << bad;
        EXPECT_TRUE(none.empty());
        EXPECT_FALSE(error.empty());
    }
}

// ---- On a pseudo-terminal ----

namespace {

// The program's end of the modem line, in raw mode.
class Terminal {
public:
    explicit Terminal(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios tio{};
        if (fd_ >= 0 && ::tcgetattr(fd_, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(fd_, TCSANOW, &tio);
        }
    }
    ~Terminal() { Close(); }
    bool Ok() const { return fd_ >= 0; }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    void Send(std::string_view s) { ASSERT_EQ(::write(fd_, s.data(), s.size()), static_cast<ssize_t>(s.size())); }
    // Reads until the text holds want (or the deadline passes) and returns
    // it up to the end of want; what came after stays for the next call,
    // so no reply is lost between two calls.
    std::string Until(std::string_view want, std::chrono::milliseconds limit = 5000ms) {
        std::string got = std::move(pending_);
        pending_.clear();
        auto end = std::chrono::steady_clock::now() + limit;
        while (got.find(want) == std::string::npos) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buf[512];
            ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n > 0) got.append(buf, static_cast<size_t>(n));
        }
        const size_t at = got.find(want);
        if (at != std::string::npos) {
            pending_ = got.substr(at + want.size());
            got.resize(at + want.size());
        }
        return got;
    }

private:
    int fd_ = -1;
    std::string pending_;
};

} // namespace

TEST(ModemEmulator, ADialReachesTheLoggerAndClosingThePortHangsUp) {
    QTemporaryDir dir;
    // The modem reaches the logger through a link that goes with it: a
    // stopped logger's own pseudo-terminal name may be handed to another
    // program's terminal at once.
    LoggerOptions loggerOptions;
    loggerOptions.linkPath = dir.filePath("logger").toStdString();
    LoggerEmulator logger(loggerOptions);
    ASSERT_TRUE(logger.Start());
    ModemOptions opt;
    opt.linkPath = dir.filePath("modem").toStdString();
    opt.loggerPath = loggerOptions.linkPath;
    opt.connectDelay = 50ms;
    ModemEmulator modem(opt);
    std::string error;
    ASSERT_TRUE(modem.Start(&error)) << error;

    {
        Terminal t(opt.linkPath);
        ASSERT_TRUE(t.Ok());
        t.Send("ATZ\r");
        EXPECT_NE(t.Until("OK\r\n").find("ATZ\r\r\nOK\r\n"), std::string::npos);
        t.Send("ATE1V1Q0\r");
        t.Until("OK\r\n");
        t.Send("ATDT5551234\r");
        EXPECT_NE(t.Until("CONNECT 9600\r\n").find("ATDT5551234\r\r\nCONNECT 9600\r\n"), std::string::npos);
        EXPECT_TRUE(modem.Online());
        // The wake-up letters reach the logger and its answers come back.
        const char wake[] = {static_cast<char>(protocol::kWakeLetter1)};
        t.Send(std::string_view(wake, 1));
        EXPECT_EQ(t.Until(std::string(1, static_cast<char>(protocol::kWakeLetter2))),
                  std::string(1, static_cast<char>(protocol::kWakeLetter2)));
        EXPECT_EQ(logger.WakeLetters(0), 1);
        EXPECT_EQ(modem.Dialled(), (std::vector<std::string>{"5551234"}));
        EXPECT_EQ(modem.Commands(), (std::vector<std::string>{"ATZ", "ATE1V1Q0", "ATDT5551234"}));
    }
    // The program let go of its port: the next one finds the modem in
    // command mode.
    Terminal again(opt.linkPath);
    again.Send("AT\r");
    EXPECT_NE(again.Until("OK\r\n").find("AT\r\r\nOK\r\n"), std::string::npos);
    EXPECT_FALSE(modem.Connected());
    EXPECT_EQ(logger.WakeLetters(0), 1);

    // The logger goes away while connected: NO CARRIER.
    again.Send("ATDT1\r");
    again.Until("CONNECT 9600\r\n");
    logger.Stop();
    EXPECT_NE(again.Until("NO CARRIER").find("NO CARRIER"), std::string::npos);
    // Nobody there to answer the next dial.
    again.Send("ATDT1\r");
    EXPECT_NE(again.Until("NO ANSWER").find("NO ANSWER"), std::string::npos);
    modem.Stop();
}

}  // namespace modem_emulator_test
