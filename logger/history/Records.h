#pragma once
// The history's records: the buffer they are downloaded (or loaded from a
// logger image file) into, and how a page of them is laid out.
#include <array>
#include <cstdint>
#include <string>

#include "logger/Main.h"

// ---- The history buffer ----
inline constexpr int kHistoryCapacity = 200000;
// Records in the order the logger sent them: kHistoryCapacity entries, made
// once for the run when first used and never resized. A process that never
// touches the history (most of the test processes, the emulators) does not
// pay for making its 14 MB. For a history record pulse channel p is at
// Value[NumAnalogChannels + p].
class HistoryBuffer {
public:
    DataPoint& operator[](size_t i) { return Records()[i]; }
    const DataPoint& operator[](size_t i) const { return Records()[i]; }
    static constexpr size_t size() { return kHistoryCapacity; }
    // Makes the entries now, if they are not yet: a download calls it before
    // its first exchange, so that making them (tens of milliseconds on a
    // slow machine) never delays the answer to a request.
    void Make() { (void)Records(); }

private:
    // On the heap, made once and never freed: a 14 MB static array would sit
    // in every process's zero-filled data, which the leak check at exit reads
    // through whole (a quarter of a checked test process's start and end).
    static std::array<DataPoint, kHistoryCapacity>& Records() {
        static auto* const records = new std::array<DataPoint, kHistoryCapacity>;
        return *records;
    }
};
extern HistoryBuffer gHistory;
// Entries of gHistory in use, 0..kHistoryCapacity.
extern int32_t gHistoryCount;

// Per-user choice for exported history files: "" = date and time in two
// columns, any other text (the options dialog stores "Yes") = one column.
// Loaded at start-up and saved at shut-down with the other per-user settings.
extern std::string CSVDateTimeSingleColumn;

// ---- The history page ----
// A page reply: byte 0 the record count n (0 = no more records), then n
// records back to back in a 240-byte area.
inline constexpr int kHistoryPageBytes = 241;
inline constexpr int kHistoryRecordArea = 240;

struct HistoryPageGeometry {
    int channels = 0;       // analog + pulse
    int recordSize = 0;     // 4 + 2 x channels bytes
    int recordsPerPage = 0; // whole records in the record area
    // The records the logger's history pages (memory pages 8 to 4095) hold.
    long Capacity() const { return long{kHistoryMemoryPages} * recordsPerPage; }
    static constexpr int kHistoryMemoryPages = 4096 - 8;
};
HistoryPageGeometry PageGeometry(int analogChannels, int pulseChannels);
