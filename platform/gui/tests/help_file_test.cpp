// The help files: beside the program, else in the user's data folder, where
// a user can put them when the program's folder is not the user's.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <sys/stat.h>
#include <vector>
#include <string>

#include "platform/Help.h"
#include "tests/support/AnotherUser.h"
#include "tests/support/EnvGuard.h"

namespace help_file_test {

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

// Only a file the viewer can read is handed to it; anything else opens
// nothing and says nothing, as when there is no help file.
TEST(HelpFileTest, OnlyAReadableFileIsHandedToTheViewer) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.path().toStdString();
    ASSERT_TRUE(Make(dir.filePath(QStringLiteral("help.chm"))));
    QDir().mkpath(dir.filePath(QStringLiteral("folder.chm")));
    ASSERT_EQ(::mkfifo((root + "/pipe.chm").c_str(), 0600), 0);
    std::vector<std::string> handed;
    platform::SetHelpViewer([&](const std::string& path) {
        handed.push_back(path);
        return true;
    });
    struct Case {
        std::string path;
        bool opens;
    } cases[] = {
        {root + "/help.chm", true},
        {"", false},
        {root + "/gone.chm", false},
        {root + "/folder.chm", false},
        {root + "/pipe.chm", false}, // never opened: no hang
        {"/dev/null", false},
    };
    for (const Case& c : cases) {
        handed.clear();
        EXPECT_EQ(platform::OpenHelpFile(c.path), c.opens) << c.path;
        EXPECT_EQ(handed, c.opens ? std::vector<std::string>{c.path} : std::vector<std::string>{}) << c.path;
    }

    // A help file that is there but not ours to read (root reads every
    // file: the question is put as someone else).
    ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
    ASSERT_TRUE(Make(dir.filePath(QStringLiteral("secret.chm"))));
    ASSERT_TRUE(Make(dir.filePath(QStringLiteral("open.chm"))));
    ASSERT_EQ(::chmod((root + "/secret.chm").c_str(), 0600), 0);
    ASSERT_EQ(::chmod((root + "/open.chm").c_str(), 0644), 0);
    const auto seen = testsupport::AsAnotherUser([&] {
        handed.clear();
        std::string answer = platform::OpenHelpFile(root + "/secret.chm") ? "opened" : "refused";
        answer += platform::OpenHelpFile(root + "/open.chm") ? " opened" : " refused";
        for (const auto& p : handed) answer += " " + p;
        return answer;
    });
    if (seen) {
        EXPECT_EQ(*seen, "refused opened " + root + "/open.chm");
    }
    platform::SetHelpViewer({});
}

}  // namespace help_file_test
