#pragma once
// The flow build's setup editor without widgets: the lists of its Flow
// Calculation tab, the enable rule of that tab, the transfer between the
// flow settings and the tab's entries, the rules of the level channel's
// units and of the roughness number, and the choice of a flow table file.
// The tab's other number fields take the shared engineering-value rule
// (setup::EngineeringValueRule); the general part of the editor is the
// shared one (logger_app/logic/SetupRules.h).
//
// Texts are the flow build's fixed English ones.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builds/flow/FlowCompute.h"
#include "builds/flow/FlowFiles.h"

namespace flow {

// A message box of the editor: its text (lines joined by CR LF), its style
// (buttons and icon, the usual Windows codes) and its title.
struct SetupMessage {
    std::string text;
    long style = 0;
    std::string title;
    bool operator==(const SetupMessage&) const = default;
};

// ---- Lists (index = the code the settings hold) ----
const std::vector<std::string>& FlowUnitsList();      // cmbFlowUnits, FlowUnits 0..4
const std::vector<std::string>& VelocityUnitsList();  // cmbVelUnits, VelUnits 0..1
const std::vector<std::string>& LengthUnitsList();    // cmbOffsetUnits, cmbDiameterUnits: feet, inches, meters, cm
const std::vector<std::string>& SlopeUnitsList();     // cmbSlopeUnits, ManningsSType 0..1
const std::vector<std::string>& RoughnessPresets();   // cmbRoughness: suggestions only
const std::vector<std::string>& LevelUnitsList();     // cmbEU(0): "Feet", "Inches", "Meters", "cm"
const std::vector<std::string>& AnalogUnitsList();    // cmbEU of the other channels (16 units)
const std::vector<std::string>& PulseUnitsList();     // cmbPulseEU (7 units)
const std::vector<std::string>& IntervalUnitsList();  // cmbSampleInterval
const std::vector<std::string>& BaudRateList();       // cmbBaud, FixedBaudRate 0..6
// "- None -", then the name of each device of the list in list order:
// list entry k is device k - 1.
std::vector<std::string> DeviceEntries(const FlowDeviceList& devices);

// ---- The enable rule of the flow tab ----
struct FlowControlsEnabled {
    bool flume = false;    // cmbFlume
    bool weir = false;     // cmbWeir
    bool table = false;    // txtTableFile, cmdBrowse
    bool flow = false;     // cmbFlowUnits, txtFlowTop, txtOffset, cmbOffsetUnits
    bool mannings = false; // the Manning's frame, its fields and labels, the velocity units and top
    bool operator==(const FlowControlsEnabled&) const = default;
};
// The controls that a flow mode (the selected option button) enables; a
// mode other than 1..4 enables none.
FlowControlsEnabled ControlsEnabledFor(int mode);

// ---- The tab's entries ----
// What the flow tab's controls hold. List fields hold a list index; -1 is
// a list without a selected entry.
struct FlowEntries {
    int mode = kNoFlow;        // the selected option button: 0 none .. 4 table
    int flume = 0;             // cmbFlume entry (0 "- None -")
    int weir = 0;              // cmbWeir entry
    std::string tablePath;     // txtTableFile
    int flowUnits = -1;        // cmbFlowUnits
    std::string flowTop;       // txtFlowTop
    std::string offset;        // txtOffset
    int offsetUnits = -1;      // cmbOffsetUnits
    std::string diameter;      // txtDiameter
    int diameterUnits = -1;    // cmbDiameterUnits
    std::string slope;         // txtSlope
    int slopeUnits = -1;       // cmbSlopeUnits
    std::string roughness;     // cmbRoughness
    int velUnits = -1;         // cmbVelUnits
    std::string velTop;        // txtVelTop
    bool operator==(const FlowEntries&) const = default;
};

// The flow settings into the entries. A mode other than 1..4 selects "No
// Flow Calculation". A tag selects the last device that has it exactly, and
// "- None -" when none has it. A code that its list does not offer leaves
// that list's entry as it was. Numbers are shown by FormatInvariant.
void FlowSettingsToEntries(const FlowSettings& s, const FlowDeviceList& flumes, const FlowDeviceList& weirs,
                           FlowEntries& e);
// The entries into the flow settings. A list without a selection (or a
// device entry beyond the list) keeps its setting; numbers are read with
// ValInvariant ("," counts as the decimal point; the leading number of the
// text, 0 for none), the roughness from its leading number ("0.013 -
// Finished concrete" gives 0.013).
void FlowEntriesToSettings(const FlowEntries& e, const FlowDeviceList& flumes, const FlowDeviceList& weirs,
                           FlowSettings& s);

// ---- Field rules ----
// What a rule of the flow editor makes of a typed text. Refused: the focus
// stays in the field; a rule may still rewrite the text (rewrite).
struct FlowRuleResult {
    bool accepted = true;
    bool rewrite = false;     // the field's text becomes text
    std::string text;
    int index = -1;           // a list entry to select (its text then shows)
    std::optional<SetupMessage> message;
};

// The list entry 0..3 of a level units text ("feet", "inches", "meters",
// "cm" in any letter case, blanks around it ignored); nullopt for any
// other text.
std::optional<int> LevelUnitsIndex(std::string_view units);
// Channel 1's units when its field is left: a length unit selects its list
// entry; any other text is refused with the "Bad Unit" message. Either way
// the text is trimmed and cut to 9 characters first.
FlowRuleResult LevelUnitsRule(std::string_view typed);
// The warning when the controls are filled and channel 1's units (as
// shown) name no length unit.
SetupMessage LevelUnitsWarning(std::string_view shown);

// The roughness number: the text before the first blank of the trimmed
// text must be a number; at or above 1000000 it becomes 999999; it is
// rewritten as the logger will hold it. A number not above 0 is rewritten
// too but refused with the "Illegal Value" message; a text that is no
// number is refused silently and left as typed.
FlowRuleResult RoughnessRule(std::string_view typed);

// ---- The flow table file ----
// The path a chosen flow table file is stored with: relative to the
// program's folder when it lies inside it (the folder and the "/" after it
// removed; the comparison is exact), else whole. Refused with a message
// when the stored path is longer than the 128 characters of the settings
// image, or holds a character the image cannot store.
struct TablePathChoice {
    bool accepted = false;
    std::string path;
    std::optional<SetupMessage> refusal;
};
TablePathChoice ChooseTablePath(std::string_view chosen, std::string_view appFolder);
// The message after a table file was loaded, by the points the table now
// holds (0 none; FlowTable::kMaxPoints: the file had at least that many);
// a file that is there but was not read (tableFile) adds why.
SetupMessage TableLoadedMessage(int points, const TableFileRead& tableFile = {});

} // namespace flow
