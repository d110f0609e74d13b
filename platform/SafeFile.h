#pragma once
// Files written whole or not at all. The new text goes to a temporary file
// beside the target and takes the target's place when it is complete; a
// failure on the way leaves the old file as it was and nothing beside it.
//
// Only a regular file is ever replaced. A target that exists and is
// something else (a FIFO, a socket, a device, a folder), itself or at the end
// of its links, is refused before anything is written: renaming a file over
// it would destroy it, and a device node replaced by a plain file is a
// broken machine. A link to a regular file is written through, the link
// kept.
#include <QString>
#include <string>
#include <string_view>

class QSaveFile;

namespace platform {

// True when a new file may take path's place: nothing is there (a link that
// leads nowhere included), or a regular file is, itself or at the end of its
// links.
bool IsReplaceableFile(const QString& path);

// Each call below that fails puts the reason in *reason (when given): the
// system's words ("No space left on device"), or why the target is refused.
// A writer that writes to the QSaveFile itself takes the reason for a
// failed write from WriteErrorText.

// Opens file (named after its target) for writing once the target has passed
// IsReplaceableFile. False, with nothing created, when the target is refused
// or the temporary file cannot be made.
bool OpenSafeFile(QSaveFile& file, std::string* reason = nullptr);

// Puts the written text in the target's place once all of it is on the
// disk: a write that failed before, a write-out that fails now (a full disk,
// a quota, an I/O error) or a sync that fails leaves the target as it was.
// The target is checked again first, as something else may have taken its
// place meanwhile. False, with the target untouched and the temporary file
// gone, when it is refused or the text cannot be put in place.
bool CommitSafeFile(QSaveFile& file, std::string* reason = nullptr);

enum class SafeWrite {
    Written,
    OpenFailed,  // the target is refused, or the temporary file cannot be made
    WriteFailed, // the text could not be written whole or put in place
};
// bytes as the whole new content of path, through the two calls above.
SafeWrite WriteSafeFile(const QString& path, std::string_view bytes, std::string* reason = nullptr);

// The same, after making the folder that is to hold path (and the folders
// above it) where it is missing; OpenFailed with the reason when it cannot
// be made.
SafeWrite WriteSafeFileMakingFolder(const std::string& path, std::string_view bytes, std::string* reason = nullptr);

// Puts why in *reason (when given) and returns false: the failure of a call
// that reports its reason so.
bool FailWith(std::string* reason, std::string why);

// The system's words for the failure of the last write to file.
std::string WriteErrorText(const QSaveFile& file, int err);

// What the user is told of a file not written: lead (the program's own
// words), the file, and the reason. Lines joined by CR LF.
std::string NotWrittenText(std::string_view lead, std::string_view path, std::string_view reason);

} // namespace platform
