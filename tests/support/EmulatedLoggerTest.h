#pragma once
// A fixture for the history download against the logger emulator on a
// pseudo-terminal: a fixed locale and an empty history buffer before each
// test; after it the port closed, the emulator stopped, its COM mapping
// and the locale undone. For example:
//   StartLogger(options);
//   ConnectLogger(46, "lateack=1500ms@0D#16"); // COM46 at 38400 baud
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "emulators/lib/LoggerEmulator.h"
#include "logger/Comm.h"
#include "logger/History.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "platform/LocaleInfo.h"

namespace testsupport {

class EmulatedLoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::InjectLocale(platform::LocaleFacts{9, "M/d/yyyy", false});
        gHistoryCount = 0;
    }
    void TearDown() override {
        ClosePort();
        if (logger_) logger_->Stop();
        ::unsetenv("TAVIMO_COMPORTS");
        platform::InjectLocale(std::nullopt);
    }

    // The logger emulator with these options, started.
    void StartLogger(const emu::LoggerOptions& options) {
        logger_ = std::make_unique<emu::LoggerEmulator>(options);
        std::string error;
        ASSERT_TRUE(logger_->Start(&error)) << error;
    }
    // The started logger's link as COM`port`, opened with `settings`, the
    // reply time-out 10 ticks, the logger's info read.
    void OpenLoggerPort(int port, const std::string& settings = "38400,N,8,1") {
        ::setenv("TAVIMO_COMPORTS", ("COM" + std::to_string(port) + "=" + logger_->SlavePath()).c_str(), 1);
        ASSERT_TRUE(OpenPort(port, settings));
        gCommTimeout = 10;
        ASSERT_TRUE(ReadLoggerInfo());
    }
    // OpenLoggerPort at 38400 baud, then the status read (gRecordCount) and
    // the faults given added to the logger ("": none).
    void ConnectLogger(int port, const std::string& faults = "") {
        OpenLoggerPort(port);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(ReadLoggerStatus());
        std::string error;
        if (!faults.empty()) {
            ASSERT_TRUE(logger_->AddFaults(faults, &error)) << error;
        }
        // The tests of the 0D rule keep it: the logger then refuses every
        // read by address at once, so that the download reads by 0D.
        if (!readsByAddress_) {
            ASSERT_TRUE(logger_->AddFaults(kRefuseAddressReads, &error)) << error;
        }
    }

    // Every 08 refused with a wrong byte: a logger that does not read its
    // history by address.
    static constexpr const char* kRefuseAddressReads = "badack@08*";
    // ConnectLogger leaves the logger reading by address (the download's
    // first way); otherwise it refuses 08 and the 0D rule reads the pages.
    bool readsByAddress_ = false;

    std::unique_ptr<emu::LoggerEmulator> logger_;
};

} // namespace testsupport
