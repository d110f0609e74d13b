// The flow build's setup file: the fifteen flow keys after the alarm
// blocks, written on any locale with "." and read in any section.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "builds/flow/FlowBuild.h"
#include "builds/flow/FlowSetupFile.h"
#include "logger/config.h"
#include "logger_app/logic/SetupFile.h"
#include "platform/LocaleInfo.h"

namespace flow_setup_file_test {

namespace {

using namespace flow;

// Splits the bytes at each CRLF into lines without the separators. A last piece without a CRLF is
// kept, and a trailing CRLF adds no empty line. For example, "a\r\nb" gives {"a","b"} and "a\r\n"
// gives {"a"}.
std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find("\r\n", start);
        // When find returns npos, end - start wraps to a huge count, and substr then takes the
        // rest of the string.
        lines.push_back(bytes.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return lines;
}

// Each test starts with three analog channels and one digital channel, an injected locale whose
// decimal point is '.', and the flow settings at their defaults. TearDown removes the injected
// locale, so later tests see the real one.
class FlowSetupFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        NumAnalogChannels = 3;
        NumDigitalChannels = 1;
        platform::InjectLocale(platform::LocaleFacts{9, "M/d/yyyy", false, '.'});
        flow::SetDefaultSettings();
    }
    void TearDown() override { platform::InjectLocale(std::nullopt); }

    static std::string Written() {
        std::string bytes;
        // A failed write is reported, but the test goes on with whatever the bytes hold.
        EXPECT_TRUE(SetupFileText({"TavimoFlowMonitor", 2, 0, 0, "6/1/2024", "10:00:00 AM"}, bytes).ok());
        return bytes;
    }
    // A file of the general part only (the written file up to its flow
    // keys), then the given lines.
    static std::string FileWith(const std::string& lines) {
        const std::string bytes = Written();
        // The search includes the CRLF before the key, so it matches only a whole line that starts
        // with FlowMode=.
        const size_t flow = bytes.find("\r\nFlowMode=");
        EXPECT_NE(flow, std::string::npos);
        // Keeping up to and including that CRLF makes the general part end with a complete line,
        // and the given lines follow it directly.
        return bytes.substr(0, flow + 2) + lines;
    }
};

// The written file ends with the last alarm block's AlarmHour line and then the fifteen flow keys
// in a fixed order, with codes written as numbers; here kTable is written as FlowMode=4.
TEST_F(FlowSetupFileTest, FifteenFlowLinesEndTheFile) {
    FlowMode = kTable;
    TablePath = "tables\\creek.tbl";
    FlumeTag = "PF1";
    LevelOffset = -1.25;
    const std::vector<std::string> lines = Lines(Written());
    ASSERT_GE(lines.size(), 16u);
    // Sixteen lines: the last alarm key plus the fifteen flow keys.
    const std::vector<std::string> tail(lines.end() - 16, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "AlarmHour=0", "FlowMode=4", "FlowUnits=0", "FlowTop=100", "VelUnits=0", "VelTop=100",
                        "ManningsN=0.014", "ManningsS=1", "ManningsSType=1", "ManningsD=1", "ManningsDType=0",
                        "FlumeTag=PF1", "WeirTag=", "LevelOffset=-1.25", "LevelOffsetType=1",
                        "TablePath=tables\\creek.tbl"}));
    // The alarm block before them is the second one, and no section header
    // stands between.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "[Alarm]"), 2);
    // TablePath must be the very last line, so nothing is written after the flow block.
    EXPECT_EQ(lines.back().substr(0, 10), "TablePath=");
}

TEST_F(FlowSetupFileTest, NumbersWithAPointOnAnyLocale) {
    // A locale with a comma as its decimal separator replaces the fixture's, to show that the
    // writer still uses a point.
    platform::InjectLocale(platform::LocaleFacts{7, "dd.MM.yyyy", true, ','});
    ManningsN = 0.014;
    const std::string bytes = Written();
    // The CRLFs on both sides make this a whole-line match, so a longer number or a comma form
    // would not be found.
    EXPECT_NE(bytes.find("\r\nManningsN=0.014\r\n"), std::string::npos);
    // A value written with a decimal comma reads as the same number.
    ASSERT_TRUE(ApplySetupFileText(FileWith("ManningsN=0,014\r\n")).ok());
    // Exact equality: reading the comma form must give the same double as the literal 0.014.
    EXPECT_EQ(ManningsN, 0.014);
}

// Every flow field is set away from its default, so a field that the writer skips or the reader
// drops shows up as a mismatch.
TEST_F(FlowSetupFileTest, RoundTrip) {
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
    s.TablePath = "C:\\Flow\\creek.tbl";
    // Assigning the whole struct sets every flow value that the writer reads.
    gFlowSettings = s;
    const std::string bytes = Written();
    // Resetting to the defaults before the read means a field the reader skips keeps its default
    // and fails the comparison.
    flow::SetDefaultSettings();
    ASSERT_TRUE(ApplySetupFileText(bytes).ok());
    EXPECT_EQ(gFlowSettings, s);
}

// Each case appends its lines after the general part. A read that succeeds replaces every flow
// setting, and keys that are not given fall back to the flow defaults, not to what was held
// before.
TEST_F(FlowSetupFileTest, ReadingRules) {
    struct Case {
        const char* what;
        std::string lines;
        bool ok;
        FlowSettings expected;
    };
    const FlowSettings defaults = FlowDefaults();
    // Builds the expected settings as the defaults with one change, so each case states only what
    // differs.
    auto with = [&](auto change) {
        FlowSettings s = defaults;
        change(s);
        return s;
    };
    // Keys match only exactly, case and blanks included, and an unmatched line is ignored. Codes
    // must be whole numbers that fit in a byte or the read fails, while a bad floating value reads
    // as 0 and the read still succeeds.
    const Case cases[] = {
        {"no flow keys: the flow defaults", "", true, defaults},
        {"a code above the modes is kept", "FlowMode=9\r\n", true, with([](FlowSettings& s) { s.FlowMode = 9; })},
        {"a code beyond a byte", "FlowMode=256\r\n", false, defaults},
        {"a code that is a word", "FlowMode=weir\r\n", false, defaults},
        {"an empty code", "FlowUnits=\r\n", false, defaults},
        {"a key in lower case", "flowmode=3\r\n", true, defaults},
        {"a blank before the =", "FlowMode =3\r\n", true, defaults},
        {"texts trimmed", "TablePath=  x y.tbl  \r\n", true, with([](FlowSettings& s) { s.TablePath = "x y.tbl"; })},
        {"a flow key inside an alarm block", "[Alarm]\r\nChannel=1\r\nFlumeTag=HS\r\n", true,
         with([](FlowSettings& s) { s.FlumeTag = "HS"; })},
        {"a number that is not one reads as 0", "VelTop=abc\r\n", true, with([](FlowSettings& s) { s.VelTop = 0; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // These values differ from the defaults, so a case that expects the defaults proves the
        // read replaced them, and a failed case proves they were left alone.
        gFlowSettings.FlowMode = 3;  // what the editor showed before
        gFlowSettings.VelTop = 42;
        const std::string bytes = FileWith(c.lines);
        EXPECT_EQ(ApplySetupFileText(bytes).ok(), c.ok);
        if (c.ok) {
            EXPECT_EQ(gFlowSettings, c.expected);
        } else {
            // A failed read changes nothing.
            EXPECT_EQ(FlowMode, 3);
            EXPECT_EQ(VelTop, 42);
        }
    }
}

} // namespace

}  // namespace flow_setup_file_test
