// The general build's part of the setup file: none. Its files end with the
// second alarm block, and it reads the oxygen build's "[DO]" lines as keys
// it does not know.
#include "builds/general/General.h"
#include "logger_app/logic/SetupFile.h"

namespace general {

SetupFileBuildPart SetupFileBuildKeys() { return {}; }

} // namespace general
