/*
 * Parses fault specifications and runs a Hayes command interpreter driven by a caller's clock.
 * FromHost, FromLine and LineLost take bytes or a line loss at a given time. They fill an Output
 * with bytes for the host and for the line, plus connect and hang-up flags. Results, dial
 * completions, escape checks and timed hang-ups wait in events_, kept in time order, until Poll
 * reaches their time, and NextEvent tells the caller when to call Poll next. Faults, matched
 * against each command line by Hit, suppress, replace or delay results, or change how a dial ends.
 */
#include "emulators/lib/ModemHayes.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace emu {

namespace {

// One row per fault kind. Dial kinds are counted only against dial commands (see Hit); needsDelay
// both allows and requires =DUR in ParseModemFaults.
struct KindInfo {
    ModemFaultKind kind;
    const char* name;
    bool dial;        // watches dial commands only
    bool needsDelay;  // =DUR required
};

constexpr KindInfo kKinds[] = {
    {ModemFaultKind::Silence, "silence", false, false},
    {ModemFaultKind::NoOk, "nook", false, false},
    {ModemFaultKind::OkLate, "oklate", false, true},
    {ModemFaultKind::Error, "error", false, false},
    {ModemFaultKind::Busy, "busy", true, false},
    {ModemFaultKind::NoCarrier, "nocarrier", true, false},
    {ModemFaultKind::NoAnswer, "noanswer", true, false},
    {ModemFaultKind::HangUp, "hangup", true, true},
};

// Falls back to the first row for a kind missing from kKinds.
const KindInfo& Info(ModemFaultKind kind) {
    for (const auto& k : kKinds)
        if (k.kind == kind) return k;
    return kKinds[0];
}

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// True only when the whole of s is a number in int's range; empty text, trailing characters and
// overflow all fail.
bool ParseInt(std::string_view s, int& v) {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// "300ms", "2s" or a plain number of milliseconds.
bool ParseDuration(std::string_view s, std::chrono::milliseconds& out) {
    // The ms suffix is tried before s, so "300ms" is 300 ms and "2s" is 2000 ms. The bound keeps
    // every duration within 3,600,000 ms: "3600s" is taken and "3601s" refused, and negative
    // values are refused too.
    int scale = 1;
    if (s.size() > 2 && s.substr(s.size() - 2) == "ms") {
        s.remove_suffix(2);
    } else if (s.size() > 1 && s.back() == 's') {
        s.remove_suffix(1);
        scale = 1000;
    }
    int v = 0;
    if (!ParseInt(s, v) || v < 0 || v > 3'600'000 / scale) return false;
    out = std::chrono::milliseconds(static_cast<long long>(v) * scale);
    return true;
}

bool IsDialKind(ModemFaultKind k) { return Info(k).dial; }

} // namespace

std::string ModemFaultSyntaxHelp() {
    return "  --fault FAULT[,FAULT...]   FAULT = KIND[=ARG][@COMMAND][#N][*[K]]\n"
           "    silence        no echo and no result at all (with @COMMAND: no result)\n"
           "    nook           a command gets no result\n"
           "    oklate=DUR     a command's result comes DUR late (300ms, 2s)\n"
           "    error          a command is answered ERROR\n"
           "    busy           a dial is answered BUSY\n"
           "    nocarrier      a dial is answered NO CARRIER\n"
           "    noanswer       a dial is answered NO ANSWER\n"
           "    hangup=DUR     the carrier drops DUR after CONNECT\n"
           "    @COMMAND       only command lines beginning with it (@ATZ, @ATE1)\n"
           "    #N             from the Nth matching command on (default the next)\n"
           "    *K             K matching commands in a row (default 1); * every one\n";
}

bool ParseModemFaults(std::string_view text, std::vector<ModemFault>& out, std::string* error) {
    std::vector<ModemFault> faults;
    // Sets the reason and returns false, so each check below can return fail(...) directly.
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // Splits at commas; a trailing comma ends the list, but an empty item at the start or between
    // two commas fails. Nothing reaches out unless the whole text parses, and empty text adds no
    // fault and succeeds.
    while (!text.empty()) {
        size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        if (item.empty()) return fail("empty fault");

        // The kind's name runs to the first tag character: "oklate=2s@ATZ#2*3" gives the name
        // oklate and the tags =2s, @ATZ, #2 and *3.
        size_t end = item.find_first_of("=@#*");
        std::string_view name = item.substr(0, end);
        const KindInfo* info = nullptr;
        for (const auto& k : kKinds)
            if (name == k.name) info = &k;
        if (!info) return fail("unknown fault \"" + std::string(name) + "\"");
        ModemFault f;
        f.kind = info->kind;
        bool hasDelay = false;
        item = end == std::string_view::npos ? std::string_view() : item.substr(end);
        while (!item.empty()) {
            char tag = item[0];
            item.remove_prefix(1);
            // A command after @ runs only to the next # or *, so it may hold = and @, as in
            // @ATS0=1; other arguments end at any tag character. A tag given twice keeps its last
            // value.
            size_t next = item.find_first_of(tag == '@' ? "#*" : "=@#*");
            std::string_view arg = item.substr(0, next);
            item = next == std::string_view::npos ? std::string_view() : item.substr(next);
            switch (tag) {
            case '=':
                if (!info->needsDelay) return fail(std::string(info->name) + " takes no argument");
                if (!ParseDuration(arg, f.delay)) return fail("bad duration \"" + std::string(arg) + "\"");
                hasDelay = true;
                break;
            case '@':
                if (arg.empty()) return fail("empty command after @");
                f.command = Upper(arg);
                break;
            case '#':
                if (!ParseInt(arg, f.first) || f.first < 1) return fail("bad #N \"" + std::string(arg) + "\"");
                break;
            case '*':
                // A bare * or *every means every matching command.
                if (arg.empty() || arg == "every") f.times = kModemEvery;
                else if (!ParseInt(arg, f.times) || f.times < 1) return fail("bad *K \"" + std::string(arg) + "\"");
                break;
            default: return fail("bad fault syntax");
            }
        }
        // Kinds that need a delay are refused without one, so hangup and oklate never run with an
        // unset delay.
        if (info->needsDelay && !hasDelay) return fail(std::string(info->name) + " needs =DUR");
        faults.push_back(f);
    }
    // Appended, so faults given in several options add up.
    out.insert(out.end(), faults.begin(), faults.end());
    return true;
}

// ---- HayesModem ----

void HayesModem::AddFaults(const std::vector<ModemFault>& faults) {
    faults_.insert(faults_.end(), faults.begin(), faults.end());
}

// The power-on settings: echo on, word results, results shown, X4. ATZ and AT&F both come here.
void HayesModem::Reset() {
    echo_ = true;
    verbose_ = true;
    quiet_ = false;
    x_ = 4;
}

// Prefixes are compared upper-cased, so @ATD matches both ATDT123 and atdt123.
ModemFault* HayesModem::Hit(bool dial, const std::string& line) {
    ModemFault* hit = nullptr;
    const std::string upper = Upper(line);
    for (auto& f : faults_) {
        if (IsDialKind(f.kind) != dial) continue;
        if (!f.command.empty() && upper.compare(0, f.command.size(), f.command) != 0) continue;
        // CountHit runs for every fault of the right class before !hit is tested, so each matching
        // fault's count moves on with every line, and the first fault that fires is returned.
        if (faultlist::CountHit(f.seen, f.hits, f.first, f.times) && !hit) hit = &f;
    }
    return hit;
}

std::string HayesModem::ResultText(ModemResult r) const {
    // Quiet gives empty text, which Emit then drops; without verbose the result goes out as its
    // number and a CR.
    if (quiet_) return {};
    if (!verbose_) return std::to_string(static_cast<int>(r)) + "\r";
    const char* name = "OK";
    switch (r) {
    case ModemResult::Ok: name = "OK"; break;
    case ModemResult::Connect: name = "CONNECT"; break;
    case ModemResult::Ring: name = "RING"; break;
    case ModemResult::NoCarrier: name = "NO CARRIER"; break;
    case ModemResult::Error: name = "ERROR"; break;
    case ModemResult::NoDialTone: name = "NO DIALTONE"; break;
    case ModemResult::Busy: name = "BUSY"; break;
    case ModemResult::NoAnswer: name = "NO ANSWER"; break;
    }
    std::string text = name;
    // With X1 or higher CONNECT carries the line rate, so "CONNECT 9600" at the default rate; X0
    // gives plain CONNECT.
    if (r == ModemResult::Connect && x_ >= 1) text += " " + std::to_string(settings_.lineRate);
    return "\r\n" + text + "\r\n";
}

void HayesModem::Emit(const std::string& text, ModemTime at, Output& out) {
    if (text.empty()) return;
    (void)out;
    // Text is not written to out but queued at `at`, so it reaches the host through Poll; a result
    // queued at now is delivered by the Poll that ends FromHost.
    Event e{at, EventKind::Text, text};
    // Keep the queue in time order; equal times keep their order.
    auto it = std::upper_bound(events_.begin(), events_.end(), e,
                               [](const Event& a, const Event& b) { return a.at < b.at; });
    events_.insert(it, std::move(e));
}

void HayesModem::Result(ModemResult r, ModemTime at, Output& out) { Emit(ResultText(r), at, out); }

void HayesModem::DropCarrier(ModemTime now, Output& out, bool report) {
    // Without carrier nothing happens: no hang-up flag and no NO CARRIER.
    if (!carrier_) return;
    carrier_ = false;
    online_ = false;
    plusCount_ = 0;
    out.hungUp = true;
    // Pending hang-ups and escape checks belong to the dropped connection; a hang-up left queued
    // would drop a later connection when its time came.
    events_.erase(std::remove_if(events_.begin(), events_.end(),
                                 [](const Event& e) { return e.kind == EventKind::HangUp || e.kind == EventKind::EscapeCheck; }),
                  events_.end());
    // ATH and ATZ pass false and get their OK from CommandLine; LineLost passes true.
    if (report) Result(ModemResult::NoCarrier, now, out);
}

void HayesModem::FromHost(std::string_view bytes, ModemTime now, Output& out) {
    // Events due before these bytes arrived are delivered before anything the bytes cause.
    Poll(now, out);
    for (char c : bytes) {
        if (online_) {
            // Online: everything passes; "+++" framed by silence escapes.
            if (c == '+') {
                if (plusCount_ == 0) {
                    // The first + counts only after escapeGuard of host silence, and a fourth + in
                    // a row starts over at 0. With a 1000 ms guard, 1.2 s of silence then "+++"
                    // takes the count to 3 and queues an escape check 1 s later.
                    plusCount_ = (now - lastHostByte_ >= settings_.escapeGuard) ? 1 : 0;
                } else if (plusCount_ < 3) {
                    ++plusCount_;
                } else {
                    plusCount_ = 0;
                }
                if (plusCount_ == 3) {
                    plusAt_ = now;
                    Event e{now + settings_.escapeGuard, EventKind::EscapeCheck, {}};
                    auto it = std::upper_bound(events_.begin(), events_.end(), e,
                                               [](const Event& a, const Event& b) { return a.at < b.at; });
                    events_.insert(it, e);
                }
            } else {
                plusCount_ = 0;
            }
            lastHostByte_ = now;
            // Every byte, the +++ included, still goes on to the line.
            out.toLine.push_back(c);
            continue;
        }
        lastHostByte_ = now;
        if (dialling_) {
            // A key while the dial is pending aborts it.
            AbortDial(now, out);
            // The key is consumed: it is neither echoed nor kept as part of a command.
            continue;
        }
        // A silence fault for every command: the modem is dead, not even
        // echoing.
        bool dead = false;
        // Only peeks, without counting: a command-less silence fault that the next command will
        // trigger (its first reached, hits left) stops the echo of that command's bytes; the
        // counting happens in Hit once the CR arrives.
        for (const auto& f : faults_)
            if (f.kind == ModemFaultKind::Silence && f.command.empty() && f.seen + 1 >= f.first &&
                (f.times == kModemEvery || f.hits < f.times))
                dead = true;
        if (c == '\r') {
            if (echo_ && !dead) out.toHost.push_back(c);
            std::string line;
            // The swap leaves line_ empty for the next command.
            line.swap(line_);
            CommandLine(line, now, out);
        } else if (c == '\n') {
            // Terminals that end lines with CR LF: the LF is no part of a command.
        } else if (c == '\b' || c == 0x7F) {
            if (!line_.empty()) line_.pop_back();
            if (echo_ && !dead) out.toHost.push_back(c);
        } else {
            // Beyond 256 characters bytes are still echoed but not kept.
            if (line_.size() < 256) line_.push_back(c);
            if (echo_ && !dead) out.toHost.push_back(c);
        }
    }
    // Delivers the results CommandLine queued at now.
    Poll(now, out);
}

void HayesModem::FromLine(std::string_view bytes, ModemTime now, Output& out) {
    Poll(now, out);
    // Bytes from the line are dropped in command mode.
    if (online_) out.toHost.append(bytes);
}

void HayesModem::AbortDial(ModemTime now, Output& out) {
    dialling_ = false;
    // Removes the pending dial's completion, so no CONNECT can follow this NO CARRIER.
    events_.erase(std::remove_if(events_.begin(), events_.end(),
                                 [](const Event& e) { return e.kind == EventKind::DialDone; }),
                  events_.end());
    Result(ModemResult::NoCarrier, now, out);
}

void HayesModem::LineLost(ModemTime now, Output& out) {
    if (dialling_) AbortDial(now, out);
    DropCarrier(now, out, true);
    // Moves the NO CARRIER just queued at now into out.
    Poll(now, out);
}

void HayesModem::CommandLine(const std::string& raw, ModemTime now, Output& out) {
    // A command line starts at "AT"; anything before it is line noise.
    size_t at = std::string::npos;
    // "xxATZ" runs as ATZ; a line without AT is neither recorded nor answered.
    for (size_t i = 0; i + 1 < raw.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(raw[i])) == 'A' &&
            std::toupper(static_cast<unsigned char>(raw[i + 1])) == 'T') {
            at = i;
            break;
        }
    }
    if (at == std::string::npos) return;
    const std::string line = raw.substr(at);
    commands_.push_back(line);

    // Non-dial faults are counted against every command line, dial lines included; a dial gives no
    // result below, so a nook or oklate hit on a dial line changes nothing.
    ModemFault* fault = Hit(false, line);
    // A silence hit leaves the command recorded but not executed, with no result.
    if (fault && fault->kind == ModemFaultKind::Silence) return;
    if (fault && fault->kind == ModemFaultKind::Error) {
        Result(ModemResult::Error, now, out);
        return;
    }
    // Kept for the D command, whose dial faults are matched against the whole line, AT included.
    currentLine_ = line;
    std::optional<ModemResult> r = Execute(std::string_view(line).substr(2), now, out);
    if (!r) return; // a dial: its result comes when it completes
    if (fault && fault->kind == ModemFaultKind::NoOk) return;
    ModemTime when = now;
    if (fault && fault->kind == ModemFaultKind::OkLate) when = now + fault->delay;
    Result(*r, when, out);
}

std::optional<ModemResult> HayesModem::Execute(std::string_view cmds, ModemTime now, Output& out) {
    size_t i = 0;
    // Reads the digits at i, capped at 999 (S1234 reads 999), or gives def when no digit follows.
    auto number = [&](int def) {
        int v = 0;
        bool any = false;
        while (i < cmds.size() && std::isdigit(static_cast<unsigned char>(cmds[i]))) {
            v = std::min(v * 10 + (cmds[i] - '0'), 999);
            ++i;
            any = true;
        }
        return any ? v : def;
    };
    // A switch command (E, V, Q): 0 or 1 sets it; false on any other number.
    auto onOff = [&](bool& setting) {
        // No digit counts as 0, so a bare ATE turns echo off.
        int n = number(0);
        if (n > 1) return false;
        setting = n == 1;
        return true;
    };
    // Commands run left to right, so those before an invalid one keep their effect: ATE0G turns
    // echo off and then answers ERROR.
    while (i < cmds.size()) {
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(cmds[i++])));
        switch (c) {
        case ' ': break;
        case 'D': {
            // The rest of the line is the dial string: "DT 555 1234" dials "555 1234", with inner
            // spaces kept.
            std::string dial(cmds.substr(i));
            i = cmds.size();
            // Dial modifiers T and P choose tone or pulse; both dial here.
            size_t s = dial.find_first_not_of(" ");
            if (s != std::string::npos && (std::toupper(static_cast<unsigned char>(dial[s])) == 'T' ||
                                           std::toupper(static_cast<unsigned char>(dial[s])) == 'P'))
                dial.erase(0, s + 1);
            bool stay = !dial.empty() && dial.back() == ';';
            if (stay) dial.pop_back();
            size_t a = dial.find_first_not_of(" ");
            size_t b = dial.find_last_not_of(" ");
            dial = a == std::string::npos ? std::string() : dial.substr(a, b - a + 1);
            // With carrier up any dial is ERROR, even one ending in ;. A trailing ; returns OK
            // without dialling, and an empty number ends NO CARRIER.
            if (carrier_) return ModemResult::Error;
            if (stay) return ModemResult::Ok;
            if (dial.empty()) return ModemResult::NoCarrier;
            dialled_.push_back(dial);
            dialling_ = true;
            // The result waits connectDelay. It is CONNECT unless a dial fault picks BUSY, NO
            // CARRIER or NO ANSWER; a hangup fault's delay rides along as milliseconds in text for
            // Poll.
            Event e{now + settings_.connectDelay, EventKind::DialDone, {}};
            e.dialResult = ModemResult::Connect;
            if (const ModemFault* dialFault = Hit(true, currentLine_)) {
                switch (dialFault->kind) {
                case ModemFaultKind::Busy: e.dialResult = ModemResult::Busy; break;
                case ModemFaultKind::NoCarrier: e.dialResult = ModemResult::NoCarrier; break;
                case ModemFaultKind::NoAnswer: e.dialResult = ModemResult::NoAnswer; break;
                case ModemFaultKind::HangUp: e.text = std::to_string(dialFault->delay.count()); break;
                default: break;
                }
            }
            auto it = std::upper_bound(events_.begin(), events_.end(), e,
                                       [](const Event& x, const Event& y) { return x.at < y.at; });
            events_.insert(it, e);
            // No result yet; CommandLine leaves the answer to the DialDone event.
            return std::nullopt;
        }
        case 'Z':
            // Skips ATZ's optional profile digit.
            number(0);
            DropCarrier(now, out, false);
            Reset();
            return ModemResult::Ok; // the rest of the line is not read
        case 'E':
            if (!onOff(echo_)) return ModemResult::Error;
            break;
        case 'V':
            if (!onOff(verbose_)) return ModemResult::Error;
            break;
        case 'Q':
            if (!onOff(quiet_)) return ModemResult::Error;
            break;
        case 'X': {
            int n = number(0);
            if (n > 4) return ModemResult::Error;
            x_ = n;
            break;
        }
        // H or H0 drops the carrier without NO CARRIER, and the line then answers OK; H1 is
        // accepted and changes nothing.
        case 'H': {
            int n = number(0);
            if (n > 1) return ModemResult::Error;
            if (n == 0) DropCarrier(now, out, false);
            break;
        }
        case 'O':
            number(0);
            // Goes back online only with carrier; CONNECT ends the line as a dial does.
            if (!carrier_) return ModemResult::NoCarrier;
            online_ = true;
            plusCount_ = 0;
            return ModemResult::Connect;
        case 'A':
            number(0);
            return ModemResult::NoCarrier; // no call is ringing
        case 'I': {
            int n = number(0);
            // I0 gives the identity text and any other number "9600". Both go out at now, ahead of
            // the line's OK, which upper_bound queues after them.
            Emit("\r\n" + std::string(n == 0 ? "TAVIMO MODEM EMULATOR" : "9600") + "\r\n", now, out);
            break;
        }
        case 'S': {
            // A register number is required; a value after = is read and ignored, and ? always
            // answers 000.
            int reg = number(-1);
            if (reg < 0) return ModemResult::Error;
            if (i < cmds.size() && cmds[i] == '=') {
                ++i;
                number(0);
            } else if (i < cmds.size() && cmds[i] == '?') {
                ++i;
                Emit("\r\n000\r\n", now, out);
            }
            break;
        }
        case '&':
        case '\\':
        case '%': {
            // One letter must follow. Only &F has an effect: the same reset as ATZ, but the
            // carrier is left alone.
            if (i >= cmds.size()) return ModemResult::Error;
            char sub = static_cast<char>(std::toupper(static_cast<unsigned char>(cmds[i++])));
            if (!std::isalpha(static_cast<unsigned char>(sub))) return ModemResult::Error;
            number(0);
            if (c == '&' && sub == 'F') Reset();
            break;
        }
        case '+':
            // Extended commands (AT+FCLASS=0, ...): accepted whole.
            i = cmds.size();
            break;
        // Accepted with an optional number and no effect.
        case 'B': case 'C': case 'L': case 'M': case 'N': case 'P': case 'T': case 'W': case 'Y':
            number(0);
            break;
        default: return ModemResult::Error;
        }
    }
    return ModemResult::Ok;
}

void HayesModem::Poll(ModemTime now, Output& out) {
    // Delivers every event due by now in time order; queued text goes straight into out.
    while (!events_.empty() && events_.front().at <= now) {
        Event e = std::move(events_.front());
        events_.pop_front();
        switch (e.kind) {
        case EventKind::Text: out.toHost += e.text; break;
        case EventKind::DialDone:
            // Skipped when no dial is pending any more.
            if (!dialling_) break;
            dialling_ = false;
            // CONNECT goes out only when answer opens the far end; otherwise the dial ends NO
            // ANSWER.
            if (e.dialResult == ModemResult::Connect && settings_.answer && !settings_.answer())
                e.dialResult = ModemResult::NoAnswer;
            if (e.dialResult == ModemResult::Connect) {
                carrier_ = true;
                online_ = true;
                plusCount_ = 0;
                // The escape guard counts from the connection, so a +++ needs escapeGuard of
                // silence after CONNECT.
                lastHostByte_ = e.at;
                ++connections_;
                out.dialled = true;
                out.toHost += ResultText(ModemResult::Connect);
                // A hangup fault's delay counts from the connect time: hangup=5s drops the carrier
                // 5 s after CONNECT.
                if (!e.text.empty()) {
                    int ms = 0;
                    ParseInt(e.text, ms);
                    Event h{e.at + std::chrono::milliseconds(ms), EventKind::HangUp, {}};
                    auto it = std::upper_bound(events_.begin(), events_.end(), h,
                                               [](const Event& x, const Event& y) { return x.at < y.at; });
                    events_.insert(it, h);
                }
            } else {
                out.toHost += ResultText(e.dialResult);
            }
            break;
        case EventKind::EscapeCheck:
            // Escapes only while still online, when no host byte came after the third +
            // (lastHostByte_ == plusAt_) and the guard has passed. The carrier stays up, so ATO
            // goes back online.
            if (online_ && plusCount_ == 3 && lastHostByte_ == plusAt_ && now - plusAt_ >= settings_.escapeGuard) {
                online_ = false;
                plusCount_ = 0;
                out.toHost += ResultText(ModemResult::Ok);
            }
            break;
        case EventKind::HangUp:
            // Ignored when the carrier already dropped; otherwise the same as a reported
            // DropCarrier, with NO CARRIER added to out directly.
            if (carrier_) {
                carrier_ = false;
                online_ = false;
                plusCount_ = 0;
                out.hungUp = true;
                out.toHost += ResultText(ModemResult::NoCarrier);
            }
            break;
        }
    }
}

std::optional<ModemTime> HayesModem::NextEvent() const {
    // events_ is kept sorted by time, so the front is the earliest event.
    if (events_.empty()) return std::nullopt;
    return events_.front().at;
}

} // namespace emu
