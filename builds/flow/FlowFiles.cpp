#include "builds/flow/FlowFiles.h"

#include <charconv>
#include <map>
#include <optional>

#include "logger/MessageBoxRules.h"
#include "platform/Cp1252.h"
#include "platform/UserFolders.h"

namespace flow {

namespace {

constexpr const char* kCrLf = "\r\n";

std::string_view TrimBlanks(std::string_view s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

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

} // namespace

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
    auto slashes = [](std::string_view p) {
        std::string s(p);
        for (char& c : s)
            if (c == '\\') c = '/';
        return s;
    };
    if (path.size() > 2 && ((path[0] == '\\' && path[1] == '\\') || path[1] == ':'))
        return slashes(path); // a drive or a network share: as written
    if (!path.empty() && path[0] == '/') return slashes(path); // an absolute path on this system
    // The program's folder; a file not there may be in the user's data folder.
    if (path.size() >= 2 && path[0] == '.' && (path[1] == '\\' || path[1] == '/'))
        return platform::FindDataFile(appFolder, slashes(path.substr(2)));
    if (!path.empty() && path[0] == '\\') return platform::FindDataFile(appFolder, slashes(path.substr(1)));
    return platform::FindDataFile(appFolder, slashes(path));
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

bool LoadFlowTable(std::string_view path, FlowTable& table, std::string_view appFolder) {
    table.Clear();
    if (path.empty()) return false;
    const std::string resolved = ResolveTablePath(path, appFolder);
    // A drive letter or a share has no meaning here; nor has a path that
    // would depend on the working folder.
    if (resolved.empty() || resolved[0] != '/') return false;
    std::string bytes;
    if (ReadWholeFile(resolved, bytes, kMaxFlowFileBytes) != FileReadError::None) return false;
    return ParseFlowTable(bytes, table);
}

FlowDeviceList ParseDeviceListText(std::string_view bytes, const std::function<bool(const std::string&)>& tableLoads) {
    FlowDeviceList list;
    // Every character the entries' form looks for is ASCII, which no byte of
    // a UTF-8 multi-byte sequence can be: the lines are taken apart as text.
    const std::string text = platform::TextFileToUtf8(bytes);
    ForEachLine(text, [&](std::string_view line) {
        if (line.empty() || line[0] != '[') return;
        const auto close = line.find(']', 1);
        if (close == std::string_view::npos || close < 2) return;
        const std::string tag = TagOf(TrimBlanks(line.substr(1, close - 1)));

        std::string_view name;
        std::size_t afterName = 0;
        if (!QuotedText(line, close + 1, name, afterName)) return;
        const auto kind = line.find_first_of("EF", afterName);
        if (kind == std::string_view::npos) return;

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
            if (count < 3) return;
            d.Type = FlowDevice::kEquation;
            d.DevOffset = numbers[0];
            d.DevExponent = numbers[1];
            d.DevCoefficient = numbers[2];
        } else {
            std::string_view file;
            std::size_t end = 0;
            if (!QuotedText(line, kind + 1, file, end)) return;
            d.Type = FlowDevice::kTableFile;
            d.FileName = std::string(file);
            if (!tableLoads(d.FileName)) return;
        }
        list.push_back(std::move(d));
    });
    return list;
}

FileReadError ParseDeviceList(FlowDeviceList& list, const std::string& path, std::string_view appFolder) {
    list.clear();
    std::string bytes;
    if (const FileReadError e = platform::ReadTextFile(path, bytes, kMaxFlowFileBytes); e != FileReadError::None)
        return e;
    const std::string folder(appFolder);
    // Each table file is test-loaded once per list, however many entries
    // name it: a list of many lines naming one big table stays quick.
    std::map<std::string, bool> loads;
    list = ParseDeviceListText(bytes, [&](const std::string& file) {
        const auto known = loads.find(file);
        if (known != loads.end()) return known->second;
        FlowTable scratch;
        return loads[file] = LoadFlowTable(file, scratch, folder);
    });
    return FileReadError::None;
}

std::optional<DeviceProblemMessage> DeviceListProblemText(DeviceListKind kind, const std::string& path,
                                                          FileReadError error) {
    std::string reason;
    switch (error) {
    case FileReadError::None:
    case FileReadError::Missing: return std::nullopt; // no list is an empty list
    case FileReadError::NotRegular: reason = "it is not a regular file"; break;
    case FileReadError::TooLarge: reason = "it is larger than " + std::to_string(kMaxFlowFileBytes >> 20) + " MB"; break;
    case FileReadError::ReadError: reason = "it cannot be read (no access, or a read error)"; break;
    case FileReadError::Utf16: reason = "it is saved as UTF-16; save it as ANSI or UTF-8"; break;
    }
    const char* devices = kind == DeviceListKind::Flumes ? "flume" : "weir";
    DeviceProblemMessage m;
    m.title = "Device List Not Read";
    m.icon = DeviceProblemMessage::Icon::Exclamation;
    m.text = std::string("Error: the ") + devices + " list file" + kCrLf + kCrLf + path + kCrLf + kCrLf +
             "was not read: " + reason + "." + kCrLf + "The " + devices + " list is empty.";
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
        if (d.Type == FlowDevice::kTableFile) return LoadFlowTable(d.FileName, sel.Table, appFolder);
        // An equation device: a later one with the same tag wins.
        sel.Equation = {d.DevOffset, d.DevExponent, d.DevCoefficient};
        found = true;
    }
    return found;
}

DeviceProblem ValidateFlowDevice(const FlowSettings& s, const FlowDeviceList& flumes, const FlowDeviceList& weirs,
                                 SelectedDevice& sel, std::string_view appFolder) {
    sel.Table.Clear();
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
        LoadFlowTable(s.TablePath, sel.Table, appFolder);
        sel.DeviceName = FileNameOfTablePath(s.TablePath);
        return sel.Table.Empty() ? DeviceProblem::TableMissingOrEmpty : DeviceProblem::None;
    }
    }
}

long DeviceProblemMessage::Style() const {
    return msgbox::kOkOnly | (icon == Icon::Critical ? msgbox::kCritical : msgbox::kExclamation);
}

DeviceProblemMessage DeviceProblemText(DeviceProblem problem, const FlowSettings& s) {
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
