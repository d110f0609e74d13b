// The logger emulator's memory-image loader: a file of any bytes, or a file
// made from the input: an image of its bytes repeated, or a file a little
// larger or smaller than an image. A file of exactly an image's size loads
// as it stands; any other is refused with a reason and leaves the memory as
// it was. A loaded image reads back at every logger address as the file
// holds it, its history count stops at the first end marker, and saved and
// loaded again it is the same image.
#include <fuzzer/FuzzedDataProvider.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "emulators/lib/LoggerMemory.h"
#include "fuzz/FuzzCheck.h"

namespace {

const std::string& ImagePath() {
    static const std::string path = fuzzsupport::ScratchPath("memory.bin");
    return path;
}
const std::string& SavedPath() {
    static const std::string path = fuzzsupport::ScratchPath("saved.bin");
    return path;
}

// The file the loader reads: the bytes written over what the file held (its
// pages are kept: a megabyte dropped and taken again per input is most of
// the run's time), then cut to their size.
void WriteFile(const std::string& path, const uint8_t* bytes, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    FUZZ_CHECK(fd >= 0);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, bytes + done, size - done, static_cast<off_t>(done));
        FUZZ_CHECK(n > 0);
        done += static_cast<size_t>(n);
    }
    FUZZ_CHECK(::ftruncate(fd, static_cast<off_t>(size)) == 0);
    ::close(fd);
}

// A file of a size that is not an image's: the loader refuses it for its
// size, before any byte is read, so its bytes are left a hole.
void WriteFileOfSize(const std::string& path, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(::ftruncate(fd, static_cast<off_t>(size)) == 0);
    ::close(fd);
}

bool AllErased(const emu::LoggerMemory& m) {
    static const std::vector<uint8_t> erased(emu::kImageSize, 0xFF);
    return m.Image() == erased;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const bool whole = in.ConsumeBool();
    static constexpr long kDeltas[] = {0, 0, 0, -1, 1, -emu::kRecordArea, protocol::kPageSize};
    const long delta = kDeltas[in.ConsumeIntegralInRange<size_t>(0, std::size(kDeltas) - 1)];
    const int analog = in.ConsumeIntegralInRange<int>(1, 8);
    const int pulse = in.ConsumeIntegralInRange<int>(0, 2);
    std::vector<long> addresses;
    for (int i = 0; i < 4; ++i) addresses.push_back(in.ConsumeIntegralInRange<long>(-8, emu::kAddressSpace + 8));
    const std::vector<uint8_t> rest = in.ConsumeRemainingBytes<uint8_t>();

    // The image made from the input (its bytes repeated by doubling, in a
    // buffer kept for the run), or the input's own bytes.
    static std::vector<uint8_t> image;
    std::span<const uint8_t> file(rest);
    if (whole) {
        const size_t want = static_cast<size_t>(static_cast<long>(emu::kImageSize) + delta);
        if (want != emu::kImageSize) {
            WriteFileOfSize(ImagePath(), want);
            file = {};
        } else {
            image.resize(want);
            if (rest.empty()) {
                std::fill(image.begin(), image.end(), uint8_t{0xFF});
            } else {
                size_t filled = std::min(rest.size(), want);
                std::copy_n(rest.begin(), filled, image.begin());
                while (filled < want) {
                    const size_t n = std::min(filled, want - filled);
                    std::copy_n(image.begin(), n, image.begin() + static_cast<long>(filled));
                    filled += n;
                }
            }
            file = image;
            WriteFile(ImagePath(), file.data(), file.size());
        }
    } else {
        WriteFile(ImagePath(), rest.data(), rest.size());
    }
    const bool isImage = file.size() == emu::kImageSize;
    FUZZ_CHECK(!whole || isImage == (delta == 0));

    std::string why;
    const auto kind = emu::CheckImageFile(ImagePath(), &why);
    FUZZ_CHECK(kind == (isImage ? emu::ImageFile::Image : emu::ImageFile::Refused));
    FUZZ_CHECK(isImage || !why.empty());

    // Kept for the run and erased: what a new memory is, without a new
    // megabyte per input.
    static emu::LoggerMemory memory;
    memory.Erase();
    why.clear();
    const bool loaded = memory.Load(ImagePath(), &why);
    FUZZ_CHECK(loaded == isImage);
    if (!loaded) {
        FUZZ_CHECK(!why.empty());
        FUZZ_CHECK(memory.Image().size() == emu::kImageSize && AllErased(memory));
        return 0;
    }
    FUZZ_CHECK(std::ranges::equal(memory.Image(), file));

    // Address a is byte a mod 256 of page a / 256; no address outside.
    for (long a : addresses) {
        const auto got = memory.Read(a, 3);
        FUZZ_CHECK(got.size() == 3);
        for (long i = 0; i < 3; ++i) {
            const long at = a + i;
            const bool inside = at >= 0 && at < emu::kAddressSpace;
            const size_t offset = static_cast<size_t>(at / protocol::kAddressesPerPage) * protocol::kPageSize +
                                  static_cast<size_t>(at % protocol::kAddressesPerPage);
            FUZZ_CHECK(got[static_cast<size_t>(i)] == (inside ? file[offset] : 0xFF));
        }
    }

    // The history ends at the first record whose timestamp is FF FF FF FF.
    const long count = memory.CountRecords(analog, pulse);
    FUZZ_CHECK(count >= 0 && count <= long{emu::kHistoryPages} * emu::RecordsPerPage(analog, pulse));
    auto marker = [](const std::vector<uint8_t>& r) {
        return r.size() >= 4 && r[0] == 0xFF && r[1] == 0xFF && r[2] == 0xFF && r[3] == 0xFF;
    };
    if (count > 0) FUZZ_CHECK(!marker(memory.Record(count - 1, analog, pulse)));
    const auto after = memory.Record(count, analog, pulse);
    FUZZ_CHECK(after.empty() || marker(after));

    // Saved and loaded again: the same image.
    why.clear();
    FUZZ_CHECK(memory.Save(SavedPath(), &why));
    static emu::LoggerMemory again;
    again.Erase();
    FUZZ_CHECK(again.Load(SavedPath()));
    FUZZ_CHECK(std::ranges::equal(again.Image(), file));
    return 0;
}
