#include "logger/SettingsTransfer.h"

#include <algorithm>
#include <utility>

#include "logger/Comm.h"
#include "logger/LiveReadings.h"
#include "logger/cmd.h"

namespace {

// Calls read(offset, count, address) for each read group of the table in
// order while it succeeds; returns the image bytes read.
template <typename Read>
int ForEachReadGroup(std::span<const SettingsBlock> blocks, Read read) {
    int done = 0;
    for (size_t i = 0; i < blocks.size();) {
        const SettingsBlock& first = blocks[i];
        int count = first.count;
        for (++i; i < blocks.size() && blocks[i].readWithPrevious; ++i) count += blocks[i].count;
        if (!read(first.imageOffset, count, first.address)) break;
        done = first.imageOffset + count;
    }
    return done;
}

} // namespace

bool WriteSettingsImage(std::span<const SettingsBlock> blocks, const std::vector<uint8_t>& image) {
    const int size = SettingsImageSize(blocks);
    if (image.size() != static_cast<size_t>(size)) return false;
    for (const SettingsBlock& b : blocks)
        if (!WriteMemory(image, b.imageOffset, b.count, b.address)) return false;
    std::vector<uint8_t> readBack;
    const int read = ForEachReadGroup(blocks, [&](int offset, int count, long address) {
        return ReadMemory(readBack, offset, count, address);
    });
    return read == size && std::equal(image.begin(), image.end(), readBack.begin(), readBack.end());
}

int ReadSettingsImage(std::span<const SettingsBlock> blocks, std::vector<uint8_t>& buffer) {
    buffer.clear();
    return ForEachReadGroup(blocks, [&](int offset, int count, long address) {
        return ReadMemory(buffer, offset, count, address);
    });
}

std::vector<uint8_t> gLoggerSettingsImage;

bool ProgramSettingsImage(std::span<const SettingsBlock> blocks, bool (*encode)(std::vector<uint8_t>&)) {
    std::vector<uint8_t> image;
    if (!encode(image) || !WriteSettingsImage(blocks, image)) return false;
    gLoggerSettingsImage = std::move(image);
    return true;
}

bool TakeSettingsImage(std::span<const SettingsBlock> blocks, void (*show)(std::span<const uint8_t>)) {
    std::vector<uint8_t> image;
    const int size = SettingsImageSize(blocks);
    if (ReadSettingsImage(blocks, image) != size) return false;
    image.resize(static_cast<size_t>(size));
    gLoggerSettingsImage = image;
    show(image);
    return true;
}

bool RestoreLoggerSettings() {
    if (gLoggerSettingsImage.empty()) return false;
    ShowSettingsImage(gLoggerSettingsImage);
    ShowReadings();
    return true;
}
