// The general build against the logger emulator: the settings transfer of
// the 290-byte image, the logger information with the relay switch, and the
// relay states of a relay logger's live samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "builds/general/General.h"
#include "emulators/lib/LoggerEmulator.h"
#include "logger/Comm.h"
#include "logger/LiveReadings.h"
#include "logger/Localize.h"
#include "logger/Main.h"
#include "logger/Protocol.h"
#include "logger/Relay.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "logger/tests/LoggerLink.h"
#include "tests/support/LoggerExchanges.h"

namespace general_link_test {

namespace {

using Modes = std::array<int16_t, 4>;
constexpr int16_t U = kRelayUnknown, F = kRelayOff, N = kRelayOn, P = kRelayPulse;

using testsupport::Exchanges;
using testsupport::Repeated;
using testsupport::operator+;

const std::vector<std::string> kWrites{"W 8..135", "W 136..249", "W 256..303"};
const std::vector<std::string> kReads{"R 8+242", "R 256+48"};
const std::vector<std::string> kStatusAndClock{"0C", "00"};

// The general build on an emulated logger with eight analog and two pulse
// channels.
class GeneralTransferTest : public testlink::LoggerLinkTest {
protected:
    GeneralTransferTest() : LoggerLinkTest(Options()) {}
    static emu::LoggerOptions Options() {
        emu::LoggerOptions o;
        o.analog = 8;
        o.pulse = 2;
        return o;
    }
    void SetUp() override {
        LoggerLinkTest::SetUp();
        Language = 9;
        NumAnalogChannels = 8;
        NumDigitalChannels = 2;
        gSODSupported = true;
        SetDefaultSettings();
        SetReadingsObserver([this](ReadingsChange what) { heard_.push_back(what); });
    }
    void TearDown() override {
        SetReadingsObserver({});
        LoggerLinkTest::TearDown();
    }

    static void SetSomeSettings() {
        SetDefaultSettings();
        LoggerName = "Pegel Süd";
        SampleInterval = "15 minutes";
        AnalogEnable = {1, 1, 0, 1, 1, 1, 1, 1};
        UpperLimit[0] = 200;
        DisplayTop[7] = 12.5;
        AlarmEnable[1] = 1;
        AlarmHour[1] = 18;
    }
    static std::vector<uint8_t> Image() {
        std::vector<uint8_t> image;
        EXPECT_TRUE(EncodeSettings(image));
        return image;
    }
    // The general part as the logger holds it.
    std::vector<uint8_t> LoggerImage() const {
        return testsupport::ReadRanges(logger_, {{8, 242}, {256, 48}});
    }

    std::vector<ReadingsChange> heard_;
};

TEST_F(GeneralTransferTest, ProgramWritesTheGeneralPartOnly) {
    // A logger last programmed by the oxygen build keeps its oxygen block.
    const std::vector<uint8_t> oxygenBlock{3, 1, 2, 0, 0, 0x90, 0xD0, 0xD3, 6, 1, 1, 0xA0, 0x86,
                                           0x51, 7, 6, 1, 3, 1, 4, 1, 2, 0, 1, 1};
    logger_.WriteMemory(768, oxygenBlock);
    SetSomeSettings();
    const auto image = Image();
    ASSERT_EQ(image.size(), 290u);

    ASSERT_TRUE(ProgramSettings());
    EXPECT_EQ(Exchanges(logger_), kWrites + kReads);
    EXPECT_EQ(LoggerImage(), image);
    EXPECT_EQ(logger_.ReadMemory(768, 25), oxygenBlock);
    // Nothing between or beyond the two ranges is touched.
    EXPECT_EQ(logger_.ReadMemory(0, 8), std::vector<uint8_t>(8, 0xFF));
    EXPECT_EQ(logger_.ReadMemory(250, 6), std::vector<uint8_t>(6, 0xFF));
    EXPECT_EQ(logger_.ReadMemory(304, 464), std::vector<uint8_t>(464, 0xFF));
}

TEST_F(GeneralTransferTest, ReadSettingsReadsTwoBlocksAndDecodesOnce) {
    SetSomeSettings();
    ASSERT_TRUE(ProgramSettings());
    const auto programmed = Image();
    SetDefaultSettings();
    gLoggerClock.clear();
    logger_.ResetCounters();
    heard_.clear();

    ReadSettings();
    EXPECT_EQ(Exchanges(logger_), kReads + kStatusAndClock);
    EXPECT_EQ(Image(), programmed);
    EXPECT_EQ(LoggerName, "Pegel Süd");
    EXPECT_FALSE(gMeterColumns[2].Visible);
    EXPECT_EQ(gMeterColumns[7].Top, 12.5);
    EXPECT_EQ(heard_, (std::vector<ReadingsChange>{ReadingsChange::Settings, ReadingsChange::Readings}));
    EXPECT_NE(gLoggerClock, "");
    EXPECT_NE(gLoggerClock, kClockFailureText);
}

TEST_F(GeneralTransferTest, ReadSettingsDecodesNothingWhenARangeFails) {
    struct Case {
        const char* name;
        const char* fault;
        std::vector<std::string> exchanges;
    } cases[] = {
        // The second read is not attempted after the first has failed.
        {"first range", "noack@08*6", Repeated("R 8+242", 6) + kStatusAndClock},
        {"second range", "noack@08#2*6", std::vector<std::string>{"R 8+242"} + Repeated("R 256+48", 6) + kStatusAndClock},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetSomeSettings();
        ASSERT_TRUE(ProgramSettings());
        SetDefaultSettings();
        const auto before = Image();
        gLoggerClock.clear();
        logger_.ResetCounters();
        heard_.clear();
        Fault(c.fault);

        ReadSettings();
        EXPECT_EQ(Exchanges(logger_), c.exchanges);
        EXPECT_EQ(Image(), before);
        // No summary, but the readings and the clock are refreshed.
        EXPECT_EQ(heard_, (std::vector<ReadingsChange>{ReadingsChange::Readings}));
        EXPECT_NE(gLoggerClock, "");
        EXPECT_NE(gLoggerClock, kClockFailureText);
        logger_.ClearFaults();
    }
}

TEST_F(GeneralTransferTest, ProgramFailsWhenOnlyTheLastByteReadsBackOtherwise) {
    // The logger changes address 303 (image byte 289) while the first
    // read-back is under way (its acknowledgement comes late: a whole second,
    // so that the test's timer sees the request however busy the machine).
    gCommTimeout = 400;
    Fault("lateack=1s@08");
    testsupport::ChangeDuringReadBack change(logger_, 303, 0x01);
    EXPECT_FALSE(ProgramSettings());
    EXPECT_TRUE(change.Changed());
    EXPECT_EQ(Exchanges(logger_), kWrites + kReads);
}

TEST_F(GeneralTransferTest, ProgramStopsAtAFailedWrite) {
    Fault("noack@07#3*3");
    const auto image = Image();
    EXPECT_FALSE(ProgramSettings());
    EXPECT_EQ(Exchanges(logger_), (std::vector<std::string>{"W 8..135", "W 136..249"} + Repeated("W 256..303", 3)));
    EXPECT_EQ(logger_.ReadMemory(8, 242), std::vector<uint8_t>(image.begin(), image.begin() + 242));
    EXPECT_EQ(logger_.ReadMemory(256, 48), std::vector<uint8_t>(48, 0xFF));
}

TEST_F(GeneralTransferTest, ALoggerProgrammedByTheOxygenBuildReadsWhole) {
    // An oxygen build's image in memory, its oxygen block at 768: the
    // general part decodes, the block is not read.
    SetSomeSettings();
    const auto general = Image();
    logger_.WriteMemory(8, std::span(general).subspan(0, 242));
    logger_.WriteMemory(256, std::span(general).subspan(242, 48));
    logger_.WriteMemory(768, std::vector<uint8_t>(25, 0x01));
    SetDefaultSettings();
    logger_.ResetCounters();

    ReadSettings();
    EXPECT_EQ(Exchanges(logger_), kReads + kStatusAndClock);
    EXPECT_EQ(Image(), general);
}

// ---- The relay switch of the logger information ----

class RelayLinkTest : public testlink::LoggerLinkTest {
protected:
    RelayLinkTest() : LoggerLinkTest(Options()) {}
    static emu::LoggerOptions Options() {
        emu::LoggerOptions o;
        o.analog = 3;
        o.pulse = 1;
        o.relay = true;
        return o;
    }
    void SetUp() override {
        LoggerLinkTest::SetUp();
        Language = 9;
        gRelayBox = false;
        gRelayModes = {};
        gDeviceType = 0;
        gRecentSamples = {};
        gRecentCount = 0;
        SetReadingsObserver([this](ReadingsChange what) {
            if (what == ReadingsChange::Relays) ++relayPaints_;
        });
    }
    void TearDown() override {
        SetReadingsObserver({});
        gRelayBox = false;
        gDeviceType = 0;
        LoggerLinkTest::TearDown();
    }

    // One live sample as the sampling timer takes it: trigger, then read.
    bool TakeSample() {
        using namespace protocol;
        if (!SendFrame({kCmdTriggerSample, 1}, 0) || ReadByte(gCommTimeout) != kReplyDone) return false;
        if (!SendFrame({kCmdReadSample}, 0) || ReadByte(gCommTimeout) != kReplyAck) return false;
        std::vector<uint8_t> payload(kSampleReplySize);
        if (!ReceiveFrame(payload)) return false;
        CompactSampleReply(payload);
        DataPoint sample;
        if (!DecodeRecord(payload, 0, kSampleReplyValues, sample)) return false;
        AddSample(sample);
        return true;
    }

    int relayPaints_ = 0;
};

TEST_F(RelayLinkTest, LoggerInformationSwitchesTheRelayDisplay) {
    enum Relay { Keep, RelayOn, RelayOff };
    struct Step {
        const char* name;
        Relay relay;       // the emulator's relay flag before the step
        const char* fault; // injected before the step
        bool result;
        bool relayBox;
        int deviceType;
        int paints; // relay notifications of the step
    } steps[] = {
        {"a relay logger switches the display on", Keep, "", true, true, 220, 1},
        {"channel counts out of range change nothing", RelayOff, "channels=0/1@0F", false, true, 220, 0},
        {"no reply switches the display off", Keep, "noack@0F*3", false, false, 220, 1},
        {"no reply with the display off does nothing", Keep, "noack@0F*3", false, false, 220, 0},
        {"a relay logger again", RelayOn, "", true, true, 220, 1},
        {"a relay logger while the display is on: shown anew", Keep, "", true, true, 220, 1},
        {"another device type switches it off", RelayOff, "", true, false, 1, 1},
        {"another device type with the display off", Keep, "", true, false, 1, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.relay != Keep) logger_.SetRelay(s.relay == RelayOn);
        if (*s.fault) Fault(s.fault);
        relayPaints_ = 0;
        EXPECT_EQ(ReadLoggerInfo(), s.result);
        EXPECT_EQ(gRelayBox, s.relayBox);
        EXPECT_EQ(gDeviceType, s.deviceType);
        EXPECT_EQ(relayPaints_, s.paints);
        Settle();
        logger_.ClearFaults();
    }
    EXPECT_EQ(NumAnalogChannels, 3);
    EXPECT_EQ(NumDigitalChannels, 1);
}

TEST_F(RelayLinkTest, RelayStatesFollowChannel2OfTheLiveSamples) {
    // The wake-up reads the information: a relay logger.
    ASSERT_TRUE(WakeLogger());
    ASSERT_TRUE(gRelayBox);
    EXPECT_EQ(gRelayModes, (Modes{U, U, U, U}));
    // Channel 2 shows raw counts as thousandths with three decimals.
    SetDefaultSettings();
    UpperLimit[1] = 65.535;
    DecPlaces[1] = 3;
    ASSERT_TRUE(ProgramSettings());
    ReadSettings();
    ASSERT_TRUE(gMeterColumns[1].Visible);

    struct Case {
        int raw;
        const char* shown;
        Modes modes;
    } cases[] = {
        {25, "0.025", {F, F, F, F}}, {100, "0.100", {N, F, F, F}}, {2000, "2.000", {F, N, N, N}},
        {1350, "1.350", {P, P, P, F}}, {4095, "4.095", {P, P, P, P}}, {4096, "4.096", {U, U, U, U}},
        {24, "0.024", {U, U, U, U}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        logger_.SetSampleValues(std::vector<int>{1000, c.raw, 1000, 0});
        ASSERT_TRUE(TakeSample());
        EXPECT_EQ(gReadingsDisplay.Value[1], c.shown);
        EXPECT_EQ(gRelayModes, c.modes);
    }

    // A second relay reply while the states are shown: unknown again until
    // the next reading.
    logger_.SetSampleValues(std::vector<int>{1000, 2000, 1000, 0});
    ASSERT_TRUE(TakeSample());
    ASSERT_EQ(gRelayModes, (Modes{F, N, N, N}));
    ASSERT_TRUE(ReadLoggerInfo());
    EXPECT_EQ(gRelayModes, (Modes{U, U, U, U}));
    ASSERT_TRUE(TakeSample());
    EXPECT_EQ(gRelayModes, (Modes{F, N, N, N}));

    // A missing sample shows "no sample": every relay unknown.
    Fault("nosample");
    ASSERT_TRUE(SendFrame({protocol::kCmdReadSample}, 0));
    ASSERT_EQ(ReadByte(gCommTimeout), protocol::kReplyNoSample);
    AddSample(DataPoint{});
    EXPECT_EQ(gReadingsDisplay.Value[1], "no sample");
    EXPECT_EQ(gRelayModes, (Modes{U, U, U, U}));
}

} // namespace

}  // namespace general_link_test
