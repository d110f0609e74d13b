// The COMn port map over fake sysfs trees: which ttys are USB serial ports,
// their groups and descriptions, and numbers that stay with an adapter.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>
#include <sys/stat.h>

#include "platform/PortMap.h"
#include "platform/SettingsStore.h"
#include "platform/UsbSerial.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/FakeSysfs.h"

namespace portmap_test {

using namespace platform;
using testsupport::EnvGuard;
using testsupport::FakeSysfs;

namespace {

// Reads the file byte for byte; a file that cannot be opened gives an empty string.
std::string ReadWhole(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Returns 0 when stat fails. Comparing inodes across calls tells whether the assignment file was
// replaced by a new one rather than left in place.
ino_t Inode(const std::filesystem::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Each test gets its own fake sysfs tree and an empty temporary settings folder, so no assignment
// file is carried from one test to the next.
class PortMapTest : public ::testing::Test {
protected:
    std::string File() const { return settings_.path().toStdString() + "/comports"; }
    // Bundles the fake tree's root, the assignment file and an optional override string into the
    // input of PortMap.
    PortMapSources Sources(const std::string& overrides = "") const {
        return PortMapSources{sys_.RootText(), File(), overrides};
    }
    // "COMn" -> device of the USB entries of the map.
    std::map<int, std::string> UsbDevices(const std::string& overrides = "") const {
        // Each call runs a whole PortMap, so a second call reads back the file the first one
        // wrote. Numbers 1 to 8 are the built-in ports and are filtered out.
        std::map<int, std::string> out;
        // The comparison n > 8 keeps COM9 and up, where numbering of USB ports begins.
        for (const auto& [n, e] : PortMap(Sources(overrides)))
            if (n > 8) out[n] = e.device;
        return out;
    }

    // The fake sysfs tree, filled in by each test before PortMap or ScanUsbSerialPorts is called.
    FakeSysfs sys_;
    // The temporary folder that holds the assignment file returned by File().
    QTemporaryDir settings_;
};

} // namespace

// The platform ttyS0 and the virtual tty1 are skipped. Ordering is natural, so ttyUSB2 sorts
// before ttyUSB10, which plain string order would reverse.
TEST_F(PortMapTest, ScanFindsOnlyUsbTtysInNaturalOrder) {
    sys_.AddPlatformTty("ttyS0");
    sys_.AddVirtualTty("tty1");
    sys_.AddFtdi("ttyUSB10", "1-1", "A601XYZ");
    sys_.AddCp210x("ttyUSB2", "1-2");
    sys_.AddModem("ttyACM0", "1-3.4");

    const auto ports = ScanUsbSerialPorts(sys_.RootText());
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].tty, "ttyACM0");
    EXPECT_EQ(ports[1].tty, "ttyUSB2");
    EXPECT_EQ(ports[2].tty, "ttyUSB10");

    const UsbSerialPort& modem = ports[0];
    EXPECT_EQ(modem.devicePath, "/dev/ttyACM0");
    EXPECT_EQ(modem.driver, "cdc_acm");
    EXPECT_EQ(modem.usbPath, "1-3.4");
    EXPECT_EQ(modem.interfaceClass, 2);
    EXPECT_EQ(modem.interfaceSubClass, 2);
    EXPECT_EQ(modem.interfaceProtocol, 1);
    // Interface class, subclass and protocol 2/2/1 make this port a modem.
    EXPECT_EQ(modem.kind, UsbSerialKind::Modem);

    const UsbSerialPort& cp = ports[1];
    EXPECT_EQ(cp.driver, "cp210x");
    EXPECT_EQ(cp.vendorId, "10c4");
    EXPECT_EQ(cp.productId, "ea60");
    EXPECT_EQ(cp.kind, UsbSerialKind::Other);

    const UsbSerialPort& ftdi = ports[2];
    EXPECT_EQ(ftdi.driver, "ftdi_sio");
    EXPECT_EQ(ftdi.manufacturer, "FTDI");
    EXPECT_EQ(ftdi.product, "FT232R USB UART");
    EXPECT_EQ(ftdi.serial, "A601XYZ");
    EXPECT_EQ(ftdi.interfaceNumber, 0);
    EXPECT_EQ(ftdi.kind, UsbSerialKind::FtdiAdapter);
    // The friendly name is the product string followed by the device path in parentheses.
    EXPECT_EQ(UsbSerialFriendlyName(ftdi), "FT232R USB UART (/dev/ttyUSB10)");
}

// The ftdi_sio driver decides on its own. Otherwise a port is a modem only when its interface is
// class 2 and subclass 2 and the protocol is one of those listed as modem here: 1, 3 or 6 give
// Modem, while 0, 7 and 0xff do not. The value -1 marks fields that could not be read.
TEST(UsbSerialClassify, DriverAndInterfaceGiveTheGroup) {
    struct Case {
        const char* driver;
        int cls, sub, proto;
        UsbSerialKind kind;
    } cases[] = {
        {"ftdi_sio", 0xff, 0xff, 0xff, UsbSerialKind::FtdiAdapter},
        {"ftdi_sio", 0x02, 0x02, 0x01, UsbSerialKind::FtdiAdapter}, // the driver decides first
        {"cdc_acm", 0x02, 0x02, 0x01, UsbSerialKind::Modem},        // V.250 AT commands
        {"cdc_acm", 0x02, 0x02, 0x06, UsbSerialKind::Modem},        // CDMA AT commands
        {"", 0x02, 0x02, 0x03, UsbSerialKind::Modem},               // unbound, still a modem
        {"cdc_acm", 0x02, 0x02, 0x00, UsbSerialKind::Other},        // ACM without AT commands
        {"cdc_acm", 0x02, 0x02, 0x07, UsbSerialKind::Other},
        {"cdc_acm", 0x02, 0x02, 0xff, UsbSerialKind::Other},        // vendor protocol
        {"cdc_acm", 0x02, 0x0a, 0x01, UsbSerialKind::Other},        // not abstract control model
        {"cdc_acm", 0x0a, 0x02, 0x01, UsbSerialKind::Other},        // data class
        {"cp210x", 0xff, 0x00, 0x00, UsbSerialKind::Other},
        {"pl2303", 0xff, 0x00, 0x00, UsbSerialKind::Other},
        {"ch341", -1, -1, -1, UsbSerialKind::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyUsbSerial(c.driver, c.cls, c.sub, c.proto), c.kind)
            << c.driver << " " << c.cls << "/" << c.sub << "/" << c.proto;
}

// COM1 to COM8 always map to ttyS0 to ttyS7, even though only ttyS0 is in the tree. The three USB
// ports follow from COM9 in scan order, which makes 11 entries.
TEST_F(PortMapTest, UsbPortsTakeNumbersFromNineWithTheirDevicePaths) {
    sys_.AddPlatformTty("ttyS0");
    sys_.AddModem("ttyACM0", "1-3");
    sys_.AddFtdi("ttyUSB0", "1-1", "A601XYZ");
    sys_.AddCp210x("ttyUSB1", "1-2");

    const auto map = PortMap(Sources());
    ASSERT_EQ(map.size(), 11u);
    for (int n = 1; n <= 8; ++n) {
        // COMn maps to ttyS(n-1), so COM1 is ttyS0.
        EXPECT_EQ(map.at(n).device, "/dev/ttyS" + std::to_string(n - 1));
        EXPECT_EQ(map.at(n).origin, PortOrigin::Builtin);
    }
    EXPECT_EQ(map.at(9).device, "/dev/ttyACM0");
    EXPECT_EQ(map.at(9).description, "USB Modem 56k (/dev/ttyACM0)");
    EXPECT_EQ(map.at(9).origin, PortOrigin::Modem);
    EXPECT_EQ(map.at(10).device, "/dev/ttyUSB0");
    EXPECT_EQ(map.at(10).description, "FT232R USB UART (/dev/ttyUSB0)");
    EXPECT_EQ(map.at(10).origin, PortOrigin::FtdiAdapter);
    EXPECT_EQ(map.at(11).device, "/dev/ttyUSB1");
    EXPECT_EQ(map.at(11).origin, PortOrigin::OtherUsb);
}

// The second, identical call checks that the number comes back from the file rather than from scan
// order.
TEST_F(PortMapTest, AnAdapterKeepsItsNumberAcrossScansAndNewcomers) {
    sys_.AddFtdi("ttyUSB1", "1-4", "A601XYZ");
    EXPECT_EQ(UsbDevices(), (std::map<int, std::string>{{9, "/dev/ttyUSB1"}}));
    EXPECT_EQ(UsbDevices(), (std::map<int, std::string>{{9, "/dev/ttyUSB1"}}));

    // A newcomer that sorts first does not push the adapter off COM9.
    sys_.AddCp210x("ttyUSB0", "1-1");
    // ttyUSB0 sorts first, yet it takes COM10 because COM9 is already held in the file by the
    // adapter.
    EXPECT_EQ(UsbDevices(), (std::map<int, std::string>{{9, "/dev/ttyUSB1"}, {10, "/dev/ttyUSB0"}}));

    // Unplugged: its number stays reserved; a third adapter takes the next.
    sys_.Remove("class/tty/ttyUSB1");
    sys_.Remove(std::string(FakeSysfs::kHost) + "/1-4");
    sys_.AddModem("ttyACM0", "1-3");
    // The absent adapter still holds COM9, so the modem takes COM11, the next free number after
    // 10.
    EXPECT_EQ(UsbDevices(), (std::map<int, std::string>{{10, "/dev/ttyUSB0"}, {11, "/dev/ttyACM0"}}));

    // Back on another USB port under another name: the serial number tells.
    sys_.AddFtdi("ttyUSB5", "2-1.2", "A601XYZ");
    // A new tty name and USB path do not matter here: the matching serial number brings back COM9.
    EXPECT_EQ(UsbDevices(), (std::map<int, std::string>{
                                {9, "/dev/ttyUSB5"}, {10, "/dev/ttyUSB0"}, {11, "/dev/ttyACM0"}}));
}

// Without a serial number the key falls back to the USB path. After the swap, path 1-1 is now
// ttyUSB1, so ttyUSB1 gets COM9.
TEST_F(PortMapTest, WithoutSerialNumberTheUsbPortIsTheIdentity) {
    // CH340-style: no serial number.
    auto add = [this](const std::string& tty, const std::string& path) {
        std::string dev = sys_.AddUsbDevice({path, "1a86", "7523", "", "USB Serial", ""});
        std::string itf = sys_.AddInterface(dev, {0, 0xff, 0x01, 0x02, "ch341"});
        sys_.AddUsbSerialTty(itf, tty, "ch341");
    };
    add("ttyUSB0", "1-1");
    add("ttyUSB1", "1-2");
    EXPECT_EQ(UsbDevices(), (std::map<int, std::string>{{9, "/dev/ttyUSB0"}, {10, "/dev/ttyUSB1"}}));

    // Re-plugged in the other order: each USB port keeps its number.
    sys_.Remove("class/tty/ttyUSB0");
    sys_.Remove("class/tty/ttyUSB1");
    sys_.Remove(std::string(FakeSysfs::kHost) + "/1-1");
    sys_.Remove(std::string(FakeSysfs::kHost) + "/1-2");
    add("ttyUSB0", "1-2");
    add("ttyUSB1", "1-1");
    EXPECT_EQ(UsbDevices(), (std::map<int, std::string>{{9, "/dev/ttyUSB1"}, {10, "/dev/ttyUSB0"}}));
}

// The clones share a serial number, so the USB path tells them apart. The FT2232's two interfaces
// have the same path and serial number, so the interface number tells them apart. Each of the four
// therefore keeps its own number.
TEST_F(PortMapTest, ClonesSharingASerialNumberAndMultiPortAdaptersGetOneNumberEach) {
    sys_.AddFtdi("ttyUSB0", "1-1", "A50285BI");
    sys_.AddFtdi("ttyUSB1", "1-2", "A50285BI");
    // An FT2232: one serial number, two interfaces.
    std::string dev = sys_.AddUsbDevice({"1-3", "0403", "6010", "FTDI", "Dual RS232", "FT2232X"});
    sys_.AddUsbSerialTty(sys_.AddInterface(dev, {0, 0xff, 0xff, 0xff, "ftdi_sio"}), "ttyUSB2", "ftdi_sio");
    sys_.AddUsbSerialTty(sys_.AddInterface(dev, {1, 0xff, 0xff, 0xff, "ftdi_sio"}), "ttyUSB3", "ftdi_sio");

    const std::map<int, std::string> expected{
        {9, "/dev/ttyUSB0"}, {10, "/dev/ttyUSB1"}, {11, "/dev/ttyUSB2"}, {12, "/dev/ttyUSB3"}};
    EXPECT_EQ(UsbDevices(), expected);
    EXPECT_EQ(UsbDevices(), expected);

    // The clones come back under each other's names: each USB port keeps its number.
    for (const char* gone : {"class/tty/ttyUSB0", "class/tty/ttyUSB1"}) sys_.Remove(gone);
    for (const char* path : {"/1-1", "/1-2"}) sys_.Remove(std::string(FakeSysfs::kHost) + path);
    sys_.AddFtdi("ttyUSB1", "1-1", "A50285BI");
    sys_.AddFtdi("ttyUSB0", "1-2", "A50285BI");
    EXPECT_EQ(UsbDevices(), (std::map<int, std::string>{
                                {9, "/dev/ttyUSB1"}, {10, "/dev/ttyUSB0"}, {11, "/dev/ttyUSB2"}, {12, "/dev/ttyUSB3"}}));
}

// Both calls give the same result: the unremembered second tty again takes the lowest free number
// after the first.
TEST_F(PortMapTest, IdenticalIdentitiesStillGetDistinctNumbers) {
    // Two ttys whose every identifying field is equal (a damaged tree): both
    // get a number, the second one for this scan only.
    std::string dev = sys_.AddUsbDevice({"1-1", "0403", "6001", "FTDI", "FT232R USB UART", "SAME"});
    std::string itf = sys_.AddInterface(dev, {0, 0xff, 0xff, 0xff, "ftdi_sio"});
    sys_.AddUsbSerialTty(itf, "ttyUSB0", "ftdi_sio");
    sys_.AddUsbSerialTty(itf, "ttyUSB1", "ftdi_sio");
    EXPECT_EQ(UsbDevices(), (std::map<int, std::string>{{9, "/dev/ttyUSB0"}, {10, "/dev/ttyUSB1"}}));
    EXPECT_EQ(UsbDevices(), (std::map<int, std::string>{{9, "/dev/ttyUSB0"}, {10, "/dev/ttyUSB1"}}));
}

// Each line of the file is "COMn" followed by the adapter's key. The unchanged second call leaves
// both the inode and the content as they were. A new adapter causes a new file to replace the old
// one.
TEST_F(PortMapTest, TheFileIsRewrittenOnlyWhenAssignmentsChange) {
    sys_.AddFtdi("ttyUSB0", "1-1", "A601XYZ");
    sys_.AddModem("ttyACM0", "1-2");
    PortMap(Sources());
    const std::string first = ReadWhole(File());
    EXPECT_NE(first.find("COM9 usb:0572:1329:serial=24680246:if=0.0\n"), std::string::npos) << first;
    EXPECT_NE(first.find("COM10 usb:0403:6001:serial=A601XYZ:if=0.0\n"), std::string::npos) << first;

    const ino_t inode = Inode(File());
    PortMap(Sources());
    EXPECT_EQ(Inode(File()), inode);
    EXPECT_EQ(ReadWhole(File()), first);

    sys_.AddCp210x("ttyUSB1", "1-3");
    PortMap(Sources());
    EXPECT_NE(Inode(File()), inode);
}

// With no USB ports there is nothing to remember, so no file is created.
TEST_F(PortMapTest, NoPortsAndNoFileWritesNothing) {
    sys_.AddPlatformTty("ttyS0");
    PortMap(Sources());
    EXPECT_FALSE(std::filesystem::exists(File()));
}

// The file lists the most recent adapter first, so COM72 is the newest here and COM9 the oldest.
// Since 9 to 72 are all reserved, the new adapter takes COM73. The list then keeps 64 entries, so
// s9 is dropped and COM9 becomes free.
TEST_F(PortMapTest, NumbersStayReservedPastSixteenAndTheOldestAreForgotten) {
    // 64 adapters remembered (COM9..COM72), none present; COM9's was seen
    // longest ago.
    {
        std::ofstream file(File());
        for (int n = 72; n >= 9; --n) file << "COM" << n << " usb:a:1:serial=s" << n << ":if=0.0\n";
    }
    sys_.AddFtdi("ttyUSB0", "1-1", "NEW1");
    EXPECT_EQ(UsbDevices(), (std::map<int, std::string>{{73, "/dev/ttyUSB0"}}));
    const std::string text = ReadWhole(File());
    EXPECT_TRUE(text.starts_with("# COM port numbers of the USB serial adapters seen, most recent first\n"
                                 "COM73 usb:0403:6001:serial=NEW1:if=0.0\nCOM72 "))
        << text;
    EXPECT_EQ(text.find("serial=s9:"), std::string::npos) << text;
    EXPECT_NE(text.find("COM10 usb:a:1:serial=s10:if=0.0\n"), std::string::npos) << text;

    // The forgotten number is free again.
    sys_.AddFtdi("ttyUSB1", "1-2", "NEW2");
    // The next newcomer takes COM9, the lowest number freed by forgetting the oldest entry.
    EXPECT_EQ(UsbDevices(), (std::map<int, std::string>{{9, "/dev/ttyUSB1"}, {73, "/dev/ttyUSB0"}}));
}

// All 70 present adapters are numbered 9 to 78, so ttyUSB69 is at 9 + 69. The equal second call
// shows that the 64-entry limit drops none of the adapters that are present.
TEST_F(PortMapTest, ManyAdaptersPresentAllGetNumbers) {
    for (int i = 0; i < 70; ++i)
        sys_.AddFtdi("ttyUSB" + std::to_string(i), "1-" + std::to_string(i + 1), "S" + std::to_string(i));
    const auto devices = UsbDevices();
    ASSERT_EQ(devices.size(), 70u);
    EXPECT_EQ(devices.begin()->first, 9);
    EXPECT_EQ(devices.rbegin()->first, 78);
    EXPECT_EQ(devices.at(78), "/dev/ttyUSB69");
    EXPECT_EQ(UsbDevices(), devices); // all 70 remembered, though more than 64
}

// Lines without "COM", with a number below 9 or out of range, without a key, or repeating a number
// or key already taken are skipped. The COM14 entry after the binary bytes and the bare carriage
// return is still read, with its padding trimmed. The cp210x, whose entries were all refused,
// takes COM9.
TEST_F(PortMapTest, DamagedAssignmentFileKeepsWhatReadsWell) {
    sys_.AddFtdi("ttyUSB0", "1-1", "A601XYZ");
    sys_.AddCp210x("ttyUSB1", "1-2");
    std::ofstream(File(), std::ios::binary)
        << "garbage\n"
           "COM3 usb:10c4:ea60:serial=0001:if=0.0\n"      // below COM9: refused
           "COM999 usb:10c4:ea60:serial=0001:if=0.0\n"    // out of range
           "COMx usb:10c4:ea60:serial=0001:if=0.0\n"
           "COM12\n"
           "\x01\xff\xfe binary\r"
           "  COM14   usb:0403:6001:serial=A601XYZ:if=0.0  \r\n"
           "COM14 usb:10c4:ea60:serial=0001:if=0.0\n"     // number taken already
           "COM15 usb:0403:6001:serial=A601XYZ:if=0.0\n"; // key taken already
    EXPECT_EQ(UsbDevices(), (std::map<int, std::string>{{9, "/dev/ttyUSB1"}, {14, "/dev/ttyUSB0"}}));
    // Rewritten clean.
    EXPECT_EQ(ReadWhole(File()), "# COM port numbers of the USB serial adapters seen, most recent first\n"
                                 "COM14 usb:0403:6001:serial=A601XYZ:if=0.0\n"
                                 "COM9 usb:10c4:ea60:serial=0001:if=0.0\n");
}

// Three cases are tried: a regular file blocks creation of the folder, a directory sits where the
// file should be, and the path is empty. In each, the numbers are still handed out; only the
// memory across calls is lost.
TEST_F(PortMapTest, UnwritableOrOddAssignmentFilesOnlyCostTheMemory) {
    sys_.AddFtdi("ttyUSB0", "1-1", "A601XYZ");
    // A folder that cannot be made: a regular file stands in the way.
    std::ofstream(settings_.path().toStdString() + "/blocker") << "x";
    const std::string blocked = settings_.path().toStdString() + "/blocker/sub/comports";
    auto map = PortMap(PortMapSources{sys_.RootText(), blocked, ""});
    EXPECT_EQ(map.at(9).device, "/dev/ttyUSB0");

    // A directory where the file should be.
    std::filesystem::create_directories(File());
    map = PortMap(Sources());
    EXPECT_EQ(map.at(9).device, "/dev/ttyUSB0");

    // No file at all: numbers for this call only.
    map = PortMap(PortMapSources{sys_.RootText(), "", ""});
    EXPECT_EQ(map.at(9).device, "/dev/ttyUSB0");
}

// A FIFO where the file should be, itself or at the end of a link, is
// neither read (it would block) nor replaced by the numbers' new file.
TEST_F(PortMapTest, AFifoInTheFilesPlaceStaysAFifo) {
    // The loop covers the FIFO at the file's path and a symlink to it. Afterwards lstat shows that
    // the link is still a link, stat shows that the target is still a FIFO, and the listing shows
    // that no temporary file was left in the folder.
    sys_.AddFtdi("ttyUSB0", "1-1", "A601XYZ");
    const std::string fifo = settings_.path().toStdString() + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "through a link" : "itself");
        std::filesystem::remove(File());
        if (linked) std::filesystem::create_symlink(fifo, File());
        else ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
        const auto map = PortMap(Sources());
        EXPECT_EQ(map.at(9).device, "/dev/ttyUSB0");
        struct stat st {};
        ASSERT_EQ(::lstat(File().c_str(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), linked);
        ASSERT_EQ(::stat(File().c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
    // Nothing left beside them: the pipe and the file's place only.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(settings_.path().toStdString()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"comports", "pipe"}));
}

// In the file, '%', ':' and '=' are written as escapes, and the tab is stored as %20, the same as
// a space. The literal "%41" is kept as "%2541", so it is not read back as "A". When the cp210x is
// removed, COM10 for the FTDI can only come from the file, which shows the escaped key is matched
// on reading.
TEST_F(PortMapTest, OddSerialNumbersRoundTripThroughTheFile) {
    sys_.AddFtdi("ttyUSB3", "1-1", "A B\tC%41:if=9.9");
    sys_.AddCp210x("ttyUSB0", "1-2", "plain");
    EXPECT_EQ(UsbDevices(), (std::map<int, std::string>{{9, "/dev/ttyUSB0"}, {10, "/dev/ttyUSB3"}}));
    const std::string text = ReadWhole(File());
    EXPECT_NE(text.find("serial=A%20B%20C%2541%3Aif%3D9.9:if=0.0\n"), std::string::npos) << text;
    // The cp210x goes; the FTDI keeps COM10 from the file.
    sys_.Remove("class/tty/ttyUSB0");
    EXPECT_EQ(UsbDevices(), (std::map<int, std::string>{{10, "/dev/ttyUSB3"}}));
}

// Overrides are comma-separated "COMn=path" pairs. The path is used as the device and as the
// description, and COM12 is added although nothing was found there. Without overrides, the adapter
// is back at COM9, which shows the file kept it while it was hidden.
TEST_F(PortMapTest, OverridesReplaceFoundPorts) {
    sys_.AddFtdi("ttyUSB0", "1-1", "A601XYZ");
    const auto map = PortMap(Sources("COM9=/tmp/logger-link,COM12=/dev/ttyUSB7"));
    EXPECT_EQ(map.at(9).device, "/tmp/logger-link");
    EXPECT_EQ(map.at(9).description, "/tmp/logger-link");
    EXPECT_EQ(map.at(9).origin, PortOrigin::Override);
    EXPECT_EQ(map.at(12).origin, PortOrigin::Override);
    // The adapter keeps its number even while hidden.
    EXPECT_EQ(UsbDevices(), (std::map<int, std::string>{{9, "/dev/ttyUSB0"}}));
}

// The bare device has no interface files, so the interface number is -1, the kind is Other and the
// friendly name falls back to the generic text. On the odd device the unreadable class "zz"
// becomes -1, but the ftdi_sio driver still makes it an FTDI adapter. The dangling link, the
// missing idVendor, the device outside the tree, the plain file and the loose directory are all
// dropped, which leaves 8 built-in ports plus 2.
TEST_F(PortMapTest, BrokenTreesGiveCleanResults) {
    // Kept, with what can be read.
    std::string bare = sys_.AddUsbDevice({"1-1", "067b", "2303", "", "", ""});
    std::filesystem::create_directories(sys_.Path(bare + "/1-1:1.0"));
    sys_.AddUsbSerialTty(bare + "/1-1:1.0", "ttyUSB0", ""); // no interface files, no driver
    std::string odd = sys_.AddUsbDevice({"1-2", "0403", "6001", "Acme\x01\x7f", "Ad\tapter\xff", "S1"});
    std::string itf = sys_.AddInterface(odd, {0, 0xff, 0xff, 0xff, "ftdi_sio"});
    sys_.WriteFile(itf + "/bInterfaceClass", "zz\n");
    sys_.AddUsbSerialTty(itf, "ttyUSB1", "");                // driver only on the interface

    // Left out.
    sys_.Link("class/tty/ttyUSB2", "devices/nowhere/ttyUSB2"); // dangling
    std::string noVendor = sys_.AddUsbDevice({"1-3", "0403", "6001", "", "", ""});
    sys_.Remove(noVendor + "/idVendor");
    sys_.AddUsbSerialTty(sys_.AddInterface(noVendor, {0, 0xff, 0, 0, "ftdi_sio"}), "ttyUSB3", "ftdi_sio");
    std::filesystem::create_directories(sys_.Path("devices/virtual/tty/ttyUSB4"));
    std::filesystem::create_directory_symlink("/", sys_.Path("devices/virtual/tty/ttyUSB4/device"));
    sys_.Link("class/tty/ttyUSB4", "devices/virtual/tty/ttyUSB4"); // device outside the tree
    sys_.WriteFile("class/tty/ttyUSB5", "not a link\n");
    std::filesystem::create_directories(sys_.Path("class/tty/ttyUSB6/device")); // loose directory

    const auto ports = ScanUsbSerialPorts(sys_.RootText());
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].tty, "ttyUSB0");
    EXPECT_EQ(ports[0].driver, "");
    EXPECT_EQ(ports[0].interfaceNumber, -1);
    EXPECT_EQ(ports[0].kind, UsbSerialKind::Other);
    EXPECT_EQ(UsbSerialFriendlyName(ports[0]), "USB Serial Port (/dev/ttyUSB0)");
    EXPECT_EQ(ports[1].driver, "ftdi_sio");
    EXPECT_EQ(ports[1].interfaceClass, -1);
    EXPECT_EQ(ports[1].kind, UsbSerialKind::FtdiAdapter);
    EXPECT_EQ(ports[1].manufacturer, "Acme");
    EXPECT_EQ(ports[1].product, "Ad apter\xef\xbf\xbd"); // control characters blank, bad UTF-8 replaced

    const auto map = PortMap(Sources());
    EXPECT_EQ(map.size(), 10u);
}

// An empty folder, a missing folder, an empty root and an empty class/tty all give no ports and no
// error.
TEST(UsbSerialScan, MissingOrEmptyTreesGiveNothing) {
    QTemporaryDir empty;
    EXPECT_TRUE(ScanUsbSerialPorts(empty.path().toStdString()).empty());
    EXPECT_TRUE(ScanUsbSerialPorts(empty.path().toStdString() + "/absent").empty());
    EXPECT_TRUE(ScanUsbSerialPorts("").empty());
    FakeSysfs sys; // class/tty exists but is empty
    EXPECT_TRUE(ScanUsbSerialPorts(sys.RootText()).empty());
}

// TAVIMO_SETTINGS_DIR wins when it is non-empty. Otherwise XDG_CONFIG_HOME/tavimo is used when
// that variable is an absolute path, and otherwise HOME/.config/tavimo. An empty string falls
// through like an unset variable.
TEST(PortAssignmentFileTest, BesideThePerUserSettings) {
    // A home folder that is there (a HOME that names none is not used).
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const std::string h = home.path().toStdString();
    struct Case {
        std::optional<std::string> settings, xdg, home;
        std::string file;
    } cases[] = {
        {"/s", "/x", h, "/s/comports"},
        {"", "/x", h, "/x/tavimo/comports"},
        {std::nullopt, "/x", h, "/x/tavimo/comports"},
        {std::nullopt, "relative", h, h + "/.config/tavimo/comports"},
        {std::nullopt, std::nullopt, h, h + "/.config/tavimo/comports"},
    };
    for (const Case& c : cases) {
        EnvGuard s("TAVIMO_SETTINGS_DIR", c.settings);
        EnvGuard x("XDG_CONFIG_HOME", c.xdg);
        EnvGuard h("HOME", c.home);
        EXPECT_EQ(PortAssignmentFile(), c.file);
        // Whatever the environment, the assignment file is always "comports" inside
        // SettingsFolder().
        EXPECT_EQ(PortAssignmentFile(), SettingsFolder() + "/comports");
    }
}

// With no arguments, the functions take the tree, the settings folder and the overrides from
// TAVIMO_SYSFS_ROOT, TAVIMO_SETTINGS_DIR and TAVIMO_COMPORTS. DeviceForPort gives an empty string
// for an unmapped number and writes the assignment file as PortMap does.
TEST_F(PortMapTest, TheDefaultMapReadsTheEnvironment) {
    sys_.AddFtdi("ttyUSB0", "1-1", "A601XYZ");
    EnvGuard root("TAVIMO_SYSFS_ROOT", sys_.RootText());
    EnvGuard dir("TAVIMO_SETTINGS_DIR", settings_.path().toStdString());
    {
        EnvGuard ports("TAVIMO_COMPORTS", std::nullopt);
        EXPECT_EQ(SysfsRoot(), sys_.RootText());
        EXPECT_EQ(DeviceForPort(9), "/dev/ttyUSB0");
        EXPECT_EQ(DeviceForPort(10), "");
        EXPECT_EQ(DeviceForPort(1), "/dev/ttyS0");
        EXPECT_TRUE(std::filesystem::exists(File()));
    }
    EnvGuard ports("TAVIMO_COMPORTS", "COM9=/tmp/x");
    EXPECT_EQ(DeviceForPort(9), "/tmp/x");
    {
        EnvGuard unset("TAVIMO_SYSFS_ROOT", std::nullopt);
        // With TAVIMO_SYSFS_ROOT unset, the root falls back to /sys.
        EXPECT_EQ(SysfsRoot(), "/sys");
    }
}

}  // namespace portmap_test
