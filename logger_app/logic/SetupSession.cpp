/*
 * Keeps two encoded images of the settings variables: one matching the setup file and one matching
 * the logger. It compares a fresh encoding of the window's entries against either image to decide
 * whether leaving needs a question. Load fills both images, RenewSavedImage refreshes the file
 * image, and a successful Program refreshes the logger image. Every window-side action goes
 * through an optional hook, and an empty hook is skipped. The shared flag gBusy guards the link:
 * Program and the Yes branch of CheckProgrammed set it around the exchange and clear it again
 * before each return.
 */
#include "logger_app/logic/SetupSession.h"

#include <exception>

#include "logger/Comm.h"
#include "logger/Connect.h"
#include "logger/Localize.h"
#include "logger/MessageBoxRules.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "logger_app/logic/MainState.h"
#include "logger_app/logic/SetupRules.h"

namespace setup {
namespace {

// Message box styles of the editor.
constexpr long kYesNoCancelInfo = 67;
constexpr long kYesNoInfo = 68;
constexpr long kYesNoQuestion = 36;
constexpr long kOkCritical = 16;

// String ids.
constexpr long kTitleDataChanged = 138;
constexpr long kTitleProgram = 79;
constexpr long kTitleInitialize = 190;
constexpr long kAskSaveFile = 160;
constexpr long kAskProgramOnLeave = 161;
constexpr long kLeaveProgramFailed = 162;
constexpr long kAskInitialize = 163;
constexpr long kAskProgram = 164;
constexpr long kProgramFailed = 180;
constexpr long kProgramError = 181;

// The link takes an exchange only when connected, not already busy and not sampling continuously.
bool LinkFree() { return !gBusy && !gSampleContinuously && gConnected; }

} // namespace

SetupSession::SetupSession(Hooks hooks) : hooks_(std::move(hooks)) {}

std::vector<uint8_t> SetupSession::Encoded() const {
    std::vector<uint8_t> image;
    // A field that cannot be encoded is left as zeros, every other field is
    // written: a change after it still counts.
    EncodeSettings(image);
    return image;
}

void SetupSession::Load() {
    // Both images start equal, so right after loading neither leave question is asked until an
    // entry is edited.
    saved_ = Encoded();
    programmed_ = saved_;
}

void SetupSession::RenewSavedImage() { saved_ = Encoded(); }

long SetupSession::Ask(long promptId, long style, long titleId) {
    if (!hooks_.ask) return msgbox::kResultNone;
    return hooks_.ask(GetString(promptId), style, GetString(titleId));
}

void SetupSession::Pointer(bool busy) {
    if (hooks_.hourglass) hooks_.hourglass(busy);
}

void SetupSession::Back(bool enabled) {
    if (hooks_.backEnabled) hooks_.backEnabled(enabled);
}

bool SetupSession::ProgramLogger() {
    if (hooks_.programLogger) return hooks_.programLogger();
    // Sampling restarts only on settings that were written and verified.
    return ProgramSettings() && RestartSampling();
}

bool SetupSession::EntriesChanged(const std::vector<uint8_t>& reference) {
    // The entries go into the settings variables first, so Encoded sees what is on screen. The
    // hook's result is ignored here: after a field that fails to convert, the comparison uses
    // whatever the stopped pass left behind.
    if (hooks_.controlsToSettings) hooks_.controlsToSettings();
    return !ImagesEqual(Encoded(), reference);
}

bool SetupSession::CheckSavedToFile() {
    bool stay = false;
    try {
        if (!EntriesChanged(saved_)) return false;
        const long answer = Ask(kAskSaveFile, kYesNoCancelInfo, kTitleDataChanged);
        if (answer == msgbox::kNo) return false;
        if (answer != msgbox::kYes) return true; // Cancel, or the box closed
        stay = true;
        // Without a save hook, or when no file was written, stay remains true, so the window does
        // not close with unsaved edits.
        if (hooks_.saveSetupFile && hooks_.saveSetupFile()) stay = false;
    } catch (const std::exception&) {
        // With gErrorTrapping set, the exception is swallowed and the current stay value is
        // returned: false before Yes was chosen, true after.
        if (!gErrorTrapping) throw;
    }
    return stay;
}

bool SetupSession::CheckProgrammed() {
    bool stay = false;
    try {
        if (!EntriesChanged(programmed_)) return false;
        const long answer = Ask(kAskProgramOnLeave, kYesNoCancelInfo, kTitleDataChanged);
        if (answer == msgbox::kNo) return false; // the opener reads the logger again: the edits go
        if (answer != msgbox::kYes) return true;
        stay = true;
        // The build's checks cancelling keeps the window open without programming.
        if (hooks_.checkBeforeProgram && !hooks_.checkBeforeProgram()) return true;
        bool programmed = false;
        // When the link is not free, programmed stays false, so the failure message below is shown
        // and the window stays.
        if (LinkFree()) {
            // gBusy is set before the exchanges so that a close request arriving while they wait
            // is refused by CloseRefused.
            gBusy = true;
            Pointer(true);
            programmed = ProgramLogger();
            Pointer(false);
            gBusy = false;
        }
        if (programmed) return false;
        Ask(kLeaveProgramFailed, kOkCritical, kTitleProgram);
    } catch (const std::exception&) {
        if (!gErrorTrapping) throw;
        // The exception may come from inside the programming block, so the pointer and gBusy are
        // put back here.
        Pointer(false);
        gBusy = false;
    }
    return stay;
}

bool SetupSession::CloseRefused() {
    // While an exchange runs, no question is asked at all.
    if (gBusy) return true;
    // The file question comes first. The logger question is asked only when the file question lets
    // the window go, e.g. No to saving, then Yes to programming.
    if (CheckSavedToFile()) return true;
    return CheckProgrammed();
}

SetupSession::ProgramOutcome SetupSession::Program() {
    // NotRun leaves gBusy and the Back button as they were.
    if (!LinkFree()) return ProgramOutcome::NotRun;
    gBusy = true;
    // end() re-enables Back and clears gBusy on every failing or declined path. Success does the
    // same steps by hand, with focusBack added.
    Back(false);
    auto end = [this] {
        Back(true);
        gBusy = false;
    };
    try {
        if (Ask(kAskProgram, kYesNoInfo, kTitleProgram) != msgbox::kYes ||
            (hooks_.checkBeforeProgram && !hooks_.checkBeforeProgram())) {
            end();
            return ProgramOutcome::Declined;
        }
        Pointer(true);
        // Conversion runs only after the confirmation, so the pointer is already on when a failure
        // is reported.
        if (hooks_.controlsToSettings && !hooks_.controlsToSettings()) {
            // An entry that cannot become a setting: nothing is written.
            Pointer(false);
            Ask(kProgramError, kOkCritical, kTitleProgram);
            end();
            return ProgramOutcome::Failed;
        }
        // The image of what is written, taken before the exchanges: the
        // event queue runs while they wait.
        std::vector<uint8_t> written = Encoded();
        if (ProgramLogger()) {
            programmed_ = std::move(written);
            Pointer(false);
            Back(true);
            if (hooks_.focusBack) hooks_.focusBack();
            gBusy = false;
            return ProgramOutcome::Programmed;
        }
        Pointer(false);
        Ask(kProgramFailed, kOkCritical, kTitleProgram);
        end();
        return ProgramOutcome::Failed;
    } catch (const std::exception&) {
        if (!gErrorTrapping) throw;
        Pointer(false);
        Ask(kProgramError, kOkCritical, kTitleProgram);
        end();
        return ProgramOutcome::Failed;
    }
}

bool SetupSession::Initialize() {
    // Anything but Yes leaves the settings variables and the entries untouched.
    if (Ask(kAskInitialize, kYesNoQuestion, kTitleInitialize) != msgbox::kYes) return false;
    SetDefaultSettings();
    // Without this hook, the defaults reach only the settings variables, and the entries keep
    // their old text.
    if (hooks_.settingsToControls) hooks_.settingsToControls();
    return true;
}

} // namespace setup
