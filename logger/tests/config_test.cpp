// The settings image codec, Decimal24 and the default settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "builds/oxygen/Oxygen.h"
#include "logger/Main.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "tests/support/SettingsImage.h"

namespace config_test {

namespace {

using testsupport::FromHex;
using testsupport::Repeat;
using testsupport::ToHex;

// Decimal24 pattern from its parts.
int32_t Pattern(int32_t mantissa, int exponent, bool negative) {
    // Packs the three fields as the tests read them: the mantissa in the low 20 bits, the exponent
    // from bit 20 and the sign at bit 23, so the value is the mantissa divided by ten to the
    // exponent. Pattern(123456, 3, false) is 123456 + 3145728 = 3269184, which decodes to 123.456.
    // A mantissa above 0xFFFFF would carry into the exponent; every call here stays at or below
    // it.
    return mantissa + (exponent << 20) + (negative ? 1 << 23 : 0);
}

// The oxygen build's codec, with the run's channel counts and
// sample-on-demand flag kept.
class SettingsTest : public testsupport::SettingsCodecTest {
protected:
    // Encodes whatever the global settings hold when it is called, so each test sets the globals
    // first and encodes after; DecodeSettings writes the same globals back.
    static std::vector<uint8_t> Encoded() { return EncodedBy(oxygen::EncodeSettings); }
};

// ---------------------------------------------------------------- Decimal24

TEST(Decimal24Test, EncodesToSixSignificantDigits) {
    // Not-a-number has no digits to keep and is expected as the zero pattern; the infinities clamp
    // like any magnitude of a million or more, the negative one keeping its sign.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The cases trace rounding to six digits: 99999.96 at exponent 1 is 999999.6, which rounds to
    // 1000000 and no longer fits, so it drops to exponent 0 as 100000; 99999.94 gives 999999.4 and
    // keeps 999999 at exponent 1. With the exponent capped at 7, 0.000123456 becomes 1234.56 and
    // rounds to 1235.
    struct Case {
        double value;
        int32_t pattern;
    } cases[] = {
        {0.0, 0},
        {nan, 0},
        {0.1, Pattern(100000, 6, false)},
        {-2.5, Pattern(250000, 5, true)},
        {123.456, Pattern(123456, 3, false)},
        {1.0, Pattern(100000, 5, false)},
        {10000000, Pattern(999999, 0, false)},
        {1000000, Pattern(999999, 0, false)},
        {inf, Pattern(999999, 0, false)},
        {-inf, Pattern(999999, 0, true)},
        {99999.96, Pattern(100000, 0, false)},
        {99999.94, Pattern(999999, 1, false)},
        {123456.7, Pattern(123457, 0, false)},
        {999999.6, Pattern(999999, 0, false)},
        // Binary noise: 10.96525 x 10^4 is 109652.49999999999.
        {10.96525, Pattern(109653, 4, false)},
        // The exponent stops at 7: small magnitudes keep fewer digits.
        {0.000123456, Pattern(1235, 7, false)},
        {0.00000005, Pattern(1, 7, false)},
        {0.00000004, Pattern(0, 7, false)},
        {-0.00000001, Pattern(0, 7, true)},
    };
    // The input value is streamed so that a failing case names itself.
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeDecimal24(c.value), c.pattern) << c.value;
    }
}

TEST(Decimal24Test, Decodes) {
    EXPECT_EQ(DecodeDecimal24(0), 0.0);
    EXPECT_DOUBLE_EQ(DecodeDecimal24(Pattern(123456, 3, false)), 123.456);
    EXPECT_DOUBLE_EQ(DecodeDecimal24(Pattern(250000, 5, true)), -2.5);
    EXPECT_DOUBLE_EQ(DecodeDecimal24(Pattern(999999, 0, false)), 999999.0);
    // Pattern(100000, 7, false) is 100000 / 10^7 = 0.01.
    EXPECT_DOUBLE_EQ(DecodeDecimal24(Pattern(100000, 7, false)), 0.01);
    // The all-zero mantissa with the sign keeps the sign of zero.
    EXPECT_EQ(DecodeDecimal24(Pattern(0, 7, true)), 0.0);
    // EXPECT_EQ against 0.0 also passes for positive zero, since -0.0 == 0.0; only signbit tells
    // the two apart.
    EXPECT_TRUE(std::signbit(DecodeDecimal24(Pattern(0, 7, true))));
    // A mantissa field above 999999 decodes as it stands.
    EXPECT_DOUBLE_EQ(DecodeDecimal24(0x0FFFFF), 1048575.0);
}

TEST(Decimal24Test, EveryNormalisedPatternRoundTrips) {
    // Every mismatch is counted but only the first five are reported, so a rule broken for a whole
    // exponent does not bury the output under a million failures.
    long failures = 0;
    // Two signs, eight exponents and 900000 six-digit mantissas: 14.4 million patterns, each
    // decoded and encoded again.
    for (int sign = 0; sign < 2; ++sign)
        for (int e = 0; e < 8; ++e)
            for (int32_t m = 100000; m <= 999999; ++m) {
                const int32_t p = Pattern(m, e, sign != 0);
                const int32_t again = EncodeDecimal24(DecodeDecimal24(p));
                if (again != p && ++failures <= 5)
                    ADD_FAILURE() << "m " << m << " e " << e << " sign " << sign << " re-encodes as " << again;
            }
    EXPECT_EQ(failures, 0);
}

// A pattern whose mantissa lies above 999999 (erased memory holds
// 0xFFFFFF, -0.1048575) is no encoder's, but a logger may hold one: shown
// as its text and read back, as the setup editor and the setup file do, it
// is stored as the same pattern (unless an encoder's pattern holds the same
// value). Below 1000000 nothing else changes.
TEST(Decimal24Test, ALoggersWideMantissaIsStoredBackUnchanged) {
    long failures = 0;
    for (int sign = 0; sign < 2; ++sign)
        for (int e = 1; e < 8; ++e)
            for (int32_t m = 1000000; m <= 0xFFFFF; ++m) {
                const int32_t p = Pattern(m, e, sign != 0);
                // Goes through text the way the editor does: the decoded value is formatted, its
                // leading number parsed, and the parsed value stored.
                const int32_t again = StoredDecimal24(LeadingNumber(FormatInvariant(DecodeDecimal24(p))));
                // A mantissa ending in 0 holds the value of a pattern of the
                // encoder's (m / 10, e - 1), which it is stored as.
                const int32_t expected = m % 10 == 0 ? Pattern(m / 10, e - 1, sign != 0) : p;
                if (again != expected && ++failures <= 5)
                    ADD_FAILURE() << "m " << m << " e " << e << " sign " << sign << " is stored as " << again;
            }
    EXPECT_EQ(failures, 0);
    // The all-ones pattern, stored straight from its decoded value without text, keeps its own
    // bits.
    EXPECT_EQ(StoredDecimal24(DecodeDecimal24(0xFFFFFF)), 0xFFFFFF);
    // What an encoder gives stays as it gives it.
    for (double v : {0.0, 0.1, -2.5, 12.3456789, 123.456, 999999.0, 1000000.0, 10000000.0, 0.0000123, 0.10485751})
        EXPECT_EQ(StoredDecimal24(v), EncodeDecimal24(v)) << v;
    // Beyond the range the editor holds, the encoder's limit stands.
    EXPECT_EQ(StoredDecimal24(DecodeDecimal24(0x0FFFFF)), EncodeDecimal24(1048575.0));
}

// Every text a Decimal24 value shows is no wider than the widest texts
// the entry boxes make room for, in characters of each kind.
TEST(Decimal24Test, TheWidestTextsCoverEveryValuesText) {
    size_t longest = 0;
    // Only total lengths are compared: each candidate's text against the longest of the widest
    // texts.
    for (const std::string& t : WidestDecimal24Texts()) longest = std::max(longest, t.size());
    // The candidates are all negative and mix the largest exponent, the widest mantissa field and
    // exponent 0.
    for (int32_t p : {0xFFFFFF, Pattern(999999, 7, true), Pattern(999, 7, true), Pattern(1048575, 1, true),
                      Pattern(1, 7, true), Pattern(123456, 0, true)})
        EXPECT_LE(FormatInvariant(DecodeDecimal24(p)).size(), longest) << p;
}

// ---------------------------------------------------------------- images

// The default image as the tables lay it out, with the "Volts" channel at
// voltsIndex.
std::vector<uint8_t> DefaultImage(int analog, int pulse, int voltsIndex) {
    // The oxygen block appended here is 15 listed bytes plus 10 zeros, 25 in all, so with the
    // general part the image is 290 + 25 = 315 bytes and the block starts at byte 290, the offset
    // DecodeRules edits.
    std::string h = testsupport::GeneralDefaultHex(analog, pulse, voltsIndex);
    // Oxygen block: conductivity and air pressure entered by hand, the
    // pressure as an altitude (unit 6) of 0.
    h += "00 00 00 00 01 00 00 00 00 00 01 00 00 00 06" + Repeat("00", 10);
    return FromHex(h);
}

TEST_F(SettingsTest, DefaultImagesMatchTheLayout) {
    struct Case {
        int analog, pulse, volts;
    } cases[] = {{8, 2, 7}, {3, 1, 2}};
    // The volts index in each case is the last analog channel: 7 of 8, 2 of 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.analog);
        // The channel counts are set before the defaults, since where "Volts" goes depends on
        // them.
        Channels(c.analog, c.pulse);
        oxygen::SetDefaultSettings();
        const auto expected = DefaultImage(c.analog, c.pulse, c.volts);
        ASSERT_EQ(expected.size(), 315u);
        // Compared as hex text so that a mismatch shows which byte differs.
        EXPECT_EQ(ToHex(Encoded()), ToHex(expected));
    }
}

TEST_F(SettingsTest, EncodeDecodeEncodeKeepsTheImage) {
    Channels(8, 2);
    oxygen::SetDefaultSettings();
    auto first = Encoded();
    // The default image must decode and re-encode byte for byte.
    ASSERT_TRUE(oxygen::DecodeSettings(first));
    EXPECT_EQ(ToHex(Encoded()), ToHex(first));

    // A fuller set of settings, the oxygen block included.
    gSODSupported = true;
    // The leading blank and the letters ß and Ü, which have Windows-1252 codes, must all come back
    // unchanged.
    LoggerName = " Meßstelle Ü-3";
    SampleInterval = "15 minutes";
    AnalogEnable = {1, 0, 1, 1, 0, 1, 1, 0};
    DigitalEnable = {0, 1};
    FixedBaudRate = 5;
    DataWrapAroundFlag = 0;
    SensorWarmupTime = 60;
    EngUnits[2] = "mS/cm";
    AlarmEnable = {1, 1};
    AlarmHour = {23, 7};
    AlarmMin = {59, 30};
    AlarmSec = {1, 0};
    EnableSOD = 1;
    LoggingStyle = 0x82;
    Deadband = 65535;
    DecPlaces[4] = 6;
    RawScaleLower[5] = 1234;
    RawScaleUpper[5] = 0;
    LowerLimit[1] = -12.5;
    UpperLimit[1] = 0.000123;
    DisplayBottom[6] = -999999;
    DisplayTop[6] = 123456;
    PulseUnit[1] = 0.01;
    PO2Channel = 3;
    PO2Units = 1;
    WaterTempChannel = 6;
    ConductivityManualEntry = 0;
    ConductivityManual = 53.087;
    ConductivityManualEntryUnits = 1;
    AirPressureManual = 1013.25;
    AirPressureManualEntryUnits = 7;
    AirPressureUnits = 5;
    EnableO2ConcentrationDisplay = 1;
    O2ConcentrationDisplayChannel = 4;
    O2ConcentrationDisplayUnits = 1;
    first = Encoded();
    ASSERT_TRUE(oxygen::DecodeSettings(first));
    EXPECT_EQ(LoggerName, " Meßstelle Ü-3");
    // Compared with 53.087 after one Decimal24 round trip, not with the literal, since the image
    // holds only the rounded pattern.
    EXPECT_EQ(ConductivityManual, DecodeDecimal24(EncodeDecimal24(53.087)));
    // A second encode of the decoded settings must reproduce the first image, so no field drifts
    // over a decode-encode cycle.
    EXPECT_EQ(ToHex(Encoded()), ToHex(first));
}

// A logger whose number fields are erased (0xFF): its values, shown and
// read back as the setup editor does, encode to the same image, so the
// editor sees no change and programs nothing rounded.
TEST_F(SettingsTest, ErasedNumberFieldsEncodeBackUnchanged) {
    Channels(8, 2);
    oxygen::SetDefaultSettings();
    std::vector<uint8_t> image = Encoded();
    // Bytes 188 to 289 are 102 bytes: 34 three-byte Decimal24 fields, the four limits of 8
    // channels (32) and the 2 pulse units, the same values the loops below pass through text.
    std::fill(image.begin() + 188, image.begin() + 290, uint8_t{0xFF});
    ASSERT_TRUE(oxygen::DecodeSettings(image));
    // Each erased field is the all-ones pattern, -1048575 / 10^7.
    EXPECT_EQ(FormatInvariant(UpperLimit[0]), "-0.1048575");
    auto throughText = [](double& v) { v = LeadingNumber(FormatInvariant(v)); };
    for (int i = 0; i < 8; ++i)
        for (double* v : {&LowerLimit[i], &UpperLimit[i], &DisplayBottom[i], &DisplayTop[i]}) throughText(*v);
    for (double& v : PulseUnit) throughText(v);
    // After the text round trip the erased bytes must encode back as 0xFF, not as a rounded value.
    EXPECT_EQ(ToHex(Encoded()), ToHex(image));
}

TEST_F(SettingsTest, FewerChannelsClearTheirEnableBitsOnDecode) {
    Channels(3, 1);
    oxygen::SetDefaultSettings();
    auto first = Encoded();
    ASSERT_TRUE(oxygen::DecodeSettings(first));
    auto second = Encoded();
    // Defaults set every enable bit, also for channels the logger lacks: 0xFF for the 8 analog
    // bits and 0x03 for the 2 pulse bits.
    EXPECT_EQ(first[37], 0xFF);
    EXPECT_EQ(first[38], 0x03);
    // Decoding with 3 analog and 1 pulse channel keeps only the low 3 and the low 1 bits: 0x07 and
    // 0x01.
    EXPECT_EQ(second[37], 0x07);
    EXPECT_EQ(second[38], 0x01);
    // With the two masks copied back, every other byte must match.
    second[37] = first[37];
    second[38] = first[38];
    EXPECT_EQ(ToHex(second), ToHex(first));
}

TEST_F(SettingsTest, SampleIntervalTexts) {
    struct Case {
        const char* text;
        int count, unit;
        const char* decoded;
    } cases[] = {
        {"1 day", 1, 3, "1 day"},
        {"2 days", 2, 3, "2 days"},
        {"2 hours", 2, 2, "2 hours"},
        {"15 minutes", 15, 1, "15 minutes"},
        {"90 seconds", 90, 0, "90 seconds"},
        {"1 second", 1, 0, "1 second"},
        {"0 second", 0, 0, "0 second"},
        {"  30 min", 30, 1, "30 minutes"},
        {"1.5 minutes", 2, 1, "2 minutes"},  // halves to even
        {"2.5 hours", 2, 2, "2 hours"},
        {"65535 seconds", 65535, 0, "65535 seconds"},
        {"5 Minutes", 5, 0, "5 seconds"},    // the unit words are case-sensitive
        {"", 0, 0, "0 second"},
    };
    // Defaults are set once; each case changes only the interval text.
    oxygen::SetDefaultSettings();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SampleInterval = c.text;
        auto image = Encoded();
        // The count is little-endian in bytes 32 and 33, the unit code in byte 34: 0 seconds, 1
        // minutes, 2 hours, 3 days. "1.5 minutes" rounds half to even to 2, and so does "2.5
        // hours"; "5 Minutes" is no known word and falls to seconds; "  30 min" shows leading
        // blanks and "min" accepted.
        EXPECT_EQ(image[32] + 256 * image[33], c.count);
        EXPECT_EQ(image[34], c.unit);
        ASSERT_TRUE(oxygen::DecodeSettings(image));
        // The decoded text is the count and the unit's word, singular in the cases with 0 and 1.
        EXPECT_EQ(SampleInterval, c.decoded);
    }
    // An unknown unit code reads as days.
    auto image = Encoded();
    image[32] = 1;
    image[33] = 0;
    // Unit code 9 lies outside 0 to 3 and reads as days.
    image[34] = 9;
    ASSERT_TRUE(oxygen::DecodeSettings(image));
    EXPECT_EQ(SampleInterval, "1 day");
}

TEST_F(SettingsTest, EncodeRefusesValuesThatDoNotFit) {
    struct Case {
        const char* name;
        std::function<void()> set;
        // The offsets trace the layout: name 0-31, interval 32-33, baud and wrap 39, warm-up
        // 40-41, threshold 46-47, nine-byte unit texts from 48 (channel 4 at 48 + 4 × 9),
        // four-byte alarm records at 138 and 142 (a refusal zeroes the whole record), and two-byte
        // raw scales from 156 (lower) and 172 (upper, channel 3 at 172 + 6).
        int offset, width; // the refused field in the image
    } cases[] = {
        {"name without a code", [] { LoggerName = "Ω-Sonde"; }, 0, 32},
        {"interval count too big", [] { SampleInterval = "65536 days"; }, 32, 2},
        {"negative interval", [] { SampleInterval = "-1 day"; }, 32, 2},
        {"baud rate and wrap above 255", [] { FixedBaudRate = 128; }, 39, 1},
        {"warm-up of 66 s", [] { SensorWarmupTime = 66; }, 40, 2},
        {"threshold too big", [] { Deadband = 65536; }, 46, 2},
        {"negative threshold", [] { Deadband = -1; }, 46, 2},
        {"units without a code", [] { EngUnits[4] = "µ→"; }, 48 + 36, 9},
        {"alarm hour 160", [] { AlarmHour[1] = 160; }, 142, 4},
        {"negative alarm second", [] { AlarmSec[0] = -1; }, 138, 4},
        {"raw scale too big", [] { RawScaleUpper[3] = 70000; }, 172 + 6, 2},
        {"negative raw scale", [] { RawScaleLower[0] = -5; }, 156, 2},
    };
    Channels(8, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        oxygen::SetDefaultSettings();
        const auto good = Encoded();
        c.set();
        std::vector<uint8_t> image;
        // Encoding reports the refusal by returning false but still fills the rest of the image.
        EXPECT_FALSE(oxygen::EncodeSettings(image));
        ASSERT_EQ(image.size(), 315u);
        // The refused field stays zero; every other field is written, the
        // oxygen block too, so that a change after it still shows.
        for (int i = 0; i < 315; ++i) {
            if (i >= c.offset && i < c.offset + c.width)
                ASSERT_EQ(image[i], 0) << "byte " << i;
            else
                ASSERT_EQ(image[i], good[i]) << "byte " << i;
        }
    }
    // The largest values that fit are accepted.
    oxygen::SetDefaultSettings();
    // Byte 39 holds the baud rate times two plus the wrap flag, as the 0x0B in DecodeRules is 5 ×
    // 2 + 1: 127 with wrap 1 gives 255, and the refused 128 would need 256.
    FixedBaudRate = 127;
    DataWrapAroundFlag = 1;
    // Warm-up is stored in milliseconds in 16 bits: 65 s is 65000 and fits, 66 s is 66000 and
    // exceeds 65535. Decoding truncates: 0x0BB7, 2999 ms, reads as 2, and 0xFFFF reads as 60.
    SensorWarmupTime = 65;
    // The alarm hour byte holds the tens in the high nibble and the units in the low one, as 0x23
    // reads 23 in DecodeRules: 159 gives 15 and 9, 0xF9, while 160 would need 16 tens.
    AlarmHour = {159, 23};
    std::vector<uint8_t> image;
    EXPECT_TRUE(oxygen::EncodeSettings(image));
    EXPECT_EQ(image[39], 255);
    // Byte 140 is the hour of the first alarm record, which starts at 138.
    EXPECT_EQ(image[140], 0xF9);
}

TEST_F(SettingsTest, TextFields) {
    oxygen::SetDefaultSettings();
    // 39 characters; only the first 32 fit the name field.
    LoggerName = std::string(30, 'a') + "bcdefghij";
    // Tab and DEL read back as blanks, and trailing blanks are dropped on decode, leaving "Temp
    // C".
    EngUnits[0] = "Temp\tC\x7f";
    // A field of blanks only decodes to the empty text, while leading blanks, as in "  mg/L", are
    // kept.
    EngUnits[1] = "         ";
    EngUnits[2] = "  mg/L";
    EngUnits[3] = "µS/cm";
    EngUnits[4] = "€/m3";
    auto image = Encoded();
    EXPECT_EQ(std::string(image.begin(), image.begin() + 32), std::string(30, 'a') + "bc");
    // Channel 3's unit text starts at 48 + 3 × 9 = 75.
    EXPECT_EQ(image[48 + 27], 0xB5); // µ in Windows-1252
    ASSERT_TRUE(oxygen::DecodeSettings(image));
    EXPECT_EQ(LoggerName, std::string(30, 'a') + "bc");
    EXPECT_EQ(EngUnits[0], "Temp C");
    EXPECT_EQ(EngUnits[1], "");
    EXPECT_EQ(EngUnits[2], "  mg/L");
    EXPECT_EQ(EngUnits[3], "µS/cm");
    // Windows-1252 codes 128..160 are written but read back as blanks.
    EXPECT_EQ(image[48 + 36], 0x80);
    // The euro sign written as 0x80 comes back as a blank.
    EXPECT_EQ(EngUnits[4], " /m3");
    // A character that is cut off needs no code.
    LoggerName = std::string(31, 'a') + "é→";
    EXPECT_TRUE(oxygen::EncodeSettings(image));
    EXPECT_EQ(image[31], 0xE9);

    // Bytes outside 32..126 and 161..255 read as blanks; a zero-filled field
    // is empty.
    std::vector<uint8_t> field{'A', 0, 127, 128, 160, 161, 'B', 0, 0};
    // Here 0, 127, 128 and 160 become four blanks, 161 stays as ¡, and the trailing zeros are
    // trimmed.
    EXPECT_EQ(ReadImageText(field, 0, 9), "A" + std::string(4, ' ') + "¡B");
    EXPECT_EQ(ReadImageText(std::vector<uint8_t>(9, 0), 0, 9), "");
    // From byte 6 the text is 'B' followed by zeros, which are trimmed.
    EXPECT_EQ(ReadImageText(field, 6, 9), "B");

    std::vector<uint8_t> small(4, 0);
    // The two letters are padded with a blank to fill the three bytes from offset 1; byte 0 is
    // untouched.
    EXPECT_TRUE(WriteImageText("ab", small, 1, 3));
    EXPECT_EQ(small, (std::vector<uint8_t>{0, 'a', 'b', ' '}));
    // Three bytes from offset 2 would run past the four-byte buffer, so the write is refused.
    EXPECT_FALSE(WriteImageText("ab", small, 2, 3));
    // A 16-bit value at offset 3 needs byte 4; the next line refuses a negative 24-bit value.
    EXPECT_FALSE(WriteImageU16(1, small, 3));
    EXPECT_FALSE(WriteImageU24(-1, small, 0));
    // WriteImageByte accepts 0x1FF and stores its low byte, 0xFF.
    EXPECT_TRUE(WriteImageByte(0x1FF, small, 3));
    EXPECT_EQ(small[3], 0xFF);
}

// Every variable that decoding sets, to values no image in these tests
// holds, so a test sees which were taken and which kept.
void Scramble() {
    LoggerName = "old";
    SampleInterval = "old";
    AnalogEnable.fill(7);
    DigitalEnable.fill(7);
    DataWrapAroundFlag = FixedBaudRate = SensorWarmupTime = 77;
    EngUnits.fill("old");
    AlarmSec = AlarmMin = AlarmHour = {77, 77};
    AlarmEnable.fill(7);
    EnableSOD = LoggingStyle = 77;
    Deadband = 77;
    DecPlaces.fill(77);
    RawScaleLower.fill(77);
    RawScaleUpper.fill(77);
    LowerLimit.fill(77);
    UpperLimit.fill(77);
    DisplayBottom.fill(77);
    DisplayTop.fill(77);
    PulseUnit.fill(77);
    for (uint8_t* b : {&PO2Channel, &PO2Units, &WaterTempChannel, &WaterTempUnits, &ConductivityManualEntry,
                       &ConductivityManualEntryUnits, &ConductivityChannel, &ConductivityUnits,
                       &AirPressureManualEntry, &AirPressureManualEntryUnits, &AirPressureChannel,
                       &AirPressureUnits, &EnableSalinityDisplay, &SalinityDisplayChannel,
                       &EnableO2SaturationDisplay, &O2SaturationDisplayChannel, &EnableO2ConcentrationDisplay,
                       &O2ConcentrationDisplayChannel, &O2ConcentrationDisplayUnits})
        *b = 77;
    ConductivityManual = AirPressureManual = 77;
}

void ExpectOxygenDefaults() {
    // In the oxygen defaults every byte listed here is 0; only the two manual-entry flags, the
    // pressure entry unit 6 and the two zero manual values are checked apart.
    for (uint8_t b : {PO2Channel, PO2Units, WaterTempChannel, WaterTempUnits, ConductivityManualEntryUnits,
                      ConductivityChannel, ConductivityUnits, AirPressureChannel, AirPressureUnits,
                      EnableSalinityDisplay, SalinityDisplayChannel, EnableO2SaturationDisplay,
                      O2SaturationDisplayChannel, EnableO2ConcentrationDisplay, O2ConcentrationDisplayChannel,
                      O2ConcentrationDisplayUnits})
        EXPECT_EQ(b, 0);
    EXPECT_EQ(ConductivityManualEntry, 1);
    EXPECT_EQ(AirPressureManualEntry, 1);
    EXPECT_EQ(AirPressureManualEntryUnits, 6);
    EXPECT_EQ(ConductivityManual, 0.0);
    EXPECT_EQ(AirPressureManual, 0.0);
}

void ExpectGeneralDefaults() {
    // Three spot values stand for the whole general default set.
    EXPECT_EQ(LoggerName, "Tavimo Logger");
    EXPECT_EQ(SampleInterval, "1 day");
    EXPECT_EQ(DisplayTop[0], 100.0);
}

TEST_F(SettingsTest, DecodeRules) {
    using Image = std::vector<uint8_t>;
    // In the mask cases bit i is channel i: 0xA5 is 1010 0101, bits 0, 2, 5 and 7, so those
    // channels are enabled; channels past the decoding count read 0 whatever their bits.
    struct Case {
        const char* name;
        int analog, pulse;
        bool sod;
        std::function<void(Image&)> edit; // applied to the default image
        bool result;
        std::function<void()> check;
    } cases[] = {
        {"analog mask with three channels", 3, 2, false, [](Image& im) { im[37] = 0xFF; }, true,
         [] { EXPECT_EQ(AnalogEnable, (std::array<uint8_t, 8>{1, 1, 1, 0, 0, 0, 0, 0})); }},
        {"analog mask bits", 8, 2, false, [](Image& im) { im[37] = 0xA5; }, true,
         [] { EXPECT_EQ(AnalogEnable, (std::array<uint8_t, 8>{1, 0, 1, 0, 0, 1, 0, 1})); }},
        {"pulse mask with one channel", 8, 1, false, [](Image& im) { im[38] = 0xFF; }, true,
         [] { EXPECT_EQ(DigitalEnable, (std::array<uint8_t, 2>{1, 0})); }},
        {"pulse mask with no channel", 8, 0, false, [](Image& im) { im[38] = 0x03; }, true,
         [] { EXPECT_EQ(DigitalEnable, (std::array<uint8_t, 2>{0, 0})); }},
        {"wrap flag and baud rate", 8, 2, false, [](Image& im) { im[39] = 0x0B; }, true,
         [] {
             // 0x0B = 5 × 2 + 1: the low bit is the wrap flag, the rest the baud rate.
             EXPECT_EQ(DataWrapAroundFlag, 1);
             EXPECT_EQ(FixedBaudRate, 5);
         }},
        {"warm-up 65535 ms", 8, 2, false, [](Image& im) { im[40] = 0xFF, im[41] = 0xFF; }, true,
         [] { EXPECT_EQ(SensorWarmupTime, 60); }},
        {"warm-up 2999 ms", 8, 2, false, [](Image& im) { im[40] = 0xB7, im[41] = 0x0B; }, true,
         [] { EXPECT_EQ(SensorWarmupTime, 2); }},
        {"alarm bytes", 8, 2, false,
         [](Image& im) {
             // Bit 7 of byte 42 sets only the first alarm's enable; bytes 142 to 145 are the
             // second alarm's record, whose hex digits read as decimal: second 59, minute 7, hour
             // 23.
             im[42] = 0x80;
             for (int k = 0; k < 4; ++k) im[142 + k] = std::array<uint8_t, 4>{0x59, 0x07, 0x23, 0x00}[k];
         },
         true,
         [] {
             EXPECT_EQ(AlarmEnable, (std::array<uint8_t, 2>{1, 0}));
             EXPECT_EQ(AlarmSec[1], 59);
             EXPECT_EQ(AlarmMin[1], 7);
             EXPECT_EQ(AlarmHour[1], 23);
         }},
        {"sample on demand not supported", 8, 2, false, [](Image& im) { im[44] = 1; }, true,
         [] { EXPECT_EQ(EnableSOD, 0); }},
        {"sample on demand supported", 8, 2, true, [](Image& im) { im[44] = 1; }, true,
         [] { EXPECT_EQ(EnableSOD, 1); }},
        {"style, threshold, decimals unchecked", 8, 2, false,
         [](Image& im) { im[45] = 0x81, im[46] = 0x34, im[47] = 0x12, im[155] = 9; }, true,
         [] {
             // The threshold is little-endian from 0x34 at byte 46 and 0x12 at 47; DecPlaces[9] at
             // byte 155 takes 9 with no range check.
             EXPECT_EQ(LoggingStyle, 0x81);
             EXPECT_EQ(Deadband, 0x1234);
             EXPECT_EQ(DecPlaces[9], 9);
         }},
        {"erased oxygen block", 8, 2, false, [](Image& im) { std::fill(im.begin() + 290, im.end(), 0xFF); },
         true, [] { ExpectGeneralDefaults(), ExpectOxygenDefaults(); }},
        {"oxygen channel 7 ignores the block", 8, 2, false,
         [](Image& im) { std::fill(im.begin() + 290, im.end(), 1), im[290] = 7; }, true,
         [] { ExpectOxygenDefaults(); }},
        {"oxygen read rules", 8, 2, false,
         [](Image& im) {
             // channel 3, units 0xFE And 1, temperature channel 7 refused,
             // manual conductivity -2.5, pressure units 8 refused / 7 taken.
             const Image block = FromHex("03 FE 07 03 02 90 D0 D3 06 01 01 A0 86 51 07 06 08 03 06 "
                                         "07 02 05 09 01 03");
             // The block is copied over bytes 290 onward; each value the comment calls refused
             // reads as 0, the others as given.
             std::copy(block.begin(), block.end(), im.begin() + 290);
         },
         true,
         [] {
             EXPECT_EQ(PO2Channel, 3);
             EXPECT_EQ(PO2Units, 0);
             EXPECT_EQ(WaterTempChannel, 0);
             EXPECT_EQ(WaterTempUnits, 1);
             EXPECT_EQ(ConductivityManualEntry, 0);
             EXPECT_DOUBLE_EQ(ConductivityManual, -2.5);
             EXPECT_EQ(ConductivityChannel, 6);
             EXPECT_EQ(ConductivityUnits, 1);
             EXPECT_EQ(AirPressureManualEntry, 1);
             EXPECT_DOUBLE_EQ(AirPressureManual, 1.0);
             EXPECT_EQ(AirPressureManualEntryUnits, 7);
             EXPECT_EQ(AirPressureChannel, 6);
             EXPECT_EQ(AirPressureUnits, 0);
             EXPECT_EQ(EnableSalinityDisplay, 1);
             EXPECT_EQ(SalinityDisplayChannel, 6);
             EXPECT_EQ(EnableO2SaturationDisplay, 1);
             EXPECT_EQ(O2SaturationDisplayChannel, 2);
             EXPECT_EQ(EnableO2ConcentrationDisplay, 1);
             EXPECT_EQ(O2ConcentrationDisplayChannel, 0);
             EXPECT_EQ(O2ConcentrationDisplayUnits, 1);
             EXPECT_EQ(ConductivityManualEntryUnits, 1);
         }},
        {"oxygen channel 3 with pressure unit 9", 8, 2, false,
         [](Image& im) { im[290] = 3, im[306] = 9; }, true,
         [] {
             EXPECT_EQ(PO2Channel, 3);
             // Pressure unit 9 at byte 306 is refused and reads 0, while the oxygen channel is
             // still taken.
             EXPECT_EQ(AirPressureUnits, 0);
         }},
        {"image ends inside the oxygen block", 8, 2, false,
         [](Image& im) { im[290] = 3, im.resize(291); }, false,
         [] {
             // A block cut after its first byte fails the decode, yet the general part and the
             // channel byte are taken, and the unread oxygen fields hold their defaults (6 for the
             // pressure entry units), not the scrambled 77. With 0xFF in that one byte instead,
             // the same cut decodes true as an erased block.
             ExpectGeneralDefaults();
             EXPECT_EQ(PO2Channel, 3);
             EXPECT_EQ(PO2Units, 0);
             EXPECT_EQ(AirPressureManualEntryUnits, 6);
         }},
        {"erased block cut short", 8, 2, false, [](Image& im) { im[290] = 0xFF, im.resize(291); }, true,
         [] { ExpectOxygenDefaults(); }},
        {"image without the oxygen block", 8, 2, false, [](Image& im) { im.resize(290); }, false,
         [] { ExpectGeneralDefaults(), ExpectOxygenDefaults(); }},
        {"image ends inside the manual conductivity", 8, 2, false,
         [](Image& im) { im[290] = 2, im[294] = 1, im.resize(297); }, false,
         [] {
             // The manual conductivity does not fit in 297 bytes and keeps its default 0.0, while
             // the channel before it is taken.
             EXPECT_EQ(PO2Channel, 2);
             EXPECT_EQ(ConductivityManual, 0.0);
         }},
        {"image ends inside the lower limits", 8, 2, false, [](Image& im) { im.resize(200); }, false,
         [] {
             // Decoding stops at the first field that crosses the cut, in decode order rather than
             // image order: PulseUnit[1] and LowerLimit[1] are taken, and LowerLimit[2] and all
             // decoded after it, RawScaleUpper and the oxygen block included, keep the scrambled
             // 77.
             EXPECT_EQ(PulseUnit[1], 1.0);
             EXPECT_EQ(LowerLimit[1], 0.0);
             EXPECT_EQ(LowerLimit[2], 77.0);
             EXPECT_EQ(RawScaleUpper[0], 77); // decoded after the limits
             EXPECT_EQ(PO2Channel, 77);
         }},
        {"image ends inside the name", 8, 2, false, [](Image& im) { im.resize(20); }, false,
         [] { EXPECT_EQ(LoggerName, "old"); }},
        {"empty image", 8, 2, false, [](Image& im) { im.clear(); }, false,
         [] { EXPECT_EQ(LoggerName, "old"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The image is always built with 8 analog and 2 pulse channels so every edit sees the same
        // layout; the case's own counts apply only to decoding.
        Channels(8, 2);
        oxygen::SetDefaultSettings();
        Image image = Encoded();
        c.edit(image);
        Channels(c.analog, c.pulse);
        gSODSupported = c.sod;
        // Scrambling after encoding and before decoding means only what the decoder writes can
        // replace the marks.
        Scramble();
        EXPECT_EQ(oxygen::DecodeSettings(image), c.result);
        c.check();
    }
}

// Volts goes on the last analog channel only for 2 to 8 channels; 1, 0, 9 and 255 give none.
TEST_F(SettingsTest, DefaultsPutVoltsOnTheLastConnectedChannel) {
    struct Case {
        int analog;
        int volts; // -1: none
    } cases[] = {{8, 7}, {3, 2}, {1, -1}, {0, -1}, {9, -1}, {255, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.analog);
        Channels(c.analog, 1);
        Scramble();
        oxygen::SetDefaultSettings();
        // The counts stay as given, 255 included; setting defaults does not clamp them.
        EXPECT_EQ(NumAnalogChannels, c.analog);
        EXPECT_EQ(NumDigitalChannels, 1);
        // All 8 analog slots get defaults and stay enabled whatever the count.
        for (int i = 0; i < 8; ++i) {
            const bool volts = i == c.volts;
            EXPECT_EQ(EngUnits[i], volts ? "Volts" : "%") << i;
            EXPECT_EQ(RawScaleUpper[i], volts ? 62384 : 65535) << i;
            EXPECT_EQ(UpperLimit[i], volts ? 24.0 : 100.0) << i;
            EXPECT_EQ(DisplayTop[i], volts ? 24.0 : 100.0) << i;
            EXPECT_EQ(AnalogEnable[i], 1);
            EXPECT_EQ(DecPlaces[i], 2);
        }
        // Entries 8 and 9 follow the analog ones: entry 8's unit is "Pulses" and entry 9 has 0
        // decimals.
        EXPECT_EQ(EngUnits[8], "Pulses");
        EXPECT_EQ(DecPlaces[9], 0);
        // Defaults also overwrite every scrambled oxygen field.
        ExpectOxygenDefaults();
    }
}

} // namespace

}  // namespace config_test
