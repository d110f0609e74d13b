#pragma once
// A test fixture for the client windows: the radio emulator with two
// emulated loggers behind it (access/network/tests/RadioFixture.h), their
// settings images stored in their memories, both in the address book, and
// client windows opened as the main window opens them: in an MDI area that
// keeps Active for the active sub-window, in the lowest free slot.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "access/clients/frmClient.h"
#include "access/clients/tests/ClientImage.h"
#include "access/core/AddressBook.h"
#include "access/core/ClientRecord.h"
#include "access/core/ClientWindows.h"
#include "access/network/tests/RadioFixture.h"
#include "builds/flow/FlowImage.h"
#include "builds/flow/FlowState.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "logger_app/logic/MainState.h"
#include "platform/LocaleInfo.h"

namespace clienttest {

// The image of these settings for a logger of these channel counts; the module's
// settings variables are as they were afterwards.
inline std::vector<uint8_t> MakeImage(const ImageSpec& s, int analog, int pulse) {
    EncodedImage e = EncodeClientImage(s, analog, pulse);
    EXPECT_TRUE(e.general);
    EXPECT_TRUE(e.flow);
    return e.bytes;
}

// Puts an image where the logger keeps it.
inline void Store(emu::LoggerEmulator& logger, const std::vector<uint8_t>& image) {
    StoreClientImage(image, [&](long address, std::span<const uint8_t> bytes) { logger.WriteMemory(address, bytes); });
}

// The image the logger holds now.
inline std::vector<uint8_t> Held(emu::LoggerEmulator& logger) {
    std::vector<uint8_t> image = logger.ReadMemory(8, 242);
    const std::vector<uint8_t> b = logger.ReadMemory(256, 48);
    const std::vector<uint8_t> c = logger.ReadMemory(512, 168);
    image.insert(image.end(), b.begin(), b.end());
    image.insert(image.end(), c.begin(), c.end());
    return image;
}

class ClientFixture : public radiotest::RadioFixture {
protected:
    void SetUp() override {
        radiotest::RadioFixture::SetUp();
        platform::LocaleFacts f;
        f.shortDatePattern = "MM/dd/yyyy";
        f.use24Hour = true;
        platform::InjectLocale(f);
        multi::gClients = {radiotest::kNorth, radiotest::kSouth};
        multi::gClientWindows.clear();
        multi::gClientWindowCount = 0;
        gBusy = false;

        north_.name = "North Weir";
        north_.rawUpper0 = 1000;
        north_.flow.FlowMode = flow::kManning;
        south_.name = "South Pipe";
        south_.interval = "1 hour";
        south_.units0 = "%";
        south_.upper0 = 100;
        south_.flow.FlowMode = flow::kNoFlow;
        Store(Logger(0), MakeImage(north_, 3, 1));
        Store(Logger(1), MakeImage(south_, 2, 0));

        area_ = std::make_unique<QMdiArea>();
        area_->resize(1400, 900);
        // The main window keeps Active for the active sub-window only.
        QObject::connect(area_.get(), &QMdiArea::subWindowActivated, [](QMdiSubWindow* active) {
            for (multi::ClientWindow* w : multi::gClientWindows)
                if (w) w->Active = active && active->widget() == w->Widget();
        });
        area_->show();
    }
    void TearDown() override {
        area_.reset(); // closes every window
        multi::gClients.clear();
        multi::gClientWindows.clear();
        multi::gClientWindowCount = 0;
        radiotest::RadioFixture::TearDown();
    }

    // Opens the window of entry n (from 1) as the main window does.
    multi::frmClient* Open(int entry) {
        multi::ClientWindow* w = multi::NewClientWindow();
        const int slot = multi::AddClientWindow(w);
        multi::ClientEntry& e = multi::gClients[static_cast<size_t>(entry - 1)];
        QMdiSubWindow* sub = area_->addSubWindow(w->Widget());
        sub->setAttribute(Qt::WA_DeleteOnClose);
        w->SetCaption(e.Name);
        w->ResetDisplay();
        w->ClientIndex = entry;
        e.WindowIndex = slot;
        e.State = multi::kEntryWindowOpen;
        sub->show();
        return static_cast<multi::frmClient*>(w);
    }
    // Selects the logger of entry n on the radio and reads its settings.
    bool ReadSettingsOf(multi::frmClient& w) {
        if (!multi::SelectClient(multi::gClients[static_cast<size_t>(w.ClientIndex - 1)])) return false;
        return w.GetSettings();
    }

    ImageSpec north_, south_;
    std::unique_ptr<QMdiArea> area_;
};

} // namespace clienttest
