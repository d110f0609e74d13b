/*
 * Joins one program's line, a pseudo-terminal paced at the configured baud rate, to the lines of
 * client loggers through a RadioServer, all driven by one thread. Start opens each client line,
 * the pty and the wake object, then starts Run. Each round, Run polls them all, feeds the
 * program's arrived bytes and each client's bytes to the server, and hands the server's output to
 * Carry, which routes it to the host's paced line or to per-client buffers. Every member the
 * thread shares is guarded by mu_, which Run drops only while it polls. RadioNetwork starts its
 * loggers first, so that their slave paths become the radio's client lines.
 */
#include "emulators/lib/RadioEmulator.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace emu {

namespace {

// Writes what the line takes now; a line that is gone loses the bytes.
// Returns how many went.
long Send(int fd, std::vector<uint8_t>& buf) {
    // went is counted before a failed write empties the buffer, so bytes lost on a dead line never
    // count as written.
    const size_t before = buf.size();
    const bool ok = WriteSome(fd, buf);
    const long went = static_cast<long>(before - buf.size());
    if (!ok) buf.clear();
    return went;
}

// The server gets the radio settings in client order, so server client i, clientFds_[i],
// toClients_[i] and clientLines_[i] all name the same client.
std::vector<RadioClientSettings> RadiosOf(const RadioOptions& opt) {
    std::vector<RadioClientSettings> radios;
    for (const auto& c : opt.clients) radios.push_back(c.radio);
    return radios;
}

} // namespace

RadioEmulator::RadioEmulator(RadioOptions options)
    : opt_(std::move(options)), server_(opt_.server, RadiosOf(opt_)) {
    server_.SetFaults(opt_.faults);
}

RadioEmulator::~RadioEmulator() { Stop(); }

// While running this returns true at once. Any failure closes every client descriptor opened so
// far and leaves the emulator not running.
bool RadioEmulator::Start(std::string* error) {
    std::lock_guard lock(mu_);
    if (running_) return true;
    clientFds_.assign(opt_.clients.size(), -1);
    toClients_.assign(opt_.clients.size(), {});
    for (size_t i = 0; i < opt_.clients.size(); ++i) {
        const auto& path = opt_.clients[i].path;
        // The descriptor stays -1: poll ignores a negative fd, and Carry drops that client's
        // output.
        if (path.empty()) continue; // a client radio whose logger is off
        clientFds_[i] = OpenRawLine(path);
        if (clientFds_[i] < 0) {
            if (error) *error = "cannot open the line of client " + std::to_string(i + 1) + " (" + path + "): " +
                                std::strerror(errno);
            for (int& fd : clientFds_)
                if (fd >= 0) ::close(fd);
            clientFds_.clear();
            return false;
        }
    }
    if (!pty_.Open(opt_.linkPath, error) || !wake_.Open()) {
        // wake_.Open reports no reason, and a failed pty_.Open may leave none either, so this
        // fills the message only when nothing else has.
        if (error && error->empty()) *error = "cannot set up the radio line";
        for (int& fd : clientFds_)
            if (fd >= 0) ::close(fd);
        clientFds_.clear();
        pty_.Close();
        return false;
    }
    // A fresh PacedLine, so a restart carries no bytes or line timing from the previous run.
    hostLine_ = PacedLine{};
    hostLine_.SetBaud(opt_.baud);
    fromHost_ = 0;
    clientLines_.assign(opt_.clients.size(), {});
    for (size_t i = 0; i < opt_.clients.size(); ++i) clientLines_[i].path = RealPath(opt_.clients[i].path);
    stop_ = false;
    running_ = true;
    thread_ = std::thread([this] { Run(); });
    // The peer is listed only after the thread runs; its callback takes mu_, like every accessor.
    peerId_ = ListPeer(pty_.SlavePath(), [this] { return Activity(); });
    return true;
}

PeerActivity RadioEmulator::Activity() const {
    std::lock_guard lock(mu_);
    PeerActivity a;
    a.path = pty_.SlavePath();
    a.taken = fromHost_;
    // Bytes on the program's line at its rate, either way, are work.
    const auto queued = hostLine_.NextQueued();
    // A queued reply counts as work only once its not-before time has passed. A reply queued for
    // 10 ms from now is not work yet; one already due but not written is.
    a.working = server_.Holding() || hostLine_.InputPending() || (queued && *queued <= SteadyClock::now());
    for (size_t i = 0; i < clientFds_.size(); ++i) {
        if (clientFds_[i] < 0) continue;
        a.working = a.working || !toClients_[i].empty();
        a.lines.push_back(clientLines_[i]);
    }
    return a;
}

// Unlisting happens outside mu_. The join must also be outside it, because Run takes mu_ each
// round. Descriptors close only after the join, so Run never polls a closed one.
void RadioEmulator::Stop() {
    if (peerId_) UnlistPeer(peerId_);
    peerId_ = 0;
    {
        std::lock_guard lock(mu_);
        if (!running_) return;
        stop_ = true;
        wake_.Wake();
    }
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mu_);
    for (int& fd : clientFds_)
        if (fd >= 0) ::close(fd);
    clientFds_.clear();
    wake_.Close();
    pty_.Close();
    running_ = false;
}

bool RadioEmulator::Running() const {
    std::lock_guard lock(mu_);
    return running_;
}

std::string RadioEmulator::SlavePath() const {
    std::lock_guard lock(mu_);
    return pty_.SlavePath();
}

bool RadioEmulator::AddFaults(std::string_view text, std::string* error) {
    std::vector<RadioFault> faults;
    if (!ParseRadioFaults(text, faults, error)) return false;
    std::lock_guard lock(mu_);
    server_.AddFaults(faults);
    return true;
}

void RadioEmulator::ClearFaults() {
    std::lock_guard lock(mu_);
    server_.SetFaults({});
}

std::vector<RadioFault> RadioEmulator::Faults() const {
    std::lock_guard lock(mu_);
    return server_.Faults();
}

void RadioEmulator::SetSignal(int client, int signal) {
    std::lock_guard lock(mu_);
    server_.SetSignal(client, signal);
}

void RadioEmulator::SetSystemId(uint8_t id) {
    std::lock_guard lock(mu_);
    server_.SetSystemId(id);
}

bool RadioEmulator::CommandMode() const {
    std::lock_guard lock(mu_);
    return server_.CommandMode();
}

uint8_t RadioEmulator::Channel() const {
    std::lock_guard lock(mu_);
    return server_.Channel();
}

radio::Destination RadioEmulator::Destination() const {
    std::lock_guard lock(mu_);
    return server_.Destination();
}

int RadioEmulator::Addressed() const {
    std::lock_guard lock(mu_);
    return server_.Addressed();
}

std::vector<std::string> RadioEmulator::Commands() const {
    std::lock_guard lock(mu_);
    return server_.Commands();
}

std::vector<uint8_t> RadioEmulator::HostBytes() const {
    std::lock_guard lock(mu_);
    return server_.HostBytes();
}

int RadioEmulator::Requests(int client) const {
    std::lock_guard lock(mu_);
    return server_.Requests(client);
}

long RadioEmulator::BytesToClient(int client) const {
    std::lock_guard lock(mu_);
    return server_.BytesToClient(client);
}

long RadioEmulator::BytesFromClient(int client) const {
    std::lock_guard lock(mu_);
    return server_.BytesFromClient(client);
}

void RadioEmulator::ResetCounters() {
    std::lock_guard lock(mu_);
    server_.ResetCounters();
}

void RadioEmulator::Trace(const char* dir, std::span<const uint8_t> bytes) const {
    if (!opt_.trace || bytes.empty()) return;
    std::string shown;
    for (uint8_t c : bytes) {
        char hex[4];
        // Each byte shows as a space and two hex digits; hex[4] holds those three characters and
        // the terminating zero. Bytes 0x02 0x41 going to the host print "radio ->host 02 41".
        std::snprintf(hex, sizeof hex, " %02X", c);
        shown += hex;
    }
    std::fprintf(stderr, "radio %s%s\n", dir, shown.c_str());
}

// Host output is queued with now as its not-before time and paced by hostLine_. Client output is
// appended to that client's buffer and written at once; what is left over is retried at the end of
// each round. Each part of out is cleared after it is handled, so Run can reuse one Output across
// several server calls.
void RadioEmulator::Carry(RadioServer::Output& out, TimePoint now) {
    Trace("->host", out.toHost);
    hostLine_.Queue(out.toHost, now);
    out.toHost.clear();
    for (size_t i = 0; i < out.toClients.size() && i < toClients_.size(); ++i) {
        if (out.toClients[i].empty()) continue;
        Trace(("->c" + std::to_string(i + 1)).c_str(), out.toClients[i]);
        if (clientFds_[i] >= 0) {
            toClients_[i].insert(toClients_[i].end(), out.toClients[i].begin(), out.toClients[i].end());
            clientLines_[i].written += Send(clientFds_[i], toClients_[i]);
        }
        out.toClients[i].clear();
    }
}

// A short write puts the unwritten rest back at the front, due now, and returns false so Run waits
// for POLLOUT. A hard error counts everything as written, so those bytes are dropped rather than
// retried.
bool RadioEmulator::SendToHost(TimePoint now) {
    auto due = hostLine_.TakeDue(now);
    if (due.empty()) return true;
    const ssize_t n = ::write(pty_.Master(), due.data(), due.size());
    size_t written = n > 0 ? static_cast<size_t>(n) : 0;
    if (n < 0 && errno != EAGAIN && errno != EINTR) written = due.size(); // the line is gone: lost
    if (written == due.size()) return true;
    hostLine_.PutBack(std::span<const uint8_t>(due).subspan(written), now);
    return false;
}

void RadioEmulator::Run() {
    PreciseTimers();
    std::vector<pollfd> fds;
    // Kept across rounds: it decides whether the next poll asks for POLLOUT and how NextWake picks
    // the wake time.
    bool blocked = false; // the program's line took no more output
    while (!stop_) {
        std::optional<TimePoint> next;
        {
            std::lock_guard lock(mu_);
            fds.clear();
            // The order is fixed: 0 is wake, 1 is the master, 2 is the close watch (-1 when closes
            // are not watched, which poll ignores), and 3+i is client i. The code after the poll
            // reads revents by these indexes.
            fds.push_back(pollfd{wake_.ReadEnd(), POLLIN, 0});
            // POLLOUT is asked for only while blocked; otherwise a writable master would end every
            // poll at once.
            fds.push_back(pollfd{pty_.Master(), static_cast<short>(POLLIN | (blocked ? POLLOUT : 0)), 0});
            fds.push_back(pollfd{pty_.Closes(), POLLIN, 0});
            for (size_t i = 0; i < clientFds_.size(); ++i)
                fds.push_back(pollfd{clientFds_[i],
                                     static_cast<short>(POLLIN | (toClients_[i].empty() ? 0 : POLLOUT)), 0});
            next = server_.NextEvent();
            // The thread wakes at the earlier of the server's next event and the host line's next
            // wake.
            if (auto line = hostLine_.NextWake(SteadyClock::now(), blocked)) next = next ? std::min(*next, *line) : *line;
        }
        PollLines(fds, next);
        if (stop_) break;

        std::lock_guard lock(mu_);
        if (fds[0].revents & POLLIN) wake_.Drain();
        if (fds[2].revents & POLLIN) pty_.TakeCloses();
        const auto now = SteadyClock::now();
        RadioServer::Output out;
        if (fds[1].revents & POLLIN) {
            std::vector<uint8_t> in;
            ReadSome(pty_.Master(), in);
            fromHost_ += static_cast<long>(in.size());
            // Read bytes are stamped with their line arrival time and reach the server only once
            // that time has come.
            hostLine_.Received(in, now);
        }
        // The program's bytes reach the radio as the line delivers them.
        const auto arrived = hostLine_.TakeArrived(now);
        if (!arrived.empty()) {
            Trace("<-host", arrived);
            server_.FromHost(arrived, now, out);
            Carry(out, now);
        }
        for (size_t i = 0; i < clientFds_.size(); ++i) {
            const auto& p = fds[3 + i];
            if (p.fd < 0) continue;
            if (p.revents & POLLIN) {
                std::vector<uint8_t> in;
                ReadSome(p.fd, in);
                clientLines_[i].read += static_cast<long>(in.size());
                Trace(("<-c" + std::to_string(i + 1)).c_str(), in);
                server_.FromClient(static_cast<int>(i), in, now, out);
                Carry(out, now);
            }
            // Once the descriptor is -1, later polls skip this client. Its buffer is cleared, so
            // the Send at the end of the round has nothing to write.
            if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
                // The logger's line is gone: its radio is silent from now on.
                ::close(clientFds_[i]);
                clientFds_[i] = -1;
                toClients_[i].clear();
            }
        }
        // Poll lets the server act on time alone, for example on events scheduled by an earlier
        // call.
        server_.Poll(now, out);
        Carry(out, now);
        blocked = !SendToHost(now);
        for (size_t i = 0; i < clientFds_.size(); ++i) clientLines_[i].written += Send(clientFds_[i], toClients_[i]);
    }
}

// ---- The whole network ----

RadioNetwork::RadioNetwork(RadioOptions radio) : options_(std::move(radio)) {}

RadioNetwork::~RadioNetwork() { Stop(); }

int RadioNetwork::AddLogger(const RadioClientSettings& radio, LoggerOptions logger) {
    // The returned index is the client's place; errors name it one-based, so index 0 is "c1".
    clients_.push_back(Client{radio, std::make_unique<LoggerEmulator>(std::move(logger)), {}});
    return static_cast<int>(clients_.size()) - 1;
}

int RadioNetwork::AddLine(const RadioClientSettings& radio, const std::string& path) {
    clients_.push_back(Client{radio, nullptr, path});
    return static_cast<int>(clients_.size()) - 1;
}

// Loggers start in order, each before the radio, because the radio's client path is the logger's
// slave path. If one fails, the loggers started before it stay running until Stop.
bool RadioNetwork::Start(std::string* error) {
    if (radio_ && radio_->Running()) return true;
    RadioOptions opt = options_;
    opt.clients.clear();
    for (auto& c : clients_) {
        std::string path = c.path;
        if (c.logger) {
            if (!c.logger->Start(error)) return false;
            path = c.logger->SlavePath();
        }
        opt.clients.push_back(RadioClientLink{c.radio, path});
    }
    radio_ = std::make_unique<RadioEmulator>(std::move(opt));
    return radio_->Start(error);
}

bool RadioNetwork::Stop(std::string* error) {
    // The radio stops first, which closes its client lines, and only then each logger. Failures
    // are gathered as "c1: WHY; c3: WHY".
    if (radio_) radio_->Stop();
    bool saved = true;
    std::string failures;
    for (size_t i = 0; i < clients_.size(); ++i) {
        std::string why;
        if (!clients_[i].logger || clients_[i].logger->Stop(&why)) continue;
        saved = false;
        failures += (failures.empty() ? "c" : "; c") + std::to_string(i + 1) + ": " + why;
    }
    if (!saved && error) *error = failures;
    return saved;
}

// at() throws std::out_of_range for an index outside the clients added.
LoggerEmulator& RadioNetwork::Logger(int client) { return *clients_.at(static_cast<size_t>(client)).logger; }

} // namespace emu
