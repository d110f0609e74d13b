#pragma once
// Comm: the link between the PC and one data logger: the serial port, the
// tick waits, the wire frame and the two memory commands.
//
// Every procedure returns success and shows no message; the windows report
// failures.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/SerialPort.h"

// Count-down in ticks of 100 ms, set by the waits and decremented by the main
// window's refresh timer while it is above 0.
extern int gTickCount;
// Reply time-out in ticks: 10 on a direct cable, gModemTimeout over a modem.
extern int gCommTimeout;
// Reply time-out of modem links, from the command line (-w).
extern int gModemTimeout;
// False with the -d switch: handlers let errors through instead of ending.
extern bool gErrorTrapping;

// The one serial port of the program and what it was opened with.
struct CommControl {
    platform::SerialPort port;
    int commPort = 0;          // n of COMn
    std::string settings;      // settings text, e.g. "9600,N,8,1"
    platform::PortError lastError = platform::PortError::None;
};
CommControl& MSComm1();

void ClosePort();

// ---- Replaceable per build (chosen at link time) ----
// Opens COMn with a settings text, or keeps an equal open port.
bool OpenPort(int port, const std::string& settings);
// Waits, keeping the event queue running, until count bytes are waiting or
// ticks ticks have passed; count = 0 makes it a plain delay.
void WaitForInput(int ticks, int count);
// Frames and sends the payload and waits for the acknowledgement; resends up
// to retries more times.
bool SendFrame(const std::vector<uint8_t>& payload, int retries);
// Receives one reply frame whose payload must fill the array exactly.
bool ReceiveFrame(std::vector<uint8_t>& payload);
// ----

// One unframed byte within ticks ticks, or -1.
int ReadByte(int ticks);
// CRC-16/ARC of buffer[first..last]; 0 when first > last.
long Crc16(const std::vector<uint8_t>& buffer, int first, int last);
// Command 08: reads count bytes at address into buffer[offset..]. The buffer
// is resized to offset + count before the exchange.
bool ReadMemory(std::vector<uint8_t>& buffer, int offset, int count, long address);
// One exchange of command 08: the request sent with SendFrame(request,
// retries), its reply received and its address echo checked; then data
// holds the count bytes read. ReadMemory makes two attempts of it.
// acknowledged: whether the request was acknowledged.
bool ReadMemoryExchange(std::vector<uint8_t>& data, int count, long address, int retries,
                        bool* acknowledged = nullptr);
// Command 07: writes buffer[offset..offset+count-1] at address.
bool WriteMemory(const std::vector<uint8_t>& buffer, int offset, int count, long address);

// ---- Shared by the builds' versions of the port, the waits and the frame exchange ----
// Opens COMn with a settings text, or keeps an equal open port (its input
// discarded). A port that will not open is reported on standard error with
// its device and reason, and its error kept in MSComm1().lastError. An open
// port gets DTR on, and RTS too with setRts.
bool OpenPortBody(int port, const std::string& settings, bool setRts);
// What a build's waits do beyond the tick count-down: the multi-logger
// program re-arms its idle count-down at every wait and ends a wait for
// bytes at once while it closes.
struct LinkWaitRules {
    void (*onWait)() = nullptr;
    bool (*stopped)() = nullptr;
};
// Waits, keeping the event queue running, until count bytes are waiting or
// ticks ticks have passed (count = 0: a plain delay). With untilQuiet the
// count-down starts again whenever more bytes have come, so the wait gives
// up only when the line has been quiet for ticks ticks, as a wait of ticks
// ticks for each byte would; yet it wakes once for all count bytes, not
// once a byte.
void LinkWait(const LinkWaitRules& rules, int ticks, int count, bool untilQuiet = false);
// Frames and sends the payload and waits gCommTimeout ticks for the
// acknowledgement; resends up to retries more times. Stale input goes before
// every send: when bytes are waiting, the input is discarded and 2 ticks
// pass, and when bytes are waiting again, they are read and dropped and 4
// ticks pass. False at once when the payload cannot be framed or the port is
// closed. What a build does before a send stays in its own SendFrame.
bool SendFrameBody(const LinkWaitRules& rules, const std::vector<uint8_t>& payload, int retries);
// Receives one reply frame whose payload must fill the array exactly: the
// first 4 bytes within gCommTimeout + 3 ticks, then the rest, each byte
// within gCommTimeout ticks of the one before. False on any fault, after
// two more ticks' wait and with the input discarded. What a build does
// before a receive stays in its own ReceiveFrame.
bool ReceiveFrameBody(const LinkWaitRules& rules, std::vector<uint8_t>& payload);

// The single-logger programs' versions of the replaceable procedures.
namespace single {
bool OpenPort(int port, const std::string& settings);
void WaitForInput(int ticks, int count);
bool SendFrame(const std::vector<uint8_t>& payload, int retries);
bool ReceiveFrame(std::vector<uint8_t>& payload);
} // namespace single
