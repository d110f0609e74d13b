// Flow on a client record, the check of the Flow display mode, the
// program's default settings and the flow device loaded into a record.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <fstream>

#include "access/clients/ClientFlow.h"
#include "access/core/ClientSettings.h"
#include "builds/flow/FlowState.h"
#include "logger/config.h"

namespace client_flow_test {

using namespace multi;

namespace {

// Channel 1 in feet, 0..4 over raw 0..65535, with a flow setting.
ClientRecord Pipe(double diameter) {
    ClientRecord r;
    r.NumAnalogChannels = 3;
    r.EngUnits[0] = "Feet";
    r.RawScaleUpper[0] = 65535;
    r.UpperLimit[0] = 4;
    // The flow settings start from ErasedFlowDefaults, so only the mode and the Manning diameter
    // differ from the erased values.
    r.Flow = ErasedFlowDefaults();
    r.Flow.FlowMode = flow::kManning;
    r.Flow.ManningsD = diameter;
    return r;
}

TEST(ClientFlow, EachRecordComputesWithItsOwnSettings) {
    // A copy of the module-wide settings, compared at the end of the first part to show that
    // computing flow for records leaves gFlowSettings unchanged.
    const flow::FlowSettings module = flow::gFlowSettings;
    const ClientRecord small = Pipe(1), large = Pipe(2);
    double v1 = 0, v2 = 0;
    // The level 0.5 is passed as it is, and the velocity comes back through the reference
    // argument.
    const double f1 = CalculateFlow(small, 0.5, v1);
    const double f2 = CalculateFlow(large, 0.5, v2);
    EXPECT_GT(f1, 0);
    // At the same level, the pipe with diameter 2 must carry more than the one with diameter 1,
    // which shows each record's own ManningsD is used.
    EXPECT_GT(f2, f1);
    // CalculateFlow must match ComputeFlow exactly when ComputeFlow is given the record's
    // settings, units "Feet" and empty values for the two braced arguments.
    const flow::FlowResult expected = flow::ComputeFlow(small.Flow, "Feet", {}, {}, 0.5);
    EXPECT_DOUBLE_EQ(f1, expected.flow);
    EXPECT_DOUBLE_EQ(v1, expected.velocity);
    EXPECT_EQ(flow::gFlowSettings, module);

    // A table mode whose table was never loaded gives 0 and 0.
    ClientRecord table = Pipe(1);
    table.Flow.FlowMode = flow::kTable;
    // v starts at 7, so the check below shows that the velocity is overwritten with 0 rather than
    // left alone.
    double v = 7;
    EXPECT_DOUBLE_EQ(CalculateFlow(table, 0.5, v), 0);
    EXPECT_DOUBLE_EQ(v, 0);
}

TEST(ClientFlow, TablesWhoseLevelsFallGiveFlowAndDecimalsPerRecord) {
    // Two loggers with rating tables whose levels fall somewhere, channel 1
    // reading 0..4 ft.
    ClientRecord falling = Pipe(1), dip = Pipe(1);
    falling.Flow.FlowMode = dip.Flow.FlowMode = flow::kTable;
    // Levels are added in falling order; the second table's levels go up and down.
    for (const flow::FlowPoint& p : {flow::FlowPoint{1.0, 10}, {0.5, 5}, {0.25, 2}, {0.1, 1}})
        falling.Device.Table.Add(p);
    for (const flow::FlowPoint& p : {flow::FlowPoint{0.2, 1}, {0.9, 4}, {0.5, 2}, {1.5, 7}, {2.0, 9}})
        dip.Device.Table.Add(p);
    double v = 7;
    EXPECT_NEAR(CalculateFlow(falling, 1.5, v), 2.0, 1e-12); // on its last segment, which falls
    // Table mode gives no velocity: v, which was set to 7, comes back as 0.
    EXPECT_EQ(v, 0);
    // Between (0.5, 2) and (1.5, 7), a level of 1.0 gives 2 + (1.0 − 0.5) / (1.5 − 0.5) × 5 = 4.5.
    EXPECT_NEAR(CalculateFlow(dip, 1.0, v), 4.5, 1e-12); // on the segment 0.5..1.5 ft
    // Up to 9.4 and 16.8 cfs, changing by less than 0.01 over 16 counts.
    for (ClientRecord* r : {&falling, &dip}) {
        // -1 marks both decimal counts as unset, so the checks show that CalculateFlowVelPrecision
        // wrote them.
        r->FlowDecimals = r->VelocityDecimals = -1;
        CalculateFlowVelPrecision(*r);
        EXPECT_EQ(r->FlowDecimals, 3);
        EXPECT_EQ(r->VelocityDecimals, 4);
    }
}

TEST(ClientFlow, DecimalsFromChannelOnesRange) {
    ClientRecord r = Pipe(1);
    r.FlowDecimals = r.VelocityDecimals = -1;
    CalculateFlowVelPrecision(r); // no connection needed
    // The braced values are channel 1's raw points 0 and 65535 and its limits 0 and 4, in the
    // order of the Case fields below.
    const flow::FlowPrecision p =
        flow::ComputeFlowVelPrecision(r.Flow, "Feet", {}, {}, {0, 65535, 0, 4});
    EXPECT_EQ(r.FlowDecimals, p.flowDecimals);
    EXPECT_EQ(r.VelocityDecimals, p.velocityDecimals);

    struct Case {
        int32_t rawLower, rawUpper;
        double lower, upper;
    };
    // There are two narrow ranges: equal raw points (100, 100), and an engineering span of only
    // 0.00005. Both give 2 flow decimals and 2 velocity decimals.
    for (const Case& c : {Case{100, 100, 0, 4}, Case{0, 65535, 2, 2.00005}}) {
        r.RawScaleLower[0] = c.rawLower;
        r.RawScaleUpper[0] = c.rawUpper;
        r.LowerLimit[0] = c.lower;
        r.UpperLimit[0] = c.upper;
        // The decimals are reset before each case, so each result comes from that case alone.
        r.FlowDecimals = r.VelocityDecimals = -1;
        CalculateFlowVelPrecision(r);
        EXPECT_EQ(r.FlowDecimals, 2);
        EXPECT_EQ(r.VelocityDecimals, 2);
    }
}

TEST(ClientFlow, FlowDisplayModeNeedsThreeChannelsAndALength) {
    ClientRecord r = Pipe(1);
    struct Case {
        const char* units;
        bool passes;
    };
    // Unit names pass whatever their case and surrounding spaces. The abbreviation "Ft", the
    // singular "Meter", "%" and the empty string fail.
    for (const Case& c : {Case{"Feet", true}, Case{" FEET ", true}, Case{"inches", true}, Case{"Meters", true},
                          Case{"cm", true}, Case{"Ft", false}, Case{"Meter", false}, Case{"%", false}, Case{"", false}}) {
        r.EngUnits[0] = c.units;
        const auto problem = FlowModeProblem(r);
        // !problem is true when no problem is returned, so it must equal the expected pass.
        EXPECT_EQ(!problem, c.passes) << c.units;
        if (problem) {
            EXPECT_EQ(problem->title, "Flow Mode Error");
            EXPECT_EQ(problem->text,
                      "For the flow calculations to be displayed, the units for the first analog\r\n"
                      "channel must be Feet, Inches, Meters, or Cm.\r\n\r\n"
                      "The display mode will be changed to the basic Bar Graph Display Mode.");
        }
    }
    // With a valid length unit restored, a count of 4 analog channels alone brings the other
    // message, which states the count.
    r.EngUnits[0] = "Feet";
    r.NumAnalogChannels = 4;
    const auto problem = FlowModeProblem(r);
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->text,
              "This logger device is not suitable for Flow Display Mode.\r\n"
              "The logger must have 3 analog channels for Flow Display Mode\r\n"
              "and it has 4 channels.\r\n\r\n"
              "The display mode will be changed to the basic Bar Graph Display Mode.");
}

TEST(ClientSettingsDefaults, PercentEverywhereButTheSupplyAndNoFlow) {
    struct Case {
        uint8_t analog;
        int volts; // the supply channel, -1 for none
    };
    // Each case pairs an analog channel count with the index expected to default to Volts. That
    // index is the last analog channel (count − 1), or none when there is one channel.
    for (const Case& c : {Case{3, 2}, Case{1, -1}, Case{8, 7}, Case{2, 1}}) {
        // These values are set before SetDefaultSettings so the checks show what it keeps: the
        // baud rate and channel count survive, while the flow settings and mode are reset.
        NumAnalogChannels = c.analog;
        NumDigitalChannels = 1;
        FixedBaudRate = 4;
        flow::gFlowSettings.FlowMode = flow::kWeir;
        multi::SetDefaultSettings();
        EXPECT_EQ(FixedBaudRate, 4);
        EXPECT_EQ(NumAnalogChannels, c.analog);
        EXPECT_EQ(flow::gFlowSettings, ErasedFlowDefaults());
        EXPECT_EQ(flow::FlowMode, flow::kNoFlow);
        EXPECT_EQ(LoggerName, "Tavimo Logger");
        // All 8 analog slots are checked, even those past the logger's count. Ordinary channels
        // read 0..100 % over raw 65535, and the supply channel reads 24 Volts at raw 62384.
        for (int i = 0; i < 8; ++i) {
            const bool volts = i == c.volts;
            EXPECT_EQ(EngUnits[size_t(i)], volts ? "Volts" : "%") << int(c.analog) << " " << i;
            EXPECT_DOUBLE_EQ(UpperLimit[size_t(i)], volts ? 24 : 100);
            EXPECT_EQ(RawScaleUpper[size_t(i)], volts ? 62384 : 65535);
        }
        // Slot 8, the first after the eight analog ones, defaults to Pulses.
        EXPECT_EQ(EngUnits[8], "Pulses");
    }
}

class ClientDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Each list holds one CRLF-ended entry: a bracketed tag, a quoted name, then numeric
        // fields. The test reads 1.547 as the flume's DevExponent and 2.49 as the weir's
        // DevCoefficient.
        Write("flumes.lst", "[P3] \"Parshall 3in\" E 0 1.547 0.992\r\n");
        Write("weirs.lst", "[V90] \"V-notch 90\" E 0 2.5 2.49\r\n");
        // Both lists are read from the temporary folder into the global FlumeList and WeirList.
        // TearDown clears them so that later tests do not see these entries.
        flow::LoadDeviceLists(dir_.path().toStdString());
    }
    void TearDown() override {
        flow::FlumeList.clear();
        flow::WeirList.clear();
    }
    void Write(const std::string& name, const std::string& text) {
        // Binary mode writes the \r\n line ends exactly as given.
        std::ofstream(dir_.filePath(QString::fromStdString(name)).toStdString(), std::ios::binary) << text;
    }
    QTemporaryDir dir_;
};

TEST_F(ClientDeviceTest, EachRecordSelectsItsOwnDevice) {
    ClientRecord flume = Pipe(1), weir = Pipe(1);
    flume.Flow.FlowMode = flow::kFlume;
    flume.Flow.FlumeTag = "P3";
    weir.Flow.FlowMode = flow::kWeir;
    weir.Flow.WeirTag = "V90";
    // Validation looks up the record's tag and fills that record's Device with the found entry's
    // name and equation.
    EXPECT_EQ(ValidateFlowDevice(flume), flow::DeviceProblem::None);
    EXPECT_EQ(ValidateFlowDevice(weir), flow::DeviceProblem::None);
    EXPECT_EQ(flume.Device.DeviceName, "Parshall 3in");
    EXPECT_DOUBLE_EQ(flume.Device.Equation.DevExponent, 1.547);
    EXPECT_EQ(weir.Device.DeviceName, "V-notch 90");
    EXPECT_DOUBLE_EQ(weir.Device.Equation.DevCoefficient, 2.49);

    // A tag that the list does not have: the message, and no flow.
    ClientRecord lost = Pipe(1);
    lost.Flow.FlowMode = flow::kFlume;
    lost.Flow.FlumeTag = "XX";
    EXPECT_EQ(ValidateFlowDevice(lost), flow::DeviceProblem::FlumeNotFound);
    EXPECT_EQ(flow::DeviceProblemText(flow::DeviceProblem::FlumeNotFound, lost.Flow).title, "Bad Flume Tag");
    double v = 0;
    // A record whose tag was not found computes no flow.
    EXPECT_DOUBLE_EQ(CalculateFlow(lost, 0.5, v), 0);

    // A table file: loaded into the record, named after the file.
    Write("creek.tbl", "0 0\r\n1 10\r\n2 40\r\n");
    ClientRecord table = Pipe(1);
    table.Flow.FlowMode = flow::kTable;
    table.Flow.TablePath = dir_.filePath("creek.tbl").toStdString();
    EXPECT_EQ(ValidateFlowDevice(table), flow::DeviceProblem::None);
    EXPECT_EQ(table.Device.Table.Size(), 3);
    EXPECT_EQ(table.Device.DeviceName, "creek.tbl");
    // 1.5 lies between (1, 10) and (2, 40), giving 10 + 0.5 × 30 = 25.
    EXPECT_DOUBLE_EQ(CalculateFlow(table, 1.5, v), 25);
    // The flume record's table stays empty, so loading a table touches only its own record.
    EXPECT_TRUE(flume.Device.Table.Empty());

    table.Flow.TablePath = dir_.filePath("missing.tbl").toStdString();
    // A missing file clears the three points loaded before, yet still takes the file's name as
    // DeviceName.
    EXPECT_EQ(ValidateFlowDevice(table), flow::DeviceProblem::TableMissingOrEmpty);
    EXPECT_TRUE(table.Device.Table.Empty());
    EXPECT_EQ(table.Device.DeviceName, "missing.tbl");
}

} // namespace

}  // namespace client_flow_test
