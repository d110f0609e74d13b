#include "builds/flow/FlowSetupRules.h"

#include "platform/TextHelpers.h"
#include "logger/Main.h"
#include "logger/MessageBoxRules.h"
#include "logger/config.h"
#include "logger_app/logic/SetupRules.h"
#include "platform/Cp1252.h"
#include "platform/LocaleInfo.h"
#include "platform/UserFolders.h"

namespace flow {
namespace {

constexpr long kCritical = msgbox::kOkOnly | msgbox::kCritical;
constexpr long kInformation = msgbox::kOkOnly | msgbox::kInformation;

// Flow settings codes are bytes; a list entry beyond 255 cannot be one.
void TakeIndex(int index, std::size_t count, uint8_t& code) {
    if (index >= 0 && static_cast<std::size_t>(index) < count && index <= 255) code = static_cast<uint8_t>(index);
}

// A code into a list entry, when the list offers it.
void ShowCode(uint8_t code, std::size_t count, int& index) {
    if (code < count) index = code;
}

double ReadNumber(const std::string& text) {
    std::string copy = text;
    return ValInvariant(copy);
}

// The entry of the device with this tag, the last one that has it; 0 for
// "- None -".
int DeviceEntryOf(const std::string& tag, const FlowDeviceList& devices) {
    int entry = 0;
    for (std::size_t k = 0; k < devices.size(); ++k)
        if (devices[k].Tag == tag) entry = static_cast<int>(k) + 1;
    return entry;
}

void TakeDevice(int entry, const FlowDeviceList& devices, std::string& tag) {
    if (entry == 0) tag.clear();
    else if (entry > 0 && static_cast<std::size_t>(entry) <= devices.size())
        tag = devices[static_cast<std::size_t>(entry) - 1].Tag;
}

} // namespace

// ---- Lists ----

const std::vector<std::string>& FlowUnitsList() {
    static const std::vector<std::string> list{"cfs - cubic feet per second", "gpm - gallons per minute",
                                               "mgd - million's of gallons per day", "cms - cubic meters per second",
                                               "lps - liters per second"};
    return list;
}

const std::vector<std::string>& VelocityUnitsList() {
    static const std::vector<std::string> list{"fps - feet-per-sec", "mps - meters-per-sec"};
    return list;
}

const std::vector<std::string>& LengthUnitsList() {
    static const std::vector<std::string> list{"feet", "inches", "meters", "cm"};
    return list;
}

const std::vector<std::string>& SlopeUnitsList() {
    static const std::vector<std::string> list{"decimal (rise/run)", "percent"};
    return list;
}

const std::vector<std::string>& RoughnessPresets() {
    static const std::vector<std::string> list{
        "0.010 - Plastic, other smooth surfaces",  "0.012 - Smooth, unpainted steel",
        "0.013 - Painted steel, coated cast iron", "0.013 - Clay drainage tile, smooth asphalt",
        "0.013 - Finished concrete",               "0.014 - Vitrified clay sewer tile - most common",
        "0.014 - Uncoated cast iron",              "0.017 - Unfinished concrete",
        "0.024 - Corrugated metal storm drain"};
    return list;
}

const std::vector<std::string>& LevelUnitsList() {
    static const std::vector<std::string> list{"Feet", "Inches", "Meters", "cm"};
    return list;
}

const std::vector<std::string>& AnalogUnitsList() {
    static const std::vector<std::string> list{"mA",     "Volts", "mV", "Temp F", "Temp C", "degrees",
                                               "%",      "Inches", "Feet", "cm", "Meters", "NTU",
                                               "ppm",    "uS",     "MPH",  "KPH"};
    return list;
}

const std::vector<std::string>& PulseUnitsList() {
    static const std::vector<std::string> list{"Pulses", "Inches", "cm", "Cubic Ft", "Liters", "Gallons", "Kgal"};
    return list;
}

const std::vector<std::string>& IntervalUnitsList() {
    static const std::vector<std::string> list{"seconds", "minutes", "hours", "days"};
    return list;
}

const std::vector<std::string>& BaudRateList() {
    static const std::vector<std::string> list{"Auto Baud Rate", "Fixed 9600",  "Fixed 19200", "Fixed 28800",
                                               "Fixed 38400",    "Fixed 57600", "Fixed 115200"};
    return list;
}

std::vector<std::string> DeviceEntries(const FlowDeviceList& devices) {
    std::vector<std::string> entries{kNoDeviceName};
    for (const FlowDevice& d : devices) entries.push_back(d.Name);
    return entries;
}

// ---- Enable rule ----

FlowControlsEnabled ControlsEnabledFor(int mode) {
    FlowControlsEnabled e;
    if (mode < kManning || mode > kTable) return e;
    e.flow = true;
    e.mannings = mode == kManning;
    e.flume = mode == kFlume;
    e.weir = mode == kWeir;
    e.table = mode == kTable;
    return e;
}

// ---- Transfer ----

void FlowSettingsToEntries(const FlowSettings& s, const FlowDeviceList& flumes, const FlowDeviceList& weirs,
                           FlowEntries& e) {
    e.mode = s.FlowMode >= kManning && s.FlowMode <= kTable ? s.FlowMode : kNoFlow;
    e.flume = DeviceEntryOf(s.FlumeTag, flumes);
    e.weir = DeviceEntryOf(s.WeirTag, weirs);
    e.tablePath = s.TablePath;
    ShowCode(s.FlowUnits, FlowUnitsList().size(), e.flowUnits);
    e.flowTop = FormatInvariant(s.FlowTop);
    e.offset = FormatInvariant(s.LevelOffset);
    ShowCode(s.LevelOffsetType, LengthUnitsList().size(), e.offsetUnits);
    e.diameter = FormatInvariant(s.ManningsD);
    ShowCode(s.ManningsDType, LengthUnitsList().size(), e.diameterUnits);
    e.slope = FormatInvariant(s.ManningsS);
    ShowCode(s.ManningsSType, SlopeUnitsList().size(), e.slopeUnits);
    e.roughness = FormatInvariant(s.ManningsN);
    ShowCode(s.VelUnits, VelocityUnitsList().size(), e.velUnits);
    e.velTop = FormatInvariant(s.VelTop);
}

void FlowEntriesToSettings(const FlowEntries& e, const FlowDeviceList& flumes, const FlowDeviceList& weirs,
                           FlowSettings& s) {
    s.FlowMode = static_cast<uint8_t>(e.mode >= kManning && e.mode <= kTable ? e.mode : kNoFlow);
    TakeDevice(e.flume, flumes, s.FlumeTag);
    TakeDevice(e.weir, weirs, s.WeirTag);
    s.TablePath = e.tablePath;
    TakeIndex(e.flowUnits, FlowUnitsList().size(), s.FlowUnits);
    s.FlowTop = ReadNumber(e.flowTop);
    s.LevelOffset = ReadNumber(e.offset);
    TakeIndex(e.offsetUnits, LengthUnitsList().size(), s.LevelOffsetType);
    s.ManningsD = ReadNumber(e.diameter);
    TakeIndex(e.diameterUnits, LengthUnitsList().size(), s.ManningsDType);
    s.ManningsS = ReadNumber(e.slope);
    TakeIndex(e.slopeUnits, SlopeUnitsList().size(), s.ManningsSType);
    s.ManningsN = ReadNumber(e.roughness);
    TakeIndex(e.velUnits, VelocityUnitsList().size(), s.VelUnits);
    s.VelTop = ReadNumber(e.velTop);
}

// ---- Field rules ----

std::optional<int> LevelUnitsIndex(std::string_view units) {
    const std::string u = LowerAscii(TrimBlanks(units));
    const auto& list = LengthUnitsList();
    for (std::size_t k = 0; k < list.size(); ++k)
        if (u == list[k]) return static_cast<int>(k);
    return std::nullopt;
}

FlowRuleResult LevelUnitsRule(std::string_view typed) {
    FlowRuleResult r;
    r.rewrite = true;
    r.text = setup::FirstCharacters(TrimBlanks(typed), 9);
    if (const auto index = LevelUnitsIndex(typed)) {
        r.index = *index;
        r.text = LevelUnitsList()[static_cast<std::size_t>(*index)];
        return r;
    }
    r.accepted = false;
    r.message = SetupMessage{"The first analog channel must be feet, inches, meters or cm.", kCritical, "Bad Unit"};
    return r;
}

SetupMessage LevelUnitsWarning(std::string_view shown) {
    return {"Warning: For the flow monitor calculations to be done correctly the channel 1\r\n"
            "unit's name must be one of Feet, Inches, Meters or cm (centimeters).\r\n"
            "\r\n"
            "The current unit's name (" +
                std::string(shown) +
                ") is not supported.\r\n"
                "\r\n"
                "Use the Analog Channels Panel to set the units for channel 1 to one of the legal values.",
            kInformation, "Bad Units"};
}

FlowRuleResult RoughnessRule(std::string_view typed) {
    FlowRuleResult r;
    std::string part(TrimBlanks(typed));
    if (const auto blank = part.find(' '); blank != std::string::npos) part.resize(blank);
    double v = 0;
    if (!setup::IsLocaleNumeric(part, platform::CurrentLocale().decimalPoint) || !LeadingNumberChecked(part, v)) {
        r.accepted = false;
        return r;
    }
    if (v >= 1e6) v = 999999;
    r.rewrite = true;
    r.text = FormatInvariant(DecodeDecimal24(EncodeDecimal24(v)));
    if (v <= 0) {
        r.accepted = false;
        r.message = SetupMessage{"The roughness value must be greater than zero!", kCritical, "Illegal Value"};
    }
    return r;
}

// ---- Flow table file ----

TablePathChoice ChooseTablePath(std::string_view chosen, std::string_view appFolder) {
    TablePathChoice c;
    std::string path(chosen);
    // A table in the program's folder, or in the user's data folder where
    // such files are looked for next, is stored by its name alone.
    for (const std::string& prefix : {std::string(appFolder) + "/", platform::UserDataFolder() + "/"}) {
        if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0) {
            path.erase(0, prefix.size());
            break;
        }
    }
    const auto stored = platform::Utf8ToCp1252(path);
    if (!stored) {
        c.refusal = SetupMessage{"Error: the file path has characters that cannot be stored in the logger.",
                                 kCritical, "File Path Not Allowed"};
        return c;
    }
    if (stored->size() > 128) {
        c.refusal = SetupMessage{"Error: the file path is longer than 128 characters which is the limit.", kCritical,
                                 "File Path Too Long"};
        return c;
    }
    c.accepted = true;
    c.path = std::move(path);
    return c;
}

SetupMessage TableLoadedMessage(int points, const TableFileRead& tableFile) {
    if (points <= 0) {
        // A file that is there but was not read says why.
        std::string text = "Error: selected file does not appear to be a valid flow table file.";
        if (const std::string notRead = TableNotReadText(tableFile); !notRead.empty()) text += "\r\n\r\n" + notRead;
        return {text, kCritical, "Bad Flow Table File"};
    }
    if (points < FlowTable::kMaxPoints)
        return {"The selected table file has " + std::to_string(points) + " entries.", kInformation,
                "Flow Table File"};
    return {"Error: selected file has more than 1000 entries,\r\nthe table will be truncated to 1001 entries.", kCritical,
            "Bad Flow Table File"};
}

} // namespace flow
