#include "builds/flow/FlowCompute.h"
#include "platform/TextHelpers.h"

#include <algorithm>
#include <cmath>

namespace flow {

namespace {

// The value of pi that the pipe geometry uses: fourteen decimals, so that a
// full pipe of 1 ft has the wetted perimeter 3.14159265358979 exactly.
constexpr double kPi14 = 3.14159265358979;

constexpr double kMinDiameterFeet = 0.01;
constexpr double kMinRoughness = 0.001;
constexpr double kManningConstant = 1.486; // US customary units
constexpr double kManningExponent = 0.667; // as the loggers' software has always used, not 2/3

// A text without its leading and trailing blanks.
FlowResult NoFlow() { return {0, 0, true}; }
FlowResult Invalid() { return {0, 0, false}; }

// The flow on the segment from (l1, f1) to (l2, f2), extended past its
// ends; the first point's flow when the levels are equal or fall.
double OnSegment(double l1, double f1, double l2, double f2, double level) {
    if (l1 < l2) return (f2 - f1) * (level - l1) / (l2 - l1) + f1;
    return f1;
}

// The table's flow at a level above 0, from a table of at least two points.
double TableFlow(const FlowTable& t, double level) {
    const int n = t.Size(); // at least 2
    // Points are 1..n in the search below, as the table is numbered in its
    // file; P(k) is point k.
    auto P = [&t](int k) -> const FlowPoint& { return t[k - 1]; };
    if (level < P(1).Level) return OnSegment(0, 0, P(1).Level, P(1).Flow, level);
    if (n == 2) return OnSegment(P(1).Level, P(1).Flow, P(2).Level, P(2).Flow, level);
    if (level >= P(n).Level) return OnSegment(P(n - 1).Level, P(n - 1).Flow, P(n).Level, P(n).Flow, level);
    // Binary search from the largest power of two not above n.
    int i = 2;
    for (int m = n; m >= 4; m /= 2) i *= 2;
    for (int step = i / 2; step != 0; step /= 2) {
        if (level < P(i).Level)
            i = std::max(1, i - step);
        else
            i = std::min(n, i + step);
    }
    if (level < P(i).Level && i > 1) --i;
    // level < P(n).Level here: a search that ended on n has just stepped
    // back to n - 1. The bound only keeps the index inside the table.
    i = std::min(i, n - 1);
    return OnSegment(P(i).Level, P(i).Flow, P(i + 1).Level, P(i + 1).Flow, level);
}

} // namespace

void FlowTable::Clear() { points_.clear(); }

bool FlowTable::Add(FlowPoint p) {
    if (Size() >= kMaxPoints) return false;
    points_.push_back(p);
    return true;
}

double LengthToFeet(double value, int lengthCode) {
    switch (lengthCode) {
    case kInches: return value / 12;
    case kMeters: return value / 0.3048;
    case kCentimeters: return value / 100 / 0.3048;
    default: return value;
    }
}

int LevelUnitsCode(std::string_view units) {
    const std::string_view u = TrimBlanks(units);
    if (u.empty()) return kFeet;
    switch (u.front()) {
    case 'i': case 'I': return kInches;
    case 'm': case 'M': return kMeters;
    case 'c': case 'C': return kCentimeters;
    default: return kFeet;
    }
}

double ArcCos(double x) {
    if (x > 0.999999) return 0;
    if (x < -0.999999) return kPi14;
    return std::atan(-x / std::sqrt(1 - x * x)) + 2 * std::atan(1.0);
}

namespace {
// Half the central angle of the wetted arc of a pipe of diameter d filled
// to depth h.
double WettedHalfAngle(double h, double d) {
    const double r = d / 2;
    const double x = std::clamp((h - r) / r, -1.0, 1.0);
    return kPi14 - ArcCos(x);
}
} // namespace

double PipeWettedPerimeter(double h, double d) { return WettedHalfAngle(h, d) * d; }

double PipeFlowArea(double h, double d) {
    const double r = d / 2;
    const double a = WettedHalfAngle(h, d);
    return (a - std::sin(2 * a) * 0.5) * r * r;
}

FlowResult ComputeFlow(const FlowSettings& s, std::string_view levelUnits, const FlowEquation& eq,
                       const FlowTable& table, double level) {
    if (s.FlowMode == kNoFlow) return NoFlow();
    if (!std::isfinite(level)) return Invalid();

    level = LengthToFeet(level, LevelUnitsCode(levelUnits));
    const double offset = LengthToFeet(s.LevelOffset, s.LevelOffsetType);
    // A level at or below the sensor's zero stays 0: the offset lifts only
    // real readings.
    if (level <= 0) {
        level = 0;
    } else {
        level += offset;
        if (level < 0) level = 0;
    }
    if (level == 0) return NoFlow();

    double q = 0;
    double v = 0;
    if (s.FlowMode == kManning) {
        double d = LengthToFeet(s.ManningsD, s.ManningsDType);
        if (d < kMinDiameterFeet) d = kMinDiameterFeet;
        if (!std::isfinite(d)) return Invalid();
        if (level > d) level = d; // a full pipe
        const double p = PipeWettedPerimeter(level, d);
        const double a = PipeFlowArea(level, d);
        const double n = s.ManningsN < kMinRoughness ? kMinRoughness : s.ManningsN;
        const double slope = s.ManningsSType != 0 ? s.ManningsS / 100 : s.ManningsS;
        if (!(slope >= 0)) return Invalid(); // water does not run uphill in this equation
        if (!(p > 0)) return NoFlow();       // a depth too small to wet the pipe wall
        v = (std::pow(slope, 0.5) * (kManningConstant / n)) * std::pow(a / p, kManningExponent);
        q = v * a;
    } else if (!table.Empty()) {
        // A single point defines no curve.
        if (table.Size() < 2) return Invalid();
        q = TableFlow(table, level);
    } else if (s.FlowMode == kFlume || s.FlowMode == kWeir) {
        q = std::pow(eq.DevOffset + level, eq.DevExponent) * eq.DevCoefficient;
    } else {
        return Invalid(); // a table mode without a table
    }

    switch (s.FlowUnits) {
    case kGpm: q *= 448.8; break;
    case kMgd: q *= 0.6463; break;
    case kCms: q *= 0.02832; break;
    case kLps: q = q * 7.4805 * 3.7854; break;
    default: break;
    }
    if (s.VelUnits == kMps) v *= 0.3048;
    if (!std::isfinite(q) || !std::isfinite(v)) return Invalid();
    return {q, v, true};
}

int PrecisionFromRange(double maxValue, double resolution) {
    if (resolution >= 1 || maxValue >= 4096) return 0;
    if (resolution >= 0.1 || maxValue >= 409) return 1;
    if (resolution >= 0.01 || maxValue >= 40) return 2;
    if (resolution < 0.001 && maxValue < 4) return 4;
    return 3;
}

FlowPrecision ComputeFlowVelPrecision(const FlowSettings& s, std::string_view levelUnits, const FlowEquation& eq,
                                      const FlowTable& table, const LevelScaling& c) {
    if (c.rawLower == c.rawUpper || !(std::fabs(c.upper - c.lower) >= 0.0001)) return {};
    double maxFlow = 0, maxVel = 0, flowStep = 0, velStep = 0;
    const double rawSpan = static_cast<double>(c.rawUpper) - c.rawLower;
    auto levelAt = [&](int raw) { return (c.upper - c.lower) * ((raw - static_cast<double>(c.rawLower)) / rawSpan) + c.lower; };
    for (int raw = 0; raw <= 64512; raw += 1024) {
        const FlowResult r1 = ComputeFlow(s, levelUnits, eq, table, levelAt(raw));
        const FlowResult r2 = ComputeFlow(s, levelUnits, eq, table, levelAt(raw + 16));
        maxFlow = std::max(maxFlow, r2.flow);
        maxVel = std::max(maxVel, r2.velocity);
        if (r1.flow > 0 && r2.flow > 0) flowStep = std::max(flowStep, std::fabs(r2.flow - r1.flow));
        if (r1.velocity >= 0 && r2.velocity >= 0) velStep = std::max(velStep, std::fabs(r2.velocity - r1.velocity));
    }
    return {PrecisionFromRange(maxFlow, flowStep / 10), PrecisionFromRange(maxVel, velStep / 10)};
}

} // namespace flow
