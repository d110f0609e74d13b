// The settings transfer and the logger id against the logger emulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "emulators/lib/LoggerEmulator.h"
#include "logger/Comm.h"
#include "logger/LiveReadings.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "platform/Ticks.h"
#include "tests/support/LoggerExchanges.h"

namespace settings_transfer_test {

namespace {

using namespace std::chrono_literals;

constexpr int kPort = 41;

using testsupport::Exchanges;
using testsupport::Repeated;
using testsupport::operator+;

// An oxygen build connected to an emulated logger with eight analog and two
// pulse channels, on a short tick.
class TransferTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { platform::SetTickLength(5ms); }
    static void TearDownTestSuite() { platform::SetTickLength(platform::kRealTickLength); }

    void SetUp() override {
        emu::LoggerOptions options;
        options.analog = 8;
        options.pulse = 2;
        logger_ = std::make_unique<emu::LoggerEmulator>(options);
        std::string error;
        ASSERT_TRUE(logger_->Start(&error)) << error;
        const std::string map = "COM" + std::to_string(kPort) + "=" + logger_->SlavePath();
        ::setenv("TAVIMO_COMPORTS", map.c_str(), 1);
        ASSERT_TRUE(OpenPort(kPort, "9600,N,8,1"));
        savedTimeout_ = gCommTimeout;
        gCommTimeout = 10;
        NumAnalogChannels = 8;
        NumDigitalChannels = 2;
        gSODSupported = true;
        SetDefaultSettings();
    }
    void TearDown() override {
        SetReadingsObserver({});
        gCommTimeout = savedTimeout_;
        ClosePort();
        logger_->Stop();
        ::unsetenv("TAVIMO_COMPORTS");
    }

    // A set of settings unlike the defaults, oxygen block included.
    static void SetSomeSettings() {
        SetDefaultSettings();
        LoggerName = "Pegel Süd";
        SampleInterval = "15 minutes";
        AnalogEnable = {1, 1, 0, 1, 1, 1, 1, 1};
        EngUnits[0] = "mS/cm";
        UpperLimit[0] = 200;
        DisplayTop[7] = 12.5;
        AlarmEnable[1] = 1;
        AlarmHour[1] = 18;
        PO2Channel = 2;
        WaterTempChannel = 1;
        AirPressureManualEntryUnits = 3;
        ConductivityManualEntry = 0;
        ConductivityManualEntryUnits = 1;
        ConductivityManual = 555;
        AirPressureManual = 1234;
    }

    // The image of the current settings.
    static std::vector<uint8_t> Image() {
        std::vector<uint8_t> image;
        EXPECT_TRUE(EncodeSettings(image));
        return image;
    }

    // The image as the logger holds it at the three settings ranges.
    std::vector<uint8_t> LoggerImage() const {
        return testsupport::ReadRanges(*logger_, {{8, 242}, {256, 48}, {768, 25}});
    }

    void Fault(const std::string& text) {
        std::string error;
        ASSERT_TRUE(logger_->AddFaults(text, &error)) << error;
    }

    std::unique_ptr<emu::LoggerEmulator> logger_;
    int savedTimeout_ = 0;
};

const std::vector<std::string> kWrites{"W 8..135", "W 136..249", "W 256..303", "W 768..792"};
const std::vector<std::string> kReads{"R 8+242", "R 256+48", "R 768+25"};

TEST_F(TransferTest, ProgramWritesTheBlocksAndReadsThemBack) {
    SetSomeSettings();
    const auto image = Image();
    ASSERT_EQ(image.size(), 315u);
    ASSERT_TRUE(ProgramSettings());
    EXPECT_EQ(Exchanges(*logger_), kWrites + kReads);
    EXPECT_EQ(LoggerImage(), image);
    // Nothing between or beyond the ranges is touched.
    EXPECT_EQ(logger_->ReadMemory(0, 8), std::vector<uint8_t>(8, 0xFF));
    EXPECT_EQ(logger_->ReadMemory(250, 6), std::vector<uint8_t>(6, 0xFF));
    EXPECT_EQ(logger_->ReadMemory(304, 464), std::vector<uint8_t>(464, 0xFF));
    EXPECT_EQ(logger_->ReadMemory(793, 8), std::vector<uint8_t>(8, 0xFF));
}

TEST_F(TransferTest, ReadSettingsDecodesAndRefreshes) {
    SetSomeSettings();
    ASSERT_TRUE(ProgramSettings());
    const auto programmed = Image();
    SetDefaultSettings();
    gMeterColumns[2].Visible = true;
    gLoggerClock = "";
    logger_->ResetCounters();

    ReadSettings();
    EXPECT_EQ(Exchanges(*logger_), (kReads + std::vector<std::string>{"0C", "00"}));
    EXPECT_EQ(Image(), programmed);
    EXPECT_EQ(LoggerName, "Pegel Süd");
    EXPECT_EQ(PO2Channel, 2);
    // The summary shows the settings: channel 3 is off, channel 8's meter
    // reaches 12.5.
    EXPECT_FALSE(gMeterColumns[2].Visible);
    EXPECT_EQ(gMeterColumns[7].Top, 12.5);
    EXPECT_NE(gLoggerClock, "");
    EXPECT_NE(gLoggerClock, kClockFailureText);
}

TEST_F(TransferTest, ProgramFailsOnAReadBackThatDiffers) {
    // The logger changes the last byte of the oxygen block while the first
    // read-back is under way (its acknowledgement comes late: a whole second,
    // so that the test's timer sees the request however busy the machine).
    gCommTimeout = 400;
    Fault("lateack=1s@08");
    testsupport::ChangeDuringReadBack change(*logger_, 792, 0x01);
    EXPECT_FALSE(ProgramSettings());
    EXPECT_TRUE(change.Changed());
    EXPECT_EQ(Exchanges(*logger_), kWrites + kReads);
}

TEST_F(TransferTest, ProgramStopsAtAFailedWrite) {
    // The third write is never acknowledged, in none of its three sends.
    Fault("noack@07#3*3");
    const auto image = Image();
    EXPECT_FALSE(ProgramSettings());
    EXPECT_EQ(Exchanges(*logger_), (std::vector<std::string>{"W 8..135", "W 136..249"} + Repeated("W 256..303", 3)));
    // The blocks before it stay written.
    EXPECT_EQ(logger_->ReadMemory(8, 242), std::vector<uint8_t>(image.begin(), image.begin() + 242));
    EXPECT_EQ(logger_->ReadMemory(256, 48), std::vector<uint8_t>(48, 0xFF));
}

TEST_F(TransferTest, ProgramStopsAtAFailedReadBack) {
    // The second read-back fails in every send of both attempts.
    Fault("noack@08#2*6");
    EXPECT_FALSE(ProgramSettings());
    EXPECT_EQ(Exchanges(*logger_), (kWrites + std::vector<std::string>{"R 8+242"} + Repeated("R 256+48", 6)));
}

TEST_F(TransferTest, ProgramWritesNothingWhenTheSettingsCannotBeEncoded) {
    RawScaleUpper[7] = 65536;
    EXPECT_FALSE(ProgramSettings());
    EXPECT_TRUE(logger_->Requests().empty());
    EXPECT_EQ(logger_->ReadMemory(8, 242), std::vector<uint8_t>(242, 0xFF));
}

TEST_F(TransferTest, ReadSettingsWithAFailedFirstReadDecodesNothing) {
    SetSomeSettings();
    ASSERT_TRUE(ProgramSettings());
    SetDefaultSettings();
    const auto before = Image();
    logger_->ResetCounters();
    Fault("noack@08*6");

    ReadSettings();
    // The second read is not attempted; status and clock are still read.
    EXPECT_EQ(Exchanges(*logger_), (Repeated("R 8+242", 6) + std::vector<std::string>{"0C", "00"}));
    EXPECT_EQ(Image(), before);
    EXPECT_NE(gLoggerClock, kClockFailureText);
}

TEST_F(TransferTest, ReadSettingsDecodesTheOxygenBlockOnlyWhenItWasRead) {
    // The oxygen block's read (the third) read as the logger holds it, read
    // erased, or lost, refused or answered late in every send of both
    // attempts. A late answer comes seconds after its send, long after the
    // last of the six however busy the machine (the first one must not come
    // while the read is still being sent again, or it would be taken as the
    // answer). The late answers hold back those of the status and the clock
    // behind them, so the test of them comes last and does not look at those.
    struct Case {
        const char* name;
        const char* fault;
        bool erased;
        bool decoded;
    } cases[] = {
        {"read", "", false, true},
        {"read erased", "", true, true},
        {"lost", "noack@08#3*6", false, false},
        {"refused", "badack@08#3*6", false, false},
        {"late", "lateack=5s@08#3*6", false, false},
    };
    std::vector<ReadingsChange> heard;
    SetReadingsObserver([&](ReadingsChange what) { heard.push_back(what); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetSomeSettings();
        ASSERT_TRUE(ProgramSettings());
        if (c.erased) logger_->WriteMemory(768, std::vector<uint8_t>(25, 0xFF));
        // What the program held before: another logger's settings.
        SetDefaultSettings();
        LoggerName = "Previous";
        PO2Channel = 5;
        ConductivityManualEntry = 0;
        ConductivityManual = 8;
        AirPressureManual = 77;
        const auto before = Image();
        gLoggerClock.clear();
        heard.clear();
        logger_->ClearFaults();
        logger_->ResetCounters();
        if (*c.fault) Fault(c.fault);

        ReadSettings();
        const bool late = std::string_view(c.fault).starts_with("lateack");
        auto exchanges = Exchanges(*logger_);
        if (late) exchanges.resize(std::min<size_t>(exchanges.size(), 8));
        if (c.decoded) {
            EXPECT_EQ(exchanges, (kReads + std::vector<std::string>{"0C", "00"}));
            EXPECT_EQ(LoggerName, "Pegel Süd");
            EXPECT_EQ(heard, (std::vector<ReadingsChange>{ReadingsChange::Settings, ReadingsChange::Readings}));
        } else {
            EXPECT_EQ(exchanges, (std::vector<std::string>{"R 8+242", "R 256+48"} + Repeated("R 768+25", 6) +
                                  (late ? std::vector<std::string>{} : std::vector<std::string>{"0C", "00"})));
            // Nothing of the read is taken, and no summary is shown.
            EXPECT_EQ(Image(), before);
            EXPECT_EQ(heard, (std::vector<ReadingsChange>{ReadingsChange::Readings}));
        }
        if (c.decoded && !c.erased) {
            EXPECT_EQ(PO2Channel, 2);
            EXPECT_EQ(ConductivityManualEntry, 0);
            EXPECT_EQ(ConductivityManual, 555.0);
            EXPECT_EQ(AirPressureManual, 1234.0);
        } else if (c.decoded) {
            // The oxygen defaults.
            EXPECT_EQ(PO2Channel, 0);
            EXPECT_EQ(ConductivityManualEntry, 1);
            EXPECT_EQ(ConductivityManual, 0.0);
            EXPECT_EQ(AirPressureManual, 0.0);
            EXPECT_EQ(AirPressureManualEntryUnits, 6);
        }
        // Status and clock are read in every case.
        EXPECT_NE(gLoggerClock, "");
        if (!late) {
            EXPECT_NE(gLoggerClock, kClockFailureText);
        }
    }
}

TEST_F(TransferTest, ReadSettingsFromASilentLogger) {
    SetSomeSettings();
    const auto before = Image();
    Fault("noack*");
    ReadSettings();
    EXPECT_EQ(Image(), before);
    EXPECT_EQ(gLoggerClock, kClockFailureText);
    EXPECT_EQ(Exchanges(*logger_), Repeated("R 8+242", 6) + Repeated("0C", 3) + Repeated("00", 3));
}

TEST_F(TransferTest, TheLoggersLastImageComesOnlyFromWholeReadsAndVerifiedWrites) {
    std::vector<ReadingsChange> heard;
    SetReadingsObserver([&](ReadingsChange what) { heard.push_back(what); });
    gLoggerSettingsImage.clear();
    SetSomeSettings();
    const auto some = Image();
    // Nothing known yet: nothing to put back.
    EXPECT_FALSE(RestoreLoggerSettings());
    EXPECT_EQ(Image(), some);
    EXPECT_TRUE(heard.empty());

    // A verified write is what the logger holds.
    ASSERT_TRUE(ProgramSettings());
    EXPECT_EQ(gLoggerSettingsImage, some);

    // Writes that fail, or whose read-back fails, change nothing of it.
    struct Case {
        const char* name;
        const char* fault;
    } failures[] = {
        {"write", "noack@07#2*3"},
        {"read-back", "noack@08#2*6"},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.name);
        logger_->ClearFaults();
        Fault(c.fault);
        LoggerName = "Never held";
        EXPECT_FALSE(ProgramSettings());
        EXPECT_EQ(gLoggerSettingsImage, some);
    }
    logger_->ClearFaults();
    logger_->WriteMemory(8, std::vector<uint8_t>(some.begin(), some.begin() + 242));

    // Reads that fail, whole or in the oxygen block, change nothing of it.
    for (const char* fault : {"noack@08*6", "noack@08#3*6"}) {
        SCOPED_TRACE(fault);
        logger_->ClearFaults();
        Fault(fault);
        ReadSettings();
        EXPECT_EQ(gLoggerSettingsImage, some);
    }
    logger_->ClearFaults();

    // Put back: the settings as the logger sent them, with the summary and
    // the readings shown.
    SetDefaultSettings();
    gMeterColumns[2].Visible = true;
    heard.clear();
    EXPECT_TRUE(RestoreLoggerSettings());
    EXPECT_EQ(Image(), some);
    EXPECT_EQ(LoggerName, "Pegel Süd");
    EXPECT_FALSE(gMeterColumns[2].Visible);
    EXPECT_EQ(heard, (std::vector<ReadingsChange>{ReadingsChange::Settings, ReadingsChange::Readings}));

    // A whole read takes what the logger sent, byte for byte.
    std::vector<uint8_t> changed = some;
    changed[0] = 'X';
    logger_->WriteMemory(8, std::vector<uint8_t>(changed.begin(), changed.begin() + 242));
    ReadSettings();
    EXPECT_EQ(gLoggerSettingsImage, changed);
    EXPECT_EQ(LoggerImage(), changed);
}

TEST_F(TransferTest, LoggerId) {
    // An erased logger reads as blanks, which is not the product code.
    EXPECT_EQ(ReadLoggerId(), std::string(8, ' '));

    ASSERT_TRUE(WriteLoggerId(kProductCode));
    EXPECT_EQ(ReadLoggerId(), "TL2     ");
    EXPECT_EQ(logger_->ReadMemory(0, 8), (std::vector<uint8_t>{'T', 'L', '2', ' ', ' ', ' ', ' ', ' '}));
    EXPECT_EQ(Exchanges(*logger_), (std::vector<std::string>{"R 0+8", "W 0..7", "R 0+8"}));

    // Only eight characters are written; bytes outside 32..127 read as blanks.
    ASSERT_TRUE(WriteLoggerId("TL2 200 and more"));
    EXPECT_EQ(ReadLoggerId(), "TL2 200 ");
    const std::vector<uint8_t> odd{'T', 'L', 0x00, '2', 0x7F, 0x80, 0xE9, 0x1F};
    logger_->WriteMemory(0, odd);
    EXPECT_EQ(ReadLoggerId(), "TL 2\x7f   ");

    // A character without a Windows-1252 code is not written.
    logger_->ResetCounters();
    EXPECT_FALSE(WriteLoggerId("TL2 \xE2\x86\x92"));
    EXPECT_TRUE(logger_->Requests().empty());
    EXPECT_TRUE(WriteLoggerId("TL2 2000\xE2\x86\x92"));

    Fault("noack@08*6");
    EXPECT_EQ(ReadLoggerId(), "");
    Fault("noack@07*3");
    EXPECT_FALSE(WriteLoggerId("TL2"));
}

} // namespace

}  // namespace settings_transfer_test
