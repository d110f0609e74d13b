/*
 * Holds the settings variables and translates them to and from the logger's settings image, whose
 * byte layout is the offset table below. Encoding writes integers little-endian, alarm times as
 * BCD, texts as blank-padded CP1252 and real numbers in the three-byte Decimal24 form. It writes
 * every field it can and reports whether all the checked ones succeeded. Decoding fills the
 * variables field by field and stops at the first field the image is too short for, leaving the
 * earlier ones changed. Defaults and the eight-byte logger id read and written through ReadMemory
 * and WriteMemory live here too.
 */
#include "logger/config.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "logger/Comm.h"
#include "logger/cmd.h"
#include "platform/Cp1252.h"

// The channel counts are not decoded from the image. They limit the enable bits
// DecodeGeneralSettings keeps and choose the supply channel of the defaults.
uint8_t NumAnalogChannels = 8;
uint8_t NumDigitalChannels = 2;

std::string LoggerName;
std::string SampleInterval;
std::array<uint8_t, 8> AnalogEnable{};
std::array<uint8_t, 2> DigitalEnable{};
uint8_t DataWrapAroundFlag = 0;
uint8_t FixedBaudRate = 0;
uint8_t SensorWarmupTime = 0;
// Ten entries: analog channels 0..7, then pulse channels at 8 and 9. DecPlaces uses the same
// order.
std::array<std::string, 10> EngUnits;
// Plain ints, so a value outside 0..159 can be refused before it becomes a BCD byte.
std::array<int, 2> AlarmSec{};
std::array<int, 2> AlarmMin{};
std::array<int, 2> AlarmHour{};
std::array<uint8_t, 2> AlarmEnable{};
uint8_t EnableSOD = 0;
uint8_t LoggingStyle = 0;
int Deadband = 0;
std::array<uint8_t, 10> DecPlaces{};
std::array<int, 8> RawScaleLower{};
std::array<int, 8> RawScaleUpper{};
std::array<double, 8> LowerLimit{};
std::array<double, 8> UpperLimit{};
std::array<double, 8> DisplayBottom{};
std::array<double, 8> DisplayTop{};
std::array<double, 2> PulseUnit{};

uint8_t PO2Channel = 0;
uint8_t PO2Units = 0;
uint8_t WaterTempChannel = 0;
uint8_t WaterTempUnits = 0;
uint8_t ConductivityManualEntry = 0;
double ConductivityManual = 0;
uint8_t ConductivityManualEntryUnits = 0;
uint8_t ConductivityChannel = 0;
uint8_t ConductivityUnits = 0;
uint8_t AirPressureManualEntry = 0;
double AirPressureManual = 0;
uint8_t AirPressureManualEntryUnits = 0;
uint8_t AirPressureChannel = 0;
uint8_t AirPressureUnits = 0;
uint8_t EnableSalinityDisplay = 0;
uint8_t SalinityDisplayChannel = 0;
uint8_t EnableO2SaturationDisplay = 0;
uint8_t O2SaturationDisplayChannel = 0;
uint8_t EnableO2ConcentrationDisplay = 0;
uint8_t O2ConcentrationDisplayChannel = 0;
uint8_t O2ConcentrationDisplayUnits = 0;

namespace {

// Offsets of the general part of the settings image.
constexpr int kOffName = 0;            // text 32
constexpr int kOffIntervalCount = 32;  // u16
constexpr int kOffIntervalUnit = 34;   // 0 second, 1 minute, 2 hour, 3 day
constexpr int kOffAnalogCount = 35;
constexpr int kOffPulseCount = 36;
constexpr int kOffAnalogMask = 37;
constexpr int kOffPulseMask = 38;
constexpr int kOffBaudWrap = 39;       // bit 0 wrap, bits 1-7 fixed baud rate
constexpr int kOffWarmup = 40;         // u16, milliseconds
constexpr int kOffAlarmEnable = 42;    // one byte per alarm
constexpr int kOffSOD = 44;
constexpr int kOffLoggingStyle = 45;
constexpr int kOffDeadband = 46;       // u16
// Ten texts of nine bytes end at 48 + 90 = 138, where the alarm times start.
constexpr int kOffUnits = 48;          // text 9 per channel 0..9
constexpr int kOffAlarmTime = 138;     // BCD second, minute, hour, 0x80; 4 per alarm
constexpr int kOffDecPlaces = 146;     // one per channel 0..9
constexpr int kOffRawLower = 156;      // u16 per analog channel
constexpr int kOffRawUpper = 172;
// Two three-byte values end at 194. Each following array holds eight values in 24 bytes, so the
// last one ends at 290.
constexpr int kOffPulseUnit = 188;     // Decimal24 per pulse channel
constexpr int kOffLowerLimit = 194;    // Decimal24 per analog channel
constexpr int kOffUpperLimit = 218;
constexpr int kOffDisplayBottom = 242;
constexpr int kOffDisplayTop = 266;

constexpr int kNameWidth = 32;
constexpr int kUnitsWidth = 9;

// Decimal24 layout: bit 23 is the sign, bits 20..22 the number of decimals, and bits 0..19 the
// mantissa.
constexpr int32_t kDecimal24Sign = 1 << 23;

// The integer part of x after rounding it to 15 significant digits, so
// binary noise just below a whole number does not lose a unit
// (109652.99999999999 gives 109653). x lies in 0.5..1000000.
double FloorAt15Digits(double x) {
    const double whole = std::floor(x);
    // Fifteen digits resolve far finer than 1e-6 in this range: only a value
    // that close below the next whole number can round up to it.
    if (whole + 1 - x > 1e-6) return whole;
    char text[32];
    // Fourteen digits after the point in scientific form are fifteen significant digits, and
    // parsing that text back gives the rounded value.
    auto end = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific, 14).ptr;
    double rounded = x;
    std::from_chars(text, end, rounded, std::chars_format::scientific);
    return std::floor(rounded);
}

bool FitsField(std::span<const uint8_t> image, int offset, int width) {
    return offset >= 0 && width >= 0 && static_cast<size_t>(offset) + static_cast<size_t>(width) <= image.size();
}

// The number at the start of the interval text ("." as the point) rounded
// halves to even; -1 when there is none that fits a long.
long IntervalCount(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    double v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') v = v * 10 + (s[i++] - '0');
    if (i < s.size() && s[i] == '.') {
        double scale = 0.1;
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, scale /= 10) v += (s[i] - '0') * scale;
    }
    if (negative) v = -v;
    v = std::nearbyint(v);
    if (!(std::fabs(v) < 1e9)) return -1;
    return static_cast<long>(v);
}

// The unit code of the interval text: the first of "min", "hour", "day"
// found in it (case-sensitive), else seconds.
int IntervalUnit(std::string_view s) {
    // "min" is tested first, so a text holding both "min" and "day" gives 1. "Minutes" with a
    // capital matches nothing and gives seconds.
    if (s.find("min") != std::string_view::npos) return 1;
    if (s.find("hour") != std::string_view::npos) return 2;
    if (s.find("day") != std::string_view::npos) return 3;
    return 0;
}

std::string IntervalText(long count, int unit) {
    static constexpr const char* kWords[] = {"second", "minute", "hour", "day"};
    // A unit outside 0..2 is shown as days. The plural s is added only above 1, so 0 gives "0
    // second".
    std::string text = std::to_string(count) + " " + kWords[unit >= 0 && unit <= 2 ? unit : 3];
    if (count > 1) text += "s";
    return text;
}

// The first n characters of a UTF-8 text.
std::string_view Utf8Prefix(std::string_view text, int n) {
    // Each byte that is not a continuation byte (10xxxxxx) starts a character, and the loop stops
    // on the start of character n+1. For "Grüße" and n = 3 it stops at the lead byte of ß, giving
    // the four bytes of "Grü".
    size_t i = 0;
    for (int chars = 0; i < text.size(); ++i) {
        const bool starts = (static_cast<uint8_t>(text[i]) & 0xC0) != 0x80;
        if (starts && chars++ == n) break;
    }
    return text.substr(0, i);
}

bool WriteDecimal24(double value, std::vector<uint8_t>& image, int offset) {
    // The largest pattern StoredDecimal24 can form is all of bits 0..23, which still passes
    // WriteImageU24's range check. So this write fails only when the field lies outside the image.
    return WriteImageU24(StoredDecimal24(value), image, offset);
}

// An alarm time: BCD second, minute, hour, then 0x80. A field outside
// 0..159 has no BCD byte.
bool WriteAlarmTime(int alarm, std::vector<uint8_t>& image) {
    // Alarm 0 starts at 138 and alarm 1 at 142. A refused field leaves all four bytes unwritten.
    const int offset = kOffAlarmTime + 4 * alarm;
    const int fields[3] = {AlarmSec[alarm], AlarmMin[alarm], AlarmHour[alarm]};
    for (int f : fields)
        if (f < 0 || f > 159) return false;
    for (int k = 0; k < 3; ++k) WriteImageByte(ToBcd(fields[k]), image, offset + k);
    return WriteImageByte(0x80, image, offset + 3);
}

// Little-endian and unchecked: the decode makes sure both bytes are there first.
long U16At(std::span<const uint8_t> image, int offset) {
    return image[offset] + 256L * image[offset + 1];
}

int32_t U24At(std::span<const uint8_t> image, int offset) {
    return image[offset] + 256 * image[offset + 1] + 65536 * image[offset + 2];
}

} // namespace

int32_t EncodeDecimal24(double value) {
    // Zero and NaN both give the all-zero pattern.
    if (value == 0 || std::isnan(value)) return 0;
    const bool negative = value < 0;
    double v = std::fabs(value);
    // Magnitudes above 999999 are clamped to it, so 2500000 is stored as 999999.
    if (v > 999999) v = 999999;
    int e = 0;
    // The value is scaled by ten until it has six whole digits or seven decimals are used. So
    // 3.14159 stops at e = 5 with 314159, and 0.5 stops at e = 6 with 500000.
    while (v < 99999.95 && e < 7) {
        v *= 10;
        ++e;
    }
    // Rounds half up through FloorAt15Digits and caps the mantissa at six digits.
    const auto m = static_cast<int32_t>(std::min(FloorAt15Digits(v + 0.5), 999999.0));
    return m + (e << 20) + (negative ? kDecimal24Sign : 0);
}

double DecodeDecimal24(int32_t pattern) {
    if (pattern == 0) return 0;
    double v = pattern & 0xFFFFF;
    // Divided by ten once per decimal, not once by a power of ten: the two
    // can differ in the last binary digit.
    for (int e = (pattern >> 20) & 7; e > 0; --e) v /= 10;
    return (pattern & kDecimal24Sign) ? -v : v;
}

// Keeps the six-digit encoding when it decodes to within a relative 1e-12 of the value. Otherwise
// it tries mantissas from 1000000 to 0xFFFFF (1048575), which carry a seventh digit, for one to
// seven decimals. Example: 1.048575 encodes as 104858 with five decimals, which is off, but at six
// decimals 1048575 fits and decodes exactly.
int32_t StoredDecimal24(double value) {
    const int32_t encoded = EncodeDecimal24(value);
    const double a = std::fabs(value);
    auto same = [value](double d) { return std::fabs(d - value) <= std::fabs(value) * 1e-12; };
    if (value == 0 || std::isnan(value) || a >= 1000000 || same(DecodeDecimal24(encoded))) return encoded;
    double scale = 1;
    for (int e = 1; e <= 7; ++e) {
        scale *= 10;
        const double m = std::nearbyint(a * scale);
        if (m <= 999999 || m > 0xFFFFF) continue;
        const int32_t pattern = static_cast<int32_t>(m) + (e << 20) + (value < 0 ? kDecimal24Sign : 0);
        if (same(DecodeDecimal24(pattern))) return pattern;
    }
    return encoded;
}

// Twenty texts, two per digit: for 7 they are "-7.7777777" and "-7.77E-07".
std::vector<std::string> WidestDecimal24Texts() {
    std::vector<std::string> texts;
    for (char d = '0'; d <= '9'; ++d) {
        texts.push_back(std::string{'-', d, '.'} + std::string(7, d));
        texts.push_back(std::string{'-', d, '.', d, d, 'E', '-', '0', d});
    }
    return texts;
}

bool WriteImageU24(long value, std::vector<uint8_t>& image, int offset) {
    // A refused value or field writes nothing; the low byte goes first.
    if (value < 0 || value > 0xFFFFFF || !FitsField(image, offset, 3)) return false;
    for (int k = 0; k < 3; ++k) image[static_cast<size_t>(offset + k)] = static_cast<uint8_t>(value >> (8 * k));
    return true;
}

bool WriteImageU16(long value, std::vector<uint8_t>& image, int offset) {
    if (value < 0 || value > 0xFFFF || !FitsField(image, offset, 2)) return false;
    image[static_cast<size_t>(offset)] = static_cast<uint8_t>(value);
    image[static_cast<size_t>(offset + 1)] = static_cast<uint8_t>(value >> 8);
    return true;
}

bool WriteImageByte(long value, std::vector<uint8_t>& image, int offset) {
    if (!FitsField(image, offset, 1)) return false;
    // There is no range check, and only the low eight bits are kept, so 300 is stored as 44.
    image[static_cast<size_t>(offset)] = static_cast<uint8_t>(value & 0xFF);
    return true;
}

bool WriteImageText(const std::string& text, std::vector<uint8_t>& image, int offset, int width) {
    // Only the characters that are stored need a code.
    auto bytes = platform::Utf8ToCp1252(Utf8Prefix(text, width));
    // A text the conversion cannot code, or a field outside the image, writes nothing. A shorter
    // text is padded with blanks to width.
    if (!bytes || !FitsField(image, offset, width)) return false;
    for (int k = 0; k < width; ++k) {
        const auto i = static_cast<size_t>(k);
        image[static_cast<size_t>(offset + k)] = i < bytes->size() ? static_cast<uint8_t>((*bytes)[i]) : ' ';
    }
    return true;
}

std::string ReadImageText(std::span<const uint8_t> image, int offset, int width) {
    std::string bytes;
    for (int k = 0; k < width; ++k) {
        const long i = static_cast<long>(offset) + k;
        // Bytes past either end of the image read as blanks, and control codes and 127..160 are
        // blanked too.
        uint8_t b = i >= 0 && static_cast<size_t>(i) < image.size() ? image[static_cast<size_t>(i)] : ' ';
        if (!((b >= 32 && b <= 126) || b >= 161)) b = ' ';
        bytes.push_back(static_cast<char>(b));
    }
    // Trailing blanks are dropped. An all-blank field becomes empty, because npos + 1 wraps to 0.
    bytes.erase(bytes.find_last_not_of(' ') + 1);
    return platform::Cp1252ToUtf8(bytes);
}

bool EncodeGeneralSettings(std::vector<uint8_t>& image) {
    // The image must already hold at least kGeneralImageSize bytes; it is not resized.
    if (image.size() < static_cast<size_t>(kGeneralImageSize)) return false;
    // A field that cannot be written is left as zeros and the rest are
    // written all the same: the setup editor compares whole images, and an
    // image that stopped at the erased memory's alarm times (165:165:165)
    // would hide every change after them. A writer writes nothing of a
    // field it refuses.
    bool ok = true;
    auto field = [&ok](bool written) { ok = ok && written; };
    field(WriteImageText(LoggerName, image, kOffName, kNameWidth));
    // The count from IntervalCount must fit 0..65535, while the unit byte beside it is written
    // without a check.
    field(WriteImageU16(IntervalCount(SampleInterval), image, kOffIntervalCount));
    WriteImageByte(IntervalUnit(SampleInterval), image, kOffIntervalUnit);
    // Byte writes not passed to field keep only their low eight bits and do not affect the result.
    WriteImageByte(NumAnalogChannels, image, kOffAnalogCount);
    WriteImageByte(NumDigitalChannels, image, kOffPulseCount);
    int mask = 0;
    for (int i = 0; i < 8; ++i)
        if (AnalogEnable[i] != 0) mask |= 1 << i;
    WriteImageByte(mask, image, kOffAnalogMask);
    mask = 0;
    for (int i = 0; i < 2; ++i)
        if (DigitalEnable[i] != 0) mask |= 1 << i;
    WriteImageByte(mask, image, kOffPulseMask);
    const int baudWrap = FixedBaudRate * 2 + DataWrapAroundFlag;
    // FixedBaudRate shares the byte with the wrap bit: a rate of 3 with wrap on gives 7, and a
    // rate of 128 or more does not fit and is refused.
    field(baudWrap <= 255 && WriteImageByte(baudWrap, image, kOffBaudWrap));
    // Seconds become milliseconds, so warmups up to 65 s fit the u16 and 66 s is refused.
    field(WriteImageU16(SensorWarmupTime * 1000L, image, kOffWarmup));
    for (int a = 0; a < 2; ++a) WriteImageByte(AlarmEnable[a], image, kOffAlarmEnable + a);
    WriteImageByte(EnableSOD, image, kOffSOD);
    WriteImageByte(LoggingStyle, image, kOffLoggingStyle);
    field(WriteImageU16(Deadband, image, kOffDeadband));
    for (int i = 0; i < 10; ++i) field(WriteImageText(EngUnits[i], image, kOffUnits + kUnitsWidth * i, kUnitsWidth));
    for (int a = 0; a < 2; ++a) field(WriteAlarmTime(a, image));
    for (int i = 0; i < 10; ++i) WriteImageByte(DecPlaces[i], image, kOffDecPlaces + i);
    for (int i = 0; i < 8; ++i) field(WriteImageU16(RawScaleLower[i], image, kOffRawLower + 2 * i));
    for (int i = 0; i < 8; ++i) field(WriteImageU16(RawScaleUpper[i], image, kOffRawUpper + 2 * i));
    // The Decimal24 results are ignored and do not affect the return value.
    for (int i = 0; i < 2; ++i) WriteDecimal24(PulseUnit[i], image, kOffPulseUnit + 3 * i);
    for (int i = 0; i < 8; ++i) {
        WriteDecimal24(LowerLimit[i], image, kOffLowerLimit + 3 * i);
        WriteDecimal24(UpperLimit[i], image, kOffUpperLimit + 3 * i);
        WriteDecimal24(DisplayBottom[i], image, kOffDisplayBottom + 3 * i);
        WriteDecimal24(DisplayTop[i], image, kOffDisplayTop + 3 * i);
    }
    return ok;
}

bool DecodeGeneralSettings(std::span<const uint8_t> image, ImageTextReader readText) {
    // Each field is taken only when all its bytes are there; the first that
    // is not ends the decode.
    auto has = [&](int offset, int width) { return FitsField(image, offset, width); };

    if (!has(kOffName, kNameWidth)) return false;
    LoggerName = readText(image, kOffName, kNameWidth);
    if (!has(kOffIntervalCount, 3)) return false;
    // The unit byte at 34 is covered by the three-byte check at 32, and a unit above 2 reads as
    // days.
    SampleInterval = IntervalText(U16At(image, kOffIntervalCount), image[kOffIntervalUnit]);
    if (!has(kOffAnalogMask, 1)) return false;
    // Bits at or above the current channel count are cleared: with 4 analog channels, a mask of
    // 0xFF enables only channels 0..3.
    for (int i = 0; i < 8; ++i)
        AnalogEnable[i] = ((image[kOffAnalogMask] >> i) & 1) != 0 && i < NumAnalogChannels ? 1 : 0;
    if (!has(kOffPulseMask, 1)) return false;
    for (int i = 0; i < 2; ++i)
        DigitalEnable[i] = ((image[kOffPulseMask] >> i) & 1) != 0 && i < NumDigitalChannels ? 1 : 0;
    if (!has(kOffBaudWrap, 1)) return false;
    DataWrapAroundFlag = image[kOffBaudWrap] & 1;
    FixedBaudRate = image[kOffBaudWrap] >> 1;
    if (!has(kOffWarmup, 2)) return false;
    // Capped at 60000 ms and truncated to whole seconds: 3500 ms gives 3 s and 65000 ms gives 60
    // s.
    SensorWarmupTime = static_cast<uint8_t>(std::min(U16At(image, kOffWarmup), 60000L) / 1000);
    for (int i = 0; i < 10; ++i) {
        const int offset = kOffUnits + kUnitsWidth * i;
        if (!has(offset, kUnitsWidth)) return false;
        EngUnits[i] = readText(image, offset, kUnitsWidth);
    }
    for (int a = 0; a < 2; ++a) {
        if (!has(kOffAlarmEnable + a, 1)) return false;
        AlarmEnable[a] = image[kOffAlarmEnable + a] != 0 ? 1 : 0;
    }
    for (int a = 0; a < 2; ++a) {
        int* fields[3] = {&AlarmSec[a], &AlarmMin[a], &AlarmHour[a]};
        for (int k = 0; k < 3; ++k) {
            const int offset = kOffAlarmTime + 4 * a + k;
            if (!has(offset, 1)) return false;
            *fields[k] = FromBcd(image[offset]);
        }
    }
    if (!has(kOffSOD, 1)) return false;
    // Sample on demand is taken from the image only while gSODSupported is set; otherwise it reads
    // as off.
    EnableSOD = gSODSupported ? image[kOffSOD] : 0;
    if (!has(kOffLoggingStyle, 1)) return false;
    LoggingStyle = image[kOffLoggingStyle];
    if (!has(kOffDeadband, 2)) return false;
    Deadband = static_cast<int>(U16At(image, kOffDeadband));
    for (int i = 0; i < 10; ++i) {
        if (!has(kOffDecPlaces + i, 1)) return false;
        DecPlaces[i] = image[kOffDecPlaces + i];
    }

    auto decimals = [&](auto& values, int first) {
        for (size_t i = 0; i < values.size(); ++i) {
            const int offset = first + 3 * static_cast<int>(i);
            if (!has(offset, 3)) return false;
            values[i] = DecodeDecimal24(U24At(image, offset));
        }
        return true;
    };
    auto raws = [&](std::array<int, 8>& values, int first) {
        for (int i = 0; i < 8; ++i) {
            if (!has(first + 2 * i, 2)) return false;
            values[i] = static_cast<int>(U16At(image, first + 2 * i));
        }
        return true;
    };
    // The arrays are decoded in this order, not in image order. When one falls outside the image,
    // the ones after it in this chain are left unchanged.
    return decimals(PulseUnit, kOffPulseUnit) && decimals(LowerLimit, kOffLowerLimit) &&
           decimals(UpperLimit, kOffUpperLimit) && raws(RawScaleLower, kOffRawLower) &&
           raws(RawScaleUpper, kOffRawUpper) && decimals(DisplayBottom, kOffDisplayBottom) &&
           decimals(DisplayTop, kOffDisplayTop);
}

void SetGeneralDefaultSettings() {
    LoggerName = "Tavimo Logger";
    SampleInterval = "1 day";
    DataWrapAroundFlag = 1;
    FixedBaudRate = 0;
    SensorWarmupTime = 3;
    AlarmHour = {0, 0};
    AlarmMin = {0, 0};
    AlarmSec = {0, 0};
    AlarmEnable = {0, 0};
    // The last connected analog input measures the supply: 0..24 V at raw
    // 0..62384; a logger with one analog channel has none. A count above 8
    // names no channel either.
    const int volts = NumAnalogChannels >= 2 && NumAnalogChannels <= 8 ? NumAnalogChannels - 1 : -1;
    // All eight analog entries are set, including channels beyond the count. Each reads 0..100 %
    // over raw 0..65535, except the supply channel.
    for (int i = 0; i < 8; ++i) {
        AnalogEnable[i] = 1;
        const bool isVolts = i == volts;
        EngUnits[i] = isVolts ? "Volts" : "%";
        RawScaleLower[i] = 0;
        RawScaleUpper[i] = isVolts ? 62384 : 65535;
        LowerLimit[i] = 0;
        UpperLimit[i] = isVolts ? 24 : 100;
        DisplayBottom[i] = 0;
        DisplayTop[i] = isVolts ? 24 : 100;
        DecPlaces[i] = 2;
    }
    for (int p = 0; p < 2; ++p) {
        EngUnits[8 + p] = "Pulses";
        DecPlaces[8 + p] = 0;
        DigitalEnable[p] = 1;
        PulseUnit[p] = 1.0;
    }
    LoggingStyle = 0;
    Deadband = 0;
    EnableSOD = 0;
}

std::string ReadLoggerId() {
    std::vector<uint8_t> bytes;
    // A failed read gives an empty string. Bytes outside 32..127 become blanks, and trailing
    // blanks are kept.
    if (!ReadMemory(bytes, 0, 8, 0)) return "";
    std::string id;
    for (uint8_t b : bytes) id.push_back(b >= 32 && b <= 127 ? static_cast<char>(b) : ' ');
    return id;
}

bool WriteLoggerId(const std::string& id) {
    // The first eight characters are coded to CP1252, and the result is cut or padded with blanks
    // to exactly eight bytes. A text that cannot be coded writes nothing.
    auto encoded = platform::Utf8ToCp1252(Utf8Prefix(id, 8));
    if (!encoded) return false;
    encoded->resize(8, ' ');
    std::vector<uint8_t> bytes(encoded->begin(), encoded->end());
    return WriteMemory(bytes, 0, 8, 0);
}
