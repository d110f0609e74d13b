// The setup editor's change tracking without the window: the two reference
// images, the leave questions, Program and Initialise, with the message
// boxes, the file dialog and the logger replaced by fakes.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "logger/Comm.h"
#include "logger/Connect.h"
#include "logger/Localize.h"
#include "logger/MessageBoxRules.h"
#include "logger/config.h"
#include "logger_app/logic/MainState.h"
#include "logger_app/logic/SetupSession.h"

namespace setup_session_test {

using setup::SetupSession;

namespace {

// One asked message box.
struct Asked {
    std::string prompt;
    long style;
    std::string title;
    bool operator==(const Asked&) const = default;
};

// The box of a prompt id, a style and a title id (texts of the language).
Asked Box(long prompt, long style, long title) { return {GetString(prompt), style, GetString(title)}; }

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        Language = 9;
        NumAnalogChannels = 3;
        NumDigitalChannels = 1;
        SetDefaultSettings();
        LoggerName = "Logger";
        screenName = LoggerName;
        gConnected = true;
        gBusy = true; // as the opener leaves it
        gSampleContinuously = false;
        gErrorTrapping = true;
    }
    void TearDown() override {
        gConnected = false;
        gBusy = false;
    }

    // The window's part: the entries on the "screen" are the logger name.
    SetupSession Session() {
        SetupSession::Hooks h;
        h.controlsToSettings = [this] {
            ++conversions;
            LoggerName = screenName;
            return convertible;
        };
        h.settingsToControls = [this] { screenName = LoggerName; };
        h.ask = [this](const std::string& prompt, long style, const std::string& title) {
            asked.push_back({prompt, style, title});
            if (answers.empty()) return msgbox::kResultNone;
            const long a = answers.front();
            answers.pop_front();
            return a;
        };
        h.saveSetupFile = [this] {
            ++saves;
            return saveWrites;
        };
        h.checkBeforeProgram = [this] {
            ++checks;
            return checksPass;
        };
        h.programLogger = [this] {
            busyWhileProgramming = gBusy;
            backWhileProgramming = backEnabled;
            ++programs;
            if (duringProgram) duringProgram();
            if (programThrows) throw std::runtime_error("lost");
            return programWorks;
        };
        h.hourglass = [this](bool on) { hourglass = on; };
        h.backEnabled = [this](bool on) { backEnabled = on; };
        h.focusBack = [this] { ++backFocused; };
        SetupSession s(std::move(h));
        s.Load();
        gBusy = false; // the load's last step
        return s;
    }

    std::string screenName;
    bool convertible = true;
    std::vector<Asked> asked;
    std::deque<long> answers;
    int conversions = 0;
    int saves = 0;
    bool saveWrites = false;
    int checks = 0;
    bool checksPass = true;
    int programs = 0;
    bool programWorks = true;
    bool programThrows = false;
    std::function<void()> duringProgram;
    bool busyWhileProgramming = false;
    bool backWhileProgramming = true;
    bool hourglass = false;
    bool backEnabled = true;
    int backFocused = 0;
};

// The boxes, in the fixture's language.
Asked AskSave() { return Box(160, 67, 138); }
Asked AskProgramOnLeave() { return Box(161, 67, 138); }
Asked LeaveFailed() { return Box(162, 16, 79); }
Asked AskProgram() { return Box(164, 68, 79); }
Asked ProgramFailed() { return Box(180, 16, 79); }
Asked ProgramError() { return Box(181, 16, 79); }
Asked AskInitialize() { return Box(163, 36, 190); }

TEST_F(SessionTest, LeavingWithoutChangesAsksNothing) {
    SetupSession s = Session();
    EXPECT_FALSE(s.CloseRefused());
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(s.SavedImage(), s.ProgrammedImage());
}

TEST_F(SessionTest, LeaveQuestions) {
    using A = std::vector<Asked>;
    struct L {
        const char* what;
        std::deque<long> answers;
        bool saveWrites;
        bool connected;
        bool programWorks;
        bool checksPass;
        bool refused;
        A asked;
        int saves;
        int programs;
    };
    const long Y = msgbox::kYes, N = msgbox::kNo, C = msgbox::kCancel;
    const L cases[] = {
        {"No, No", {N, N}, false, true, true, true, false, {AskSave(), AskProgramOnLeave()}, 0, 0},
        {"Cancel about the file", {C}, false, true, true, true, true, {AskSave()}, 0, 0},
        {"box closed about the file", {}, false, true, true, true, true, {AskSave()}, 0, 0},
        {"No, then Cancel", {N, C}, false, true, true, true, true, {AskSave(), AskProgramOnLeave()}, 0, 0},
        {"Yes, the save dialog cancelled", {Y}, false, true, true, true, true, {AskSave()}, 1, 0},
        {"Yes, saved, No", {Y, N}, true, true, true, true, false, {AskSave(), AskProgramOnLeave()}, 1, 0},
        {"No, Yes: programmed", {N, Y}, false, true, true, true, false, {AskSave(), AskProgramOnLeave()}, 0, 1},
        {"No, Yes: programming failed", {N, Y}, false, true, false, true, true,
         {AskSave(), AskProgramOnLeave(), LeaveFailed()}, 0, 1},
        {"No, Yes, not connected", {N, Y}, false, false, true, true, true,
         {AskSave(), AskProgramOnLeave(), LeaveFailed()}, 0, 0},
        {"No, Yes, the oxygen checks cancelled", {N, Y}, false, true, true, false, true,
         {AskSave(), AskProgramOnLeave()}, 0, 0},
    };
    for (const L& c : cases) {
        SCOPED_TRACE(c.what);
        asked.clear();
        answers = c.answers;
        saveWrites = c.saveWrites;
        gConnected = c.connected;
        programWorks = c.programWorks;
        checksPass = c.checksPass;
        saves = programs = 0;
        LoggerName = screenName = "Logger";
        SetupSession s = Session();
        screenName = "Changed";
        EXPECT_EQ(s.CloseRefused(), c.refused);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(saves, c.saves);
        EXPECT_EQ(programs, c.programs);
        EXPECT_FALSE(gBusy);
        EXPECT_FALSE(hourglass);
        if (c.programs > 0) {
            EXPECT_TRUE(busyWhileProgramming);
        }
    }
}

TEST_F(SessionTest, ACloseWhileTheLinkIsBusyIsRefusedSilently) {
    SetupSession s = Session();
    screenName = "Changed";
    gBusy = true;
    EXPECT_TRUE(s.CloseRefused());
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(conversions, 0);
}

TEST_F(SessionTest, ProgramNeedsAFreeLink) {
    struct P {
        const char* what;
        bool connected, busy, sampling;
    };
    const P cases[] = {{"not connected", false, false, false},
                       {"busy", true, true, false},
                       {"sampling continuously", true, false, true}};
    for (const P& c : cases) {
        SCOPED_TRACE(c.what);
        SetupSession s = Session();
        gConnected = c.connected;
        gBusy = c.busy;
        gSampleContinuously = c.sampling;
        EXPECT_EQ(s.Program(), SetupSession::ProgramOutcome::NotRun);
        EXPECT_TRUE(asked.empty());
        EXPECT_EQ(programs, 0);
        EXPECT_EQ(gBusy, c.busy);
        gSampleContinuously = false;
    }
}

TEST_F(SessionTest, ProgramAsksFirst) {
    SetupSession s = Session();
    answers = {msgbox::kNo};
    EXPECT_EQ(s.Program(), SetupSession::ProgramOutcome::Declined);
    EXPECT_EQ(asked, (std::vector<Asked>{AskProgram()}));
    EXPECT_EQ(programs, 0);
    EXPECT_TRUE(backEnabled);
    EXPECT_FALSE(gBusy);

    answers = {msgbox::kYes};
    checksPass = false;
    EXPECT_EQ(s.Program(), SetupSession::ProgramOutcome::Declined);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(programs, 0);
    EXPECT_EQ(conversions, 0); // the entries are not even written
    EXPECT_TRUE(backEnabled);
    EXPECT_FALSE(gBusy);
}

TEST_F(SessionTest, AProgrammedLoggerIsNoLongerAskedAbout) {
    SetupSession s = Session();
    screenName = "Changed";
    answers = {msgbox::kYes};
    EXPECT_EQ(s.Program(), SetupSession::ProgramOutcome::Programmed);
    EXPECT_TRUE(busyWhileProgramming);
    EXPECT_FALSE(backWhileProgramming);
    EXPECT_TRUE(backEnabled);
    EXPECT_EQ(backFocused, 1);
    EXPECT_FALSE(gBusy);
    EXPECT_FALSE(hourglass);
    EXPECT_EQ(LoggerName, "Changed");
    EXPECT_NE(s.SavedImage(), s.ProgrammedImage());
    // Programming does not save a file: leaving asks about the file only.
    asked.clear();
    answers = {msgbox::kNo};
    EXPECT_FALSE(s.CloseRefused());
    EXPECT_EQ(asked, (std::vector<Asked>{AskSave()}));
}

TEST_F(SessionTest, WhatChangesWhileTheLoggerIsWrittenStaysAChange) {
    // The event queue runs during the exchanges: a setup file loaded then
    // is not what the logger holds.
    SetupSession s = Session();
    screenName = "Programmed";
    answers = {msgbox::kYes};
    duringProgram = [this] { LoggerName = screenName = "Loaded meanwhile"; };
    EXPECT_EQ(s.Program(), SetupSession::ProgramOutcome::Programmed);
    EXPECT_TRUE(s.EntriesChanged(s.ProgrammedImage()));
    screenName = "Programmed";
    EXPECT_FALSE(s.EntriesChanged(s.ProgrammedImage()));
}

TEST_F(SessionTest, AFailedProgramKeepsTheLoggerImage) {
    SetupSession s = Session();
    const auto programmed = s.ProgrammedImage();
    screenName = "Changed";
    answers = {msgbox::kYes};
    programWorks = false;
    EXPECT_EQ(s.Program(), SetupSession::ProgramOutcome::Failed);
    EXPECT_EQ(asked, (std::vector<Asked>{AskProgram(), ProgramFailed()}));
    EXPECT_EQ(s.ProgrammedImage(), programmed);
    EXPECT_TRUE(backEnabled);
    EXPECT_FALSE(gBusy);
    asked.clear();
    answers = {msgbox::kNo, msgbox::kNo};
    EXPECT_FALSE(s.CloseRefused());
    EXPECT_EQ(asked, (std::vector<Asked>{AskSave(), AskProgramOnLeave()}));
}

TEST_F(SessionTest, EntriesThatCannotBecomeSettingsAreNotProgrammed) {
    SetupSession s = Session();
    convertible = false;
    answers = {msgbox::kYes};
    EXPECT_EQ(s.Program(), SetupSession::ProgramOutcome::Failed);
    EXPECT_EQ(programs, 0);
    EXPECT_EQ(asked, (std::vector<Asked>{AskProgram(), ProgramError()}));
    EXPECT_FALSE(gBusy);
    EXPECT_FALSE(hourglass);
}

TEST_F(SessionTest, AnUnexpectedErrorDuringProgram) {
    SetupSession s = Session();
    answers = {msgbox::kYes};
    programThrows = true;
    EXPECT_EQ(s.Program(), SetupSession::ProgramOutcome::Failed);
    EXPECT_EQ(asked, (std::vector<Asked>{AskProgram(), ProgramError()}));
    EXPECT_TRUE(backEnabled);
    EXPECT_FALSE(gBusy);
    EXPECT_FALSE(hourglass);
}

TEST_F(SessionTest, AFileThatDiffersFromTheLoggerIsAskedAboutOnce) {
    SetupSession s = Session();
    // A setup file loaded: the settings and the entries are the file's.
    LoggerName = "From file";
    screenName = LoggerName;
    s.RenewSavedImage();
    answers = {msgbox::kNo};
    EXPECT_FALSE(s.CloseRefused());
    EXPECT_EQ(asked, (std::vector<Asked>{AskProgramOnLeave()}));
}

TEST_F(SessionTest, Initialise) {
    SetupSession s = Session();
    answers = {msgbox::kNo};
    EXPECT_FALSE(s.Initialize());
    EXPECT_EQ(screenName, "Logger");
    answers = {msgbox::kYes};
    EXPECT_TRUE(s.Initialize());
    EXPECT_EQ(asked, (std::vector<Asked>{AskInitialize(), AskInitialize()}));
    EXPECT_EQ(screenName, "Tavimo Logger");
    // Nothing saved or programmed: both questions.
    asked.clear();
    answers = {msgbox::kNo, msgbox::kNo};
    EXPECT_FALSE(s.CloseRefused());
    EXPECT_EQ(asked, (std::vector<Asked>{AskSave(), AskProgramOnLeave()}));
}

TEST_F(SessionTest, InitialiseToWhatTheReferencesHoldChangesNothing) {
    SetDefaultSettings();
    screenName = LoggerName;
    SetupSession s = Session();
    answers = {msgbox::kYes};
    EXPECT_TRUE(s.Initialize());
    asked.clear();
    EXPECT_FALSE(s.CloseRefused());
    EXPECT_TRUE(asked.empty());
}

} // namespace

}  // namespace setup_session_test
