// The user's folders: where the file dialogs open (never the program's
// folder) and where the data files are looked for (the program's folder,
// then the user's data folder).
#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>

#include "platform/SettingsStore.h"
#include "platform/UserFolders.h"
#include "tests/support/EnvGuard.h"

namespace user_folders_test {

namespace {

using platform::FileKind;
namespace fs = std::filesystem;

using EnvScope = testsupport::EnvGuard;

std::string Make(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "x";
    return path;
}

class UserFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path().toStdString();
        home_ = root_ + "/home";
        fs::create_directories(home_);
        platform::ForgetDialogFolders();
    }
    void TearDown() override { platform::ForgetDialogFolders(); }
    QTemporaryDir dir_;
    std::string root_, home_;
};

} // namespace

TEST_F(UserFoldersTest, DialogsOpenInTheLastFolderOfTheirKindElseAtHome) {
    EnvScope home("HOME", home_);
    fs::create_directories(root_ + "/exports");
    fs::create_directories(root_ + "/books");
    EXPECT_EQ(platform::HomeFolder(), home_);
    // Nothing chosen yet: home; a file the settings name lends its folder
    // while that folder exists.
    EXPECT_EQ(platform::DialogFolder(FileKind::HistoryExport), home_);
    EXPECT_EQ(platform::DialogFolder(FileKind::AddressBook, root_ + "/books/Demo.tvb"), root_ + "/books");
    EXPECT_EQ(platform::DialogFolder(FileKind::AddressBook, root_ + "/gone/Demo.tvb"), home_);
    EXPECT_EQ(platform::DialogFolder(FileKind::ModemCommands, "modem.txt"), home_);
    // A chosen file moves its kind's folder, and only its kind's.
    platform::RememberDialogFile(FileKind::HistoryExport, root_ + "/exports/pond.csv");
    EXPECT_EQ(platform::DialogFolder(FileKind::HistoryExport), root_ + "/exports");
    EXPECT_EQ(platform::DialogFolder(FileKind::LoggerImage), home_);
    EXPECT_EQ(platform::DialogFolder(FileKind::FlowTable), home_);
    platform::RememberDialogFile(FileKind::AddressBook, root_ + "/exports/other.tvb");
    EXPECT_EQ(platform::DialogFolder(FileKind::AddressBook, root_ + "/books/Demo.tvb"), root_ + "/exports");
    platform::RememberDialogFile(FileKind::HistoryExport, "");
    EXPECT_EQ(platform::DialogFolder(FileKind::HistoryExport), root_ + "/exports");
    // A remembered folder that has gone is no place to open in.
    fs::remove_all(root_ + "/exports");
    EXPECT_EQ(platform::DialogFolder(FileKind::HistoryExport), home_);
}

// The kinds of file have no count among them that a caller could pass as
// a kind.
template <class Kind>
concept HasACountOfKinds = requires { Kind::Count; };
static_assert(!HasACountOfKinds<FileKind>);

TEST_F(UserFoldersTest, EveryKindOfFileKeepsAFolderOfItsOwn) {
    EnvScope home("HOME", home_);
    // Each kind, the last one too, remembers a folder of its own; none
    // overwrites another's.
    for (std::size_t k = 0; k < platform::kFileKinds.size(); ++k) {
        const std::string folder = root_ + "/kind" + std::to_string(k);
        fs::create_directories(folder);
        platform::RememberDialogFile(platform::kFileKinds[k], folder + "/chosen.file");
    }
    for (std::size_t k = 0; k < platform::kFileKinds.size(); ++k)
        EXPECT_EQ(platform::DialogFolder(platform::kFileKinds[k]), root_ + "/kind" + std::to_string(k)) << k;
    platform::ForgetDialogFolders();
    for (FileKind kind : platform::kFileKinds) EXPECT_EQ(platform::DialogFolder(kind), home_);
}

// A value forced into the type from a number is no kind: it has no folder
// of its own, opens at home, and remembers nothing.
TEST_F(UserFoldersTest, AValueThatIsNoKindHasNoFolder) {
    EnvScope home("HOME", home_);
    fs::create_directories(root_ + "/chosen");
    for (int value : {static_cast<int>(platform::kFileKinds.size()), 1 << 24, -1}) {
        const auto noKind = static_cast<FileKind>(value);
        platform::RememberDialogFile(noKind, root_ + "/chosen/x.file");
        EXPECT_EQ(platform::DialogFolder(noKind), home_) << value;
    }
    for (FileKind kind : platform::kFileKinds) EXPECT_EQ(platform::DialogFolder(kind), home_);
}

// A HOME that names no folder (missing, or a file) counts as no HOME: the
// dialogs open where they open without one, in a folder that is there.
TEST_F(UserFoldersTest, AHomeThatIsNoFolderCountsAsNone) {
    std::string withoutHome;
    {
        EnvScope home("HOME", std::nullopt);
        withoutHome = platform::DialogFolder(FileKind::AddressBook);
    }
    EXPECT_TRUE(fs::is_directory(withoutHome)) << withoutHome;
    const std::string file = Make(root_ + "/not-a-folder");
    const std::optional<std::string> homes[] = {std::string(), root_ + "/missing", file, file + "/below",
                                                std::string("relative")};
    for (const auto& h : homes) {
        EnvScope home("HOME", h);
        EXPECT_EQ(platform::HomeFolder(), withoutHome) << *h;
        for (FileKind kind : platform::kFileKinds) EXPECT_EQ(platform::DialogFolder(kind), withoutHome) << *h;
        EXPECT_EQ(platform::DialogFolder(FileKind::FlowTable, root_ + "/gone/creek.tbl"), withoutHome) << *h;
        EnvScope data("XDG_DATA_HOME", std::nullopt);
        EXPECT_EQ(platform::UserDataFolder(), (fs::path(withoutHome) / ".local/share/tavimo").string()) << *h;
    }
}

// The settings, Qt's own files (its QtProject.conf) and the file dialogs
// follow one home: a HOME that names no folder is none of theirs, and is
// not made one. A HOME that is set but not used is named, with the reason,
// once.
TEST_F(UserFoldersTest, OneHomeForTheSettingsQtAndTheDialogs) {
    EnvScope settings("TAVIMO_SETTINGS_DIR", std::nullopt);
    EnvScope config("XDG_CONFIG_HOME", std::nullopt);
    std::string withoutHome;
    {
        EnvScope home("HOME", std::nullopt);
        withoutHome = platform::HomeFolder();
    }
    const std::string file = Make(root_ + "/a-file");
    struct Case {
        std::optional<std::string> home;
        std::string used;
        std::string reason; // empty: nothing to say
    } cases[] = {
        {home_, home_, ""},
        {std::nullopt, withoutHome, ""},
        {std::string(), withoutHome, ""},
        {root_ + "/missing", withoutHome, "it does not exist"},
        {file, withoutHome, "it is a file"},
        {file + "/below", withoutHome, "it does not exist"},
        {std::string("relative"), withoutHome, "it is not an absolute path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home.value_or("(unset)"));
        EnvScope home("HOME", c.home);
        const std::string configFolder = (c.used == "/" ? "" : c.used) + "/.config";
        EXPECT_EQ(platform::SettingsFolder(), configFolder + "/tavimo");
        EXPECT_EQ(platform::DialogFolder(FileKind::AddressBook), c.used);
        const auto unused = platform::SettleHomeFolder();
        // What Qt keeps for itself goes there too.
        EXPECT_EQ(QDir::homePath().toStdString(), c.used);
        EXPECT_EQ(QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).toStdString(),
                  configFolder);
        EXPECT_EQ(platform::SettingsFolder(), configFolder + "/tavimo");
        if (c.reason.empty()) {
            EXPECT_FALSE(unused);
        } else {
            ASSERT_TRUE(unused);
            EXPECT_EQ(unused->home, *c.home);
            EXPECT_EQ(unused->reason, c.reason);
        }
        // Said once a run: the home is settled now.
        EXPECT_FALSE(platform::SettleHomeFolder());
    }
    EXPECT_FALSE(fs::exists(root_ + "/missing"));
}

TEST_F(UserFoldersTest, DataFilesBesideTheProgramElseInTheUserDataFolder) {
    EnvScope home("HOME", home_);
    const std::string program = root_ + "/bin";
    fs::create_directories(program);
    {
        EnvScope data("XDG_DATA_HOME", std::nullopt);
        EXPECT_EQ(platform::UserDataFolder(), home_ + "/.local/share/tavimo");
    }
    {
        EnvScope data("XDG_DATA_HOME", "relative/share");
        EXPECT_EQ(platform::UserDataFolder(), home_ + "/.local/share/tavimo");
    }
    EnvScope data("XDG_DATA_HOME", root_ + "/share");
    const std::string own = root_ + "/share/tavimo";
    EXPECT_EQ(platform::UserDataFolder(), own);

    Make(own + "/flumes.lst");
    Make(own + "/tables/creek.tbl");
    Make(own + "/weirs.lst");
    Make(program + "/weirs.lst");
    // A folder, a pipe or a loop of links is no file; it is given where no
    // file is, so that its reader can say why it read nothing.
    fs::create_directories(own + "/TavimoLoggerII.chm");
    ASSERT_EQ(::mkfifo((own + "/pipe.lst").c_str(), 0644), 0);
    fs::create_symlink(own + "/loop.tbl", own + "/loop.tbl");
    fs::create_directories(program + "/both.lst");
    fs::create_directories(own + "/both.lst");
    fs::create_directories(program + "/folder.tbl");
    Make(own + "/folder.tbl");
    Make(root_ + "/a-file");
    struct Case {
        const char* relative;
        std::string found;
    } cases[] = {
        {"flumes.lst", own + "/flumes.lst"},
        {"tables/creek.tbl", own + "/tables/creek.tbl"},
        {"weirs.lst", program + "/weirs.lst"}, // the program's own comes first
        {"TavimoLoggerII.chm", own + "/TavimoLoggerII.chm"},
        {"pipe.lst", own + "/pipe.lst"},
        {"loop.tbl", own + "/loop.tbl"},
        {"both.lst", program + "/both.lst"},
        {"folder.tbl", own + "/folder.tbl"}, // a file in either comes before anything else
        {"missing.tbl", program + "/missing.tbl"}, // in neither: as before
        {"tables/missing/x.tbl", program + "/tables/missing/x.tbl"},
        {"flumes.lst/x.tbl", program + "/flumes.lst/x.tbl"}, // below a file: nothing there
    };
    for (const Case& c : cases) EXPECT_EQ(platform::FindDataFile(program, c.relative), c.found) << c.relative;
}

}  // namespace user_folders_test
