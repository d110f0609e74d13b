// The logger application's own file dialogs (the modem command file, the
// logger image file, the history export) open in the user's home folder at
// first, never in the program's folder (after installing, a folder the user
// may not even write in), then in the folder of the last file of their
// kind.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>

#include "logger/Main.h"
#include "logger/windows/frmConnect.h"
#include "logger_app/ImageFileLoader.h"
#include "logger_app/frmHistory.h"
#include "platform/Deadline.h"
#include "platform/UserFolders.h"

namespace file_dialog_folders_test {

namespace {

// Opens a dialog with open(); once the file dialog shows, notes its folder
// and types answer (a whole path) as its file name. A dialog that does not
// take it is closed after a while, so that the test fails instead of
// waiting for ever.
std::string FolderOfDialog(const std::function<void()>& open, const QString& answer) {
    std::string folder = "(no file dialog)";
    QPointer<QFileDialog> seen;
    const platform::Deadline deadline(std::chrono::seconds(20));
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        if (d != seen) {
            seen = d;
            folder = d->directory().absolutePath().toStdString();
        }
        if (deadline.Expired()) {
            folder = "(the file dialog did not take " + answer.toStdString() + ")";
            d->reject();
            return;
        }
        // Typed as a user types it: selectFile leaves a file name box that
        // has the focus alone and selects in the list only a file the dialog
        // has already read from its folder.
        if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(answer);
        else d->selectFile(answer);
        static_cast<QDialog*>(d)->accept();
    });
    poll.start(5);
    open();
    return folder;
}

} // namespace

TEST(FileDialogFoldersTest, HomeFirstThenTheLastFolderOfTheirKind) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* what;
        const char* file;
        bool save; // a new file: the save dialog would ask before it replaced one
        std::function<void()> open;
    };
    frmConnect connect;
    frmHistory viewer;
    const Case cases[] = {
        {"modem command file", "modem.txt", false, [&] { connect.cmdBrowse()->click(); }},
        {"logger image file", "logger.bin", false, [] { ChooseLoggerImageFile(nullptr); }},
        {"history export", "pond.csv", true, [&] { viewer.ChooseExportFile(); }},
    };
    platform::ForgetDialogFolders();
    const std::string home = QDir::homePath().toStdString();
    ASSERT_NE(home, AppFolder());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString kept = dir.filePath(QString::fromLatin1(c.what));
        ASSERT_TRUE(QDir().mkpath(kept));
        QFile file(kept + QLatin1Char('/') + QLatin1String(c.file));
        if (!c.save) {
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.close();
        }
        EXPECT_EQ(FolderOfDialog(c.open, file.fileName()), home);
        EXPECT_EQ(FolderOfDialog(c.open, file.fileName()), kept.toStdString());
    }
    platform::ForgetDialogFolders();
}

}  // namespace file_dialog_folders_test
