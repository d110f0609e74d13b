// tavimo-logger-emulator: a data logger on a pseudo-terminal, for the
// programs to talk to on a machine without one.
#include <cstdio>
#include <string>
#include <string_view>

#include "emulators/lib/LoggerEmulator.h"
#include "emulators/lib/LoggerMemory.h"
#include "emulators/lib/ProgramArgs.h"

namespace {

// Program name given to Args, RefuseMemoryFile and RefuseHeldLink, which use it in the messages
// they print when they refuse an argument.
const char* const kProgram = "tavimo-logger-emulator";

// Printed by --help, followed by the fault syntax text from FaultSyntaxHelp. The capacity table
// follows from 4088 pages of 240 / (4 + 2 x channels) records: 3 analog and 1 pulse make 4
// channels, so 240 / 12 = 20 records a page and 4088 x 20 = 81760.
const char* kUsage =
    "Usage: tavimo-logger-emulator [options]\n"
    "Answers the logger protocol on a pseudo-terminal until SIGINT or SIGTERM.\n"
    "\n"
    "  --link PATH        make PATH a symbolic link to the pseudo-terminal\n"
    "                     (use it as TAVIMO_COMPORTS=COM9=PATH)\n"
    "  --analog N         analog channels, 1..8 (default 3)\n"
    "  --pulse N          pulse channels, 0..2 (default 1)\n"
    "  --relay            a relay logger (device type 220)\n"
    "  --device-type T    device type reported otherwise, 0..255 (default 1)\n"
    "  --firmware V       firmware version, 0..255 (default 23)\n"
    "  --no-sod           report no sample-on-demand support\n"
    "  --records N        store N generated history records from page 8 on; at\n"
    "                     most what the memory holds (below), more only with\n"
    "                     --wrap on: the memory then holds the newest of N records\n"
    "                     logged by a logger that wraps\n"
    "  --interval S       seconds between generated records (default 900)\n"
    "  --log-every S      log a record every S seconds (a fraction allowed, e.g.\n"
    "                     0.05) while the emulator runs and its status word says it\n"
    "                     logs (bit 7): the clock's time and generated readings,\n"
    "                     after the newest record\n"
    "  --wrap on|off      set the settings' wrap flag \"Wrap records at end of\n"
    "                     storage\" (settings byte 39 bit 0, logger address 47) at\n"
    "                     start (default: as the memory holds it; an erased memory\n"
    "                     and the programs' default settings have it on)\n"
    "  --stopped-clock PAGE:COUNT\n"
    "                     COUNT history pages from PAGE on (0: the first) as a\n"
    "                     logger whose clock stopped stores them: every record\n"
    "                     carries one time and the same readings, so the pages\n"
    "                     are equal byte for byte; the records after them go on\n"
    "                     from that time. The pages must be full of records\n"
    "  --baud B           pace both directions at B baud, 10 bits a byte\n"
    "                     (default: as fast as the pseudo-terminal)\n"
    "  --memory FILE      memory image (.bin, 4096 pages x 264 bytes): loaded at\n"
    "                     start when it exists (it must then be such an image),\n"
    "                     saved at exit; refused when it could not be saved or\n"
    "                     another emulator keeps its memory there\n"
    "  --flash-delay MS   milliseconds before flash initialisation reports done\n"
    "                     (default 3000)\n"
    "  --turnaround MS    milliseconds the logger takes to take up a request, from\n"
    "                     its arrival or the end of the answer before (default 0)\n"
    "  --status WORD      logging status word, decimal or 0x hex (default 0x0080)\n"
    "  --clock12          the clock runs in 12-hour mode until it is set\n"
    "  --fault LIST       inject faults (may be repeated; see below)\n"
    "  --trace            requests and replies on stderr\n"
    "  --help             this text\n"
    "\n"
    "The memory holds 4088 history pages of 240 / (4 + 2 x channels) records:\n"
    "163520 records at 1 channel, 122640 at 2, 98112 at 3, 81760 at 4 (the\n"
    "default 3 analog and 1 pulse), 69496 at 5, 61320 at 6, 53144 at 7, 49056 at\n"
    "8, 40880 at 9 or 10.\n"
    "When it is full, a logger with the wrap flag off logs no more: the status\n"
    "count (0C) stays at that capacity. With the flag on, the moment the newest\n"
    "page fills the memory the logger erases its oldest page whole and writes on\n"
    "into it, so one page always stands erased between the newest record and the\n"
    "oldest (a memory file keeps where the history begins that way). Then the\n"
    "history page request's first page (0D with x = 0) is the oldest page the\n"
    "memory still holds, the next pages follow in the order they were written,\n"
    "round the end of the memory, and the newest page, not full, ends them; the\n"
    "status count is the records the memory holds now, not all ever logged:\n"
    "4087 full pages and what the newest page holds (81740 to 81759 at 4\n"
    "channels). A page request's pointer stays on its page: when the logger\n"
    "erases that page to write on, the page answers with the new records it holds.\n"
    "The programs read a memory that has not wrapped by address (08), after one\n"
    "0D request for the first page to check page 8 against: faults on 0D beyond\n"
    "that first request reach a download only from a memory that has wrapped,\n"
    "or once 08 is refused (badack@08*).\n"
    "\n";

} // namespace

// Reads every option into one LoggerOptions, checks the options that depend on each other, then
// starts the emulator. It blocks until SIGINT or SIGTERM and stops the emulator, which saves the
// memory file. The exit code is 0, or 1 when the start or the final save fails.
int main(int argc, char** argv) {
    emu::LoggerOptions opt;
    // The 3000 ms default from the usage text is set before parsing, so a later --flash-delay
    // replaces it.
    opt.flashInitDelay = std::chrono::milliseconds(3000);
    // DecimalOrHex lets every numeric option take 0x hex as well as decimal, so --status 0x0080
    // and --status 128 give the same word.
    emu::program::Args args(argc, argv, kProgram, emu::program::Args::Numbers::DecimalOrHex);
    while (args.Next()) {
        const std::string_view a = args.Word();
        // Help prints and returns at once, before the cross-option checks below, so options after
        // it are neither read nor checked.
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            std::fputs(emu::FaultSyntaxHelp().c_str(), stdout);
            return 0;
        } else if (a == "--link") {
            opt.linkPath = args.Value("--link");
        } else if (a == "--analog") {
            // The bounds passed here are the channel ranges in the usage text; a value outside
            // them is refused.
            opt.analog = static_cast<int>(args.Number("--analog", 1, 8));
        } else if (a == "--pulse") {
            opt.pulse = static_cast<int>(args.Number("--pulse", 0, 2));
        } else if (a == "--relay") {
            opt.relay = true;
        } else if (a == "--device-type") {
            opt.deviceType = static_cast<int>(args.Number("--device-type", 0, 255));
        } else if (a == "--firmware") {
            opt.firmware = static_cast<int>(args.Number("--firmware", 0, 255));
        } else if (a == "--no-sod") {
            opt.sampleOnDemand = false;
        } else if (a == "--records") {
            // Only a syntax bound. Whether N records fit depends on the channel counts and the
            // wrap flag, which may come later on the command line, so RecordsMisfit checks that
            // after the loop.
            opt.records = args.Number("--records", 0, 1000000);
        } else if (a == "--stopped-clock") {
            // The Read helpers return an empty string on success, or a reason that is refused with
            // the option name in front.
            const std::string why = emu::program::ReadStoppedClock(args.Value("--stopped-clock"), opt);
            if (!why.empty()) args.Refuse("--stopped-clock " + why);
        } else if (a == "--log-every") {
            const std::string why = emu::program::ReadLogEvery(args.Value("--log-every"), opt);
            if (!why.empty()) args.Refuse("--log-every " + why);
        } else if (a == "--wrap") {
            const std::string why = emu::program::ReadWrap(args.Value("--wrap"), opt);
            if (!why.empty()) args.Refuse("--wrap " + why);
        } else if (a == "--interval") {
            // 1 to 86400 seconds, from one second to one day between generated records.
            opt.historyInterval = static_cast<int>(args.Number("--interval", 1, 86400));
        } else if (a == "--baud") {
            // Zero is inside the accepted range; the usage text gives no baud as running as fast
            // as the pseudo-terminal.
            opt.baud = static_cast<int>(args.Number("--baud", 0, 4000000));
        } else if (a == "--memory") {
            opt.memoryFile = args.Value("--memory");
        } else if (a == "--flash-delay") {
            // Up to 600000 ms, that is ten minutes.
            opt.flashInitDelay = std::chrono::milliseconds(args.Number("--flash-delay", 0, 600000));
        } else if (a == "--turnaround") {
            opt.turnaround = std::chrono::milliseconds(args.Number("--turnaround", 0, 60000));
        } else if (a == "--status") {
            // The bound 0xFFFF is the largest uint16_t, so the cast drops no bits.
            opt.statusWord = static_cast<uint16_t>(args.Number("--status", 0, 0xFFFF));
        } else if (a == "--clock12") {
            opt.clock12Hour = true;
        } else if (a == "--fault") {
            // The usage text allows --fault more than once; every occurrence is parsed into the
            // same opt.faults, and a parse failure is refused with the parser's own message.
            std::string error;
            if (!emu::ParseFaults(args.Value("--fault"), opt.faults, &error)) args.Refuse(error);
        } else if (a == "--trace") {
            opt.trace = true;
        } else {
            // Anything not matched above, including a misspelt option, is refused with a pointer
            // to --help.
            args.Refuse("unknown option " + std::string(a) + " (see --help)");
        }
    }

    // Run only after the loop because the fit depends on analog, pulse and wrap together. For
    // example, 100000 records at the default 4 channels exceed the 81760 the memory holds, so
    // RecordsMisfit gives a reason unless wrap allows it.
    if (const std::string why = emu::program::RecordsMisfit(opt); !why.empty()) args.Refuse("--records " + why);
    // Also checked after the loop, since the stopped-clock pages must be full of records, and that
    // depends on --records and the channel counts.
    if (const std::string why = emu::program::StoppedClockMisfit(opt); !why.empty())
        args.Refuse("--stopped-clock " + why);

    // A memory file that is there must be a logger image, one that cannot
    // be saved at exit or that another emulator keeps its memory in is
    // refused like any other bad argument, before it is opened for real.
    if (!opt.memoryFile.empty()) emu::program::RefuseMemoryFile(kProgram, "--memory", opt.memoryFile);

    // The link path is checked, like the memory file, before signals are blocked and before the
    // emulator creates its pseudo-terminal.
    emu::program::RefuseHeldLink(kProgram, opt.linkPath);

    // Signals are taken on this thread only: block them before the line
    // thread starts, so it inherits the mask.
    emu::program::StopSignals signals;

    // Built only from the finished, checked options; nothing in opt changes after this.
    emu::LoggerEmulator logger(opt);
    std::string error;
    // A failed start reports the reason on stderr and exits 1 without waiting for a signal.
    if (!logger.Start(&error)) {
        std::fprintf(stderr, "tavimo-logger-emulator: %s\n", error.c_str());
        return 1;
    }
    // Printed after Start, so the line names and record count are those of the running emulator.
    // %ld is used for the value RecordCount returns.
    std::printf("tavimo-logger-emulator: %s, %d analog, %d pulse channels, %ld records\n",
                emu::program::LineNames(logger.SlavePath(), opt.linkPath).c_str(), opt.analog, opt.pulse,
                logger.RecordCount());
    // Stdout to a pipe is fully buffered, and the program now blocks in Wait, so without the flush
    // a parent reading this line would not see it until exit.
    std::fflush(stdout);

    // Blocks until SIGINT or SIGTERM arrives.
    signals.Wait();
    // Stopping saves the memory image when --memory was given; a failed save exits 1 so the caller
    // learns the memory was lost.
    if (!logger.Stop(&error)) {
        std::fprintf(stderr, "tavimo-logger-emulator: memory not saved: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
