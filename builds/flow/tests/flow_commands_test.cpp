// The flow build's logger commands against the logger emulator: the
// transfer of the 458-byte settings image in its four memory blocks, the
// settings read and what follows it, the status texts, the logger
// information and the shorter flash initialisation.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "builds/flow/FlowBuild.h"
#include "builds/flow/FlowDisplay.h"
#include "logger/Connect.h"
#include "logger/LiveReadings.h"
#include "logger/Main.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "logger/tests/LoggerLink.h"
#include "tests/support/LoggerExchanges.h"

namespace flow_commands_test {

namespace {

using namespace flow;
using namespace std::chrono_literals;

using testsupport::Exchanges;
using testsupport::Repeated;
using testsupport::operator+;

const std::vector<std::string> kWrites{"W 8..135", "W 136..249", "W 256..303", "W 512..679"};
const std::vector<std::string> kReads{"R 8+242", "R 256+48", "R 512+168"};

// A flow logger (three analog channels, one pulse channel) on the emulator.
class FlowCommandsTest : public testlink::LoggerLinkTest {
protected:
    void SetUp() override {
        LoggerLinkTest::SetUp();
        NumAnalogChannels = 3;
        NumDigitalChannels = 1;
        gSODSupported = true;
        flow::SetDefaultSettings();
        SetDeviceProblemHandler([this](const DeviceProblemMessage& m) { messages_.push_back(m.text); });
        logger_.ResetCounters();
    }
    void TearDown() override {
        SetDeviceProblemHandler({});
        FlumeList.clear();
        WeirList.clear();
        gSelectedDevice = {};
        LoggerLinkTest::TearDown();
    }

    // Flow settings unlike the defaults.
    static FlowSettings SomeFlowSettings() {
        FlowSettings s;
        s.FlowMode = kWeir;
        s.ManningsN = 0.012;
        s.WeirTag = "V90";
        s.LevelOffset = 1.5;
        s.FlowUnits = kGpm;
        s.VelTop = 7.5;
        s.TablePath = "tables\\creek.tbl";
        return s;
    }
    static std::vector<uint8_t> Image() {
        std::vector<uint8_t> image;
        EXPECT_TRUE(flow::EncodeSettings(image));
        return image;
    }
    // The image as the logger holds it at the three settings ranges.
    std::vector<uint8_t> LoggerImage() const {
        return testsupport::ReadRanges(logger_, {{8, 242}, {256, 48}, {512, 168}});
    }
    void Store(const std::vector<uint8_t>& image) {
        logger_.WriteMemory(8, std::span(image).subspan(0, 242));
        logger_.WriteMemory(256, std::span(image).subspan(242, 48));
        logger_.WriteMemory(512, std::span(image).subspan(290, 168));
    }

    std::vector<std::string> messages_;
};

// ------------------------------------------------------------ programming

TEST_F(FlowCommandsTest, ProgramWritesFourBlocksAndReadsThreeBack) {
    gFlowSettings = SomeFlowSettings();
    LoggerName = "Mill Creek";
    const auto image = Image();
    ASSERT_EQ(image.size(), 458u);
    ASSERT_TRUE(::ProgramSettings()); // through the binding
    EXPECT_EQ(Exchanges(logger_), kWrites + kReads);
    EXPECT_EQ(LoggerImage(), image);
    // The gaps between the ranges are neither written nor read.
    EXPECT_EQ(logger_.ReadMemory(250, 6), std::vector<uint8_t>(6, 0xFF));
    EXPECT_EQ(logger_.ReadMemory(304, 208), std::vector<uint8_t>(208, 0xFF));
    EXPECT_EQ(logger_.ReadMemory(680, 8), std::vector<uint8_t>(8, 0xFF));
}

TEST_F(FlowCommandsTest, ProgramFailsWhenTheFlowBlockReadsBackDifferent) {
    // The logger changes one byte of the flow block while the first
    // read-back is under way (its acknowledgement comes late: a whole second,
    // so that the test's timer sees the request however busy the machine).
    gCommTimeout = 400;
    Fault("lateack=1s@08");
    testsupport::ChangeDuringReadBack change(logger_, 679, 0x02);
    EXPECT_FALSE(flow::ProgramSettings());
    EXPECT_TRUE(change.Changed());
    EXPECT_EQ(Exchanges(logger_), kWrites + kReads);
}

TEST_F(FlowCommandsTest, ProgramStopsAtTheFirstFailure) {
    struct Case {
        const char* fault;
        std::vector<std::string> exchanges;
    } cases[] = {
        {"noack@07#4*3", std::vector<std::string>{"W 8..135", "W 136..249", "W 256..303"} + Repeated("W 512..679", 3)},
        // A memory read is tried twice, each with three sends.
        {"noack@08#3*6", kWrites + std::vector<std::string>{"R 8+242", "R 256+48"} + Repeated("R 512+168", 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        logger_.ClearFaults();
        logger_.ResetCounters();
        Fault(c.fault);
        EXPECT_FALSE(flow::ProgramSettings());
        EXPECT_EQ(Exchanges(logger_), c.exchanges);
    }
    // Settings that cannot be encoded send nothing.
    logger_.ClearFaults();
    logger_.ResetCounters();
    gFlowSettings.FlumeTag = "\xE6\xB0\xB4";
    EXPECT_FALSE(flow::ProgramSettings());
    EXPECT_TRUE(Exchanges(logger_).empty());
}

// ------------------------------------------------------------ reading

TEST_F(FlowCommandsTest, ReadSettingsDecodesChecksAndRefreshes) {
    gFlowSettings = SomeFlowSettings();
    SensorWarmupTime = 7;
    Store(Image());
    flow::SetDefaultSettings();
    gConnected = true;
    gLoggerClock.clear();
    WeirList = {FlowDevice{"V90", "V-notch 90", FlowDevice::kEquation, "", 0, 2.48, 2.49}};

    ::ReadSettings();
    gConnected = false;
    EXPECT_EQ(Exchanges(logger_), (kReads + std::vector<std::string>{"0C", "00"}));
    EXPECT_EQ(gFlowSettings, SomeFlowSettings());
    EXPECT_EQ(SensorWarmupTime, 7);
    // The weir of the settings was selected, and the summary shown.
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(DeviceName, "V-notch 90");
    EXPECT_EQ(DevCoefficient, 2.49);
    EXPECT_EQ(gReadingsDisplay.Warmup, "7 sec");
    EXPECT_EQ(gFlowDisplay.Frame.mode, " Weir");
    EXPECT_EQ(gLoggingState, "Logging");
    EXPECT_NE(gLoggerClock, "");
    EXPECT_NE(gLoggerClock, kClockFailureText);
}

TEST_F(FlowCommandsTest, ReadSettingsReportsADeviceThatIsNotListed) {
    gFlowSettings = SomeFlowSettings();
    Store(Image());
    flow::ReadSettings();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("weir with tag name \"V90\""), std::string::npos);
}

TEST_F(FlowCommandsTest, AFailedReadKeepsTheSettingsButRefreshesStatusAndClock) {
    gFlowSettings = SomeFlowSettings();
    Store(Image());
    for (int failing = 1; failing <= 3; ++failing) {
        SCOPED_TRACE(failing);
        logger_.ClearFaults();
        logger_.ResetCounters();
        Fault("noack@08#" + std::to_string(failing) + "*6"); // both tries of the read
        flow::SetDefaultSettings();
        SensorWarmupTime = 9;
        gLoggingState.clear();
        gLoggerClock.clear();
        gReadingsDisplay.Warmup.clear();
        flow::ReadSettings();
        std::vector<std::string> expected(kReads.begin(), kReads.begin() + failing - 1);
        expected = expected + Repeated(kReads[static_cast<size_t>(failing - 1)], 6) +
                   std::vector<std::string>{"0C", "00"};
        EXPECT_EQ(Exchanges(logger_), expected);
        // No decode, no device check, no summary.
        EXPECT_EQ(gFlowSettings, FlowDefaults());
        EXPECT_EQ(SensorWarmupTime, 9);
        EXPECT_TRUE(messages_.empty());
        EXPECT_EQ(gReadingsDisplay.Warmup, "");
        // But status and clock.
        EXPECT_EQ(gLoggingState, "Logging");
        EXPECT_NE(gLoggerClock, "");
    }
}

TEST_F(FlowCommandsTest, AnErasedLoggerReadsTheFlowDefaults) {
    logger_.EraseMemory();
    gFlowSettings = SomeFlowSettings();
    gSelectedDevice.Table.Add({1, 1});
    flow::ReadSettings();
    EXPECT_EQ(gFlowSettings, FlowDefaults());
    EXPECT_TRUE(gSelectedDevice.Table.Empty());
}

// ------------------------------------------------------------ status and information

TEST_F(FlowCommandsTest, StatusTexts) {
    struct Case {
        uint16_t status;
        const char* text;
    } cases[] = {
        {0x0080, "Logging"},
        {0x0880, "Waiting for Alarm 1"},
        {0x3080, "Stopped by Alarm 2"}, // 0x2000 is tested before 0x1000
        {0x1080, "Logging Until Alarm 2"},
        {0x2080, "Stopped by Alarm 2"},
        {0x0800, "Not Logging"},
        {0x0000, "Not Logging"},
    };
    for (const auto& c : cases) {
        logger_.SetStatusWord(c.status);
        ASSERT_TRUE(flow::ReadLoggerStatus());
        EXPECT_EQ(gLoggingState, c.text) << std::hex << c.status;
        EXPECT_EQ(gLoggerStatus, c.status);
    }
    logger_.SetRecordCountOverride(10000); // bytes 10 27 00
    ASSERT_TRUE(flow::ReadLoggerStatus());
    EXPECT_EQ(gRecordCount, 10000);
    // A failed read changes nothing.
    Fault("noack@0C*3");
    gLoggingState = "kept";
    EXPECT_FALSE(flow::ReadLoggerStatus());
    EXPECT_EQ(gLoggingState, "kept");
    EXPECT_EQ(gRecordCount, 10000);
}

TEST_F(FlowCommandsTest, LoggerInformation) {
    logger_.SetFirmware(42);
    logger_.SetSampleOnDemand(false);
    gDeviceType = 77;
    ASSERT_TRUE(::ReadLoggerInfo());
    EXPECT_EQ(gFirmwareVersion, 42);
    EXPECT_EQ(NumAnalogChannels, 3);
    EXPECT_EQ(NumDigitalChannels, 1);
    EXPECT_FALSE(gSODSupported);
    EXPECT_EQ(gDeviceType, 77); // the flow build does not use the device type

    logger_.SetSampleOnDemand(true);
    for (const char* counts : {"channels=0/1", "channels=9/0", "channels=3/3"}) {
        SCOPED_TRACE(counts);
        logger_.ClearFaults();
        Fault(counts);
        logger_.SetFirmware(counts[9] - '0' + 50);
        EXPECT_FALSE(flow::ReadLoggerInfo());
        EXPECT_EQ(gFirmwareVersion, counts[9] - '0' + 50); // the firmware is taken anyway
        EXPECT_EQ(NumAnalogChannels, 3);
        EXPECT_EQ(NumDigitalChannels, 1);
        EXPECT_FALSE(gSODSupported);
    }
}

// ------------------------------------------------------------ flash initialisation

TEST_F(FlowCommandsTest, FlashInitialisationWaitsSixtyTicks) {
    // With the test's 5 ms tick, 60 ticks are 300 ms.
    logger_.SetFlashInitDelay(50ms);
    EXPECT_TRUE(flow::InitializeFlash());
    const auto requests = logger_.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back(), (std::vector<uint8_t>{0x06, 0x69, 0x96, 0x00, 0x00, 0x00, 0x02}));

    // Done long after the 60 ticks (ten times as long, so that a busy
    // machine cannot stretch the wait to it): too late.
    logger_.SetFlashInitDelay(3s);
    EXPECT_FALSE(flow::InitializeFlash());
    Settle(60);

    logger_.SetFlashInitDelay(0ms);
    Fault("nodone@06");
    EXPECT_FALSE(flow::InitializeFlash());
}

} // namespace

}  // namespace flow_commands_test
