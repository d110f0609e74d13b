/*
 * Turns the logger commands into procedures that send one request frame and check the reply. The
 * clock is set and read as BCD bytes. The status reply fills the record count, the status word and
 * the logging-state text. The guarded action commands succeed only on the done-byte. WakeLogger
 * needs an open port and runs up to ten rounds of a three-letter handshake, asking the installed
 * cancel probe and the wait abort between rounds, and ends with ReadLoggerInfo.
 */
#include "logger/cmd.h"

#include <cmath>
#include <string_view>
#include <vector>

#include "logger/Comm.h"
#include "logger/DateText.h"
#include "logger/LeadingNumbers.h"
#include "logger/Localize.h"
#include "logger/Protocol.h"
#include "logger/StringTable.h"
#include "platform/Ticks.h"

using namespace protocol;

int gFirmwareVersion = 0;
bool gSODSupported = false;
int gDeviceType = 0;
long gRecordCount = 0;
long gLoggerStatus = 0;
std::string gLoggingState;
std::string gLoggerClock;

// Two decimal digits into one byte, tens in the high nibble: 45 gives 0x45. Tens above 9 still fit
// up to 159, which gives 0xF9, so callers refuse anything larger.
uint8_t ToBcd(int n) { return static_cast<uint8_t>(n / 10 * 16 + n % 10); }
// The inverse, nibble by nibble with no digit check: 0x45 gives 45, and an erased 0xFF gives 165.
int FromBcd(uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }

std::string BcdText(uint8_t b) {
    return std::string{static_cast<char>(48 + (b >> 4)), static_cast<char>(48 + (b & 0x0F))};
}

namespace {

// Sends an action command and waits for its done-byte.
bool ActionCommand(const std::vector<uint8_t>& request, int ticks) {
    // One byte is read after the frame, and only kReplyDone counts as success; a timeout or any
    // other byte is a failure.
    if (!SendFrame(request, 2)) return false;
    return ReadByte(ticks) == kReplyDone;
}

} // namespace

// Separators are searched in order: two slashes, a blank, then two colons. Only the blank after
// the seconds may be missing, and then the seconds run to the end. Each field is the leading whole
// number of its slice, and a four-digit year keeps its last two digits.
bool ParseClockText(const std::string& text, ClockFields& out) {
    size_t s1 = text.find('/');
    if (s1 == std::string::npos) return false;
    size_t s2 = text.find('/', s1 + 1);
    if (s2 == std::string::npos) return false;
    size_t b1 = text.find(' ', s2 + 1);
    if (b1 == std::string::npos) return false;
    size_t c1 = text.find(':', b1 + 1);
    if (c1 == std::string::npos) return false;
    size_t c2 = text.find(':', c1 + 1);
    if (c2 == std::string::npos) return false;
    size_t b2 = text.find(' ', c2 + 1);
    std::string_view t(text);
    ClockFields f;
    f.month = static_cast<int>(LeadingWholeNumber(t.substr(0, s1)));
    f.day = static_cast<int>(LeadingWholeNumber(t.substr(s1 + 1, s2 - s1 - 1)));
    f.year = static_cast<int>(LeadingWholeNumber(t.substr(s2 + 1, b1 - s2 - 1)) % 100);
    f.hour = static_cast<int>(LeadingWholeNumber(t.substr(b1 + 1, c1 - b1 - 1)));
    f.minute = static_cast<int>(LeadingWholeNumber(t.substr(c1 + 1, c2 - c1 - 1)));
    f.second = static_cast<int>(LeadingWholeNumber(
        t.substr(c2 + 1, b2 == std::string::npos ? std::string_view::npos : b2 - c2 - 1)));
    // PM or AM anywhere in the text applies: 1 PM becomes 13, 12 PM stays 12, and 12 AM becomes 0.
    if (text.find("PM") != std::string::npos) {
        if (f.hour != 12) f.hour += 12;
    } else if (text.find("AM") != std::string::npos && f.hour == 12) {
        f.hour = 0;
    }
    out = f;
    return true;
}

bool SetLoggerClock(const std::string& text) {
    ClockFields f;
    if (!ParseClockText(text, f)) return false;
    // 159 is the largest value ToBcd can put in one byte, so any field outside 0..159 stops the
    // command before a frame is sent.
    for (int v : {f.second, f.minute, f.hour, f.day, f.month, f.year})
        if (v < 0 || v > 159) return false; // not a BCD byte
    // The request order is second, minute, hour, a fixed 1, day, month, year.
    std::vector<uint8_t> request{kCmdSetClock, ToBcd(f.second), ToBcd(f.minute), ToBcd(f.hour), 1,
                                 ToBcd(f.day), ToBcd(f.month), ToBcd(f.year)};
    return ActionCommand(request, gCommTimeout);
}

// Reply bytes 0..2 are second, minute and hour, and bytes 4..6 are day, month and the year after
// 2000; byte 3 is not used.
std::string ClockTextFromReply(const uint8_t reply[7]) {
    std::string date = LoggerDateText(2000 + FromBcd(reply[6]), FromBcd(reply[5]), FromBcd(reply[4]));

    uint8_t hour = reply[2];
    // Example: 0x71 has bits 6 and 5 set, so the hour FromBcd(0x11) = 11 is PM and becomes 23,
    // stored back as 0x23 so BcdText gives "23".
    if (hour & 0x40) { // 12-hour mode: bit 5 PM, bits 0-4 the hour 1..12
        const bool pm = (hour & 0x20) != 0;
        int h = FromBcd(static_cast<uint8_t>(hour & 0x1F));
        if (pm && h != 12) h += 12;
        if (!pm && h == 12) h = 0;
        hour = ToBcd(h);
    }
    return date + " " + BcdText(hour) + ":" + BcdText(reply[1]) + ":" + BcdText(reply[0]);
}

std::string ReadLoggerClock() {
    std::vector<uint8_t> reply(7);
    if (!SendFrame({kCmdReadClock}, 2) || !ReceiveFrame(reply)) return kClockFailureText;
    return ClockTextFromReply(reply.data());
}

int LoggingStateId(long status) {
    // Bit 0x0080 is tested first, and when it is clear the answer is 16 whatever the other bits
    // hold. Otherwise 0x0800, 0x2000 and 0x1000 are tested in that order, and none of them gives
    // 15.
    if (!(status & 0x0080)) return 16;
    if (status & 0x0800) return 17;
    if (status & 0x2000) return 18;
    if (status & 0x1000) return 19;
    return 15;
}

std::string LoggingStateText(long status) { return std::string(stringtable::kEnglish[LoggingStateId(status)]); }

bool ReadStatusReply(long& recordCount, long& statusWord) {
    std::vector<uint8_t> reply(5);
    if (!SendFrame({kCmdStatus}, 2) || !ReceiveFrame(reply)) return false;
    // Little-endian: three bytes of record count, then two of status word. The outputs are
    // untouched when the exchange fails.
    recordCount = reply[0] + 256L * reply[1] + 65536L * reply[2];
    statusWord = reply[3] + 256L * reply[4];
    return true;
}

bool ReadLoggerStatus() {
    if (!ReadStatusReply(gRecordCount, gLoggerStatus)) return false;
    gLoggingState = GetString(LoggingStateId(gLoggerStatus));
    return true;
}

bool InitializeFlash() {
    // The flash initialization waits 450 ticks for its done-byte instead of gCommTimeout.
    return ActionCommand({kCmdInitFlash, kGuardInitFlash.first, kGuardInitFlash.second, 0, 0, 0, 2}, 450);
}

bool ClearMemory() {
    return ActionCommand({kCmdClearHistory, kGuardClearHistory.first, kGuardClearHistory.second}, gCommTimeout);
}

bool RestartSampling() {
    return ActionCommand({kCmdRestartSampling, kGuardRestartSampling.first, kGuardRestartSampling.second},
                         gCommTimeout);
}

bool ResetPulseAccumulators() { return ActionCommand({kCmdResetPulse, 3}, gCommTimeout); }

// ---- The wake-up ----

namespace {

// Empty until SetWakeCancelProbe installs a probe; WakeLogger tests for that before calling it.
std::function<bool()> gWakeCancel;

// Sends one wake-up letter and expects exactly the answer byte.
bool WakeStep(uint8_t send, uint8_t expect) {
    // The letter goes out alone, and after the wait everything waiting is read. The step succeeds
    // only when that is exactly one byte equal to expect, so an extra byte fails it as surely as a
    // wrong one.
    auto& port = MSComm1().port;
    uint8_t b = send;
    if (port.Write(std::span<const uint8_t>(&b, 1)) != platform::PortError::None) return false;
    WaitForInput(gCommTimeout, 1);
    if (!port.HasWaiting()) return false;
    auto got = port.Read();
    return got.size() == 1 && got[0] == expect;
}

} // namespace

void SetWakeCancelProbe(std::function<bool()> probe) { gWakeCancel = std::move(probe); }

bool WakeLogger() {
    auto& port = MSComm1().port;
    if (!port.IsOpen()) return false;
    for (int attempts = 10; attempts > 0; --attempts) {
        // Bytes left from an earlier round are dropped so they cannot join the next answer and
        // make it longer than one byte.
        port.DiscardInput();
        if (WakeStep(kWakeLetter1, kWakeLetter2) && WakeStep(kWakeLetter2, kWakeLetter3) &&
            WakeStep(kWakeLetter3, kWakeFinal))
            return ReadLoggerInfo();
        // Cancellation and wait aborts are checked only after a failed round, so a round under way
        // finishes first.
        if (gWakeCancel && gWakeCancel()) return false;
        if (platform::WaitsAborted()) return false;
    }
    // A logger that ignores the wake-up letters but answers command 0F with
    // valid channel counts is accepted.
    return ReadLoggerInfo();
}
