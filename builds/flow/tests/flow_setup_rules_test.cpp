// The flow build's setup editor without widgets: the enable rule of the
// flow tab, the transfer between the flow settings and the tab's entries,
// the rules of the level units, the roughness and the number fields, the
// choice of a flow table file, and the leave checks and Program on the
// 458-byte image of the flow build.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "builds/flow/FlowBuild.h"
#include "builds/flow/FlowSetupRules.h"
#include "builds/flow/FlowState.h"
#include "logger/Comm.h"
#include "logger/Connect.h"
#include "logger/MessageBoxRules.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "logger_app/logic/MainState.h"
#include "logger_app/logic/SetupRules.h"
#include "logger_app/logic/SetupSession.h"
#include "platform/LocaleInfo.h"

namespace flow_setup_rules_test {

namespace {

using namespace flow;

// Fixture for the rules that parse or format numbers: only the decimal point is set to '.', the
// other locale facts keep their default values, and TearDown removes the injected locale.
class LocaleWithPoint : public ::testing::Test {
protected:
    void SetUp() override {
        platform::LocaleFacts f;
        f.decimalPoint = '.';
        platform::InjectLocale(f);
    }
    void TearDown() override { platform::InjectLocale(std::nullopt); }
};

// Builds a device with only its tag and its display name set; settings find devices by tag, and
// the entry lists show names.
FlowDevice Device(const std::string& tag, const std::string& name) {
    FlowDevice d;
    d.Tag = tag;
    d.Name = name;
    return d;
}

// ---------------------------------------------------------------- enable rule

TEST(FlowSetupRules, EachModeEnablesItsControls) {
    // Flume, weir and table modes each switch on their own one of the first three flags. Every
    // mode other than no flow switches on the fourth, and only Manning switches on the fifth.
    // Codes outside the known modes, above or below, enable nothing, like no flow.
    struct Case {
        int mode;
        FlowControlsEnabled on;
    };
    const Case cases[] = {
        {kNoFlow, {false, false, false, false, false}},
        {kManning, {false, false, false, true, true}},
        {kFlume, {true, false, false, true, false}},
        {kWeir, {false, true, false, true, false}},
        {kTable, {false, false, true, true, false}},
        {7, {false, false, false, false, false}},
        {-1, {false, false, false, false, false}},
    };
    // The mode is streamed into the failure message, so a failing row can be identified.
    for (const Case& c : cases) EXPECT_EQ(ControlsEnabledFor(c.mode), c.on) << "mode " << c.mode;
}

// ---------------------------------------------------------------- lists

TEST(FlowSetupRules, ListsHoldTheirCodesInOrder) {
    // The lists are indexed by the stored codes, so kMgd and kMps pick their entries directly, and
    // reordering a list would break the link between a setting and the text it shows.
    EXPECT_EQ(FlowUnitsList().size(), 5u);
    EXPECT_EQ(FlowUnitsList()[kMgd], "mgd - million's of gallons per day");
    EXPECT_EQ(VelocityUnitsList()[kMps], "mps - meters-per-sec");
    EXPECT_EQ(LengthUnitsList(), (std::vector<std::string>{"feet", "inches", "meters", "cm"}));
    EXPECT_EQ(SlopeUnitsList(), (std::vector<std::string>{"decimal (rise/run)", "percent"}));
    EXPECT_EQ(RoughnessPresets().size(), 9u);
    EXPECT_EQ(LevelUnitsList(), (std::vector<std::string>{"Feet", "Inches", "Meters", "cm"}));
    EXPECT_EQ(AnalogUnitsList().size(), 16u);
    EXPECT_EQ(PulseUnitsList().size(), 7u);
    EXPECT_EQ(BaudRateList().front(), "Auto Baud Rate");
    EXPECT_EQ(BaudRateList().back(), "Fixed 115200");
    // Entry k is device k - 1; an empty list offers "- None -" alone.
    EXPECT_EQ(DeviceEntries({}), (std::vector<std::string>{"- None -"}));
    // Entries follow the device list in order, and they show names, not tags.
    EXPECT_EQ(DeviceEntries({Device("PF1", "Parshall 1 ft"), Device("HS", "H flume")}),
              (std::vector<std::string>{"- None -", "Parshall 1 ft", "H flume"}));
}

// ---------------------------------------------------------------- transfer

TEST(FlowSetupRules, SettingsIntoEntriesAndBack) {
    // The tag PF1 appears twice in the flume list, to show which of two matching devices is
    // chosen.
    const FlowDeviceList flumes{Device("PF1", "Parshall 1 ft"), Device("HS", "H flume"), Device("PF1", "Parshall again")};
    const FlowDeviceList weirs{Device("V90", "V-notch 90")};
    // Each case changes the stored settings and checks the entries they show as. It then checks
    // what those entries turn into when written back over a copy of the stored settings.
    struct Case {
        const char* name;
        std::function<void(FlowSettings&)> stored;
        std::function<void(const FlowEntries&)> shown;
        std::function<void(const FlowSettings&)> back; // what ControlsToSettings gives again
    };
    // With PF1 on devices 1 and 3, the flume entry shown is 3, the later one; entry 0 stands for
    // no device.
    const Case cases[] = {
        {"defaults show as stored and come back unchanged", [](FlowSettings&) {},
         [](const FlowEntries& e) {
             EXPECT_EQ(e.mode, kManning);
             EXPECT_EQ(e.roughness, "0.014");
             EXPECT_EQ(e.offsetUnits, kInches);
             EXPECT_EQ(e.slopeUnits, 1);
             EXPECT_EQ(e.flume, 0);
         },
         [](const FlowSettings& s) { EXPECT_EQ(s, FlowDefaults()); }},
        {"a mode that is none shows no flow and comes back as 0", [](FlowSettings& s) { s.FlowMode = 7; },
         [](const FlowEntries& e) { EXPECT_EQ(e.mode, kNoFlow); },
         [](const FlowSettings& s) { EXPECT_EQ(s.FlowMode, kNoFlow); }},
        {"the last device with the tag is selected", [](FlowSettings& s) { s.FlumeTag = "PF1"; },
         [](const FlowEntries& e) { EXPECT_EQ(e.flume, 3); },
         [](const FlowSettings& s) { EXPECT_EQ(s.FlumeTag, "PF1"); }},
        {"a tag no device has shows none and comes back empty",
         [](FlowSettings& s) {
             s.FlumeTag = "XX";
             s.WeirTag = "v90"; // compared exactly
         },
         [](const FlowEntries& e) {
             EXPECT_EQ(e.flume, 0);
             EXPECT_EQ(e.weir, 0);
         },
         [](const FlowSettings& s) {
             EXPECT_EQ(s.FlumeTag, "");
             EXPECT_EQ(s.WeirTag, "");
         }},
        {"a code its list does not offer keeps the list and the setting",
         [](FlowSettings& s) {
             // Codes past each list's length show as -1, with nothing selected. Writing back
             // leaves the stored code as it was rather than clearing it.
             s.FlowUnits = 9;
             s.VelUnits = 4;
             s.LevelOffsetType = 200;
         },
         [](const FlowEntries& e) {
             EXPECT_EQ(e.flowUnits, -1);
             EXPECT_EQ(e.velUnits, -1);
             EXPECT_EQ(e.offsetUnits, -1);
         },
         [](const FlowSettings& s) {
             EXPECT_EQ(s.FlowUnits, 9);
             EXPECT_EQ(s.VelUnits, 4);
             EXPECT_EQ(s.LevelOffsetType, 200);
         }},
        {"numbers and texts as they stand",
         [](FlowSettings& s) {
             s.FlowMode = kTable;
             s.TablePath = "tables\\creek.tbl";
             // Values are shown with at most six significant digits, so 1234.57 comes back equal,
             // and 1e-5 is shown in exponent form and still reads back exactly.
             s.FlowTop = 1234.57;
             s.LevelOffset = -0.25;
             s.ManningsS = 0.002;
             s.VelTop = 1e-5;
         },
         [](const FlowEntries& e) {
             EXPECT_EQ(e.mode, kTable);
             EXPECT_EQ(e.tablePath, "tables\\creek.tbl");
             EXPECT_EQ(e.flowTop, "1234.57");
             EXPECT_EQ(e.offset, "-0.25");
             EXPECT_EQ(e.slope, "0.002");
             EXPECT_EQ(e.velTop, "1E-05");
         },
         [](const FlowSettings& s) {
             EXPECT_EQ(s.TablePath, "tables\\creek.tbl");
             EXPECT_EQ(s.FlowTop, 1234.57);
             EXPECT_EQ(s.LevelOffset, -0.25);
             EXPECT_EQ(s.VelTop, 1e-5);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowSettings stored = FlowDefaults();
        c.stored(stored);
        FlowEntries e;
        // The same device lists must be passed both ways, because a tag is turned into an entry
        // index and back through them.
        FlowSettingsToEntries(stored, flumes, weirs, e);
        c.shown(e);
        // Writing back over a copy of the stored values lets fields the entries cannot express,
        // such as an unlisted code, keep what was stored.
        FlowSettings back = stored;
        FlowEntriesToSettings(e, flumes, weirs, back);
        c.back(back);
    }
}

// Writing back reads the leading number of each text field and ignores what follows it. A text
// without a leading number gives 0, and a device index past its list leaves the tag unchanged.
TEST(FlowSetupRules, EntriesReadTheirLeadingNumbers) {
    const FlowDeviceList weirs{Device("V90", "V-notch 90")};
    FlowEntries e;
    FlowSettingsToEntries(FlowDefaults(), {}, weirs, e);
    e.roughness = "0.013 - Finished concrete";
    e.flowTop = "2,5";      // the flow tab takes a decimal comma
    e.diameter = "18 in";   // the leading number
    e.slope = "steep";      // no number: 0
    // Entry 1 is the first weir, so its tag, V90, is stored.
    e.weir = 1;
    e.flume = 4;            // beyond the list: the tag stays
    FlowSettings s = FlowDefaults();
    s.FlumeTag = "KEEP";
    FlowEntriesToSettings(e, {}, weirs, s);
    // EXPECT_DOUBLE_EQ allows a few units of rounding, so parsed texts are compared within that
    // margin, not bit for bit.
    EXPECT_DOUBLE_EQ(s.ManningsN, 0.013);
    EXPECT_DOUBLE_EQ(s.FlowTop, 2.5);
    EXPECT_DOUBLE_EQ(s.ManningsD, 18);
    EXPECT_DOUBLE_EQ(s.ManningsS, 0);
    EXPECT_EQ(s.WeirTag, "V90");
    EXPECT_EQ(s.FlumeTag, "KEEP");
}

// ---------------------------------------------------------------- field rules

TEST(FlowSetupRules, LevelUnits) {
    // Matching ignores case and surrounding blanks and accepts only the four names. An accepted
    // entry is rewritten in the list's spelling with its index. A refused one keeps its shortened
    // text, gets index -1 and brings a critical message.
    struct Case {
        const char* typed;
        bool accepted;
        int index;
        const char* text;
    };
    const Case cases[] = {
        {"Feet", true, 0, "Feet"},     {"FEET ", true, 0, "Feet"},      {" inches", true, 1, "Inches"},
        {"METERS", true, 2, "Meters"}, {"Cm", true, 3, "cm"},           {"ft", false, -1, "ft"},
        {"feet per second", false, -1, "feet per "}, // trimmed, then cut to 9 characters, also when refused
        {"  Millimeters  ", false, -1, "Millimete"}, {"", false, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const FlowRuleResult r = LevelUnitsRule(c.typed);
        EXPECT_EQ(r.accepted, c.accepted);
        EXPECT_EQ(r.index, c.index);
        // rewrite is set in every case, so the field always shows r.text afterwards.
        EXPECT_TRUE(r.rewrite);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.message.has_value(), !c.accepted);
        if (r.message) {
            EXPECT_EQ(*r.message, (SetupMessage{"The first analog channel must be feet, inches, meters or cm.",
                                                msgbox::kCritical, "Bad Unit"}));
        }
    }
    // The warning puts the current unit name in parentheses and uses CRLF line breaks; it is
    // informational, unlike the critical refusal above.
    EXPECT_EQ(LevelUnitsWarning("ft"),
              (SetupMessage{"Warning: For the flow monitor calculations to be done correctly the channel 1\r\n"
                            "unit's name must be one of Feet, Inches, Meters or cm (centimeters).\r\n\r\n"
                            "The current unit's name (ft) is not supported.\r\n\r\n"
                            "Use the Analog Channels Panel to set the units for channel 1 to one of the legal values.",
                            msgbox::kInformation, "Bad Units"}));
}

// The typed text's leading number is taken, and it must end at a blank or at the end of the text,
// so "0.01x" is refused silently. Positive values are accepted and shown with at most six
// significant digits, with magnitudes capped at 999999. Zero and negative values are rewritten the
// same way but refused with a message.
TEST_F(LocaleWithPoint, RoughnessNumber) {
    struct Case {
        const char* typed;
        bool accepted;
        bool rewrite;
        const char* text;
        bool message;
    };
    const Case cases[] = {
        {"0.013 - Finished concrete", true, true, "0.013", false},
        {"  0.024 ", true, true, "0.024", false},
        {"0.0123456789", true, true, "0.0123457", false}, // as the logger holds it
        {"2e7", true, true, "999999", false},
        {"0", false, true, "0", true},                     // rewritten, and the focus stays
        {"-0.5 rough", false, true, "-0.5", true},
        {"-3000000", false, true, "-999999", true},
        {"rough 0.013", false, false, "", false},          // no number first: silent
        {"", false, false, "", false},
        {"0.01x", false, false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const FlowRuleResult r = RoughnessRule(c.typed);
        EXPECT_EQ(r.accepted, c.accepted);
        EXPECT_EQ(r.rewrite, c.rewrite);
        // The text is checked only when rewrite is set, because a silent refusal leaves the field
        // as typed.
        if (c.rewrite) {
            EXPECT_EQ(r.text, c.text);
        }
        ASSERT_EQ(r.message.has_value(), c.message);
        if (r.message) {
            EXPECT_EQ(*r.message,
                      (SetupMessage{"The roughness value must be greater than zero!", msgbox::kCritical, "Illegal Value"}));
        }
    }
}

// The flow tab's number fields take the shared engineering-value rule.
TEST_F(LocaleWithPoint, NumberFieldsShowWhatTheLoggerHolds) {
    // Accepted texts are trimmed, rounded to six significant digits and capped at ±999999. A text
    // that is not one plain number, such as "1.5.2", is refused, and messageId stays 0 in every
    // case.
    struct Case {
        const char* typed;
        const char* shown; // nullptr: refused, without a message
    };
    const Case cases[] = {
        {"1234.5678", "1234.57"}, {"2e7", "999999"},  {"-3000000", "-999999"}, {"0.5", "0.5"},
        {" 12 ", "12"},           {"abc", nullptr},   {"", nullptr},           {"1.5.2", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const setup::RuleResult r = setup::EngineeringValueRule(c.typed);
        EXPECT_EQ(r.accepted, c.shown != nullptr);
        EXPECT_EQ(r.messageId, 0);
        if (c.shown) {
            EXPECT_EQ(r.text, c.shown);
        }
    }
}

// ---------------------------------------------------------------- table file

TEST(FlowSetupRules, TablePathInsideTheProgramFolderStaysRelative) {
    // A path under the program folder is stored relative to it, with the folder and its slash
    // removed. The folder is matched whole and with exact case. The 128-character limit applies to
    // the stored form: 128 relative characters pass and 129 fail, and an absolute path counts its
    // leading slash. Characters the stored form cannot hold are refused under a different title.
    const std::string app = "/opt/tavimo";
    const std::string long128 = app + "/" + std::string(128, 'a');
    struct Case {
        std::string chosen;
        bool accepted;
        std::string path;
        const char* title; // of the refusal
    };
    const Case cases[] = {
        {"/opt/tavimo/creek.tbl", true, "creek.tbl", nullptr},
        {"/opt/tavimo/tables/creek.tbl", true, "tables/creek.tbl", nullptr},
        {"/opt/tavimo2/creek.tbl", true, "/opt/tavimo2/creek.tbl", nullptr}, // a sibling folder
        {"/opt/Tavimo/creek.tbl", true, "/opt/Tavimo/creek.tbl", nullptr},   // compared exactly
        {"/data/creek.tbl", true, "/data/creek.tbl", nullptr},
        // The user's data folder (the tests' one), where a bare name is
        // looked for next.
        {"/nonexistent/tavimo-tests/tavimo/tables/creek.tbl", true, "tables/creek.tbl", nullptr},
        {app + "/" + std::string(128, 'a'), true, std::string(128, 'a'), nullptr},
        {app + "/" + std::string(129, 'a'), false, "", "File Path Too Long"},
        {"/" + std::string(127, 'b'), true, "/" + std::string(127, 'b'), nullptr},
        {"/" + std::string(128, 'b'), false, "", "File Path Too Long"},
        {"/data/\xC3\xA9t\xC3\xA9.tbl", true, "/data/\xC3\xA9t\xC3\xA9.tbl", nullptr}, // é is stored as one byte
        {"/data/\xE2\x82\xAC.tbl", true, "/data/\xE2\x82\xAC.tbl", nullptr},           // so is the euro sign
        {"/data/\xE6\xB0\xB4.tbl", false, "", "File Path Not Allowed"},                // no Windows-1252 code
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        const TablePathChoice r = ChooseTablePath(c.chosen, app);
        EXPECT_EQ(r.accepted, c.accepted);
        EXPECT_EQ(r.path, c.path);
        // Every refusal here carries a title and is in critical style.
        ASSERT_EQ(r.refusal.has_value(), c.title != nullptr);
        if (r.refusal) {
            EXPECT_EQ(r.refusal->title, c.title);
            EXPECT_EQ(r.refusal->style, msgbox::kCritical);
        }
    }
    // long128 is the accepted 128-character case again, checked for having no refusal at all.
    EXPECT_EQ(ChooseTablePath(long128, app).refusal, std::nullopt);
    EXPECT_EQ(ChooseTablePath(app + "/" + std::string(129, 'a'), app).refusal->text,
              "Error: the file path is longer than 128 characters which is the limit.");
}

// Zero points means the file is not a flow table, and counts from 1 to 1000 are reported as they
// are. A count above 1000 is a critical error under the same title as a bad file.
TEST(FlowSetupRules, TableLoadedMessageByPoints) {
    const SetupMessage bad{"Error: selected file does not appear to be a valid flow table file.", msgbox::kCritical,
                           "Bad Flow Table File"};
    EXPECT_EQ(TableLoadedMessage(0), bad);
    EXPECT_EQ(TableLoadedMessage(1),
              (SetupMessage{"The selected table file has 1 entries.", msgbox::kInformation, "Flow Table File"}));
    EXPECT_EQ(TableLoadedMessage(1000).text, "The selected table file has 1000 entries.");
    EXPECT_EQ(TableLoadedMessage(1001),
              (SetupMessage{"Error: selected file has more than 1000 entries,\r\nthe table will be truncated to 1001 entries.",
                            msgbox::kCritical, "Bad Flow Table File"}));
}

// ---------------------------------------------------------------- leave checks

// The leave checks and Program of the shared editor session, on the flow
// build's image: an edit of any flow setting is a change. No logger is
// attached, so programming fails.
class FlowLeaveChecks : public ::testing::Test {
protected:
    // The link starts neither busy nor sampling and not connected.
    void SetUp() override {
        NumAnalogChannels = 3;
        NumDigitalChannels = 1;
        ::SetDefaultSettings(); // the flow build's, through its binding
        gBusy = false;
        gSampleContinuously = false;
        gConnected = false;
        gErrorTrapping = true;
    }
    // Disconnects after each test, because some cases set gConnected.
    void TearDown() override { gConnected = false; }

    // Builds a session whose controlsToSettings hook runs the case's edit and whose ask hook logs
    // each question. Its save hook returns the given result, and programming goes through the real
    // ProgramSettings and RestartSampling.
    setup::SetupSession Session(std::function<void()> edit, std::vector<long> answers, std::vector<std::string>& asked,
                                bool saves = false) {
        setup::SetupSession::Hooks h;
        h.controlsToSettings = [edit] {
            edit();
            return true;
        };
        // asked is captured by reference, so it must outlive the session. The answers are moved
        // into the lambda and used front first, and kResultNone is returned once they run out.
        h.ask = [answers = std::move(answers), &asked](const std::string& prompt, long, const std::string& title) mutable {
            // Only the text before the first CR is recorded, so a multi-line prompt is compared by
            // its first line.
            asked.push_back(title + ": " + prompt.substr(0, prompt.find('\r')));
            if (answers.empty()) return msgbox::kResultNone;
            const long a = answers.front();
            answers.erase(answers.begin());
            return a;
        };
        h.saveSetupFile = [saves] { return saves; };
        // The && skips RestartSampling when programming fails.
        h.programLogger = [] { return ::ProgramSettings() && RestartSampling(); };
        return setup::SetupSession(std::move(h));
    }
};

// CloseRefused runs the edit and compares the result with the image Load recorded. On a difference
// it asks about the file first and then about the logger. Cancel at either question, a save that
// fails, or a failed Program keeps the editor open.
TEST_F(FlowLeaveChecks, FlowEditsAreChangesOfTheImage) {
    const std::string saveQ = "Data Has Changed: The settings information has changed without being saved to a file.";
    const std::string programQ =
        "Data Has Changed: The settings information has changed without being programmed to the logger.";
    const std::string failed = "Program Settings: Error: programming not completed successfully.";
    using msgbox::kCancel;
    using msgbox::kNo;
    using msgbox::kYes;
    struct Case {
        const char* name;
        std::function<void()> edit;
        std::vector<long> answers;
        bool saves;
        bool stays;
        std::vector<std::string> asked;
    };
    // FlowTop 100.0000001 encodes to the same bytes as 100, so no question is asked.
    const std::vector<Case> cases{
        {"no edit asks nothing", [] {}, {}, false, false, {}},
        {"an edit of the flow mode, not saved, not programmed", [] { FlowMode = kWeir; }, {kNo, kNo}, false, false,
         {saveQ, programQ}},
        {"the weir tag, cancelled at the file question", [] { WeirTag = "V90"; }, {kCancel}, false, true, {saveQ}},
        {"the roughness, saved, then cancelled at the logger question", [] { ManningsN = 0.013; }, {kYes, kCancel},
         true, true, {saveQ, programQ}},
        {"the table path, the save cancelled", [] { TablePath = "a.tbl"; }, {kYes}, false, true, {saveQ}},
        {"the velocity top, Yes to program without a logger", [] { VelTop = 12; }, {kNo, kYes, msgbox::kOk}, false,
         true, {saveQ, programQ, failed}},
        {"a difference the image cannot hold is none", [] { FlowTop = 100.0000001; }, {}, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::SetDefaultSettings();
        std::vector<std::string> asked;
        setup::SetupSession s = Session(c.edit, c.answers, asked, c.saves);
        s.Load();
        ASSERT_EQ(s.SavedImage().size(), 458u);
        EXPECT_EQ(s.CloseRefused(), c.stays);
        EXPECT_EQ(asked, c.asked);
        // Whatever the path, a failed Program included, gBusy is left false afterwards.
        EXPECT_FALSE(gBusy);
    }
}

// An erased logger's settings hold alarm times of 165:165:165, which the
// image cannot hold: every change is a change all the same, those after
// the alarm times in the image too (decimal places, raw values, limits,
// the flow block). Left untouched, nothing is asked.
TEST_F(FlowLeaveChecks, AnErasedLoggersEditsAfterTheAlarmTimesAreChanges) {
    const std::string saveQ = "Data Has Changed: The settings information has changed without being saved to a file.";
    const std::string programQ =
        "Data Has Changed: The settings information has changed without being programmed to the logger.";
    struct Case {
        const char* name;
        std::function<void()> edit;
        std::vector<std::string> asked;
    };
    const std::vector<Case> cases{
        {"no edit", [] {}, {}},
        {"the name, before the alarm times", [] { LoggerName = "Creek"; }, {saveQ, programQ}},
        {"decimal places", [] { DecPlaces[1] = 3; }, {saveQ, programQ}},
        {"a raw value", [] { RawScaleUpper[0] = 40000; }, {saveQ, programQ}},
        {"a lower limit", [] { LowerLimit[2] = -5; }, {saveQ, programQ}},
        {"a display top", [] { DisplayTop[0] = 12; }, {saveQ, programQ}},
        {"a pulse unit", [] { PulseUnit[0] = 0.5; }, {saveQ, programQ}},
        {"the flow mode", [] { FlowMode = kFlume; }, {saveQ, programQ}},
        {"the table path", [] { TablePath = "creek.tbl"; }, {saveQ, programQ}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::SetDefaultSettings();
        // Decoding a 458-byte image of 0xFF gives alarm hours of 165.
        ASSERT_TRUE(::DecodeSettings(std::vector<uint8_t>(458, 0xFF)));
        ASSERT_EQ(AlarmHour[0], 165);
        std::vector<uint8_t> image;
        // Encoding fails on these settings, yet each edit below is still found, so finding a
        // change does not depend on a successful encode.
        ASSERT_FALSE(::EncodeSettings(image));
        std::vector<std::string> asked;
        // Two No answers take each changed case through both questions and let the editor close.
        setup::SetupSession s = Session(c.edit, {msgbox::kNo, msgbox::kNo}, asked);
        s.Load();
        EXPECT_FALSE(s.CloseRefused());
        EXPECT_EQ(asked, c.asked);
    }
}

// Each row makes the link unavailable in one way: busy, sampling or not connected. Program then
// returns NotRun without asking anything.
TEST_F(FlowLeaveChecks, ProgramDoesNothingWhileTheLinkIsNotFree) {
    struct Case {
        bool busy, sampling, connected;
    };
    for (const Case& c : {Case{true, false, true}, Case{false, true, true}, Case{false, false, false}}) {
        gBusy = c.busy;
        gSampleContinuously = c.sampling;
        gConnected = c.connected;
        std::vector<std::string> asked;
        setup::SetupSession s = Session([] { FlowMode = kFlume; }, {msgbox::kYes}, asked);
        s.Load();
        EXPECT_EQ(s.Program(), setup::SetupSession::ProgramOutcome::NotRun);
        EXPECT_TRUE(asked.empty());
        // gBusy is compared with what the row set, so Program neither sets nor clears it when it
        // does not run.
        EXPECT_EQ(gBusy, c.busy);
    }
}

} // namespace

}  // namespace flow_setup_rules_test
