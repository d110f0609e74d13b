// The oxygen build's live readings: the settings may choose a column each
// for the salinity, the oxygen saturation and the oxygen concentration,
// derived from the scaled readings of other columns of the same row.
#include "builds/oxygen/Oxygen.h"
#include "logger/LiveReadings.h"
#include "logger/SalinityConductivity.h"
#include "logger/config.h"

namespace oxygen {

namespace {

// Fills the visible meter columns of the live readings once ScaleReadings has run. The column that
// the settings choose for salinity, oxygen saturation or oxygen concentration gets, row by row, a
// value computed from the water temperature, pO2, conductivity and air pressure readings of that
// same row. Every other column goes through ShowOwnReadings. Conductivity and air pressure each
// come from either a manually entered value with its own units code or their source column. After
// the columns, FillReadingTexts runs and a Readings change is announced.
struct Derived {
    bool valid = false;
    double value = 0;
};

// The conductivity as entered, or from its column.
ScaledReading Conductivity(int row, int& unit) {
    // A nonzero manual-entry flag wins over the channel. The unit out-parameter is set on both
    // paths, so callers pass the right unit code with the value.
    if (ConductivityManualEntry != 0) {
        unit = ConductivityManualEntryUnits;
        return {ConductivityManual, true};
    }
    unit = ConductivityUnits;
    return SourceReading(ConductivityChannel, row);
}

ScaledReading AirPressure(int row, int& unit) {
    if (AirPressureManualEntry != 0) {
        unit = AirPressureManualEntryUnits;
        return {AirPressureManual, true};
    }
    unit = AirPressureUnits;
    return SourceReading(AirPressureChannel, row);
}

Derived Salinity(int row) {
    int unit = 0;
    const ScaledReading c = Conductivity(row, unit);
    if (!c.valid) return {};
    return {true, SalinityFromConductivity(c.value, unit)};
}

Derived Saturation(int row) {
    const ScaledReading t = SourceReading(WaterTempChannel, row);
    const ScaledReading po2 = SourceReading(PO2Channel, row);
    int unit = 0;
    const ScaledReading air = AirPressure(row, unit);
    // One invalid input makes the whole row invalid, and the returned Derived is
    // default-constructed.
    if (!t.valid || !po2.valid || !air.valid) return {};
    return {true, OxygenSaturation(air.value, unit, po2.value, PO2Units, t.value, WaterTempUnits)};
}

Derived Concentration(int row) {
    const ScaledReading t = SourceReading(WaterTempChannel, row);
    const ScaledReading po2 = SourceReading(PO2Channel, row);
    int unit = 0;
    const ScaledReading c = Conductivity(row, unit);
    if (!t.valid || !po2.valid || !c.valid) return {};
    return {true, OxygenConcentration(c.value, unit, po2.value, PO2Units, t.value, WaterTempUnits)};
}

} // namespace

void DeriveColumn(int ch) {
    // A channel outside gMeterColumns is ignored silently.
    if (ch < 0 || ch >= static_cast<int>(gMeterColumns.size())) return;
    Derived (*derive)(int) = nullptr;
    // If two enabled displays share a channel, the first match wins: salinity, then saturation,
    // then concentration.
    if (EnableSalinityDisplay != 0 && ch == SalinityDisplayChannel) derive = &Salinity;
    else if (EnableO2SaturationDisplay != 0 && ch == O2SaturationDisplayChannel) derive = &Saturation;
    else if (EnableO2ConcentrationDisplay != 0 && ch == O2ConcentrationDisplayChannel) derive = &Concentration;
    if (!derive) {
        ShowOwnReadings(ch);
        return;
    }
    MeterColumn& col = gMeterColumns[static_cast<std::size_t>(ch)];
    // Five rows are derived per column, and each row uses only that row's source readings.
    for (int row = 0; row < 5; ++row) {
        const auto r = static_cast<std::size_t>(row);
        const Derived d = derive(row);
        col.Valid[r] = d.valid;
        if (d.valid) col.Value[r] = d.value;  // an invalid row keeps the value it showed
    }
}

void ShowReadings() {
    ScaleReadings();
    // At most eight columns are visited, even when NumAnalogChannels is larger.
    const int n = NumAnalogChannels > 8 ? 8 : NumAnalogChannels;
    for (int ch = 0; ch < n; ++ch)
        if (gMeterColumns[static_cast<std::size_t>(ch)].Visible) DeriveColumn(ch);
    FillReadingTexts();
    NotifyReadingsChanged(ReadingsChange::Readings);
}

} // namespace oxygen
