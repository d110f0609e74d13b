// The address book: the file written and read back, its exact bytes, the
// reader's line rules on malformed and hostile lines, files that are not
// address books at all, names that the file cannot hold, and the small
// helpers (hexadecimal texts, file titles, swapping entries).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "access/core/AddressBook.h"
#include "tests/support/AnotherUser.h"

namespace address_book_test {

using namespace multi;

namespace {

// Reads the whole file in binary mode, so CR, LF and zero bytes come back exactly as stored. A
// file that cannot be opened gives an empty string, and the root check further down relies on
// this.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Binary mode keeps line ends from being translated, and writing a std::string puts out all of its
// bytes, embedded zero bytes included.
void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Builds an entry with only the three stored fields set. Window index and state keep their
// defaults, which a reloaded entry must show again.
ClientEntry Make(const std::string& name, uint8_t channel, std::array<uint8_t, 6> mac) {
    ClientEntry e;
    e.Name = name;
    e.Channel = channel;
    e.Mac = mac;
    return e;
}

// Every test here works on the global gClients, so it is emptied before and after each test to
// keep entries from leaking between tests.
class AddressBookTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every path in these tests lies inside this temporary directory, so nothing can run
        // without it.
        ASSERT_TRUE(dir_.isValid());
        gClients.clear();
    }
    void TearDown() override { gClients.clear(); }
    // Gives a path inside the temporary directory; everything there is removed with the fixture.
    std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }

    QTemporaryDir dir_;
};

TEST_F(AddressBookTest, WrittenWithCrLfAndAnEmptyLastLineAndReadBack) {
    gClients = {Make("Pump station 3", 0x1A, {0x00, 0x40, 0x9D, 0x2F, 0x31, 0xC7}),
                Make("Weir \xE2\x82\xAC caf\xC3\xA9", 0x00, {0xFF, 0xFE, 0x01, 0x02, 0x03, 0x04}), // Euro sign, e acute
                Make("", 0x37, {})};
    // These are set only to prove that saving drops them: after the reload every entry reads
    // window -1 and kEntryNoWindow.
    gClients[0].WindowIndex = 4; // window links are not stored
    gClients[0].State = kEntryDestination;
    const std::string path = Path("north.tvb");
    ASSERT_EQ(SaveAddressBook(path), BookError::None);

    const std::string bytes = ReadAll(path);
    // Each line is the quoted name, two hex digits of channel and twelve upper-case hex digits of
    // address, ended by CR LF; the book ends with one empty line. The UTF-8 name is written in
    // Windows-1252: the euro sign becomes 0x80 and e acute 0xE9. An empty address is written as
    // twelve zeros.
    EXPECT_EQ(bytes, "\"Pump station 3\", 1A, 00409D2F31C7\r\n"
                     "\"Weir \x80 caf\xE9\", 00, FFFE01020304\r\n"
                     "\"\", 37, 000000000000\r\n"
                     "\r\n");
    // Worked length of the first line without its CR LF: 1 quote + 14 name + 1 quote + 2 for ", "
    // + 2 channel + 2 for ", " + 12 address = 34.
    EXPECT_EQ(AddressBookLine(gClients[0]).size(), 34u);

    // A copy is needed because loading replaces gClients.
    auto written = gClients;
    ASSERT_EQ(LoadAddressBook(path), BookError::None);
    ASSERT_EQ(gClients.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(gClients[i].Name, written[i].Name) << i;
        EXPECT_EQ(gClients[i].Channel, written[i].Channel) << i;
        EXPECT_EQ(gClients[i].Mac, written[i].Mac) << i;
        EXPECT_EQ(gClients[i].WindowIndex, -1) << i;
        EXPECT_EQ(gClients[i].State, kEntryNoWindow) << i;
    }

    // An empty book is its empty line alone.
    gClients.clear();
    // With no entries only the closing empty line is written.
    ASSERT_EQ(SaveAddressBook(path), BookError::None);
    EXPECT_EQ(ReadAll(path), "\r\n");
}

TEST_F(AddressBookTest, LineRules) {
    struct Case {
        const char* what;
        std::string line;
        bool accepted;
        std::string name;
        int channel;
        std::array<uint8_t, 6> mac;
    };
    const std::array<uint8_t, 6> seq{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB};
    // Spaces around the line are allowed but a leading tab is not. Text after the twelfth address
    // digit is ignored. The channel is read up to its first non-hex digit, so "1G" gives 1 and
    // "G1" gives 0, and the line is still accepted. Each bad address pair reads as zero. A
    // Windows-1252 name comes back as UTF-8: 0xC4 becomes C3 84. The NUL case passes its length of
    // 23 so the literal is not cut at the zero byte.
    const Case cases[] = {
        {"no blanks, lower-case hex", "\"A\",10,0123456789ab", true, "A", 0x10, seq},
        {"blanks around the line", "   \"A\", 10, 0123456789AB   ", true, "A", 0x10, seq},
        {"eleven address characters", "\"A\",10,0123456789a", false, "", 0, {}},
        {"a tail after the address", "\"A\",10,0123456789abxyz", true, "A", 0x10, seq},
        {"no opening quote", "A\",10,0123456789ab", false, "", 0, {}},
        {"a tab before the quote", "\t\"A\",10,0123456789ab", false, "", 0, {}},
        {"no closing quote", "\"A,10,0123456789ab", false, "", 0, {}},
        {"empty line", "", false, "", 0, {}},
        {"just a quote", "\"", false, "", 0, {}},
        {"one-digit channel", "\"A\", 5, 0123456789ab", true, "A", 0x05, seq},
        {"channel 1G reads 1", "\"A\", 1G, 0123456789ab", true, "A", 0x01, seq},
        {"channel G1 reads 0", "\"A\", G1, 0123456789ab", true, "A", 0x00, seq},
        {"channels above 37 are read", "\"A\", FF, 0123456789ab", true, "A", 0xFF, seq},
        {"bad address pairs", "\"A\", 10, 0G G0 zz  12", true, "A", 0x10, {0x00, 0x00, 0x00, 0x00, 0x00, 0x12}},
        {"blanks and commas in a run", "\"A\" , ,,10 ,, 0123456789ab", true, "A", 0x10, seq},
        {"tabs stay in the name", "\"\tB\t\", 10, 0123456789ab", true, "\tB\t", 0x10, seq},
        {"control bytes in the name", std::string("\"\x01\x1B[2J\", 10, 0123456789ab"), true, "\x01\x1B[2J", 0x10, seq},
        {"a NUL in the name", std::string("\"N\0L\", 10, 0123456789ab", 23), true, std::string("N\0L", 3), 0x10, seq},
        {"Windows-1252 in the name", "\"\xC4pfel\", 10, 0123456789ab", true, "\xC3\x84pfel", 0x10, seq},
    };
    // Each entry starts with the name "untouched", so a refused line can be shown to leave the
    // entry as it was.
    for (const auto& c : cases) {
        ClientEntry e;
        e.Name = "untouched";
        const bool ok = ParseAddressBookLine(c.line, e);
        EXPECT_EQ(ok, c.accepted) << c.what;
        if (!ok) {
            EXPECT_EQ(e.Name, "untouched") << c.what;
            continue;
        }
        EXPECT_EQ(e.Name, c.name) << c.what;
        EXPECT_EQ(e.Channel, c.channel) << c.what;
        EXPECT_EQ(e.Mac, c.mac) << c.what;
        EXPECT_EQ(e.WindowIndex, -1) << c.what;
        EXPECT_EQ(e.State, kEntryNoWindow) << c.what;
    }
}

TEST_F(AddressBookTest, LineEndsAndSkippedLines) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> names;
    };
    // CR LF, a lone CR and a lone LF all end a line, and a missing last line end still gives the
    // entry. Lines that are not entries, binary noise included, are skipped without an error. A
    // repeated entry is not merged.
    const Case cases[] = {
        {"CR LF", "\"a\", 01, 000000000001\r\n\"b\", 02, 000000000002\r\n\r\n", {"a", "b"}},
        {"CR", "\"a\", 01, 000000000001\r\"b\", 02, 000000000002\r", {"a", "b"}},
        {"LF", "\"a\", 01, 000000000001\n\"b\", 02, 000000000002\n", {"a", "b"}},
        {"no line end at the end", "\"a\", 01, 000000000001", {"a"}},
        {"only the empty line", "\r\n", {}},
        {"nothing at all", "", {}},
        {"lines that are no entries", "[Book]\r\nname=a\r\n; \"a\", 01, 000000000001\r\n", {}},
        {"a repeated entry is kept twice", "\"a\", 01, 000000000001\r\n\"a\", 01, 000000000001\r\n", {"a", "a"}},
        {"binary noise between entries",
         "\"a\", 01, 000000000001\r\n" + std::string("\xFF\xFE\0\x01", 4) + "\r\n\"b\", 02, 000000000002", {"a", "b"}},
    };
    const std::string path = Path("book.tvb");
    for (const auto& c : cases) {
        WriteAll(path, c.bytes);
        // The stale entry must be gone afterwards: reading replaces the vector rather than
        // appending to it.
        std::vector<ClientEntry> entries{Make("stale", 0, {})};
        ASSERT_EQ(ReadAddressBook(path, entries), BookError::None) << c.what;
        std::vector<std::string> names;
        for (const auto& e : entries) names.push_back(e.Name);
        EXPECT_EQ(names, c.names) << c.what;
    }
}

TEST_F(AddressBookTest, FilesThatAreNoAddressBooks) {
    const std::string dir = Path("folder");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir)));
    const std::string fifo = Path("pipe.tvb");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = Path("big.tvb");
    {
        QFile f(QString::fromStdString(big));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte over kMaxBookBytes must be refused as TooBig, decided from the size before any
        // content is read.
        ASSERT_TRUE(f.resize(static_cast<qint64>(kMaxBookBytes) + 1)); // sparse: costs no disk
    }
    const std::string unreadable = Path("secret.tvb");
    WriteAll(unreadable, "\"a\", 01, 000000000001\r\n");
    ::chmod(unreadable.c_str(), 0);
    const bool rootReads = ReadAll(unreadable).size() > 0; // permissions do not stop root
    const std::string loop = Path("loop.tvb");
    // A link that points to itself fails to open with a loop error. Like a path that runs through
    // a plain file, it counts as Unreadable rather than Missing.
    ASSERT_EQ(::symlink(loop.c_str(), loop.c_str()), 0);
    const std::string plain = Path("plain.tvb");
    WriteAll(plain, "\"a\", 01, 000000000001\r\n");

    struct Case {
        std::string path;
        BookError error;
    };
    std::vector<Case> cases = {
        {Path("missing.tvb"), BookError::Missing},
        {Path("missing-folder/book.tvb"), BookError::Missing},
        {dir, BookError::NotRegular},
        {fifo, BookError::NotRegular},
        {"/dev/null", BookError::NotRegular},
        {big, BookError::TooBig},
        // Something at the path that cannot be reached is no missing file.
        {loop, BookError::Unreadable},
        {plain + "/book.tvb", BookError::Unreadable},
    };
    // When the process can read a file with no permissions, as root does, that case is left out.
    if (!rootReads) cases.push_back({unreadable, BookError::Unreadable});
    for (const auto& c : cases) {
        // Each case starts with one old entry, and every failure must leave gClients empty rather
        // than keep the old book.
        gClients = {Make("old", 1, {})};
        const BookError e = LoadAddressBook(c.path);
        EXPECT_EQ(e, c.error) << c.path << ": " << BookErrorText(e);
        EXPECT_TRUE(gClients.empty()) << c.path;
    }
    // A book in a folder that may not be searched (root searches any: the
    // question is put as someone else).
    const std::string closed = Path("closed");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(closed)));
    WriteAll(closed + "/book.tvb", "\"a\", 01, 000000000001\r\n");
    ASSERT_EQ(::chmod(closed.c_str(), 0), 0);
    // AsAnotherUser gives an empty optional when it cannot switch users, and then the check below
    // is skipped.
    const auto seen = testsupport::AsAnotherUser([&] {
        std::vector<ClientEntry> entries;
        return std::string(BookErrorText(ReadAddressBook(closed + "/book.tvb", entries)));
    });
    ::chmod(closed.c_str(), 0700);
    if (seen) {
        EXPECT_EQ(*seen, BookErrorText(BookError::Unreadable));
    }

    // No path is no book, and no error.
    gClients = {Make("old", 1, {})};
    // An empty path loads as an empty book with no error.
    EXPECT_EQ(LoadAddressBook(""), BookError::None);
    EXPECT_TRUE(gClients.empty());
}

// A book that an editor saved as UTF-16, with or without its mark, in either
// byte order, is refused with the reason: read byte by byte it would be an
// empty book, and the next change would be written over it.
TEST_F(AddressBookTest, ABookSavedAsUtf16IsRefused) {
    const std::string book = "\"North\", 1A, 00409D2F31C7\r\n\"South\", 05, 00409D2F31C8\r\n\r\n";
    for (bool bigEndian : {false, true})
        for (bool mark : {true, false}) {
            SCOPED_TRACE(std::string(bigEndian ? "big" : "little") + "-endian" + (mark ? " with its mark" : ""));
            // The marks are the standard UTF-16 byte order marks: FF FE for little-endian, FE FF
            // for big-endian.
            std::string bytes = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
            // Every byte of the book is widened to two bytes, with the zero after it for
            // little-endian and before it for big-endian. The refusal has to hold even without the
            // mark.
            for (char c : book) bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
            const std::string path = Path("utf16.tvb");
            WriteAll(path, bytes);
            std::vector<ClientEntry> entries{Make("old", 1, {})};
            // A refused book also empties the caller's vector.
            EXPECT_EQ(ReadAddressBook(path, entries), BookError::Utf16);
            EXPECT_TRUE(entries.empty());
            gClients = {Make("old", 1, {})};
            EXPECT_EQ(LoadAddressBook(path), BookError::Utf16);
            EXPECT_TRUE(gClients.empty());
        }
    EXPECT_STREQ(BookErrorText(BookError::Utf16), "the file is saved as UTF-16; save it as ANSI");
    // The same book in Windows-1252 reads whole.
    WriteAll(Path("ansi.tvb"), book);
    std::vector<ClientEntry> entries;
    EXPECT_EQ(ReadAddressBook(Path("ansi.tvb"), entries), BookError::None);
    EXPECT_EQ(entries.size(), 2u);
}

TEST_F(AddressBookTest, NamesTheFileCannotHoldAreRefusedAndTheOldFileKept) {
    const std::string path = Path("book.tvb");
    gClients = {Make("Good", 0x10, {0, 0, 0, 0, 0, 1})};
    ASSERT_EQ(SaveAddressBook(path), BookError::None);
    const std::string before = ReadAll(path);

    // A quote would end the name early and let its rest be read as the
    // channel and the radio address; a line end would start a new entry.
    const char* bad[] = {"Evil\", 11, 0000002F31C8 \"", "two\r\nlines", "line\nfeed", "cr\ronly",
                         "\xE4\xB8\xAD" /* no Windows-1252 code */, "\xFF\xFE" /* not UTF-8 */};
    for (const char* name : bad) {
        EXPECT_FALSE(WritableClientName(name)) << name;
        // The bad name sits after a good one, yet the whole save is refused and the file on disk
        // stays byte for byte as before.
        gClients = {Make("Good", 0x10, {0, 0, 0, 0, 0, 1}), Make(name, 0x11, {0, 0, 0, 0x2F, 0x31, 0xC8})};
        EXPECT_EQ(SaveAddressBook(path), BookError::BadName) << name;
        EXPECT_EQ(ReadAll(path), before) << name;
    }
    // A zero byte, which only a damaged book gives a name: at the start of
    // the first name the book would read back as one saved as UTF-16.
    for (const std::string& name : {std::string("\0Well", 5), std::string("We\0ll", 5)}) {
        EXPECT_FALSE(WritableClientName(name));
        // Here the bad name comes first, so a refusal cannot depend on the entry's position.
        gClients = {Make(name, 0x11, {}), Make("Good", 0x10, {0, 0, 0, 0, 0, 1})};
        EXPECT_EQ(SaveAddressBook(path), BookError::BadName);
        EXPECT_EQ(ReadAll(path), before);
    }
    // A tab, an apostrophe, commas and characters that Windows-1252 can hold are all allowed in a
    // name.
    for (const char* good : {"", "Pump 3", "Tab\there", "caf\xC3\xA9 \xE2\x82\xAC", "it's, 10, 000000000000"})
        EXPECT_TRUE(WritableClientName(good)) << good;

    // A path that cannot be written: an error, nothing left behind.
    gClients = {Make("Good", 0x10, {})};
    EXPECT_EQ(SaveAddressBook(Path("no-such-folder/book.tvb")), BookError::WriteFailed);
    // An empty path is a write failure when saving, while an empty path on loading is no error.
    EXPECT_EQ(SaveAddressBook(""), BookError::WriteFailed);
    EXPECT_EQ(ReadAll(path), before);
}

TEST_F(AddressBookTest, ACommaInANameReadsBackTheSame) {
    const std::string path = Path("book.tvb");
    // The name holds text shaped like a channel and an address. The reader must take the channel
    // 0x22 and the address from after the closing quote, not from the look-alike fields inside the
    // name.
    gClients = {Make("it's, 10, 000000000000", 0x22, {1, 2, 3, 4, 5, 6})};
    ASSERT_EQ(SaveAddressBook(path), BookError::None);
    ASSERT_EQ(LoadAddressBook(path), BookError::None);
    ASSERT_EQ(gClients.size(), 1u);
    EXPECT_EQ(gClients[0].Name, "it's, 10, 000000000000");
    EXPECT_EQ(gClients[0].Channel, 0x22);
    EXPECT_EQ(gClients[0].Mac, (std::array<uint8_t, 6>{1, 2, 3, 4, 5, 6}));
}

TEST(AddressBookHelpersTest, HexTexts) {
    // NibbleToHex changes its argument: 0xAB gives "B" and leaves b at 0x0B.
    uint8_t b = 0xAB;
    EXPECT_EQ(NibbleToHex(b), "B");
    EXPECT_EQ(b, 0x0B);
    EXPECT_EQ(ByteToHex(0x05), "05");
    EXPECT_EQ(ByteToHex(0xAB), "AB");
    EXPECT_EQ(MacToHex({0x00, 0x40, 0x9D, 0x2F, 0x31, 0xC7}), "00409D2F31C7");

    struct Case {
        std::string text;
        int maxDigits;
        bool ok;
        long value;
        std::string normal;
    };
    // HexToValue trims blanks and upper-cases the text in place, so " 7f " becomes "7F". More
    // digits than maxDigits fails with value 0, as "100" does with two. On a non-hex character it
    // fails but keeps the digits before it, so "1G" and "1-" give 1. Sixteen F digits fail because
    // the value does not fit, and a limit of zero digits always fails.
    const Case cases[] = {
        {" 7f ", 2, true, 127, "7F"}, {"100", 2, false, 0, "100"}, {"", 2, false, 0, ""},
        {"   ", 2, false, 0, ""},     {"1G", 2, false, 1, "1G"},   {"G1", 2, false, 0, "G1"},
        {"ff", 2, true, 255, "FF"},   {"0", 2, true, 0, "0"},      {"1-", 2, false, 1, "1-"},
        {"7FFFFFFF", 8, true, 0x7FFFFFFF, "7FFFFFFF"},
        {"FFFFFFFFFFFFFFFF", 99, false, 0, "FFFFFFFFFFFFFFFF"}, // more than fits
        {"12", 0, false, 0, "12"},
    };
    for (auto c : cases) {
        // Starting at -5 shows that every call sets the value, even when it fails.
        long value = -5;
        std::string text = c.text;
        EXPECT_EQ(HexToValue(text, c.maxDigits, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(text, c.normal) << c.text;
    }
}

TEST(AddressBookHelpersTest, FileTitles) {
    // Both backslash and slash separate folders, and only the last extension is dropped. A name
    // that is only an extension stays whole, a dot in a folder name is not taken as one, and an
    // empty path gives "-- None --".
    const std::map<std::string, std::string> cases = {
        {"", "-- None --"},
        {"C:\\Books\\North.tvb", "North"},
        {"D:\\x\\y.z", "y"},
        {"/home/op/books/South.tvb", "South"},
        {"North", "North"},
        {".tvb", ".tvb"},
        {"a.b.tvb", "a.b"},
        {"/dir.d/plain", "plain"},
    };
    for (const auto& [path, title] : cases) EXPECT_EQ(FileTitle(path), title) << path;
}

TEST(AddressBookHelpersTest, SwappingEntriesRepointsTheirWindows) {
    gClients.clear();
    for (int i = 1; i <= 5; ++i) gClients.push_back(Make("e" + std::to_string(i), static_cast<uint8_t>(i), {}));
    gClients[1].WindowIndex = 7; // entry 2 has a window in slot 7
    gClients[1].State = kEntryWindowOpen;
    // Records which client index each window slot shows. SwapEntries reports moves through the
    // callback so the caller can update this.
    std::map<int, int> clientIndexOfSlot{{7, 2}};
    auto setClientIndex = [&](int slot, int index) { clientIndexOfSlot[slot] = index; };

    // Indices are 1-based. The window index and state move with the entry, and slot 7 is repointed
    // to entry 5.
    SwapEntries(2, 5, setClientIndex);
    EXPECT_EQ(ClientAt(5)->Name, "e2");
    EXPECT_EQ(ClientAt(5)->WindowIndex, 7);
    EXPECT_EQ(ClientAt(5)->State, kEntryWindowOpen);
    EXPECT_EQ(ClientAt(2)->Name, "e5");
    EXPECT_EQ(ClientAt(2)->WindowIndex, -1);
    EXPECT_EQ(clientIndexOfSlot[7], 5);

    // Out of range: nothing happens.
    SwapEntries(0, 5, setClientIndex);
    SwapEntries(5, 6, setClientIndex);
    EXPECT_EQ(ClientAt(5)->Name, "e2");
    EXPECT_EQ(ClientAt(0), nullptr);
    EXPECT_EQ(ClientAt(6), nullptr);
    EXPECT_EQ(ClientCount(), 5);
    // This test has no fixture, so it empties the global book itself.
    gClients.clear();
}

} // namespace

}  // namespace address_book_test
