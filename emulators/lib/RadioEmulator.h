#pragma once
// The radio emulator: a server radio on a pseudo-terminal (RadioServer does
// the talking), with client radios behind it. The program opens the slave
// side as its serial port; each client radio is the line of a logger, a
// serial device or, usually, the pseudo-terminal of a logger emulator.
// RadioNetwork runs the loggers too.
//
// The line runs on a background thread; every public member is thread-safe.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "emulators/lib/LineIo.h"
#include "emulators/lib/LoggerEmulator.h"
#include "emulators/lib/PeerActivity.h"
#include "emulators/lib/Pty.h"
#include "emulators/lib/RadioServer.h"

namespace emu {

// A client radio and the logger line behind it.
struct RadioClientLink {
    RadioClientSettings radio;
    std::string path;
};

struct RadioOptions {
    std::string linkPath; // symbolic link to the slave side
    RadioServerSettings server;
    std::vector<RadioClientLink> clients;
    std::vector<RadioFault> faults;
    bool trace = false;   // the bytes each way on stderr
    // The program's line, paced at this rate in both directions (10 bits a
    // byte), as the logger emulator paces its own: the radio's replies and
    // the loggers' answers it relays; 0 = as fast as the pseudo-terminal.
    int baud = 0;
};

class RadioEmulator {
public:
    explicit RadioEmulator(RadioOptions options = {});
    ~RadioEmulator();
    RadioEmulator(const RadioEmulator&) = delete;
    RadioEmulator& operator=(const RadioEmulator&) = delete;

    // Creates the pseudo-terminal and opens every client's line.
    bool Start(std::string* error = nullptr);
    void Stop();
    bool Running() const;
    std::string SlavePath() const;

    // ---- Configuration, also while running ----
    bool AddFaults(std::string_view text, std::string* error = nullptr);
    void ClearFaults();
    std::vector<RadioFault> Faults() const; // with their progress
    void SetSignal(int client, int signal);
    void SetSystemId(uint8_t id);

    // ---- State and what happened (see RadioServer) ----
    bool CommandMode() const;
    uint8_t Channel() const;
    radio::Destination Destination() const;
    int Addressed() const;
    std::vector<std::string> Commands() const;
    std::vector<uint8_t> HostBytes() const;
    int Requests(int client) const;
    long BytesToClient(int client) const;
    long BytesFromClient(int client) const;
    void ResetCounters();

private:
    void Run();
    void Carry(RadioServer::Output& out, TimePoint now);
    // Hands the program's line what is due on it; false when the master
    // takes no more for now.
    bool SendToHost(TimePoint now);
    void Trace(const char* dir, std::span<const uint8_t> bytes) const;
    PeerActivity Activity() const;

    mutable std::mutex mu_;
    RadioOptions opt_;
    RadioServer server_;
    Pty pty_;
    std::vector<int> clientFds_;
    PacedLine hostLine_;
    std::vector<std::vector<uint8_t>> toClients_;
    // Bytes on each line since Start, for the list of running emulators.
    long fromHost_ = 0;
    std::vector<DrivenLine> clientLines_;
    int peerId_ = 0;

    std::thread thread_;
    WakePipe wake_;
    std::atomic<bool> stop_{false};
    bool running_ = false;
};

// A whole radio network for tests and the program: logger emulators behind
// client radios, and the server radio in front of them.
class RadioNetwork {
public:
    explicit RadioNetwork(RadioOptions radio = {});
    ~RadioNetwork();
    RadioNetwork(const RadioNetwork&) = delete;
    RadioNetwork& operator=(const RadioNetwork&) = delete;

    // Before Start: a logger emulator behind a client radio; returns its
    // client index (0-based; fault targets count from c1).
    int AddLogger(const RadioClientSettings& radio, LoggerOptions logger = {});
    // Before Start: a client radio with a line of its own (or none: an empty
    // path is a radio whose logger is switched off).
    int AddLine(const RadioClientSettings& radio, const std::string& path);

    bool Start(std::string* error = nullptr);
    // Stops the radio and every client's logger; false when a logger's
    // memory file could not be saved (error names each such client).
    bool Stop(std::string* error = nullptr);

    RadioEmulator& Radio() { return *radio_; }
    // The logger emulator of a client added by AddLogger.
    LoggerEmulator& Logger(int client);
    int Clients() const { return static_cast<int>(clients_.size()); }

private:
    struct Client {
        RadioClientSettings radio;
        std::unique_ptr<LoggerEmulator> logger;
        std::string path;
    };
    RadioOptions options_;
    std::vector<Client> clients_;
    std::unique_ptr<RadioEmulator> radio_;
};

} // namespace emu
