// The oxygen build's history list: the columns of the display channels
// chosen in the settings show the salinity, the oxygen saturation or the
// oxygen concentration of the record, computed from the engineering values
// of its other channels; "---" when a source channel is not enabled.
#include <algorithm>

#include "builds/oxygen/Oxygen.h"
#include "logger/History.h"
#include "logger/SalinityConductivity.h"
#include "logger/config.h"

namespace oxygen {

namespace {

constexpr const char* kNoValue = "---";

// A record's engineering values and which channels are enabled sources.
struct RecordValues {
    const std::array<double, 8>& eng;
    bool Enabled(int ch) const {
        return ch >= 0 && ch < std::min<int>(NumAnalogChannels, 8) && AnalogEnable[static_cast<size_t>(ch)] != 0;
    }
    // The engineering value of a source channel; false when it has none.
    bool Source(int ch, double& value) const {
        if (!Enabled(ch)) return false;
        value = eng[static_cast<size_t>(ch)];
        return true;
    }
};

bool Conductivity(const RecordValues& r, double& value, int& unit) {
    if (ConductivityManualEntry != 0) {
        value = ConductivityManual;
        unit = ConductivityManualEntryUnits;
        return true;
    }
    unit = ConductivityUnits;
    return r.Source(ConductivityChannel, value);
}

bool AirPressure(const RecordValues& r, double& value, int& unit) {
    if (AirPressureManualEntry != 0) {
        value = AirPressureManual;
        unit = AirPressureManualEntryUnits;
        return true;
    }
    unit = AirPressureUnits;
    return r.Source(AirPressureChannel, value);
}

// The last inputs and result of one derived value. Consecutive records
// often carry the same readings (that is what Pack drops), so the list asks
// for the same value many times over; the functions are pure, so the result
// of equal inputs is reused.
struct Memo {
    bool held = false;
    std::array<double, 3> in{};
    std::array<int, 3> units{};
    double out = 0;

    template <typename F>
    double Get(const std::array<double, 3>& x, const std::array<int, 3>& u, F compute) {
        if (!held || x != in || u != units) {
            in = x;
            units = u;
            out = compute();
            held = true;
        }
        return out;
    }
};
Memo gSalinityMemo;
Memo gSaturationMemo;
Memo gConcentrationMemo;

// The value shown in analog channel ch's column; false for "---".
bool ColumnValue(const RecordValues& r, int ch, double& value) {
    if (EnableSalinityDisplay != 0 && ch == SalinityDisplayChannel) {
        double c = 0;
        int unit = 0;
        if (!Conductivity(r, c, unit)) return false;
        value = gSalinityMemo.Get({c, 0, 0}, {unit, 0, 0}, [&] { return SalinityFromConductivity(c, unit); });
        return true;
    }
    if (EnableO2SaturationDisplay != 0 && ch == O2SaturationDisplayChannel) {
        double t = 0, po2 = 0, air = 0;
        int unit = 0;
        if (!r.Source(WaterTempChannel, t) || !r.Source(PO2Channel, po2) || !AirPressure(r, air, unit)) return false;
        value = gSaturationMemo.Get({air, po2, t}, {unit, PO2Units, WaterTempUnits},
                                    [&] { return OxygenSaturation(air, unit, po2, PO2Units, t, WaterTempUnits); });
        return true;
    }
    if (EnableO2ConcentrationDisplay != 0 && ch == O2ConcentrationDisplayChannel) {
        double t = 0, po2 = 0, c = 0;
        int unit = 0;
        if (!r.Source(WaterTempChannel, t) || !r.Source(PO2Channel, po2) || !Conductivity(r, c, unit)) return false;
        value = gConcentrationMemo.Get({c, po2, t}, {unit, PO2Units, WaterTempUnits},
                                       [&] { return OxygenConcentration(c, unit, po2, PO2Units, t, WaterTempUnits); });
        return true;
    }
    value = ch >= 0 && ch < 8 ? r.eng[static_cast<size_t>(ch)] : 0.0;
    return true;
}

} // namespace

std::vector<HistoryColumn> HistoryColumns() {
    std::vector<HistoryColumn> cols = HistoryAnalogColumns();
    std::vector<HistoryColumn> pulse = HistoryPulseColumns();
    cols.insert(cols.end(), pulse.begin(), pulse.end());
    return cols;
}

void HistoryCells(const DataPoint& record, const std::vector<HistoryColumn>& cols, std::vector<HistoryCell>& cells) {
    // Every analog column is this build's own; a relay column (this build
    // has no relay logger display) stays empty.
    HistoryChannelCells(
        record, cols, cells, [](const HistoryColumn& c, const std::array<double, 8>& eng, HistoryCell& cell) {
            if (c.kind != HistoryColumn::Kind::Analog) return false;
            double value = 0;
            if (ColumnValue(RecordValues{eng}, c.channel, value))
                cell.SetNumber(value, DecPlaces[static_cast<size_t>(std::clamp(c.channel, 0, 7))]);
            else
                cell.SetText(kNoValue);
            return true;
        });
}

} // namespace oxygen
