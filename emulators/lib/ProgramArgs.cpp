/*
 * Command-line helpers shared by the emulator programs: parsers that accept a whole string only
 * within bounds, the Args methods that read an option's value, checks of logger options against
 * the memory, and a stop-signal waiter. The Read and Misfit functions return an empty string when
 * all is well and otherwise the complaint, so the caller chooses how to report it. Refuse and the
 * Args methods instead print and exit with status 2. StopSignals blocks SIGINT and SIGTERM in the
 * thread that builds it, and threads created afterwards inherit that block, so Wait can take the
 * signal with sigwait.
 */
#include "emulators/lib/ProgramArgs.h"

#include "emulators/lib/LoggerEmulator.h"
#include "emulators/lib/LoggerMemory.h"
#include "emulators/lib/Pty.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>

namespace emu::program {

// The whole string must be a number: from_chars stops at the first character it cannot use, so
// "12x" fails because ptr is short of the end. An empty string fails too. On failure out is left
// unchanged.
bool ParseNumber(std::string_view s, int base, long lo, long hi, long& out) {
    long v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

// "0x1F" is read as 31 in base 16. A bare "0x" is too short to be a prefix, so it stays base 10
// and fails.
bool ParseDecimalOrHex(std::string_view s, long lo, long hi, long& out) {
    int base = 10;
    if (s.size() > 2 && (s.substr(0, 2) == "0x" || s.substr(0, 2) == "0X")) {
        s.remove_prefix(2);
        base = 16;
    }
    return ParseNumber(s, base, lo, hi, out);
}

// Never returns: the program ends with exit status 2.
void Refuse(const char* program, const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", program, why.c_str());
    std::exit(2);
}

// Takes the next argument as this option's value and steps past it; an option given last has no
// value and is refused.
const char* Args::Value(const char* what) {
    if (i_ + 1 >= argc_) Refuse(std::string(what) + " needs a value");
    return argv_[++i_];
}

long Args::Number(const char* what, long lo, long hi) {
    const char* v = Value(what);
    long n = 0;
    const bool ok = numbers_ == Numbers::DecimalOrHex ? ParseDecimalOrHex(v, lo, hi, n) : ParseNumber(v, 10, lo, hi, n);
    if (!ok)
        Refuse(std::string(what) + " takes a number " + std::to_string(lo) + ".." + std::to_string(hi) + ", not \"" +
               v + "\"");
    return n;
}

// Fixed format only, so exponents are refused. The negated range test also refuses NaN. The value
// is rounded to the nearest microsecond: "0.05" gives 50000.
bool ParseSeconds(std::string_view s, double lo, double hi, std::chrono::microseconds& out) {
    double v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || !(v >= lo && v <= hi)) return false;
    out = std::chrono::microseconds(static_cast<long long>(v * 1e6 + 0.5));
    return true;
}

bool ParseOnOff(std::string_view s, bool& out) {
    if (s != "on" && s != "off") return false;
    out = s == "on";
    return true;
}

std::string ReadLogEvery(std::string_view text, LoggerOptions& logger) {
    if (!ParseSeconds(text, 0.001, 86400, logger.logEvery))
        return "takes seconds 0.001..86400 (a fraction allowed, e.g. 0.05), not \"" + std::string(text) + "\"";
    return {};
}

std::string ReadWrap(std::string_view text, LoggerOptions& logger) {
    bool on = false;
    if (!ParseOnOff(text, on)) return "takes on or off, not \"" + std::string(text) + "\"";
    logger.wrap = on;
    return {};
}

// A wrap flag that was never set counts as off. Over capacity is allowed only with the flag on.
std::string RecordsMisfit(const LoggerOptions& logger) {
    const long capacity = HistoryCapacity(logger.analog, logger.pulse);
    if (logger.records <= capacity || logger.wrap.value_or(false)) return {};
    return std::to_string(logger.records) + " records: the memory holds at most " + std::to_string(capacity) +
           " at " + std::to_string(logger.analog) + " analog and " + std::to_string(logger.pulse) +
           " pulse channels (4088 pages of " + std::to_string(RecordsPerPage(logger.analog, logger.pulse)) +
           "); with the wrap flag on it holds the newest of more";
}

std::string ReadStoppedClock(std::string_view text, LoggerOptions& logger) {
    StoppedClock run;
    std::string why;
    if (!ParseStoppedClock(text, run, &why)) return std::string(text) + ": " + why;
    logger.stoppedClock = run;
    return {};
}

// A history over capacity is refused here, before StoppedClockError is asked. Its messages start
// with firstPage:count.
std::string StoppedClockMisfit(const LoggerOptions& logger) {
    if (!logger.stoppedClock || logger.records <= 0) return {};
    if (logger.records > HistoryCapacity(logger.analog, logger.pulse))
        return std::to_string(logger.stoppedClock->firstPage) + ":" + std::to_string(logger.stoppedClock->count) +
               ": a stopped clock needs a history that has not wrapped";
    const std::string why = StoppedClockError(*logger.stoppedClock, logger.records, logger.analog, logger.pulse);
    if (why.empty()) return {};
    return std::to_string(logger.stoppedClock->firstPage) + ":" + std::to_string(logger.stoppedClock->count) + ": " +
           why;
}

void RefuseHeldLink(const char* program, const std::string& link) {
    if (!link.empty() && LinkHeld(link)) Refuse(program, HeldLinkText(link));
}

void RefuseMemoryFile(const char* program, const std::string& option, const std::string& path,
                      const std::string& tail) {
    // What is there must be an image, before it is opened for real; then
    // the memory must be savable, or the session's memory is lost at exit.
    std::string why;
    if (CheckImageFile(path, &why) == ImageFile::Refused || !CheckImageSavable(path, &why))
        Refuse(program, option + ": " + why + tail);
    if (ImageFileHeld(path)) Refuse(program, option + ": " + HeldImageFileText(path) + tail);
}

std::string LineNames(const std::string& slave, const std::string& link) {
    return link.empty() ? slave : slave + " linked from " + link;
}

// Build this before starting other threads, or a thread without the block may take the signal
// instead of Wait.
StopSignals::StopSignals() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
}

// Blocks until SIGINT or SIGTERM is pending; which of the two came is not kept.
void StopSignals::Wait() {
    int sig = 0;
    sigwait(&signals_, &sig);
}

} // namespace emu::program
