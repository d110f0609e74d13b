#pragma once
// cmd: the logger's commands as procedures, and the BCD conversions of the
// clock and alarm times. Each sends its request with two retries and shows
// no message.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

extern int gFirmwareVersion;
extern bool gSODSupported;     // sample on demand supported
extern int gDeviceType;        // 220: relay logger
extern long gRecordCount;      // records stored in the logger
extern long gLoggerStatus;     // status word of command 0C
extern std::string gLoggingState;
extern std::string gLoggerClock;

// The clock text of a failed read.
inline constexpr const char* kClockFailureText = "00/00/00 00:00:00";

uint8_t ToBcd(int n);
int FromBcd(uint8_t b);
std::string BcdText(uint8_t b);

bool SetLoggerClock(const std::string& text);
std::string ReadLoggerClock();
// Command 0C: the record count and the status word, set only when the
// reply came.
bool ReadStatusReply(long& recordCount, long& statusWord);
bool ReadLoggerStatus();
// Replaceable per build: the general build also switches its relay display.
bool ReadLoggerInfo();
// The wake-up exchange on the open port, then the logger information
// (command 0F).
bool WakeLogger();
// Asked by WakeLogger after every failed attempt: true when the operator
// cancelled the connection attempt. The connect dialog installs it.
void SetWakeCancelProbe(std::function<bool()> probe);
bool InitializeFlash();
bool ClearMemory();
bool RestartSampling();
bool ResetPulseAccumulators();

// The logging-state string id of a status word.
int LoggingStateId(long status);
// Its text in English, whatever the language: the flow programs show it so.
std::string LoggingStateText(long status);

// Parts of the clock reply that need no port, for tests and the history code.
// The clock text of a 7-byte command 00 reply, with the locale's short date.
std::string ClockTextFromReply(const uint8_t reply[7]);
// Parses a clock text "M/D/Y h:m:s[ AM|PM]"; false when it has not that form.
struct ClockFields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
bool ParseClockText(const std::string& text, ClockFields& out);

namespace single {
bool ReadLoggerInfo();
// What ReadLoggerInfo read: no answer; an answer whose channel counts
// (outside 1..8 analog, 0..2 pulse) were refused, with only the firmware
// version kept; or the information stored.
enum class LoggerInfoAnswer { None, Refused, Stored };
LoggerInfoAnswer ReadLoggerInfoAnswer();
} // namespace single

// ---- Replaceable per build: the settings transfer ----
// Encodes the settings variables, writes the image into the logger and reads
// it back: true only when every block was written and the read-back equals
// the image, which is then kept in gLoggerSettingsImage. False, with
// nothing written, when the settings cannot be encoded; a failed write
// leaves the blocks before it in the logger.
bool ProgramSettings();
// Reads the settings image; when the whole image was read, keeps it in
// gLoggerSettingsImage and shows it (ShowSettingsImage). Then, in every
// case, reads the logging status, shows the readings and reads the clock
// into gLoggerClock.
void ReadSettings();
// Decodes a whole settings image that the logger sent into the settings
// variables and shows the settings summary, as ReadSettings does with an
// image it has read.
void ShowSettingsImage(std::span<const uint8_t> image);

// ---- The settings as the logger last sent them ----
// The settings image that the logger last sent: the last image that
// ReadSettings read whole, or that ProgramSettings wrote and read back
// unchanged. Empty until one of them has succeeded. (The settings
// variables may hold entries of the setup editor that were never
// programmed; this image never does.)
extern std::vector<uint8_t> gLoggerSettingsImage;
// After a settings read that failed: the settings variables back to
// gLoggerSettingsImage, shown with the summary and the readings. False,
// and nothing changed, while no image is known.
bool RestoreLoggerSettings();
