// tavimo-logger-demo: what the demo of the logger programs needs beside the
// logger emulator (scripts/run-demo.sh starts both).
//
//   tavimo-logger-demo prepare PROGRAM IMAGE
//       Writes the memory image (.bin) of a logger with three analog
//       channels and one pulse channel as PROGRAM (TavimoDOMonitor,
//       TavimoLoggerII or TavimoFlowMonitor) leaves it after preparing it:
//       our id and that program's default settings, with the sample
//       interval set to the spacing of the emulator's history records (15
//       minutes), as an operator would set it. The emulator loads it
//       (--memory) and stores its history after them (--records), so the
//       program finds a prepared logger, and a preparation, which erases
//       the flash, does not take the history away before it can be shown.
//       An IMAGE that is there already is left as it is.
//   tavimo-logger-demo probe LINK
//       Reads the id, the record count, the sample interval and the
//       history of the logger on LINK, as bytes on the line, and prints
//       "id ID, N records, sampling every INTERVAL; downloaded M records
//       with K retries, wrap F" (F: the settings' wrap flag) for the demo's
//       tests.
//
// The settings are written by the programs' own encoders, so they are what
// the program itself would write.
#include <cstdio>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <span>
#include <string>
#include <vector>

#include "builds/flow/FlowBuild.h"
#include "builds/flow/FlowImage.h"
#include "builds/oxygen/Oxygen.h"
#include "emulators/lib/LoggerEmulator.h"
#include "emulators/lib/LoggerMemory.h"
#include "logger/Frame.h"
#include "logger/Protocol.h"
#include "logger/config.h"
#include "logger_app/logic/MainLogic.h"

namespace {

constexpr int kAnalog = 3, kPulse = 1;

// The general part at its places in logger memory, and the build's own
// block (the image after the general part) at its address.
void StoreImage(emu::LoggerMemory& memory, std::span<const uint8_t> image, long blockAddress) {
    memory.Write(8, image.subspan(0, 242));
    memory.Write(256, image.subspan(242, 48));
    if (image.size() > static_cast<size_t>(kGeneralImageSize))
        memory.Write(blockAddress, image.subspan(static_cast<size_t>(kGeneralImageSize)));
}

// The emulator's records are this far apart (its default), as a settings
// interval text: "15 minutes".
std::string RecordSpacing() {
    const int seconds = emu::LoggerOptions{}.historyInterval;
    struct Unit {
        int seconds;
        const char* word;
    };
    for (const Unit u : {Unit{86400, "day"}, Unit{3600, "hour"}, Unit{60, "minute"}, Unit{1, "second"}})
        if (seconds % u.seconds == 0) {
            const int n = seconds / u.seconds;
            return std::to_string(n) + " " + u.word + (n == 1 ? "" : "s");
        }
    return {};
}

int Prepare(const std::string& program, const std::string& path) {
    NumAnalogChannels = kAnalog;
    NumDigitalChannels = kPulse;
    std::vector<uint8_t> image;
    long blockAddress = 0;
    bool encoded = false;
    // The defaults sample once a day; the history the emulator adds holds a
    // record every 15 minutes, and the logger's settings say so too.
    auto spacing = [] { SampleInterval = RecordSpacing(); };
    if (program == "TavimoDOMonitor") {
        oxygen::SetDefaultSettings();
        spacing();
        encoded = oxygen::EncodeSettings(image);
        blockAddress = 768; // the oxygen block
    } else if (program == "TavimoLoggerII") {
        SetGeneralDefaultSettings();
        spacing();
        image.assign(kGeneralImageSize, 0);
        encoded = EncodeGeneralSettings(image);
    } else if (program == "TavimoFlowMonitor") {
        flow::SetDefaultSettings();
        spacing();
        encoded = flow::EncodeSettings(image);
        blockAddress = flow::kFlowBlockAddress;
    } else {
        std::fprintf(stderr, "tavimo-logger-demo: no logger program %s\n", program.c_str());
        return 2;
    }
    if (!encoded) {
        std::fprintf(stderr, "tavimo-logger-demo: the default settings of %s cannot be encoded\n", program.c_str());
        return 1;
    }
    if (struct stat st{}; ::lstat(path.c_str(), &st) == 0) {
        std::fprintf(stderr, "tavimo-logger-demo: %s is there already: left as it is\n", path.c_str());
        return 0;
    }
    emu::LoggerMemory memory;
    const std::string id = mainwindow::PreparedLoggerId({TAVIMO_VERSION_MAJOR, TAVIMO_VERSION_MINOR, TAVIMO_VERSION_PATCH});
    memory.Write(0, std::span(reinterpret_cast<const uint8_t*>(id.data()), id.size()));
    StoreImage(memory, image, blockAddress);
    std::string error;
    if (!memory.Save(path, &error)) {
        std::fprintf(stderr, "tavimo-logger-demo: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    return 0;
}

using Bytes = std::vector<uint8_t>;

// The logger's line as bytes: a request frame out, its acknowledgement and
// reply frame in, each within a second.
class Line {
public:
    explicit Line(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
        termios tio{};
        if (fd_ >= 0 && ::tcgetattr(fd_, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(fd_, TCSANOW, &tio);
        }
    }
    ~Line() {
        if (fd_ >= 0) ::close(fd_);
    }
    // The reply's payload of n bytes; empty on any failure.
    Bytes Exchange(const Bytes& payload, int n) const {
        const Bytes request = frame::Encode(payload);
        if (fd_ < 0 || ::write(fd_, request.data(), request.size()) != static_cast<ssize_t>(request.size())) return {};
        uint8_t b = 0;
        if (!Byte(b) || b != protocol::kReplyAck || !Byte(b) || b != protocol::kFrameStart) return {};
        Bytes wire{b};
        while (Byte(b)) {
            wire.push_back(b);
            if (b == protocol::kFrameEnd && wire.size() > 2) {
                const auto d = frame::Decode(wire, n);
                return d.error == frame::DecodeError::None ? d.payload : Bytes{};
            }
        }
        return {};
    }

private:
    bool Byte(uint8_t& b) const {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 1000) == 1 && ::read(fd_, &b, 1) == 1;
    }
    int fd_;
};

int Probe(const std::string& link) {
    Line line(link);
    const Bytes id = line.Exchange({protocol::kCmdReadMemory, 0, 0, 0, 8}, 11);
    const Bytes status = line.Exchange({protocol::kCmdStatus}, 5);
    const Bytes info = line.Exchange({protocol::kCmdLoggerInfo}, 8);
    if (id.size() != 11 || status.size() != 5 || info.size() != 8 || info[1] + info[2] == 0) {
        std::fprintf(stderr, "tavimo-logger-demo: no logger answered on %s\n", link.c_str());
        return 1;
    }
    // The settings' general part, decoded as the program decodes it.
    Bytes settings;
    for (const auto& [address, count] : {std::pair<long, int>{8, 242}, std::pair<long, int>{256, 48}}) {
        const Bytes r = line.Exchange({protocol::kCmdReadMemory, static_cast<uint8_t>(address & 0xFF),
                                       static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address >> 16),
                                       static_cast<uint8_t>(count)},
                                      count + 3);
        if (r.size() != static_cast<size_t>(count + 3)) {
            std::fprintf(stderr, "tavimo-logger-demo: the settings of the logger on %s could not be read\n",
                         link.c_str());
            return 1;
        }
        settings.insert(settings.end(), r.begin() + 3, r.end());
    }
    NumAnalogChannels = info[1];
    NumDigitalChannels = info[2];
    if (!DecodeGeneralSettings(settings)) {
        std::fprintf(stderr, "tavimo-logger-demo: the settings of the logger on %s do not decode\n", link.c_str());
        return 1;
    }
    // The history as the download asks for it: the first page, the next,
    // or the same again after a failed exchange.
    const int perPage = 240 / (2 * (info[1] + info[2]) + 4);
    long records = 0;
    int retries = 0;
    for (uint8_t x = 0; retries <= 100;) {
        const Bytes page = line.Exchange({protocol::kCmdHistoryPage, x}, 241);
        if (page.size() != 241) {
            ++retries;
            x = 2;
            continue;
        }
        records += page[0];
        if (page[0] < perPage) break;
        x = 1;
    }
    std::printf("id %s, %d records, sampling every %s; downloaded %ld records with %d retries, wrap %d\n",
                std::string(id.begin() + 3, id.end()).c_str(), status[0] | status[1] << 8 | status[2] << 16,
                SampleInterval.c_str(), records, retries, int{DataWrapAroundFlag});
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "prepare") == 0) return Prepare(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "probe") == 0) return Probe(argv[2]);
    std::fprintf(stderr, "usage: tavimo-logger-demo prepare PROGRAM IMAGE | probe LINK\n");
    return 2;
}
