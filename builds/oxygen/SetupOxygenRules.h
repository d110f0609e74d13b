#pragma once
// The oxygen tab of the setup editor without widgets: its entries as plain
// values, their transfer to and from the oxygen settings, and the checks
// that compare the tab with the Analog Channels tab before programming.
// Only the dissolved-oxygen build has this tab.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

// The oxygen tab's entries: channel lists hold "1", "2", ... (index 0 is
// channel 1); unit lists and boxes carry the stored code or flag.
struct OxygenEntries {
    int po2Channel = 0;
    int po2Units = 0;
    int waterTempChannel = 0;
    int waterTempUnits = 0;
    bool conductivityManual = false;
    std::string conductivityManualValue = "0";
    int conductivityManualUnits = 0;
    int conductivityChannel = 0;
    int conductivityUnits = 0;
    bool airPressureManual = false;
    std::string airPressureManualValue = "0";
    int airPressureManualUnits = 0;
    int airPressureChannel = 0;
    int airPressureUnits = 0;
    bool salinity = false;
    int salinityChannel = 0;
    bool saturation = false;
    int saturationChannel = 0;
    bool concentration = false;
    int concentrationChannel = 0;
    int concentrationUnits = 0;
};

// The fixed English unit lists of the tab, indexed by the stored code.
const std::vector<std::string>& PO2UnitList();          // hPa, mbar
const std::vector<std::string>& WaterTempUnitList();    // Temp C, Temp F
const std::vector<std::string>& ConductivityUnitList(); // uS/cm, mS/cm
const std::vector<std::string>& PressureUnitList();     // hPa .. meters (8)
const std::vector<std::string>& ConcentrationUnitList();// mg/L, ppm
// Entries of the channel lists: channels 1 up to the smaller of the analog
// channel count and 7 (the oxygen block has no code for channel 8).
int OxygenChannelItems(int analogChannels);

// The oxygen settings into the entries. A channel or unit code beyond its
// list, or a box flag above 2, leaves that entry as it was.
void OxygenSettingsToEntries(OxygenEntries& e, int channelItems);
// The entries into the oxygen settings, in the order of the tab; false at
// the first that cannot be converted (a list without a selection, a manual
// value too large for a double), with the settings before it written.
bool OxygenEntriesToSettings(const OxygenEntries& e);

// True when two units texts name the same units: blanks at both ends
// ignored, the same length, and equal characters by the low 8 bits of
// their codes with "A".."Z" folded to lower case.
bool UnitsMatch(std::string_view a, std::string_view b);

// The Analog Channels tab as it stands on the screen: the units text and
// the Enable box of each column that has controls (columns 0..count-1).
struct AnalogSide {
    std::array<std::string, 8> units;
    std::array<bool, 8> enabled{};
    int columns = 0;
};

// Every warning is a message box with this style (OK and Cancel with the
// information icon) and title; it returns the button pressed.
inline constexpr long kDOSetupStyle = 65;
inline constexpr const char* kDOSetupTitle = "DO Setup Problem";
using DOWarning = std::function<long(const std::string& prompt)>;

// The checks before programming, one warning at a time in their fixed
// order; true when programming may go on (nothing to warn about, or every
// warning answered OK), false at the first warning answered Cancel. A group
// whose channel list has no selection (or names a column without controls)
// is passed over.
bool CheckDOSetup(const OxygenEntries& e, const AnalogSide& side, const DOWarning& warn);

// The warning texts (lines joined by CR LF; n is the channel number).
// Form A: units of the tab and of the channel differ.
std::string UnitsWarning(const std::string& head, int n, const std::string& tabUnits, const std::string& channelUnits);
// Form B: an input's channel is not enabled.
std::string InputNotEnabledWarning(const std::string& head, int n);
// Form C: a display's channel is not enabled.
std::string DisplayNotEnabledWarning(const std::string& head, int n, const std::string& consequence);
// Form D: the salinity channel's units are not PSS.
std::string SalinityUnitsWarning(int n, const std::string& channelUnits);
// Form E: the saturation channel's units are not %Sat.
std::string SaturationUnitsWarning(int n);

} // namespace setup
