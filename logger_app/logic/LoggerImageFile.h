#pragma once
// LoggerImageFile: a copy of a logger's whole flash memory (.bin), read as
// if it were the logger: its settings from the first pages and its history
// records from the rest.
//
// The file holds 4096 pages of 264 bytes, page p at offset 264 x p; logger
// address a lies on page a / 256 at offset a mod 256.
//
//   bytes 0 .. 7          the logger id (not used)
//   bytes 8 .. 249        settings image bytes 0 .. 241
//   bytes 264 .. 311      settings image bytes 242 .. 289
//   pages 8 .. 4095       the history: each page holds 240 / s records of
//                         s = 4 + 2 x (analog + pulse channels) bytes from
//                         its offset 0; a record whose timestamp is
//                         FF FF FF FF ends the data
//
// The file does not say how many channels the logger had: the operator
// does, and only counts whose record size divides 240 are admitted.
//
// Qt Core only.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace imagefile {

inline constexpr int kPageCount = 4096;
inline constexpr int kPageSize = 264;
inline constexpr long kFileSize = long{kPageCount} * kPageSize;  // 1 081 344
inline constexpr int kHistoryFirstPage = 8;
inline constexpr long kSettingsBytes = long{kHistoryFirstPage} * kPageSize;  // pages 0..7: 2112
inline constexpr int kRecordArea = 240;

// The channel dialog's check of the operator's counts: nothing when they
// are admitted, else the message to show (fixed English).
std::optional<std::string> ChannelCountError(int analog, int pulse);
// Record size and records per page of admitted counts.
int RecordSize(int analog, int pulse);
int RecordsPerPage(int analog, int pulse);

enum class ReadError {
    None,
    NotRegular,  // missing, a folder, a pipe or a device
    OpenFailed,
    ReadFailed,
    TooShort,    // ends before the settings pages do
};

// Reads the file's first 4096 pages (bytes after them are not read). A
// file that ends inside the history is read as far as it goes; one that
// ends before the history pages is refused.
ReadError ReadImageFile(const std::string& path, std::vector<uint8_t>& bytes);

// The general part of the settings image (290 bytes) from the two settings
// blocks of the file's first pages (which must be there).
std::vector<uint8_t> SettingsImageOf(std::span<const uint8_t> file);

struct Recovered {
    int32_t count = 0;        // records stored in gHistory
    bool bufferFull = false;  // the history buffer filled before the data ended
};
// Decodes the history records of the file into gHistory from entry 0 on
// (gHistoryCount is set to the number stored), with the admitted counts
// analog (0..8) and pulse (0..2); nothing for counts that are not
// admitted. The data ends at the first erased record, at the end of
// the file (a record cut by it is not taken) or when the buffer is full.
Recovered RecoverRecords(std::span<const uint8_t> file, int analog, int pulse);

} // namespace imagefile
