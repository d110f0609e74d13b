#pragma once
// config: the settings variables of the connected logger, the settings image
// codec, the defaults and the logger id.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Channel counts, from the logger information (command 0F) and the image.
extern uint8_t NumAnalogChannels;   // 1..8
extern uint8_t NumDigitalChannels;  // 0..2

// ---- Settings variables of the connected logger ----
// Named after the keys of the setup file. Arrays are indexed by channel:
// 0..7 analog, 8..9 the pulse channels where an array has ten entries.
extern std::string LoggerName;                   // at most 32 characters
extern std::string SampleInterval;               // "15 minutes", "1 day", ...
extern std::array<uint8_t, 8> AnalogEnable;      // 0 or 1
extern std::array<uint8_t, 2> DigitalEnable;     // 0 or 1
extern uint8_t DataWrapAroundFlag;               // 1: overwrite the oldest records
extern uint8_t FixedBaudRate;                    // 0 automatic, else the list index
extern uint8_t SensorWarmupTime;                 // seconds 0..60
extern std::array<std::string, 10> EngUnits;     // at most 9 characters each
extern std::array<int, 2> AlarmSec;              // alarm 1 and alarm 2 time of day
extern std::array<int, 2> AlarmMin;
extern std::array<int, 2> AlarmHour;             // 0..23
extern std::array<uint8_t, 2> AlarmEnable;       // 0 or 1
extern uint8_t EnableSOD;                        // sample on demand, 0 or 1
extern uint8_t LoggingStyle;                     // bits 0-1 mode, bit 7 exception logging
extern int Deadband;                             // raw counts 0..65535
extern std::array<uint8_t, 10> DecPlaces;        // 0..6
extern std::array<int, 8> RawScaleLower;         // raw counts 0..65535
extern std::array<int, 8> RawScaleUpper;
extern std::array<double, 8> LowerLimit;         // engineering value at RawScaleLower
extern std::array<double, 8> UpperLimit;         // engineering value at RawScaleUpper
extern std::array<double, 8> DisplayBottom;      // meter column range
extern std::array<double, 8> DisplayTop;
extern std::array<double, 2> PulseUnit;          // engineering value of one pulse

// The oxygen build's settings (the oxygen block of its image). Channel
// indexes 0..6; the other builds never read or write them.
extern uint8_t PO2Channel;
extern uint8_t PO2Units;                         // 0 hPa, 1 mbar
extern uint8_t WaterTempChannel;
extern uint8_t WaterTempUnits;                   // 0 Temp C, 1 Temp F
extern uint8_t ConductivityManualEntry;          // 1: ConductivityManual, not a channel
extern double ConductivityManual;
extern uint8_t ConductivityManualEntryUnits;     // 0 uS/cm, 1 mS/cm
extern uint8_t ConductivityChannel;
extern uint8_t ConductivityUnits;                // 0 uS/cm, 1 mS/cm
extern uint8_t AirPressureManualEntry;           // 1: AirPressureManual, not a channel
extern double AirPressureManual;                 // a pressure, or an altitude
extern uint8_t AirPressureManualEntryUnits;      // pressure unit code 0..7
extern uint8_t AirPressureChannel;
extern uint8_t AirPressureUnits;                 // pressure unit code 0..7
extern uint8_t EnableSalinityDisplay;
extern uint8_t SalinityDisplayChannel;
extern uint8_t EnableO2SaturationDisplay;
extern uint8_t O2SaturationDisplayChannel;
extern uint8_t EnableO2ConcentrationDisplay;
extern uint8_t O2ConcentrationDisplayChannel;
extern uint8_t O2ConcentrationDisplayUnits;      // 0 mg/L, 1 ppm
// Pressure unit codes: 0 hPa, 1 mbar, 2 kPa, 3 inHg, 4 mmHg, 5 PSI, and the
// altitudes 6 feet and 7 meters.

// ---- The logger id ----
// The product code at the start of the id of a logger prepared by us.
inline constexpr const char* kProductCode = "TL2";
// The 8 id characters at logger address 0 (bytes outside 32..127 read as
// blanks), or "" when the logger could not be read.
std::string ReadLoggerId();
// Writes the first 8 characters of id, padded with blanks, at address 0.
// False when the write fails or a character has no Windows-1252 code.
bool WriteLoggerId(const std::string& id);

// ---- The settings image ----
// Every build's image starts with the general part, bytes 0..289.
inline constexpr int kGeneralImageSize = 290;

// Decimal24: the 3-byte signed decimal of the image. Bits 0-19 mantissa
// (six significant digits), bits 20-22 decimal exponent, bit 23 sign.
int32_t EncodeDecimal24(double value);
double DecodeDecimal24(int32_t pattern);
// The pattern a settings image stores for a value: EncodeDecimal24's,
// except for a value below 1000000 that only a pattern with a mantissa
// above 999999 holds (a logger's own, such as the -0.1048575 of erased
// memory), which keeps that pattern, so that a value read from a logger
// and left as it was is written back unchanged.
int32_t StoredDecimal24(double value);
// The widest texts that FormatInvariant gives for a Decimal24 value: a
// sign, a point and eight digits, or a sign, a point, three digits and an
// exponent; each with every digit in turn, for fonts whose digits differ
// in width.
std::vector<std::string> WidestDecimal24Texts();

// Field writers. Each gives false, and writes nothing, when the field lies
// outside the image or the value does not fit: a u16 takes 0..65535, a u24
// 0..16777215; a byte takes the low 8 bits of any value. A text is cut or
// padded with blanks to width and written in Windows-1252; a character
// without a code among the characters written is refused.
bool WriteImageU24(long value, std::vector<uint8_t>& image, int offset);
bool WriteImageU16(long value, std::vector<uint8_t>& image, int offset);
bool WriteImageByte(long value, std::vector<uint8_t>& image, int offset);
bool WriteImageText(const std::string& text, std::vector<uint8_t>& image, int offset, int width);
// A text field as UTF-8: bytes 32..126 and 161..255 are kept, any other byte
// reads as a blank; trailing blanks are cut, leading ones stay. Bytes beyond
// the image read as blanks.
std::string ReadImageText(std::span<const uint8_t> image, int offset, int width);

// The general part shared by every build's codec. EncodeGeneralSettings
// writes bytes 0..289 into an image of at least 290 zero bytes; false when a
// field cannot be written (that field stays zero, every other one is
// written, so that two images compare whole).
// DecodeGeneralSettings reads them into the settings variables; false at
// the first field that runs past the end of the image, with the fields
// before it decoded. The analog and pulse channel counts must be known:
// enable bits of unconnected channels read as 0. readText reads the text
// fields (a build may have its own rule for them).
using ImageTextReader = std::string (*)(std::span<const uint8_t> image, int offset, int width);
bool EncodeGeneralSettings(std::vector<uint8_t>& image);
bool DecodeGeneralSettings(std::span<const uint8_t> image, ImageTextReader readText = &ReadImageText);
// The factory settings of the general part; the channel counts are kept.
// The last connected analog channel gets the 0..24 V range.
void SetGeneralDefaultSettings();

// ---- Replaceable per build (chosen at link time) ----
// The settings variables into a zero-filled image of the build's size;
// false when a field cannot be written (that field stays zero; every other
// field is written).
bool EncodeSettings(std::vector<uint8_t>& image);
// The image into the settings variables; false when the image ends before
// the last field (the fields before it keep their new values).
bool DecodeSettings(std::span<const uint8_t> image);
// Every settings variable to its factory value; the channel counts are kept.
void SetDefaultSettings();
// ----
