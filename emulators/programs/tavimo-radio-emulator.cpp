// tavimo-radio-emulator: a server radio on a pseudo-terminal with client
// radios behind it, each in front of a logger: one the emulator runs itself,
// or another line given with line=PATH (for instance a
// tavimo-logger-emulator's link).
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "emulators/lib/LoggerEmulator.h"
#include "emulators/lib/LoggerMemory.h"
#include "emulators/lib/ProgramArgs.h"
#include "emulators/lib/RadioEmulator.h"

namespace {

// Printed by --help, followed by the radio fault syntax from RadioFaultSyntaxHelp.
const char* kUsage =
    "Usage: tavimo-radio-emulator [options]\n"
    "A server radio on a pseudo-terminal until SIGINT or SIGTERM. In data mode it\n"
    "passes every byte to the client radio on its channel and destination and the\n"
    "answers back; \"AT+++\" CR enters command mode, where it takes the commands\n"
    "0xCC \"ATO\" CR (back to data mode), 0xCC 02 CH (channel), 0xCC 10 A B C\n"
    "(destination), 0xCC 26 (signal strength), 0xCC C0 76 01 (system id).\n"
    "\n"
    "  --link PATH            make PATH a symbolic link to the radio's pseudo-terminal\n"
    "                         (use it as TAVIMO_COMPORTS=COM9=PATH)\n"
    "  --client CH:ADDR[:OPT...]\n"
    "                         a client radio on channel CH (two hex digits) with the\n"
    "                         address ADDR (six hex digits: the last three MAC bytes);\n"
    "                         may be repeated. OPT: analog=N, pulse=N, records=N,\n"
    "                         log-every=S (a record every S seconds, e.g. 0.05),\n"
    "                         wrap=on|off (the settings' wrap flag; see\n"
    "                         tavimo-logger-emulator --help),\n"
    "                         stopped-clock=PAGE:COUNT (its history pages from PAGE\n"
    "                         on as a logger whose clock stopped stores them; see\n"
    "                         tavimo-logger-emulator --help),\n"
    "                         signal=N (0..255, default 200) for the logger emulator\n"
    "                         behind it, memory=FILE for its memory image (loaded at\n"
    "                         start when it exists, saved at exit; as\n"
    "                         tavimo-logger-emulator --memory, one file a logger),\n"
    "                         or line=PATH for a logger line of its own. line= and\n"
    "                         memory= take the rest of the text, colons and all.\n"
    "                         Default: 10:000001 and 11:000002\n"
    "  --logger-fault cN:LIST faults of the logger behind client N\n"
    "                         (see tavimo-logger-emulator --help)\n"
    "  --system-id N          the id read with 0xCC C0 76 01 (0..255, default 42)\n"
    "  --channel CH           the channel at power-on (hex, default 10)\n"
    "  --dest ADDR            the destination at power-on (six hex digits, default 000000)\n"
    "  --command-mode         start in command mode\n"
    "  --baud B               pace the line at B baud, 10 bits a byte, both ways: the\n"
    "                         radio's replies and the loggers' answers (default 38400;\n"
    "                         0: as fast as the pseudo-terminal)\n"
    "  --fault LIST           inject radio faults (may be repeated; see below)\n"
    "  --trace                the bytes each way on stderr\n"
    "  --help                 this text\n"
    "\n";

// Program name used in every refusal from this file.
const char* const kProgram = "tavimo-radio-emulator";
// Appended to every refusal and given to Args and RefuseMemoryFile, so each error message points
// to --help.
const char* const kSeeHelp = " (see --help)";

// Marked noreturn, so the parsers below can use a value straight after a failed check without an
// else branch.
[[noreturn]] void Usage(const std::string& why) { emu::program::Refuse(kProgram, why + kSeeHelp); }

using emu::program::ParseNumber;

// Exactly two hex digits, so 00 to FF. "1A" gives 26, while "A" or "01A" are refused on length
// before any parsing.
uint8_t Channel(std::string_view s) {
    long v = 0;
    if (s.size() != 2 || !ParseNumber(s, 16, 0, 255, v)) Usage("a channel is two hex digits, not \"" + std::string(s) + "\"");
    return static_cast<uint8_t>(v);
}

// Six hex digits split into three byte pairs in order. "0A0B0C" gives {0x0A, 0x0B, 0x0C}. The
// length check on the first pass refuses a wrong length before substr reads past a short string.
radio::Destination Address(std::string_view s) {
    radio::Destination d{};
    for (size_t i = 0; i < 3; ++i) {
        long v = 0;
        if (s.size() != 6 || !ParseNumber(s.substr(2 * i, 2), 16, 0, 255, v))
            Usage("an address is six hex digits, not \"" + std::string(s) + "\"");
        d[i] = static_cast<uint8_t>(v);
    }
    return d;
}

// One --client: the radio's settings, the options for a logger emulator behind it, and the line
// path that is used instead when ownLogger is false.
struct ClientSpec {
    emu::RadioClientSettings radio;
    emu::LoggerOptions logger;
    std::string line;
    bool ownLogger = true;
};

// Splits the text at colons into parts, which are the channel, the address, then key=value
// options. A client with bad text is refused at once, as is its memory file.
ClientSpec ParseClient(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t pos = 0;
    for (;;) {
        // By default a part ends at the next colon. The checks below move that end for the options
        // that contain colons.
        size_t colon = text.find(':', pos);
        // line=PATH and memory=FILE take the rest, colons and all;
        // stopped-clock=PAGE:COUNT its one colon.
        if (text.substr(pos).starts_with("line=") || text.substr(pos).starts_with("memory="))
            colon = std::string_view::npos;
        else if (text.substr(pos).starts_with("stopped-clock=") && colon != std::string_view::npos)
            colon = text.find(':', colon + 1);
        // For example, "10:000001:stopped-clock=8:2:analog=4" splits into "10", "000001",
        // "stopped-clock=8:2" and "analog=4". A line= or memory= part runs to the end, so any
        // option after it becomes part of the path.
        parts.push_back(text.substr(pos, colon == std::string_view::npos ? std::string_view::npos : colon - pos));
        if (colon == std::string_view::npos) break;
        pos = colon + 1;
    }
    // A bare channel such as "10" has no address and is refused.
    if (parts.size() < 2) Usage("--client takes CH:ADDR[:OPT...], not \"" + std::string(text) + "\"");
    ClientSpec c;
    c.radio.channel = Channel(parts[0]);
    c.radio.address = Address(parts[1]);
    for (size_t i = 2; i < parts.size(); ++i) {
        std::string_view opt = parts[i];
        size_t eq = opt.find('=');
        if (eq == std::string_view::npos) Usage("client option \"" + std::string(opt) + "\" needs a value");
        std::string_view key = opt.substr(0, eq), value = opt.substr(eq + 1);
        long v = 0;
        // A numeric key whose value fails ParseNumber falls through to the final else. For
        // example, analog=9 is refused as a bad client option.
        if (key == "line") {
            if (value.empty()) Usage("line= needs a path");
            c.line = std::string(value);
            c.ownLogger = false;
        } else if (key == "memory") {
            if (value.empty()) Usage("memory= needs a file");
            c.logger.memoryFile = std::string(value);
            // Checked while parsing, so a bad image is refused before any later option is read.
            emu::program::RefuseMemoryFile(kProgram, "memory=", c.logger.memoryFile, kSeeHelp);
        } else if (key == "analog" && ParseNumber(value, 10, 1, 8, v)) {
            c.logger.analog = static_cast<int>(v);
        } else if (key == "pulse" && ParseNumber(value, 10, 0, 2, v)) {
            c.logger.pulse = static_cast<int>(v);
        } else if (key == "records" && ParseNumber(value, 10, 0, 1000000, v)) {
            c.logger.records = v;
        } else if (key == "log-every") {
            const std::string why = emu::program::ReadLogEvery(value, c.logger);
            if (!why.empty()) Usage("log-every= " + why);
        } else if (key == "wrap") {
            const std::string why = emu::program::ReadWrap(value, c.logger);
            if (!why.empty()) Usage("wrap= " + why);
        } else if (key == "stopped-clock") {
            const std::string why = emu::program::ReadStoppedClock(value, c.logger);
            if (!why.empty()) Usage("stopped-clock=" + why);
        } else if (key == "signal" && ParseNumber(value, 10, 0, 255, v)) {
            c.radio.signal = static_cast<int>(v);
        } else {
            Usage("bad client option \"" + std::string(opt) + "\"");
        }
    }
    // Same cross-checks as the modem program's --logger case, applied to each client after all its
    // options are read.
    if (c.logger.stoppedClock && !c.ownLogger) Usage("stopped-clock= is for a logger emulator, not one on line=");
    if (!c.ownLogger && (c.logger.logEvery.count() > 0 || c.logger.wrap))
        Usage(std::string(c.logger.wrap ? "wrap=" : "log-every=") + " is for a logger emulator, not one on line=");
    if (const std::string why = emu::program::RecordsMisfit(c.logger); !why.empty()) Usage("records=" + why);
    if (const std::string why = emu::program::StoppedClockMisfit(c.logger); !why.empty())
        Usage("stopped-clock=" + why);
    return c;
}

} // namespace

// Builds the server radio's options and a list of clients, applies --logger-fault by client number
// once all clients are known, and starts the network. It prints one line for the radio and one per
// client, waits for a signal, and stops the network, which saves the logger memories.
int main(int argc, char** argv) {
    emu::RadioOptions opt;
    // Set before parsing so --baud replaces it; 38400 is the default in the usage text.
    opt.baud = 38400;
    std::vector<ClientSpec> clients;
    // Pairs of client number and fault text, held until the loop ends, because --logger-fault may
    // come before the --client it names.
    std::vector<std::pair<int, std::string>> loggerFaults;
    // Numbers are decimal only here; the hex fields go through Channel and Address instead.
    emu::program::Args args(argc, argv, kProgram, emu::program::Args::Numbers::Decimal, kSeeHelp);
    auto value = [&](const char* what) -> std::string_view { return args.Value(what); };
    while (args.Next()) {
        const std::string_view a = args.Word();
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            std::fputs(emu::RadioFaultSyntaxHelp().c_str(), stdout);
            return 0;
        } else if (a == "--link") {
            opt.linkPath = std::string(value("--link"));
        } else if (a == "--client") {
            // Clients keep their command-line order; that 1-based position is the N in cN.
            clients.push_back(ParseClient(value("--client")));
        } else if (a == "--logger-fault") {
            std::string_view faults = value("--logger-fault");
            size_t colon = faults.find(':');
            long n = 0;
            // Needs a 'c', a decimal 1..4096 before the first colon, and a colon. "c2:LIST" gives
            // n = 2 and the fault text "LIST"; "2:LIST" fails the 'c' test.
            if (colon == std::string_view::npos || faults.size() < 2 || faults[0] != 'c' ||
                !ParseNumber(faults.substr(1, colon - 1), 10, 1, 4096, n))
                Usage("--logger-fault takes cN:LIST");
            loggerFaults.emplace_back(static_cast<int>(n), std::string(faults.substr(colon + 1)));
        } else if (a == "--system-id") {
            long v = 0;
            if (!ParseNumber(value("--system-id"), 10, 0, 255, v)) Usage("--system-id takes 0..255");
            opt.server.systemId = static_cast<uint8_t>(v);
        } else if (a == "--channel") {
            opt.server.channel = Channel(value("--channel"));
        } else if (a == "--dest") {
            opt.server.destination = Address(value("--dest"));
        } else if (a == "--command-mode") {
            opt.server.commandMode = true;
        } else if (a == "--baud") {
            opt.baud = static_cast<int>(args.Number("--baud", 0, 4000000));
        } else if (a == "--fault") {
            std::string error;
            if (!emu::ParseRadioFaults(value("--fault"), opt.faults, &error)) Usage(error);
        } else if (a == "--trace") {
            opt.trace = true;
        } else {
            Usage("unknown option " + std::string(a));
        }
    }
    // The two default clients are used only when no --client was given; --logger-fault c1 and c2
    // then refer to them.
    if (clients.empty()) {
        clients.push_back(ParseClient("10:000001"));
        clients.push_back(ParseClient("11:000002"));
    }
    // Two clients' loggers on one memory file would overwrite each other's
    // memory at exit.
    std::set<std::string> memoryFiles;
    // Files are compared by ImageSaveTarget rather than by the text given. Clients on line= are
    // skipped since they save nothing.
    for (const auto& c : clients) {
        if (c.ownLogger && !c.logger.memoryFile.empty() &&
            !memoryFiles.insert(emu::ImageSaveTarget(c.logger.memoryFile)).second)
            Usage("memory=" + c.logger.memoryFile + ": another client keeps its memory in that file");
    }
    // n is at least 1 from parsing, so n - 1 is a valid index once n is within the client count. A
    // client on line= has no logger here to take faults.
    for (const auto& [n, faults] : loggerFaults) {
        if (n > static_cast<int>(clients.size()) || !clients[static_cast<size_t>(n - 1)].ownLogger)
            Usage("--logger-fault c" + std::to_string(n) + ": no logger emulator behind that client");
        std::string error;
        if (!emu::ParseFaults(faults, clients[static_cast<size_t>(n - 1)].logger.faults, &error)) Usage(error);
    }

    // Checked before the network creates its pseudo-terminal.
    emu::program::RefuseHeldLink(kProgram, opt.linkPath);

    // Blocked before the network starts its threads, as in the logger program.
    emu::program::StopSignals signals;

    // Each client gets either a logger emulator built from its options, or the line it named.
    emu::RadioNetwork network(opt);
    for (const auto& c : clients) {
        if (c.ownLogger) network.AddLogger(c.radio, c.logger);
        else network.AddLine(c.radio, c.line);
    }
    std::string error;
    if (!network.Start(&error)) {
        std::fprintf(stderr, "tavimo-radio-emulator: %s\n", error.c_str());
        return 1;
    }
    // A baud of 0 prints "unpaced".
    std::printf("tavimo-radio-emulator: %s, system id %d, %s\n",
                emu::program::LineNames(network.Radio().SlavePath(), opt.linkPath).c_str(), opt.server.systemId,
                opt.baud > 0 ? (std::to_string(opt.baud) + " baud").c_str() : "unpaced");
    // The c1, c2 numbering matches what --logger-fault cN expects.
    for (size_t i = 0; i < clients.size(); ++i) {
        const auto& c = clients[i];
        // Describes what stands behind the client: the outside line's path, or the logger emulator
        // with its memory file when one was given.
        const std::string behind = !c.ownLogger                  ? c.line
                                   : c.logger.memoryFile.empty() ? std::string("logger emulator")
                                                                 : "logger emulator, memory " + c.logger.memoryFile;
        std::printf("  c%zu: channel %02X, address %02X%02X%02X: %s\n", i + 1, c.radio.channel, c.radio.address[0],
                    c.radio.address[1], c.radio.address[2], behind.c_str());
    }
    std::fflush(stdout);

    signals.Wait();
    // Stopping saves every logger emulator's memory file; a failed save exits 1.
    if (!network.Stop(&error)) {
        std::fprintf(stderr, "tavimo-radio-emulator: memory not saved: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
