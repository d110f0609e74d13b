#include "builds/flow/FlowFiles.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <map>
#include <optional>

#include <sys/stat.h>

#include "platform/TextHelpers.h"
#include "logger/MessageBoxRules.h"
#include "platform/Cp1252.h"
#include "platform/UserFolders.h"

namespace flow {

namespace {

constexpr const char* kCrLf = "\r\n";

// Windows-1252 upper case of one byte: the ASCII letters and the accented
// letters that have an upper-case form in the code page.
char UpperCp1252(char c) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 'a' && b <= 'z') return static_cast<char>(b - 32);
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return static_cast<char>(b - 32);
    switch (b) {
    case 0x9A: return static_cast<char>(0x8A); // s caron
    case 0x9C: return static_cast<char>(0x8C); // oe
    case 0x9E: return static_cast<char>(0x8E); // z caron
    case 0xFF: return static_cast<char>(0x9F); // y diaeresis
    default: return c;
    }
}

// A list's tag as stored: in upper case and cut to kMaxTagChars characters.
// Letters that Windows-1252 holds take their upper-case form in the code
// page; a character it does not hold stays as it is (such a tag cannot be
// programmed into a logger, and says so when it is tried).
std::string TagOf(std::string_view utf8) {
    std::string tag;
    std::size_t i = 0;
    for (std::size_t count = 0; i < utf8.size() && count < kMaxTagChars; ++count) {
        // The text is well-formed UTF-8: the lead byte gives the length.
        const auto lead = static_cast<uint8_t>(utf8[i]);
        const std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::string_view character = utf8.substr(i, len);
        i += len;
        if (const auto code = platform::Utf8ToCp1252(character); code && code->size() == 1)
            tag += platform::Cp1252ToUtf8(std::string(1, UpperCp1252((*code)[0])));
        else
            tag += character;
    }
    return tag;
}

// The pieces of a text split at every single blank (so two blanks in a row
// give an empty piece between them).
std::vector<std::string_view> SplitAtBlanks(std::string_view s) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const auto blank = s.find(' ', start);
        pieces.push_back(s.substr(start, blank == std::string_view::npos ? std::string_view::npos : blank - start));
        if (blank == std::string_view::npos) return pieces;
        start = blank + 1;
    }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text between the first double quote at or after `from` and the next
// one, without its outer blanks; false when either quote is missing or
// nothing stands between them. end is set after the closing quote.
bool QuotedText(std::string_view line, std::size_t from, std::string_view& text, std::size_t& end) {
    const auto q1 = line.find('"', from);
    if (q1 == std::string_view::npos) return false;
    const auto q2 = line.find('"', q1 + 1);
    if (q2 == std::string_view::npos || q2 == q1 + 1) return false;
    text = TrimBlanks(line.substr(q1 + 1, q2 - q1 - 1));
    end = q2 + 1;
    return true;
}

std::string WithSlashes(std::string_view p) {
    std::string s(p);
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

// The part of a table path that names a file where the program keeps its
// data (beside the program, else in the user's data folder), with "/" for
// "\"; nothing for a path that stands on its own. Names written on Windows
// keep their meaning: "C:\..." and "\\server\..." stand on their own, ".\x"
// and "\x" lie in the program folder, and so does a bare name; a name
// starting with "/" is an absolute path here.
std::optional<std::string> DataRelativePath(std::string_view path) {
    if (path.size() > 2 && ((path[0] == '\\' && path[1] == '\\') || path[1] == ':')) return std::nullopt;
    if (!path.empty() && path[0] == '/') return std::nullopt;
    if (path.size() >= 2 && path[0] == '.' && (path[1] == '\\' || path[1] == '/')) return WithSlashes(path.substr(2));
    if (!path.empty() && path[0] == '\\') return WithSlashes(path.substr(1));
    return WithSlashes(path);
}

std::string JoinedPath(std::string_view folder, std::string_view relative) {
    std::string path(folder);
    if (path.empty() || path.back() != '/') path += '/';
    return path + std::string(relative);
}

// A line as a message shows it: control characters as blanks, and at most
// kShownLineChars characters.
constexpr std::size_t kShownLineChars = 80;
std::string ShownLine(std::string_view utf8) {
    std::string shown;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<uint8_t>(utf8[i]);
        if ((b & 0xC0) != 0x80 && chars++ == kShownLineChars) return shown + "...";
        shown += b < 0x20 || b == 0x7F ? ' ' : utf8[i];
    }
    return shown;
}

} // namespace

std::string FileReadReason(FileReadError error) {
    switch (error) {
    case FileReadError::None: return "";
    case FileReadError::Missing: return "there is no such file";
    case FileReadError::NotRegular: return "it is not a regular file";
    case FileReadError::TooLarge: return "it is larger than " + std::to_string(kMaxFlowFileBytes >> 20) + " MB";
    case FileReadError::ReadError: return "it cannot be read (no access, or a read error)";
    case FileReadError::Utf16: return "it is saved as UTF-16; save it as ANSI or UTF-8";
    }
    return "";
}

std::optional<std::string> DanglingLinkTarget(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
    if (::stat(path.c_str(), &st) == 0 || errno != ENOENT) return std::nullopt;
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
    if (ec) return std::nullopt;
    return target.string();
}

std::optional<DanglingLink> DanglingDataLink(std::string_view programFolder, std::string_view relative) {
    for (const std::string& place : {JoinedPath(programFolder, relative), JoinedPath(platform::UserDataFolder(), relative)})
        if (auto target = DanglingLinkTarget(place)) return DanglingLink{place, *target};
    return std::nullopt;
}

void ForEachLine(std::string_view text, const std::function<void(std::string_view)>& onLine) {
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            onLine(text.substr(start));
            return;
        }
        onLine(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
}

NumberForm ParseNumberToken(std::string_view token, double& value) {
    value = 0;
    std::size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    const std::size_t mantissaStart = i;
    std::size_t intDigits = 0, fracDigits = 0;
    while (i < token.size() && IsDigit(token[i])) ++i, ++intDigits;
    if (i < token.size() && token[i] == '.') {
        ++i;
        while (i < token.size() && IsDigit(token[i])) ++i, ++fracDigits;
    }
    if (intDigits + fracDigits == 0) return NumberForm::NotANumber;
    const std::size_t mantissaEnd = i;
    long exponent = 0;
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < token.size() && (token[i] == '+' || token[i] == '-')) expNegative = token[i++] == '-';
        std::size_t expDigits = 0;
        while (i < token.size() && IsDigit(token[i])) {
            if (exponent < 100000) exponent = exponent * 10 + (token[i] - '0');
            ++i, ++expDigits;
        }
        if (expDigits == 0) return NumberForm::NotANumber;
        if (expNegative) exponent = -exponent;
    }
    if (i != token.size()) return NumberForm::NotANumber;

    // The text is a number: convert the part after the sign.
    const char* first = token.data() + mantissaStart;
    const char* last = token.data() + token.size();
    double v = 0;
    const auto r = std::from_chars(first, last, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Beyond the range in which direction? The decimal position of the
        // first significant digit says.
        long magnitude = 0;
        bool seen = false;
        long position = static_cast<long>(intDigits);
        for (std::size_t k = mantissaStart; k < mantissaEnd && !seen; ++k) {
            if (token[k] == '.') continue;
            if (token[k] != '0') {
                seen = true;
                magnitude = position + exponent;
            }
            --position;
        }
        if (seen && magnitude > 0) return NumberForm::OutOfRange;
        v = 0; // too small for a double
    } else if (r.ec != std::errc() || r.ptr != last) {
        return NumberForm::NotANumber;
    }
    value = negative ? -v : v;
    return NumberForm::Number;
}

std::string ReplaceCommasAndTabs(std::string text) {
    for (char& c : text)
        if (c == ',' || c == '\t') c = ' ';
    return text;
}

std::string ResolveTablePath(std::string_view path, std::string_view appFolder) {
    if (const auto relative = DataRelativePath(path)) return platform::FindDataFile(appFolder, *relative);
    return WithSlashes(path);
}

std::string FileNameOfTablePath(std::string_view path) {
    const auto slash = path.find_last_of("\\/");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool ParseFlowTable(std::string_view bytes, FlowTable& table) {
    table.Clear();
    bool ok = true;
    // A table saved by an editor as UTF-8 may start with a byte-order mark;
    // it must not hide the first point.
    ForEachLine(platform::WithoutUtf8Mark(bytes), [&](std::string_view line) {
        if (!ok) return;
        const std::string text = ReplaceCommasAndTabs(std::string(line));
        double numbers[2] = {0, 0};
        int count = 0;
        bool outOfRange = false;
        for (std::string_view piece : SplitAtBlanks(text)) {
            if (piece.empty()) continue;
            double v = 0;
            const NumberForm form = ParseNumberToken(piece, v);
            if (form == NumberForm::NotANumber) return; // a header, a comment, a word
            outOfRange = outOfRange || form == NumberForm::OutOfRange;
            if (count < 2) numbers[count] = v;
            ++count;
        }
        if (count != 2) return;
        if (outOfRange) {
            ok = false;
            return;
        }
        table.Add({numbers[0], numbers[1]}); // refused once the table is full
    });
    if (!ok) table.Clear();
    return ok;
}

std::string TableFileRead::Reason() const {
    switch (error) {
    case TableFileError::None: return "";
    case TableFileError::NoPath: return "no table file is named";
    case TableFileError::NotHere: return "a drive letter or a network share has no place on this system";
    case TableFileError::Missing: return FileReadReason(FileReadError::Missing);
    case TableFileError::DanglingLink: return "it is a link to " + linkTarget + ", which is not there";
    case TableFileError::NotRegular: return FileReadReason(FileReadError::NotRegular);
    case TableFileError::TooLarge: return FileReadReason(FileReadError::TooLarge);
    case TableFileError::ReadError: return FileReadReason(FileReadError::ReadError);
    case TableFileError::Utf16: return FileReadReason(FileReadError::Utf16);
    case TableFileError::BadNumber: return "it holds a number beyond the range of numbers";
    }
    return "";
}

TableFileRead ReadFlowTableFile(std::string_view path, FlowTable& table, std::string_view appFolder) {
    table.Clear();
    TableFileRead r;
    if (path.empty()) {
        r.error = TableFileError::NoPath;
        return r;
    }
    r.path = ResolveTablePath(path, appFolder);
    // A drive letter or a share has no meaning here; nor has a path that
    // would depend on the working folder.
    if (r.path.empty() || r.path[0] != '/') {
        r.error = TableFileError::NotHere;
        return r;
    }
    std::string bytes;
    switch (platform::ReadTextFile(r.path, bytes, kMaxFlowFileBytes)) {
    case FileReadError::None: break;
    case FileReadError::Missing: {
        r.error = TableFileError::Missing;
        // A link whose file has gone is something the user made: it is named.
        const auto relative = DataRelativePath(path);
        std::optional<DanglingLink> link = relative ? DanglingDataLink(appFolder, *relative) : std::nullopt;
        if (!relative)
            if (auto target = DanglingLinkTarget(r.path)) link = DanglingLink{r.path, *target};
        if (link) {
            r.error = TableFileError::DanglingLink;
            r.path = link->path;
            r.linkTarget = link->target;
        }
        return r;
    }
    case FileReadError::NotRegular: r.error = TableFileError::NotRegular; return r;
    case FileReadError::TooLarge: r.error = TableFileError::TooLarge; return r;
    case FileReadError::ReadError: r.error = TableFileError::ReadError; return r;
    case FileReadError::Utf16: r.error = TableFileError::Utf16; return r;
    }
    if (!ParseFlowTable(bytes, table)) r.error = TableFileError::BadNumber;
    return r;
}

std::string TableNotReadText(const TableFileRead& tableFile) {
    switch (tableFile.error) {
    case TableFileError::None:
    case TableFileError::NoPath:
    case TableFileError::NotHere:
    case TableFileError::Missing: return ""; // what the messages say already
    default: break;
    }
    return std::string("The table file") + kCrLf + tableFile.path + kCrLf + "was not read: " + tableFile.Reason() + ".";
}

FlowDeviceList ParseDeviceListText(std::string_view bytes,
                                   const std::function<TableFileRead(const std::string&)>& tableRead,
                                   std::vector<SkippedLine>* skipped) {
    FlowDeviceList list;
    // Every character the entries' form looks for is ASCII, which no byte of
    // a UTF-8 multi-byte sequence can be: the lines are taken apart as text.
    const std::string text = platform::TextFileToUtf8(bytes);
    int number = 0;
    ForEachLine(text, [&](std::string_view line) {
        ++number;
        // A line meant as an entry that gives none is named (with why);
        // blank lines and any other text are no entries, and pass in silence.
        auto skip = [&](std::string reason) {
            if (skipped) skipped->push_back({number, std::string(line), std::move(reason)});
        };
        if (line.empty() || line[0] != '[') {
            const auto first = line.find_first_not_of(" \t");
            if (first != std::string_view::npos && line[first] == '[') skip("the [ does not stand first on the line");
            return;
        }
        const auto close = line.find(']', 1);
        if (close == std::string_view::npos || close < 2) return skip("no tag between [ and ]");
        const std::string tag = TagOf(TrimBlanks(line.substr(1, close - 1)));

        std::string_view name;
        std::size_t afterName = 0;
        if (!QuotedText(line, close + 1, name, afterName)) return skip("no name in double quotes after the tag");
        const auto kind = line.find_first_of("EF", afterName);
        if (kind == std::string_view::npos) return skip("no E (an equation) or F (a table file) after the name");

        FlowDevice d;
        d.Tag = tag;
        d.Name = std::string(name);
        if (line[kind] == 'E') {
            const std::string rest = ReplaceCommasAndTabs(std::string(line.substr(kind + 1)));
            double numbers[3] = {0, 0, 0};
            int count = 0;
            for (std::string_view piece : SplitAtBlanks(rest)) {
                double v = 0;
                if (count < 3 && ParseNumberToken(piece, v) == NumberForm::Number) numbers[count++] = v;
            }
            if (count < 3) return skip("fewer than three numbers after E");
            d.Type = FlowDevice::kEquation;
            d.DevOffset = numbers[0];
            d.DevExponent = numbers[1];
            d.DevCoefficient = numbers[2];
        } else {
            std::string_view file;
            std::size_t end = 0;
            if (!QuotedText(line, kind + 1, file, end)) return skip("no table file name in double quotes after F");
            d.Type = FlowDevice::kTableFile;
            d.FileName = std::string(file);
            const TableFileRead read = tableRead(d.FileName);
            if (!read.Loaded()) {
                if (read.path.empty()) return skip(read.Reason());
                return skip("the table file " + read.path + " was not read: " + read.Reason());
            }
        }
        list.push_back(std::move(d));
    });
    return list;
}

FileReadError ParseDeviceList(FlowDeviceList& list, const std::string& path, std::string_view appFolder,
                              std::vector<SkippedLine>* skipped) {
    list.clear();
    std::string bytes;
    if (const FileReadError e = platform::ReadTextFile(path, bytes, kMaxFlowFileBytes); e != FileReadError::None)
        return e;
    const std::string folder(appFolder);
    // Each table file is test-loaded once per list, however many entries
    // name it: a list of many lines naming one big table stays quick.
    std::map<std::string, TableFileRead> reads;
    list = ParseDeviceListText(
        bytes,
        [&](const std::string& file) {
            const auto known = reads.find(file);
            if (known != reads.end()) return known->second;
            FlowTable scratch;
            return reads[file] = ReadFlowTableFile(file, scratch, folder);
        },
        skipped);
    return FileReadError::None;
}

std::optional<DeviceProblemMessage> DeviceListProblemText(DeviceListKind kind, const std::string& path,
                                                          FileReadError error, const std::vector<SkippedLine>& skipped,
                                                          const std::optional<std::string>& linkTarget) {
    const char* devices = kind == DeviceListKind::Flumes ? "flume" : "weir";
    DeviceProblemMessage m;
    m.title = "Device List Not Read";
    m.icon = DeviceProblemMessage::Icon::Exclamation;
    std::string reason;
    switch (error) {
    case FileReadError::None:
        if (skipped.empty()) return std::nullopt;
        break;
    case FileReadError::Missing:
        // No list is an empty list, as ever; a link to a list that has gone
        // is named.
        if (!linkTarget) return std::nullopt;
        reason = "it is a link to " + *linkTarget + ", which is not there";
        break;
    default: reason = FileReadReason(error); break;
    }
    if (error != FileReadError::None) {
        m.text = std::string("Error: the ") + devices + " list file" + kCrLf + kCrLf + path + kCrLf + kCrLf +
                 "was not read: " + reason + "." + kCrLf + "The " + devices + " list is empty.";
        return m;
    }
    const bool one = skipped.size() == 1;
    m.text = "Error: " + std::to_string(skipped.size()) + (one ? " line" : " lines") + " of the " + devices +
             " list file" + kCrLf + kCrLf + path + kCrLf + kCrLf + (one ? "was" : "were") + " not read:" + kCrLf;
    const std::size_t shown = std::min(skipped.size(), kMaxSkippedLinesShown);
    for (std::size_t i = 0; i < shown; ++i)
        m.text += std::string(kCrLf) + "Line " + std::to_string(skipped[i].number) + ": " + skipped[i].reason + "." + kCrLf +
                  ShownLine(skipped[i].text) + kCrLf;
    if (shown < skipped.size()) {
        const std::size_t more = skipped.size() - shown;
        m.text += std::string(kCrLf) + "... and " + std::to_string(more) + (more == 1 ? " more line." : " more lines.") + kCrLf;
    }
    m.text += std::string(kCrLf) + (one ? "This entry is" : "These entries are") + " not in the " + devices + " list.";
    return m;
}

bool SelectFlowDevice(const std::string& tag, const FlowDeviceList& list, SelectedDevice& sel,
                      std::string_view appFolder) {
    sel.Equation = {};
    if (tag.empty()) {
        sel.DeviceName = kNoDeviceName;
        return false;
    }
    bool found = false;
    for (const FlowDevice& d : list) {
        if (d.Tag != tag) continue;
        sel.DeviceName = d.Name;
        if (d.Type == FlowDevice::kTableFile) {
            sel.TableFile = ReadFlowTableFile(d.FileName, sel.Table, appFolder);
            return sel.TableFile.Loaded();
        }
        // An equation device: a later one with the same tag wins.
        sel.Equation = {d.DevOffset, d.DevExponent, d.DevCoefficient};
        found = true;
    }
    return found;
}

DeviceProblem ValidateFlowDevice(const FlowSettings& s, const FlowDeviceList& flumes, const FlowDeviceList& weirs,
                                 SelectedDevice& sel, std::string_view appFolder) {
    sel.Table.Clear();
    sel.TableFile = {};
    switch (s.FlowMode) {
    case kNoFlow:
    case kManning:
        return DeviceProblem::None;
    case kFlume:
        return SelectFlowDevice(s.FlumeTag, flumes, sel, appFolder) ? DeviceProblem::None
                                                                      : DeviceProblem::FlumeNotFound;
    case kWeir:
        return SelectFlowDevice(s.WeirTag, weirs, sel, appFolder) ? DeviceProblem::None : DeviceProblem::WeirNotFound;
    default: {
        sel.TableFile = ReadFlowTableFile(s.TablePath, sel.Table, appFolder);
        sel.DeviceName = FileNameOfTablePath(s.TablePath);
        return sel.Table.Empty() ? DeviceProblem::TableMissingOrEmpty : DeviceProblem::None;
    }
    }
}

long DeviceProblemMessage::Style() const {
    return msgbox::kOkOnly | (icon == Icon::Critical ? msgbox::kCritical : msgbox::kExclamation);
}

DeviceProblemMessage DeviceProblemText(DeviceProblem problem, const FlowSettings& s, const TableFileRead& tableFile) {
    DeviceProblemMessage m;
    switch (problem) {
    case DeviceProblem::None:
        break;
    case DeviceProblem::FlumeNotFound:
    case DeviceProblem::WeirNotFound: {
        const bool flume = problem == DeviceProblem::FlumeNotFound;
        m.title = "Bad Flume Tag"; // the weir's message has this title too
        m.icon = DeviceProblemMessage::Icon::Critical;
        m.text = std::string("Error: a programmed ") + (flume ? "flume" : "weir") + " with tag name \"" +
                 (flume ? s.FlumeTag : s.WeirTag) + "\"" + kCrLf + "was not found in file " +
                 (flume ? "FLUMES.LST" : "WEIRS.LST") + ", or referred to a missing or " + kCrLf + "bad table file.";
        break;
    }
    case DeviceProblem::TableMissingOrEmpty:
        m.title = "Missing or Empty Flow Table File";
        m.icon = DeviceProblemMessage::Icon::Exclamation;
        m.text = std::string("Error: missing or empty flow table file:") + kCrLf + kCrLf + s.TablePath;
        break;
    }
    // A table file that is there but was not read says why.
    if (const std::string notRead = TableNotReadText(tableFile); problem != DeviceProblem::None && !notRead.empty())
        m.text += std::string(kCrLf) + kCrLf + notRead;
    return m;
}

std::string LengthUnitName(int lengthCode, bool plural) {
    switch (lengthCode) {
    case kCentimeters: return "cm";
    case kMeters: return plural ? "Meters" : "Meter";
    case kInches: return plural ? "Inches" : "Inch";
    default: return plural ? "Feet" : "Foot";
    }
}

std::string FlowUnitAbbrev(int flowUnitCode) {
    switch (flowUnitCode) {
    case kCfs: return "CFS";
    case kGpm: return "GPM";
    case kMgd: return "MGD";
    case kCms: return "CMS";
    case kLps: return "LPS";
    default: return "";
    }
}

} // namespace flow
