#pragma once
// One opening of the setup editor without its widgets: the two reference
// images (as last saved to or loaded from a setup file, and as the logger
// holds them), the change comparison, the two leave questions, Program and
// Initialise. The window gives it what only the window can do (its entries,
// message boxes, the pointer, its Back button) as hooks.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace setup {

class SetupSession {
public:
    struct Hooks {
        // The entries into the settings variables; false when an entry
        // could not be converted (the pass stops there).
        std::function<bool()> controlsToSettings;
        // The settings variables into the entries.
        std::function<void()> settingsToControls;
        // A message box; returns the button pressed (msgbox::kYes, ...).
        std::function<long(const std::string& prompt, long style, const std::string& title)> ask;
        // Asks for a file and saves the entries; true when a file was
        // written. Empty when the editor has no setup files.
        std::function<bool()> saveSetupFile;
        // The build's checks before programming (the oxygen tab's); false
        // when the operator cancelled. Empty when the build has none.
        std::function<bool()> checkBeforeProgram;
        // Writes the settings variables into the logger and restarts its
        // sampling; empty: ProgramSettings, then RestartSampling.
        std::function<bool()> programLogger;
        // The hourglass pointer on or off.
        std::function<void(bool)> hourglass;
        // The Back button enabled or disabled; focusBack gives it the focus.
        std::function<void(bool)> backEnabled;
        std::function<void()> focusBack;
    };

    explicit SetupSession(Hooks hooks);

    // At load: both reference images from the settings variables as the
    // opener left them.
    void Load();

    const std::vector<uint8_t>& SavedImage() const { return saved_; }
    const std::vector<uint8_t>& ProgrammedImage() const { return programmed_; }
    // After a setup file was saved or loaded: the saved image from the
    // settings variables.
    void RenewSavedImage();

    // The entries written into the settings variables and encoded; true
    // when that image differs from the reference.
    bool EntriesChanged(const std::vector<uint8_t>& reference);

    // The leave question about the setup file; true: the window stays.
    bool CheckSavedToFile();
    // The leave question about the logger (with programming on Yes); true:
    // the window stays.
    bool CheckProgrammed();
    // A close request: refused while the link is busy, or when either
    // question keeps the window. False: the window may close (the caller
    // then sets gBusy for the opener).
    bool CloseRefused();

    enum class ProgramOutcome {
        NotRun,     // busy, sampling continuously or not connected: nothing happened
        Declined,   // the confirmation or the build's checks said no
        Programmed, // written, verified, sampling restarted
        Failed,     // a message told the operator
    };
    // Program Settings.
    ProgramOutcome Program();

    // Initialize to Default Values: after the confirmation, the defaults
    // into the settings variables and the entries; true when that happened.
    bool Initialize();

private:
    std::vector<uint8_t> Encoded() const;
    long Ask(long promptId, long style, long titleId);
    bool ProgramLogger();
    void Pointer(bool busy);
    void Back(bool enabled);

    Hooks hooks_;
    std::vector<uint8_t> saved_;
    std::vector<uint8_t> programmed_;
};

} // namespace setup
