/*
 * Runs a HayesModem on a pseudo-terminal from one background thread. Start opens the pty, its
 * close notifications and a wake pipe, then starts Run. Run polls the wake pipe, the close
 * notifications, the master side and, while a connection is up, the far end. It feeds what it
 * reads into modem_ and moves modem_'s output through Carry into the toHost_ and toFar_ queues.
 * Run and the public accessors hold mu_ while they use modem_, pty_, far_ and the queues; Run lets
 * go of it only while it waits in poll.
 */
#include "emulators/lib/ModemEmulator.h"

#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace emu {

HayesModem::Settings ModemEmulator::Settings() {
    HayesModem::Settings s;
    s.connectDelay = opt_.connectDelay;
    s.escapeGuard = opt_.escapeGuard;
    s.lineRate = opt_.lineRate;
    // A dial is answered when the far end's line opens.
    s.answer = [this] {
        // Called from HayesModem::Poll when a dial's delay is over, inside Run with mu_ held:
        // CONNECT follows only when OpenFarEnd left a descriptor open, otherwise the dial ends NO
        // ANSWER.
        OpenFarEnd();
        return far_ >= 0;
    };
    return s;
}

ModemEmulator::ModemEmulator(ModemOptions options) : opt_(std::move(options)) {
    modem_.SetSettings(Settings());
    modem_.SetFaults(opt_.faults);
}

ModemEmulator::~ModemEmulator() { Stop(); }

bool ModemEmulator::Start(std::string* error) {
    std::lock_guard lock(mu_);
    // A second Start while running succeeds without opening anything again.
    if (running_) return true;
    if (!pty_.Open(opt_.linkPath, error)) return false;
    // Every close of the slave side is the program letting go of its port:
    // the modem hangs up on it, so it cannot do without the news.
    if (pty_.Closes() < 0 || !wake_.Open()) {
        if (error) *error = "cannot set up the modem line";
        pty_.Close();
        return false;
    }
    // Reset so that a Start after Stop runs a new thread instead of one that leaves at once.
    stop_ = false;
    running_ = true;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void ModemEmulator::Stop() {
    {
        std::lock_guard lock(mu_);
        if (!running_) return;
        // The wake makes a Run blocked in poll see stop_. mu_ is released before the join because
        // Run takes mu_ on every turn, so joining with it held would block both threads.
        stop_ = true;
        wake_.Wake();
    }
    if (thread_.joinable()) thread_.join();
    // The descriptors are closed only after the thread has ended, so none is closed while Run
    // still polls it.
    std::lock_guard lock(mu_);
    CloseFarEnd();
    wake_.Close();
    pty_.Close();
    running_ = false;
}

bool ModemEmulator::Running() const {
    std::lock_guard lock(mu_);
    return running_;
}

std::string ModemEmulator::SlavePath() const {
    std::lock_guard lock(mu_);
    return pty_.SlavePath();
}

bool ModemEmulator::AddFaults(std::string_view text, std::string* error) {
    std::vector<ModemFault> faults;
    if (!ParseModemFaults(text, faults, error)) return false;
    std::lock_guard lock(mu_);
    modem_.AddFaults(faults);
    return true;
}

void ModemEmulator::ClearFaults() {
    std::lock_guard lock(mu_);
    modem_.SetFaults({});
}

std::vector<ModemFault> ModemEmulator::Faults() const {
    std::lock_guard lock(mu_);
    return modem_.Faults();
}

std::vector<std::string> ModemEmulator::Commands() const {
    std::lock_guard lock(mu_);
    return modem_.Commands();
}

std::vector<std::string> ModemEmulator::Dialled() const {
    std::lock_guard lock(mu_);
    return modem_.Dialled();
}

int ModemEmulator::Connections() const {
    std::lock_guard lock(mu_);
    return modem_.Connections();
}

bool ModemEmulator::Online() const {
    std::lock_guard lock(mu_);
    return modem_.Online();
}

bool ModemEmulator::Connected() const {
    std::lock_guard lock(mu_);
    return modem_.Connected();
}

void ModemEmulator::Trace(const char* dir, std::string_view bytes) const {
    if (!opt_.trace || bytes.empty()) return;
    std::string shown;
    // CR and LF show as \r and \n, and other bytes outside printable ASCII as \x and two hex
    // digits, so the byte 0x1B shows as \x1B.
    for (unsigned char c : bytes) {
        if (c == '\r') shown += "\\r";
        else if (c == '\n') shown += "\\n";
        else if (c < 32 || c > 126) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            shown += hex;
        } else shown.push_back(static_cast<char>(c));
    }
    std::fprintf(stderr, "modem %s %s\n", dir, shown.c_str());
}

void ModemEmulator::OpenFarEnd() {
    CloseFarEnd();
    // With an empty loggerPath far_ stays -1, so the answer callback reports failure and every
    // dial ends NO ANSWER.
    if (opt_.loggerPath.empty()) return;
    far_ = OpenRawLine(opt_.loggerPath);
}

void ModemEmulator::CloseFarEnd() {
    if (far_ >= 0) ::close(far_);
    far_ = -1;
    // Clearing toFar_ keeps bytes queued for one connection from reaching the next.
    toFar_.clear();
}

void ModemEmulator::Carry(HayesModem::Output& out) {
    Trace("->", out.toHost);
    toHost_ += out.toHost;
    out.toHost.clear();
    // Bytes for the line are dropped while no far end is open; queued bytes are written at once,
    // and what is left waits for POLLOUT on a later turn.
    if (!out.toLine.empty() && far_ >= 0) {
        toFar_ += out.toLine;
        WriteSome(far_, toFar_);
    }
    out.toLine.clear();
    out.dialled = false;
    // The flag is consumed here, so one hang-up closes the far end once.
    if (out.hungUp) {
        out.hungUp = false;
        CloseFarEnd();
    }
}

void ModemEmulator::Run() {
    while (!stop_) {
        // The slots are fixed: 0 the wake pipe, 1 the close notifications, 2 the master, 3 the far
        // end only while one is open. POLLOUT is asked for only when a queue holds bytes, so poll
        // does not return at once on a writable side with nothing to write.
        pollfd fds[4];
        int nfds = 0;
        int timeout;
        int master, far;
        {
            std::lock_guard lock(mu_);
            master = pty_.Master();
            far = far_;
            fds[nfds++] = pollfd{wake_.ReadEnd(), POLLIN, 0};
            fds[nfds++] = pollfd{pty_.Closes(), POLLIN, 0};
            fds[nfds++] = pollfd{master, static_cast<short>(POLLIN | (toHost_.empty() ? 0 : POLLOUT)), 0};
            if (far >= 0) fds[nfds++] = pollfd{far, static_cast<short>(POLLIN | (toFar_.empty() ? 0 : POLLOUT)), 0};
            // The timeout follows the modem's earliest queued event, so a late OK, a CONNECT, an
            // escape check or a timed hang-up fires on time without any input. poll then runs
            // without mu_, so the accessors are not held up while it waits.
            timeout = PollTimeout(modem_.NextEvent());
        }
        ::poll(fds, static_cast<nfds_t>(nfds), timeout);
        if (stop_) break;

        std::lock_guard lock(mu_);
        if (fds[0].revents & POLLIN) wake_.Drain();
        const auto now = ModemClock::now();
        HayesModem::Output out;
        if (fds[1].revents & POLLIN) {
            // The program closed its port: the modem hangs up as on a dropped
            // DTR, before it reads what a program that opened the port again
            // has sent since.
            if (pty_.TakeCloses() && (modem_.Connected() || modem_.Dialling())) {
                modem_.LineLost(now, out);
                Carry(out);
                // Carry has just moved LineLost's NO CARRIER into toHost_; clearing the queue
                // drops it and anything else meant for the program that let go of the port, so a
                // program that opens it again does not read it.
                toHost_.clear();
            }
        }
        if (fds[2].revents & POLLIN) {
            std::string in;
            ReadSome(master, in);
            Trace("<-", in);
            modem_.FromHost(in, now, out);
            Carry(out);
        }
        // far == far_ skips this slot's result when the host input handled above has already
        // closed the far end or a new connect has replaced it, because revents belong to the
        // descriptor that was polled.
        if (far >= 0 && far == far_ && nfds > 3 && (fds[3].revents & (POLLIN | POLLHUP | POLLERR))) {
            std::string in;
            // A failed read, a hang-up or an error counts as the far end gone: the bytes read are
            // passed on first, then LineLost drops the carrier with NO CARRIER and Carry closes
            // the far end.
            bool alive = ReadSome(far_, in) && !(fds[3].revents & (POLLHUP | POLLERR));
            modem_.FromLine(in, now, out);
            if (!alive) modem_.LineLost(now, out);
            Carry(out);
        }
        // Delivers events that fell due while nothing was read, such as a delayed result or a
        // completed dial.
        modem_.Poll(now, out);
        Carry(out);
        WriteSome(master, toHost_);
        if (far_ >= 0) WriteSome(far_, toFar_);
    }
}

} // namespace emu
