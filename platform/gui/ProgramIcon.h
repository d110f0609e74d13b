#pragma once
// Each program's picture: the icon of its menu entry and of every one of its
// windows. The pictures are drawn here, so the installed icon files and the
// window icons cannot differ. Links Qt Gui only.
#include <QIcon>
#include <QImage>

namespace platform {

enum class Program { DOMonitor, LoggerII, FlowMonitor, Access };

inline constexpr Program kPrograms[] = {Program::DOMonitor, Program::LoggerII, Program::FlowMonitor,
                                        Program::Access};
// The sizes installed for the desktop's menus and drawn for window frames.
inline constexpr int kProgramIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// The name of the program's executable, menu entry and icon files.
const char* ProgramFileName(Program program);

// The picture at size x size pixels on a transparent ground.
QImage DrawProgramIcon(Program program, int size);

// The picture at every size of kProgramIconSizes.
QIcon ProgramIcon(Program program);

// Makes the picture the icon of every window of the running program, those
// opened later included; called once at start-up, after the application
// object is made.
void SetProgramIcon(Program program);

} // namespace platform
