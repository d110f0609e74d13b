// The oxygen tab without its window: the transfer of its entries, the
// units comparison and the warnings before programming.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "builds/oxygen/Oxygen.h"
#include "builds/oxygen/SetupOxygenRules.h"
#include "logger/MessageBoxRules.h"
#include "logger/config.h"

namespace setup_oxygen_test {

using namespace setup;

namespace {

// Tests the DO tab's rules without its window: the units comparison, the warnings CheckDOSetup
// raises before programming, and the transfer between the oxygen settings and
// setup::OxygenEntries. Screen and QuietInputs build tab and analog states, and Warnings records
// each prompt and supplies a scripted answer. The OxygenTransfer fixture resets the channel count
// and the default settings before each transfer test, because those tests change the shared
// settings.
TEST(UnitsMatch, CaseOfLettersAndOuterBlanksDoNotCount) {
    struct U {
        const char* a;
        const char* b;
        bool match;
    };
    // Letter case and leading or trailing blanks are ignored, but blanks inside count ("Temp  C"
    // differs from "Temp C"). Only ASCII letters fold: "Ä" and "ä" differ. Blank and empty strings
    // match.
    const U cases[] = {{"hpa", "hPa", true},      {"hPa ", "hPa", true},     {"  mg/L", "mg/L", true},
                       {"Temp C", "TempC", false}, {"", "", true},           {"   ", "", true},
                       {"pss", "PSS", true},      {"PSU", "PSS", false},     {"%SAT", "%sat", true},
                       {"Temp  C", "Temp C", false}, {"Ä", "ä", false},      {"ä", "ä", true},
                       {"mg/L", "ppm", false},    {"uS/cm", "US/CM", true}};
    for (const U& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.a + "\" and \"" + c.b + "\"");
        EXPECT_EQ(UnitsMatch(c.a, c.b), c.match);
        // Each pair is checked in both orders, so the match must be symmetric.
        EXPECT_EQ(UnitsMatch(c.b, c.a), c.match);
    }
}

// Answers the warnings in order (OK when the list runs out) and keeps them.
class Warnings {
public:
    explicit Warnings(std::deque<long> answers = {}) : answers_(std::move(answers)) {}
    DOWarning Fn() {
        // The lambda captures this, so the Warnings object must outlive every call to the function
        // it returns.
        return [this](const std::string& prompt) {
            shown.push_back(prompt);
            if (answers_.empty()) return msgbox::kOk;
            const long a = answers_.front();
            answers_.pop_front();
            return a;
        };
    }
    // The first line of each warning.
    std::vector<std::string> Heads() const {
        std::vector<std::string> out;
        // The first line is everything up to the first CRLF. A prompt without one is kept whole.
        for (const auto& s : shown) out.push_back(s.substr(0, s.find("\r\n")));
        return out;
    }
    std::vector<std::string> shown;

private:
    std::deque<long> answers_;
};

// Every list on its first entry, manual entries and displays off, and an
// analog tab of three columns in "%", all enabled.
struct Screen {
    // A default-constructed OxygenEntries stands for every list on its first entry with manual
    // entries and displays off.
    OxygenEntries tab;
    AnalogSide analog;
    Screen() {
        analog.columns = 3;
        for (int k = 0; k < 3; ++k) {
            analog.units[static_cast<size_t>(k)] = "%";
            analog.enabled[static_cast<size_t>(k)] = true;
        }
    }
};

TEST(DOChecks, EachInputWhoseUnitsDisagreeIsReportedInTurn) {
    Screen s;
    Warnings w;
    EXPECT_TRUE(CheckDOSetup(s.tab, s.analog, w.Fn()));
    // With every input on channel #1 and its first units (hPa, Temp C, uS/cm and hPa), each one
    // differs from "%". The four inputs warn in this fixed order, and the test expects true after
    // all of them are answered OK.
    EXPECT_EQ(w.Heads(), (std::vector<std::string>{"Warning: units for O2 Sensor Channel #1 as configured on DO tab:",
                                                   "Warning: units for Water Temp Sensor Channel #1 as configured on DO tab:",
                                                   "Warning: units for Conductivity Sensor Channel #1 as configured on DO tab:",
                                                   "Warning: units for Air Pressure Sensor Channel #1 as configured on DO tab:"}));
    EXPECT_EQ(w.shown[0], "Warning: units for O2 Sensor Channel #1 as configured on DO tab:\r\n"
                          "\r\n"
                          "     hPa\r\n"
                          "\r\n"
                          "do not match engineering units on Analog Channels tab for the same channel:\r\n"
                          "\r\n"
                          "     %\r\n"
                          "\r\n"
                          "Do you want to continue with programming?");
    EXPECT_NE(w.shown[1].find("     Temp C\r\n"), std::string::npos);
    EXPECT_NE(w.shown[2].find("     uS/cm\r\n"), std::string::npos);
    EXPECT_NE(w.shown[3].find("     hPa\r\n"), std::string::npos);
}

TEST(DOChecks, AnInputOnAChannelThatIsNotEnabled) {
    Screen s;
    s.analog.enabled[0] = false;
    Warnings w;
    EXPECT_TRUE(CheckDOSetup(s.tab, s.analog, w.Fn()));
    // Each input now draws two warnings, its units first and then the disabled-channel warning.
    // That gives 8 prompts, with the disabled ones at odd positions.
    ASSERT_EQ(w.shown.size(), 8u);
    EXPECT_EQ(w.shown[1], "Warning: The O2 Sensor is configured as channel #1 on the DO tab, but it  does not have its "
                          "checkbox enabled on the Analog Channels tab.\r\n"
                          "\r\n"
                          "In this case calculations dependent on this input will display as No Sample.\r\n"
                          "\r\n"
                          "Do you want to continue with programming?");
    const std::string tail = " on the DO tab, but it  does not have its checkbox enabled on the Analog Channels tab.";
    EXPECT_EQ(w.Heads()[3], "Warning: The Water Temperature Sensor is configured as channel #1" + tail);
    EXPECT_EQ(w.Heads()[5], "Warning: The Conductivity Sensor is configured as channel #1" + tail);
    EXPECT_EQ(w.Heads()[7], "Warning: The Air Pressure Sensor is configured as channel #1" + tail);
}

TEST(DOChecks, MatchingInputsAndManualEntriesGiveNoWarning) {
    Screen s;
    s.tab = {};
    s.tab.po2Channel = 0;
    s.tab.waterTempChannel = 1;
    s.tab.waterTempUnits = 1;
    s.tab.conductivityManual = true;
    s.tab.airPressureManual = true;
    // While manual entry is on, the sensor's channel is not checked. Channel 3 is therefore
    // neither compared with "Volts" nor reported as disabled.
    s.tab.conductivityChannel = 2; // not checked while manual
    s.tab.airPressureChannel = 2;
    // "hpa " matches hPa after trimming and folding. The test also expects water temperature units
    // entry 1 to match "temp f".
    s.analog.units = {"hpa ", "temp f", "Volts"};
    s.analog.enabled[2] = false;
    Warnings w;
    EXPECT_TRUE(CheckDOSetup(s.tab, s.analog, w.Fn()));
    EXPECT_TRUE(w.shown.empty());
}

TEST(DOChecks, CancelStopsAtOnce) {
    Screen s;
    // The first answer is Cancel, so the check returns false after a single prompt. The second run
    // cancels on its third prompt.
    Warnings w({msgbox::kCancel});
    EXPECT_FALSE(CheckDOSetup(s.tab, s.analog, w.Fn()));
    EXPECT_EQ(w.shown.size(), 1u);
    Warnings later({msgbox::kOk, msgbox::kOk, msgbox::kCancel});
    EXPECT_FALSE(CheckDOSetup(s.tab, s.analog, later.Fn()));
    EXPECT_EQ(later.shown.size(), 3u);
}

// A tab whose inputs all match, with the displays to test.
Screen QuietInputs() {
    Screen s;
    s.analog.columns = 4;
    // pO2 and air pressure share channel 1, both in hPa, and column 4 holds "PSS" for the display
    // cases. The inputs alone give no warning.
    s.analog.units = {"hPa", "Temp C", "uS/cm", "PSS"};
    s.analog.enabled = {true, true, true, true};
    s.tab.po2Channel = 0;
    s.tab.waterTempChannel = 1;
    s.tab.conductivityChannel = 2;
    s.tab.airPressureChannel = 0;
    return s;
}

TEST(DOChecks, Displays) {
    struct D {
        const char* what;
        void (*set)(Screen&);
        std::vector<std::string> heads;
    };
    // Disabled displays are never checked, whatever channel they name.
    const D cases[] = {
        {"displays off, whatever their channels", [](Screen& s) { s.tab.salinityChannel = 2; }, {}},
        {"salinity on a pss channel",
         [](Screen& s) {
             s.tab.salinity = true;
             // Salinity units are compared with PSS without regard to case, so "pss" passes.
             s.analog.units[3] = "pss";
             s.tab.salinityChannel = 3;
         },
         {}},
        {"salinity in PSU",
         [](Screen& s) {
             s.tab.salinity = true;
             s.tab.salinityChannel = 3;
             s.analog.units[3] = "PSU";
         },
         {"Warning: engineering units for Salinity display on channel #4 as configured on the Analog Channels tab "
          "is not PSS as expected:"}},
        {"salinity on a channel not enabled, in PSU",
         [](Screen& s) {
             s.tab.salinity = true;
             s.tab.salinityChannel = 3;
             s.analog.units[3] = "PSU";
             s.analog.enabled[3] = false;
         },
         {"Warning: On the DO tab, Salinity Display is enabled for Channel #4 but on the Analog Channels tab the "
          "corresponding Enable checkbox for channel #4 is not checked.",
          "Warning: engineering units for Salinity display on channel #4 as configured on the Analog Channels tab "
          "is not PSS as expected:"}},
        {"saturation in %",
         [](Screen& s) {
             s.tab.saturation = true;
             // Column 2 holds "Temp C", which is not %Sat, so this case warns.
             s.tab.saturationChannel = 1;
         },
         {"Warning: engineering units for O2 Saturation display on channel #2 as configured on the Analog Channels "
          "tab is not %Sat as expected."}},
        {"concentration in ppm on a mg/L channel",
         [](Screen& s) {
             s.tab.concentration = true;
             // Concentration units entry 1 differs from "mg/L" and warns. The next case expects
             // "mg/l" to match entry 0, so it warns only about the disabled channel.
             s.tab.concentrationUnits = 1;
             s.tab.concentrationChannel = 3;
             s.analog.units[3] = "mg/L";
         },
         {"Warning: units for O2 Concentration Display Channel #4 as configured on DO tab:"}},
        {"concentration on a channel not enabled",
         [](Screen& s) {
             s.tab.concentration = true;
             s.tab.concentrationChannel = 3;
             s.analog.units[3] = "mg/l";
             s.analog.enabled[3] = false;
         },
         {"Warning: On the DO tab, O2 Concentration Display is enabled for Channel #4 but on the Analog Channels "
          "tab the corresponding Enable checkbox for channel #4 is not checked."}},
    };
    for (const D& c : cases) {
        SCOPED_TRACE(c.what);
        Screen s = QuietInputs();
        c.set(s);
        Warnings w;
        EXPECT_TRUE(CheckDOSetup(s.tab, s.analog, w.Fn()));
        EXPECT_EQ(w.Heads(), c.heads);
    }
}

TEST(DOChecks, WarningTextsOfTheDisplayForms) {
    // The channel number is appended to the given opening and repeated in the fixed middle text,
    // then the given consequence and the question follow, separated by blank CRLF lines.
    EXPECT_EQ(DisplayNotEnabledWarning("Warning: On the DO tab, O2 Saturation Display is enabled for Channel #", 5,
                                       "In this case the O2 saturation will not be displayed on the main window or in "
                                       "the history data."),
              "Warning: On the DO tab, O2 Saturation Display is enabled for Channel #5 but on the Analog Channels tab "
              "the corresponding Enable checkbox for channel #5 is not checked.\r\n"
              "\r\n"
              "In this case the O2 saturation will not be displayed on the main window or in the history data.\r\n"
              "\r\n"
              "Do you want to continue?");
    // The salinity form indents the shown units by seven blanks and ends with three empty lines
    // before its question.
    EXPECT_EQ(SalinityUnitsWarning(2, "PSU"),
              "Warning: engineering units for Salinity display on channel #2 as configured on the Analog Channels tab "
              "is not PSS as expected:\r\n"
              "\r\n"
              "       PSU\r\n"
              "\r\n"
              "\r\n"
              "\r\n"
              "Do you want to continue?");
    EXPECT_EQ(SaturationUnitsWarning(3),
              "Warning: engineering units for O2 Saturation display on channel #3 as configured on the Analog "
              "Channels tab is not %Sat as expected.\r\n"
              "\r\n"
              "Do you want to continue?");
}

TEST(DOChecks, AGroupWithoutAChannelIsPassedOver) {
    // No analog channels (an image file can say so): the lists are empty.
    Screen s;
    s.analog.columns = 0;
    // A -1 channel, the index of an empty list, makes the check skip that group. An enabled
    // salinity display on -1 raises nothing either.
    s.tab.po2Channel = s.tab.waterTempChannel = s.tab.conductivityChannel = s.tab.airPressureChannel = -1;
    s.tab.salinity = true;
    s.tab.salinityChannel = -1;
    Warnings w;
    EXPECT_TRUE(CheckDOSetup(s.tab, s.analog, w.Fn()));
    EXPECT_TRUE(w.shown.empty());
}

// ---- The transfer ----

class OxygenTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        NumAnalogChannels = 8;
        // Both calls run before each test, because the tests change the shared settings and the
        // channel count.
        oxygen::SetDefaultSettings();
    }
};

TEST_F(OxygenTransfer, ToTheEntriesAndBack) {
    PO2Channel = 2;
    PO2Units = 1;
    WaterTempChannel = 6;
    ConductivityManualEntry = 0;
    ConductivityManual = 1234.5;
    ConductivityManualEntryUnits = 1;
    // Air pressure manual entry is left at its default, and the test expects that default to read
    // as manual. The conductivity value is carried even while its manual entry is off.
    AirPressureManualEntryUnits = 3;
    AirPressureManual = 29.92;
    AirPressureUnits = 7;
    EnableO2ConcentrationDisplay = 1;
    O2ConcentrationDisplayChannel = 5;
    O2ConcentrationDisplayUnits = 1;
    std::vector<uint8_t> before;
    oxygen::EncodeSettings(before);

    OxygenEntries e;
    // Eight channels give seven list entries, so channel codes up to 6 are in range.
    OxygenSettingsToEntries(e, OxygenChannelItems(NumAnalogChannels));
    EXPECT_EQ(e.po2Channel, 2);
    EXPECT_EQ(e.po2Units, 1);
    EXPECT_EQ(e.waterTempChannel, 6);
    EXPECT_FALSE(e.conductivityManual);
    EXPECT_EQ(e.conductivityManualValue, "1234.5");
    EXPECT_TRUE(e.airPressureManual);
    EXPECT_EQ(e.airPressureManualValue, "29.92");
    EXPECT_EQ(e.airPressureManualUnits, 3);
    EXPECT_EQ(e.airPressureUnits, 7);
    EXPECT_TRUE(e.concentration);
    EXPECT_EQ(e.concentrationChannel, 5);

    // The settings are reset first, so the second encoding reflects only what the entries carry
    // back.
    oxygen::SetOxygenDefaults();
    ASSERT_TRUE(OxygenEntriesToSettings(e));
    std::vector<uint8_t> after;
    oxygen::EncodeSettings(after);
    EXPECT_EQ(after, before);
}

TEST_F(OxygenTransfer, CodesBeyondTheListsLeaveTheEntries) {
    NumAnalogChannels = 3;
    // Each of these codes lies beyond its list or outside 0 and 1. The test expects every matching
    // entry to keep its previous value.
    PO2Channel = 4;       // the lists offer channels 1..3
    AirPressureUnits = 9; // eight units
    EnableSalinityDisplay = 3;
    OxygenEntries e;
    e.po2Channel = 1;
    e.airPressureUnits = 2;
    e.salinity = true;
    OxygenSettingsToEntries(e, OxygenChannelItems(NumAnalogChannels));
    EXPECT_EQ(e.po2Channel, 1);
    EXPECT_EQ(e.airPressureUnits, 2);
    EXPECT_TRUE(e.salinity);
    EXPECT_EQ(OxygenChannelItems(8), 7);
    EXPECT_EQ(OxygenChannelItems(3), 3);
    EXPECT_EQ(OxygenChannelItems(0), 0);
}

TEST_F(OxygenTransfer, AListWithoutASelectionEndsThePass) {
    OxygenEntries e;
    OxygenSettingsToEntries(e, 7);
    e.po2Units = 1;
    e.waterTempChannel = -1;
    e.waterTempUnits = 1;
    // The unselected water temperature channel ends the pass after pO2 units were written as 1 and
    // before water temperature units, so WaterTempUnits stays 0.
    EXPECT_FALSE(OxygenEntriesToSettings(e));
    EXPECT_EQ(PO2Units, 1);
    EXPECT_EQ(WaterTempUnits, 0);
    e.waterTempChannel = 0;
    // A manual value that cannot be taken also makes the transfer return false.
    e.airPressureManualValue = "1e999";
    EXPECT_FALSE(OxygenEntriesToSettings(e));
}

} // namespace

}  // namespace setup_oxygen_test
