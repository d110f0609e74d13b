/*
 * Writes and reads the setup (.set) file: key=value lines in Windows-1252 ending in CR LF, a
 * general part, a block for each analog channel, pulse channel and alarm, and the build's own
 * keys. Writing collects UTF-8 lines in LineWriter, converts the whole text once to Windows-1252
 * and hands it to WriteSafeFile. Reading splits the bytes into lines for Reader, which tracks the
 * current section and Channel index and collects Assignments; only when every line passes are the
 * settings reset to defaults and the assignments stored. The rest serves the setup editor's file
 * dialogs: the initial path, LastFilePath and the recent-files list.
 */
#include "logger_app/logic/SetupFile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/TextHelpers.h"
#include "logger/Localize.h"
#include "logger/Main.h"
#include "logger/config.h"
#include "logger_app/logic/HistoryCsv.h"
#include "logger_app/logic/UserSettings.h"
#include "platform/Cp1252.h"
#include "platform/SafeFile.h"

namespace {

// ---- Writing ----

// The file's lines as UTF-8; texts that would break the line structure or
// have no Windows-1252 code are noted.
class LineWriter {
public:
    void Text(const char* key, const std::string& value) {
        // A line break would split the value into two lines on reading; the line is still written,
        // and the whole text is refused only at the end.
        if (value.find_first_of("\r\n") != std::string::npos) writable_ = false;
        Line(key, value);
    }
    void Whole(const char* key, long value) { Line(key, std::to_string(value)); }
    // Numbers go through FormatInvariant; reading takes them back with ValInvariant.
    void Number(const char* key, double value) { Line(key, FormatInvariant(value)); }
    // A header is written as given, without the line-break check.
    void Header(const std::string& header) { out_ += header + "\r\n"; }

    bool Writable() const { return writable_; }
    const std::string& Utf8() const { return out_; }

private:
    void Line(const char* key, const std::string& value) {
        out_ += key;
        out_ += '=';
        out_ += value;
        out_ += "\r\n";
    }
    std::string out_;
    bool writable_ = true;
};

// ---- Reading ----

enum class Section { None, Analog, Digital, Alarm };

// A settings variable and the value the file gives it. The file is checked
// whole before anything is stored, so a failed read changes nothing.
using Target = std::variant<uint8_t*, int*, double*, std::string*>;
// Only the member matching the target's type is used: whole for uint8_t and int, number for
// double, text for string.
struct Assignment {
    Target target;
    long whole = 0;
    double number = 0;
    std::string text;
};

void Store(const Assignment& a) {
    std::visit(
        [&a](auto* p) {
            using T = std::remove_pointer_t<decltype(p)>;
            // Whole values were range-checked when parsed (0..255 for bytes, the key's range for
            // int), so the casts keep them.
            if constexpr (std::is_same_v<T, uint8_t>) *p = static_cast<uint8_t>(a.whole);
            else if constexpr (std::is_same_v<T, int>) *p = static_cast<int>(a.whole);
            else if constexpr (std::is_same_v<T, double>) *p = a.number;
            else *p = a.text;
        },
        a.target);
}

// A whole number by the locale's number rules (fractions rounded halves to
// even) that fits lo..hi.
bool Whole(std::string_view text, long lo, long hi, long& out) {
    int32_t v = 0;
    // The result is an int32_t compared with lo..hi; "300" for a byte fails against 0..255.
    if (!TryParseLong(text, v) || v < lo || v > hi) return false;
    out = v;
    return true;
}

constexpr long kByteMin = 0, kByteMax = 255;
constexpr long kInt16Min = -32768, kInt16Max = 32767;
constexpr long kInt32Min = INT32_MIN, kInt32Max = INT32_MAX;

// section_ comes from the last bracket line and index_ from the last Channel line; both carry over
// into later lines until changed.
class Reader {
public:
    explicit Reader(SetupFileBuildPart build) : build_(std::move(build)) {}

    // One line (without its line end); false with the error set when the
    // file cannot be loaded.
    bool Line(std::string_view line) {
        if (!line.empty() && line.front() == '[') {
            const std::string_view word = line.substr(1);
            // Only the start of the word counts: "[Analog Channel]" selects Analog; any other
            // bracket line selects None, whose Enable, EngUnits and DecPlaces lines are then
            // skipped.
            if (word.starts_with("Analog")) section_ = Section::Analog;
            else if (word.starts_with("Digital")) section_ = Section::Digital;
            else if (word.starts_with("Alarm")) section_ = Section::Alarm;
            else section_ = Section::None;
            return true;
        }
        const size_t eq = line.find('=');
        // Lines without '=' and keys shorter than two characters, such as "A=5" or "=5", are
        // skipped. The key is not trimmed; only the value is.
        if (eq == std::string_view::npos || eq < 2) return true;  // a key of at least two characters
        return Key(line.substr(0, eq), TrimBlanks(line.substr(eq + 1)));
    }

    SetupFileError Error() const { return error_; }
    const std::vector<Assignment>& Assignments() const { return out_; }

private:
    bool Fail(SetupFileError e) {
        error_ = e;
        // Returning false stops the read at this line, and ApplySetupFileText reports it with its
        // line number.
        return false;
    }

    // The value as a whole number of lo..hi into target.
    bool PutWhole(Target target, std::string_view value, long lo, long hi) {
        Assignment a;
        a.target = target;
        if (!Whole(value, lo, hi, a.whole)) return Fail(SetupFileError::BadValue);
        out_.push_back(std::move(a));
        return true;
    }
    // A number never fails: whatever ValInvariant makes of the text is stored.
    bool PutNumber(double* target, std::string_view value) {
        std::string text(value);
        Assignment a;
        a.target = target;
        a.number = ValInvariant(text);
        out_.push_back(std::move(a));
        return true;
    }
    bool PutText(std::string* target, std::string_view value) {
        Assignment a;
        a.target = target;
        // The file's Windows-1252 text becomes UTF-8, the reverse of writing.
        a.text = platform::Cp1252ToUtf8(value);
        out_.push_back(std::move(a));
        return true;
    }

    // The element of an array at i, or a failed load when i lies outside.
    template <class T, size_t N>
    bool At(std::array<T, N>& array, long i, T*& element) {
        // For example, Channel=8 in an analog block followed by Enable fails with BadIndex, since
        // the arrays hold 8 entries.
        if (i < 0 || i >= static_cast<long>(N)) return Fail(SetupFileError::BadIndex);
        element = &array[static_cast<size_t>(i)];
        return true;
    }
    template <class T, size_t N>
    bool WholeAt(std::array<T, N>& array, long i, std::string_view value, long lo, long hi) {
        T* e = nullptr;
        return At(array, i, e) && PutWhole(e, value, lo, hi);
    }
    template <size_t N>
    bool NumberAt(std::array<double, N>& array, long i, std::string_view value) {
        double* e = nullptr;
        return At(array, i, e) && PutNumber(e, value);
    }

    bool Key(std::string_view key, std::string_view value) {
        // The index comes from earlier Channel lines; a block without one uses the previous
        // block's index, or 0 at the start.
        const long i = index_;
        // General keys are taken in any section, so a LoggerName line inside a channel block is
        // still stored.
        if (key == "LoggerName") return PutText(&LoggerName, value);
        if (key == "SampleInterval") return PutText(&SampleInterval, value);
        if (key == "DataWrapAroundFlag") return PutWhole(&DataWrapAroundFlag, value, kByteMin, kByteMax);
        if (key == "SensorWarmupTime") return PutWhole(&SensorWarmupTime, value, kByteMin, kByteMax);
        if (key == "LoggingStyle") return PutWhole(&LoggingStyle, value, kByteMin, kByteMax);
        if (key == "EnableSOD") return PutWhole(&EnableSOD, value, kByteMin, kByteMax);
        if (key == "FixedBaudRate") return PutWhole(&FixedBaudRate, value, kByteMin, kByteMax);
        if (key == "Deadband") return PutWhole(&Deadband, value, kInt32Min, kInt32Max);
        if (key == "Channel") {
            long v = 0;
            // Any 16-bit index is accepted here; it is checked against an array only when a later
            // key uses it, so Channel=-1 fails at the next Enable.
            if (!Whole(value, kInt16Min, kInt16Max, v)) return Fail(SetupFileError::BadValue);
            index_ = v;
            return true;
        }
        if (key == "Enable") {
            switch (section_) {
            case Section::Analog: return WholeAt(AnalogEnable, i, value, kByteMin, kByteMax);
            case Section::Digital: return WholeAt(DigitalEnable, i, value, kByteMin, kByteMax);
            case Section::Alarm: return WholeAt(AlarmEnable, i, value, kByteMin, kByteMax);
            case Section::None: return true;
            }
        }
        if (key == "EngUnits" || key == "DecPlaces") {
            // Pulse channels follow the eight analog ones in these arrays.
            long k = 0;
            // Pulse channels follow the eight analog entries: Channel=1 in a Digital block gives
            // index 9.
            if (section_ == Section::Analog) k = i;
            else if (section_ == Section::Digital) k = i + 8;
            else return true;
            if (key == "DecPlaces") return WholeAt(DecPlaces, k, value, kByteMin, kByteMax);
            std::string* e = nullptr;
            return At(EngUnits, k, e) && PutText(e, value);
        }
        // These keys ignore the section and use the current index in whatever block they stand.
        if (key == "RawScaleUpper") return WholeAt(RawScaleUpper, i, value, kInt32Min, kInt32Max);
        if (key == "RawScaleLower") return WholeAt(RawScaleLower, i, value, kInt32Min, kInt32Max);
        if (key == "LowerLimit") return NumberAt(LowerLimit, i, value);
        if (key == "UpperLimit") return NumberAt(UpperLimit, i, value);
        if (key == "DisplayTop") return NumberAt(DisplayTop, i, value);
        if (key == "DisplayBottom") return NumberAt(DisplayBottom, i, value);
        if (key == "PulseUnit") return NumberAt(PulseUnit, i, value);
        if (key == "AlarmSec") return WholeAt(AlarmSec, i, value, kInt16Min, kInt16Max);
        if (key == "AlarmMin") return WholeAt(AlarmMin, i, value, kInt16Min, kInt16Max);
        if (key == "AlarmHour") return WholeAt(AlarmHour, i, value, kInt16Min, kInt16Max);
        // The build's keys are looked at only after every general key, so a build key with a
        // general key's name never reaches here.
        for (const SetupFileKey& k : build_.keys) {
            if (key != k.name) continue;
            return std::visit(
                [&](auto* p) {
                    using T = std::remove_pointer_t<decltype(p)>;
                    if constexpr (std::is_same_v<T, uint8_t>) return PutWhole(p, value, kByteMin, kByteMax);
                    else if constexpr (std::is_same_v<T, double>) return PutNumber(p, value);
                    else return PutText(p, value);
                },
                k.variable);
        }
        // Unknown keys are skipped, so files with other builds' keys still load.
        return true;  // not a key of this build: skipped
    }

    SetupFileBuildPart build_;
    Section section_ = Section::None;
    long index_ = 0;
    std::vector<Assignment> out_;
    SetupFileError error_ = SetupFileError::None;
};

} // namespace

SetupFileHeader SetupFileHeaderNow(std::string program, int major, int minor, int revision) {
    const ExportStamp now = ExportStampNow();
    // The date and time are those of this call.
    return {std::move(program), major, minor, revision, now.date, now.time};
}

SetupFileResult SetupFileText(const SetupFileHeader& header, std::string& bytes) {
    return SetupFileText(header, SetupFileBuildKeys(), bytes);
}

SetupFileResult SetupFileText(const SetupFileHeader& header, const SetupFileBuildPart& build, std::string& bytes) {
    LineWriter w;
    w.Text("Program", header.program);
    w.Text("Version", std::to_string(header.major) + "." + std::to_string(header.minor) + "." +
                          std::to_string(header.revision));
    w.Text("Date", header.date);
    w.Text("Time", header.time);
    w.Text("LoggerName", LoggerName);
    w.Text("SampleInterval", SampleInterval);
    w.Whole("NumAnalogChannels", NumAnalogChannels);
    w.Whole("NumDigitalChannels", NumDigitalChannels);
    w.Whole("DataWrapAroundFlag", DataWrapAroundFlag);
    w.Whole("SensorWarmupTime", SensorWarmupTime);
    w.Whole("LoggingStyle", LoggingStyle);
    w.Whole("Deadband", Deadband);
    w.Whole("EnableSOD", EnableSOD);
    w.Whole("FixedBaudRate", FixedBaudRate);
    // Every block, whatever the connected logger's channel counts.
    for (size_t n = 0; n < 8; ++n) {
        w.Header("[Analog Channel]");
        w.Whole("Channel", static_cast<long>(n));
        w.Whole("Enable", AnalogEnable[n]);
        w.Text("EngUnits", EngUnits[n]);
        w.Whole("DecPlaces", DecPlaces[n]);
        w.Whole("RawScaleLower", RawScaleLower[n]);
        w.Whole("RawScaleUpper", RawScaleUpper[n]);
        w.Number("LowerLimit", LowerLimit[n]);
        w.Number("UpperLimit", UpperLimit[n]);
        w.Number("DisplayTop", DisplayTop[n]);
        w.Number("DisplayBottom", DisplayBottom[n]);
    }
    for (size_t n = 0; n < 2; ++n) {
        w.Header("[Digital Channel]");
        w.Whole("Channel", static_cast<long>(n));
        w.Whole("Enable", DigitalEnable[n]);
        w.Text("EngUnits", EngUnits[8 + n]);
        w.Whole("DecPlaces", DecPlaces[8 + n]);
        w.Number("PulseUnit", PulseUnit[n]);
    }
    for (size_t n = 0; n < 2; ++n) {
        w.Header("[Alarm]");
        w.Whole("Channel", static_cast<long>(n));
        w.Whole("Enable", AlarmEnable[n]);
        w.Whole("AlarmSec", AlarmSec[n]);
        w.Whole("AlarmMin", AlarmMin[n]);
        w.Whole("AlarmHour", AlarmHour[n]);
    }
    // The build's keys are written even when it has no header.
    if (!build.header.empty()) w.Header(build.header);
    for (const SetupFileKey& k : build.keys) {
        std::visit(
            [&](auto* p) {
                using T = std::remove_pointer_t<decltype(p)>;
                if constexpr (std::is_same_v<T, uint8_t>) w.Whole(k.name, *p);
                else if constexpr (std::is_same_v<T, double>) w.Number(k.name, *p);
                else w.Text(k.name, *p);
            },
            k.variable);
    }
    // A text with a line break, or any character without a Windows-1252 code, fails the whole file
    // and leaves bytes unchanged.
    if (!w.Writable()) return {SetupFileError::NotEncodable};
    std::optional<std::string> encoded = platform::Utf8ToCp1252(w.Utf8());
    if (!encoded) return {SetupFileError::NotEncodable};
    bytes = std::move(*encoded);
    return {};
}

SetupFileResult WriteSetupFile(const std::string& path, const SetupFileHeader& header, std::string* reason) {
    std::string bytes;
    if (SetupFileResult r = SetupFileText(header, bytes); !r.ok()) {
        // reason is also passed to WriteSafeFile for the failures it reports.
        if (reason) *reason = "a text holds a line break or a character that the file's code page (Windows-1252) cannot hold";
        return r;
    }
    switch (platform::WriteSafeFile(QString::fromStdString(path), bytes, reason)) {
    case platform::SafeWrite::Written: return {};
    case platform::SafeWrite::OpenFailed: return {SetupFileError::OpenFailed};
    // WriteFailed, and any other value, ends at the common WriteFailed return.
    case platform::SafeWrite::WriteFailed: break;
    }
    return {SetupFileError::WriteFailed};
}

SetupFileResult ApplySetupFileText(std::string_view bytes) { return ApplySetupFileText(bytes, SetupFileBuildKeys()); }

SetupFileResult ApplySetupFileText(std::string_view bytes, const SetupFileBuildPart& build) {
    Reader reader(build);
    int lineNumber = 0;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = bytes.size();
        // CR LF counts as one line, so line numbers match an editor's; an empty line is still
        // counted, and a final line end adds no line.
        ++lineNumber;
        if (!reader.Line(bytes.substr(start, end - start))) return {reader.Error(), lineNumber};
        // CR LF, a lone CR or a lone LF ends the line.
        start = end;
        if (start < bytes.size() && bytes[start] == '\r') ++start;
        if (start < bytes.size() && bytes[start] == '\n') ++start;
    }
    // Keys missing from the file take their defaults, not the values held before the load.
    SetDefaultSettings();
    for (const Assignment& a : reader.Assignments()) Store(a);
    return {};
}

SetupFileResult ReadSetupFile(const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    // A pipe or a device could block or never end: regular files only.
    if (path.empty() || !info.isFile()) return {SetupFileError::NotRegular};
    if (info.size() > kMaxSetupFileBytes) return {SetupFileError::TooLarge};
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly)) return {SetupFileError::ReadFailed};
    // One byte more than the limit is read, so a file that grew after the size check is still
    // refused.
    const QByteArray bytes = file.read(kMaxSetupFileBytes + 1);
    if (file.error() != QFileDevice::NoError) return {SetupFileError::ReadFailed};
    if (bytes.size() > kMaxSetupFileBytes) return {SetupFileError::TooLarge};
    return ApplySetupFileText(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

// ---- The setup editor's file commands ----

SetupFileDialog MakeSetupFileDialog(bool saving, const std::string& setupFileName) {
    SetupFileDialog d;
    d.saving = saving;
    d.title = GetString(saving ? kSetupSaveTitleId : kSetupLoadTitleId);
    d.filter = GetString(kSetupFilterTextId) + " (*.set)";
    if (!LastFilePath.empty()) {
        // This strips one trailing slash from the stored LastFilePath itself.
        if (LastFilePath.back() == '/') LastFilePath.pop_back();
        d.initialPath = LastFilePath + "/" + (setupFileName.empty() ? std::string("*.set") : setupFileName);
    } else {
        d.initialPath = AppFolder() + "/*.set";
    }
    return d;
}

bool SplitSetupFilePath(const std::string& path, std::string& folder, std::string& name) {
    const size_t p = path.rfind('/');
    // A path without a slash, with its only slash at the start, or ending in a slash is refused:
    // "/a.set" and "dir/" both give false.
    if (p == std::string::npos || p == 0 || p + 1 == path.size()) return false;
    folder = path.substr(0, p);
    name = path.substr(p + 1);
    return true;
}

void NoteChosenSetupFile(const std::string& path, std::string& setupFileName) {
    std::string folder, name;
    // A path that does not split changes neither the folder, the name nor the recent list.
    if (!SplitSetupFilePath(path, folder, name)) return;
    LastFilePath = folder;
    setupFileName = name;
    AddToRecentFiles(path);
}

void AddToRecentFiles(const std::string& path) {
    size_t k = 3;
    for (size_t j = 0; j < 3; ++j) {
        if (LastFile[j] == path) {
            k = j;
            break;
        }
    }
    // A path already first is left as it is; one found further down moves to the front with the
    // entries before it shifting down one: A, B, C with C added gives C, A, B.
    if (k == 0) return;
    for (size_t j = k; j > 0; --j) LastFile[j] = LastFile[j - 1];
    LastFile[0] = path;
}

std::string FileNameOfPath(const std::string& path) {
    std::string folder, name;
    // A path that does not split is given back whole.
    return SplitSetupFilePath(path, folder, name) ? name : path;
}

bool PrepareRecentSetupFile(int index, std::string& setupFileName) {
    if (index < 0 || index >= static_cast<int>(LastFile.size())) return false;
    const std::string path = LastFile[static_cast<size_t>(index)];
    // The entry must still name a regular file; the recent list itself is not reordered.
    if (path.empty() || !QFileInfo(QString::fromStdString(path)).isFile()) return false;
    std::string folder, name;
    if (!SplitSetupFilePath(path, folder, name)) return false;
    LastFilePath = folder;
    setupFileName = name;
    return true;
}
