// The programs' file writers against targets that are not regular files: a
// FIFO, a socket, a device node and a folder, each named directly, through
// a link and through a chain of two links. Each is refused before anything
// is written; the target stays what it was and no file is left beside it.
// A link to a regular file is written through. On a full disk each fails,
// says which file and why, and leaves the old file as it was.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "access/core/AddressBook.h"
#include "access/network/ClientEntryRules.h"
#include "emulators/lib/LoggerMemory.h"
#include "logger/Localize.h"
#include "logger/StartUpNotices.h"
#include "logger/config.h"
#include "logger_app/logic/HistoryCsv.h"
#include "logger_app/logic/HistoryListModel.h"
#include "logger_app/logic/SetupFile.h"
#include "platform/PortMap.h"
#include "platform/SafeFile.h"
#include "platform/SettingsStore.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FileSizeLimit.h"

namespace {

namespace fs = std::filesystem;

// ---- The writers ----

// What a write reported: success, or the message the user is shown.
struct Outcome {
    bool ok = false;
    std::string message;
};

// One writer: the path it writes in a folder, a file of its own kind that
// may stand there before, and a write there.
struct WriterCase {
    const char* name;
    std::function<std::string(const std::string& folder)> target;
    std::string old;
    std::function<Outcome(const std::string& folder)> write;
};

const char kSettingsApp[] = "Tavimo Target Test";

// The settings store writes in the folder that TAVIMO_SETTINGS_DIR names.
class SettingsFolderOverride {
public:
    explicit SettingsFolderOverride(const std::string& folder) : old_(qgetenv("TAVIMO_SETTINGS_DIR")) {
        had_ = qEnvironmentVariableIsSet("TAVIMO_SETTINGS_DIR");
        qputenv("TAVIMO_SETTINGS_DIR", QByteArray::fromStdString(folder));
    }
    ~SettingsFolderOverride() {
        if (had_) qputenv("TAVIMO_SETTINGS_DIR", old_);
        else qunsetenv("TAVIMO_SETTINGS_DIR");
    }

private:
    QByteArray old_;
    bool had_ = false;
};

// An adapter not seen before, so that the port list changes and is written.
platform::UsbSerialPort NewAdapter() {
    platform::UsbSerialPort p;
    p.tty = "ttyUSB0";
    p.devicePath = "/dev/ttyUSB0";
    p.driver = "ftdi_sio";
    p.vendorId = "0403";
    p.productId = "6001";
    p.serial = "FT0WRITE";
    p.usbPath = "1-2";
    return p;
}

const WriterCase kWriters[] = {
    {"HistoryCsv", [](const std::string& folder) { return folder + "/export.csv"; },
     "Pond 3,5/14/2010,8:29:18 PM\r\nDate Time, %\r\n5/14/10 20:15:00, 45.20\r\n",
     [](const std::string& folder) {
         HistoryListModel model;
         CsvOptions options;
         options.loggerName = "Pond 3";
         options.stamp = MakeExportStamp(2010, 5, 14, 20, 29, 18);
         const std::string path = folder + "/export.csv";
         std::string reason;
         const bool ok = WriteHistoryCsv(QString::fromStdString(path), model, options, {}, &reason) == CsvResult::Ok;
         return Outcome{ok, ok ? "" : platform::NotWrittenText(GetString(kSetupSaveErrorTextId), path, reason)};
     }},
    {"SetupFile", [](const std::string& folder) { return folder + "/pond.set"; }, "[Configuration]\r\nDeviceType=5\r\n",
     [](const std::string& folder) {
         SetDefaultSettings();
         SetupFileHeader header;
         header.program = "TavimoAccess";
         header.date = "5/14/2010";
         header.time = "8:29:18 PM";
         const std::string path = folder + "/pond.set";
         std::string reason;
         const bool ok = WriteSetupFile(path, header, &reason).ok();
         return Outcome{ok, ok ? "" : platform::NotWrittenText(GetString(kSetupSaveErrorTextId), path, reason)};
     }},
    {"AddressBook", [](const std::string& folder) { return folder + "/loggers.book"; },
     "\"North\", 01, 0013A20040A1B2C3\r\n\r\n",
     [](const std::string& folder) {
         const std::string path = folder + "/loggers.book";
         multi::ClientEntry entry;
         entry.Name = "South pond";
         std::string reason;
         const multi::BookError e = multi::WriteAddressBook(path, {entry}, &reason);
         return Outcome{e == multi::BookError::None, multi::BookWriteErrorText(path, e, reason)};
     }},
    {"Settings",
     [](const std::string& folder) {
         SettingsFolderOverride in(folder);
         return platform::SettingsFilePath(kSettingsApp);
     },
     "[Configuration]\r\nDirectPort=COM1\r\n",
     [](const std::string& folder) {
         SettingsFolderOverride in(folder);
         std::string reason;
         const bool ok = platform::SaveSettings(kSettingsApp, "Configuration", {{"DirectPort", "COM3"}}, &reason);
         return Outcome{ok, SettingsNotSavedNotice(kSettingsApp, reason).text};
     }},
    {"PortList", [](const std::string& folder) { return folder + "/comports"; },
     "# COM port numbers of the USB serial adapters seen, most recent first\nCOM9 0403:6001:FT0OLD\n",
     [](const std::string& folder) {
         Outcome outcome{true, ""};
         platform::SetPortListWriteFailureHandler([&outcome](const std::string& path, const std::string& reason) {
             outcome = {false, PortListNotSavedNotice(path, reason).text};
         });
         platform::AssignUsbPortNumbers({NewAdapter()}, folder + "/comports");
         platform::SetPortListWriteFailureHandler({});
         return outcome;
     }},
    {"EmulatorMemory", [](const std::string& folder) { return folder + "/logger.bin"; }, "an older image",
     [](const std::string& folder) {
         std::string error;
         const bool ok = emu::LoggerMemory().Save(folder + "/logger.bin", &error);
         // As the emulators say it.
         return Outcome{ok, "memory not saved: " + error};
     }},
};

// ---- The targets ----

enum class Kind { Fifo, Socket, Device, Folder };
enum class Way { Itself, Link, LinkChain };

const char* KindName(Kind k) {
    switch (k) {
    case Kind::Fifo: return "Fifo";
    case Kind::Socket: return "Socket";
    case Kind::Device: return "Device";
    case Kind::Folder: return "Folder";
    }
    return "?";
}

const char* WayName(Way w) {
    switch (w) {
    case Way::Itself: return "Itself";
    case Way::Link: return "BehindALink";
    case Way::LinkChain: return "BehindTwoLinks";
    }
    return "?";
}

// Makes a thing of the kind at path; an error text when it cannot, or
// nothing on success. EPERM for a device node is reported as such.
std::optional<std::string> Make(Kind kind, const std::string& path, bool& notPermitted) {
    notPermitted = false;
    switch (kind) {
    case Kind::Fifo:
        if (::mkfifo(path.c_str(), 0644) != 0) return std::string("mkfifo: ") + std::strerror(errno);
        return std::nullopt;
    case Kind::Socket: {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0) return std::string("socket: ") + std::strerror(errno);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (path.size() >= sizeof(addr.sun_path)) {
            ::close(fd);
            return std::string("socket path too long: ") + path;
        }
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        const int r = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
        const int err = errno;
        ::close(fd);
        if (r != 0) return std::string("bind: ") + std::strerror(err);
        return std::nullopt;
    }
    case Kind::Device:
        // The null device's numbers, in the test's own folder.
        if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
            notPermitted = errno == EPERM;
            return std::string("mknod: ") + std::strerror(errno);
        }
        return std::nullopt;
    case Kind::Folder:
        if (::mkdir(path.c_str(), 0755) != 0) return std::string("mkdir: ") + std::strerror(errno);
        return std::nullopt;
    }
    return std::string("unknown kind");
}

bool IsKind(Kind kind, const struct stat& st) {
    switch (kind) {
    case Kind::Fifo: return S_ISFIFO(st.st_mode);
    case Kind::Socket: return S_ISSOCK(st.st_mode);
    case Kind::Device: return S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3);
    case Kind::Folder: return S_ISDIR(st.st_mode);
    }
    return false;
}

// Every name in the folder and below it, links and special files included.
std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        names.insert(fs::relative(it->path(), folder).string());
    return names;
}

std::string LinkTarget(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::read_symlink(path, ec);
    return ec ? std::string() : p.string();
}

// The target of a write made of its parts: the thing itself, and the links
// that lead to it, last link first.
struct Target {
    std::string thing;
    std::vector<std::pair<std::string, std::string>> links; // link path, what it names
};

// Lays out the writer's target path as the way asks: the thing itself, or
// links leading to a thing beside it.
Target LayOutTarget(Way way, const std::string& target) {
    Target t;
    switch (way) {
    case Way::Itself: t.thing = target; break;
    case Way::Link:
        t.thing = target + ".real";
        t.links = {{target, t.thing}};
        break;
    case Way::LinkChain:
        t.thing = target + ".real";
        t.links = {{target, target + ".hop"}, {target + ".hop", t.thing}};
        break;
    }
    return t;
}

void MakeLinks(const Target& t) {
    for (const auto& [link, to] : t.links)
        ASSERT_EQ(::symlink(to.c_str(), link.c_str()), 0) << link << ": " << std::strerror(errno);
}

void ExpectLinksKept(const Target& t) {
    for (const auto& [link, to] : t.links) {
        struct stat st {};
        ASSERT_EQ(::lstat(link.c_str(), &st), 0) << link;
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << link << " is no longer a link";
        EXPECT_EQ(LinkTarget(link), to) << link;
    }
}

void PrintTo(Kind k, std::ostream* os) { *os << KindName(k); }
void PrintTo(Way w, std::ostream* os) { *os << WayName(w); }

// ---- The table ----

using Params = std::tuple<int, Kind, Way>;

class WriterTargetTest : public ::testing::TestWithParam<Params> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        folder_ = dir_.path().toStdString() + "/w";
        ASSERT_EQ(::mkdir(folder_.c_str(), 0755), 0);
    }

    QTemporaryDir dir_;
    std::string folder_;
};

TEST_P(WriterTargetTest, IsRefusedAndLeftAsItWas) {
    const auto [writer, kind, way] = GetParam();
    const WriterCase& w = kWriters[writer];
    const std::string target = w.target(folder_);
    const Target t = LayOutTarget(way, target);
    bool notPermitted = false;
    if (auto err = Make(kind, t.thing, notPermitted)) {
        if (notPermitted) GTEST_SKIP() << "no permission to make a device node: " << *err;
        FAIL() << *err;
    }
    MakeLinks(t);
    if (kind == Kind::Folder) testsupport::WriteFile(t.thing + "/inside", "kept");
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    const std::set<std::string> entries = Entries(folder_);

    EXPECT_FALSE(w.write(folder_).ok) << w.name << " reported success";

    struct stat after {};
    ASSERT_EQ(::lstat(t.thing.c_str(), &after), 0) << t.thing << " is gone";
    EXPECT_TRUE(IsKind(kind, after)) << t.thing << " is no longer a " << KindName(kind);
    EXPECT_EQ(after.st_ino, before.st_ino) << t.thing << " was replaced";
    ExpectLinksKept(t);
    EXPECT_EQ(Entries(folder_), entries) << "files appeared or went in the folder";
    if (kind == Kind::Folder) {
        EXPECT_EQ(testsupport::ReadFile(t.thing + "/inside"), "kept");
    }
}

std::string CaseName(const ::testing::TestParamInfo<Params>& info) {
    const auto [writer, kind, way] = info.param;
    return std::string(kWriters[writer].name) + "_" + KindName(kind) + "_" + WayName(way);
}

INSTANTIATE_TEST_SUITE_P(AllWriters, WriterTargetTest,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kWriters))),
                                            ::testing::Values(Kind::Fifo, Kind::Socket, Kind::Device, Kind::Folder),
                                            ::testing::Values(Way::Itself, Way::Link, Way::LinkChain)),
                         CaseName);

// A link to a regular file: the file behind it takes the new text and the
// links stay; nothing else appears in the folder.
class WriterThroughLinkTest : public ::testing::TestWithParam<std::tuple<int, Way>> {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QTemporaryDir dir_;
};

TEST_P(WriterThroughLinkTest, WritesTheFileBehindTheLinks) {
    const auto [writer, way] = GetParam();
    const WriterCase& w = kWriters[writer];
    const std::string folder = dir_.path().toStdString() + "/w";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string target = w.target(folder);
    const Target t = LayOutTarget(way, target);
    testsupport::WriteFile(t.thing, w.old);
    MakeLinks(t);
    const std::set<std::string> entries = Entries(folder);

    EXPECT_TRUE(w.write(folder).ok) << w.name;

    struct stat st {};
    ASSERT_EQ(::lstat(t.thing.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    const std::string written = testsupport::ReadFile(t.thing);
    EXPECT_NE(written, w.old);
    EXPECT_FALSE(written.empty());
    ExpectLinksKept(t);
    EXPECT_EQ(Entries(folder), entries);
}

INSTANTIATE_TEST_SUITE_P(AllWriters, WriterThroughLinkTest,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kWriters))),
                                            ::testing::Values(Way::Link, Way::LinkChain)),
                         [](const ::testing::TestParamInfo<std::tuple<int, Way>>& info) {
                             return std::string(kWriters[std::get<0>(info.param)].name) + "_" +
                                    WayName(std::get<1>(info.param));
                         });

// ---- A full disk ----

// The writer on a disk that takes no more than a few bytes: it reports a
// failure, its message names the file and the system's reason, and the old
// file stays byte for byte, with nothing left beside it. The same write with
// room succeeds.
class WriterOnAFullDiskTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QTemporaryDir dir_;
};

TEST_P(WriterOnAFullDiskTest, FailsSaysWhyAndKeepsTheOldFile) {
    const WriterCase& w = kWriters[GetParam()];
    const std::string folder = dir_.path().toStdString() + "/w";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string target = w.target(folder);
    testsupport::WriteFile(target, w.old);
    const std::set<std::string> entries = Entries(folder);

    // Fewer bytes than any of the writers writes.
    const testsupport::ChildAnswer answer = testsupport::WithFileSizeLimit(16, [&] {
        const Outcome o = w.write(folder);
        return std::string(o.ok ? "written" : "failed") + "\n" + o.message;
    });
    ASSERT_TRUE(answer.answered) << answer.text;
    const std::string& text = answer.text;
    EXPECT_EQ(text.substr(0, text.find('\n')), "failed") << w.name;
    const std::string message = text.substr(text.find('\n') + 1);
    EXPECT_NE(message.find(target), std::string::npos) << message;
    EXPECT_NE(message.find(std::strerror(EFBIG)), std::string::npos) << message;
    EXPECT_EQ(testsupport::ReadFile(target), w.old);
    EXPECT_EQ(Entries(folder), entries) << "files appeared or went in the folder";

    const Outcome roomy = w.write(folder);
    EXPECT_TRUE(roomy.ok) << roomy.message;
    EXPECT_NE(testsupport::ReadFile(target), w.old);
}

INSTANTIATE_TEST_SUITE_P(AllWriters, WriterOnAFullDiskTest,
                         ::testing::Range(0, static_cast<int>(std::size(kWriters))),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(kWriters[info.param].name); });

} // namespace

