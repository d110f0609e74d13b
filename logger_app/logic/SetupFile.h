#pragma once
// SetupFile: a logger's settings kept in a setup file (.set), to be loaded
// into the setup editor later for the same or another logger.
//
// The file is Windows-1252 text of lines ended by CR LF. Each line is a
// section header in square brackets or key=value; nothing is quoted. The
// writer produces, in this order:
//
//   Program=TavimoDOMonitor          the program, its version, the PC's date and time
//   Version=2.0.0
//   Date=...
//   Time=...
//   LoggerName=...                   the general settings
//   ...
//   [Analog Channel]                 8 blocks, Channel=0..7
//   [Digital Channel]                2 blocks, Channel=0..1
//   [Alarm]                          2 blocks, Channel=0..1
//   [DO]                             the build's own part (the oxygen build's
//   PO2Channel=...                   section; the flow keys; nothing)
//
// The reader starts from the defaults and applies the lines it knows. A
// header line selects the analog, digital or alarm section by the word after
// "[" ("Analog", "Digital", "Alarm"); any other header selects none. A key
// line needs its first "=" at the third character or later; the key is the
// text before it, matched exactly, the value the text after it without
// surrounding blanks. "Channel" sets the index that the channel keys use;
// a section header does not reset it. Unknown keys, the header keys and the
// channel counts (they come from the connected logger) are skipped.
//
// A read either succeeds and leaves the settings variables holding the
// defaults plus the file's keys, or fails and changes no settings variable.
//
// Qt Core only.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// ---- The build's own part of the file ----

// One key of a build's own part and the settings variable behind it: a byte
// (written as a decimal integer, read as a whole number 0..255), a number
// (written by FormatInvariant, read by ValInvariant) or a text.
struct SetupFileKey {
    const char* name;
    std::variant<uint8_t*, double*, std::string*> variable;
};

// What a build adds after the second alarm block: an optional header line
// (such as "[DO]"; "" for none) and its keys in the order written. The
// reader takes these keys in any section.
struct SetupFileBuildPart {
    std::string header;
    std::vector<SetupFileKey> keys;
};

// ---- Replaceable per build (chosen at link time) ----
SetupFileBuildPart SetupFileBuildKeys();
// ----

// ---- Writing ----

// The first four lines.
struct SetupFileHeader {
    std::string program;  // the executable's name without extension
    int major = 0;        // the program's version
    int minor = 0;
    int revision = 0;
    std::string date;     // the PC's date in the user's short date format
    std::string time;     // the PC's time of day in the user's time format
};
// The header with the PC's current date and time by the current locale.
SetupFileHeader SetupFileHeaderNow(std::string program, int major, int minor, int revision);

enum class SetupFileError {
    None,
    // Writing
    NotEncodable,  // a text has a character without a Windows-1252 code, or a line break
    OpenFailed,    // the file (or its temporary file) could not be created, or is no regular file
    WriteFailed,   // writing or replacing the old file failed
    // Reading
    NotRegular,    // missing, or not a regular file (a folder, a pipe, a device)
    TooLarge,      // larger than any setup file (kMaxSetupFileBytes)
    ReadFailed,    // the file could not be opened or read
    BadValue,      // a value that is not a number or does not fit its type
    BadIndex,      // a channel key whose index lies outside its array
};

struct SetupFileResult {
    SetupFileError error = SetupFileError::None;
    int line = 0;  // BadValue, BadIndex: the line (from 1) that failed
    bool ok() const { return error == SetupFileError::None; }
};

// The file's bytes for the current settings variables: Windows-1252, CR LF.
// NotEncodable when a text cannot be written.
SetupFileResult SetupFileText(const SetupFileHeader& header, std::string& bytes);
// The same with a given build part in place of the build's own.
SetupFileResult SetupFileText(const SetupFileHeader& header, const SetupFileBuildPart& build, std::string& bytes);

// Writes the setup file at path whole or not at all: on failure an existing
// file keeps its old contents, and *reason (when given) says why, in the
// system's words where the system gave them.
SetupFileResult WriteSetupFile(const std::string& path, const SetupFileHeader& header, std::string* reason = nullptr);

// ---- Reading ----

// A setup file is a few kilobytes; anything larger is refused unread.
inline constexpr long long kMaxSetupFileBytes = 1024 * 1024;

// Reads path into the settings variables: SetDefaultSettings, then the
// file's keys. On failure no settings variable changes.
SetupFileResult ReadSetupFile(const std::string& path);

// The same for the file's bytes (Windows-1252). Lines end at CR LF, a lone
// CR or a lone LF.
SetupFileResult ApplySetupFileText(std::string_view bytes);
SetupFileResult ApplySetupFileText(std::string_view bytes, const SetupFileBuildPart& build);

// ---- The setup editor's file commands ----
// The rules that the editor's Save, Load and recent-file items follow; the
// editor shows the dialogs and messages.

// Messages by string-table id: a failed load shows kLoadErrorText with
// kErrorStyle and the title kLoadTitle; a failed save kSaveErrorText with
// the title kSaveTitle; before replacing a file the editor asks
// kOverwriteText with kOverwriteStyle and the title kSaveTitle.
inline constexpr long kSetupLoadTitleId = 139;      // "Load Setup File"
inline constexpr long kSetupSaveTitleId = 140;      // "Save Setup File"
inline constexpr long kSetupFilterTextId = 155;     // "Setup Files"
inline constexpr long kSetupLoadErrorTextId = 182;  // "Error: file was not loaded correctly."
inline constexpr long kSetupSaveErrorTextId = 183;  // "Error: file was not saved correctly."
inline constexpr long kSetupOverwriteTextId = 184;  // "The setup file already exists, ..."
inline constexpr long kSetupErrorStyle = 16;        // OK, error icon
inline constexpr long kSetupOverwriteStyle = 68;    // Yes and No, information icon

// What the Save and Load file dialogs show.
struct SetupFileDialog {
    std::string title;        // GetString(140) or GetString(139)
    std::string initialPath;  // folder and file name, or folder and "*.set"
    std::string filter;       // "Setup Files (*.set)"
    std::string defaultSuffix = "set";  // given to a name typed without one
    bool saving = false;      // Save: the folder must exist; Load: the file must exist
};
// The dialog for saving or loading. When LastFilePath is set, one trailing
// "/" is first removed from LastFilePath itself; the dialog then starts on
// LastFilePath/setupFileName, or LastFilePath/*.set when no name is
// remembered, else on the program's folder/*.set.
SetupFileDialog MakeSetupFileDialog(bool saving, const std::string& setupFileName);

// The path split at its last "/" into folder and name, when that "/" is
// neither the first nor the last character. False (and nothing set) else.
bool SplitSetupFilePath(const std::string& path, std::string& folder, std::string& name);

// After the operator chose path in a dialog, before the file is touched:
// LastFilePath becomes its folder, setupFileName its name, and the path
// goes to the top of the recent files. Nothing changes for a path that
// does not split (SplitSetupFilePath).
void NoteChosenSetupFile(const std::string& path, std::string& setupFileName);

// Moves path to the top of LastFile (newest first): a path already listed
// moves up, a new one pushes the oldest out of the fourth slot.
void AddToRecentFiles(const std::string& path);

// The caption of a recent-file item: the text after the last "/" when that
// "/" is neither the first nor the last character, else the whole path.
std::string FileNameOfPath(const std::string& path);

// A recent-file item: true, with LastFilePath and setupFileName set from
// LastFile[index], when that slot names an existing file whose path splits;
// the editor then runs Load, whose dialog starts on that file. False (and
// nothing changed) for an empty slot, a missing file or an index outside 0..3.
bool PrepareRecentSetupFile(int index, std::string& setupFileName);
