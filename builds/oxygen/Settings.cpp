// The oxygen build's settings image: the general part followed by the
// oxygen block, 315 bytes.
#include <vector>

#include "builds/oxygen/Oxygen.h"
#include "logger/config.h"

namespace oxygen {
namespace {

// How a byte of the oxygen block is read back. A value that is not taken
// leaves the default set before the block is read.
enum class Rule {
    Bit,          // And 1
    Channel,      // a channel index: taken only below 7
    PressureUnit, // a pressure unit code: taken only below 8
    Decimal24,    // three bytes, a double
};

struct OxygenField {
    int offset;
    Rule rule;
    uint8_t* byte;   // the variable of a one-byte field
    double* number;  // the variable of a Decimal24 field
};

constexpr int kOffPO2Channel = 290;

// The oxygen block in the order it is read: by offset, except that the last
// byte belongs with the conductivity fields. The first field is the
// partial-pressure channel, whose value 7 or more marks an erased block.
const OxygenField kOxygenFields[] = {
    {kOffPO2Channel, Rule::Channel, &PO2Channel, nullptr},
    {291, Rule::Bit, &PO2Units, nullptr},
    {292, Rule::Channel, &WaterTempChannel, nullptr},
    {293, Rule::Bit, &WaterTempUnits, nullptr},
    {294, Rule::Bit, &ConductivityManualEntry, nullptr},
    {295, Rule::Decimal24, nullptr, &ConductivityManual},
    {298, Rule::Channel, &ConductivityChannel, nullptr},
    {299, Rule::Bit, &ConductivityUnits, nullptr},
    {314, Rule::Bit, &ConductivityManualEntryUnits, nullptr},
    {300, Rule::Bit, &AirPressureManualEntry, nullptr},
    {301, Rule::Decimal24, nullptr, &AirPressureManual},
    {304, Rule::PressureUnit, &AirPressureManualEntryUnits, nullptr},
    {305, Rule::Channel, &AirPressureChannel, nullptr},
    {306, Rule::PressureUnit, &AirPressureUnits, nullptr},
    {307, Rule::Bit, &EnableSalinityDisplay, nullptr},
    {308, Rule::Channel, &SalinityDisplayChannel, nullptr},
    {309, Rule::Bit, &EnableO2SaturationDisplay, nullptr},
    {310, Rule::Channel, &O2SaturationDisplayChannel, nullptr},
    {311, Rule::Bit, &EnableO2ConcentrationDisplay, nullptr},
    {312, Rule::Channel, &O2ConcentrationDisplayChannel, nullptr},
    {313, Rule::Bit, &O2ConcentrationDisplayUnits, nullptr},
};

int FieldWidth(const OxygenField& f) { return f.rule == Rule::Decimal24 ? 3 : 1; }

} // namespace

void SetOxygenDefaults() {
    for (const auto& f : kOxygenFields) {
        if (f.byte) *f.byte = 0;
        if (f.number) *f.number = 0.0;
    }
    ConductivityManualEntry = 1;
    AirPressureManualEntry = 1;
    AirPressureManualEntryUnits = 6; // an altitude in feet: 0 is sea level
}

void SetDefaultSettings() {
    SetGeneralDefaultSettings();
    SetOxygenDefaults();
}

bool EncodeSettings(std::vector<uint8_t>& image) {
    image.assign(kImageSize, 0);
    // Both parts whole, whatever field the first could not hold.
    const bool general = EncodeGeneralSettings(image);
    for (const auto& f : kOxygenFields) {
        if (f.number)
            WriteImageU24(StoredDecimal24(*f.number), image, f.offset);
        else
            WriteImageByte(*f.byte, image, f.offset);
    }
    return general;
}

bool DecodeSettings(std::span<const uint8_t> image) {
    if (!DecodeGeneralSettings(image)) return false;
    SetOxygenDefaults();
    if (image.size() <= static_cast<size_t>(kOffPO2Channel)) return false;
    // Erased or never written: the defaults stand.
    if (image[kOffPO2Channel] >= 7) return true;
    for (const auto& f : kOxygenFields) {
        if (static_cast<size_t>(f.offset + FieldWidth(f)) > image.size()) return false;
        const uint8_t b = image[static_cast<size_t>(f.offset)];
        switch (f.rule) {
        case Rule::Bit:
            *f.byte = b & 1;
            break;
        case Rule::Channel:
            if (b < 7) *f.byte = b;
            break;
        case Rule::PressureUnit:
            if (b < 8) *f.byte = b;
            break;
        case Rule::Decimal24:
            *f.number = DecodeDecimal24(b + 256 * image[static_cast<size_t>(f.offset + 1)] +
                                        65536 * image[static_cast<size_t>(f.offset + 2)]);
            break;
        }
    }
    return true;
}

} // namespace oxygen
