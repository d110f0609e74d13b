// Files written whole or not at all, and only over a regular file: what a
// path leads to decides whether it may be replaced, and a target that turns
// into something else while the text is written is still left alone.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/SafeFile.h"

namespace safe_file_test {

using namespace platform;

namespace {

// Every helper works inside dir_, a temporary folder made fresh for each test, so short names such
// as "plain" or "missing/x" resolve inside it and Entries can list exactly what a test left
// behind.
class SafeFileTest : public ::testing::Test {
public:
    // A fatal failure here stops the test before its body runs, so no test goes on in a folder
    // that was never made.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    // The path in the file system's own byte encoding, for POSIX calls such as symlink, mkfifo and
    // lstat.
    std::string Native(const char* name) const { return QFile::encodeName(Path(name)).toStdString(); }
    // Creates or truncates the file; the QFile closes when it leaves scope, so the bytes are on
    // disk before anything reads them.
    void Write(const char* name, const QByteArray& bytes) const {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // An empty array comes back both for a file that cannot be opened and for an empty one.
    QByteArray Read(const char* name) const {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The link holds the text given as it stands, so a relative target such as "plain" resolves
    // against the link's own folder, and the target need not exist.
    void Link(const char* name, const char* to) const {
        ASSERT_EQ(::symlink(to, Native(name).c_str()), 0) << name;
    }
    // Hidden and system entries are listed too, sorted by name, so a leftover temporary file or
    // fifo shows up in the comparisons.
    QStringList Entries() const {
        return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                                           QDir::Name);
    }

    QTemporaryDir dir_;
};

TEST_F(SafeFileTest, OnlyAPathToARegularFileOrToNothingMayBeReplaced) {
    Write("plain", "x");
    ASSERT_EQ(::mkfifo(Native("fifo").c_str(), 0644), 0);
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
    Link("to-plain", "plain");
    Link("to-to-plain", "to-plain");
    Link("to-nothing", "missing");
    Link("to-fifo", "fifo");
    Link("to-folder", "folder");
    Link("loop-a", "loop-b");
    Link("loop-b", "loop-a");

    struct Case {
        const char* name;
        bool replaceable;
    };
    // Links are followed to their end: to-to-plain counts as plain and to-nothing as missing,
    // while a loop never reaches a file and plain/x uses a regular file as if it were a folder.
    const Case cases[] = {
        {"plain", true},        {"to-plain", true},  {"to-to-plain", true}, {"missing", true},
        {"to-nothing", true},   {"fifo", false},     {"to-fifo", false},    {"folder", false},
        {"to-folder", false},   {"loop-a", false},   {"plain/x", false},
        // Nothing there: the write itself then finds the folder missing.
        {"missing/x", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsReplaceableFile(Path(c.name)), c.replaceable) << c.name;
    EXPECT_FALSE(IsReplaceableFile(QString()));
}

TEST_F(SafeFileTest, WritesWholeThroughLinksAndRefusesTheRest) {
    Write("plain", "old");
    Link("to-plain", "plain");
    ASSERT_EQ(::mkfifo(Native("fifo").c_str(), 0644), 0);

    EXPECT_EQ(WriteSafeFile(Path("new"), "one"), SafeWrite::Written);
    EXPECT_EQ(Read("new"), "one");
    EXPECT_EQ(WriteSafeFile(Path("to-plain"), "two"), SafeWrite::Written);
    EXPECT_EQ(Read("plain"), "two");
    // The write passes through the link to plain; the link itself is still a link to plain, not a
    // regular file put in its place.
    EXPECT_EQ(QFileInfo(Path("to-plain")).symLinkTarget(), Path("plain"));
    EXPECT_EQ(WriteSafeFile(Path("fifo"), "three"), SafeWrite::OpenFailed);
    EXPECT_EQ(WriteSafeFile(Path("missing/x"), "four"), SafeWrite::OpenFailed);
    EXPECT_EQ(WriteSafeFile(QString(), "five"), SafeWrite::OpenFailed);

    struct stat st {};
    ASSERT_EQ(::lstat(Native("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // Neither the writes nor the refusals leave a temporary file behind, and the lstat above,
    // which does not follow links, shows the fifo is still a fifo.
    EXPECT_EQ(Entries(), (QStringList{"fifo", "new", "plain", "to-plain"}));
}

// Something else takes the target's place between the open and the commit:
// the commit refuses, the newcomer stays and the temporary file goes.
TEST_F(SafeFileTest, ACommitRefusesATargetThatTurnedIntoSomethingElse) {
    // make builds the newcomer in the target's place, and type is the kind lstat must then report
    // for it.
    struct Swap {
        const char* what;
        std::function<void(const SafeFileTest&)> make;
        mode_t type;
    };
    const Swap swaps[] = {
        {"fifo", [](const SafeFileTest& t) { ASSERT_EQ(::mkfifo(t.Native("target").c_str(), 0644), 0); }, S_IFIFO},
        {"folder", [](const SafeFileTest& t) { ASSERT_TRUE(QDir(t.dir_.path()).mkdir("target")); }, S_IFDIR},
        {"link to a fifo",
         [](const SafeFileTest& t) {
             ASSERT_EQ(::mkfifo(t.Native("elsewhere").c_str(), 0644), 0);
             t.Link("target", "elsewhere");
         },
         S_IFLNK},
    };
    for (const Swap& s : swaps) {
        SCOPED_TRACE(s.what);
        Write("target", "old");
        {
            // QSaveFile writes into a temporary file and puts it in the target's place only when
            // the write is committed.
            QSaveFile file(Path("target"));
            ASSERT_TRUE(OpenSafeFile(file));
            file.write("new");
            // The removal and the newcomer both come after the open, so the target's kind changes
            // only once the text is already being written.
            ASSERT_TRUE(QFile::remove(Path("target")));
            s.make(*this);
            EXPECT_FALSE(CommitSafeFile(file));
        }
        struct stat st {};
        ASSERT_EQ(::lstat(Native("target").c_str(), &st), 0);
        // lstat reports the entry itself, so in the link case S_IFLNK shows that the link was
        // neither followed nor replaced.
        EXPECT_EQ(st.st_mode & S_IFMT, s.type);
        const QStringList left = Entries();
        // Only the newcomer, plus the fifo behind the link in the last case, may remain: the
        // refused commit leaves no temporary file.
        EXPECT_TRUE(left == QStringList{"target"} || left == (QStringList{"elsewhere", "target"}))
            << left.join(' ').toStdString();
        // Clear the folder for the next swap.
        if (s.type == S_IFDIR) QDir(Path("target")).removeRecursively();
        else QFile::remove(Path("target"));
        QFile::remove(Path("elsewhere"));
    }
}

} // namespace

}  // namespace safe_file_test
