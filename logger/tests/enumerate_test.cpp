// The port list for the connect dialog: the list rules over given groups,
// and the whole path from a fake sysfs tree through the port map.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "logger/enumerate.h"
#include "tests/support/EnvGuard.h"
#include "tests/support/FakeSysfs.h"

namespace enumerate_test {

using testsupport::EnvGuard;
using testsupport::FakeSysfs;
using List = std::vector<std::string>;

namespace {

// The list starts with a "stale" item, so every case also checks that BuildPortList replaces what
// the list held. Each expected list begins with an empty element 0.
List Built(const PortGroups& groups) {
    List list{"stale"};
    BuildPortList(groups, list);
    return list;
}

} // namespace

// The length cuts first, and the result then ends before its first NUL: "COM3\0COM4" with 9 keeps
// "COM3". A length of zero or below gives "", and one past the end keeps the whole text.
TEST(TrimNullsTest, CutsToTheLengthThenBeforeTheFirstNul) {
    using namespace std::string_literals;
    // The s literals keep embedded NULs inside the std::string, where a plain char pointer would
    // stop at the first one.
    struct Case {
        std::string text;
        int length;
        std::string expected;
    } cases[] = {
        {"COM3\0\0\0"s, 7, "COM3"},
        {"COM3\0COM4"s, 9, "COM3"},
        {"\0COM3"s, 5, ""},
        {"USB Serial Port", 3, "USB"},
        {"USB", 10, "USB"},
        {"USB", 0, ""},
        {"USB", -1, ""},
        {"", 4, ""},
        {"AB\0"s, 2, "AB"},
    };
    for (const Case& c : cases) EXPECT_EQ(TrimNulls(c.text, c.length), c.expected) << c.length;
}

// The port is upper-cased and joined to the description with " - " even when either side is empty,
// so "" with "Modem" gives " - Modem". The leading "" is left untouched.
TEST(AddPortEntryTest, UpperCasePortDashDescription) {
    List list{""};
    AddPortEntry(list, "com3", "USB Serial Port");
    AddPortEntry(list, "", "Modem");
    AddPortEntry(list, "Com12", "");
    EXPECT_EQ(list, (List{"", "COM3 - USB Serial Port", " - Modem", "COM12 - "}));
}

// The four groups are adapters, modems, other USB and attached ports. In the first and third group
// a "(COM" after the first character cuts the description, and the rest is trimmed: " (COM4)"
// gives "". The match is case-sensitive, so "Port(Com7)" stays whole. Modem names are only
// trimmed, and the last group is kept as given.
TEST(BuildPortListTest, GroupsInOrderWithTheirDescriptionRules) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        PortGroups groups;
        List expected;
    } cases[] = {
        {"nothing", {}, {""}},
        {"groups in order, each in its own order",
         {{{"COM10", "USB Serial Port (COM10)"}, {"COM9", "FT232R USB UART (/dev/ttyUSB0)"}},
          {{"COM11", "USB Modem"}},
          {{"COM12", "CP2102 (COM12)"}},
          {{"COM13", "/tmp/logger"}}},
         {"", "COM10 - USB Serial Port", "COM9 - FT232R USB UART (/dev/ttyUSB0)", "COM11 - USB Modem",
          "COM12 - CP2102", "COM13 - /tmp/logger"}},
        {"(COM at the start keeps the name whole, only the first (COM counts",
         {{{"COM4", "(COM4)  "}}, {}, {{"COM5", "(COM5) adapter (COM5)"}}, {}},
         {"", "COM4 - (COM4)", "COM5 - (COM5) adapter (COM5)"}},
        {"(COM after the first character cuts, blanks count as characters",
         {{{"COM4", " (COM4)"}, {"COM6", "X(COM6"}, {"COM7", "Port(Com7)"}}, {}, {}, {}},
         {"", "COM4 - ", "COM6 - X", "COM7 - Port(Com7)"}},
        {"modem names are only trimmed; their ports upper case and trimmed",
         {{}, {{" com5 ", "  Standard Modem (COM5)  "}, {"", "Orphan modem"}}, {}, {}},
         {"", "COM5 - Standard Modem (COM5)", " - Orphan modem"}},
        {"device ports are upper case, not trimmed",
         {{{"com3", "A"}}, {}, {{" com8", "B"}}, {}}, {"", "COM3 - A", " COM8 - B"}},
        {"NULs end names and ports",
         {{{"COM3\0junk"s, "USB Serial Port\0 (COM3)"s}}, {{"COM4\0"s, "Modem\0x"s}}, {}, {}},
         {"", "COM3 - USB Serial Port", "COM4 - Modem"}},
        {"duplicates are kept in order",
         {{{"COM3", "First"}}, {{"COM3", "Second"}}, {{"COM3", "Third"}}, {}},
         {"", "COM3 - First", "COM3 - Second", "COM3 - Third"}},
    };
    // Streaming c.what names the failing case.
    for (const Case& c : cases) EXPECT_EQ(Built(c.groups), c.expected) << c.what;
}

// The origin picks the group: adapters, then modems, other USB and overrides, each in key order.
// The Builtin COM1 appears nowhere in the expected list.
TEST(PortGroupsFromMapTest, OriginsChooseTheGroup) {
    using platform::PortOrigin;
    std::map<int, platform::PortMapEntry> map{
        {1, {1, "/dev/ttyS0", "", PortOrigin::Builtin}},
        {2, {2, "/tmp/emu", "/tmp/emu", PortOrigin::Override}},
        {9, {9, "/dev/ttyUSB1", "CP2102 (/dev/ttyUSB1)", PortOrigin::OtherUsb}},
        {10, {10, "/dev/ttyACM0", "USB Modem (/dev/ttyACM0)", PortOrigin::Modem}},
        {11, {11, "/dev/ttyUSB0", "FT232R USB UART (/dev/ttyUSB0)", PortOrigin::FtdiAdapter}},
        {12, {12, "/dev/ttyUSB2", "FT232R USB UART (/dev/ttyUSB2)", PortOrigin::FtdiAdapter}},
    };
    EXPECT_EQ(Built(PortGroupsFromMap(map)),
              (List{"", "COM11 - FT232R USB UART (/dev/ttyUSB0)", "COM12 - FT232R USB UART (/dev/ttyUSB2)",
                    "COM10 - USB Modem (/dev/ttyACM0)", "COM9 - CP2102 (/dev/ttyUSB1)", "COM2 - /tmp/emu"}));
}

// EnumeratePorts as the connect dialog calls it, on a fake tree.
class EnumeratePortsTest : public ::testing::Test {
protected:
    // Two stale entries are seeded to show EnumeratePorts rebuilds the list rather than appending
    // to it.
    List Enumerate() {
        List list{"stale", "entries"};
        EnumeratePorts(list);
        return list;
    }

    // sys_ and settings_ are declared before the guards, so they already exist when root_ and dir_
    // read their paths. ports_ passes std::nullopt for TAVIMO_COMPORTS, so no attached ports come
    // from outside the test.
    FakeSysfs sys_;
    QTemporaryDir settings_;
    EnvGuard root_{"TAVIMO_SYSFS_ROOT", sys_.RootText()};
    EnvGuard dir_{"TAVIMO_SETTINGS_DIR", settings_.path().toStdString()};
    EnvGuard ports_{"TAVIMO_COMPORTS", std::nullopt};
};

// Only the three USB ports are listed; the platform ttyS0 and the virtual tty1 are left out. COM
// numbers from 9 up follow the sorted tty names, ttyACM0 9, ttyUSB0 10, ttyUSB1 11, while the list
// order follows the groups: adapter, modem, then other USB.
TEST_F(EnumeratePortsTest, AdaptersThenModemsThenOtherUsbPorts) {
    sys_.AddPlatformTty("ttyS0");
    sys_.AddVirtualTty("tty1");
    sys_.AddCp210x("ttyUSB1", "1-2");
    sys_.AddModem("ttyACM0", "1-3");
    sys_.AddFtdi("ttyUSB0", "1-1", "A601XYZ");
    // Numbers follow the tty names (ttyACM0, ttyUSB0, ttyUSB1); the list
    // follows the groups.
    const List expected{"", "COM10 - FT232R USB UART (/dev/ttyUSB0)", "COM9 - USB Modem 56k (/dev/ttyACM0)",
                        "COM11 - CP2102 USB to UART Bridge Controller (/dev/ttyUSB1)"};
    EXPECT_EQ(Enumerate(), expected);
    // A second call on the same tree must give the same numbers and order.
    EXPECT_EQ(Enumerate(), expected);
}

// The adapter keeps COM9 even though the new ttyUSB0 sorts before it. The newcomer takes COM10,
// and its product string "US232R" becomes its name.
TEST_F(EnumeratePortsTest, AnAdapterKeepsItsEntryWhenAnotherArrives) {
    sys_.AddFtdi("ttyUSB1", "1-4", "A601XYZ");
    EXPECT_EQ(Enumerate(), (List{"", "COM9 - FT232R USB UART (/dev/ttyUSB1)"}));
    sys_.AddFtdi("ttyUSB0", "1-1", "B7001", "US232R");
    EXPECT_EQ(Enumerate(),
              (List{"", "COM9 - FT232R USB UART (/dev/ttyUSB1)", "COM10 - US232R (/dev/ttyUSB0)"}));
}

// "(COM4)" starts the adapter name, so it stays whole with its path. The modem name is only
// trimmed. The CP2102 name is cut at its "(COM", leaving just "Bridge".
TEST_F(EnumeratePortsTest, ProductNamesWithComInThem) {
    sys_.AddFtdi("ttyUSB0", "1-1", "S1", "(COM4)");
    sys_.AddCp210x("ttyUSB1", "1-2", "S2", "Bridge (COM7)");
    sys_.AddModem("ttyACM0", "1-3", 2, "Modem (COM3)");
    EXPECT_EQ(Enumerate(), (List{"", "COM10 - (COM4) (/dev/ttyUSB0)", "COM9 - Modem (COM3) (/dev/ttyACM0)",
                                 "COM11 - Bridge"}));
}

// A tree with no USB ports, with no class folder, or with no root at all still gives the empty
// element 0 alone.
TEST_F(EnumeratePortsTest, EmptyTreeGivesOnlyElementZero) {
    EXPECT_EQ(Enumerate(), (List{""}));
    sys_.AddPlatformTty("ttyS0");
    sys_.AddVirtualTty("tty1");
    EXPECT_EQ(Enumerate(), (List{""}));
    sys_.Remove("class");
    EXPECT_EQ(Enumerate(), (List{""}));
    // This inner guard overrides root_ and points at a path that does not exist.
    EnvGuard missing("TAVIMO_SYSFS_ROOT", sys_.RootText() + "/absent");
    EXPECT_EQ(Enumerate(), (List{""}));
}

// The bare device still appears, under the generic name "USB Serial Port".
TEST_F(EnumeratePortsTest, BrokenTreeGivesACleanList) {
    // A plain USB port with no descriptor strings, interface files or driver.
    std::string bare = sys_.AddUsbDevice({"1-1", "067b", "2303", "", "", ""});
    std::filesystem::create_directories(sys_.Path(bare + "/1-1:1.0"));
    sys_.AddUsbSerialTty(bare + "/1-1:1.0", "ttyUSB0", "");
    // A modem whose interface lost its protocol: an other USB port.
    sys_.AddModem("ttyACM0", "1-2");
    sys_.Remove(std::string(FakeSysfs::kHost) + "/1-2/1-2:1.0/bInterfaceProtocol");
    // Left out: a dangling link, a USB device without idVendor.
    sys_.Link("class/tty/ttyUSB2", "devices/nowhere/ttyUSB2");
    std::string noVendor = sys_.AddUsbDevice({"1-3", "0403", "6001", "", "", ""});
    sys_.Remove(noVendor + "/idVendor");
    sys_.AddUsbSerialTty(sys_.AddInterface(noVendor, {0, 0xff, 0, 0, "ftdi_sio"}), "ttyUSB3", "ftdi_sio");

    EXPECT_EQ(Enumerate(), (List{"", "COM9 - USB Modem 56k (/dev/ttyACM0)", "COM10 - USB Serial Port (/dev/ttyUSB0)"}));
}

// TAVIMO_COMPORTS binds COM9 and COM14 to paths. COM9 is the number the modem would get, and the
// modem drops out of the list. The attached ports come last, named by their paths, while the
// adapter keeps COM10.
TEST_F(EnumeratePortsTest, AttachedPortsComeLastAndHideWhatTheyReplace) {
    sys_.AddFtdi("ttyUSB0", "1-1", "A601XYZ");
    sys_.AddModem("ttyACM0", "1-2");
    EnvGuard attach("TAVIMO_COMPORTS", "COM9=/tmp/logger-link,COM14=/tmp/modem-link");
    EXPECT_EQ(Enumerate(), (List{"", "COM10 - FT232R USB UART (/dev/ttyUSB0)", "COM9 - /tmp/logger-link",
                                 "COM14 - /tmp/modem-link"}));
}

}  // namespace enumerate_test
