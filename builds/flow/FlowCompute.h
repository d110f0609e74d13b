#pragma once
// Flow computation: a level reading of channel 1 turned into a flow and a
// velocity by Manning's equation for a part-full circular pipe, by the power
// equation of a flume or weir, or by a level/flow table; and the number of
// decimals the flow and velocity displays show.
//
// Everything here is pure: the settings, the equation and the table come in
// as arguments, so the flow build (module-level settings) and the
// multi-logger program (one record per logger) share it.
//
// Internally all lengths are feet, flows cubic feet per second and
// velocities feet per second until the final unit conversion.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace flow {

// Length codes of ManningsDType, LevelOffsetType and the level units.
inline constexpr uint8_t kFeet = 0, kInches = 1, kMeters = 2, kCentimeters = 3;
// Flow unit codes of FlowUnits: cubic feet per second, gallons per minute,
// million gallons per day, cubic metres per second, litres per second.
inline constexpr uint8_t kCfs = 0, kGpm = 1, kMgd = 2, kCms = 3, kLps = 4;
// Velocity unit codes of VelUnits: feet and metres per second.
inline constexpr uint8_t kFps = 0, kMps = 1;
// FlowMode: no flow, Manning's pipe, flume, weir, flow table.
inline constexpr uint8_t kNoFlow = 0, kManning = 1, kFlume = 2, kWeir = 3, kTable = 4;

// The flow settings of one logger, named after their setup-file keys.
struct FlowSettings {
    uint8_t FlowMode = kManning;
    double ManningsN = 0.014;       // roughness coefficient n
    double ManningsS = 1.0;         // slope of the pipe
    uint8_t ManningsSType = 1;      // 0 rise over run, any other value percent
    double ManningsD = 1.0;         // inside diameter of the pipe
    uint8_t ManningsDType = kFeet;  // its length code
    std::string FlumeTag;           // up to 8 characters
    std::string WeirTag;            // up to 8 characters
    double LevelOffset = 0;         // signed amount added to the level
    uint8_t LevelOffsetType = kInches;
    uint8_t FlowUnits = kCfs;
    double FlowTop = 100;           // top of the flow meter column (bottom 0)
    uint8_t VelUnits = kFps;
    double VelTop = 100;            // top of the velocity meter column
    std::string TablePath;          // up to 128 characters

    bool operator==(const FlowSettings&) const = default;
};

// One row of a flow table: level in feet, flow in cubic feet per second.
struct FlowPoint {
    double Level = 0;
    double Flow = 0;
    bool operator==(const FlowPoint&) const = default;
};

// A flow table: at most kMaxPoints points in file order. Points are held
// from index 0 (the first point of the file is point 0 here). Rising
// levels are expected but never required: a rating table may carry small
// dips, and it still gives a flow (see ComputeFlow).
class FlowTable {
public:
    static constexpr int kMaxPoints = 1001;

    void Clear();
    // Appends a point; false, and nothing added, when the table is full.
    bool Add(FlowPoint p);
    int Size() const { return static_cast<int>(points_.size()); }
    bool Empty() const { return points_.empty(); }
    const FlowPoint& operator[](int i) const { return points_[static_cast<std::size_t>(i)]; }
    const std::vector<FlowPoint>& Points() const { return points_; }

    bool operator==(const FlowTable& o) const { return points_ == o.points_; }

private:
    std::vector<FlowPoint> points_;
};

// The power equation of the selected flume or weir:
// Q = (DevOffset + level)^DevExponent x DevCoefficient, feet and cfs.
struct FlowEquation {
    double DevOffset = 0;
    double DevExponent = 0;
    double DevCoefficient = 0;
    bool operator==(const FlowEquation&) const = default;
};

// A computed flow and velocity, in the units of the settings. valid is
// false when the settings, the device or the table cannot give a flow for
// this level (a negative slope, a negative base under a fractional
// exponent, a table with a single point, a result beyond the double range): flow and velocity are then 0, as they are for
// a legitimately empty channel, and the caller may show either.
struct FlowResult {
    double flow = 0;
    double velocity = 0;
    bool valid = true;
};

// The flow and velocity of a level given in channel 1's engineering units
// (levelUnits: channel 1's units text, whose first letter tells the unit:
// i inches, m meters, c cm, anything else feet). Never fails; a NaN or
// infinite value is never returned.
//
// A table of two or more points: below point 1 the flow runs from (0, 0)
// to point 1; two points make one segment; at or above the last point's
// level the last segment is extended; otherwise a binary search over the
// points, in file order, picks the segment. On a segment whose levels rise
// the flow is interpolated; on one whose levels are equal or fall it is the
// segment's first flow. A table whose levels fall somewhere is computed by
// these same steps; the search finds the segment around the level only
// where the levels rise.
FlowResult ComputeFlow(const FlowSettings& s, std::string_view levelUnits, const FlowEquation& eq,
                       const FlowTable& table, double level);

// A length in feet from its length code (unknown codes are feet).
double LengthToFeet(double value, int lengthCode);
// The length code of a level units text by its first letter.
int LevelUnitsCode(std::string_view units);

// Geometry of a circular pipe of inside diameter d filled to depth h.
// ArcCos: the arc cosine through the arc tangent, 0 above 0.999999 and
// 3.14159265358979 below -0.999999.
double ArcCos(double x);
double PipeWettedPerimeter(double h, double d);
double PipeFlowArea(double h, double d);

// The number of decimals 0..4 for values up to maxValue that change in
// steps of resolution.
int PrecisionFromRange(double maxValue, double resolution);

// Decimals of the flow and the velocity displays.
struct FlowPrecision {
    int flowDecimals = 2;
    int velocityDecimals = 2;
};
// Channel 1's scaling, for the precision scan.
struct LevelScaling {
    int32_t rawLower = 0;
    int32_t rawUpper = 0;
    double lower = 0;
    double upper = 0;
};
// Scans channel 1's raw range in 64 steps of 1024 counts, each with its
// neighbour 16 counts above, for the largest flow and velocity and their
// largest change over 16 counts; the decimals follow from them. A
// degenerate scaling (equal raw points, or limits closer than 0.0001)
// gives 2 and 2.
FlowPrecision ComputeFlowVelPrecision(const FlowSettings& s, std::string_view levelUnits, const FlowEquation& eq,
                                      const FlowTable& table, const LevelScaling& scaling);

} // namespace flow
