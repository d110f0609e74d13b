#pragma once
// The setup editor's data side without widgets: the rule of every entry
// field (typed text in; accepted, normalised or refused out), the entries of
// the editor as plain values, and their transfer to and from the settings
// variables. The window copies these values into its controls and back;
// tests drive the rules and transfers directly.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "logger/LiveReadings.h"

namespace setup {

// ---- Field rules ----

// What a field rule makes of the typed text.
struct RuleResult {
    bool accepted = true;
    std::string text;     // accepted: the field's text afterwards
    int index = -1;       // accepted list fields: the entry to select
    long messageId = 0;   // refused: the message to show (string id), 0 for none
};

// Message box of a refused field: GetString(messageId), style 16, title 154.
inline constexpr long kFormatErrorStyle = 16;
inline constexpr long kFormatErrorTitle = 154;

// Logger name: blanks trimmed from both ends, then its first 32 characters.
RuleResult NameRule(std::string_view typed);
// Units of an analog or pulse channel: trimmed, then 9 characters.
RuleResult UnitsRule(std::string_view typed);
// Sensor warm-up: a whole number of 0 or more; above 60 selects 60.
RuleResult WarmupRule(std::string_view typed);
// Engineering values (calibration points, meter range, value of one pulse):
// a number by the locale's rules; its leading decimal number ("." as the
// point) limited to -999999..999999 and shown as the settings image holds
// it (a round trip through Decimal24). Otherwise refused without a message.
RuleResult EngineeringValueRule(std::string_view typed);
// Raw counts: a whole number of 0 or more; above 65535 becomes 65535.
RuleResult RawValueRule(std::string_view typed);
// Decimal places: a whole number of 0 or more; above 6 selects 6.
RuleResult PrecisionRule(std::string_view typed);
// Sample interval count: a whole number 1..65535, else message 178.
RuleResult IntervalRule(std::string_view typed);
// Exception deadband: a whole number 0..65535, else message 179.
RuleResult ExceptionRule(std::string_view typed);
// The oxygen tab's manual values: the engineering-value rule, except that a
// text it refuses becomes "0" (never refused).
RuleResult ManualValueRule(std::string_view typed);
// Alarm time "h:mm:ss": the hour 1..12 on a 12-hour clock (else message
// 174) or 0..23 on a 24-hour clock (else 175), minute and second 0..59
// (else 176, 177). Shown as h:mm:ss; the A.M./P.M. list is not touched.
RuleResult AlarmRule(std::string_view typed, bool use24Hour);

// A number by the locale's rules: blanks around it, a sign, digits with the
// other of "." and "," as group separator after a digit, at most one
// decimal separator, an exponent. At least one digit.
bool IsLocaleNumeric(std::string_view text, char decimalPoint);
// The first n characters of a UTF-8 text.
std::string FirstCharacters(std::string_view utf8, std::size_t n);

// ---- The entries of the editor ----

// Sampling option buttons; the value is the logging mode bits they write.
enum class SamplingMode { Periodic = 0, Logarithmic = 1, Fast = 2 };

struct AnalogEntries {
    bool enable = false;         // chkEnable
    std::string units;           // cmbEU
    std::string highEU;          // txtHighEU
    std::string lowEU;           // txtLowEU
    std::string highRaw;         // txtHighRaw
    std::string lowRaw;          // txtLowRaw
    std::string top;             // txtTop
    std::string bottom;          // txtBottom
    int precision = -1;          // cmbPrecision list index
};

struct PulseEntries {
    bool enable = false;         // chkPulseEnable
    std::string units;           // cmbPulseEU
    std::string unit;            // txtPulseUnit
    int precision = -1;          // cmbPulsePrecision list index
};

struct AlarmEntries {
    bool enable = false;         // chkAlarm
    std::string time;            // txtAlarm
    int amPm = -1;               // cmbAlarm list index: 0 A.M., 1 P.M.
};

// Every entry of the general part of the editor, as the controls hold it.
struct SetupEntries {
    std::string name;            // txtName
    int warmup = -1;             // cmbWarmup list index = seconds
    std::array<AlarmEntries, 2> alarm;
    bool exception = false;      // chkException
    SamplingMode mode = SamplingMode::Periodic;
    std::string intervalCount = "1";  // txtSampleInterval
    int intervalUnit = 0;        // cmbSampleInterval: 0 seconds .. 3 days
    std::string deadband;        // txtException
    bool wrap = false;           // chkWrap
    int baud = -1;               // cmbBaud list index = FixedBaudRate
    bool sod = false;            // chkSOD
    std::array<AnalogEntries, 8> analog;
    std::array<PulseEntries, 2> pulse;
};

// Entries of the lists that the window fills at load.
inline constexpr int kWarmupItems = 61;     // "0".."60"
inline constexpr int kPrecisionItems = 7;   // "0".."6"
inline constexpr int kBaudItems = 7;        // automatic and six fixed rates

// The settings variables into the entries (analog channels below
// NumAnalogChannels, pulse channels below NumDigitalChannels; the entries
// of other channels keep what they hold). A value that its control cannot
// take is shown at the nearest entry; the result is false when that
// happened to a control before the first channel's decimal places (a
// warm-up above 60 s, a baud-rate code above 6, a box flag above 2), which
// a setup file load reports as a failed load. Values from the first
// channel's decimal places on that cannot be shown leave their entry as it
// was.
bool SettingsToEntries(SetupEntries& e, bool use24Hour,
                       AfternoonHours afternoon = AfternoonHours::AboveTwelve);
// The entries into the settings variables, in the order of the controls;
// false at the first entry that cannot be converted (a list without a
// selection, a number beyond the range of its variable): the variables
// written before keep their new values, the rest their old ones.
bool EntriesToSettings(const SetupEntries& e, bool use24Hour);

// ---- Conversions of single settings ----

// The alarm time into its text and A.M./P.M. entry (amPm unchanged on a
// 24-hour clock): 12-hour 0:05 shows 12:05:00 A.M. On the 12-hour clock
// "P.M." goes with the hours that the afternoon hours count from 12 on:
// every hour above 11, or only 12 to 23, so that a stored hour of 24 or
// more shows as stored with "A.M." and is read back unchanged.
void AlarmToEntries(int hour, int minute, int second, bool use24Hour, AlarmEntries& a,
                    AfternoonHours afternoon = AfternoonHours::AboveTwelve);
// The alarm text back into hour, minute and second; false when a number
// does not fit an int.
bool AlarmFromEntries(const AlarmEntries& a, bool use24Hour, int& hour, int& minute, int& second);
// The widest alarm time texts the settings may hold, on either clock: a
// stored field is a BCD byte, which decodes to as much as 165 (erased
// memory's 0xFF shows as "165:165:165"); one text for each three-digit
// field value, all three fields alike.
std::vector<std::string> WidestAlarmTexts();
// The interval text ("15 minutes") into the count text and unit index.
void IntervalToEntries(std::string_view interval, std::string& count, int& unit);
// The count text and unit index back into the interval text: "1 minute",
// "15 hours" (always English words).
std::string IntervalFromEntries(std::string_view count, int unit);
// The leading number of a text to the nearest whole number (halves to
// even); false when it does not fit an int.
bool WholeFromText(std::string_view text, int& value);

// ---- Settings images ----
// True when both images have the same size and the same bytes.
bool ImagesEqual(std::span<const uint8_t> a, std::span<const uint8_t> b);

// ---- Lists ----
// The analog unit list (the oxygen build has seven more entries) and the
// pulse unit list, in the current language.
std::vector<std::string> AnalogUnitList(bool oxygen);
std::vector<std::string> PulseUnitList();
// The sample interval units (ids 71, 73, 75, 77) and the baud-rate entries.
std::vector<std::string> IntervalUnitList();
std::vector<std::string> BaudRateList();

} // namespace setup
