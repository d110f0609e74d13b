/*
 * Turns a logger image file into settings and history. ReadImageFile loads up to kFileSize bytes
 * from a regular file. SettingsImageOf joins two fixed file blocks into one settings image.
 * RecoverRecords decodes records page by page into the shared gHistory, stopping at an erased
 * record, the file's end or a full buffer. ChannelCountError holds the channel-count rule that
 * RecordSize and RecordsPerPage rely on.
 */
#include "logger_app/logic/LoggerImageFile.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <algorithm>

#include "logger/History.h"
#include "logger/Main.h"
#include "logger/config.h"

namespace imagefile {
namespace {

// Settings image bytes 0..241 are file bytes 8..249 (logger addresses
// 8..249); bytes 242..289 are file bytes 264..311 (addresses 256..303).
constexpr size_t kBlock1File = 8;
constexpr size_t kBlock1Size = 242;
constexpr size_t kBlock2File = kPageSize;
constexpr size_t kBlock2Size = kGeneralImageSize - kBlock1Size;

// A record whose first four bytes are all 0xFF counts as erased and ends the recovered data.
bool Erased(std::span<const uint8_t> record) {
    return record[0] == 0xFF && record[1] == 0xFF && record[2] == 0xFF && record[3] == 0xFF;
}

} // namespace

std::optional<std::string> ChannelCountError(int analog, int pulse) {
    const int n = analog + pulse;
    if (n == 0) return std::string("Error: you cannot have zero for both analog and digital channels");
    // Each channel takes two bytes plus four more per record: 3 analog and 1 pulse give n = 4, so
    // 12 bytes, which must divide kRecordArea evenly.
    const int size = 2 * n + 4;
    if (n < 0 || kRecordArea % size != 0)
        return "Error: the selected values for number of analog channels and number of digital channels\r\n"
               "requires " +
               std::to_string(size) + " bytes for each record which is not a legal record size";
    return std::nullopt;
}

int RecordSize(int analog, int pulse) { return static_cast<int>(LoggerRecordSize(analog, pulse)); }

int RecordsPerPage(int analog, int pulse) { return kRecordArea / RecordSize(analog, pulse); }

ReadError ReadImageFile(const std::string& path, std::vector<uint8_t>& bytes) {
    const QFileInfo info(QString::fromStdString(path));
    // A pipe or a device could block or never end: regular files only.
    if (path.empty() || !info.isFile()) return ReadError::NotRegular;
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly)) return ReadError::OpenFailed;
    // Anything past kFileSize is not read, so a longer file is cut there without an error.
    const QByteArray data = file.read(kFileSize);
    if (file.error() != QFileDevice::NoError) return ReadError::ReadFailed;
    if (data.size() < kSettingsBytes) return ReadError::TooShort;
    bytes.assign(data.constData(), data.constData() + data.size());
    return ReadError::None;
}

std::vector<uint8_t> SettingsImageOf(std::span<const uint8_t> file) {
    std::vector<uint8_t> image(kGeneralImageSize, 0);
    // A file too short for the second block yields an all-zero image rather than a partial one.
    if (file.size() < kBlock2File + kBlock2Size) return image;
    std::copy_n(file.begin() + kBlock1File, kBlock1Size, image.begin());
    std::copy_n(file.begin() + kBlock2File, kBlock2Size, image.begin() + kBlock1Size);
    return image;
}

Recovered RecoverRecords(std::span<const uint8_t> file, int analog, int pulse) {
    Recovered r;
    // The count is reset before the checks, so rejected channel counts still leave the history
    // empty.
    gHistoryCount = 0;
    if (analog < 0 || analog > 8 || pulse < 0 || pulse > 2 || ChannelCountError(analog, pulse)) return r;
    const int n = analog + pulse;
    const size_t size = static_cast<size_t>(RecordSize(analog, pulse));
    const int perPage = RecordsPerPage(analog, pulse);
    for (int page = kHistoryFirstPage; page < kPageCount; ++page) {
        const size_t base = static_cast<size_t>(page) * kPageSize;
        for (int j = 0; j < perPage; ++j) {
            // Records sit back to back from each page's start; bytes after perPage records in a
            // page are skipped.
            const size_t at = base + size * static_cast<size_t>(j);
            // The end of a short file ends the data; a record it cuts is not taken.
            if (at + size > file.size()) return r;
            const std::span<const uint8_t> record = file.subspan(at, size);
            if (Erased(record)) return r;
            DataPoint& p = gHistory[static_cast<size_t>(gHistoryCount)];
            DecodeRecord(record, 0, n, p);
            r.count = ++gHistoryCount;
            // Once gHistory is full, bufferFull tells the caller that later records in the file
            // were not read.
            if (gHistoryCount >= kHistoryCapacity) {
                r.bufferFull = true;
                return r;
            }
        }
    }
    return r;
}

} // namespace imagefile
