// The logger commands of the multi-logger program: two emulated loggers
// behind the radio read into two client records, which stay apart from
// each other and from the module-level settings; the information, status
// and clock reads and their failures; a logger without a readable flow
// block; the record's decode and copies.
#include <gtest/gtest.h>

#include <vector>

#include "access/core/ClientCommands.h"
#include "access/core/ClientRecord.h"
#include "access/network/tests/RadioFixture.h"
#include "builds/flow/FlowBuild.h"
#include "builds/flow/FlowImage.h"
#include "builds/flow/FlowState.h"
#include "logger/Protocol.h"
#include "logger/cmd.h"
#include "logger/config.h"

namespace client_commands_test {

using namespace multi;
using namespace radiotest;

namespace {

// A settings image of the general part and the flow block, made from
// settings variables set for it (the variables are restored afterwards).
struct ImageSpec {
    std::string name;
    std::string interval;
    std::string units0;
    double upper0 = 100;
    uint8_t logAnalogEnables = 0xFF; // all enabled
    uint8_t sod = 1;
    flow::FlowSettings flow;
};

std::vector<uint8_t> MakeImage(const ImageSpec& s, int analog, int pulse) {
    ClientRecord keep;
    CopySettingsToRecord(keep);
    NumAnalogChannels = static_cast<uint8_t>(analog);
    NumDigitalChannels = static_cast<uint8_t>(pulse);
    SetGeneralDefaultSettings();
    LoggerName = s.name;
    SampleInterval = s.interval;
    EngUnits[0] = s.units0;
    UpperLimit[0] = s.upper0;
    EnableSOD = s.sod;
    AlarmHour = {13, 0};
    AlarmEnable = {1, 0};
    std::vector<uint8_t> image(flow::kFlowImageSize, 0);
    EXPECT_TRUE(EncodeGeneralSettings(image));
    EXPECT_TRUE(flow::EncodeFlowBlock(s.flow, image));
    CopyRecordToSettings(keep);
    return image;
}

// Puts an image where the logger keeps it.
void Store(emu::LoggerEmulator& logger, const std::vector<uint8_t>& image) {
    auto part = [&](int from, int count) { return std::span<const uint8_t>(image).subspan(from, count); };
    logger.WriteMemory(8, part(0, 242));
    logger.WriteMemory(256, part(242, 48));
    logger.WriteMemory(512, part(290, 168));
}

class ClientCommandsTest : public RadioFixture {
protected:
    void SetUp() override {
        RadioFixture::SetUp();
        platform::LocaleFacts f;
        f.shortDatePattern = "MM/dd/yyyy";
        platform::InjectLocale(f);

        north_.name = "North Weir";
        north_.interval = "15 minutes";
        north_.units0 = "Feet";
        north_.upper0 = 12.5;
        north_.flow.FlowMode = flow::kWeir;
        north_.flow.WeirTag = "V90";
        north_.flow.FlowUnits = flow::kLps;
        south_.name = "South Pipe";
        south_.interval = "1 hour";
        south_.units0 = "Meters";
        south_.upper0 = 3;
        south_.flow.FlowMode = flow::kManning;
        south_.flow.ManningsD = 0.6;
        south_.flow.ManningsDType = flow::kMeters;
        Store(Logger(0), MakeImage(north_, 3, 1));
        Store(Logger(1), MakeImage(south_, 2, 0));
    }

    ImageSpec north_, south_;
};

TEST_F(ClientCommandsTest, TwoLoggersIntoTwoRecords) {
    // The module-level settings belong to whatever else runs: untouched.
    LoggerName = "Module";
    flow::gFlowSettings.FlowMode = flow::kTable;
    NumAnalogChannels = 8;
    gFirmwareVersion = 5;

    ClientRecord north, south;
    ASSERT_TRUE(SelectClient(kNorth));
    ASSERT_TRUE(ReadSettings(north));
    ASSERT_TRUE(SelectClient(kSouth));
    ASSERT_TRUE(ReadSettings(south));

    EXPECT_EQ(north.FirmwareVersion, 31);
    EXPECT_EQ(north.NumAnalogChannels, 3);
    EXPECT_EQ(north.NumDigitalChannels, 1);
    EXPECT_TRUE(north.SODSupported);
    EXPECT_EQ(north.LoggerName, "North Weir");
    EXPECT_EQ(north.SampleInterval, "15 minutes");
    EXPECT_EQ(north.EngUnits[0], "Feet");
    EXPECT_DOUBLE_EQ(north.UpperLimit[0], 12.5);
    EXPECT_EQ(north.AlarmHour[0], 13);
    EXPECT_EQ(north.AlarmEnable[0], 1);
    EXPECT_EQ(north.EnableSOD, 1);
    EXPECT_EQ(north.Flow.FlowMode, flow::kWeir);
    EXPECT_EQ(north.Flow.WeirTag, "V90");
    EXPECT_EQ(north.Flow.FlowUnits, flow::kLps);
    EXPECT_EQ(north.LoggingState, "Logging");
    EXPECT_EQ(north.LoggerClock.size(), 17u);
    EXPECT_NE(north.LoggerClock, kClockFailureText);

    EXPECT_EQ(south.FirmwareVersion, 47);
    EXPECT_EQ(south.NumAnalogChannels, 2);
    EXPECT_EQ(south.NumDigitalChannels, 0);
    EXPECT_FALSE(south.SODSupported);
    EXPECT_EQ(south.LoggerName, "South Pipe");
    EXPECT_EQ(south.EngUnits[0], "Meters");
    // Channels the logger does not have read as disabled; sample on demand
    // stays off for a logger that cannot do it.
    EXPECT_EQ(south.AnalogEnable[2], 0);
    EXPECT_EQ(south.DigitalEnable[0], 0);
    EXPECT_EQ(south.EnableSOD, 0);
    EXPECT_EQ(south.Flow.FlowMode, flow::kManning);
    EXPECT_DOUBLE_EQ(south.Flow.ManningsD, 0.6);
    EXPECT_EQ(south.Flow.ManningsDType, flow::kMeters);

    EXPECT_EQ(LoggerName, "Module");
    EXPECT_EQ(flow::gFlowSettings.FlowMode, flow::kTable);
    EXPECT_EQ(NumAnalogChannels, 8);
    EXPECT_EQ(gFirmwareVersion, 5);
}

TEST_F(ClientCommandsTest, InformationWithBadCountsOnlyChangesTheFirmware) {
    ASSERT_TRUE(SelectClient(kNorth));
    ClientRecord r;
    ASSERT_TRUE(ReadLoggerInfo(r));
    struct Case {
        const char* fault;
        int firmware;
    };
    for (const Case c : {Case{"channels=0/1", 60}, Case{"channels=9/0", 61}, Case{"channels=3/3", 62}}) {
        Logger(0).SetFirmware(c.firmware);
        LoggerFault(0, c.fault);
        EXPECT_FALSE(ReadLoggerInfo(r)) << c.fault;
        EXPECT_EQ(r.FirmwareVersion, c.firmware) << c.fault;
        EXPECT_EQ(r.NumAnalogChannels, 3) << c.fault;
        EXPECT_EQ(r.NumDigitalChannels, 1) << c.fault;
    }
    // No reply at all changes nothing.
    LoggerFault(0, "noack@0F*3");
    EXPECT_FALSE(ReadLoggerInfo(r));
    EXPECT_EQ(r.FirmwareVersion, 62);

    // A logger that keeps giving bad counts: the settings read asks three
    // times and gives up before reading memory.
    Logger(0).ResetCounters();
    LoggerFault(0, "channels=9/0*");
    ClientRecord fresh;
    EXPECT_FALSE(ReadSettings(fresh));
    EXPECT_EQ(Logger(0).Counters(protocol::kCmdLoggerInfo).replies, 3);
    EXPECT_EQ(Logger(0).Counters(protocol::kCmdReadMemory).received, 0);
    EXPECT_EQ(fresh.NumAnalogChannels, 0);
}

TEST_F(ClientCommandsTest, StatusWordsAndTheirStates) {
    struct Case {
        uint16_t status;
        const char* state;
    };
    const Case cases[] = {
        {0x0000, "Not Logging"},          {0x3800, "Not Logging"}, // without 0x80 nothing else counts
        {0x0080, "Logging"},              {0x2880, "Waiting for Alarm 1"},
        {0x2080, "Stopped by Alarm 2"},   {0x3080, "Stopped by Alarm 2"},
        {0x1080, "Logging Until Alarm 2"},
    };
    ASSERT_TRUE(SelectClient(kSouth));
    for (const auto& c : cases) {
        Logger(1).SetStatusWord(c.status);
        ClientRecord r;
        ASSERT_TRUE(ReadLoggerStatus(r));
        EXPECT_EQ(r.StatusWord, c.status);
        EXPECT_EQ(r.LoggingState, c.state) << std::hex << c.status;
        EXPECT_EQ(LoggingStateText(c.status), c.state);
    }
    Logger(1).SetRecordCountOverride(70000);
    ClientRecord r;
    ASSERT_TRUE(ReadLoggerStatus(r));
    EXPECT_EQ(r.RecordCount, 70000);
    LoggerFault(1, "noack@0C*3");
    r.LoggingState = "kept";
    EXPECT_FALSE(ReadLoggerStatus(r));
    EXPECT_EQ(r.LoggingState, "kept");
}

TEST_F(ClientCommandsTest, ClockInTwelveAndTwentyFourHours) {
    ASSERT_TRUE(SelectClient(kNorth));
    struct Case {
        bool twelve;
        int hour;
        const char* prefix;
    };
    const Case cases[] = {
        {true, 20, "07/04/24 20:15:"}, // 8 PM
        {true, 0, "07/04/24 00:15:"},  // 12 AM
        {true, 12, "07/04/24 12:15:"}, // 12 PM
        {true, 9, "07/04/24 09:15:"},
        {false, 23, "07/04/24 23:15:"},
    };
    for (const auto& c : cases) {
        Logger(0).SetClock12Hour(c.twelve);
        Logger(0).SetClock({2024, 7, 4, c.hour, 15, 10});
        ClientRecord r;
        ASSERT_TRUE(ReadLoggerClock(r)) << c.prefix;
        EXPECT_EQ(r.LoggerClock.substr(0, 15), c.prefix);
    }
    // One send only; a failure leaves the failure text.
    Logger(0).ResetCounters();
    LoggerFault(0, "noack@00");
    ClientRecord r;
    r.LoggerClock = "01/01/24 00:00:00";
    EXPECT_FALSE(ReadLoggerClock(r));
    EXPECT_EQ(r.LoggerClock, "00/00/00 00:00:00");
    EXPECT_EQ(Logger(0).Counters(protocol::kCmdReadClock).received, 1);
}

TEST_F(ClientCommandsTest, AFlowBlockThatCannotBeReadKeepsTheRecordsSettings) {
    ASSERT_TRUE(SelectClient(kNorth));
    ClientRecord r;
    ASSERT_TRUE(ReadSettings(r));
    ASSERT_EQ(r.LoggerName, "North Weir");
    ASSERT_EQ(r.Flow.WeirTag, "V90");
    const ClientRecord before = r;

    // New settings in the logger; its flow block then does not answer (two
    // attempts of three sends each). Nothing of the new image is decoded:
    // the record keeps the settings of its last complete read, general part
    // and flow block alike, while status and clock are read as always.
    ImageSpec changed = north_;
    changed.name = "Renamed";
    changed.interval = "1 hour";
    changed.flow.WeirTag = "OTHER";
    Store(Logger(0), MakeImage(changed, 3, 1));
    Logger(0).SetRecordCountOverride(7);
    LoggerFault(0, "noack@08#3*6");
    r.LoggerClock = "stale";
    EXPECT_TRUE(ReadSettings(r));
    EXPECT_EQ(r.LoggerName, "North Weir");
    EXPECT_EQ(r.SampleInterval, "15 minutes");
    EXPECT_EQ(r.Flow.WeirTag, "V90");
    EXPECT_EQ(r.Flow, before.Flow);
    EXPECT_EQ(r.EngUnits, before.EngUnits);
    EXPECT_EQ(r.UpperLimit, before.UpperLimit);
    EXPECT_EQ(r.RecordCount, 7);             // the status is read still
    EXPECT_NE(r.LoggerClock, "stale");        // and so is the clock
    EXPECT_NE(r.LoggerClock, "00/00/00 00:00:00");

    // A first read of that kind leaves a new record's settings as a new
    // window holds them.
    LoggerFault(0, "noack@08#3*6");
    ClientRecord fresh;
    const ClientRecord untouched = fresh;
    EXPECT_TRUE(ReadSettings(fresh));
    EXPECT_EQ(fresh.LoggerName, untouched.LoggerName);
    EXPECT_EQ(fresh.SampleInterval, untouched.SampleInterval);
    EXPECT_EQ(fresh.Flow, ClientRecord::NoFlowSettings());
    EXPECT_EQ(fresh.NumAnalogChannels, 3); // the information came first

    // Once the flow block answers again, the whole new image is taken.
    EXPECT_TRUE(ReadSettings(r));
    EXPECT_EQ(r.LoggerName, "Renamed");
    EXPECT_EQ(r.Flow.WeirTag, "OTHER");

    // The general part not read: no decoding at all, and a failure.
    LoggerFault(0, "noack@08*6");
    ClientRecord none;
    EXPECT_FALSE(ReadSettings(none));
    EXPECT_EQ(none.LoggerName, "");
    EXPECT_EQ(none.NumAnalogChannels, 3); // the information came first
    Logger(0).SetRecordCountOverride(std::nullopt);
}

TEST_F(ClientCommandsTest, AnErasedFlowBlockMeansNoFlowCalculation) {
    std::vector<uint8_t> erased(168, 0xFF);
    Logger(1).WriteMemory(512, erased);
    ASSERT_TRUE(SelectClient(kSouth));
    ClientRecord r;
    r.Device.Table.Add({1, 2});
    ASSERT_TRUE(ReadSettings(r));
    EXPECT_EQ(r.LoggerName, "South Pipe");
    EXPECT_EQ(r.Flow, ErasedFlowDefaults());
    EXPECT_EQ(r.Flow.FlowMode, flow::kNoFlow);
    EXPECT_DOUBLE_EQ(r.Flow.ManningsN, 0.014);
    EXPECT_TRUE(r.Device.Table.Empty());
}

// ---- The record without a line ----

TEST(ClientRecordTest, DecodeLeavesEveryOtherRecordAndTheModuleAlone) {
    ClientRecord a, b;
    a.NumAnalogChannels = 2;
    a.NumDigitalChannels = 1;
    a.SODSupported = true;
    b.NumAnalogChannels = 8;
    b.NumDigitalChannels = 2;
    ImageSpec sa{"A", "1 day", "cm", 50, 0xFF, 1, {}};
    sa.flow.FlowMode = flow::kFlume;
    sa.flow.FlumeTag = "PF6";
    ImageSpec sb{"B", "5 minutes", "Inches", 80, 0xFF, 1, {}};
    sb.flow.FlowMode = 7; // out of range: no flow

    LoggerName = "Module";
    flow::gFlowSettings = flow::FlowDefaults();
    ASSERT_TRUE(DecodeSettings(MakeImage(sa, 2, 1), a));
    ASSERT_TRUE(DecodeSettings(MakeImage(sb, 8, 2), b));
    EXPECT_EQ(a.LoggerName, "A");
    EXPECT_EQ(a.Flow.FlumeTag, "PF6");
    EXPECT_EQ(a.AnalogEnable[1], 1);
    EXPECT_EQ(a.AnalogEnable[2], 0);
    EXPECT_EQ(b.LoggerName, "B");
    EXPECT_EQ(b.Flow.FlowMode, 0);
    EXPECT_EQ(b.AnalogEnable[7], 1);
    EXPECT_EQ(b.EnableSOD, 0); // b's logger has no sample on demand
    EXPECT_EQ(LoggerName, "Module");
    EXPECT_EQ(flow::gFlowSettings, flow::FlowDefaults());

    // An image that ends inside the general part fails; the fields before
    // the end are decoded.
    ClientRecord c;
    c.NumAnalogChannels = 1;
    auto image = MakeImage(sa, 1, 0);
    EXPECT_FALSE(DecodeSettings(std::span<const uint8_t>(image).first(100), c));
    EXPECT_EQ(c.LoggerName, "A");
    // One that ends inside the flow block too.
    EXPECT_FALSE(DecodeSettings(std::span<const uint8_t>(image).first(300), c));
}

// A record whose every field differs from a new record's and from the
// record of the other seed (1 or 2).
ClientRecord Filled(int s) {
    const bool one = s == 1;
    auto n = [s](int base, int step) { return base + step * s; };
    ClientRecord r;
    r.FirmwareVersion = static_cast<uint8_t>(n(200, 1));
    r.SODSupported = one;
    r.NumAnalogChannels = static_cast<uint8_t>(n(3, 1));
    r.NumDigitalChannels = static_cast<uint8_t>(s);
    r.LoggerName = "Copied " + std::to_string(s);
    r.LoggerClock = "01/02/24 03:04:0" + std::to_string(s);
    r.SampleInterval = std::to_string(s) + " minutes";
    r.DataWrapAroundFlag = one;
    r.FixedBaudRate = static_cast<uint8_t>(n(2, 1));
    r.SensorWarmupTime = static_cast<uint8_t>(n(0, 10));
    r.LoggingStyle = static_cast<uint8_t>(0x80 | s);
    r.Deadband = n(0, 100);
    r.EnableSOD = one;
    for (int i = 0; i < 10; ++i) {
        const auto k = static_cast<size_t>(i);
        r.EngUnits[k] = "U" + std::to_string(n(i, 10));
        r.DecPlaces[k] = static_cast<uint8_t>((i + s) % 6 + 1);
    }
    for (int i = 0; i < 8; ++i) {
        const auto k = static_cast<size_t>(i);
        r.AnalogEnable[k] = static_cast<uint8_t>((i + s) % 2);
        r.RawScaleLower[k] = n(i, 10);
        r.RawScaleUpper[k] = n(4000 + i, 10);
        r.LowerLimit[k] = -0.25 * i - s;
        r.UpperLimit[k] = n(i, 100);
        r.DisplayBottom[k] = n(-i, -10);
        r.DisplayTop[k] = n(i, 50);
    }
    for (int i = 0; i < 2; ++i) {
        const auto k = static_cast<size_t>(i);
        r.DigitalEnable[k] = static_cast<uint8_t>((i + s) % 2);
        r.AlarmSec[k] = n(i, 10);
        r.AlarmMin[k] = n(i, 20);
        r.AlarmHour[k] = n(i, 5);
        r.AlarmEnable[k] = static_cast<uint8_t>((i + s) % 2);
        r.PulseUnit[k] = 0.5 * s + i;
    }
    r.Samples[0].TimeText = "sample";
    r.SampleCount = 1;
    r.RecordCount = n(0, 1000);
    r.StatusWord = n(0x1080, 1);
    r.LoggingState = "State " + std::to_string(s);
    r.FlowDecimals = s;
    r.VelocityDecimals = n(2, 1);
    flow::FlowSettings& f = r.Flow;
    f.FlowMode = static_cast<uint8_t>(n(1, 1));
    f.ManningsN = 0.01 * s;
    f.ManningsS = 2.0 * s;
    f.ManningsSType = static_cast<uint8_t>(n(1, 1));
    f.ManningsD = 1.5 * s;
    f.ManningsDType = static_cast<uint8_t>(n(1, 1));
    f.FlumeTag = "F" + std::to_string(s);
    f.WeirTag = "W" + std::to_string(s);
    f.LevelOffset = -0.5 * s;
    f.LevelOffsetType = static_cast<uint8_t>(n(1, 1));
    f.FlowUnits = static_cast<uint8_t>(n(1, 1));
    f.FlowTop = n(5, 10);
    f.VelUnits = one;
    f.VelTop = n(0, 3);
    f.TablePath = "C:\\tables\\t" + std::to_string(s) + ".txt";
    r.Device.Equation = {0.1 * s, 1.5 * s, 2.25 * s};
    r.Device.DeviceName = "Device " + std::to_string(s);
    r.Device.Table.Add({1.0 * s, 2.0 * s});
    return r;
}

TEST(ClientRecordTest, CopiesToAndFromTheSettingsVariables) {
    ClientRecord saved;
    CopySettingsToRecord(saved);
    flow::gSelectedDevice.Table = {};

    // Two records unlike in every field, one after the other: a field that
    // either copy leaves out comes back unlike the record the second time
    // at the latest.
    for (int seed : {1, 2}) {
        SCOPED_TRACE(seed);
        const ClientRecord r = Filled(seed);
        CopyRecordToSettings(r);
        // Under their own names.
        EXPECT_EQ(gFirmwareVersion, r.FirmwareVersion);
        EXPECT_EQ(LoggerName, r.LoggerName);
        EXPECT_EQ(gLoggerClock, r.LoggerClock);
        EXPECT_EQ(Deadband, r.Deadband);
        EXPECT_EQ(gLoggingState, r.LoggingState);
        EXPECT_EQ(flow::VelocityDecimals, r.VelocityDecimals);
        EXPECT_EQ(flow::TablePath, r.Flow.TablePath);
        EXPECT_EQ(flow::DeviceName, r.Device.DeviceName);
        EXPECT_TRUE(flow::gSelectedDevice.Table.Empty()); // no table is copied

        ClientRecord back;
        CopySettingsToRecord(back);
        ClientRecord expected = r;
        expected.Samples = {};
        expected.SampleCount = 0;
        expected.Device.Table = {};
        EXPECT_TRUE(back == expected) << "a field was left out of a copy";
    }

    CopyRecordToSettings(saved);
}

} // namespace

}  // namespace client_commands_test
