#pragma once
// The tests' model of what a finished calibration becomes once the setup
// editor has written its four fields back: the channel's scaling line.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "logger/LeadingNumbers.h"
#include "logger/LiveReadings.h"
#include "logger/config.h"
#include "logger_app/logic/Calibration.h"

namespace calibrate {

// A channel's scaling as the settings variables hold it: UpperLimit,
// LowerLimit, RawScaleUpper, RawScaleLower.
struct CalibrationLine {
    double highEU = 0, lowEU = 0;
    int32_t highRaw = 0, lowRaw = 0;
};

// The line of four texts, read as the editor reads its fields back: the
// leading decimal number of each value; raw counts to the nearest whole
// number (halves to even), limited to 0..65535.
inline CalibrationLine LineOfTexts(const CalibrationTexts& t) {
    auto raw = [](const std::string& s) {
        const double v = std::nearbyint(LeadingNumber(s));
        if (!(v > 0)) return int32_t{0};
        if (v > 65535) return int32_t{65535};
        return static_cast<int32_t>(v);
    };
    CalibrationLine line;
    line.highEU = LeadingNumber(t.highEU);
    line.lowEU = LeadingNumber(t.lowEU);
    line.highRaw = raw(t.highRaw);
    line.lowRaw = raw(t.lowRaw);
    return line;
}

// Engineering units per raw count; nullopt when the two raw points are equal.
inline std::optional<double> Gain(const CalibrationLine& line) {
    const int64_t d = static_cast<int64_t>(line.highRaw) - line.lowRaw;
    if (d == 0) return std::nullopt;
    return (line.highEU - line.lowEU) / static_cast<double>(d);
}

// The reading of a raw count by the line: the channel scaling rule.
inline double ValueAt(const CalibrationLine& line, int64_t raw) {
    return ScaleRaw(raw, line.lowRaw, line.highRaw, line.lowEU, line.highEU);
}

// Writes a finished calibration into the settings variables of analog
// channel ch. False, writing nothing, for a channel outside 0..7, a text the
// field rule refuses, or equal raw points.
inline bool StoreCalibration(int ch, const CalibrationTexts& t) {
    if (ch < 0 || ch > 7) return false;
    const EntryCheck highEU = CheckEntry(Mode::HighValue, t.highEU);
    const EntryCheck lowEU = CheckEntry(Mode::LowValue, t.lowEU);
    const EntryCheck highRaw = CheckEntry(Mode::HighRaw, t.highRaw);
    const EntryCheck lowRaw = CheckEntry(Mode::LowRaw, t.lowRaw);
    if (!highEU.Accepted() || !lowEU.Accepted() || !highRaw.Accepted() || !lowRaw.Accepted()) return false;
    const CalibrationLine line = LineOfTexts({highEU.text, highRaw.text, lowEU.text, lowRaw.text});
    if (!Gain(line)) return false;
    const auto i = static_cast<std::size_t>(ch);
    UpperLimit[i] = line.highEU;
    LowerLimit[i] = line.lowEU;
    RawScaleUpper[i] = line.highRaw;
    RawScaleLower[i] = line.lowRaw;
    return true;
}

} // namespace calibrate
