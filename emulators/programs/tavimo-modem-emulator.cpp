// tavimo-modem-emulator: a telephone modem on a pseudo-terminal. It takes
// Hayes commands and, when a dial connects, passes the line through to a
// logger: one it runs itself, or another line given with --logger (for
// instance a tavimo-logger-emulator's link).
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "emulators/lib/LoggerEmulator.h"
#include "emulators/lib/ModemEmulator.h"
#include "emulators/lib/ProgramArgs.h"

namespace {

// Program name used in the messages from RefuseMemoryFile and RefuseHeldLink.
const char* const kProgram = "tavimo-modem-emulator";

// Printed by --help, followed by the modem fault syntax from ModemFaultSyntaxHelp.
const char* kUsage =
    "Usage: tavimo-modem-emulator [options]\n"
    "A Hayes modem on a pseudo-terminal until SIGINT or SIGTERM. A dial (ATDT)\n"
    "answers CONNECT after the connect delay and then passes every byte to the\n"
    "logger and back, until ATH, \"+++\" and ATH, or the program closing its port.\n"
    "\n"
    "  --link PATH          make PATH a symbolic link to the modem's pseudo-terminal\n"
    "                       (use it as TAVIMO_COMPORTS=COM10=PATH)\n"
    "  --logger PATH        the line a dial reaches, e.g. a tavimo-logger-emulator's\n"
    "                       --link; without it the modem runs a logger emulator itself\n"
    "  --analog N           that logger's analog channels, 1..8 (default 3)\n"
    "  --pulse N            its pulse channels, 0..2 (default 1)\n"
    "  --records N          its generated history records\n"
    "  --log-every S        it logs a record every S seconds (e.g. 0.05)\n"
    "  --wrap on|off        its settings' wrap flag (see tavimo-logger-emulator --help)\n"
    "  --stopped-clock PAGE:COUNT\n"
    "                       its history pages from PAGE on as a logger whose clock\n"
    "                       stopped stores them (see tavimo-logger-emulator --help)\n"
    "  --logger-fault LIST  its faults (see tavimo-logger-emulator --help)\n"
    "  --logger-memory FILE its memory image, loaded at start when it exists and\n"
    "                       saved at exit (as tavimo-logger-emulator --memory)\n"
    "  --connect-delay MS   from the dial to CONNECT (default 2000)\n"
    "  --guard MS           the escape guard time around \"+++\" (default 1000)\n"
    "  --rate N             the rate shown after CONNECT (default 9600)\n"
    "  --fault LIST         inject modem faults (may be repeated; see below)\n"
    "  --trace              the modem dialogue on stderr\n"
    "  --help               this text\n"
    "\n";

} // namespace

// Collects two option sets: one for the modem, and one for the logger that the modem runs itself
// when no --logger is given. After cross-checks, it starts that logger first so the modem can dial
// its line, then the modem. It waits for a signal and stops them in reverse order.
int main(int argc, char** argv) {
    emu::ModemOptions opt;
    emu::LoggerOptions logger;
    // True until --logger names an outside line. The logger options below are checked against this
    // flag after the loop, because --logger may come after them.
    bool ownLogger = true;
    // No number mode is passed here, unlike the logger program.
    emu::program::Args args(argc, argv, kProgram);
    while (args.Next()) {
        const std::string_view a = args.Word();
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            std::fputs(emu::ModemFaultSyntaxHelp().c_str(), stdout);
            return 0;
        } else if (a == "--link") {
            opt.linkPath = args.Value("--link");
        } else if (a == "--logger") {
            // Used as given for an outside line; with an own logger it is overwritten at start
            // with that logger's pseudo-terminal.
            opt.loggerPath = args.Value("--logger");
            ownLogger = false;
        } else if (a == "--analog") {
            // Logger options are only stored during parsing; whether they suit an outside logger
            // is decided after the loop.
            logger.analog = static_cast<int>(args.Number("--analog", 1, 8));
        } else if (a == "--pulse") {
            logger.pulse = static_cast<int>(args.Number("--pulse", 0, 2));
        } else if (a == "--records") {
            logger.records = args.Number("--records", 0, 1000000);
        } else if (a == "--log-every") {
            const std::string why = emu::program::ReadLogEvery(args.Value("--log-every"), logger);
            if (!why.empty()) args.Refuse("--log-every " + why);
        } else if (a == "--wrap") {
            const std::string why = emu::program::ReadWrap(args.Value("--wrap"), logger);
            if (!why.empty()) args.Refuse("--wrap " + why);
        } else if (a == "--stopped-clock") {
            const std::string why = emu::program::ReadStoppedClock(args.Value("--stopped-clock"), logger);
            if (!why.empty()) args.Refuse("--stopped-clock " + why);
        } else if (a == "--logger-fault") {
            std::string error;
            if (!emu::ParseFaults(args.Value("--logger-fault"), logger.faults, &error)) args.Refuse(error);
        } else if (a == "--logger-memory") {
            logger.memoryFile = args.Value("--logger-memory");
        } else if (a == "--connect-delay") {
            // From 0 to 600000 ms between the dial and CONNECT.
            opt.connectDelay = std::chrono::milliseconds(args.Number("--connect-delay", 0, 600000));
        } else if (a == "--guard") {
            // The guard must be at least 20 ms.
            opt.escapeGuard = std::chrono::milliseconds(args.Number("--guard", 20, 60000));
        } else if (a == "--rate") {
            // Only the rate shown after CONNECT.
            opt.lineRate = static_cast<int>(args.Number("--rate", 300, 4000000));
        } else if (a == "--fault") {
            std::string error;
            // Modem faults use their own parser and list, separate from --logger-fault, which
            // feeds the logger's faults.
            if (!emu::ParseModemFaults(args.Value("--fault"), opt.faults, &error)) args.Refuse(error);
        } else if (a == "--trace") {
            opt.trace = true;
        } else {
            args.Refuse("unknown option " + std::string(a) + " (see --help)");
        }
    }

    // These options shape the memory of a logger this program runs. An outside line's logger is
    // not configured from here, so they are refused with --logger.
    if (logger.stoppedClock && !ownLogger)
        args.Refuse("--stopped-clock is for the modem's own logger, not one given with --logger");
    // The message names --wrap when wrap is set, otherwise --log-every.
    if (!ownLogger && (logger.logEvery.count() > 0 || logger.wrap))
        args.Refuse(std::string(logger.wrap ? "--wrap" : "--log-every") +
                    " is for the modem's own logger, not one given with --logger");
    // Checked even with --logger, using the same rules as the logger program.
    if (const std::string why = emu::program::RecordsMisfit(logger); !why.empty()) args.Refuse("--records " + why);
    if (const std::string why = emu::program::StoppedClockMisfit(logger); !why.empty())
        args.Refuse("--stopped-clock " + why);
    // The memory file is refused for an outside logger before RefuseMemoryFile inspects the file.
    if (!logger.memoryFile.empty()) {
        if (!ownLogger) args.Refuse("--logger-memory is for the modem's own logger, not one given with --logger");
        emu::program::RefuseMemoryFile(kProgram, "--logger-memory", logger.memoryFile);
    }

    // Checked before any pseudo-terminal is created.
    emu::program::RefuseHeldLink(kProgram, opt.linkPath);

    // Signals are blocked before the logger and modem start their threads, as in the logger
    // program.
    emu::program::StopSignals signals;

    std::string error;
    // Holds the modem's own logger; it stays empty when --logger was given.
    std::unique_ptr<emu::LoggerEmulator> own;
    if (ownLogger) {
        // The logger starts before the modem because the modem needs its slave path as the line a
        // dial reaches.
        own = std::make_unique<emu::LoggerEmulator>(logger);
        if (!own->Start(&error)) {
            std::fprintf(stderr, "tavimo-modem-emulator: logger: %s\n", error.c_str());
            return 1;
        }
        // Dials now reach this logger's pseudo-terminal.
        opt.loggerPath = own->SlavePath();
    }
    emu::ModemEmulator modem(opt);
    // On failure the own logger is left to its destructor, since main returns at once.
    if (!modem.Start(&error)) {
        std::fprintf(stderr, "tavimo-modem-emulator: %s\n", error.c_str());
        return 1;
    }
    // The suffix marks a logger this program runs, as opposed to a line given with --logger.
    std::printf("tavimo-modem-emulator: %s, dials reach %s%s\n",
                emu::program::LineNames(modem.SlavePath(), opt.linkPath).c_str(), opt.loggerPath.c_str(),
                ownLogger ? " (its own logger emulator)" : "");
    std::fflush(stdout);

    signals.Wait();
    // The modem stops first, so no connection passes bytes to the logger while that logger is
    // stopping and saving.
    modem.Stop();
    // Only an own logger has memory to save; a failed save exits 1.
    if (own && !own->Stop(&error)) {
        std::fprintf(stderr, "tavimo-modem-emulator: logger memory not saved: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
