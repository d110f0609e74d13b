// The flume and weir device lists and the flow table files: well-formed,
// malformed, truncated, hostile and oversized inputs; path resolution;
// selecting the programmed device and the device check after a settings
// read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "builds/flow/FlowFiles.h"
#include "builds/flow/FlowImage.h"
#include "builds/flow/FlowState.h"
#include "platform/Cp1252.h"
#include "tests/support/AnotherUser.h"
#include "tests/support/EnvGuard.h"

namespace flow_files_test {

namespace {

using namespace flow;
namespace fs = std::filesystem;

// A folder of its own for each test, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp fills in the XXXXXX of the writable buffer in place, which gives each test a
        // fresh folder.
        std::string pattern = (fs::temp_directory_path() / "flowfiles-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        // The error_code overload keeps the destructor from throwing if removal fails.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    // Creates the parent folders, so names such as "tables/sub.tbl" work. Binary mode writes CR LF
    // and other bytes exactly as given. Returns the full path.
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string p = path_ + "/" + name;
        fs::create_directories(fs::path(p).parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

private:
    std::string path_;
};

std::vector<FlowPoint> Points(const FlowTable& t) { return t.Points(); }

// ------------------------------------------------------------ lines and numbers

TEST(LinesTest, EveryLineEndCounts) {
    // CR, LF and CR LF each end a line. A final line end adds no empty line, but "\r\r" and "\n\r"
    // are two ends with an empty line between them. A NUL byte is an ordinary character.
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"\r\n\r\n", {"", ""}},
        {std::string("a\0b", 3), {std::string("a\0b", 3)}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        ForEachLine(c.text, [&](std::string_view l) { got.emplace_back(l); });
        EXPECT_EQ(got, c.lines) << c.text;
    }
}

TEST(NumberTokenTest, FormsOfNumbers) {
    // The whole token must be a decimal number: one optional sign, digits on either side of a dot,
    // and an exponent with digits. Underflow and a zero mantissa give 0. Overflow is OutOfRange:
    // 0.01e311 = 1e309 overflows, while 0.001e311 = 1e308 fits.
    struct Case {
        std::string token;
        NumberForm form;
        double value;
    } cases[] = {
        {"1", NumberForm::Number, 1},          {"-2.5", NumberForm::Number, -2.5},
        {"+3", NumberForm::Number, 3},         {".5", NumberForm::Number, 0.5},
        {"5.", NumberForm::Number, 5},         {"1e3", NumberForm::Number, 1000},
        {"1E-2", NumberForm::Number, 0.01},    {"00012", NumberForm::Number, 12},
        {"-0.000", NumberForm::Number, 0},     {"1e-999", NumberForm::Number, 0},
        {"0e999", NumberForm::Number, 0},      {"0.0000e99999", NumberForm::Number, 0},
        {"1e999", NumberForm::OutOfRange, 0},  {"-123.4e400", NumberForm::OutOfRange, 0},
        {"0.01e311", NumberForm::OutOfRange, 0},     {"0.001e311", NumberForm::Number, 1e308},
        {"", NumberForm::NotANumber, 0},       {"-", NumberForm::NotANumber, 0},
        {".", NumberForm::NotANumber, 0},      {"1e", NumberForm::NotANumber, 0},
        {"1e+", NumberForm::NotANumber, 0},    {"nan", NumberForm::NotANumber, 0},
        {"inf", NumberForm::NotANumber, 0},    {"-Infinity", NumberForm::NotANumber, 0},
        {"0x10", NumberForm::NotANumber, 0},   {"1,5", NumberForm::NotANumber, 0},
        {"1.2.3", NumberForm::NotANumber, 0},  {"12abc", NumberForm::NotANumber, 0},
        {" 1", NumberForm::NotANumber, 0},     {"--1", NumberForm::NotANumber, 0},
    };
    for (const auto& c : cases) {
        // Preset to -99 so a Number case proves that the value was written. Other forms are not
        // checked for v.
        double v = -99;
        EXPECT_EQ(ParseNumberToken(c.token, v), c.form) << c.token;
        if (c.form == NumberForm::Number) {
            EXPECT_EQ(v, c.value) << c.token;
        }
    }
}

// ------------------------------------------------------------ paths

TEST(TablePathTest, Resolution) {
    // Backslashes become slashes. Plain relative names, ".\" and a single leading backslash
    // resolve under the program folder. Drive-letter and double-backslash paths keep their root, a
    // bare "C:" counts as relative, and ".." is kept as it stands.
    const std::string app = "/opt/tavimo";
    struct Case {
        std::string path, resolved;
    } cases[] = {
        {"creek.tbl", "/opt/tavimo/creek.tbl"},
        {"tables\\creek.tbl", "/opt/tavimo/tables/creek.tbl"},
        {".\\tables\\creek.tbl", "/opt/tavimo/tables/creek.tbl"},
        {"./creek.tbl", "/opt/tavimo/creek.tbl"},
        {"\\tables\\creek.tbl", "/opt/tavimo/tables/creek.tbl"},
        {"C:\\data\\creek.tbl", "C:/data/creek.tbl"},
        {"\\\\server\\share\\creek.tbl", "//server/share/creek.tbl"},
        {"/home/user/creek.tbl", "/home/user/creek.tbl"},
        {"C:", "/opt/tavimo/C:"},
        {"..\\creek.tbl", "/opt/tavimo/../creek.tbl"},
    };
    for (const auto& c : cases) EXPECT_EQ(ResolveTablePath(c.path, app), c.resolved) << c.path;
    // FileNameOfTablePath takes the part after the last slash or backslash, so a trailing
    // separator gives "".
    EXPECT_EQ(FileNameOfTablePath("C:\\data\\creek.tbl"), "creek.tbl");
    EXPECT_EQ(FileNameOfTablePath("/home/u/creek.tbl"), "creek.tbl");
    EXPECT_EQ(FileNameOfTablePath("creek.tbl"), "creek.tbl");
    EXPECT_EQ(FileNameOfTablePath("dir\\"), "");
}

// ------------------------------------------------------------ flow tables

TEST(FlowTableFileTest, LinesOfTableFiles) {
    // A point is a line of exactly two numbers separated by blanks, commas or tabs. Any other line
    // is skipped. An out-of-range number fails the file only when its line would otherwise be a
    // point.
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
        std::vector<FlowPoint> points;
    } cases[] = {
        {"blanks, comma, tab; CR LF", "0 0\r\n1 2.5\r\n2,6\r\n3\t9\r\n", true, {{0, 0}, {1, 2.5}, {2, 6}, {3, 9}}},
        {"LF and CR line ends", "1 2\n3 4\r5 6", true, {{1, 2}, {3, 4}, {5, 6}}},
        {"comma and blank, extra blanks", "  1,  2  \r\n", true, {{1, 2}}},
        {"headers and comments", "Level Flow\r\n(ft) (cfs)\r\n; rating 2024\r\n1 2\r\n", true, {{1, 2}}},
        {"three numbers, a word, one number", "1 2 3\r\nlevel 1 2\r\n4\r\n1 2 x\r\n5 6\r\n", true, {{5, 6}}},
        {"exponents and signs", "1e-1 +2E1\r\n-.5 5.\r\n", true, {{0.1, 20}, {-0.5, 5}}},
        {"NaN and infinity are no numbers", "nan 1\r\n1 inf\r\n2 3\r\n", true, {{2, 3}}},
        {"decimal comma splits the number", "1,5 2,5\r\n", true, {}},
        {"truncated in a point", "1 2\r\n3 4\r\n5", true, {{1, 2}, {3, 4}}},
        {"truncated after a blank", "1 2\r\n3 ", true, {{1, 2}}},
        {"empty file", "", true, {}},
        {"binary garbage", std::string("\0\xFF\x01 2\r\n\x80\x81", 9) + "\r\n7 8", true, {{7, 8}}},
        {"Windows-1252 text", "Pegel \xE9tude\r\n1 1\r\n", true, {{1, 1}}},
        {"falling levels are kept as written", "3 30\r\n1 10\r\n", true, {{3, 30}, {1, 10}}},
        {"a number beyond the double range", "1 2\r\n1e999 5\r\n", false, {}},
        {"a huge number in a line that is not a point", "1 2\r\n1e999 5 6\r\n", true, {{1, 2}}},
        {"saved with a UTF-8 byte-order mark", "\xEF\xBB\xBF" "1 2\r\n3 4\r\n", true, {{1, 2}, {3, 4}}},
        {"a byte-order mark later on is no number", "1 2\r\n\xEF\xBB\xBF" "3 4\r\n", true, {{1, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FlowTable t;
        // The preset point shows that parsing replaces what the table held, and leaves it empty
        // when it fails.
        t.Add({99, 99}); // whatever the table held before
        EXPECT_EQ(ParseFlowTable(c.bytes, t), c.ok);
        EXPECT_EQ(Points(t), c.points);
    }
}

TEST(FlowTableFileTest, AtMost1001PointsAndLaterLinesStillChecked) {
    std::string bytes;
    // Builds 1005 points, i then 2i, of which only the first 1001 are kept; point 1000 has flow
    // 2000.
    for (int i = 0; i < 1005; ++i) bytes += std::to_string(i) + " " + std::to_string(2 * i) + "\r\n";
    FlowTable t;
    ASSERT_TRUE(ParseFlowTable(bytes, t));
    EXPECT_EQ(t.Size(), 1001);
    EXPECT_EQ(t[1000].Flow, 2000);
    // A bad number past the cap still fails the file.
    EXPECT_FALSE(ParseFlowTable(bytes + "1e400 1\r\n", t));
    // The failed parse also empties the table the previous call filled.
    EXPECT_TRUE(t.Empty());
}

TEST(FlowTableFileTest, LoadingFiles) {
    TempFolder dir;
    dir.Write("creek.tbl", "0.5 1\r\n1 3\r\n");
    dir.Write("tables/sub.tbl", "1 1\r\n");
    dir.Write("empty.tbl", "level flow\r\n");
    dir.Write("bad.tbl", "1 1\r\n1e999 2\r\n");
    // A folder and a FIFO named like tables: ReadFlowTableFile must refuse both as not regular
    // files.
    fs::create_directory(dir.path() + "/folder.tbl");
    const std::string fifo = dir.path() + "/pipe.tbl";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A sparse file one byte over the limit.
    const std::string huge = dir.path() + "/huge.tbl";
    {
        std::ofstream(huge) << "1 1\r\n";
        // resize_file makes the file one byte over kMaxFlowFileBytes without writing that many
        // bytes.
        fs::resize_file(huge, kMaxFlowFileBytes + 1);
    }
    struct Case {
        std::string path;
        bool ok;
        int points;
    } cases[] = {
        {"creek.tbl", true, 2},
        {".\\tables\\sub.tbl", true, 1},
        {"\\tables\\sub.tbl", true, 1},
        {dir.path() + "/creek.tbl", true, 2},
        {"empty.tbl", true, 0},           // a file without points loads, empty
        {"missing.tbl", false, 0},
        {"", false, 0},
        {"bad.tbl", false, 0},
        {"folder.tbl", false, 0},         // not a regular file
        {"pipe.tbl", false, 0},           // a pipe is never opened: no hang
        {"/dev/null", false, 0},
        {"/dev/zero", false, 0},          // endless device
        {"huge.tbl", false, 0},           // oversized
        {"C:\\creek.tbl", false, 0},      // a drive letter has no place here
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        FlowTable t;
        // A failed load leaves 0 points, so the table is cleared whatever the outcome.
        t.Add({5, 5});
        EXPECT_EQ(ReadFlowTableFile(c.path, t, dir.path()).Loaded(), c.ok);
        EXPECT_EQ(t.Size(), c.points);
    }
    // The "x" preset shows that ReadWholeFile empties its output when it refuses a file for its
    // size.
    std::string bytes = "x";
    EXPECT_EQ(ReadWholeFile(huge, bytes, kMaxFlowFileBytes), FileReadError::TooLarge);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(ReadWholeFile(fifo, bytes, kMaxFlowFileBytes), FileReadError::NotRegular);
    EXPECT_EQ(ReadWholeFile(dir.path() + "/nothing", bytes, kMaxFlowFileBytes), FileReadError::Missing);
    EXPECT_EQ(ReadWholeFile(dir.path() + "/creek.tbl", bytes, kMaxFlowFileBytes), FileReadError::None);
    EXPECT_EQ(bytes, "0.5 1\r\n1 3\r\n");
}

// ------------------------------------------------------------ device lists

FlowDeviceList Parse(const std::string& bytes, const std::vector<std::string>& loadable = {}) {
    // Stands in for table loading: names in loadable load with no error, and any other name
    // reports Missing with a path under "/tables/". The parser calls it for each F entry.
    return ParseDeviceListText(bytes, [&](const std::string& file) {
        TableFileRead read;
        if (std::find(loadable.begin(), loadable.end(), file) == loadable.end()) {
            read.error = TableFileError::Missing;
            read.path = "/tables/" + file;
        }
        return read;
    });
}

// An equation device, with the offset, exponent and coefficient given in that order; Type is left
// at its default.
FlowDevice Equation(std::string tag, std::string name, double o, double e, double c) {
    FlowDevice d;
    d.Tag = std::move(tag);
    d.Name = std::move(name);
    d.DevOffset = o;
    d.DevExponent = e;
    d.DevCoefficient = c;
    return d;
}

FlowDevice TableDevice(std::string tag, std::string name, std::string file) {
    FlowDevice d;
    d.Tag = std::move(tag);
    d.Name = std::move(name);
    d.Type = FlowDevice::kTableFile;
    d.FileName = std::move(file);
    return d;
}

TEST(DeviceListTest, LinesOfDeviceLists) {
    // Tags are upper-cased, stripped of inner blanks and cut to eight characters. "[]" gives no
    // entry, but blanks alone give an empty tag. Names are trimmed, and empty quotes reject the
    // line. Windows-1252 bytes become UTF-8. The first upper-case E or F after the name decides
    // the kind. E takes the first three tokens that are numbers; F needs a quoted file that loads.
    struct Case {
        const char* what;
        std::string line;
        std::vector<FlowDevice> devices;
    } cases[] = {
        {"equation", "[PF1] \"Parshall 1 ft\" E 0 1.522 4", {Equation("PF1", "Parshall 1 ft", 0, 1.522, 4)}},
        {"lower-case tag, blanks inside brackets", "[ pf1 ]\"P\"E 0 1 2", {Equation("PF1", "P", 0, 1, 2)}},
        {"tag of ten characters", "[ABCDEFGHIJ] \"X\" E 1 2 3", {Equation("ABCDEFGH", "X", 1, 2, 3)}},
        {"accented tag", "[r\xE9gie] \"R\xF4ne\" E 1 2 3", {Equation("R\xC3\x89GIE", "R\xC3\xB4ne", 1, 2, 3)}},
        {"nothing between the brackets", "[] \"X\" E 1 2 3", {}},
        {"blanks between the brackets", "[  ] \"X\" E 1 2 3", {Equation("", "X", 1, 2, 3)}},
        {"no closing bracket", "[PF1 \"X\" E 1 2 3", {}},
        {"not a bracket first", " [PF1] \"X\" E 1 2 3", {}},
        {"name of blanks", "[T] \"   \" E 1 2 3", {Equation("T", "", 1, 2, 3)}},
        {"name trimmed", "[T] \"  Weir A  \" E 1 2 3", {Equation("T", "Weir A", 1, 2, 3)}},
        {"empty name", "[T] \"\" E 1 2 3", {}},
        {"no closing quote", "[T] \"Name E 1 2 3", {}},
        {"no name", "[T] E 1 2 3", {}},
        {"separators", "[T] \"N\" E\t0.5,2.5, 3.1", {Equation("T", "N", 0.5, 2.5, 3.1)}},
        {"words between numbers", "[T] \"N\" E offset 0.1 exp 1.5 coef 4 more 9", {Equation("T", "N", 0.1, 1.5, 4)}},
        {"no number that is not one", "[T] \"N\" E nan 1e999 1 2 3", {Equation("T", "N", 1, 2, 3)}},
        {"two numbers only", "[T] \"N\" E 1 2", {}},
        {"lower-case e", "[T] \"N\" e 1 2 3", {}},
        {"neither letter", "[T] \"N\" 1 2 3", {}},
        {"letters of the name do not count", "[T] \"FLUME\" x 1 2 3", {}},
        {"first of E and F wins", "[T] \"N\" use E 1 2 3 F \"t.tbl\"", {Equation("T", "N", 1, 2, 3)}},
        {"table that loads", "[T] \"Creek\" F \" creek.tbl \"", {TableDevice("T", "Creek", "creek.tbl")}},
        {"table that does not load", "[T] \"Creek\" F \"missing.tbl\"", {}},
        {"table without quotes", "[T] \"Creek\" F creek.tbl", {}},
        {"table with empty quotes", "[T] \"Creek\" F \"\"", {}},
        {"truncated line", "[T] \"Cre", {}},
        {"binary before the bracket", "\xFF[PF1] \"N\" E 1 2 3", {}},
        // Control bytes form an entry like any other character; such a tag
        // never matches a programmed one (those read back without them).
        {"binary inside", std::string("[\0]\"\xFF\"E\0 1 2 3", 14),
         {Equation(std::string(1, '\0'), "\xC3\xBF", 1, 2, 3)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every line gets CR LF, and only creek.tbl loads.
        EXPECT_EQ(Parse(c.line + "\r\n", {"creek.tbl"}), c.devices);
    }
}

TEST(DeviceListTest, WholeListsKeepFileOrder) {
    // Mixed line ends, a comment and a blank line: entries keep their order in the file.
    const std::string list =
        "; flumes of the district\r\n"
        "[PF3] \"Parshall 3 in\" E 0 1.547 0.992\r"
        "[PF1] \"Parshall 1 ft\" E 0 1.522 4\n"
        "\r\n"
        "[HS] \"H flume\" F \"hs.tbl\"";
    const FlowDeviceList devices = Parse(list, {"hs.tbl"});
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].Tag, "PF3");
    EXPECT_EQ(devices[1].Tag, "PF1");
    EXPECT_EQ(devices[2].Type, FlowDevice::kTableFile);
}

TEST(DeviceListTest, ListFilesAndTheirTableTests) {
    TempFolder dir;
    dir.Write("hs.tbl", "0 0\r\n1 2\r\n");
    dir.Write("empty.tbl", "no points here\r\n");
    dir.Write("flumes.lst", "[HS] \"H flume\" F \"hs.tbl\"\r\n"
                            "[EM] \"Empty table\" F \"empty.tbl\"\r\n"
                            "[GONE] \"Missing table\" F \"gone.tbl\"\r\n"
                            "[PF1] \"Parshall 1 ft\" E 0 1.522 4\r\n");
    dir.Write("weirs.lst", "[V90] \"V-notch 90\" E 0 2.48 2.49\r\n");
    // Fills the global FlumeList and WeirList from flumes.lst and weirs.lst. An entry whose table
    // file is missing is dropped; a table with no points stays.
    LoadDeviceLists(dir.path());
    ASSERT_EQ(FlumeList.size(), 3u); // the missing table is dropped; the empty one stays
    EXPECT_EQ(FlumeList[0].Tag, "HS");
    EXPECT_EQ(FlumeList[1].Tag, "EM");
    EXPECT_EQ(FlumeList[2].Tag, "PF1");
    ASSERT_EQ(WeirList.size(), 1u);
    EXPECT_EQ(WeirList[0].DevCoefficient, 2.49);

    // Missing lists, a folder in place of a list, an oversized list: empty.
    TempFolder other;
    fs::create_directory(other.path() + "/weirs.lst");
    // Loading from a folder whose weirs.lst is a folder and which has no flumes.lst leaves both
    // lists empty; nothing from the first load remains.
    LoadDeviceLists(other.path());
    EXPECT_TRUE(FlumeList.empty());
    EXPECT_TRUE(WeirList.empty());
    const std::string big = other.Write("big.lst", "[PF1] \"P\" E 0 1 1\r\n");
    fs::resize_file(big, kMaxFlowFileBytes + 1);
    // The preset entry shows that an oversized file empties the list.
    FlowDeviceList list{Equation("X", "X", 1, 1, 1)};
    ParseDeviceList(list, big, other.path());
    EXPECT_TRUE(list.empty());
}

// Lists that an editor saved as UTF-8: the byte-order mark hides no entry,
// and names, tags and file names keep their characters. A list without the
// mark that is no well-formed UTF-8 stays Windows-1252.
TEST(DeviceListTest, ListsSavedAsUtf8) {
    const std::string mark = "\xEF\xBB\xBF";
    const std::string degree = "\xC2\xB0";
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<FlowDevice> devices;
    } cases[] = {
        {"mark before the first entry", mark + "[V90] \"V-notch\" E 0 2.48 2.49\r\n[V60] \"60\" E 0 2.5 1.4\r\n",
         {Equation("V90", "V-notch", 0, 2.48, 2.49), Equation("V60", "60", 0, 2.5, 1.4)}},
        {"UTF-8 name", "[V90] \"V-notch 90" + degree + "\" E 0 2.48 2.49\r\n",
         {Equation("V90", "V-notch 90" + degree, 0, 2.48, 2.49)}},
        {"mark and UTF-8 name", mark + "[V90] \"V-notch 90" + degree + "\" E 0 2.48 2.49\r\n",
         {Equation("V90", "V-notch 90" + degree, 0, 2.48, 2.49)}},
        {"mark and Windows-1252 name", mark + "[V90] \"V-notch 90\xB0\" E 0 2.48 2.49\r\n",
         {Equation("V90", "V-notch 90" + degree, 0, 2.48, 2.49)}},
        {"Windows-1252 name", "[V90] \"V-notch 90\xB0\" E 0 2.48 2.49\r\n",
         {Equation("V90", "V-notch 90" + degree, 0, 2.48, 2.49)}},
        // Upper case as in the code page, eight characters (not bytes).
        {"UTF-8 tag in lower case", "[r\xC3\xA9gie] \"R\" E 1 2 3\r\n", {Equation("R\xC3\x89GIE", "R", 1, 2, 3)}},
        {"UTF-8 tag of ten characters",
         "[\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9] \"X\" E 1 2 3\r\n",
         {Equation("\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89", "X", 1, 2, 3)}},
        {"UTF-8 tag with a letter Windows-1252 lacks", "[\xCF\x89-1] \"Omega\" E 1 2 3\r\n",
         {Equation("\xCF\x89-1", "Omega", 1, 2, 3)}},
        {"UTF-8 table file name", "[T] \"Creek\" F \"b\xC3\xA4" "ch.tbl\"\r\n", {TableDevice("T", "Creek", "b\xC3\xA4" "ch.tbl")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the UTF-8 table name loads, so the table case checks that the file name keeps its
        // UTF-8 bytes.
        EXPECT_EQ(Parse(c.bytes, {"b\xC3\xA4" "ch.tbl"}), c.devices);
    }

    // From the file to the logger's flume: the first entry after the mark is
    // found, and its UTF-8 table file opens.
    TempFolder dir;
    dir.Write("b\xC3\xA4" "ch.tbl", mark + "0 0\r\n1 2\r\n");
    dir.Write("flumes.lst", mark + "[PF1] \"Parshall 1 ft\" E 0 1.522 4\r\n"
                                   "[BA] \"B\xC3\xA4" "ch\" F \"b\xC3\xA4" "ch.tbl\"\r\n");
    // The weir tag ω has no Windows-1252 byte; it is used below to test encoding.
    dir.Write("weirs.lst", "[\xCF\x89] \"Omega\" E 0 2.48 2.49\r\n");
    // No problem messages: both lists read whole.
    EXPECT_TRUE(LoadDeviceLists(dir.path()).empty());
    ASSERT_EQ(FlumeList.size(), 2u);
    FlowSettings s;
    s.FlowMode = kFlume;
    s.FlumeTag = "PF1";
    SelectedDevice sel;
    EXPECT_EQ(ValidateFlowDevice(s, FlumeList, WeirList, sel, dir.path()), DeviceProblem::None);
    EXPECT_EQ(sel.DeviceName, "Parshall 1 ft");
    s.FlumeTag = "BA";
    EXPECT_EQ(ValidateFlowDevice(s, FlumeList, WeirList, sel, dir.path()), DeviceProblem::None);
    EXPECT_EQ(sel.DeviceName, "B\xC3\xA4" "ch");
    EXPECT_EQ(sel.Table.Size(), 2);

    // A tag that the logger's code page cannot hold is refused where it is
    // encoded, never written as "?".
    ASSERT_EQ(WeirList.size(), 1u);
    s.FlowMode = kWeir;
    s.WeirTag = WeirList[0].Tag;
    // The image is prefilled with 0xFF so that any '?' written by a lossy conversion would show in
    // the count.
    std::vector<uint8_t> image(static_cast<std::size_t>(kFlowImageSize), 0xFF);
    EXPECT_FALSE(EncodeFlowBlock(s, image));
    EXPECT_EQ(std::count(image.begin(), image.end(), static_cast<uint8_t>('?')), 0);
    s.WeirTag = "V90";
    EXPECT_TRUE(EncodeFlowBlock(s, image));
}

// A list that is there but cannot be read names the file and the reason; a
// missing list is an empty list, and says nothing.
TEST(DeviceListTest, ListsThatCannotBeReadSaySo) {
    TempFolder dir;
    const std::string flumes = dir.Write("flumes.lst", "[PF1] \"P\" E 0 1 1\r\n");
    fs::resize_file(flumes, kMaxFlowFileBytes + 1);
    fs::create_directory(dir.path() + "/weirs.lst");
    // The oversized flume list and the folder in place of the weir list each give one message,
    // flumes first.
    const std::vector<DeviceProblemMessage> problems = LoadDeviceLists(dir.path());
    EXPECT_TRUE(FlumeList.empty());
    EXPECT_TRUE(WeirList.empty());
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].title, "Device List Not Read");
    EXPECT_EQ(problems[0].icon, DeviceProblemMessage::Icon::Exclamation);
    EXPECT_EQ(problems[0].Style(), 48);
    EXPECT_EQ(problems[0].text, "Error: the flume list file\r\n\r\n" + flumes +
                                    "\r\n\r\nwas not read: it is larger than 8 MB.\r\nThe flume list is empty.");
    EXPECT_EQ(problems[1].text, "Error: the weir list file\r\n\r\n" + dir.path() +
                                    "/weirs.lst\r\n\r\nwas not read: it is not a regular file.\r\nThe weir list is empty.");

    // A loop of links in place of a list; the other list missing.
    TempFolder other;
    const std::string loop = other.path() + "/weirs.lst";
    // A link to itself: opening it fails, which the message reports as unreadable, not as missing.
    ASSERT_EQ(::symlink(loop.c_str(), loop.c_str()), 0);
    auto only = LoadDeviceLists(other.path());
    ASSERT_EQ(only.size(), 1u);
    EXPECT_NE(only[0].text.find(loop + "\r\n"), std::string::npos) << only[0].text;
    EXPECT_NE(only[0].text.find("it cannot be read (no access, or a read error)."), std::string::npos) << only[0].text;

    // Lists that another user may not read (root reads every file: the
    // question is put as someone else).
    TempFolder closed;
    closed.Write("flumes.lst", "[PF1] \"P\" E 0 1 1\r\n");
    closed.Write("weirs.lst", "[V90] \"V\" E 0 2.48 2.49\r\n");
    // The folder is open to others. Only the weir list (0644) is readable by another user; the
    // flume list (0600) is not, hence the expected "0 1".
    ASSERT_EQ(::chmod(closed.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod((closed.path() + "/flumes.lst").c_str(), 0600), 0);
    ASSERT_EQ(::chmod((closed.path() + "/weirs.lst").c_str(), 0644), 0);
    // AsAnotherUser returns an empty result when the block cannot be run as someone else; the
    // check below is then skipped.
    const auto seen = testsupport::AsAnotherUser([&] {
        std::string answer;
        for (const auto& m : LoadDeviceLists(closed.path())) answer += m.text + "|";
        return answer + std::to_string(FlumeList.size()) + " " + std::to_string(WeirList.size());
    });
    if (seen) {
        EXPECT_EQ(*seen, "Error: the flume list file\r\n\r\n" + closed.path() +
                             "/flumes.lst\r\n\r\nwas not read: it cannot be read (no access, or a read error)."
                             "\r\nThe flume list is empty.|0 1");
    }

    // Lists that were read, or are missing, say nothing.
    EXPECT_FALSE(DeviceListProblemText(DeviceListKind::Flumes, flumes, FileReadError::None));
    EXPECT_FALSE(DeviceListProblemText(DeviceListKind::Weirs, flumes, FileReadError::Missing));
    TempFolder empty;
    EXPECT_TRUE(LoadDeviceLists(empty.path()).empty());
    FlowDeviceList list{Equation("X", "X", 1, 1, 1)};
    // A missing file is reported as Missing and still clears the list.
    EXPECT_EQ(ParseDeviceList(list, empty.path() + "/flumes.lst", empty.path()), FileReadError::Missing);
    EXPECT_TRUE(list.empty());
}

// A list that an editor saved as UTF-16 (Notepad's "Unicode") holds no
// entry that could be read byte by byte: it is named with the reason, not
// read as an empty list. Lists in Windows-1252 or UTF-8 are no UTF-16.
TEST(DeviceListTest, ListsSavedAsUtf16SaySo) {
    const std::string entry = "[V90] \"V-notch 90\" E 0 2.48 2.49\r\n";
    // Pairs each byte of the entry with a NUL, before or after it by endianness, as UTF-16 stores
    // ASCII text.
    auto utf16 = [&](bool bigEndian) {
        std::string out;
        for (char c : entry) out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        return out;
    };
    struct Case {
        const char* what;
        std::string bytes;
        bool utf16;
    } cases[] = {
        {"little-endian with its mark", "\xFF\xFE" + utf16(false), true},
        {"big-endian with its mark", "\xFE\xFF" + utf16(true), true},
        {"little-endian without a mark", utf16(false), true},
        {"big-endian without a mark", utf16(true), true},
        {"Windows-1252", entry, false},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + entry, false},
        {"one byte", "[", false},
        {"empty", "", false},
    };
    TempFolder share; // no list of the user's own
    // Points XDG_DATA_HOME at an empty folder, so no list kept in the user's data folder can add
    // entries or messages.
    testsupport::EnvGuard data("XDG_DATA_HOME", share.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const std::string weirs = dir.Write("weirs.lst", c.bytes);
        // Preset so a UTF-16 list can be seen to leave the weir list empty.
        WeirList = {Equation("X", "X", 1, 1, 1)};
        const std::vector<DeviceProblemMessage> problems = LoadDeviceLists(dir.path());
        EXPECT_EQ(platform::IsUtf16Text(c.bytes), c.utf16);
        if (c.utf16) {
            EXPECT_TRUE(WeirList.empty());
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_EQ(problems[0].title, "Device List Not Read");
            EXPECT_EQ(problems[0].Style(), 48);
            EXPECT_EQ(problems[0].text, "Error: the weir list file\r\n\r\n" + weirs +
                                            "\r\n\r\nwas not read: it is saved as UTF-16; save it as ANSI or "
                                            "UTF-8.\r\nThe weir list is empty.");
        } else {
            // A lone "[" is a line that gives no entry, named as such.
            for (const auto& m : problems) EXPECT_EQ(m.text.find("UTF-16"), std::string::npos) << m.text;
            // Lists that are not UTF-16 give no message, except "[", a line that looks like an
            // entry but gives none. A real entry gives one weir; "[" and "" give none.
            EXPECT_EQ(problems.size(), c.bytes == "[" ? 1u : 0u);
            EXPECT_EQ(WeirList.size(), c.bytes.size() > 1 ? 1u : 0u);
        }
    }
    WeirList.clear();
}

// Lines meant as entries (the first character other than a blank is "[")
// that give none are named with the reason; blank lines, comments and any
// other text pass in silence, as before.
TEST(DeviceListTest, LinesThatGiveNoDeviceAreNamed) {
    struct Case {
        const char* what;
        std::string line;
        std::string reason; // "" when nothing is named
    } cases[] = {
        {"an entry", "[PF1] \"Parshall 1 ft\" E 0 1.522 4", ""},
        {"a table that loads", "[T] \"Creek\" F \"creek.tbl\"", ""},
        {"a comment", "; flumes of the district", ""},
        {"a blank line", "", ""},
        {"blanks", "   ", ""},
        {"a heading", "Flumes", ""},
        {"a bracket after blanks", "  [PF1] \"P\" E 0 1 2", "the [ does not stand first on the line"},
        {"a bracket after a tab", "\t[PF1] \"P\" E 0 1 2", "the [ does not stand first on the line"},
        {"nothing between the brackets", "[] \"X\" E 1 2 3", "no tag between [ and ]"},
        {"no closing bracket", "[PF1 \"X\" E 1 2 3", "no tag between [ and ]"},
        {"no name", "[T] E 1 2 3", "no name in double quotes after the tag"},
        {"an empty name", "[T] \"\" E 1 2 3", "no name in double quotes after the tag"},
        {"neither letter", "[T] \"N\" 1 2 3", "no E (an equation) or F (a table file) after the name"},
        {"two numbers only", "[T] \"N\" E 1 2", "fewer than three numbers after E"},
        {"no table file", "[T] \"Creek\" F creek.tbl", "no table file name in double quotes after F"},
        {"a table file of blanks", "[T] \"Creek\" F \"  \"", "no table file is named"},
        {"a table that does not load", "[T] \"Creek\" F \"missing.tbl\"",
         "the table file /tables/missing.tbl was not read: there is no such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SkippedLine> skipped;
        ParseDeviceListText(
            "[A] \"First\" E 1 2 3\r\n" + c.line + "\r\n",
            [](const std::string& file) {
                TableFileRead read;
                // An empty file name reports NoPath and gets no path, which gives "no table file
                // is named". Other names but creek.tbl report Missing with a path under
                // "/tables/".
                if (file != "creek.tbl") read.error = file.empty() ? TableFileError::NoPath : TableFileError::Missing;
                if (!file.empty()) read.path = "/tables/" + file;
                return read;
            },
            &skipped);
        if (c.reason.empty()) {
            EXPECT_TRUE(skipped.empty());
        } else {
            EXPECT_EQ(skipped, (std::vector<SkippedLine>{{2, c.line, c.reason}}));
        }
    }
}

// The box of a list some of whose lines were not read: the file, each line
// with its number and why, at most five of them (the box fits a 1366x768
// screen at 11 points), and the rest counted.
TEST(DeviceListTest, TheBoxOfLinesNotRead) {
    const std::vector<SkippedLine> one{{3, "[T] \"N\" E 1 2", "fewer than three numbers after E"}};
    // One line takes the singular: "1 line ... was not read" and "This entry".
    auto m = DeviceListProblemText(DeviceListKind::Weirs, "/data/weirs.lst", FileReadError::None, one);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->title, "Device List Not Read");
    EXPECT_EQ(m->Style(), 48);
    EXPECT_EQ(m->text, "Error: 1 line of the weir list file\r\n\r\n/data/weirs.lst\r\n\r\nwas not read:\r\n"
                       "\r\nLine 3: fewer than three numbers after E.\r\n[T] \"N\" E 1 2\r\n"
                       "\r\nThis entry is not in the weir list.");

    std::vector<SkippedLine> many;
    for (int n = 1; n <= 12; ++n) many.push_back({n, "[T" + std::to_string(n) + "]", "no name in double quotes after the tag"});
    // A long line is cut, and a control character shows as a blank.
    many[0].text = "[T1]\x01" + std::string(100, 'x');
    m = DeviceListProblemText(DeviceListKind::Flumes, "/data/flumes.lst", FileReadError::None, many);
    ASSERT_TRUE(m);
    // rfind with position 0 only matches at the start: a starts-with check.
    EXPECT_EQ(m->text.rfind("Error: 12 lines of the flume list file\r\n\r\n/data/flumes.lst\r\n\r\nwere not read:\r\n", 0),
              0u)
        << m->text;
    EXPECT_NE(m->text.find("\r\nLine 1: no name in double quotes after the tag.\r\n[T1] " + std::string(75, 'x') + "...\r\n"),
              std::string::npos)
        << m->text;
    EXPECT_NE(m->text.find("\r\nLine 5: "), std::string::npos);
    EXPECT_EQ(m->text.find("\r\nLine 6: "), std::string::npos);
    EXPECT_NE(m->text.find("\r\n... and 7 more lines.\r\n\r\nThese entries are not in the flume list."),
              std::string::npos)
        << m->text;

    // Read whole: nothing to say.
    EXPECT_FALSE(DeviceListProblemText(DeviceListKind::Flumes, "/data/flumes.lst", FileReadError::None, {}));
}

// A table that an editor saved as UTF-16 holds no point that could be read
// byte by byte: it is not read, and says so wherever it is used, never a
// flow of 0 in silence. In a list its entry is named and left out (so a
// logger programmed with it gets the message of a flume not found); as the
// table of the table mode, or chosen with Browse, its message says why.
TEST(FlowTableFileTest, TablesSavedAsUtf16AreNamed) {
    const std::string points = "0 0\r\n14.88 246.5\r\n";
    // The two points, optionally led by the byte-order mark of the chosen endianness, with each
    // byte paired with a NUL.
    auto utf16 = [&](bool bigEndian, bool mark) {
        std::string out = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
        for (char c : points) out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        return out;
    };
    TempFolder share; // no list or table of the user's own
    testsupport::EnvGuard data("XDG_DATA_HOME", share.path());
    for (bool bigEndian : {false, true})
        for (bool mark : {true, false}) {
            SCOPED_TRACE(std::string(bigEndian ? "big" : "little") + "-endian" + (mark ? " with its mark" : ""));
            TempFolder dir;
            const std::string table = dir.Write("creek.tbl", utf16(bigEndian, mark));
            FlowTable t;
            t.Add({1, 1});
            // The preset point is dropped, and the error carries the resolved path for the
            // message.
            const TableFileRead read = ReadFlowTableFile("creek.tbl", t, dir.path());
            EXPECT_EQ(read.error, TableFileError::Utf16);
            EXPECT_EQ(read.path, table);
            EXPECT_TRUE(t.Empty());
            EXPECT_FALSE(ReadFlowTableFile("creek.tbl", t, dir.path()).Loaded());
            const std::string notRead = "The table file\r\n" + table +
                                        "\r\nwas not read: it is saved as UTF-16; save it as ANSI or UTF-8.";
            EXPECT_EQ(TableNotReadText(read), notRead);

            // In the flume list: named with its line, and left out.
            dir.Write("flumes.lst", "[PF1] \"Parshall 1 ft\" E 0 1.522 4\r\n[CR] \"Creek\" F \"creek.tbl\"\r\n");
            const std::vector<DeviceProblemMessage> problems = LoadDeviceLists(dir.path());
            ASSERT_EQ(FlumeList.size(), 1u);
            EXPECT_EQ(FlumeList[0].Tag, "PF1");
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_EQ(problems[0].title, "Device List Not Read");
            EXPECT_EQ(problems[0].text, "Error: 1 line of the flume list file\r\n\r\n" + dir.path() +
                                            "/flumes.lst\r\n\r\nwas not read:\r\n\r\nLine 2: the table file " + table +
                                            " was not read: it is saved as UTF-16; save it as ANSI or UTF-8.\r\n"
                                            "[CR] \"Creek\" F \"creek.tbl\"\r\n\r\nThis entry is not in the flume list.");
            // A logger programmed with it: the flume is not found, and says so.
            FlowSettings s;
            s.FlowMode = kFlume;
            s.FlumeTag = "CR";
            SelectedDevice sel;
            EXPECT_EQ(ValidateFlowDevice(s, FlumeList, WeirList, sel, dir.path()), DeviceProblem::FlumeNotFound);
            EXPECT_TRUE(sel.Table.Empty());
            // A table device whose file became UTF-16 since start-up.
            const FlowDeviceList listed{TableDevice("CR", "Creek", "creek.tbl")};
            EXPECT_EQ(ValidateFlowDevice(s, listed, WeirList, sel, dir.path()), DeviceProblem::FlumeNotFound);
            // Given the table read, the flume message adds the reason the table was not read.
            EXPECT_EQ(DeviceProblemText(DeviceProblem::FlumeNotFound, s, sel.TableFile).text,
                      "Error: a programmed flume with tag name \"CR\"\r\nwas not found in file FLUMES.LST, or referred "
                      "to a missing or \r\nbad table file.\r\n\r\n" + notRead);

            // The table mode: the message of a missing or empty table, and why.
            s.FlowMode = kTable;
            s.TablePath = "creek.tbl";
            EXPECT_EQ(ValidateFlowDevice(s, FlumeList, WeirList, sel, dir.path()), DeviceProblem::TableMissingOrEmpty);
            EXPECT_TRUE(sel.Table.Empty());
            // The device name is the table's file name even when loading fails.
            EXPECT_EQ(sel.DeviceName, "creek.tbl");
            const DeviceProblemMessage m = DeviceProblemText(DeviceProblem::TableMissingOrEmpty, s, sel.TableFile);
            EXPECT_EQ(m.title, "Missing or Empty Flow Table File");
            EXPECT_EQ(m.text, "Error: missing or empty flow table file:\r\n\r\ncreek.tbl\r\n\r\n" + notRead);
        }
    FlumeList.clear();

    // The same points saved as ANSI: 246.5 cfs at 14.88 ft.
    TempFolder dir;
    dir.Write("creek.tbl", points);
    FlowTable t;
    EXPECT_EQ(ReadFlowTableFile("creek.tbl", t, dir.path()).error, TableFileError::None);
    EXPECT_EQ(Points(t), (std::vector<FlowPoint>{{0, 0}, {14.88, 246.5}}));
}

// Table entries whose file is missing, or is a link to a file that has
// gone, are named with the file; so is a list that is a link to nothing.
// The table mode's message of a missing table stays as it was; a link to
// nothing says what it is.
TEST(DeviceListTest, MissingTablesAndLinksToNothingAreNamed) {
    TempFolder program, share;
    testsupport::EnvGuard data("XDG_DATA_HOME", share.path());
    // linked.tbl points at gone.tbl, which does not exist; weirs.lst points into a folder that
    // does not exist.
    ASSERT_EQ(::symlink((program.path() + "/gone.tbl").c_str(), (program.path() + "/linked.tbl").c_str()), 0);
    ASSERT_EQ(::symlink("/nowhere/weirs.lst", (program.path() + "/weirs.lst").c_str()), 0);
    program.Write("flumes.lst", "[GONE] \"Missing table\" F \"gone.tbl\"\r\n"
                                "[LINK] \"Linked table\" F \".\\linked.tbl\"\r\n");
    const std::vector<DeviceProblemMessage> problems = LoadDeviceLists(program.path());
    EXPECT_TRUE(FlumeList.empty());
    EXPECT_TRUE(WeirList.empty());
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].text,
              "Error: 2 lines of the flume list file\r\n\r\n" + program.path() + "/flumes.lst\r\n\r\nwere not read:\r\n"
              "\r\nLine 1: the table file " + program.path() + "/gone.tbl was not read: there is no such file.\r\n"
              "[GONE] \"Missing table\" F \"gone.tbl\"\r\n"
              "\r\nLine 2: the table file " + program.path() + "/linked.tbl was not read: it is a link to " +
              program.path() + "/gone.tbl, which is not there.\r\n[LINK] \"Linked table\" F \".\\linked.tbl\"\r\n"
              "\r\nThese entries are not in the flume list.");
    EXPECT_EQ(problems[1].text, "Error: the weir list file\r\n\r\n" + program.path() +
                                    "/weirs.lst\r\n\r\nwas not read: it is a link to /nowhere/weirs.lst, which is not "
                                    "there.\r\nThe weir list is empty.");

    // A link to nothing in the user's data folder is found there too.
    TempFolder other;
    // A dangling flume list in the program's subfolder of XDG_DATA_HOME is reported with that path
    // when the program folder has no flume list.
    fs::create_directories(share.path() + "/tavimo");
    ASSERT_EQ(::symlink("/nowhere/flumes.lst", (share.path() + "/tavimo/flumes.lst").c_str()), 0);
    const auto own = LoadDeviceLists(other.path());
    ASSERT_EQ(own.size(), 1u);
    EXPECT_NE(own[0].text.find(share.path() + "/tavimo/flumes.lst\r\n\r\nwas not read: it is a link to "
                                              "/nowhere/flumes.lst, which is not there."),
              std::string::npos)
        << own[0].text;

    FlowSettings s;
    s.FlowMode = kTable;
    for (const char* path : {"gone.tbl", "linked.tbl"}) {
        SCOPED_TRACE(path);
        s.TablePath = path;
        SelectedDevice sel;
        ASSERT_EQ(ValidateFlowDevice(s, FlumeList, WeirList, sel, program.path()), DeviceProblem::TableMissingOrEmpty);
        const std::string text = DeviceProblemText(DeviceProblem::TableMissingOrEmpty, s, sel.TableFile).text;
        // A plain missing table keeps the short message; only the dangling link adds the reason.
        if (std::string(path) == "gone.tbl")
            EXPECT_EQ(text, "Error: missing or empty flow table file:\r\n\r\ngone.tbl");
        else
            EXPECT_EQ(text, "Error: missing or empty flow table file:\r\n\r\nlinked.tbl\r\n\r\nThe table file\r\n" +
                                program.path() + "/linked.tbl\r\nwas not read: it is a link to " + program.path() +
                                "/gone.tbl, which is not there.");
    }
}

// A folder or a pipe in a list's place in the user's data folder is named,
// as one beside the program is, when no list stands beside the program;
// a list beside the program still comes first.
TEST(DeviceListTest, NoListInTheUserDataFolderSaysSo) {
    TempFolder program, share;
    testsupport::EnvGuard data("XDG_DATA_HOME", share.path());
    const std::string own = share.path() + "/tavimo";
    // A folder as flumes.lst and a FIFO as weirs.lst in the user's data folder, with no lists
    // beside the program.
    fs::create_directories(own + "/flumes.lst");
    ASSERT_EQ(::mkfifo((own + "/weirs.lst").c_str(), 0644), 0);
    std::vector<DeviceProblemMessage> problems = LoadDeviceLists(program.path());
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].text, "Error: the flume list file\r\n\r\n" + own +
                                    "/flumes.lst\r\n\r\nwas not read: it is not a regular file.\r\nThe flume list is "
                                    "empty.");
    EXPECT_EQ(problems[1].text, "Error: the weir list file\r\n\r\n" + own +
                                    "/weirs.lst\r\n\r\nwas not read: it is not a regular file.\r\nThe weir list is "
                                    "empty.");
    EXPECT_TRUE(FlumeList.empty());
    EXPECT_TRUE(WeirList.empty());

    // Once the program folder has its own weir list, it is read, and only the flume problem in the
    // data folder remains.
    program.Write("weirs.lst", "[V90] \"V-notch 90\" E 0 2.48 2.49\r\n");
    problems = LoadDeviceLists(program.path());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].text.find(own + "/flumes.lst"), std::string::npos) << problems[0].text;
    ASSERT_EQ(WeirList.size(), 1u);
    WeirList.clear();
}

// The lists and tables a user keeps in the data folder (the program's
// folder is not the user's to write in): found there when the program's
// folder has none; a table named without a folder is found there too.
TEST(DeviceListTest, ListsAndTablesInTheUserDataFolder) {
    TempFolder program, share;
    testsupport::EnvGuard data("XDG_DATA_HOME", share.path());
    const std::string own = share.path() + "/tavimo";
    share.Write("tavimo/hs.tbl", "0 0\r\n1 2\r\n");
    share.Write("tavimo/tables/creek.tbl", "0 0\r\n1 3\r\n2 5\r\n");
    share.Write("tavimo/flumes.lst", "[HS] \"H flume\" F \"hs.tbl\"\r\n[CR] \"Creek\" F \".\\tables\\creek.tbl\"\r\n");
    // Both folders have a weir list. The program's is read, and the data folder's "OTHER" entry
    // must not appear.
    program.Write("weirs.lst", "[V90] \"V-notch 90\" E 0 2.48 2.49\r\n");
    share.Write("tavimo/weirs.lst", "[OTHER] \"Not this one\" E 0 1 1\r\n");

    LoadDeviceLists(program.path());
    ASSERT_EQ(FlumeList.size(), 2u);
    EXPECT_EQ(FlumeList[1].Tag, "CR");
    ASSERT_EQ(WeirList.size(), 1u);
    EXPECT_EQ(WeirList[0].Tag, "V90"); // the program's own list comes first

    // The table is not beside the program, so each stored form resolves to the copy in the user's
    // data folder.
    for (const char* stored : {"tables\\creek.tbl", ".\\tables\\creek.tbl", "\\tables\\creek.tbl"})
        EXPECT_EQ(ResolveTablePath(stored, program.path()), own + "/tables/creek.tbl") << stored;
    // As the Browse button stores a table chosen there.
    FlowTable table;
    EXPECT_TRUE(ReadFlowTableFile("tables/creek.tbl", table, program.path()).Loaded());
    EXPECT_EQ(table.Size(), 3);
    // The same relative table beside the program now wins, so only its single point loads.
    program.Write("tables/creek.tbl", "0 0\r\n");
    EXPECT_TRUE(ReadFlowTableFile("tables/creek.tbl", table, program.path()).Loaded());
    EXPECT_EQ(table.Size(), 1); // beside the program first

    FlumeList.clear();
    WeirList.clear();
}

// ------------------------------------------------------------ selection

TEST(SelectDeviceTest, ChoosingByTag) {
    TempFolder dir;
    dir.Write("hs.tbl", "0 0\r\n1 2\r\n");
    // PF1 appears twice as an equation. HS is a table device first and an equation later. GONE
    // names a file that does not exist.
    const FlowDeviceList list = {
        Equation("PF1", "Parshall old", 0, 1.5, 3),
        TableDevice("HS", "H flume", "hs.tbl"),
        Equation("PF1", "Parshall 1 ft", 0, 1.522, 4),
        Equation("HS", "H flume by equation", 0, 2, 2),
        TableDevice("GONE", "Gone", "gone.tbl"),
    };
    SelectedDevice sel;

    // The last equation device with the tag wins.
    EXPECT_TRUE(SelectFlowDevice("PF1", list, sel, dir.path()));
    EXPECT_EQ(sel.DeviceName, "Parshall 1 ft");
    EXPECT_EQ(sel.Equation, (FlowEquation{0, 1.522, 4}));

    // A table device ends the search with its table.
    EXPECT_TRUE(SelectFlowDevice("HS", list, sel, dir.path()));
    EXPECT_EQ(sel.DeviceName, "H flume");
    EXPECT_EQ(sel.Equation, FlowEquation{});
    EXPECT_EQ(sel.Table.Size(), 2);

    // A table that no longer loads.
    EXPECT_FALSE(SelectFlowDevice("GONE", list, sel, dir.path()));
    EXPECT_EQ(sel.DeviceName, "Gone");
    EXPECT_TRUE(sel.Table.Empty());

    // Not in the list: the name stays, the equation is reset.
    sel.Equation = {1, 1, 1};
    EXPECT_FALSE(SelectFlowDevice("pf1", list, sel, dir.path())); // tags compare exactly
    EXPECT_EQ(sel.DeviceName, "Gone");
    EXPECT_EQ(sel.Equation, FlowEquation{});

    // An empty tag selects nothing and gives the name "- None -".
    EXPECT_FALSE(SelectFlowDevice("", list, sel, dir.path()));
    EXPECT_EQ(sel.DeviceName, "- None -");
}

TEST(SelectDeviceTest, DeviceCheckAfterASettingsRead) {
    TempFolder dir;
    dir.Write("creek.tbl", "0 0\r\n2 8\r\n");
    dir.Write("empty.tbl", "\r\n");
    const FlowDeviceList flumes = {Equation("PF1", "Parshall 1 ft", 0, 1.522, 4)};
    const FlowDeviceList weirs = {Equation("V90", "V-notch", 0, 2.48, 2.49)};
    // Modes 0..4 are, by the case labels, no flow, pipe, flume, weir and table. Every case starts
    // with a name and a table from before. Modes without a device keep the name; an unknown tag
    // keeps it too, but an empty tag gives "- None -". The table mode names the file of the path,
    // "C:\\flow\\gone.tbl" → "gone.tbl".
    struct Case {
        const char* what;
        uint8_t mode;
        std::string flumeTag, weirTag, tablePath;
        DeviceProblem problem;
        std::string deviceName;
        int points;
    } cases[] = {
        {"no flow", 0, "PF1", "", "creek.tbl", DeviceProblem::None, "before", 0},
        {"pipe", 1, "", "", "creek.tbl", DeviceProblem::None, "before", 0},
        {"flume", 2, "PF1", "", "", DeviceProblem::None, "Parshall 1 ft", 0},
        {"unknown flume", 2, "XX", "", "", DeviceProblem::FlumeNotFound, "before", 0},
        {"no flume", 2, "", "", "", DeviceProblem::FlumeNotFound, "- None -", 0},
        {"weir", 3, "", "V90", "", DeviceProblem::None, "V-notch", 0},
        {"flume tag in weir mode", 3, "PF1", "", "", DeviceProblem::WeirNotFound, "- None -", 0},
        {"table", 4, "", "", ".\\creek.tbl", DeviceProblem::None, "creek.tbl", 2},
        {"empty table", 4, "", "", "empty.tbl", DeviceProblem::TableMissingOrEmpty, "empty.tbl", 0},
        {"missing table", 4, "", "", "C:\\flow\\gone.tbl", DeviceProblem::TableMissingOrEmpty, "gone.tbl", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FlowSettings s;
        s.FlowMode = c.mode;
        s.FlumeTag = c.flumeTag;
        s.WeirTag = c.weirTag;
        s.TablePath = c.tablePath;
        SelectedDevice sel;
        sel.DeviceName = "before";
        sel.Table.Add({1, 1}); // a table left from before is always dropped
        EXPECT_EQ(ValidateFlowDevice(s, flumes, weirs, sel, dir.path()), c.problem);
        EXPECT_EQ(sel.DeviceName, c.deviceName);
        EXPECT_EQ(sel.Table.Size(), c.points);
    }
}

TEST(SelectDeviceTest, MessagesOfTheDeviceCheck) {
    FlowSettings s;
    s.FlumeTag = "XX";
    s.WeirTag = "V9";
    s.TablePath = "C:\\flow\\gone.tbl";
    // Tag problems use the Critical icon, and the weir message keeps the title "Bad Flume Tag".
    // The table message uses the Exclamation icon and quotes the stored path as it is.
    DeviceProblemMessage m = DeviceProblemText(DeviceProblem::FlumeNotFound, s);
    EXPECT_EQ(m.title, "Bad Flume Tag");
    EXPECT_EQ(m.icon, DeviceProblemMessage::Icon::Critical);
    EXPECT_EQ(m.text, "Error: a programmed flume with tag name \"XX\"\r\n"
                      "was not found in file FLUMES.LST, or referred to a missing or \r\nbad table file.");
    m = DeviceProblemText(DeviceProblem::WeirNotFound, s);
    EXPECT_EQ(m.title, "Bad Flume Tag");
    EXPECT_EQ(m.text, "Error: a programmed weir with tag name \"V9\"\r\n"
                      "was not found in file WEIRS.LST, or referred to a missing or \r\nbad table file.");
    m = DeviceProblemText(DeviceProblem::TableMissingOrEmpty, s);
    EXPECT_EQ(m.title, "Missing or Empty Flow Table File");
    EXPECT_EQ(m.icon, DeviceProblemMessage::Icon::Exclamation);
    EXPECT_EQ(m.text, "Error: missing or empty flow table file:\r\n\r\nC:\\flow\\gone.tbl");
}

// ------------------------------------------------------------ unit names

TEST(UnitNamesTest, LengthAndFlowUnits) {
    // Codes 0..3 are feet, inches, meters and cm, singular or plural; "cm" has one form, and any
    // other code falls back to feet. Flow codes 0..4 have abbreviations, while 5, 6 and negative
    // codes give "".
    EXPECT_EQ(LengthUnitName(0, true), "Feet");
    EXPECT_EQ(LengthUnitName(0, false), "Foot");
    EXPECT_EQ(LengthUnitName(1, true), "Inches");
    EXPECT_EQ(LengthUnitName(1, false), "Inch");
    EXPECT_EQ(LengthUnitName(2, true), "Meters");
    EXPECT_EQ(LengthUnitName(2, false), "Meter");
    EXPECT_EQ(LengthUnitName(3, false), "cm");
    EXPECT_EQ(LengthUnitName(3, true), "cm");
    EXPECT_EQ(LengthUnitName(9, true), "Feet");
    const char* flows[] = {"CFS", "GPM", "MGD", "CMS", "LPS", "", ""};
    for (int code = 0; code < 7; ++code) EXPECT_EQ(FlowUnitAbbrev(code), flows[code]) << code;
    EXPECT_EQ(FlowUnitAbbrev(-1), "");
}

} // namespace

}  // namespace flow_files_test
