#pragma once
// A test fixture: the radio emulator on a pseudo-terminal, reached as COM9
// through the port map, with two logger emulators behind it, and the
// program connected as its connect dialog leaves it (port open, radio in
// command mode, system id read). The tick is shortened to 5 ms.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "access/core/AddressBook.h"
#include "access/network/MainShell.h"
#include "access/network/RadioLink.h"
#include "emulators/lib/RadioEmulator.h"
#include "logger/Comm.h"
#include "logger/Connect.h"
#include "platform/LocaleInfo.h"
#include "platform/SettingsStore.h"
#include "platform/Ticks.h"

namespace radiotest {

// The two remote loggers: entries of the address book and their radios.
inline multi::ClientEntry Entry(const std::string& name, uint8_t channel, std::array<uint8_t, 6> mac) {
    multi::ClientEntry e;
    e.Name = name;
    e.Channel = channel;
    e.Mac = mac;
    return e;
}
inline const multi::ClientEntry kNorth = Entry("North", 0x10, {0x00, 0x40, 0x9D, 0x2F, 0x31, 0xC7});
inline const multi::ClientEntry kSouth = Entry("South", 0x11, {0x00, 0x40, 0x9D, 0x2F, 0x31, 0xC8});

inline emu::RadioClientSettings RadioOf(const multi::ClientEntry& e, int signal) {
    return {e.Channel, {e.Mac[3], e.Mac[4], e.Mac[5]}, signal};
}

class RadioFixture : public ::testing::Test {
protected:
    explicit RadioFixture(emu::RadioServerSettings radio = {}) : net_(emu::RadioOptions{{}, radio, {}, {}, false}) {
        emu::LoggerOptions north;
        north.firmware = 31;
        north.analog = 3;
        north.pulse = 1;
        emu::LoggerOptions south;
        south.firmware = 47;
        south.analog = 2;
        south.pulse = 0;
        south.sampleOnDemand = false;
        net_.AddLogger(RadioOf(kNorth, 200), north);
        net_.AddLogger(RadioOf(kSouth, 120), south);
    }

    void SetUp() override {
        platform::SetTickLength(std::chrono::milliseconds(5));
        std::string error;
        ASSERT_TRUE(net_.Start(&error)) << error;
        ::setenv("TAVIMO_COMPORTS", ("COM9=" + net_.Radio().SlavePath()).c_str(), 1);
        ResetLink();
        gCommTimeout = multi::kCommTimeout;
        multi::Port = "COM9";
        multi::Baud = "38400";
        ASSERT_TRUE(Connect());
    }
    void TearDown() override {
        ClosePort();
        net_.Stop();
        ResetLink();
        platform::InjectLocale(std::nullopt);
        platform::SetTickLength(platform::kRealTickLength);
        gCommTimeout = 10;
    }
    static void ResetLink() {
        multi::gLinkState = multi::LinkState::Disconnected;
        multi::gCommBusy = false;
        multi::gShuttingDown = false;
        multi::gIdleTicks = 0;
        multi::ForgetRadioSettings();
        gConnected = false;
    }
    // What the connect dialog does: open, command mode, system id.
    bool Connect() {
        if (!multi::OpenPort(multi::PortNumberOfSetting(multi::Port), multi::Baud + ",N,8,1")) return false;
        multi::gLinkState = multi::LinkState::Connecting;
        if (!multi::EnterCommandMode()) return false;
        multi::gSystemId = multi::ReadSystemId();
        gConnected = true;
        return true;
    }
    emu::RadioEmulator& Radio() { return net_.Radio(); }
    emu::LoggerEmulator& Logger(int i) { return net_.Logger(i); }
    void RadioFault(const std::string& faults) {
        std::string error;
        ASSERT_TRUE(Radio().AddFaults(faults, &error)) << error;
    }
    void LoggerFault(int i, const std::string& faults) {
        std::string error;
        ASSERT_TRUE(Logger(i).AddFaults(faults, &error)) << error;
    }

    emu::RadioNetwork net_;
};

// What TavimoAccess finds at start-up in its window tests: the radio network
// started and mapped as COM9, the settings folder `settingsDir`, and the
// address book `book` of these entries, named in the settings with the port
// and the baud.
inline ::testing::AssertionResult StartNetworkWithBook(emu::RadioNetwork& net, const std::string& settingsDir,
                                                       const std::string& book, const std::vector<multi::ClientEntry>& entries) {
    std::string error;
    if (!net.Start(&error)) return ::testing::AssertionFailure() << "radio network: " << error;
    ::setenv("TAVIMO_COMPORTS", ("COM9=" + net.Radio().SlavePath()).c_str(), 1);
    ::setenv("TAVIMO_SETTINGS_DIR", settingsDir.c_str(), 1);
    if (multi::WriteAddressBook(book, entries) != multi::BookError::None)
        return ::testing::AssertionFailure() << "address book not written: " << book;
    if (!platform::SaveSettings(multi::kAccessSettingsApp, multi::kAccessSettingsSection,
                                {{"Port", "COM9"}, {"Baud", "38400"}, {"AddressBook", book}}))
        return ::testing::AssertionFailure() << "settings not saved in " << settingsDir;
    return ::testing::AssertionSuccess();
}

} // namespace radiotest
