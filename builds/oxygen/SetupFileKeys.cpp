// The oxygen build's part of the setup file: a "[DO]" section with the
// oxygen settings, after the alarm blocks.
#include "builds/oxygen/Oxygen.h"
#include "logger/config.h"
#include "logger_app/logic/SetupFile.h"

namespace oxygen {

// Each key is bound to the address of the global setting it names, so the "[DO]" section works on
// the same variables that DecodeSettings fills from the image. It covers the same 21 settings as
// the oxygen block, and two of them, the manual conductivity and the manual air pressure, are
// doubles among the byte settings.
SetupFileBuildPart SetupFileBuildKeys() {
    // The pairs follow the order of the oxygen tab's entries in OxygenEntries, not the byte
    // offsets of the oxygen block, which is why ConductivityManualEntryUnits sits between
    // ConductivityManual and ConductivityChannel.
    return {"[DO]",
            {
                {"PO2Channel", &PO2Channel},
                {"PO2Units", &PO2Units},
                {"WaterTempChannel", &WaterTempChannel},
                {"WaterTempUnits", &WaterTempUnits},
                {"ConductivityManualEntry", &ConductivityManualEntry},
                {"ConductivityManual", &ConductivityManual},
                {"ConductivityManualEntryUnits", &ConductivityManualEntryUnits},
                {"ConductivityChannel", &ConductivityChannel},
                {"ConductivityUnits", &ConductivityUnits},
                {"AirPressureManualEntry", &AirPressureManualEntry},
                {"AirPressureManual", &AirPressureManual},
                {"AirPressureManualEntryUnits", &AirPressureManualEntryUnits},
                {"AirPressureChannel", &AirPressureChannel},
                {"AirPressureUnits", &AirPressureUnits},
                {"EnableSalinityDisplay", &EnableSalinityDisplay},
                {"SalinityDisplayChannel", &SalinityDisplayChannel},
                {"EnableO2SaturationDisplay", &EnableO2SaturationDisplay},
                {"O2SaturationDisplayChannel", &O2SaturationDisplayChannel},
                {"EnableO2ConcentrationDisplay", &EnableO2ConcentrationDisplay},
                {"O2ConcentrationDisplayChannel", &O2ConcentrationDisplayChannel},
                {"O2ConcentrationDisplayUnits", &O2ConcentrationDisplayUnits},
            }};
}

} // namespace oxygen
