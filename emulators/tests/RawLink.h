#pragma once
// A bare client of the logger emulator for its own tests: the slave side of
// the pseudo-terminal in raw mode, bytes out, bytes in with a deadline, and
// frames through the shared codec. Nothing of the programs' link layer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "emulators/lib/LoggerMemory.h"
#include "logger/Frame.h"
#include "logger/Protocol.h"

namespace rawlink {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// Waits until done() holds or the limit passes; true as soon as it holds.
// For what an emulator's thread does with bytes already written, which a
// busy machine delays by however long a fixed pause would have been.
template <class Done>
bool WaitUntil(Done done, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

class RawLink {
public:
    explicit RawLink(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) return;
        termios tio{};
        ::tcgetattr(fd_, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(fd_, TCSANOW, &tio);
        ::tcflush(fd_, TCIFLUSH);
    }
    ~RawLink() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool Open() const { return fd_ >= 0; }

    void Write(const Bytes& bytes) const {
        ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Reads until count bytes have come or the time is up; returns them.
    Bytes Read(size_t count, std::chrono::milliseconds within = 1000ms) const {
        Bytes out;
        const auto end = std::chrono::steady_clock::now() + within;
        while (out.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0) continue;
            uint8_t buf[512];
            ssize_t n = ::read(fd_, buf, std::min(sizeof buf, count - out.size()));
            if (n > 0) out.insert(out.end(), buf, buf + n);
        }
        return out;
    }
    // Whatever arrives within a short time: to show that nothing does.
    Bytes Quiet(std::chrono::milliseconds within = 100ms) const { return Read(4096, within); }

    // Sends a request frame; returns the first byte of the answer (-1: none).
    int Request(const Bytes& payload, std::chrono::milliseconds within = 1000ms) const {
        Write(frame::Encode(payload));
        Bytes b = Read(1, within);
        return b.empty() ? -1 : b[0];
    }
    // Reads a reply frame of n payload bytes; empty on any failure.
    Bytes ReplyFrame(int n) const {
        Bytes wire = Read(2); // start and LEN
        if (wire.size() < 2 || wire[0] != protocol::kFrameStart) return {};
        // Read on until the end byte; escapes make the length unknown.
        while (true) {
            Bytes b = Read(1);
            if (b.empty()) return {};
            wire.push_back(b[0]);
            if (b[0] == protocol::kFrameEnd) break;
        }
        auto d = frame::Decode(wire, n);
        return d.error == frame::DecodeError::None ? d.payload : Bytes{};
    }
    // A request answered by the acknowledgement and a reply frame.
    Bytes Exchange(const Bytes& payload, int n) const {
        if (Request(payload) != protocol::kReplyAck) return {};
        return ReplyFrame(n);
    }

private:
    int fd_ = -1;
};

// Status, then history pages until one is not full: the record bytes, and
// the record count that the status reported in `reported`.
inline std::vector<Bytes> DownloadHistory(const RawLink& link, int analog, int pulse, long& reported) {
    Bytes status = link.Exchange({0x0C}, 5);
    EXPECT_EQ(status.size(), 5u);
    reported = status.size() == 5 ? status[0] | status[1] << 8 | status[2] << 16 : -1;
    const int size = emu::RecordSize(analog, pulse);
    const int perPage = emu::RecordsPerPage(analog, pulse);
    std::vector<Bytes> records;
    for (uint8_t x = 0;; x = 1) {
        Bytes page = link.Exchange({0x0D, x}, 241);
        EXPECT_EQ(page.size(), 241u);
        if (page.size() != 241 || page[0] > perPage) break;
        for (int j = 0; j < page[0]; ++j)
            records.emplace_back(page.begin() + 1 + j * size, page.begin() + 1 + (j + 1) * size);
        if (page[0] < perPage) break;
    }
    return records;
}

// A logger's status request whose whole answer comes twice (the fault
// twiceack@0C): the acknowledgement and the frame, then both again.
inline ::testing::AssertionResult StatusSentAgainWhole(const RawLink& link) {
    const Bytes status = link.Exchange({0x0C}, 5);
    if (status.size() != 5) return ::testing::AssertionFailure() << "no status answer";
    if (link.Read(1) != Bytes{protocol::kReplyAck}) return ::testing::AssertionFailure() << "no acknowledgement again";
    if (link.ReplyFrame(5) != status) return ::testing::AssertionFailure() << "not the same frame again";
    return ::testing::AssertionSuccess();
}

// Downloaded records (as DownloadHistory gives them) from a generated
// history, `interval` seconds apart, whose clock stood still on `count`
// pages from `firstPage` on: every record of the run is the run's first,
// and the time rises by the interval from record to record outside it.
inline ::testing::AssertionResult StoppedClockHistory(const std::vector<Bytes>& records, int perPage, int firstPage,
                                                      int count, int interval) {
    auto time = [&](size_t k) {
        const Bytes& r = records[k];
        const uint32_t w = r[0] | r[1] << 8 | r[2] << 16 | static_cast<uint32_t>(r[3]) << 24;
        return emu::SecondsSince2000(emu::UnpackTimestamp(w));
    };
    const size_t first = static_cast<size_t>(firstPage) * static_cast<size_t>(perPage);
    const size_t end = first + static_cast<size_t>(count) * static_cast<size_t>(perPage);
    if (records.size() < end) return ::testing::AssertionFailure() << records.size() << " records, the run is longer";
    for (size_t k = 1; k < records.size(); ++k) {
        const bool inRun = k > first && k < end;
        if (inRun && records[k] != records[first])
            return ::testing::AssertionFailure() << "record " << k << " of the run differs from its first";
        if (!inRun && time(k) != time(k - 1) + interval)
            return ::testing::AssertionFailure() << "record " << k << " is " << time(k) - time(k - 1)
                                                 << " s after the one before";
    }
    return ::testing::AssertionSuccess();
}

// The status's record count; -1 when no status came.
inline long StatusCount(const RawLink& link) {
    const Bytes status = link.Exchange({0x0C}, 5);
    return status.size() == 5 ? status[0] | status[1] << 8 | status[2] << 16 : -1;
}

// Downloaded records (as DownloadHistory gives them) of a logger that
// generated some and logged on: record k carries the generated readings of
// record k + skipped (a wrapped memory's oldest are gone), and no record is
// older than the one before it.
inline ::testing::AssertionResult LoggedHistory(const std::vector<Bytes>& records, int analog, int pulse,
                                                long skipped = 0) {
    long long before = -1;
    for (size_t k = 0; k < records.size(); ++k) {
        const Bytes& r = records[k];
        const long j = static_cast<long>(k) + skipped;
        for (int c = 0; c < analog + pulse; ++c)
            if ((r[static_cast<size_t>(4 + 2 * c)] | r[static_cast<size_t>(5 + 2 * c)] << 8) !=
                emu::GeneratedValue(j, c, analog))
                return ::testing::AssertionFailure() << "record " << k << " channel " << c << " is not reading " << j;
        const uint32_t w = r[0] | r[1] << 8 | r[2] << 16 | static_cast<uint32_t>(r[3]) << 24;
        const long long t = emu::SecondsSince2000(emu::UnpackTimestamp(w));
        if (t < before) return ::testing::AssertionFailure() << "record " << k << " is older than the one before";
        before = t;
    }
    return ::testing::AssertionSuccess();
}

} // namespace rawlink
