/*
 * Moves the oxygen settings between the global setting variables and the oxygen tab's plain
 * entries, and checks the tab against the Analog Channels tab before programming.
 * OxygenSettingsToEntries copies only codes that fit their list, so a bad stored code leaves the
 * entry's previous value in place. OxygenEntriesToSettings writes back in tab order and returns at
 * the first entry that fails, keeping whatever it has already written. CheckDOSetup walks the four
 * inputs and then the three displays, and builds each message with the text helpers below. It
 * passes each message to the caller's warn function and stops on Cancel.
 */
#include "builds/oxygen/SetupOxygenRules.h"

#include <QString>
#include <algorithm>
#include <initializer_list>

#include "platform/TextHelpers.h"
#include "logger/config.h"
#include "logger/Main.h"
#include "logger/MessageBoxRules.h"
#include "logger_app/logic/SetupRules.h"

namespace setup {
namespace {

const char* const kCrLf = "\r\n";

// Puts CR LF between lines but not after the last one, so an empty string gives a blank line:
// Lines({"a", "", "b"}) is "a\r\n\r\nb", and a single line comes back unchanged.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    bool first = true;
    for (const std::string& line : lines) {
        if (!first) text += kCrLf;
        text += line;
        first = false;
    }
    return text;
}

// A code into a list entry: codes beyond the list leave it as it was.
void CodeShown(uint8_t code, int items, int& entry) {
    // The code is compared as an int, so with 4 channel items a stored channel 5 keeps the entry
    // that was showing, while 3 selects index 3, channel #4.
    if (code < items) entry = code;
}

void FlagShown(uint8_t flag, bool& box) {
    // 0 clears the box and 1 ticks it; 2 also clears it, and any larger flag leaves the box
    // untouched.
    if (flag <= 2) box = flag == 1;
}

bool CodeBack(int entry, uint8_t& code) {
    // A negative index, as a list without a selection gives, fails here and leaves the code as it
    // was. The upper limit is only the byte range, not the size of the list.
    if (entry < 0 || entry > 255) return false;
    code = static_cast<uint8_t>(entry);
    return true;
}

std::string EntryText(const std::vector<std::string>& list, int index) {
    // An index outside the list yields an empty text, so a units check then compares "" with the
    // channel's units and warns unless those are blank too.
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)] : std::string();
}

} // namespace

// Each list is built on its first call and returned by reference; the position of a text in the
// list is the code stored in the settings.
const std::vector<std::string>& PO2UnitList() {
    static const std::vector<std::string> list{"hPa", "mbar"};
    return list;
}
const std::vector<std::string>& WaterTempUnitList() {
    static const std::vector<std::string> list{"Temp C", "Temp F"};
    return list;
}
const std::vector<std::string>& ConductivityUnitList() {
    static const std::vector<std::string> list{"uS/cm", "mS/cm"};
    return list;
}
const std::vector<std::string>& PressureUnitList() {
    static const std::vector<std::string> list{"hPa", "mbar", "kPa", "inHg", "mmHg", "PSI", "feet", "meters"};
    return list;
}
const std::vector<std::string>& ConcentrationUnitList() {
    static const std::vector<std::string> list{"mg/L", "ppm"};
    return list;
}

// With 8 analog channels the lists get 7 entries; a negative count gives 0.
int OxygenChannelItems(int analogChannels) { return std::clamp(analogChannels, 0, 7); }

void OxygenSettingsToEntries(OxygenEntries& e, int channelItems) {
    // A unit code is taken only below its list's size: codes 0..7 for the eight pressure units,
    // and 0..1 for the conductivity units, which the manual conductivity units share.
    auto units = [](const std::vector<std::string>& l) { return static_cast<int>(l.size()); };
    CodeShown(PO2Channel, channelItems, e.po2Channel);
    CodeShown(PO2Units, units(PO2UnitList()), e.po2Units);
    CodeShown(WaterTempChannel, channelItems, e.waterTempChannel);
    CodeShown(WaterTempUnits, units(WaterTempUnitList()), e.waterTempUnits);
    FlagShown(ConductivityManualEntry, e.conductivityManual);
    e.conductivityManualValue = FormatInvariant(ConductivityManual);
    CodeShown(ConductivityManualEntryUnits, units(ConductivityUnitList()), e.conductivityManualUnits);
    CodeShown(ConductivityChannel, channelItems, e.conductivityChannel);
    CodeShown(ConductivityUnits, units(ConductivityUnitList()), e.conductivityUnits);
    FlagShown(AirPressureManualEntry, e.airPressureManual);
    e.airPressureManualValue = FormatInvariant(AirPressureManual);
    CodeShown(AirPressureManualEntryUnits, units(PressureUnitList()), e.airPressureManualUnits);
    CodeShown(AirPressureChannel, channelItems, e.airPressureChannel);
    CodeShown(AirPressureUnits, units(PressureUnitList()), e.airPressureUnits);
    FlagShown(EnableSalinityDisplay, e.salinity);
    CodeShown(SalinityDisplayChannel, channelItems, e.salinityChannel);
    FlagShown(EnableO2SaturationDisplay, e.saturation);
    CodeShown(O2SaturationDisplayChannel, channelItems, e.saturationChannel);
    FlagShown(EnableO2ConcentrationDisplay, e.concentration);
    CodeShown(O2ConcentrationDisplayChannel, channelItems, e.concentrationChannel);
    CodeShown(O2ConcentrationDisplayUnits, units(ConcentrationUnitList()), e.concentrationUnits);
}

bool OxygenEntriesToSettings(const OxygenEntries& e) {
    // v carries each parsed manual value. The setting is assigned only after its text parses, so a
    // failed parse keeps the old number while the box flag before it is already written.
    double v = 0;
    // CodeBack checks only the byte range, so any selected entry is accepted here.
    if (!CodeBack(e.po2Channel, PO2Channel) || !CodeBack(e.po2Units, PO2Units)) return false;
    if (!CodeBack(e.waterTempChannel, WaterTempChannel) || !CodeBack(e.waterTempUnits, WaterTempUnits)) return false;
    ConductivityManualEntry = e.conductivityManual ? 1 : 0;
    if (!LeadingNumberChecked(e.conductivityManualValue, v)) return false;
    ConductivityManual = v;
    if (!CodeBack(e.conductivityManualUnits, ConductivityManualEntryUnits)) return false;
    if (!CodeBack(e.conductivityChannel, ConductivityChannel) || !CodeBack(e.conductivityUnits, ConductivityUnits))
        return false;
    AirPressureManualEntry = e.airPressureManual ? 1 : 0;
    if (!LeadingNumberChecked(e.airPressureManualValue, v)) return false;
    AirPressureManual = v;
    if (!CodeBack(e.airPressureManualUnits, AirPressureManualEntryUnits)) return false;
    if (!CodeBack(e.airPressureChannel, AirPressureChannel) || !CodeBack(e.airPressureUnits, AirPressureUnits))
        return false;
    EnableSalinityDisplay = e.salinity ? 1 : 0;
    if (!CodeBack(e.salinityChannel, SalinityDisplayChannel)) return false;
    EnableO2SaturationDisplay = e.saturation ? 1 : 0;
    if (!CodeBack(e.saturationChannel, O2SaturationDisplayChannel)) return false;
    EnableO2ConcentrationDisplay = e.concentration ? 1 : 0;
    if (!CodeBack(e.concentrationChannel, O2ConcentrationDisplayChannel)) return false;
    return CodeBack(e.concentrationUnits, O2ConcentrationDisplayUnits);
}

// Both texts are trimmed and widened from UTF-8, then compared unit by unit on the low byte with
// A..Z lowered. For example "  %SAT " matches "%sat", but "mg/L" does not match "mg/ L" because
// the lengths differ.
bool UnitsMatch(std::string_view a, std::string_view b) {
    const QString x = QString::fromUtf8(TrimBlanks(a));
    const QString y = QString::fromUtf8(TrimBlanks(b));
    if (x.size() != y.size()) return false;
    auto folded = [](QChar c) {
        int code = c.unicode() & 0xFF;
        if (code >= 65 && code <= 90) code += 32;
        return code;
    };
    for (qsizetype i = 0; i < x.size(); ++i)
        if (folded(x[i]) != folded(y[i])) return false;
    return true;
}

std::string UnitsWarning(const std::string& head, int n, const std::string& tabUnits, const std::string& channelUnits) {
    // Nine lines: the head with the channel number, then the tab's units and the channel's units,
    // each indented five spaces and set off by blank lines, then the question.
    return Lines({head + std::to_string(n) + " as configured on DO tab:", "", "     " + tabUnits, "",
                  "do not match engineering units on Analog Channels tab for the same channel:", "",
                  "     " + channelUnits, "", "Do you want to continue with programming?"});
}

std::string InputNotEnabledWarning(const std::string& head, int n) {
    return Lines({head + std::to_string(n) + " on the DO tab, but it " +
                      " does not have its checkbox enabled on the Analog Channels tab.",
                  "", "In this case calculations dependent on this input will display as No Sample.", "",
                  "Do you want to continue with programming?"});
}

std::string DisplayNotEnabledWarning(const std::string& head, int n, const std::string& consequence) {
    const std::string num = std::to_string(n);
    return Lines({head + num + " but on the Analog Channels tab the corresponding Enable checkbox for channel #" + num +
                      " is not checked.",
                  "", consequence, "", "Do you want to continue?"});
}

std::string SalinityUnitsWarning(int n, const std::string& channelUnits) {
    return Lines({"Warning: engineering units for Salinity display on channel #" + std::to_string(n) +
                      " as configured on the Analog Channels tab is not PSS as expected:",
                  "", "       " + channelUnits, "", "", "", "Do you want to continue?"});
}

std::string SaturationUnitsWarning(int n) {
    return Lines({"Warning: engineering units for O2 Saturation display on channel #" + std::to_string(n) +
                      " as configured on the Analog Channels tab is not %Sat as expected.",
                  "", "Do you want to continue?"});
}

bool CheckDOSetup(const OxygenEntries& e, const AnalogSide& side, const DOWarning& warn) {
    // Each warning asks; Cancel ends the checks.
    auto goOn = [&](const std::string& prompt) { return warn(prompt) != msgbox::kCancel; };
    // A channel is checked only when it indexes a column with controls and fits the eight-entry
    // arrays; a negative index fails here, and its group is skipped.
    auto column = [&](int k) { return k >= 0 && k < side.columns && k < 8; };
    auto units = [&](int k) { return side.units[static_cast<size_t>(k)]; };
    auto enabled = [&](int k) { return side.enabled[static_cast<size_t>(k)]; };

    struct Input {
        bool runs;
        int channel;
        std::string tabUnits;
        const char* unitsHead;
        const char* enableHead;
    };
    // Conductivity and air pressure are checked only when they come from a channel rather than a
    // manual entry; the PO2 and water temperature inputs are always checked.
    const Input inputs[] = {
        {true, e.po2Channel, EntryText(PO2UnitList(), e.po2Units), "Warning: units for O2 Sensor Channel #",
         "Warning: The O2 Sensor is configured as channel #"},
        {true, e.waterTempChannel, EntryText(WaterTempUnitList(), e.waterTempUnits),
         "Warning: units for Water Temp Sensor Channel #",
         "Warning: The Water Temperature Sensor is configured as channel #"},
        {!e.conductivityManual, e.conductivityChannel, EntryText(ConductivityUnitList(), e.conductivityUnits),
         "Warning: units for Conductivity Sensor Channel #",
         "Warning: The Conductivity Sensor is configured as channel #"},
        {!e.airPressureManual, e.airPressureChannel, EntryText(PressureUnitList(), e.airPressureUnits),
         "Warning: units for Air Pressure Sensor Channel #",
         "Warning: The Air Pressure Sensor is configured as channel #"},
    };
    for (const Input& in : inputs) {
        if (!in.runs || !column(in.channel)) continue;
        // Messages number channels from 1, so index 0 is channel #1.
        const int n = in.channel + 1;
        // The units mismatch is asked about before the enable check, so one input can raise two
        // warnings in turn.
        if (!UnitsMatch(in.tabUnits, units(in.channel)) &&
            !goOn(UnitsWarning(in.unitsHead, n, in.tabUnits, units(in.channel))))
            return false;
        if (!enabled(in.channel) && !goOn(InputNotEnabledWarning(in.enableHead, n))) return false;
    }

    // For each display the enable check comes before the units check, the reverse of the order
    // used for the inputs.
    if (e.salinity && column(e.salinityChannel)) {
        const int k = e.salinityChannel;
        if (!enabled(k) &&
            !goOn(DisplayNotEnabledWarning(
                "Warning: On the DO tab, Salinity Display is enabled for Channel #", k + 1,
                "In this case the salinity will not be displayed on the main window or in the history data.")))
            return false;
        // The salinity and saturation columns are compared with the fixed texts PSS and %Sat; the
        // concentration column is compared with the units chosen on the tab.
        if (!UnitsMatch(units(k), "PSS") && !goOn(SalinityUnitsWarning(k + 1, units(k)))) return false;
    }
    if (e.saturation && column(e.saturationChannel)) {
        const int k = e.saturationChannel;
        if (!enabled(k) &&
            !goOn(DisplayNotEnabledWarning(
                "Warning: On the DO tab, O2 Saturation Display is enabled for Channel #", k + 1,
                "In this case the O2 saturation will not be displayed on the main window or in the history data.")))
            return false;
        if (!UnitsMatch(units(k), "%Sat") && !goOn(SaturationUnitsWarning(k + 1))) return false;
    }
    if (e.concentration && column(e.concentrationChannel)) {
        const int k = e.concentrationChannel;
        if (!enabled(k) &&
            !goOn(DisplayNotEnabledWarning(
                "Warning: On the DO tab, O2 Concentration Display is enabled for Channel #", k + 1,
                "In this case the O2 concentration will not be displayed on the main window or in the history data.")))
            return false;
        const std::string tabUnits = EntryText(ConcentrationUnitList(), e.concentrationUnits);
        if (!UnitsMatch(tabUnits, units(k)) &&
            !goOn(UnitsWarning("Warning: units for O2 Concentration Display Channel #", k + 1, tabUnits, units(k))))
            return false;
    }
    // Reached when nothing was wrong, or when every warning got an answer other than Cancel.
    return true;
}

} // namespace setup
