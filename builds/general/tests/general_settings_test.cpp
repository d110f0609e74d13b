// The general build's settings image: 290 bytes, the general part alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "builds/general/General.h"
#include "builds/oxygen/Oxygen.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "tests/support/SettingsImage.h"

namespace general_settings_test {

namespace {

using testsupport::FromHex;
using testsupport::ToHex;

// The factory image of the general build as the layout gives it, with the
// "Volts" channel at voltsIndex. It ends with the display tops: nothing
// follows byte 289.
std::vector<uint8_t> GoldenDefaultImage(int analog, int pulse, int voltsIndex) {
    return FromHex(testsupport::GeneralDefaultHex(analog, pulse, voltsIndex));
}

// Every variable that decoding may set, oxygen ones included, to values no
// image here holds.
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
    PO2Channel = ConductivityManualEntry = AirPressureManualEntry = AirPressureManualEntryUnits = 77;
    ConductivityManual = AirPressureManual = 77;
}

// The oxygen variables as Scramble left them: this build never sets them.
void ExpectOxygenUntouched() {
    EXPECT_EQ(PO2Channel, 77);
    EXPECT_EQ(ConductivityManualEntry, 77);
    EXPECT_EQ(AirPressureManualEntry, 77);
    EXPECT_EQ(AirPressureManualEntryUnits, 77);
    EXPECT_EQ(ConductivityManual, 77.0);
}

class GeneralSettingsTest : public testsupport::SettingsCodecTest {
protected:
    static std::vector<uint8_t> Encoded() { return EncodedBy(EncodeSettings); }
};

TEST_F(GeneralSettingsTest, DefaultImagesAreTheGeneralPartAlone) {
    struct Case {
        int analog, pulse, volts;
    } cases[] = {{8, 2, 7}, {3, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.analog);
        Channels(c.analog, c.pulse);
        Scramble();
        SetDefaultSettings();
        const auto golden = GoldenDefaultImage(c.analog, c.pulse, c.volts);
        ASSERT_EQ(golden.size(), 290u);
        EXPECT_EQ(ToHex(Encoded()), ToHex(golden));
        // No oxygen defaults in this build.
        ExpectOxygenUntouched();
    }
}

TEST_F(GeneralSettingsTest, TheBindingChoosesTheGeneralCodec) {
    // The shared name reaches the general build's version: 290 bytes, where
    // the oxygen build's codec (held in this binary under its namespace
    // only, without its binding) makes 315 from the same settings.
    Channels(8, 2);
    SetDefaultSettings();
    std::vector<uint8_t> shared, own, oxygenImage;
    ASSERT_TRUE(EncodeSettings(shared));
    ASSERT_TRUE(general::EncodeSettings(own));
    ASSERT_TRUE(oxygen::EncodeSettings(oxygenImage));
    EXPECT_EQ(shared.size(), 290u);
    EXPECT_EQ(shared, own);
    ASSERT_EQ(oxygenImage.size(), 315u);
    // The general part is the same in both builds.
    EXPECT_EQ(shared, std::vector<uint8_t>(oxygenImage.begin(), oxygenImage.begin() + 290));
}

TEST_F(GeneralSettingsTest, EncodeDecodeEncodeKeepsTheImage) {
    Channels(8, 2);
    gSODSupported = true;
    SetDefaultSettings();
    LoggerName = " Meßstelle Ü-3";
    SampleInterval = "15 minutes";
    AnalogEnable = {1, 0, 1, 1, 0, 1, 1, 0};
    DigitalEnable = {0, 1};
    FixedBaudRate = 5;
    DataWrapAroundFlag = 0;
    SensorWarmupTime = 60;
    EngUnits[2] = "mg/L";
    AlarmEnable = {1, 1};
    AlarmHour = {23, 7};
    AlarmMin = {59, 30};
    AlarmSec = {1, 0};
    EnableSOD = 1;
    LoggingStyle = 0x82;
    Deadband = 65535;
    DecPlaces[4] = 6;
    RawScaleLower[5] = 1234;
    LowerLimit[1] = -12.5;
    DisplayTop[7] = 123456;
    PulseUnit[1] = 0.01;
    const auto first = Encoded();
    ASSERT_EQ(first.size(), 290u);
    Scramble();
    ASSERT_TRUE(DecodeSettings(first));
    EXPECT_EQ(LoggerName, " Meßstelle Ü-3");
    EXPECT_EQ(DisplayTop[7], 123456.0);
    EXPECT_EQ(ToHex(Encoded()), ToHex(first));
    ExpectOxygenUntouched();
}

TEST_F(GeneralSettingsTest, EncodeRefusesAValueThatDoesNotFit) {
    Channels(8, 2);
    SetDefaultSettings();
    RawScaleUpper[7] = 65536;
    std::vector<uint8_t> image(5, 0xAA);
    EXPECT_FALSE(EncodeSettings(image));
    // The image has the build's size, with the fields before the bad one.
    ASSERT_EQ(image.size(), 290u);
    EXPECT_EQ(image[0], 'T');
}

TEST_F(GeneralSettingsTest, DecodeRules) {
    using Image = std::vector<uint8_t>;
    struct Case {
        const char* name;
        std::function<void(Image&)> edit; // applied to the default image
        bool result;
        std::function<void()> check;
    } cases[] = {
        {"the whole image", [](Image&) {}, true,
         [] {
             EXPECT_EQ(LoggerName, "Tavimo Logger");
             EXPECT_EQ(DisplayTop[7], 24.0);
         }},
        {"an oxygen build's image: the general part, and true", [](Image& im) { im.resize(315, 0x03); }, true,
         [] {
             EXPECT_EQ(LoggerName, "Tavimo Logger");
             EXPECT_EQ(DisplayTop[7], 24.0);
         }},
        {"bytes beyond 289 are not looked at", [](Image& im) { im.resize(1000, 0xFF); }, true,
         [] { EXPECT_EQ(DisplayTop[7], 24.0); }},
        {"image ends inside the last display top", [](Image& im) { im.resize(289); }, false,
         [] {
             EXPECT_EQ(DisplayTop[6], 100.0);
             EXPECT_EQ(DisplayTop[7], 77.0);
         }},
        {"image ends inside the lower limits", [](Image& im) { im.resize(200); }, false,
         [] {
             EXPECT_EQ(PulseUnit[1], 1.0);
             EXPECT_EQ(LowerLimit[1], 0.0);
             EXPECT_EQ(LowerLimit[2], 77.0);
             EXPECT_EQ(DisplayTop[0], 77.0);
         }},
        {"image ends inside the name: nothing is taken", [](Image& im) { im.resize(20); }, false,
         [] {
             EXPECT_EQ(LoggerName, "old");
             EXPECT_EQ(SampleInterval, "old");
         }},
        {"empty image", [](Image& im) { im.clear(); }, false, [] { EXPECT_EQ(LoggerName, "old"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Channels(8, 2);
        SetDefaultSettings();
        Image image = Encoded();
        c.edit(image);
        Scramble();
        EXPECT_EQ(DecodeSettings(image), c.result);
        c.check();
        ExpectOxygenUntouched();
    }
}

} // namespace

}  // namespace general_settings_test
