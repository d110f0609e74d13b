// The help files: beside the program, else in the user's data folder, where
// a user can put them when the program's folder is not the user's.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>

#include "platform/Help.h"
#include "tests/support/EnvGuard.h"

namespace {

bool Make(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly);
}

} // namespace

TEST(HelpFileTest, BesideTheProgramElseInTheUserDataFolder) {
    QTemporaryDir share;
    ASSERT_TRUE(share.isValid());
    testsupport::EnvGuard data("XDG_DATA_HOME", share.path().toStdString());
    const QString own = share.path() + QStringLiteral("/tavimo/");
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    ASSERT_TRUE(Make(own + QStringLiteral("help-test-own.chm")));
    ASSERT_TRUE(Make(own + QStringLiteral("help-test-both.chm")));
    ASSERT_TRUE(Make(beside + QStringLiteral("help-test-both.chm")));
    QDir().mkpath(own + QStringLiteral("help-test-folder.chm")); // a folder is no help file
    struct Case {
        const char* name;
        QString found;
    } cases[] = {
        {"help-test-own.chm", own + QStringLiteral("help-test-own.chm")},
        {"help-test-both.chm", beside + QStringLiteral("help-test-both.chm")}, // the program's own first
        {"help-test-none.chm", QString()},
        {"help-test-folder.chm", QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::HelpFileBesideProgram(c.name), c.found.toStdString()) << c.name;
    // A folder named by the caller is looked at alone.
    EXPECT_EQ(platform::HelpFileIn(beside.toStdString(), "help-test-own.chm"), "");
    QFile::remove(beside + QStringLiteral("help-test-both.chm"));
}
