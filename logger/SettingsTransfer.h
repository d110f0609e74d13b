#pragma once
// Where a build's settings image lies in logger memory, and the transfer of
// the image by that table: written block by block, read back and compared,
// or read for decoding.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

// One piece of the settings image in logger memory. Each row is one memory
// write; a row marked readWithPrevious is read in one read together with the
// row before it (the two lie back to back both in the image and in logger
// memory). Rows follow each other in the image from offset 0 on.
struct SettingsBlock {
    int imageOffset;
    int count;
    long address;
    bool readWithPrevious;
};

// The general part of every build: image 0..241 at logger addresses
// 8..249, written as 128 + 114 bytes and read as one; image 242..289 at
// 256..303.
inline constexpr std::array<SettingsBlock, 3> kGeneralSettingsBlocks{{
    {0, 128, 8, false},
    {128, 114, 136, true},
    {242, 48, 256, false},
}};

// The image size a table covers: the end of its last row.
constexpr int SettingsImageSize(std::span<const SettingsBlock> blocks) {
    return blocks.empty() ? 0 : blocks.back().imageOffset + blocks.back().count;
}

// Writes every row of the table in order, then reads the image back into a
// fresh buffer and compares it with the image byte for byte. False at the
// first write or read that fails (nothing more is sent) or at the first
// differing byte; also false, with nothing sent, when the image has not the
// table's size. A failed write leaves the rows before it in the logger.
bool WriteSettingsImage(std::span<const SettingsBlock> blocks, const std::vector<uint8_t>& image);

// Reads the table's read groups in order into buffer (emptied first),
// stopping at the first read that fails. Returns the number of image bytes
// read from offset 0 on; the buffer may be longer, with zero bytes after
// them.
int ReadSettingsImage(std::span<const SettingsBlock> blocks, std::vector<uint8_t>& buffer);

// A build's ProgramSettings: the settings variables encoded by the build's
// codec and written by its table (WriteSettingsImage); a verified image is
// kept in gLoggerSettingsImage. False when encoding or writing failed.
bool ProgramSettingsImage(std::span<const SettingsBlock> blocks, bool (*encode)(std::vector<uint8_t>&));

// The settings part of a build's ReadSettings: reads the image by the
// build's table and, only when all of it arrived, keeps it in
// gLoggerSettingsImage and gives it to show (the build's ShowSettingsImage).
// False, keeping and showing nothing, when a read failed.
bool TakeSettingsImage(std::span<const SettingsBlock> blocks, void (*show)(std::span<const uint8_t>));
