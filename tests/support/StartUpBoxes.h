#pragma once
// The boxes every main window shows at start-up and close about where its
// settings are kept (logger/StartUpNotices.h), as the user reads them: one
// expectation for the tests of all the main windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "logger/MessageBoxRules.h"
#include "logger/windows/CMessage.h"
#include "logger/windows/ProgramRun.h"
#include "logger_app/frmSplash.h"

namespace testsupport {

// The boxes of the given title among those asked.
inline std::vector<AskedMessage> BoxesTitled(const std::vector<AskedMessage>& asked, const std::string& title) {
    std::vector<AskedMessage> found;
    for (const AskedMessage& m : asked)
        if (m.title == title) found.push_back(m);
    return found;
}

// Exactly one box of the title, an OK box with the exclamation icon; its text.
inline std::string OneNotice(const std::vector<AskedMessage>& asked, const std::string& title) {
    const std::vector<AskedMessage> found = BoxesTitled(asked, title);
    EXPECT_EQ(found.size(), 1u) << title;
    if (found.empty()) return {};
    EXPECT_EQ(found[0].style, msgbox::kOkOnly | msgbox::kExclamation) << title;
    return found[0].prompt;
}

// A HOME that is the file homeFile, with the settings kept in folder.
inline void ExpectHomeNotUsedBox(const std::vector<AskedMessage>& asked, const std::string& homeFile,
                                 const std::string& folder) {
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0].title, "Home Folder Not Used");
    EXPECT_EQ(OneNotice(asked, "Home Folder Not Used"),
              "Error: the home folder (HOME)\r\n\r\n" + homeFile +
                  "\r\n\r\nis not used: it is a file.\r\nThe settings are kept in " + folder + ".");
}

// A settings folder that cannot be made: blocker, a file, stands where a
// folder on its way should be.
inline void ExpectSettingsNotKeptBox(const std::vector<AskedMessage>& asked, const std::string& blocker) {
    EXPECT_EQ(OneNotice(asked, "Settings Not Kept"),
              "Error: the settings of this run will not be kept: this cannot be written.\r\n\r\n" +
                  blocker + "\r\n\r\nReason: Not a directory.");
}

// A settings file that was not settings (it held junk without a section),
// kept aside as file.bad.
inline void ExpectSettingsNotReadBox(const std::vector<AskedMessage>& asked, const std::string& file) {
    EXPECT_EQ(OneNotice(asked, "Settings Not Read"),
              "Error: the settings file\r\n\r\n" + file +
                  "\r\n\r\ncannot be read as settings: it is not in the form of a settings file.\r\nIt is kept as"
                  "\r\n\r\n" +
                  file + ".bad\r\n\r\nand the settings start from their defaults.");
}

// The settings file not saved at close: a folder stands in its place.
inline void ExpectSettingsNotSavedBox(const std::vector<AskedMessage>& asked, const std::string& file) {
    EXPECT_EQ(OneNotice(asked, "Settings Not Saved"),
              "Error: the settings file was not saved; the settings of this run are not kept.\r\n\r\n" + file +
                  "\r\n\r\nReason: Is a directory.");
}

// For MessageBoxScript::OnAsk: while the first box that finds the splash
// window up is open, the window system closes the splash. The close comes
// through the box's own event loop, as a click on the splash's close box
// would, and the splash (which deletes itself on close) is gone before the
// box is answered; closed tells that it was.
inline std::function<void(const AskedMessage&)> CloseTheSplashUnderTheBox(bool& closed) {
    return [&closed](const AskedMessage&) {
        if (closed) return;
        QPointer<QWidget> splash;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<frmSplash*>(w) && w->isVisible()) splash = w;
        if (!splash) return;
        QEventLoop box;
        QTimer::singleShot(0, splash, [splash] { splash->close(); });
        QTimer gone;
        QObject::connect(&gone, &QTimer::timeout, &box, [&box, &splash] {
            if (!splash) box.quit();
        });
        gone.start(1);
        QTimer::singleShot(std::chrono::seconds(10), &box, &QEventLoop::quit);
        box.exec();
        closed = !splash;
    };
}

// Counts the requests to end the program that reach the application.
class QuitRequests : public QObject {
public:
    QuitRequests() { QCoreApplication::instance()->installEventFilter(this); }
    int Count() const { return count_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == QCoreApplication::instance() && e->type() == QEvent::Quit) ++count_;
        return false;
    }

private:
    int count_ = 0;
};

// The main window closed from the event queue, as by its close box, and the
// program run on as its main runs it (RunUntilLastWindowClosed) until it
// ends. Each box asked of script meanwhile stands on the screen as a window
// of its own for a moment, with its own event loop, before it is answered:
// the program asked to end before that (a box it takes away unanswered, or
// that comes when it is on its way out) fails the test. The run's exit
// status; -1 when it had not ended within limit.
inline int CloseAndRunToTheEnd(QWidget& window, MessageBoxScript& script, std::chrono::milliseconds limit) {
    QuitRequests quits;
    script.OnAsk([&quits](const AskedMessage& m) {
        QWidget box;
        box.setWindowTitle(QString::fromStdString(m.title));
        box.show();
        QEventLoop loop;
        bool ran = false;
        QTimer::singleShot(std::chrono::milliseconds(100), &loop, [&] {
            ran = true;
            loop.quit();
        });
        loop.exec();
        EXPECT_TRUE(ran && box.isVisible() && quits.Count() == 0)
            << "the program was asked to end before the box \"" << m.title << "\" was answered";
        box.close();
    });
    QTimer::singleShot(0, &window, [&window] { window.close(); });
    bool late = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&late] {
        late = true;
        QCoreApplication::exit(-1);
    });
    watchdog.start(limit);
    const int status = RunUntilLastWindowClosed();
    script.OnAsk({});
    return late ? -1 : status;
}

} // namespace testsupport
