#pragma once
// Main: the decoded samples and records shared by every window, the recent
// live samples, and the number and text routines that look the same on
// every locale.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "logger/LeadingNumbers.h"

// One decoded sample: a time text ("" = no sample) and ten raw values
// (0..65535, -1 = no value). Live samples hold the pulse counts at Value[8]
// and Value[9]; history records hold them after the analog channels.
struct DataPoint {
    std::string TimeText;
    std::array<int32_t, 10> Value{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    bool operator==(const DataPoint&) const = default;
};

// The five most recent live samples, newest first, and how many are held
// (AddSample of LiveReadings.h adds to them).
extern std::array<DataPoint, 5> gRecentSamples;
extern int gRecentCount;

// ---- Sample times ----
// The logger's packed sample time: one 32-bit little-endian word holding
// second (bits 0-5), minute (6-11), hour (12-16), day of month (17-21) and
// months since January 2000 (22-31). The fields are kept as stored: no
// range checks, so an erased record (all 0xFF) decodes too.
struct SampleTimestamp {
    int second = 0;
    int minute = 0;
    int hour = 0;
    int day = 0;
    int months = 0;
    int Year() const { return 2000 + months / 12; }
    int Month() const { return months % 12 + 1; }
};
inline constexpr std::size_t kTimestampSize = 4;

// The timestamp at the start of bytes; nullopt when fewer than 4 bytes.
std::optional<SampleTimestamp> UnpackTimestamp(std::span<const uint8_t> bytes);
// The packed word of a timestamp (each field cut to its bits).
uint32_t PackTimestamp(const SampleTimestamp& t);
// The time text of a sample: the calendar date (day 0 is the last day of the
// month before, days past the month's end run into the next) in the locale's
// short form with a four-digit year at its end cut to two digits, a blank,
// and hour, minute and second as stored, two digits each: 12/24/10 07:05:09.
std::string SampleTimeText(const SampleTimestamp& t);

// ---- Records and samples ----
// A stored record: a timestamp, then one u16 raw value per analog channel,
// then one per pulse channel.
constexpr std::size_t LoggerRecordSize(int analogChannels, int pulseChannels) {
    return kTimestampSize + 2 * static_cast<std::size_t>(analogChannels + pulseChannels);
}
inline constexpr int kMaxRecordValues = 10;

// The reply to the read-sample command (0A): a timestamp, eight analog
// slots (u16 at byte 4 + 2i) and two pulse counts at bytes 20 and 22.
inline constexpr std::size_t kSampleReplySize = 24;
inline constexpr int kSampleReplyValues = 10;

// Decodes the record at buffer[position]: the time text and n raw values
// into Value[0..n-1]; the other values keep what they held. False, with the
// target emptied (no time text, every value -1), when n lies outside 0..10
// or the record runs past the end of the buffer.
bool DecodeRecord(std::span<const uint8_t> buffer, std::size_t position, int n, DataPoint& target);

// Moves the reading of the last connected analog channel from slot 7 of a
// sample reply into slot analogChannels - 1; with 1 or 8 channels nothing
// moves. False, leaving the reply as it is, for a reply shorter than 24
// bytes or a channel count outside 1..8.
bool CompactSampleReply(std::span<uint8_t> reply, int analogChannels);
// The same for the connected logger (NumAnalogChannels).
bool CompactSampleReply(std::span<uint8_t> reply);

// ---- Number texts (the same on every locale) ----
// The value with exactly `decimals` decimals (0..6; outside, the nearest
// end), rounded halves to even on the exact binary value, "." as the point,
// no group separators; "-0.00" is written "0.00".
std::string FormatValue(double value, int decimals);
// The number FormatValue's text shows, without making the text: the value
// rounded to `decimals` decimals (0..6, as FormatValue) with halves to even
// on the exact binary value, as the nearest double, as std::from_chars reads
// the text; NaN for a value that is no finite number. 2.675 with 2 -> 2.67
// (2.675 is 2.67499999... in binary); 0.125 with 2 -> 0.12.
double FormattedNumber(double value, int decimals);
// The shortest general text with up to 15 significant digits and "." as the
// point; exponent form below 1E-04 and from 1E+15 (1E-05, 1.5E+20).
std::string FormatInvariant(double value);
// Replaces every "," by "." in text (the caller's own text changes) and
// returns its leading number (LeadingNumber).
double ValInvariant(std::string& text);
// True and the whole number (halves to even) when text is a number by the
// locale's rules: optional surrounding blanks, an optional sign, digits and
// at most one locale decimal separator. False with value 0 otherwise, and
// for a number outside the 32-bit range.
bool TryParseLong(std::string_view text, int32_t& value);

// The PC's local time as the logger clock takes it: MM/DD/YY HH:MM:SS.
std::string NowStamp();
// The same text for given fields (year taken modulo 100).
std::string ClockStamp(int year, int month, int day, int hour, int minute, int second);

// The folder of the running program, without a trailing "/".
std::string AppFolder();
