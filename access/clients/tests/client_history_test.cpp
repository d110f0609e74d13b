// The history list and export texts of one remote logger: the level units
// check, the flow and velocity columns computed through the logger's window,
// the scaling, the flow parameters of the export's first line, the default
// file name and the export folder.
#include <gtest/gtest.h>

#include "access/clients/ClientHistory.h"
#include "access/core/ClientRecord.h"
#include "builds/flow/FlowBuild.h"
#include "builds/flow/FlowState.h"
#include "logger/config.h"

namespace client_history_test {

using namespace multi;

namespace {

// The texts of the multi program's cells of one record.
void CellTexts(const DataPoint& record, const std::vector<HistoryColumn>& cols, std::vector<std::string>& texts) {
    // Cells are built and then turned into text, in two steps.
    std::vector<HistoryCell> cells;
    multi::HistoryCells(record, cols, cells);
    HistoryCellTexts(cells, texts);
}

class ClientHistoryTest : public ::testing::Test {
protected:
    // Each test starts with 3 analog channels and 1 digital channel on general defaults. Channel 1
    // is in Feet, scaling raw 0..1000 to 0..10 with 3 decimals, in Manning mode, with the units
    // flag cleared, so flow and velocity columns are present.
    void SetUp() override {
        NumAnalogChannels = 3;
        NumDigitalChannels = 1;
        SetGeneralDefaultSettings();
        EngUnits[0] = "Feet";
        RawScaleUpper[0] = 1000;
        UpperLimit[0] = 10;
        DecPlaces[0] = 3;
        flow::gFlowSettings = ErasedFlowDefaults();
        flow::FlowMode = flow::kManning;
        gHistoryLevelUnitsBad = false;
    }
    // Clearing the flow source keeps a test's lambda, which may capture that test's locals by
    // reference, from being used after the test.
    void TearDown() override { SetHistoryFlowSource({}); }

    static std::vector<std::string> Headers() {
        std::vector<std::string> h;
        for (const HistoryColumn& c : multi::HistoryColumns()) h.push_back(c.header);
        return h;
    }
};

TEST_F(ClientHistoryTest, LevelUnitsCheck) {
    struct Case {
        const char* units;
        uint8_t flowMode;
        uint8_t enabled;
        bool warned;
    };
    // A trailing space and the case of the name are ignored. "ft" warns only when a flow mode is
    // set and channel 1 is enabled.
    const Case cases[] = {
        {"Feet ", flow::kManning, 1, false}, {"FEET", flow::kFlume, 1, false}, {"ft", flow::kManning, 1, true},
        {"ft", flow::kNoFlow, 1, false},     {"ft", flow::kManning, 0, false},
    };
    for (const Case& c : cases) {
        EngUnits[0] = c.units;
        flow::FlowMode = c.flowMode;
        AnalogEnable[0] = c.enabled;
        // The check both returns the warning and sets gHistoryLevelUnitsBad, which the column list
        // reads.
        const auto warning = CheckHistoryLevelUnits();
        EXPECT_EQ(bool(warning), c.warned) << c.units;
        EXPECT_EQ(gHistoryLevelUnitsBad, c.warned);
        // The flow column appears only when channel 1 is enabled, a flow mode is set and the units
        // passed.
        const bool flowColumn = c.enabled && c.flowMode != flow::kNoFlow && !c.warned;
        EXPECT_EQ(HistoryShowsFlow(), flowColumn) << c.units;
        if (warning) {
            EXPECT_EQ(warning->title, "Bad Units");
            EXPECT_EQ(warning->text,
                      "Warning: For the flow monitor calculations to be done correctly the channel 1\r\n"
                      "unit's name must be one of Feet, Inches, Meters or cm (centimeters).\r\n\r\n"
                      "The current unit's name (ft) is not supported.");
        }
    }
}

TEST_F(ClientHistoryTest, ColumnsByFlowMode) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Headers(), (V{"Feet", "%", "Volts", "Pulses", "Flow (CFS)", "Vel (FPS)"}));
    flow::FlowMode = flow::kWeir;
    flow::FlowUnits = flow::kLps;
    // Weir mode has a flow column but no velocity column, and its header follows FlowUnits.
    EXPECT_EQ(Headers(), (V{"Feet", "%", "Volts", "Pulses", "Flow (LPS)"}));
    flow::FlowMode = flow::kManning;
    flow::VelUnits = flow::kMps;
    // Disabling channel 2 and the digital channel removes their columns. The velocity header
    // follows VelUnits.
    AnalogEnable[1] = 0;
    DigitalEnable[0] = 0;
    EXPECT_EQ(Headers(), (V{"Feet", "Volts", "Flow (LPS)", "Vel (MPS)"}));
    gHistoryLevelUnitsBad = true;
    // Bad level units remove both flow columns.
    EXPECT_EQ(Headers(), (V{"Feet", "Volts"}));
}

TEST_F(ClientHistoryTest, FlowComesFromTheLoggersWindow) {
    std::vector<double> levels;
    SetHistoryFlowSource([&](double level) {
        levels.push_back(level);
        return flow::FlowResult{level * 2, level / 2, true};
    });
    DataPoint p;
    p.TimeText = "06/01/24 10:00:00";
    // Raw 250 on channel 1 gives 250 / 1000 × 10 = 2.5 ft, so the flow is 5.000 and the velocity
    // 1.250. The -1 entries are unused slots.
    p.Value = {250, 65535, 0, 12, -1, -1, -1, -1, -1, -1};
    std::vector<std::string> texts;
    CellTexts(p, multi::HistoryColumns(), texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"2.500", "100.00", "0.00", "12", "5.000", "1.250"}));
    EXPECT_EQ(levels, std::vector<double>{2.5}); // one computation per record

    SetHistoryFlowSource({}); // no window: no flow
    CellTexts(p, multi::HistoryColumns(), texts);
    // Without a source, the flow cell shows zero at 3 decimals.
    EXPECT_EQ(texts[4], "0.000");
}

TEST_F(ClientHistoryTest, ScalingIsTheWindowsScaling) {
    DataPoint p;
    p.Value = {250, 250, 250, 0, -1, -1, -1, -1, -1, -1};
    // Channel 2 descends (10 at raw 0, 0 at raw 1000); channel 3's raw
    // points are given upside down. Both scale along their line, as the
    // live display does.
    RawScaleUpper[1] = 1000;
    // Channel 2 at raw 250 gives 10 + 250 / 1000 × (0 − 10) = 7.5.
    LowerLimit[1] = 10;
    UpperLimit[1] = 0;
    // Channel 3 gives 0 + (250 − 1000) / (0 − 1000) × 10 = 7.5.
    RawScaleLower[2] = 1000;
    RawScaleUpper[2] = 0;
    LowerLimit[2] = 0;
    UpperLimit[2] = 10;
    std::vector<std::string> texts;
    CellTexts(p, multi::HistoryColumns(), texts);
    EXPECT_EQ(texts[1], "7.50");
    EXPECT_EQ(texts[2], "7.50");
}

TEST_F(ClientHistoryTest, FlowParametersOfTheFirstLine) {
    using V = std::vector<std::string>;
    // These are the erased defaults: an offset in inches, Manning roughness and slope, and a
    // diameter in the singular for 1.
    EXPECT_EQ(HistoryFlowFields(), (V{"Offset= 0 Inches", "Mannings", "Roughness= 0.014", "Slope= 1 %",
                                      "Diameter= 1 Foot"}));
    // Slope type 0 shows the slope as a bare number, and centimetres show as "cm".
    flow::ManningsSType = 0;
    flow::ManningsS = 0.005;
    flow::ManningsD = 30;
    flow::ManningsDType = flow::kCentimeters;
    flow::LevelOffset = 1;
    flow::LevelOffsetType = flow::kMeters;
    EXPECT_EQ(HistoryFlowFields(), (V{"Offset= 1 Meter", "Mannings", "Roughness= 0.014", "Slope= 0.005",
                                      "Diameter= 30 cm"}));
    // Flume and table modes list only the offset and the device name.
    flow::FlowMode = flow::kFlume;
    flow::DeviceName = "Parshall 3in";
    EXPECT_EQ(HistoryFlowFields(), (V{"Offset= 1 Meter", "Flume=Parshall 3in"}));
    flow::FlowMode = flow::kTable;
    flow::DeviceName = "creek.tbl";
    EXPECT_EQ(HistoryFlowFields(), (V{"Offset= 1 Meter", "Table=creek.tbl"}));
    // No flow column: no flow parameters.
    gHistoryLevelUnitsBad = true;
    EXPECT_TRUE(HistoryFlowFields().empty());
    gHistoryLevelUnitsBad = false;
    flow::FlowMode = flow::kNoFlow;
    EXPECT_TRUE(HistoryFlowFields().empty());
    // DeviceName is module-wide state, so it is cleared for the tests after this one.
    flow::DeviceName.clear();
}

TEST(ClientHistoryFiles, DefaultFileName) {
    struct Case {
        const char* name;
        const char* file;
    };
    // '#', '(' and ')' are dropped, as are non-ASCII bytes, and spaces around the name are
    // trimmed. '+' and '-' are kept, and an empty result leaves only the stamp YYYYMMDD-HHMM.
    for (const Case& c : {Case{"North #2 (well)", "North 2 well 20261210-1405.csv"},
                          Case{"#()", "20261210-1405.csv"}, Case{"  A+B-c  ", "A+B-c 20261210-1405.csv"},
                          Case{"Br\xC3\xBC" "cke 7", "Brcke 7 20261210-1405.csv"}, Case{"", "20261210-1405.csv"}})
        EXPECT_EQ(MakeHistoryFileName(c.name, 2026, 12, 10, 14, 5), c.file) << c.name;
    // Month, day, hour and minute are zero-padded to two digits.
    EXPECT_EQ(MakeHistoryFileName("x", 2027, 1, 2, 3, 4), "x 20270102-0304.csv");
}

TEST(ClientHistoryFiles, ExportFolderFollowsTheChosenFile) {
    struct Case {
        const char* chosen;
        const char* folder;
    };
    // The folder is the part before the last separator of either kind. A bare file name or a file
    // at "/" keeps the previous folder.
    for (const Case& c : {Case{"C:\\data\\x.csv", "C:\\data"}, Case{"C:\\x.csv", "C:"}, Case{"/home/op/x.csv", "/home/op"},
                          Case{"x.csv", "old"}, Case{"/x.csv", "old"}})
        EXPECT_EQ(ExportFolderAfter(c.chosen, "old"), c.folder) << c.chosen;
}

} // namespace

}  // namespace client_history_test
