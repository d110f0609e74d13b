#pragma once
// The server radio's behaviour, without any line: what it does with the
// bytes the program sends and the bytes its client radios send. The radio
// emulator (RadioEmulator.h) carries the bytes; tests may drive this class
// directly with a clock of their own.
//
// Data mode: every byte goes on the air to the client radio whose channel
// and address equal the radio's channel and destination (to nobody when no
// client has them), and that client's answers come back; the escape text
// "AT+++" CR enters command mode. Bytes that could begin the escape text are
// held back for a moment (escapeHold) until the next byte shows what they
// are.
// Command mode: the radio answers its own commands, each after the prefix
// byte 0xCC, and passes nothing on the air.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "logger/RadioProtocol.h"
#include "emulators/lib/Pty.h"
#include "emulators/lib/RadioFaults.h"

namespace emu {

// One client radio on the air.
struct RadioClientSettings {
    uint8_t channel = 0x10;
    radio::Destination address{};
    int signal = 200; // raw strength (0..255) its packets arrive with
};

struct RadioServerSettings {
    uint8_t systemId = 0x2A;
    uint8_t channel = 0x10;          // at power-on
    radio::Destination destination{}; // at power-on
    bool commandMode = false;        // at power-on
    std::chrono::milliseconds escapeHold{20};
    // A command whose bytes stop coming for this long is dropped.
    std::chrono::milliseconds commandGap{500};
};

class RadioServer {
public:
    struct Output {
        std::vector<uint8_t> toHost;
        // Bytes for each client, by client index (0-based).
        std::vector<std::vector<uint8_t>> toClients;
        void ToClient(int index, uint8_t b);
    };

    explicit RadioServer(RadioServerSettings settings = {}, std::vector<RadioClientSettings> clients = {});

    void SetClients(std::vector<RadioClientSettings> clients);
    const std::vector<RadioClientSettings>& Clients() const { return clients_; }
    void SetSignal(int index, int signal);
    void SetSystemId(uint8_t id) { settings_.systemId = id; }

    void AddFaults(const std::vector<RadioFault>& faults);
    void SetFaults(std::vector<RadioFault> faults) { faults_ = std::move(faults); }
    const std::vector<RadioFault>& Faults() const { return faults_; }

    // Bytes from the program's serial line, and from client radio `index`.
    void FromHost(std::span<const uint8_t> bytes, TimePoint now, Output& out);
    void FromClient(int index, std::span<const uint8_t> bytes, TimePoint now, Output& out);
    // Timers: held escape bytes, unfinished commands.
    void Poll(TimePoint now, Output& out);
    std::optional<TimePoint> NextEvent() const;
    // Bytes held back while they could begin the escape text.
    bool Holding() const { return !held_.empty(); }

    // ---- State ----
    bool CommandMode() const { return commandMode_; }
    uint8_t Channel() const { return channel_; }
    radio::Destination Destination() const { return destination_; }
    // The client radio that data mode reaches now, or -1.
    int Addressed() const;

    // ---- What happened ----
    // The radio commands received, in order: "escape", "exit", "channel 1A",
    // "dest 2F31C7", "signal", "config 76 01"; "unknown 5E" for an unknown
    // command byte, "incomplete" for a command whose bytes stopped coming.
    const std::vector<std::string>& Commands() const { return commands_; }
    // Every byte received from the program (the most recent 1 MiB).
    const std::vector<uint8_t>& HostBytes() const { return hostBytes_; }
    // Request frames passed on the air to each client, and bytes each way.
    int Requests(int index) const;
    long BytesToClient(int index) const;
    long BytesFromClient(int index) const;
    void ResetCounters();

private:
    struct Air {
        int client = -1;                   // where the current request goes
        bool silent = false;               // the request is lost on the air
        std::optional<long> answerLeft;    // a dropping link: answer bytes still passed
    };
    struct ClientCounters {
        int requests = 0;
        long toClient = 0;
        long fromClient = 0;
    };

    void DataByte(uint8_t b, TimePoint now, Output& out);
    void CommandByte(uint8_t b, TimePoint now, Output& out);
    void ToAir(uint8_t b, Output& out);
    // Holds b when it continues the escape text (in either mode); the text's
    // last byte goes to Escape. False when b does not continue it.
    bool HoldEscape(uint8_t b, TimePoint now, Output& out);
    void FlushHeld(Output& out);
    void RunCommand(Output& out);
    void Escape(Output& out);
    // The command fault that hits this event, if any (every matching fault
    // counts the event).
    std::optional<RadioFaultKind> CommandFault(int target);
    void Reply(Output& out, std::vector<uint8_t> reply, std::optional<RadioFaultKind> fault);

    RadioServerSettings settings_;
    std::vector<RadioClientSettings> clients_;
    std::vector<RadioFault> faults_;

    bool commandMode_ = false;
    uint8_t channel_ = 0;
    radio::Destination destination_{};
    int lastSignal_ = 0;

    std::vector<uint8_t> held_;  // a beginning of the escape text
    TimePoint heldSince_{};
    std::vector<uint8_t> cmd_;   // a command being received
    TimePoint cmdSince_{};
    Air air_;

    std::vector<std::string> commands_;
    std::vector<uint8_t> hostBytes_;
    std::vector<ClientCounters> counters_;
};

} // namespace emu
