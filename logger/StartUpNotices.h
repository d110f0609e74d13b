#pragma once
// What the programs say about their own files outside any command: once at
// start-up, where the settings are kept and what stands in their way; at
// close, settings that were not saved; on the way, a port list that was not
// written. Fixed English, lines joined by CR LF, each shown with an OK
// button and the exclamation icon through the window's message box.
#include <string>
#include <string_view>
#include <vector>

#include "platform/SettingsStore.h"
#include "platform/UserFolders.h"

// One box: its title and text.
struct FileNotice {
    std::string title;
    std::string text;
};

// The boxes one by one: a HOME not used (keptIn: where the settings are
// kept, "" when they cannot be), a settings file kept aside, and what
// keeps the settings from being saved.
FileNotice HomeNotUsedNotice(const platform::UnusedHome& home, const std::string& keptIn);
FileNotice SettingsNotReadNotice(const platform::SettingsSetAside& aside);
FileNotice SettingsNotKeptNotice(const platform::SettingsNotKept& notKept);

// The settling of the start-up, in this order: HOME made the folder that
// the programs use (a HOME set but not used is named, with where the
// settings are kept when they can be), a settings file of app that cannot
// be read as settings kept aside and named, and a settings folder or file
// that cannot be written named. The boxes to show, in that order.
std::vector<FileNotice> SettleStartUp(std::string_view app);

// The box for the settings of app not saved at close, for the reason.
FileNotice SettingsNotSavedNotice(std::string_view app, std::string_view reason);

// The box for the port list file not written, for the reason.
FileNotice PortListNotSavedNotice(std::string_view path, std::string_view reason);

// How a window shows a box: prompt, style, title (LocalMsgBox's form).
using ShowBox = long (*)(const std::string& prompt, long style, const std::string& title);

// Settles the start-up (SettleStartUp) and shows each box; from then on, a
// port list that cannot be written is shown too, once a run for each file.
// Called by each main window as it loads its settings.
void ShowStartUpNotices(std::string_view app, ShowBox show);

// Shows the settings-not-saved box when saved is false, once the event
// queue runs again (after the close that saved them has returned).
void ShowUnlessSaved(bool saved, std::string_view app, const std::string& reason, ShowBox show);
