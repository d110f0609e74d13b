/*
 * Emulates the logger's memory as one byte vector of kImageSize bytes, read and written through an
 * address mapping, loaded from and saved to image files, and filled with generated measurement
 * history. A history record is a packed 4-byte timestamp followed by one 16-bit value per channel,
 * and records are stored on the history pages from kHistoryFirstPage onward. Those pages form a
 * ring: callers keep a (count, oldest) pair that AppendRecord advances and that CountRecords and
 * Record read with. An erased page, with every byte 0xFF, marks where the history ends and where
 * it begins again. StopClock rewrites a stored history in place so that the clock appears to stand
 * still across a run of pages.
 */
#include "emulators/lib/LoggerMemory.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "emulators/lib/Pty.h"
#include "platform/CivilDate.h"
#include "platform/SafeFile.h"

namespace emu {

using namespace protocol;

// The record is a 4-byte timestamp plus two bytes per channel, so 9 analog and 0 pulse channels
// give 22 bytes.
int RecordSize(int analog, int pulse) { return 4 + 2 * (analog + pulse); }

// Integer division: records never straddle a page, and any remainder of the record area stays
// unused.
int RecordsPerPage(int analog, int pulse) { return kRecordArea / RecordSize(analog, pulse); }

long HistoryCapacity(int analog, int pulse) { return long{kHistoryPages} * RecordsPerPage(analog, pulse); }

namespace {

// Reads errno when it is called, so it must run straight after the failing call, before anything
// else can change errno.
std::string ErrnoText(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

} // namespace

// Whole days times 86400 plus the time of day. The day count is shifted by platform::kDaysTo2000,
// the same shift CivilFromSeconds undoes, so the two functions are inverses.
long long SecondsSince2000(const CivilTime& t) {
    return (platform::DaysFromCivil(t.year, t.month, t.day) - platform::kDaysTo2000) * 86400LL + t.hour * 3600LL +
           t.minute * 60LL + t.second;
}

// rest is the second of the day: 45296 gives 45296 / 3600 = 12 hours, 754 % 60 = 34 minutes and 56
// seconds.
CivilTime CivilFromSeconds(long long s) {
    const long long days = platform::DayOfSeconds(s);
    const long long rest = s - days * 86400;
    CivilTime t;
    const platform::CivilDate date = platform::CivilFromDays(days + platform::kDaysTo2000);
    t.year = date.year;
    t.month = date.month;
    t.day = date.day;
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

// Bit layout: months since 2000 in bits 22..31, day in 17..21, hour in 12..16, minute in 6..11 and
// second in 0..5. For example, March 2001 gives 12 + 2 = 14 months. Each field is masked to its
// width, so out-of-range values wrap rather than spill into the next field.
uint32_t PackTimestamp(const CivilTime& t) {
    const uint32_t months = static_cast<uint32_t>((t.year - 2000) * 12 + (t.month - 1)) & 0x3FF;
    return months << 22 | (static_cast<uint32_t>(t.day) & 0x1F) << 17 | (static_cast<uint32_t>(t.hour) & 0x1F) << 12 |
           (static_cast<uint32_t>(t.minute) & 0x3F) << 6 | (static_cast<uint32_t>(t.second) & 0x3F);
}

// The inverse of PackTimestamp, with no range checks: whatever stands in each field comes back as
// it is.
CivilTime UnpackTimestamp(uint32_t w) {
    CivilTime t;
    const int months = static_cast<int>(w >> 22);
    t.year = 2000 + months / 12;
    t.month = months % 12 + 1;
    t.day = static_cast<int>(w >> 17 & 0x1F);
    t.hour = static_cast<int>(w >> 12 & 0x1F);
    t.minute = static_cast<int>(w >> 6 & 0x3F);
    t.second = static_cast<int>(w & 0x3F);
    return t;
}

// A deterministic value for record j on channel c, so a regenerated history is byte for byte the
// same. Worked example for analog channel 0 and j = 12: period 48, phase 12, half 24, ramp 12, so
// 8000 + 12 * 6000 / 24 + (444 % 17) = 8000 + 3000 + 2 = 11002.
uint16_t GeneratedValue(long j, int channel, int analog) {
    if (channel >= analog) {
        // Pulse channels: a count of the interval, 0..12.
        return static_cast<uint16_t>((j * 7 + (channel - analog) * 3 + j / 5) % 13);
    }
    // Analog channels: a triangle wave of its own period around its level.
    const long period = 48 + 12L * channel;
    const long phase = (j + 7L * channel) % period;
    const long half = period / 2;
    const long ramp = phase < half ? phase : period - phase; // 0..half
    const long level = 8000 + 5000L * channel;
    return static_cast<uint16_t>(level + ramp * 6000 / half + (j * 37 + channel * 11) % 17);
}

// 0xFF is the erased state: a fresh memory holds no records and reads as erased everywhere.
LoggerMemory::LoggerMemory() : bytes_(kImageSize, 0xFF) {}

void LoggerMemory::Erase() { std::fill(bytes_.begin(), bytes_.end(), uint8_t{0xFF}); }

// Only the history pages are erased; the pages before kHistoryFirstPage keep their contents.
void LoggerMemory::EraseHistory() {
    std::fill(bytes_.begin() + static_cast<std::ptrdiff_t>(kHistoryFirstPage) * kPageSize, bytes_.end(),
              uint8_t{0xFF});
}

// Address a lies on page a / kAddressesPerPage at offset a % kAddressesPerPage, and each page
// takes kPageSize bytes of storage. Addresses outside kAddressSpace read as 0xFF, like erased
// memory. A count of zero or less gives an empty vector.
std::vector<uint8_t> LoggerMemory::Read(long address, int count) const {
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(std::max(count, 0)));
    for (long a = address; a < address + count; ++a) {
        if (a < 0 || a >= kAddressSpace) out.push_back(0xFF);
        else out.push_back(bytes_[static_cast<size_t>(a / kAddressesPerPage * kPageSize + a % kAddressesPerPage)]);
    }
    return out;
}

// Uses the same mapping as Read; bytes addressed outside kAddressSpace are dropped without notice.
void LoggerMemory::Write(long address, std::span<const uint8_t> bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        const long a = address + static_cast<long>(i);
        if (a < 0 || a >= kAddressSpace) continue;
        bytes_[static_cast<size_t>(a / kAddressesPerPage * kPageSize + a % kAddressesPerPage)] = bytes[i];
    }
}

// Indexes the storage directly, kPageSize bytes per page, rather than going through the address
// mapping of Read and Write. The page number is not checked here.
std::span<const uint8_t> LoggerMemory::Page(int page) const {
    return std::span<const uint8_t>(bytes_).subspan(static_cast<size_t>(page) * kPageSize, kPageSize);
}

std::span<uint8_t> LoggerMemory::Page(int page) {
    return std::span<uint8_t>(bytes_).subspan(static_cast<size_t>(page) * kPageSize, kPageSize);
}

// Only an exact-size image is taken; on a size mismatch the current contents stay as they are.
bool LoggerMemory::SetImage(std::span<const uint8_t> image, std::string* error) {
    if (image.size() != kImageSize) {
        if (error)
            *error = "a logger image holds " + std::to_string(kImageSize) + " bytes, not " + std::to_string(image.size());
        return false;
    }
    bytes_.assign(image.begin(), image.end());
    return true;
}

namespace {

// Why st is no logger image; empty when it is a regular file of an image's size.
std::string NotAnImage(const struct stat& st, const std::string& path) {
    // The type is checked before the size, so a FIFO or a device is never measured or opened.
    if (!S_ISREG(st.st_mode)) return "not a regular file: " + path;
    if (st.st_size != static_cast<off_t>(kImageSize))
        return path + " holds " + std::to_string(st.st_size) + " bytes; a logger image holds " +
               std::to_string(kImageSize);
    return {};
}

// Opens path to read an image from: the kind of file first (opening a FIFO
// to read would wait for a writer for ever, and opening a device may act on
// it), then without blocking all the same, in case something else took its
// place since; what was opened must be the file looked at. -1 and the reason
// when it is no image.
int OpenImageFile(const std::string& path, std::string* why) {
    // The first look uses stat, which follows links, so a link to an image is accepted.
    struct stat before{};
    if (::stat(path.c_str(), &before) != 0) {
        *why = ErrnoText("cannot open", path);
        return -1;
    }
    // An empty reason means the file is acceptable.
    if (*why = NotAnImage(before, path); !why->empty()) return -1;
    // O_NONBLOCK stops a FIFO swapped in since the stat from blocking the open, and O_NOCTTY stops
    // a terminal from becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *why = ErrnoText("cannot open", path);
        return -1;
    }
    struct stat st{};
    // Equal device and inode numbers prove that the file opened is the one that was checked.
    if (::fstat(fd, &st) != 0 || st.st_dev != before.st_dev || st.st_ino != before.st_ino) {
        ::close(fd);
        *why = "changed while it was opened: " + path;
        return -1;
    }
    // The type and size are checked again on the open descriptor, because the file may have
    // changed between stat and open.
    if (*why = NotAnImage(st, path); !why->empty()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads into into[0, size) until it is full or the file gives no more;
// how many bytes came.
size_t ReadFull(int fd, uint8_t* into, size_t size) {
    // Retries when interrupted and stops at end of file or on another error; the caller judges a
    // short count.
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, into + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

} // namespace

// Reads into loading_ and swaps only after a full read, so a failed load leaves the current image
// untouched. After the swap, loading_ keeps the old bytes as the buffer for the next load.
bool LoggerMemory::Load(const std::string& path, std::string* error) {
    std::string why;
    const int fd = OpenImageFile(path, &why);
    if (fd < 0) return platform::FailWith(error, why);
    loading_.resize(kImageSize);
    const size_t done = ReadFull(fd, loading_.data(), loading_.size());
    ::close(fd);
    if (done != loading_.size()) return platform::FailWith(error, "cannot read all of " + path);
    bytes_.swap(loading_);
    return true;
}

// Only ENOENT counts as missing. Any other stat failure goes through OpenImageFile, which reports
// it as a refusal with its reason.
ImageFile CheckImageFile(const std::string& path, std::string* error) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return ImageFile::Missing;
    // As Load would take it, without a megabyte to read it into: it only has
    // to read to its end.
    std::string why;
    const int fd = OpenImageFile(path, &why);
    if (fd >= 0) {
        std::vector<uint8_t> piece(64 * 1024);
        size_t done = 0;
        while (done < kImageSize) {
            const size_t n = ReadFull(fd, piece.data(), std::min(piece.size(), kImageSize - done));
            // A zero-length read means the file ended early or the read failed; either way the
            // image is refused.
            if (n == 0) break;
            done += n;
        }
        ::close(fd);
        if (done == kImageSize) return ImageFile::Image;
        why = "cannot read all of " + path;
    }
    platform::FailWith(error, why);
    return ImageFile::Refused;
}

// Follows at most 40 links. A relative link is resolved against the folder of the link that holds
// it, so "data/img" pointing to "../x" becomes "data/../x". The loop stops at the first name that
// is not a link or does not exist, which lets a link to a file not yet created name that file.
std::string ImageSaveTarget(const std::string& path) {
    // As the save follows the links: a link to a link to the file, or to a
    // file not there yet, writes that file.
    std::string target = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st{};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::string to(static_cast<size_t>(PATH_MAX), '\0');
        const ssize_t n = ::readlink(target.c_str(), to.data(), to.size());
        // A result that fills the buffer may have been cut short, so the chain is not followed
        // further.
        if (n <= 0 || static_cast<size_t>(n) >= to.size()) break;
        to.resize(static_cast<size_t>(n));
        const size_t slash = target.rfind('/');
        target = to.front() == '/' || slash == std::string::npos ? to : target.substr(0, slash + 1) + to;
    }
    return CanonicalPath(target);
}

// The folder comes from the resolved target: a bare name gives ".", and "/img" gives "/".
bool CheckImageSavable(const std::string& path, std::string* error) {
    const std::string target = ImageSaveTarget(path);
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    // A folder that is not there, or is no folder, is named as such.
    struct stat st{};
    if (::stat(folder.c_str(), &st) != 0)
        return platform::FailWith(error, "cannot save " + path + " (" + ErrnoText("folder", folder) + ")");
    if (!S_ISDIR(st.st_mode)) return platform::FailWith(error, "cannot save " + path + " (" + folder + " is not a folder)");
    // The save makes a new file beside the target and renames it: try that.
    // A folder that is there may still refuse a new file (read-only, or a
    // file system such as /proc that holds none): its own reason counts.
    std::string probe = folder + "/.tavimo-memory-XXXXXX";
    // mkstemp replaces the XXXXXX in probe itself, so the unlink below removes the very file that
    // was created.
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return platform::FailWith(error, "cannot save " + path + " (" + ErrnoText("cannot create a file in folder", folder) + ")");
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

// Both functions go through ImageSaveTarget, so two link names for one file resolve to the same
// target string.
int ClaimImageFile(const std::string& path) { return ClaimPathName("memory", ImageSaveTarget(path)); }

bool ImageFileHeld(const std::string& path) { return PathNameHeld("memory", ImageSaveTarget(path)); }

std::string HeldImageFileText(const std::string& path) { return path + " is the memory file of a running emulator"; }

// WriteFailed falls out of the switch to the final "cannot write" return, and so would any outcome
// the switch does not list.
bool LoggerMemory::Save(const std::string& path, std::string* error) const {
    // As the programs write their files: whole or not at all, and through a
    // link to the image rather than over the link.
    const std::string_view bytes(reinterpret_cast<const char*>(bytes_.data()), bytes_.size());
    std::string reason;
    switch (platform::WriteSafeFile(QFile::decodeName(path.c_str()), bytes, &reason)) {
    case platform::SafeWrite::Written: return true;
    case platform::SafeWrite::OpenFailed: return platform::FailWith(error, "cannot create " + path + " (" + reason + ")");
    case platform::SafeWrite::WriteFailed: break;
    }
    return platform::FailWith(error, "cannot write " + path + " (" + reason + ")");
}

// Timestamp and values are stored low byte first. The record's contents depend only on j, seconds
// and the channel counts.
std::vector<uint8_t> LoggerMemory::GeneratedRecord(long j, long long seconds, int analog, int pulse) {
    std::vector<uint8_t> r(static_cast<size_t>(RecordSize(analog, pulse)));
    const uint32_t ts = PackTimestamp(CivilFromSeconds(seconds));
    for (size_t b = 0; b < 4; ++b) r[b] = static_cast<uint8_t>(ts >> (8 * b));
    for (int c = 0; c < analog + pulse; ++c) {
        const uint16_t v = GeneratedValue(j, c, analog);
        r[static_cast<size_t>(4 + 2 * c)] = static_cast<uint8_t>(v & 0xFF);
        r[static_cast<size_t>(5 + 2 * c)] = static_cast<uint8_t>(v >> 8);
    }
    return r;
}

// Erases the whole history, then writes min(n, capacity) records straight from page 0, so the
// oldest page is 0. With wrap set, each later record goes through AppendRecord, which drops whole
// oldest pages. Record j is stamped at start + j * intervalSeconds. The returned count is the one
// AppendRecord left, not the number of records generated. Without wrap, records beyond capacity
// are dropped.
long LoggerMemory::WriteHistory(long n, int analog, int pulse, const CivilTime& start, int intervalSeconds, bool wrap,
                                int* oldest) {
    EraseHistory();
    const int size = RecordSize(analog, pulse);
    const int perPage = RecordsPerPage(analog, pulse);
    const long capacity = HistoryCapacity(analog, pulse);
    n = std::max(n, 0L);
    const long long t0 = SecondsSince2000(start);
    long count = std::min(n, capacity);
    for (long j = 0; j < count; ++j) {
        auto page = Page(kHistoryFirstPage + static_cast<int>(j / perPage));
        const auto r = GeneratedRecord(j, t0 + static_cast<long long>(j) * intervalSeconds, analog, pulse);
        std::copy(r.begin(), r.end(), page.data() + (j % perPage) * size);
    }
    int first = 0;
    if (wrap)
        for (long j = count; j < n; ++j)
            AppendRecord(GeneratedRecord(j, t0 + static_cast<long long>(j) * intervalSeconds, analog, pulse), analog,
                         pulse, true, count, first);
    if (oldest) *oldest = first;
    return count;
}

// The flag is bit 0 of one byte; the other bits of that byte are left as they are.
bool LoggerMemory::WrapFlag() const { return (Read(kWrapFlagAddress, 1)[0] & 1) != 0; }

// Read-modify-write keeps the other bits of the flag byte.
void LoggerMemory::SetWrapFlag(bool on) {
    const uint8_t b = static_cast<uint8_t>((Read(kWrapFlagAddress, 1)[0] & ~1) | (on ? 1 : 0));
    Write(kWrapFlagAddress, std::span<const uint8_t>(&b, 1));
}

void LoggerMemory::ErasePage(int page) {
    auto p = Page(page);
    std::fill(p.begin(), p.end(), uint8_t{0xFF});
}

// count and oldest are the caller's ring state. oldest is the history page holding the first
// record, 0..kHistoryPages-1, and count is the number of records from that page onward. With 10
// records a page, count 25 and oldest 3, the record goes to page 5, slot 5. A full memory without
// wrap returns false and writes nothing.
bool LoggerMemory::AppendRecord(std::span<const uint8_t> record, int analog, int pulse, bool wrap, long& count,
                                int& oldest) {
    const int perPage = RecordsPerPage(analog, pulse);
    const long capacity = HistoryCapacity(analog, pulse);
    auto dropOldest = [&] {
        ErasePage(kHistoryFirstPage + oldest);
        oldest = (oldest + 1) % kHistoryPages;
        count -= perPage;
    };
    if (count >= capacity) {
        // Filled while the flag was off: with it on now, the oldest page goes.
        if (!wrap) return false;
        dropOldest();
    }
    const int page = kHistoryFirstPage + static_cast<int>((oldest + count / perPage) % kHistoryPages);
    const long slot = count % perPage;
    // A new page is erased before its first record, so no stale record after the slot reads as
    // history.
    if (slot == 0) ErasePage(page);
    std::copy(record.begin(), record.end(), Page(page).data() + slot * RecordSize(analog, pulse));
    ++count;
    // The newest page has filled the memory: the oldest is erased at once,
    // so that an erased page marks where the history ends and begins.
    if (wrap && count == capacity) dropOldest();
    return true;
}

namespace {

// An erased slot starts with an all-0xFF timestamp word.
bool EndMarker(const uint8_t* r) { return r[0] == 0xFF && r[1] == 0xFF && r[2] == 0xFF && r[3] == 0xFF; }

} // namespace

// Finds the first erased slot, scanning from page 0. If the page after it begins with a record,
// the ring has wrapped and the history starts there. With pages 0..4 full, page 5 erased and page
// 6 written, the result is 6. Otherwise, or when no slot is erased, it is 0.
int LoggerMemory::OldestPage(int analog, int pulse) const {
    const int size = RecordSize(analog, pulse);
    const int perPage = RecordsPerPage(analog, pulse);
    for (int p = 0; p < kHistoryPages; ++p) {
        auto page = Page(kHistoryFirstPage + p);
        for (int j = 0; j < perPage; ++j) {
            if (!EndMarker(page.data() + j * size)) continue;
            if (p + 1 < kHistoryPages && !EndMarker(Page(kHistoryFirstPage + p + 1).data())) return p + 1;
            return 0;
        }
    }
    return 0;
}

// "50:6" means page 50 and the 6 pages from it, which must all lie within the history pages.
// std::from_chars refuses signs, spaces and trailing text, and out is written only on success.
bool ParseStoppedClock(std::string_view text, StoppedClock& out, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return fail("takes PAGE:COUNT, e.g. 50:6");
    auto number = [](std::string_view s, int& v) {
        const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
        return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
    };
    StoppedClock run;
    if (!number(text.substr(0, colon), run.firstPage) || run.firstPage < 0 || run.firstPage >= kHistoryPages)
        return fail("PAGE is a history page 0.." + std::to_string(kHistoryPages - 1));
    if (!number(text.substr(colon + 1), run.count) || run.count < 1 || run.count > kHistoryPages - run.firstPage)
        return fail("COUNT is 1.." + std::to_string(kHistoryPages - run.firstPage) + " pages from page " +
                    std::to_string(run.firstPage));
    out = run;
    return true;
}

// The run's pages must be full of records counted from page 0. With 10 records a page and 75
// records, pages 0..6 are full, so a run 5:3 needing pages 5..7 fails. An empty string means the
// run fits.
std::string StoppedClockError(const StoppedClock& run, long records, int analog, int pulse) {
    const long perPage = RecordsPerPage(analog, pulse);
    const long fullPages = records / perPage;
    if (run.firstPage < 0 || run.count < 1)
        return "a stopped clock takes a first page of 0 or more and one page or more, not " +
               std::to_string(run.firstPage) + ":" + std::to_string(run.count);
    if (long{run.firstPage} + run.count > fullPages)
        return "a stopped clock on pages " + std::to_string(run.firstPage) + " to " +
               std::to_string(long{run.firstPage} + run.count - 1) + " needs them full of records, but " +
               std::to_string(records) + " records of " + std::to_string(perPage) + " a page fill " +
               (fullPages == 0 ? std::string("no page") : "pages 0 to " + std::to_string(fullPages - 1));
    return {};
}

namespace {

// Decodes the little-endian timestamp word that GeneratedRecord and SetRecordSeconds store.
long long RecordSeconds(const uint8_t* r) {
    const uint32_t ts = static_cast<uint32_t>(r[0]) | static_cast<uint32_t>(r[1]) << 8 |
                        static_cast<uint32_t>(r[2]) << 16 | static_cast<uint32_t>(r[3]) << 24;
    return SecondsSince2000(UnpackTimestamp(ts));
}

void SetRecordSeconds(uint8_t* r, long long seconds) {
    const uint32_t ts = PackTimestamp(CivilFromSeconds(seconds));
    for (int b = 0; b < 4; ++b) r[b] = static_cast<uint8_t>(ts >> (8 * b));
}

} // namespace

// Copies the run's first record over every other record of the run, values included, then moves
// every later record back by the time the run spanned. With 10 records a page, 60 s intervals and
// run 5:1, stood = t(59) - t(50) = 540 s, so record 60, once at t(50) + 600, lands at t(50) + 60:
// one interval after the frozen time.
bool LoggerMemory::StopClock(const StoppedClock& run, int analog, int pulse, std::string* error) {
    const long records = CountRecords(analog, pulse);
    if (std::string why = StoppedClockError(run, records, analog, pulse); !why.empty()) {
        if (error) *error = why;
        return false;
    }
    const int size = RecordSize(analog, pulse);
    const long perPage = RecordsPerPage(analog, pulse);
    auto record = [&](long k) {
        return Page(kHistoryFirstPage + static_cast<int>(k / perPage)).data() + (k % perPage) * size;
    };
    const long first = run.firstPage * perPage;
    const long end = (long{run.firstPage} + run.count) * perPage;
    const std::vector<uint8_t> held(record(first), record(first) + size);
    // The records after the run move back by as much as the clock stood still.
    const long long stood = RecordSeconds(record(end - 1)) - RecordSeconds(record(first));
    for (long k = first + 1; k < end; ++k) std::copy(held.begin(), held.end(), record(k));
    for (long k = end; k < records; ++k) SetRecordSeconds(record(k), RecordSeconds(record(k)) - stood);
    return true;
}

// Walks the pages in ring order from oldest and stops at the first erased slot. A memory with no
// erased slot at all counts as full capacity.
long LoggerMemory::CountRecords(int analog, int pulse, int oldest) const {
    const int size = RecordSize(analog, pulse);
    const int perPage = RecordsPerPage(analog, pulse);
    long count = 0;
    for (int i = 0; i < kHistoryPages; ++i) {
        auto page = Page(kHistoryFirstPage + (oldest + i) % kHistoryPages);
        for (int j = 0; j < perPage; ++j) {
            if (EndMarker(page.data() + j * size)) return count;
            ++count;
        }
    }
    return count;
}

// The k-th record counted from the oldest page. A k beyond the history pages gives an empty
// vector; a slot that is not yet written comes back as its 0xFF bytes.
std::vector<uint8_t> LoggerMemory::Record(long k, int analog, int pulse, int oldest) const {
    const int size = RecordSize(analog, pulse);
    const int perPage = RecordsPerPage(analog, pulse);
    if (k < 0 || k / perPage >= kHistoryPages) return {};
    auto p = Page(kHistoryFirstPage + static_cast<int>((oldest + k / perPage) % kHistoryPages));
    const auto* r = p.data() + (k % perPage) * size;
    return std::vector<uint8_t>(r, r + size);
}

} // namespace emu
