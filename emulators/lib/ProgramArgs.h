#pragma once
// What the emulator programs share around their emulators: reading the
// command line (a refused word ends the program with exit code 2 and a line
// "PROGRAM: WHY" on stderr), the banner's line names, and the wait for
// SIGINT or SIGTERM.
#include <chrono>
#include <csignal>
#include <string>
#include <string_view>

namespace emu {
struct LoggerOptions;
}

namespace emu::program {

// A whole number in the given base that is all of s, within lo..hi.
bool ParseNumber(std::string_view s, int base, long lo, long hi, long& out);
// The same, decimal or, after "0x", hexadecimal.
bool ParseDecimalOrHex(std::string_view s, long lo, long hi, long& out);

// Writes "PROGRAM: WHY" on stderr and exits with code 2.
[[noreturn]] void Refuse(const char* program, const std::string& why);

// The words of a command line, read one by one.
class Args {
public:
    enum class Numbers { Decimal, DecimalOrHex };

    // tail follows every refusal this class makes (e.g. " (see --help)").
    Args(int argc, char** argv, const char* program, Numbers numbers = Numbers::Decimal, std::string tail = {})
        : argc_(argc), argv_(argv), program_(program), numbers_(numbers), tail_(std::move(tail)) {}

    // Steps to the next word; false after the last.
    bool Next() { return ++i_ < argc_; }
    std::string_view Word() const { return argv_[i_]; }

    // The word after the option what, taken; refused when there is none.
    const char* Value(const char* what);
    // That word as a number within lo..hi; refused otherwise.
    long Number(const char* what, long lo, long hi);

    [[noreturn]] void Refuse(const std::string& why) const { program::Refuse(program_, why + tail_); }

private:
    int argc_;
    char** argv_;
    const char* program_;
    Numbers numbers_;
    std::string tail_;
    int i_ = 0;
};

// Seconds with an optional fraction ("0.05", "2"), within lo..hi seconds;
// false otherwise.
bool ParseSeconds(std::string_view s, double lo, double hi, std::chrono::microseconds& out);
// "on" or "off"; false otherwise.
bool ParseOnOff(std::string_view s, bool& out);

// The logging options every program that runs a logger emulator takes:
// --log-every SECONDS (radio client: log-every=SECONDS) and --wrap on|off
// (wrap=on|off); empty, or why the value is refused, for the caller to
// refuse under its option's name.
std::string ReadLogEvery(std::string_view text, LoggerOptions& logger);
std::string ReadWrap(std::string_view text, LoggerOptions& logger);
// Once all options are read: empty, or why the logger's memory cannot hold
// its generated records ("N records: the memory holds at most C at A analog
// and P pulse channels ..."); more than it holds are taken with wrap on.
std::string RecordsMisfit(const LoggerOptions& logger);

// Reads PAGE:COUNT into logger.stoppedClock; empty, or "TEXT: WHY" for
// the caller to refuse under its option's name.
std::string ReadStoppedClock(std::string_view text, LoggerOptions& logger);
// Once all options are read: empty, or "PAGE:COUNT: WHY" when the logger's
// generated history (records, analog, pulse) cannot hold its stopped clock.
// A history loaded from a memory file is checked when the logger starts.
std::string StoppedClockMisfit(const LoggerOptions& logger);

// Refuses a link path that a running emulator holds (its link would be
// taken over, and gone when this one exits); a stale link is replaced.
void RefuseHeldLink(const char* program, const std::string& link);

// Refuses a memory file (option: the option that names it, e.g. "--memory")
// that is there and is no logger image, that could not be saved at exit, or
// in which a running emulator keeps its memory; tail follows the refusal.
void RefuseMemoryFile(const char* program, const std::string& option, const std::string& path,
                      const std::string& tail = {});

// "SLAVE" or "SLAVE linked from LINK", for the banner.
std::string LineNames(const std::string& slave, const std::string& link);

// Blocks SIGINT and SIGTERM on the calling thread; threads started after it
// inherit the mask, so Wait takes the signal on this thread only. Make it
// before the emulator starts its line thread.
class StopSignals {
public:
    StopSignals();
    // Until SIGINT or SIGTERM comes.
    void Wait();

private:
    sigset_t signals_;
};

} // namespace emu::program
