#include "logger/StartUpNotices.h"

#include <memory>

#include <QCoreApplication>
#include <QEventLoopLocker>
#include <QMetaObject>

#include "logger/MessageBoxRules.h"
#include "platform/PortMap.h"
#include "platform/SafeFile.h"
#include "platform/SettingsStore.h"
#include "platform/UserFolders.h"

namespace {

constexpr long kNoticeStyle = msgbox::kOkOnly | msgbox::kExclamation;

} // namespace

FileNotice HomeNotUsedNotice(const platform::UnusedHome& home, const std::string& keptIn) {
    std::string text = "Error: the home folder (HOME)\r\n\r\n" + home.home + "\r\n\r\nis not used: " + home.reason + ".";
    if (!keptIn.empty()) text += "\r\nThe settings are kept in " + keptIn + ".";
    return {"Home Folder Not Used", std::move(text)};
}

FileNotice SettingsNotReadNotice(const platform::SettingsSetAside& aside) {
    std::string text =
        "Error: the settings file\r\n\r\n" + aside.file + "\r\n\r\ncannot be read as settings: " + aside.why + ".\r\n";
    if (aside.keptAs.empty())
        text += "It could not be kept aside (" + aside.failure + "): the settings of this run will not be kept.";
    else
        text += "It is kept as\r\n\r\n" + aside.keptAs + "\r\n\r\nand the settings start from their defaults.";
    return {"Settings Not Read", std::move(text)};
}

FileNotice SettingsNotKeptNotice(const platform::SettingsNotKept& notKept) {
    return {"Settings Not Kept",
            platform::NotWrittenText("Error: the settings of this run will not be kept: this cannot be written.",
                                     notKept.path, notKept.reason)};
}

std::vector<FileNotice> SettleStartUp(std::string_view app) {
    std::vector<FileNotice> notices;
    const std::optional<platform::UnusedHome> home = platform::SettleHomeFolder();
    const std::optional<platform::SettingsSetAside> aside = platform::SetAsideUnreadableSettings(app);
    const std::optional<platform::SettingsNotKept> notKept = platform::SettingsCannotBeKept(app);
    // Where the settings are kept only when they can be: else the last box
    // says what stands in the way.
    if (home) notices.push_back(HomeNotUsedNotice(*home, notKept ? std::string() : platform::SettingsFolder()));
    if (aside) notices.push_back(SettingsNotReadNotice(*aside));
    if (notKept) notices.push_back(SettingsNotKeptNotice(*notKept));
    return notices;
}

FileNotice SettingsNotSavedNotice(std::string_view app, std::string_view reason) {
    return {"Settings Not Saved",
            platform::NotWrittenText("Error: the settings file was not saved; the settings of this run are not kept.",
                                     platform::SettingsFilePath(app), reason)};
}

FileNotice PortListNotSavedNotice(std::string_view path, std::string_view reason) {
    return {"Port List Not Saved",
            platform::NotWrittenText("Error: the list of COM port numbers was not saved; a USB adapter may get "
                                     "another number next time.",
                                     path, reason)};
}

void ShowStartUpNotices(std::string_view app, ShowBox show) {
    for (const FileNotice& n : SettleStartUp(app)) show(n.text, kNoticeStyle, n.title);
    platform::SetPortListWriteFailureHandler([show](const std::string& path, const std::string& reason) {
        const FileNotice n = PortListNotSavedNotice(path, reason);
        show(n.text, kNoticeStyle, n.title);
    });
}

void ShowUnlessSaved(bool saved, std::string_view app, const std::string& reason, ShowBox show) {
    if (saved) return;
    FileNotice n = SettingsNotSavedNotice(app, reason);
    // Once the close has returned: a box shown inside a close that the
    // window system asked for (the window's close button) is not drawn by
    // Qt on X11, and would stand there blank. The lock keeps the program
    // (RunUntilLastWindowClosed) from ending with its last window until the
    // box has been answered.
    auto lock = std::make_shared<QEventLoopLocker>();
    auto say = [show, n = std::move(n), lock] { show(n.text, kNoticeStyle, n.title); };
    if (QCoreApplication* instance = QCoreApplication::instance())
        QMetaObject::invokeMethod(instance, say, Qt::QueuedConnection);
    else
        say();
}
