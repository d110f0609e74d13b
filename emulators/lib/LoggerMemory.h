#pragma once
// The logger's flash memory as the emulator holds it: 4096 pages of 264
// bytes, exactly as a logger image file (.bin) stores them. Address a lies on
// page a / 256 at offset a mod 256; page offsets 256..263 have no address.
// Pages 0..7 hold the id and the settings, pages 8..4095 the history: each
// page holds its records from offset 0, 240 / size of them, and a record
// whose timestamp is FF FF FF FF ends the data.
//
// A logger whose settings say "Wrap records at end of storage" goes on
// logging when its history pages are full: the moment its newest page fills
// the last free page, it erases its oldest page whole (flash is erased a
// page at a time), and writes on into it. One page so always stands erased
// between the newest record and the oldest, which is where the logger finds
// its place again after a power cut: the history then begins on the page
// after the one that holds the end marker (OldestPage) and runs on round
// the ring. Without the flag a full memory takes no more records.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "logger/Protocol.h"

namespace emu {

inline constexpr int kHistoryFirstPage = 8;
inline constexpr int kHistoryPages = protocol::kPageCount - kHistoryFirstPage;
inline constexpr long kAddressSpace = long{protocol::kPageCount} * protocol::kAddressesPerPage;
inline constexpr size_t kImageSize = size_t{protocol::kPageCount} * protocol::kPageSize;
// The bytes of a page that hold records.
inline constexpr int kRecordArea = 240;

// Record size in bytes: the timestamp and one 16-bit value per channel.
int RecordSize(int analog, int pulse);
// Whole records that fit in the 240-byte record area.
int RecordsPerPage(int analog, int pulse);
// The records the history pages hold at these channels: 4088 pages of
// RecordsPerPage (81760 at 3 analog and 1 pulse channel).
long HistoryCapacity(int analog, int pulse);

// The settings image's byte 39 at its logger address (the image begins at
// address 8): bit 0 is the wrap flag, "Wrap records at end of storage".
inline constexpr long kWrapFlagAddress = 8 + 39;

// A calendar time as the logger counts it.
struct CivilTime {
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    friend bool operator==(const CivilTime&, const CivilTime&) = default;
};

// Seconds since 1 January 2000 00:00:00 of a valid civil time, and back.
long long SecondsSince2000(const CivilTime& t);
CivilTime CivilFromSeconds(long long seconds);

// The packed sample time: months since January 2000 (bits 22-31), day
// (17-21), hour (12-16), minute (6-11), second (0-5).
uint32_t PackTimestamp(const CivilTime& t);
CivilTime UnpackTimestamp(uint32_t w);

// The generated history: record j of a run of records, channel c (analog
// channels first, then pulse channels). Analog values follow slow waves
// around a level of their own; pulse values are counts per interval.
uint16_t GeneratedValue(long j, int channel, int analog);

// A run of history pages from a logger whose clock stopped: count pages from
// firstPage on, counting the history's pages from 0 (memory page 8).
struct StoppedClock {
    int firstPage = 0;
    int count = 0;
    friend bool operator==(const StoppedClock&, const StoppedClock&) = default;
};

// Reads PAGE:COUNT (PAGE 0..4087, COUNT 1 or more, the run inside the
// history's 4088 pages); false with the reason in *error otherwise (the
// caller names the option).
bool ParseStoppedClock(std::string_view text, StoppedClock& out, std::string* error = nullptr);
// Why the run cannot be made in a history of `records` records of these
// channels, or empty when it can: every page of the run must be full of
// records, so that the run's pages come out equal byte for byte.
std::string StoppedClockError(const StoppedClock& run, long records, int analog, int pulse);

// What a memory image path names: nothing yet (the file is made when the
// memory is saved), a logger image that loads, or something refused (the
// reason in error), as Load refuses it.
enum class ImageFile { Missing, Image, Refused };
ImageFile CheckImageFile(const std::string& path, std::string* error = nullptr);

// The file a save of path writes: at the end of its symbolic links, if it
// is one, with its folder made absolute and free of links.
std::string ImageSaveTarget(const std::string& path);
// Whether an image could be saved at path now: a file can be made in the
// folder of its save target. Refused (the reason in error) when the folder
// is missing, is no folder or cannot be written: checked at start, so that
// a memory kept for a whole session is not lost at its end.
bool CheckImageSavable(const std::string& path, std::string* error = nullptr);

// While an emulator keeps its memory in a file, it holds a name derived from
// the file's save target, as it holds its link (Pty.h): a second emulator
// on the same file, under any of its names, is refused, so that neither
// overwrites the other's memory when it exits. ClaimImageFile returns the
// descriptor that holds the name, or -1 (errno EADDRINUSE: a running
// emulator keeps its memory there); ImageFileHeld only looks.
int ClaimImageFile(const std::string& path);
bool ImageFileHeld(const std::string& path);
// "PATH is the memory file of a running emulator".
std::string HeldImageFileText(const std::string& path);

class LoggerMemory {
public:
    LoggerMemory(); // erased: every byte 0xFF

    void Erase();
    void EraseHistory(); // pages 8..4095

    // Bytes at logger addresses; addresses outside the memory read as 0xFF
    // and are not written.
    std::vector<uint8_t> Read(long address, int count) const;
    void Write(long address, std::span<const uint8_t> bytes);

    std::span<const uint8_t> Page(int page) const;
    std::span<uint8_t> Page(int page);
    const std::vector<uint8_t>& Image() const { return bytes_; }

    // A whole image; false (memory unchanged) when it has not exactly the
    // size of 4096 pages.
    bool SetImage(std::span<const uint8_t> image, std::string* error = nullptr);
    // Reads an image file; a missing, unreadable or wrongly sized file, or
    // one that is not a regular file (a FIFO, a device, a folder), is refused
    // without waiting on it and leaves the memory unchanged.
    bool Load(const std::string& path, std::string* error = nullptr);
    // Writes the image whole or not at all (a temporary file renamed), through
    // a symbolic link to a file, the link kept; a path that is something else
    // than a file (a FIFO, a folder) is refused.
    bool Save(const std::string& path, std::string* error = nullptr) const;

    // Erases the history pages and stores n generated records from page 8
    // on, one every intervalSeconds from start; returns how many fitted.
    // With wrap, records beyond what the pages hold are logged on as a
    // wrapping logger logs them (AppendRecord): the memory then holds the
    // newest of the n, from the page *oldest; returns how many it holds.
    long WriteHistory(long n, int analog, int pulse, const CivilTime& start, int intervalSeconds, bool wrap = false,
                      int* oldest = nullptr);
    // The bytes of generated record j at time `seconds` since 2000.
    static std::vector<uint8_t> GeneratedRecord(long j, long long seconds, int analog, int pulse);

    // The settings' wrap flag (bit 0 at kWrapFlagAddress), and setting it.
    bool WrapFlag() const;
    void SetWrapFlag(bool on);
    // Logs one record after the newest of the history that holds `count`
    // records from history page `oldest` (0: memory page 8) on, as the
    // logger does: a page is erased whole before its first record is
    // written; a full memory takes no record (false) unless wrap is set,
    // when the oldest page is erased first (see the top of this file).
    // count and oldest follow the memory.
    bool AppendRecord(std::span<const uint8_t> record, int analog, int pulse, bool wrap, long& count, int& oldest);
    // The history page (0: memory page 8) on which a wrapped history
    // begins, found as the logger finds it: the page after the one that
    // holds the first end marker, when that page holds records; else 0.
    int OldestPage(int analog, int pulse) const;
    // Makes the run's pages what a logger whose clock stopped stores: every
    // record of the run carries the time and the readings of the run's
    // first record, so its pages are equal byte for byte. The records
    // before it keep their times; those after it go on from the stopped
    // time, each as far after the one before as it was (time never goes
    // backwards). False, the memory unchanged and the reason in *error,
    // when StoppedClockError refuses the run.
    bool StopClock(const StoppedClock& run, int analog, int pulse, std::string* error = nullptr);
    // Records before the first end marker, history pages in order from
    // `oldest` on (round the ring: after the last page comes page 0).
    long CountRecords(int analog, int pulse, int oldest = 0) const;
    // The bytes of record k (0-based) of the history that begins on page
    // `oldest`.
    std::vector<uint8_t> Record(long k, int analog, int pulse, int oldest = 0) const;

private:
    void ErasePage(int page); // a memory page, whole
    std::vector<uint8_t> bytes_;
    // What Load reads a file into before it takes it; kept, so that loading
    // again reads into memory already there rather than a new megabyte.
    std::vector<uint8_t> loading_;
};

} // namespace emu
