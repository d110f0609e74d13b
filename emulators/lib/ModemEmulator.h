#pragma once
// The modem emulator: a Hayes modem on a pseudo-terminal (HayesModem does
// the talking). The program opens the slave side as its serial port; a dial
// that connects opens the far end, a serial device or the pseudo-terminal of
// a logger emulator, and passes bytes both ways until the carrier drops:
// ATH, "+++" then ATH, the far end closing, a hang-up fault, or the program
// closing its port (as a dropped DTR would).
//
// The line runs on a background thread; every public member is
// thread-safe.
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "emulators/lib/LineIo.h"
#include "emulators/lib/ModemHayes.h"
#include "emulators/lib/Pty.h"

namespace emu {

struct ModemOptions {
    std::string linkPath;   // symbolic link to the slave side
    std::string loggerPath; // the far end a dial reaches ("" = nobody answers)
    std::chrono::milliseconds connectDelay{2000};
    std::chrono::milliseconds escapeGuard{1000};
    int lineRate = 9600;    // shown in CONNECT
    std::vector<ModemFault> faults;
    bool trace = false;     // the dialogue on stderr
};

class ModemEmulator {
public:
    explicit ModemEmulator(ModemOptions options = {});
    ~ModemEmulator();
    ModemEmulator(const ModemEmulator&) = delete;
    ModemEmulator& operator=(const ModemEmulator&) = delete;

    bool Start(std::string* error = nullptr);
    void Stop();
    bool Running() const;
    std::string SlavePath() const;

    bool AddFaults(std::string_view text, std::string* error = nullptr);
    void ClearFaults();
    std::vector<ModemFault> Faults() const;

    // ---- What happened ----
    std::vector<std::string> Commands() const; // command lines, as typed
    std::vector<std::string> Dialled() const;  // numbers dialled
    int Connections() const;                   // dials that connected
    bool Online() const;                       // passing data to the far end
    bool Connected() const;                    // carrier up (online or in command mode)

private:
    HayesModem::Settings Settings();
    void Run();
    void Carry(HayesModem::Output& out);
    void OpenFarEnd();
    void CloseFarEnd();
    void Trace(const char* dir, std::string_view bytes) const;

    mutable std::mutex mu_;
    ModemOptions opt_;
    HayesModem modem_;
    Pty pty_;
    int far_ = -1;            // the far end while the carrier is up
    std::string toHost_;      // waiting to be written to the program
    std::string toFar_;       // waiting to be written to the far end

    std::thread thread_;
    WakePipe wake_;
    std::atomic<bool> stop_{false};
    bool running_ = false;
};

} // namespace emu
