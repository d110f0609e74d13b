// The address book file: read from disk (a copy of the input; one saved as
// UTF-16 is refused), then every
// entry whose name the file can hold is written to a second book and read
// back, which must give the same entries. The hexadecimal fields of the
// entry dialogs are read with the same input.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "access/core/AddressBook.h"
#include "fuzz/FuzzCheck.h"
#include "platform/Cp1252.h"

namespace {

bool SameEntry(const multi::ClientEntry& a, const multi::ClientEntry& b) {
    return a.Name == b.Name && a.Channel == b.Channel && a.Mac == b.Mac;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzsupport::ScratchPath("book-in.txt");
    static const std::string copy = fuzzsupport::ScratchPath("book-out.txt");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    std::vector<multi::ClientEntry> entries;
    // A book saved as UTF-16 is refused, with no entries; any other bytes
    // read as a book.
    const multi::BookError read = multi::ReadAddressBook(path, entries);
    const bool utf16 = platform::IsUtf16Text(std::string_view(reinterpret_cast<const char*>(data), size));
    FUZZ_CHECK(read == (utf16 ? multi::BookError::Utf16 : multi::BookError::None));
    if (utf16) {
        FUZZ_CHECK(entries.empty());
        return 0;
    }
    std::vector<multi::ClientEntry> writable;
    for (const auto& e : entries) {
        FUZZ_CHECK(e.WindowIndex == -1 && e.State == multi::kEntryNoWindow);
        if (multi::WritableClientName(e.Name)) writable.push_back(e);
    }
    FUZZ_CHECK(multi::WriteAddressBook(copy, writable) == multi::BookError::None);
    std::vector<multi::ClientEntry> back;
    FUZZ_CHECK(multi::ReadAddressBook(copy, back) == multi::BookError::None);
    FUZZ_CHECK(back.size() == writable.size());
    for (size_t i = 0; i < back.size(); ++i) FUZZ_CHECK(SameEntry(back[i], writable[i]));

    std::string text(reinterpret_cast<const char*>(data), std::min<size_t>(size, 20));
    long value = 0;
    (void)multi::HexToValue(text, 15, value);
    FUZZ_CHECK(value >= 0);
    return 0;
}
