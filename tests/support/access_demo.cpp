// tavimo-access-demo: what the demo of TavimoAccess needs beside the radio
// emulator (scripts/access-demo.sh starts both).
//
//   tavimo-access-demo prepare FOLDER
//       Writes into FOLDER the address book "Demo.tvb" of three remote
//       loggers and a memory image for each, holding its settings (one of
//       them a three-channel flow logger measuring in feet), and stores the
//       program's settings (the server radio on COM9 at 38400 baud, that
//       address book) in the settings folder ($TAVIMO_SETTINGS_DIR).
//       Prints one tavimo-radio-emulator --client argument a line, for the
//       loggers of the book.
//   tavimo-access-demo snapshot OUTPUT.png
//       Runs the real main window and client windows against the radio that
//       TAVIMO_COMPORTS attaches as COM9, connects in the connect dialog as
//       an operator would, opens each logger's window, reads a sample from
//       each, shows the flow logger in the Flow layout and saves the main
//       window as PNG.
//
// The book and the images are written by the program's own writer and
// encoders, so they are what the program itself would write.
#include <QApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPushButton>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "access/clients/ClientDisplay.h"
#include "access/clients/frmClient.h"
#include "access/clients/tests/ClientImage.h"
#include "access/core/AddressBook.h"
#include "access/core/ClientWindows.h"
#include "access/network/MainShell.h"
#include "access/network/frmConnect.h"
#include "access/network/frmMain.h"
#include "builds/flow/FlowState.h"
#include "emulators/lib/LoggerMemory.h"
#include "logger/Connect.h"
#include "logger/windows/CMessage.h"
#include "logger_app/logic/MainState.h"
#include "platform/SettingsStore.h"
#include "tests/support/MainWindowDriver.h"

using namespace std::chrono_literals;

namespace {

// One logger of the demo network.
struct DemoLogger {
    const char* name;
    uint8_t channel;
    std::array<uint8_t, 6> mac;
    int analog;
    int pulse;
    const char* file; // its memory image in the demo folder
    clienttest::ImageSpec settings;
};

clienttest::ImageSpec Settings(const char* name, const char* interval, const char* units0, double upper0,
                               int flowMode) {
    clienttest::ImageSpec s;
    s.name = name;
    s.interval = interval;
    s.units0 = units0;
    s.upper0 = upper0;
    s.flow.FlowMode = static_cast<uint8_t>(flowMode);
    return s;
}

// Three loggers on three channels; the first measures a level in feet on
// the first of its three channels and shows flow by Manning's equation.
std::vector<DemoLogger> DemoLoggers() {
    return {
        {"Mill Creek Flow", 0x10, {0x00, 0x40, 0x9D, 0x2F, 0x31, 0xC7}, 3, 1, "mill-creek.bin",
         Settings("Mill Creek Flow", "15 minutes", "Feet", 2, flow::kManning)},
        {"North Reservoir", 0x12, {0x00, 0x40, 0x9D, 0x2F, 0x31, 0xC8}, 2, 0, "north-reservoir.bin",
         Settings("North Reservoir", "15 minutes", "%", 100, flow::kNoFlow)},
        {"South Well", 0x14, {0x00, 0x40, 0x9D, 0x2F, 0x31, 0xC9}, 4, 1, "south-well.bin",
         Settings("South Well", "15 minutes", "Meters", 50, flow::kNoFlow)},
    };
}

constexpr const char* kBookName = "Demo.tvb";
constexpr int kDemoRecords = 96; // a day of quarter-hour records

int Prepare(const std::string& folder) {
    // The demo's settings go into a folder of its own, never over the
    // operator's.
    const char* settings = std::getenv("TAVIMO_SETTINGS_DIR");
    if (!settings || !*settings) {
        std::fprintf(stderr, "tavimo-access-demo: set TAVIMO_SETTINGS_DIR to the demo's settings folder\n");
        return 2;
    }
    const std::vector<DemoLogger> loggers = DemoLoggers();
    std::vector<multi::ClientEntry> book;
    std::vector<std::string> clients;
    for (const DemoLogger& l : loggers) {
        const clienttest::EncodedImage image = clienttest::EncodeClientImage(l.settings, l.analog, l.pulse);
        if (!image.general || !image.flow) {
            std::fprintf(stderr, "tavimo-access-demo: the settings of %s cannot be encoded\n", l.name);
            return 1;
        }
        emu::LoggerMemory memory;
        clienttest::StoreClientImage(image.bytes, [&](long address, std::span<const uint8_t> bytes) {
            memory.Write(address, bytes);
        });
        const std::string path = folder + "/" + l.file;
        std::string error;
        if (!memory.Save(path, &error)) {
            std::fprintf(stderr, "tavimo-access-demo: %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
        multi::ClientEntry e;
        e.Name = l.name;
        e.Channel = l.channel;
        e.Mac = l.mac;
        book.push_back(e);
        char radio[96];
        std::snprintf(radio, sizeof radio, "%02X:%02X%02X%02X:analog=%d:pulse=%d:records=%d:memory=", l.channel,
                      l.mac[3], l.mac[4], l.mac[5], l.analog, l.pulse, kDemoRecords);
        clients.push_back(radio + path);
    }
    const std::string bookPath = folder + "/" + kBookName;
    if (const multi::BookError e = multi::WriteAddressBook(bookPath, book); e != multi::BookError::None) {
        std::fprintf(stderr, "tavimo-access-demo: %s: %s\n", bookPath.c_str(), multi::BookErrorText(e));
        return 1;
    }
    if (!platform::SaveSettings(multi::kAccessSettingsApp, multi::kAccessSettingsSection,
                                {{"Port", "COM9"}, {"Baud", "38400"}, {"AddressBook", bookPath}})) {
        std::fprintf(stderr, "tavimo-access-demo: cannot write %s\n",
                     platform::SettingsFilePath(multi::kAccessSettingsApp).c_str());
        return 1;
    }
    for (const std::string& c : clients) std::printf("%s\n", c.c_str());
    return 0;
}

int Snapshot(const char* output) {
    const int count = static_cast<int>(DemoLoggers().size());
    MessageBoxScript boxes; // a message would be answered, and reported below
    testsupport::DialogAnswer<multi::frmConnect> connect([](multi::frmConnect& d) { d.cmdConnect->click(); });
    multi::frmMain main({TAVIMO_VERSION_MAJOR, TAVIMO_VERSION_MINOR, TAVIMO_VERSION_PATCH});
    main.SetClientWindowFactory([] { return multi::NewClientWindow(); });
    main.MDIForm_Load();
    if (!testsupport::PumpUntil([&] { return main.lvwClients->count() == count && connect.Count() > 0; }, 60s) ||
        !gConnected) {
        std::fprintf(stderr, "tavimo-access-demo: no server radio answered on COM9\n");
        return 1;
    }
    // As an operator would: open each logger's window from the list and get
    // a sample; the flow logger's window then shows its Flow layout.
    std::vector<multi::frmClient*> windows;
    for (int n = 1; n <= count; ++n) {
        main.lvwClients->setCurrentRow(n - 1);
        main.mnuViewClient_Click();
        const multi::ClientEntry* e = multi::ClientAt(n);
        auto* w = e && e->WindowIndex >= 0 ? dynamic_cast<multi::frmClient*>(multi::ClientWindowAt(e->WindowIndex))
                                           : nullptr;
        if (!w) {
            std::fprintf(stderr, "tavimo-access-demo: the window of %s did not open\n", e ? e->Name.c_str() : "?");
            return 1;
        }
        windows.push_back(w);
        main.mdiArea->setActiveSubWindow(main.SubWindowOf(w));
        testsupport::PumpUntil([w] { return w->Active; }, 5s);
        testsupport::PumpUntil([&] { return main.cmdGetSettings->isEnabled(); }, 10s);
        main.cmdGetSettings_Click();
        if (!w->SettingsValid) {
            std::fprintf(stderr, "tavimo-access-demo: %s did not answer\n", e->Name.c_str());
            return 1;
        }
    }
    windows[0]->cmdFlow->click();
    // Room for the three windows side by side: the flow window at the top
    // left, the others beside it; the flow logger selected in the list.
    main.resize(1640, 720);
    main.lvwClients->setCurrentRow(0);
    int x = 0;
    for (multi::frmClient* w : windows) {
        QMdiSubWindow* sub = main.SubWindowOf(w);
        sub->move(x, 0);
        x += sub->width();
    }
    main.mdiArea->setActiveSubWindow(main.SubWindowOf(windows[0]));
    // A second so that the windows' timers have drawn the bars.
    testsupport::PumpUntil([] { return false; }, 1s);
    const QPixmap picture = main.grab();
    if (!picture.save(QString::fromLocal8Bit(output), "PNG")) {
        std::fprintf(stderr, "tavimo-access-demo: cannot write %s\n", output);
        return 1;
    }
    std::printf("%s: %dx%d, %d loggers listed, %zu message boxes\n", output, picture.width(), picture.height(),
                main.lvwClients->count(), boxes.Asked().size());
    for (const auto& asked : boxes.Asked()) std::printf("  message \"%s\": %s\n", asked.title.c_str(), asked.prompt.c_str());
    main.close();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    // Preparing needs no display.
    if (argc == 3 && command == "prepare") return Prepare(argv[2]);
    if (argc == 3 && command == "snapshot") {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Tavimo Access"));
        return Snapshot(argv[2]);
    }
    std::fprintf(stderr, "usage: tavimo-access-demo prepare FOLDER | snapshot OUTPUT.png\n");
    return 2;
}
