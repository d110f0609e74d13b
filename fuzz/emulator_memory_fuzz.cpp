// The logger emulator's memory-image loader: a file of any bytes, or an
// image made from the input (its bytes repeated to an image's size, or a
// little more or less). A file of exactly an image's size loads as it
// stands; any other is refused with a reason and leaves the memory as it
// was. A loaded image reads back at every logger address as the file holds
// it, its history count stops at the first end marker, and saved and
// loaded again it is the same image.
#include <fuzzer/FuzzedDataProvider.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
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

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FUZZ_CHECK(fd >= 0);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        FUZZ_CHECK(n > 0);
        done += static_cast<size_t>(n);
    }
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

    std::vector<uint8_t> file;
    if (whole) {
        // Whole copies of the input's bytes (no loop over single bytes: a
        // megabyte of them per input would be most of the run's time).
        const size_t want = static_cast<size_t>(static_cast<long>(emu::kImageSize) + delta);
        if (rest.empty()) file.assign(want, 0xFF);
        while (file.size() < want)
            file.insert(file.end(), rest.begin(), rest.begin() + static_cast<long>(std::min(rest.size(), want - file.size())));
    } else {
        file = rest;
    }
    WriteFile(ImagePath(), file);
    const bool isImage = file.size() == emu::kImageSize;

    std::string why;
    const auto kind = emu::CheckImageFile(ImagePath(), &why);
    FUZZ_CHECK(kind == (isImage ? emu::ImageFile::Image : emu::ImageFile::Refused));
    FUZZ_CHECK(isImage || !why.empty());

    emu::LoggerMemory memory;
    why.clear();
    const bool loaded = memory.Load(ImagePath(), &why);
    FUZZ_CHECK(loaded == isImage);
    if (!loaded) {
        FUZZ_CHECK(!why.empty());
        FUZZ_CHECK(memory.Image().size() == emu::kImageSize && AllErased(memory));
        return 0;
    }
    FUZZ_CHECK(memory.Image() == file);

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
    emu::LoggerMemory again;
    FUZZ_CHECK(again.Load(SavedPath()));
    FUZZ_CHECK(again.Image() == file);
    return 0;
}
