// The flow build's 458-byte settings image: the golden default image, the
// encode/decode round trip, the decode rules of the flow block and the
// defaults. The oxygen build's codec is linked beside it (without its
// binding) to show that the general part is the same in both.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "builds/flow/FlowBuild.h"
#include "builds/oxygen/Oxygen.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "tests/support/SettingsImage.h"

namespace flow_settings_test {

namespace {

using namespace flow;

using testsupport::FromHex;
using testsupport::Repeat;
using testsupport::ToHex;

// The flow build's default image as the layout tables give it.
std::vector<uint8_t> GoldenDefaultImage(int analog, int pulse) {
    auto units = [](int i) -> std::string {
        if (i == 0) return "46 65 65 74 20 20 20 20 20 ";              // "Feet"
        if (i == 1) return "54 65 6D 70 20 43 20 20 20 ";              // "Temp C"
        return "25 20 20 20 20 20 20 20 20 ";                          // "%"
    };
    std::string h = testsupport::GeneralDefaultHex(analog, pulse, analog - 1, units);
    // Flow block: Manning's pipe, n 0.014 (140000 e7), slope 1 %, diameter
    // 1 ft, no tags, offset 0 inches, cfs to 100, ft/s to 100, no table.
    h += "01 E0 22 72 A0 86 51 01 A0 86 51 00";
    h += Repeat("20", 16);
    h += "00 00 00 01 00 A0 86 31 00 A0 86 31";
    h += Repeat("20", 128);
    return FromHex(h);
}

class FlowSettingsTest : public testsupport::SettingsCodecTest {
protected:
    void SetUp() override {
        SettingsCodecTest::SetUp();
        Channels(3, 1);
        flow::SetDefaultSettings();
    }
    void TearDown() override {
        SettingsCodecTest::TearDown();
        gSelectedDevice = {};
    }
    static std::vector<uint8_t> Encoded() { return EncodedBy(flow::EncodeSettings); }
    // A default image with some flow bytes changed.
    static std::vector<uint8_t> WithBytes(std::initializer_list<std::pair<int, uint8_t>> bytes) {
        auto image = Encoded();
        for (auto [offset, b] : bytes) image[static_cast<size_t>(offset)] = b;
        return image;
    }
};

// ------------------------------------------------------------ defaults

TEST_F(FlowSettingsTest, GoldenDefaultImages) {
    for (auto [analog, pulse] : {std::pair{3, 1}, std::pair{8, 2}}) {
        SCOPED_TRACE(analog);
        Channels(analog, pulse);
        flow::SetDefaultSettings();
        const auto golden = GoldenDefaultImage(analog, pulse);
        ASSERT_EQ(golden.size(), 458u);
        EXPECT_EQ(ToHex(Encoded()), ToHex(golden));
    }
}

TEST_F(FlowSettingsTest, DefaultChannelsByChannelCount) {
    struct Case {
        int analog;
        std::vector<std::string> units;
        std::vector<int> rawUpper;
        std::vector<double> upper;
    } cases[] = {
        {3, {"Feet", "Temp C", "Volts", "%"}, {65535, 65535, 62384, 65535}, {100, 100, 24, 100}},
        {2, {"Feet", "Volts", "%", "%"}, {65535, 62384, 65535, 65535}, {100, 24, 100, 100}},
        {1, {"Feet", "Temp C", "%", "%"}, {65535, 65535, 65535, 65535}, {100, 100, 100, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.analog);
        Channels(c.analog, 0);
        flow::SetDefaultSettings();
        for (size_t i = 0; i < c.units.size(); ++i) {
            EXPECT_EQ(EngUnits[i], c.units[i]) << i;
            EXPECT_EQ(RawScaleUpper[i], c.rawUpper[i]) << i;
            EXPECT_EQ(UpperLimit[i], c.upper[i]) << i;
            EXPECT_EQ(DisplayTop[i], c.upper[i]) << i;
        }
        EXPECT_EQ(NumAnalogChannels, c.analog); // the counts come from the logger
    }
}

TEST_F(FlowSettingsTest, DefaultsEmptyTheTableButKeepTheSelectedDevice) {
    gFlowSettings.FlowMode = kTable;
    gFlowSettings.TablePath = "x.tbl";
    gSelectedDevice.Table.Add({1, 1});
    gSelectedDevice.Equation = {0.1, 1.5, 4};
    gSelectedDevice.DeviceName = "Parshall";
    flow::SetDefaultSettings();
    EXPECT_EQ(gFlowSettings, FlowDefaults());
    EXPECT_EQ(FlowMode, 1);
    EXPECT_EQ(ManningsN, 0.014);
    EXPECT_EQ(ManningsSType, 1);
    EXPECT_EQ(LevelOffsetType, 1);
    EXPECT_EQ(FlowTop, 100);
    EXPECT_TRUE(gSelectedDevice.Table.Empty());
    EXPECT_EQ(DeviceName, "Parshall");
    EXPECT_EQ(DevExponent, 1.5);
}

// ------------------------------------------------------------ round trip

TEST_F(FlowSettingsTest, EncodeDecodeReproducesEveryFlowVariable) {
    FlowSettings s;
    s.FlowMode = kWeir;
    s.ManningsN = 0.0125;
    s.ManningsS = 0.35;
    s.ManningsSType = 0;
    s.ManningsD = 18;
    s.ManningsDType = kInches;
    s.FlumeTag = "PF12";
    s.WeirTag = "V90";
    s.LevelOffset = -2.75;
    s.LevelOffsetType = kCentimeters;
    s.FlowUnits = kLps;
    s.FlowTop = 1234.56;
    s.VelUnits = kMps;
    s.VelTop = 3.5;
    s.TablePath = "  tables\\creek.tbl";
    gFlowSettings = s;
    LoggerName = "Mill Creek";
    EngUnits[0] = "Inches";
    // Only connected channels keep their enable bits through a decode.
    AnalogEnable = {1, 0, 1, 0, 0, 0, 0, 0};
    DigitalEnable = {1, 0};
    const auto first = Encoded();

    gFlowSettings = FlowDefaults();
    ASSERT_TRUE(flow::DecodeSettings(first));
    EXPECT_EQ(gFlowSettings, s); // all of them fit the six digits of the image
    EXPECT_EQ(LoggerName, "Mill Creek");
    EXPECT_EQ(EngUnits[0], "Inches");
    EXPECT_EQ(ToHex(Encoded()), ToHex(first));

    // Numbers are held to six significant digits.
    gFlowSettings.ManningsN = 0.01234567;
    gFlowSettings.FlowTop = 1234567;
    const auto rounded = Encoded();
    ASSERT_TRUE(flow::DecodeSettings(rounded));
    EXPECT_EQ(ManningsN, DecodeDecimal24(EncodeDecimal24(0.01234567)));
    EXPECT_EQ(FlowTop, 999999);
}

TEST_F(FlowSettingsTest, GeneralPartIsThatOfTheOxygenBuild) {
    // Settings a flow logger may hold in its general part.
    SampleInterval = "15 minutes";
    AlarmEnable = {1, 0};
    AlarmHour = {13, 0};
    AlarmMin = {30, 0};
    LowerLimit[0] = -1.5;
    DecPlaces[0] = 3;
    std::vector<uint8_t> flowImage, oxygenImage;
    ASSERT_TRUE(flow::EncodeSettings(flowImage));
    ASSERT_TRUE(oxygen::EncodeSettings(oxygenImage));
    ASSERT_EQ(flowImage.size(), 458u);
    ASSERT_EQ(oxygenImage.size(), 315u);
    EXPECT_TRUE(std::equal(flowImage.begin(), flowImage.begin() + 290, oxygenImage.begin()));
}

TEST_F(FlowSettingsTest, EncodeRefusesTextsWithoutACode) {
    gFlowSettings.FlumeTag = "\xE6\xB0\xB4"; // a character that Windows-1252 lacks
    std::vector<uint8_t> image;
    EXPECT_FALSE(flow::EncodeSettings(image));
    gFlowSettings.FlumeTag = "";
    gFlowSettings.TablePath = "C:\\\xE2\x82\xAC.tbl"; // the euro sign has one
    EXPECT_TRUE(flow::EncodeSettings(image));
    EXPECT_EQ(image[kOffTablePath + 3], 0x80);
}

// ------------------------------------------------------------ decode rules

TEST_F(FlowSettingsTest, ErasedFlowBlockGivesTheFlowDefaults) {
    gSelectedDevice.Table.Add({1, 1});
    std::vector<uint8_t> image = Encoded();
    std::fill(image.begin() + 290, image.end(), uint8_t{0x5A}); // whatever the rest holds
    image[290] = 0xFF;
    image[0] = 'Z';
    gFlowSettings.FlowMode = kWeir;
    gFlowSettings.WeirTag = "OLD";
    ASSERT_TRUE(flow::DecodeSettings(image));
    EXPECT_EQ(gFlowSettings, FlowDefaults());
    EXPECT_TRUE(gSelectedDevice.Table.Empty());
    EXPECT_EQ(LoggerName[0], 'Z'); // the general part is decoded as usual
    // An erased logger: every byte 0xFF.
    std::vector<uint8_t> erased(458, 0xFF);
    EXPECT_TRUE(flow::DecodeSettings(erased));
    EXPECT_EQ(gFlowSettings, FlowDefaults());
}

TEST_F(FlowSettingsTest, ByteFieldRules) {
    struct Case {
        int offset;
        uint8_t stored;
        uint8_t FlowSettings::*field;
        uint8_t decoded;
    } cases[] = {
        {kOffFlowMode, 7, &FlowSettings::FlowMode, 0},
        {kOffFlowMode, 254, &FlowSettings::FlowMode, 0},
        {kOffFlowMode, 4, &FlowSettings::FlowMode, 4},
        {kOffFlowUnits, 9, &FlowSettings::FlowUnits, 0},
        {kOffFlowUnits, 4, &FlowSettings::FlowUnits, 4},
        {kOffVelUnits, 3, &FlowSettings::VelUnits, 0},
        {kOffVelUnits, 1, &FlowSettings::VelUnits, 1},
        {kOffManningsSType, 3, &FlowSettings::ManningsSType, 1},
        {kOffManningsSType, 2, &FlowSettings::ManningsSType, 0},
        {kOffManningsDType, 6, &FlowSettings::ManningsDType, 2},
        {kOffLevelOffsetType, 7, &FlowSettings::LevelOffsetType, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " byte " << int(c.stored));
        gFlowSettings.WeirTag = "";
        ASSERT_TRUE(flow::DecodeSettings(WithBytes({{c.offset, c.stored}, {kOffWeirTag, 'W'}})));
        EXPECT_EQ(gFlowSettings.*c.field, c.decoded);
        EXPECT_EQ(WeirTag, "W"); // the rest of the block is still read
    }
}

TEST_F(FlowSettingsTest, TextFieldRules) {
    gFlowSettings.FlumeTag = "PF3";
    gFlowSettings.WeirTag = "ABCDEFGHIJ";
    auto image = Encoded();
    EXPECT_EQ(ToHex({image.begin() + kOffFlumeTag, image.begin() + kOffFlumeTag + 8}),
              "50 46 33 20 20 20 20 20"); // three characters and five blanks
    ASSERT_TRUE(flow::DecodeSettings(image));
    EXPECT_EQ(FlumeTag, "PF3");
    EXPECT_EQ(WeirTag, "ABCDEFGH");

    struct Case {
        std::vector<std::pair<int, uint8_t>> bytes;
        std::string flumeTag, tablePath;
    } cases[] = {
        {{{kOffFlumeTag, ' '}, {kOffFlumeTag + 1, 'A'}}, "A3", ""},               // outer blanks cut
        {{{kOffFlumeTag + 1, 127}}, "P\x7F" "3", ""},                               // 127 is a character
        {{{kOffFlumeTag + 1, 200}}, "P 3", ""},                                     // 200 reads as a blank
        {{{kOffFlumeTag + 1, 0}}, "P 3", ""},
        {{{kOffTablePath, ' '}, {kOffTablePath + 1, 'x'}}, "PF3", " x"},            // leading blanks kept
        {{{kOffTablePath + 127, 'z'}}, "PF3", std::string(127, ' ') + "z"},
    };
    for (const auto& c : cases) {
        auto im = image;
        for (auto [offset, b] : c.bytes) im[static_cast<size_t>(offset)] = b;
        ASSERT_TRUE(flow::DecodeSettings(im));
        EXPECT_EQ(FlumeTag, c.flumeTag);
        EXPECT_EQ(TablePath, c.tablePath);
    }
    // A zero-filled flow block reads back empty texts.
    std::fill(image.begin() + 291, image.end(), uint8_t{0});
    ASSERT_TRUE(flow::DecodeSettings(image));
    EXPECT_EQ(FlumeTag, "");
    EXPECT_EQ(WeirTag, "");
    EXPECT_EQ(TablePath, "");
    EXPECT_EQ(ManningsN, 0);
}

TEST_F(FlowSettingsTest, GeneralTextsUseTheFlowBuildsReader) {
    // In the flow build, text bytes outside 32..127 read as blanks in the
    // general part too.
    auto image = Encoded();
    image[1] = 0xDF;
    image[2] = 127;
    ASSERT_TRUE(flow::DecodeSettings(image));
    EXPECT_EQ(LoggerName, "T \x7Fimo Logger");
}

TEST_F(FlowSettingsTest, ShortImageStopsAtTheFirstMissingField) {
    gFlowSettings.ManningsN = 0.02;
    gFlowSettings.ManningsS = 0.5;
    gFlowSettings.ManningsSType = 0;
    gFlowSettings.ManningsD = 2;
    const auto full = Encoded();
    gFlowSettings = FlowDefaults();
    // 300 bytes: the pipe's n, slope and slope type are there, its
    // diameter (298..300) is not.
    ASSERT_FALSE(flow::DecodeSettings(std::span(full).first(300)));
    EXPECT_EQ(ManningsN, 0.02);
    EXPECT_EQ(ManningsS, 0.5);
    EXPECT_EQ(ManningsSType, 0);
    EXPECT_EQ(ManningsD, 1.0); // unchanged
    // Shorter than the general part: the flow block is not touched.
    gFlowSettings.FlowMode = kWeir;
    EXPECT_FALSE(flow::DecodeSettings(std::span(full).first(200)));
    EXPECT_EQ(FlowMode, kWeir);
    // Ending at the flow mode: only the general part.
    EXPECT_FALSE(flow::DecodeSettings(std::span(full).first(290)));
    EXPECT_FALSE(flow::DecodeSettings({}));
    // The whole image decodes.
    EXPECT_TRUE(flow::DecodeSettings(full));
}

TEST_F(FlowSettingsTest, BindingReachesTheFlowBuild) {
    std::vector<uint8_t> image;
    ASSERT_TRUE(::EncodeSettings(image));
    EXPECT_EQ(image.size(), 458u);
    gFlowSettings.FlowMode = kNoFlow;
    ::SetDefaultSettings();
    EXPECT_EQ(FlowMode, kManning);
    image[kOffFlowMode] = kFlume;
    EXPECT_TRUE(::DecodeSettings(image));
    EXPECT_EQ(FlowMode, kFlume);
}

} // namespace

}  // namespace flow_settings_test
