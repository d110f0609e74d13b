#pragma once
// The help launcher: the programs' help files lie beside the program and open
// in the desktop's viewer for their kind of file. Links Qt Gui only.
#include <functional>
#include <string>

namespace platform {

// The full path of a file called name in the program's folder, else in the
// user's data folder (UserDataFolder), or "" when no regular file of that
// name is in either.
std::string HelpFileBesideProgram(const std::string& name);
// The same for another folder alone ("" is the program's folder and the
// user's data folder).
std::string HelpFileIn(const std::string& folder, const std::string& name);

// Opens a help file in the desktop's viewer. False when path is empty, is
// no regular file, cannot be read by this program, or no viewer took it;
// nothing is shown to the user (a file the viewer cannot read is not handed
// to it).
bool OpenHelpFile(const std::string& path);

// Tests put a viewer of their own in place of the desktop's (an empty
// function returns to the desktop's).
void SetHelpViewer(std::function<bool(const std::string&)> viewer);

} // namespace platform
