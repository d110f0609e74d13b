#pragma once
// A fixture for a program's main window end to end against the logger
// emulator: a folder of its own for the program's settings and the
// emulator's link, the emulator reached as COM9, ticks of 20 ms and a fixed
// locale. Window is the main window's class; the test makes it in window_.
#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "emulators/lib/LoggerEmulator.h"
#include "logger/Comm.h"
#include "logger/Connect.h"
#include "platform/Help.h"
#include "platform/LocaleInfo.h"
#include "platform/Ticks.h"

namespace testsupport {

template <class Window>
class EmulatedWindowTest : public ::testing::Test {
protected:
    explicit EmulatedWindowTest(platform::LocaleFacts locale) : locale_(std::move(locale)) {}

    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ::setenv("TAVIMO_SETTINGS_DIR", Path("settings").c_str(), 1);
        QDir().mkpath(QString::fromStdString(Path("settings")));
        platform::InjectLocale(locale_);
        platform::SetTickLength(std::chrono::milliseconds(20));
        gErrorTrapping = true;
    }

    // The window is shut down and gone before the port and the emulator.
    void TearDown() override {
        if (window_ && !window_->ShutDownDone()) window_->close();
        window_.reset();
        ClosePort();
        gConnected = false;
        if (logger_) logger_->Stop();
        platform::SetTickLength(platform::kRealTickLength);
        platform::InjectLocale(std::nullopt);
        platform::AbortWaits(false);
        platform::SetHelpViewer({});
        ::unsetenv("TAVIMO_COMPORTS");
        gErrorTrapping = true;
    }

    std::string Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)).toStdString(); }

    // The logger emulator linked as Path("logger") and mapped to COM9.
    void StartLogger(emu::LoggerOptions opt = {}) {
        opt.linkPath = Path("logger");
        logger_ = std::make_unique<emu::LoggerEmulator>(opt);
        std::string error;
        ASSERT_TRUE(logger_->Start(&error)) << error;
        ::setenv("TAVIMO_COMPORTS", ("COM9=" + opt.linkPath).c_str(), 1);
    }

    QTemporaryDir dir_;
    std::unique_ptr<emu::LoggerEmulator> logger_;
    std::unique_ptr<Window> window_;

private:
    platform::LocaleFacts locale_;
};

} // namespace testsupport
