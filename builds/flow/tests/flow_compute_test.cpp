// The flow computation: Manning's equation for a part-full pipe, the power
// equations of flumes and weirs, flow tables, the unit conversions and the
// decimals of the displays, against published values and known cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "builds/flow/FlowCompute.h"

namespace flow_compute_test {

namespace {

using namespace flow;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Manning's pipe of diameter d feet, slope as rise over run, level in feet.
FlowSettings Pipe(double d, double n, double slope) {
    FlowSettings s;
    s.FlowMode = kManning;
    s.ManningsD = d;
    s.ManningsDType = kFeet;
    s.ManningsN = n;
    s.ManningsS = slope;
    s.ManningsSType = 0;
    s.LevelOffset = 0;
    s.FlowUnits = kCfs;
    s.VelUnits = kFps;
    return s;
}

FlowResult Flow(const FlowSettings& s, double level, const std::string& units = "Feet",
                const FlowEquation& eq = {}, const FlowTable& table = {}) {
    return ComputeFlow(s, units, eq, table, level);
}

FlowTable Table(std::vector<FlowPoint> points) {
    FlowTable t;
    for (const auto& p : points) EXPECT_TRUE(t.Add(p));
    return t;
}

FlowSettings Mode(uint8_t mode) {
    FlowSettings s;
    s.FlowMode = mode;
    s.LevelOffset = 0;
    return s;
}

// ------------------------------------------------------------ pipe geometry

TEST(PipeGeometryTest, FullAndHalfPipe) {
    // The pipe uses pi to fourteen decimals: a full pipe of 1 ft has exactly
    // that wetted perimeter.
    EXPECT_EQ(PipeWettedPerimeter(1, 1), 3.14159265358979);
    EXPECT_NEAR(PipeFlowArea(1, 1), 0.785398, 1e-6);
    EXPECT_NEAR(PipeWettedPerimeter(0.5, 1), 1.5707963, 1e-7);
    EXPECT_NEAR(PipeFlowArea(0.5, 1), 0.3926991, 1e-7);
    // Depths outside the pipe count as empty or full.
    EXPECT_EQ(PipeWettedPerimeter(-1, 1), 0);
    EXPECT_EQ(PipeWettedPerimeter(3, 1), 3.14159265358979);
}

TEST(PipeGeometryTest, ArcCosCutsOffAtItsEnds) {
    EXPECT_EQ(ArcCos(1), 0);
    EXPECT_EQ(ArcCos(0.9999995), 0);
    EXPECT_EQ(ArcCos(-0.9999995), 3.14159265358979);
    for (double x : {-0.99, -0.5, 0.0, 0.3, 0.999}) EXPECT_NEAR(ArcCos(x), std::acos(x), 1e-12) << x;
}

// ------------------------------------------------------------ Manning

TEST(ManningTest, CheckValuesOfTheHalfFullPipe) {
    // D = 1 ft, h = 0.5 ft, n = 0.013, S = 0.01.
    const FlowResult r = Flow(Pipe(1, 0.013, 0.01), 0.5);
    EXPECT_TRUE(r.valid);
    EXPECT_NEAR(r.velocity, 4.53421, 0.000005);
    EXPECT_NEAR(r.flow, 1.78058, 0.000005);
}

TEST(ManningTest, FullPipeMatchesThePublishedCapacity) {
    // Full-flow capacity of a 12-inch pipe, n = 0.013, 1 % slope, as printed
    // in the usual full-flow tables: 3.56 cfs at 4.54 ft/s. The tables give
    // three digits (half a unit: 0.14 %) and use the exponent 2/3, where the
    // loggers' software uses 0.667 (0.05 % less at R = 0.25 ft): 0.3 %.
    const FlowResult r = Flow(Pipe(1, 0.013, 0.01), 1.0);
    EXPECT_NEAR(r.flow, 3.56, 3.56 * 0.003);
    EXPECT_NEAR(r.velocity, 4.54, 4.54 * 0.003);
    // A level above the crown is a full pipe.
    const FlowResult above = Flow(Pipe(1, 0.013, 0.01), 2.5);
    EXPECT_EQ(above.flow, r.flow);
    EXPECT_EQ(above.velocity, r.velocity);
}

TEST(ManningTest, PartFullRatiosMatchThePublishedHydraulicElements) {
    // The hydraulic elements of a circular pipe with constant n, as
    // tabulated in sewer design manuals: Q/Qfull and V/Vfull by depth ratio.
    // The tables print three decimals (half a unit: 0.0005); the exponent
    // 0.667 instead of 2/3 moves the ratios by at most 0.0005 more.
    struct Row {
        double depth, q, v;
    } rows[] = {
        {0.1, 0.021, 0.401}, {0.2, 0.088, 0.615}, {0.3, 0.196, 0.776}, {0.4, 0.337, 0.902},
        {0.5, 0.500, 1.000}, {0.6, 0.672, 1.072}, {0.7, 0.837, 1.120}, {0.8, 0.977, 1.140},
        {0.9, 1.066, 1.124}, {0.938, 1.076, 1.104},
    };
    const FlowSettings s = Pipe(2, 0.012, 0.005);
    const FlowResult full = Flow(s, 2);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.depth);
        const FlowResult r = Flow(s, row.depth * 2);
        EXPECT_NEAR(r.flow / full.flow, row.q, 0.001);
        EXPECT_NEAR(r.velocity / full.velocity, row.v, 0.001);
    }
}

TEST(ManningTest, SettingsRules) {
    const FlowResult base = Flow(Pipe(1, 0.013, 0.01), 0.5);
    struct Case {
        const char* what;
        FlowSettings s;
        double level;
        std::string units;
    };
    FlowSettings percent = Pipe(1, 0.013, 1);
    percent.ManningsSType = 1;
    FlowSettings anyType = Pipe(1, 0.013, 1);
    anyType.ManningsSType = 7; // any code but 0 is percent
    FlowSettings inches = Pipe(12, 0.013, 0.01);
    inches.ManningsDType = kInches;
    FlowSettings cm = Pipe(30.48, 0.013, 0.01);
    cm.ManningsDType = kCentimeters;
    FlowSettings metres = Pipe(0.3048, 0.013, 0.01);
    metres.ManningsDType = kMeters;
    const Case same[] = {
        {"slope in percent", percent, 0.5, "Feet"},
        {"any other slope code", anyType, 0.5, "Feet"},
        {"diameter in inches", inches, 0.5, "Feet"},
        {"diameter in cm", cm, 0.5, "Feet"},
        {"diameter in metres", metres, 0.5, "Feet"},
        {"level in inches", Pipe(1, 0.013, 0.01), 6, "Inches"},
        {"level in metres, any case", Pipe(1, 0.013, 0.01), 0.1524, "  METERS"},
        {"level in cm", Pipe(1, 0.013, 0.01), 15.24, "cm"},
        {"any other unit is feet", Pipe(1, 0.013, 0.01), 0.5, "Volts"},
        {"no unit is feet", Pipe(1, 0.013, 0.01), 0.5, ""},
    };
    for (const Case& c : same) {
        SCOPED_TRACE(c.what);
        const FlowResult r = Flow(c.s, c.level, c.units);
        EXPECT_TRUE(r.valid);
        EXPECT_NEAR(r.flow, base.flow, 1e-9);
        EXPECT_NEAR(r.velocity, base.velocity, 1e-9);
    }
}

TEST(ManningTest, LimitsOfRoughnessAndDiameter) {
    // n below 0.001 is taken as 0.001.
    EXPECT_EQ(Flow(Pipe(1, 0, 0.01), 0.5).flow, Flow(Pipe(1, 0.001, 0.01), 0.5).flow);
    EXPECT_EQ(Flow(Pipe(1, -3, 0.01), 0.5).flow, Flow(Pipe(1, 0.001, 0.01), 0.5).flow);
    // A diameter below 0.01 ft is taken as 0.01 ft; the level fills it.
    const FlowResult tiny = Flow(Pipe(0, 0.013, 0.01), 0.5);
    EXPECT_TRUE(tiny.valid);
    EXPECT_EQ(tiny.flow, Flow(Pipe(0.01, 0.013, 0.01), 0.01).flow);
    EXPECT_GT(tiny.flow, 0);
}

TEST(ManningTest, FaultsGiveNoFlowAndNoNumberThatIsNotOne) {
    struct Case {
        const char* what;
        FlowSettings s;
        double level;
        bool valid;
    } cases[] = {
        // The square root of a negative slope: no flow can be computed.
        {"negative slope", Pipe(1, 0.013, -0.01), 0.5, false},
        // No slope: nothing flows, and that is a real answer.
        {"zero slope", Pipe(1, 0.013, 0), 0.5, true},
        // A film too thin to wet the wall (the wetted perimeter is 0 where the
        // arc cosine cuts off): an empty pipe, not a division by zero.
        {"empty pipe", Pipe(1, 0.013, 0.01), 1e-9, true},
        {"NaN slope", Pipe(1, 0.013, kNaN), 0.5, false},
        {"NaN roughness", Pipe(1, kNaN, 0.01), 0.5, false},
        {"NaN diameter", Pipe(kNaN, 0.013, 0.01), 0.5, false},
        {"infinite diameter", Pipe(kInf, 0.013, 0.01), 0.5, false},
        {"NaN level", Pipe(1, 0.013, 0.01), kNaN, false},
        {"infinite level", Pipe(1, 0.013, 0.01), kInf, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FlowResult r = Flow(c.s, c.level);
        EXPECT_EQ(r.valid, c.valid);
        EXPECT_EQ(r.flow, 0);
        EXPECT_EQ(r.velocity, 0);
    }
}

// ------------------------------------------------------------ level and offset

TEST(LevelTest, OffsetLiftsOnlyRealReadings) {
    FlowEquation linear{0, 1, 1}; // Q = level, to see the level used
    FlowSettings s = Mode(kFlume);
    struct Case {
        double level, offset;
        uint8_t offsetType;
        double flow;
    } cases[] = {
        {1.0, 0, kFeet, 1.0},
        {1.0, 6, kInches, 1.5},
        {1.0, 0.3048, kMeters, 2.0},
        {1.0, 30.48, kCentimeters, 2.0},
        {1.0, 0.5, 9, 1.5},       // an unknown code is feet
        {0.0, 5, kFeet, 0.0},     // a level of 0 takes no offset
        {-2.0, 5, kFeet, 0.0},    // nor does a negative level
        {1.0, -2, kFeet, 0.0},    // a sum below 0 is 0
        {1.0, -1, kFeet, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " + " << c.offset << " code " << int(c.offsetType));
        s.LevelOffset = c.offset;
        s.LevelOffsetType = c.offsetType;
        const FlowResult r = Flow(s, c.level, "Feet", linear);
        EXPECT_NEAR(r.flow, c.flow, 1e-12);
        EXPECT_TRUE(r.valid);
    }
}

TEST(LevelTest, NoFlowModeGivesZeroForAnyLevel) {
    for (double level : {-1.0, 0.0, 0.5, 1e6, kNaN}) {
        const FlowResult r = Flow(Mode(kNoFlow), level, "Feet", {0, 1, 1});
        EXPECT_EQ(r.flow, 0);
        EXPECT_EQ(r.velocity, 0);
        EXPECT_TRUE(r.valid);
    }
}

// ------------------------------------------------------------ flumes and weirs

TEST(DeviceEquationTest, StandardRatingsInDeviceListForm) {
    // Standard free-flow ratings written as device-list equations
    // (offset, exponent, coefficient), heads in feet, cfs; the expected
    // values are the printed discharge-table entries. Tables print three
    // significant digits: the tolerance is half a unit of the last digit.
    struct Case {
        const char* device;
        FlowEquation eq;
        double head, table, halfUnit;
    } cases[] = {
        // Parshall flume, 1-ft throat: Q = 4 Ha^1.522.
        {"Parshall 1 ft", {0, 1.522, 4.0}, 0.50, 1.39, 0.005},
        {"Parshall 1 ft", {0, 1.522, 4.0}, 1.00, 4.00, 0.005},
        {"Parshall 1 ft", {0, 1.522, 4.0}, 1.50, 7.41, 0.005},
        {"Parshall 1 ft", {0, 1.522, 4.0}, 2.00, 11.5, 0.05},
        // Parshall flume, 3-in throat: Q = 0.992 Ha^1.547.
        {"Parshall 3 in", {0, 1.547, 0.992}, 0.50, 0.339, 0.0005},
        {"Parshall 3 in", {0, 1.547, 0.992}, 1.00, 0.992, 0.0005},
        // 90-degree V-notch weir, fully contracted: Q = 2.49 h^2.48.
        {"V-notch 90", {0, 2.48, 2.49}, 0.25, 0.0800, 0.00005},
        {"V-notch 90", {0, 2.48, 2.49}, 0.50, 0.446, 0.0005},
        {"V-notch 90", {0, 2.48, 2.49}, 1.00, 2.49, 0.005},
        // Rectangular weir without end contractions, 1-ft crest: Q = 3.33 L h^1.5.
        {"rectangular 1 ft", {0, 1.5, 3.33}, 0.50, 1.18, 0.005},
        {"rectangular 1 ft", {0, 1.5, 3.33}, 1.00, 3.33, 0.005},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.device << " at " << c.head);
        for (uint8_t mode : {kFlume, kWeir}) {
            const FlowResult r = Flow(Mode(mode), c.head, "Feet", c.eq);
            EXPECT_TRUE(r.valid);
            EXPECT_NEAR(r.flow, c.table, c.halfUnit);
            EXPECT_EQ(r.velocity, 0); // only the pipe gives a velocity
        }
    }
}

TEST(DeviceEquationTest, OffsetOfTheDeviceAndBadBases) {
    // The device's own offset is added to the level before the power.
    EXPECT_NEAR(Flow(Mode(kWeir), 0.5, "Feet", {0.25, 2, 1}).flow, 0.5625, 1e-12);
    // A negative base under a fractional exponent has no real power.
    FlowResult r = Flow(Mode(kFlume), 0.5, "Feet", {-1, 1.5, 4});
    EXPECT_FALSE(r.valid);
    EXPECT_EQ(r.flow, 0);
    // Under a whole exponent it has one.
    r = Flow(Mode(kFlume), 0.5, "Feet", {-1, 2, 4});
    EXPECT_TRUE(r.valid);
    EXPECT_DOUBLE_EQ(r.flow, 1.0);
    // 0 to a negative power and numbers beyond the double range.
    for (FlowEquation eq : {FlowEquation{-0.5, -1, 1}, FlowEquation{1000, 200, 1}, FlowEquation{0, 1, kNaN}}) {
        r = Flow(Mode(kWeir), 0.5, "Feet", eq);
        EXPECT_FALSE(r.valid);
        EXPECT_EQ(r.flow, 0);
        EXPECT_FALSE(std::isnan(r.flow));
    }
    // No device selected (its numbers 0): 0 to the power 0 times 0.
    r = Flow(Mode(kFlume), 0.5);
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(r.flow, 0);
}

// ------------------------------------------------------------ tables

TEST(FlowTableTest, InterpolatesAndExtrapolates) {
    const FlowTable t = Table({{1, 10}, {2, 30}, {4, 50}, {5, 100}, {8, 130}});
    struct Case {
        double level, flow;
    } cases[] = {
        {0.5, 5},     // below point 1: from (0, 0)
        {1, 10},      {1.5, 20}, {2, 30}, {3, 40}, {4.5, 75}, {7, 120},
        {8, 130},     // at the last point
        {9, 140},     // above it: the last segment extended
        {7.999, 129.99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        const FlowResult r = Flow(Mode(kTable), c.level, "Feet", {}, t);
        EXPECT_TRUE(r.valid);
        EXPECT_NEAR(r.flow, c.flow, 1e-9);
        EXPECT_EQ(r.velocity, 0);
    }
}

TEST(FlowTableTest, SearchFindsTheSegmentInEveryTableSize) {
    // Q = 3 level^2 sampled at levels 1..n: between two points the table
    // gives the chord; at the points the sampled value. Sizes around the
    // powers of two exercise the start of the search.
    for (int n : {2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 100, 1000, 1001}) {
        SCOPED_TRACE(n);
        FlowTable t;
        for (int i = 1; i <= n; ++i) t.Add({double(i), 3.0 * i * i});
        for (int i = 1; i < n; ++i) {
            const double mid = i + 0.25;
            const double expected = 3.0 * i * i + (3.0 * (i + 1) * (i + 1) - 3.0 * i * i) * 0.25;
            ASSERT_NEAR(Flow(Mode(kTable), mid, "Feet", {}, t).flow, expected, 1e-6) << mid;
            ASSERT_NEAR(Flow(Mode(kTable), double(i), "Feet", {}, t).flow, 3.0 * i * i, 1e-6) << i;
        }
    }
}

TEST(FlowTableTest, TwoPointsExtrapolateEitherWay) {
    const FlowTable t = Table({{2, 4}, {4, 8}});
    EXPECT_NEAR(Flow(Mode(kTable), 6, "Feet", {}, t).flow, 12, 1e-12);
    EXPECT_NEAR(Flow(Mode(kTable), 1, "Feet", {}, t).flow, 2, 1e-12); // from (0, 0)
}

TEST(FlowTableTest, EqualLevelsGiveTheLowerPointsFlow) {
    const FlowTable t = Table({{1, 10}, {2, 20}, {2, 35}, {3, 40}});
    EXPECT_EQ(Flow(Mode(kTable), 2, "Feet", {}, t).flow, 35); // the segment 2..3 starts at (2, 35)
    const FlowTable flatEnd = Table({{1, 10}, {3, 20}, {3, 50}});
    // Above the last point, on the last segment, whose levels are equal.
    const FlowResult r = Flow(Mode(kTable), 4, "Feet", {}, flatEnd);
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(r.flow, 20);
}

TEST(FlowTableTest, ASinglePointGivesNoFlow) {
    const FlowTable t = Table({{1, 10}});
    for (double level : {0.5, 1.0, 1.75, 2.5, 10.0}) {
        SCOPED_TRACE(level);
        const FlowResult r = Flow(Mode(kTable), level, "Feet", {}, t);
        EXPECT_FALSE(r.valid);
        EXPECT_EQ(r.flow, 0);
    }
}

// Rating tables with levels that fall somewhere still give flow: below
// point 1 from (0, 0), at or above the last point on the last segment,
// otherwise on the segment the binary search over the file order picks;
// a segment whose levels fall gives its first point's flow. Each expected
// flow is worked out by hand from those steps (levels in feet, cfs).
TEST(FlowTableTest, TablesWhoseLevelsFallSomewhereStillGiveFlow) {
    const FlowTable falling = Table({{1.0, 10}, {0.5, 5}, {0.25, 2}, {0.1, 1}});
    const FlowTable dip = Table({{0.2, 1}, {0.9, 4}, {0.5, 2}, {1.5, 7}, {2.0, 9}});
    const FlowTable allFalling = Table({{3, 30}, {2, 20}, {1, 10}});
    const FlowTable oneOutOfOrder = Table({{1, 10}, {2, 20}, {1.5, 25}, {4, 40}});
    // Nine points: the search runs 8, 9, 7, 6 and steps back to 5, whose
    // segment to point 6 falls.
    const FlowTable nine =
        Table({{1, 10}, {2, 20}, {3, 30}, {4, 40}, {6, 60}, {5.5, 55}, {7, 70}, {0.5, 5}, {10, 100}});
    struct Case {
        const char* what;
        const FlowTable& table;
        double level, flow;
    } cases[] = {
        {"falling, above point 1: the last segment falls", falling, 1.5, 2.0},
        {"falling, at point 1", falling, 1.0, 2.0},
        {"falling, below point 1", falling, 0.5, 5.0},
        {"falling, far below point 1", falling, 0.05, 0.5},
        {"dip, between its points 3 and 4", dip, 1.0, 4.5},
        {"dip, at point 2", dip, 0.9, 4.0},
        {"dip, before point 2", dip, 0.7, 1 + 3 * 0.5 / 0.7},
        {"dip, just past point 2", dip, 0.95, 4.25},
        {"dip, beyond the last point", dip, 2.5, 11.0},
        {"dip, below point 1", dip, 0.1, 0.5},
        {"all falling, below point 1", allFalling, 2.5, 25.0},
        {"all falling, above point 1", allFalling, 10.0, 20.0},
        {"one out of order, at point 1", oneOutOfOrder, 1.0, 10.0},
        {"one out of order, before point 2", oneOutOfOrder, 1.75, 17.5},
        {"one out of order, from point 3", oneOutOfOrder, 2.5, 31.0},
        {"one out of order, beyond the last point", oneOutOfOrder, 10.0, 76.0},
        {"nine, on the falling segment 5..6", nine, 5.0, 60.0},
        {"nine, on the segment 8..9", nine, 9.0, 90.0},
        {"nine, beyond the last point", nine, 12.0, 120.0},
        {"nine, below point 1", nine, 0.75, 7.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FlowResult r = Flow(Mode(kTable), c.level, "Feet", {}, c.table);
        EXPECT_TRUE(r.valid);
        EXPECT_NEAR(r.flow, c.flow, 1e-9);
        EXPECT_EQ(r.velocity, 0);
    }
    // In litres per second, with the level in inches, as any other table.
    FlowSettings lps = Mode(kTable);
    lps.FlowUnits = kLps;
    EXPECT_NEAR(Flow(lps, 12.0, "Inches", {}, dip).flow, 4.5 * 7.4805 * 3.7854, 1e-9);
}

TEST(FlowTableTest, TableWinsOverTheEquationInEveryModeButPipeAndNone) {
    const FlowTable t = Table({{1, 10}, {2, 20}});
    const FlowEquation eq{0, 1, 1000};
    EXPECT_EQ(Flow(Mode(kFlume), 1.5, "Feet", eq, t).flow, 15);
    EXPECT_EQ(Flow(Mode(kWeir), 1.5, "Feet", eq, t).flow, 15);
    EXPECT_EQ(Flow(Mode(kTable), 1.5, "Feet", eq, t).flow, 15);
    EXPECT_EQ(Flow(Mode(9), 1.5, "Feet", eq, t).flow, 15);
    EXPECT_EQ(Flow(Mode(kNoFlow), 1.5, "Feet", eq, t).flow, 0);
    EXPECT_NE(Flow(Pipe(1, 0.013, 0.01), 0.5, "Feet", eq, t).flow, 5);
    // Table mode without a table: no flow can be computed.
    const FlowResult none = Flow(Mode(kTable), 1.5, "Feet", eq);
    EXPECT_FALSE(none.valid);
    EXPECT_EQ(none.flow, 0);
}

TEST(FlowTableTest, HoldsAtMost1001Points) {
    FlowTable t;
    for (int i = 0; i < FlowTable::kMaxPoints; ++i) ASSERT_TRUE(t.Add({double(i), double(i)}));
    EXPECT_FALSE(t.Add({5000, 5000}));
    EXPECT_EQ(t.Size(), 1001);
    t.Clear();
    EXPECT_TRUE(t.Empty());
    // A cleared table takes new points from its first place on.
    ASSERT_TRUE(t.Add({2, 4}));
    EXPECT_EQ(t[0], (FlowPoint{2, 4}));
}

// ------------------------------------------------------------ units

TEST(UnitsTest, FlowAndVelocityUnits) {
    // The conversion factors against the exact ones: 1 ft3 = 7.48052 US gal
    // = 28.3168 L; one day is 1440 minutes. The factors carry four or five
    // digits: 0.02 % covers their rounding.
    const FlowSettings base = Pipe(1, 0.013, 0.01);
    const FlowResult cfs = Flow(base, 0.5);
    struct Case {
        uint8_t units;
        double perCfs;
    } cases[] = {
        {kGpm, 7.480519 * 60}, {kMgd, 7.480519 * 86400 / 1e6}, {kCms, 0.0283168}, {kLps, 28.3168}, {kCfs, 1},
        {17, 1}, // an unknown code stays cfs
    };
    for (const auto& c : cases) {
        FlowSettings s = base;
        s.FlowUnits = c.units;
        EXPECT_NEAR(Flow(s, 0.5).flow, cfs.flow * c.perCfs, cfs.flow * c.perCfs * 0.0002) << int(c.units);
    }
    FlowSettings s = base;
    s.FlowUnits = kLps;
    EXPECT_EQ(Flow(s, 0.5).flow, cfs.flow * 7.4805 * 3.7854); // two steps, in this order

    s = base;
    s.VelUnits = kMps;
    EXPECT_NEAR(Flow(s, 0.5).velocity, cfs.velocity * 0.3048, 1e-12);
    s.VelUnits = 5;
    EXPECT_EQ(Flow(s, 0.5).velocity, cfs.velocity);
    // Metres per second in a flume mode: still no velocity.
    FlowSettings flume = Mode(kFlume);
    flume.VelUnits = kMps;
    EXPECT_EQ(Flow(flume, 1, "Feet", {0, 1.5, 4}).velocity, 0);
}

// ------------------------------------------------------------ decimals

TEST(PrecisionTest, DecimalsFromRangeAndResolution) {
    struct Case {
        double max, resolution;
        int decimals;
    } cases[] = {
        {5000, 0.0001, 0}, {500, 0.0001, 1}, {100, 0.0001, 2}, {10, 0.05, 2}, {10, 0.005, 3},
        {3, 0.0005, 4},    {3, 0.005, 3},    {0, 0, 4},        {0, 1, 0},     {0, 0.1, 1},
        {4095.9, 0, 1},    {4096, 0, 0},     {409, 0, 1},      {40, 0, 2},    {4, 0.0001, 3},
    };
    for (const auto& c : cases) EXPECT_EQ(PrecisionFromRange(c.max, c.resolution), c.decimals) << c.max << " " << c.resolution;
}

TEST(PrecisionTest, ScanOfTheLevelRange) {
    // Channel 1 spans the raw range 0..65535; the scan looks at the flow and
    // velocity at 64 raw values and 16 counts above each.
    FlowSettings parshallGpm = Mode(kFlume);
    parshallGpm.FlowUnits = kGpm;
    struct Case {
        const char* what;
        FlowSettings s;
        std::string units;
        FlowEquation eq;
        LevelScaling scaling;
        int flowDecimals, velocityDecimals;
    } cases[] = {
        // Up to 3.83 cfs changing by at most 0.0015 per 16 counts: 4
        // decimals; up to 5.17 ft/s changing by 0.034: 3.
        {"pipe, 0..1 ft", Pipe(1, 0.013, 0.01), "Feet", {}, {0, 65535, 0, 1}, 4, 3},
        {"the same in inches", Pipe(1, 0.013, 0.01), "Inches", {}, {0, 65535, 0, 12}, 4, 3},
        // A range far above the crown: the full-pipe flow (3.56) nearly
        // everywhere, no step between two flowing samples; the velocity's
        // first step from the empty pipe is 0.73: 2 decimals.
        {"pipe, 0..100 ft", Pipe(1, 0.013, 0.01), "Feet", {}, {0, 65535, 0, 100}, 4, 2},
        // Parshall 1 ft to 2 ft of head: up to 11.2 cfs in steps of 0.0042;
        // no velocity at all: 4 decimals from its maximum 0.
        {"flume, cfs", Mode(kFlume), "Feet", {0, 1.522, 4}, {0, 65535, 0, 2}, 3, 4},
        {"flume, gpm", parshallGpm, "Feet", {0, 1.522, 4}, {0, 65535, 0, 2}, 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FlowPrecision p = ComputeFlowVelPrecision(c.s, c.units, c.eq, {}, c.scaling);
        EXPECT_EQ(p.flowDecimals, c.flowDecimals);
        EXPECT_EQ(p.velocityDecimals, c.velocityDecimals);
    }
}

TEST(PrecisionTest, ScanOfATableWhoseLevelsFall) {
    // Channel 1 reads 0..2 ft. Below 1 ft the table runs from (0, 0) to its
    // first point, 1 ft; from there on its last segment falls and gives the
    // flow of its third point. The largest flow is that at 0.969 ft, the
    // largest step that over 16 counts below 1 ft (32/65535 ft).
    struct Case {
        const char* what;
        FlowTable table;
        int flowDecimals;
    } cases[] = {
        // Up to 9.69 cfs in steps of 0.0049: 3 decimals.
        {"tens", Table({{1.0, 10}, {0.5, 5}, {0.25, 2}, {0.1, 1}}), 3},
        // Up to 969 cfs in steps of 0.49: 1 decimal.
        {"thousands", Table({{1.0, 1000}, {0.5, 500}, {0.25, 200}, {0.1, 100}}), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FlowPrecision p = ComputeFlowVelPrecision(Mode(kTable), "Feet", {}, c.table, {0, 65535, 0, 2});
        EXPECT_EQ(p.flowDecimals, c.flowDecimals);
        EXPECT_EQ(p.velocityDecimals, 4); // a table gives no velocity
    }
}

TEST(PrecisionTest, DegenerateScalingGivesTwoAndTwo) {
    for (const LevelScaling& c : {LevelScaling{100, 100, 0, 1}, LevelScaling{0, 65535, 5, 5.00005}}) {
        const FlowPrecision p = ComputeFlowVelPrecision(Pipe(1, 0.013, 0.01), "Feet", {}, {}, c);
        EXPECT_EQ(p.flowDecimals, 2);
        EXPECT_EQ(p.velocityDecimals, 2);
    }
}

TEST(PrecisionTest, NoFlowOverTheRangeGivesDecimalsFromTheMaximumAlone) {
    const FlowPrecision p = ComputeFlowVelPrecision(Mode(kNoFlow), "Feet", {}, {}, {0, 65535, 0, 10});
    EXPECT_EQ(p.flowDecimals, 4);
    EXPECT_EQ(p.velocityDecimals, 4);
}

} // namespace

}  // namespace flow_compute_test
