#pragma once
// The flume and weir device lists (flumes.lst, weirs.lst), the flow table
// files, the selection of the device that a logger's settings name, and the
// names of the length and flow units.
//
// Both file formats are Windows-1252 text with CR LF, CR or LF line ends;
// a file that an editor saved as UTF-8 (with a byte-order mark, or
// well-formed UTF-8 with characters beyond ASCII) is read as UTF-8.
// Numbers in them are written with "." as the decimal point whatever the
// locale (commas separate fields): an optional sign, digits with an
// optional point, an optional exponent.
//
// A device list line:   [TAG] "Name" E offset exponent coefficient
//                   or: [TAG] "Name" F "table file"
// A flow table line:    level flow        (feet, cubic feet per second)
// Lines that do not have one of these forms are skipped; a list's line
// that was meant as an entry ("[" before anything but blanks and tabs) and is
// none is named.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builds/flow/FlowCompute.h"
#include "platform/WholeFile.h"

namespace flow {

inline constexpr std::size_t kMaxTagChars = 8;

// One flume or weir of a device list.
struct FlowDevice {
    enum Kind { kEquation = 0, kTableFile = 1 };
    std::string Tag;       // upper case, at most kMaxTagChars characters (an all-blank tag is "")
    std::string Name;      // display name
    int Type = kEquation;  // kEquation or kTableFile
    std::string FileName;  // table file as written in the list (kTableFile)
    double DevOffset = 0;  // the equation, feet and cfs (kEquation)
    double DevExponent = 0;
    double DevCoefficient = 0;
    bool operator==(const FlowDevice&) const = default;
};
// Devices in file order. (The setup editor's lists put "- None -" first,
// so list entry i is device i - 1 here.)
using FlowDeviceList = std::vector<FlowDevice>;

// The device a logger's settings name, as the flow computation uses it: its
// equation, its name for the displays, and the table of a table device or
// of the table mode.
// What reading a flow table file came to: read, or why not, and where.
enum class TableFileError {
    None,
    NoPath,       // no file named
    NotHere,      // a drive letter or a network share, which this system has not
    Missing,      // nothing at the path
    DanglingLink, // a link at the path whose target is not there
    NotRegular,   // a folder, device, pipe, ...
    TooLarge,     // more than kMaxFlowFileBytes
    ReadError,    // no access, a loop of links, a read that failed, ...
    Utf16,        // saved as UTF-16
    BadNumber,    // a point's number beyond the double range
};
struct TableFileRead {
    TableFileError error = TableFileError::None;
    std::string path;       // the file looked at (the name resolved); "" for no name
    std::string linkTarget; // where a dangling link points
    bool Loaded() const { return error == TableFileError::None; }
    // Why the file was not read, as a clause ("it is saved as UTF-16; save
    // it as ANSI or UTF-8"); "" when it was.
    std::string Reason() const;
    bool operator==(const TableFileRead&) const = default;
};

struct SelectedDevice {
    FlowEquation Equation;   // DevOffset, DevExponent, DevCoefficient; 0 when none
    std::string DeviceName;  // device name, table file name, or "- None -"
    FlowTable Table;         // the flow table; empty when none
    TableFileRead TableFile; // how its table file was read (table devices and the table mode)
    bool operator==(const SelectedDevice&) const = default;
};

inline constexpr const char* kNoDeviceName = "- None -";

// Files larger than this are refused as a whole: no list or table is that
// big, and a stray multi-gigabyte file must not stall the program.
inline constexpr std::size_t kMaxFlowFileBytes = 8u << 20;

// ---- Reading text files ----
// Whole, and held to kMaxFlowFileBytes (platform/WholeFile.h).
using platform::FileReadError;
using platform::ReadWholeFile;
// Why a file was not read, as a clause ("it is not a regular file"); ""
// for None.
std::string FileReadReason(FileReadError error);
// Where a link at path points when its target is not there; nothing when
// no link stands at path, or its target is there.
std::optional<std::string> DanglingLinkTarget(const std::string& path);
// A link whose target is not there, where a data file named relative is
// looked for (platform::FindDataFile): beside the program, then in the
// user's data folder. The link's path and its target.
struct DanglingLink {
    std::string path;
    std::string target;
};
std::optional<DanglingLink> DanglingDataLink(std::string_view programFolder, std::string_view relative);

// Calls onLine for each line of text; CR LF, CR and LF each end a line. A
// last line without a line end counts too; an empty text has no line.
void ForEachLine(std::string_view text, const std::function<void(std::string_view)>& onLine);

// ---- Numbers ----
enum class NumberForm { Number, NotANumber, OutOfRange };
// Reads a whole token as a number ("." as the point). Infinity and NaN are
// not numbers; a magnitude beyond the double range is OutOfRange, one too
// small to represent is 0.
NumberForm ParseNumberToken(std::string_view token, double& value);

// ---- Paths ----
// The text with every "," and every tab replaced by a blank.
std::string ReplaceCommasAndTabs(std::string text);
// Where a table file named in a device list or in the settings lies.
// Names written on Windows keep their meaning: "C:\..." and "\\server\..."
// stay as they are, ".\x" and "\x" lie in the program folder, a bare name
// beside the program; a name starting with "/" is an absolute path here.
// Backslashes become "/".
std::string ResolveTablePath(std::string_view path, std::string_view appFolder);
// The part of a path after its last "\" or "/".
std::string FileNameOfTablePath(std::string_view path);

// ---- Flow tables ----
// Fills table from the lines of a table file (text bytes; a UTF-8
// byte-order mark at the start is skipped): each line
// of exactly two numbers is a point, up to FlowTable::kMaxPoints; lines past
// the cap are still checked. False, with the table empty, when a point's
// number lies beyond the double range.
bool ParseFlowTable(std::string_view bytes, FlowTable& table);
// The table file at path (resolved with ResolveTablePath) into table. Read
// also when the file holds no point; not read, with the table empty, for
// an empty path, a missing, unreadable or oversized file, a file saved as
// UTF-16 (read byte by byte it would hold no point, and say nothing), or a
// bad number. The result says which, and where it looked.
TableFileRead ReadFlowTableFile(std::string_view path, FlowTable& table, std::string_view appFolder);

// ---- Device lists ----
// A line of a device list that was meant as an entry (its first character
// other than a blank or a tab is "[") and gave no device.
struct SkippedLine {
    int number = 0;     // from 1
    std::string text;   // the line (UTF-8)
    std::string reason; // why, as a clause
    bool operator==(const SkippedLine&) const = default;
};
// The devices of a device list's lines (the file's bytes, read as
// platform::TextFileToUtf8 reads them; names, tags and file names come out
// in UTF-8). A table device is kept only when tableRead(its file name)
// says the file was read. Lines meant as entries that gave none go to
// skipped when it is given; other lines (blank lines, comments) are
// passed over in silence.
FlowDeviceList ParseDeviceListText(std::string_view bytes,
                                   const std::function<TableFileRead(const std::string&)>& tableRead,
                                   std::vector<SkippedLine>* skipped = nullptr);
// The device list file at path into list. A missing, unreadable or
// oversized file, or one saved as UTF-16, gives an empty list, and the
// result says which (None when the file was read). A table device is kept
// only when its file loads (resolved against appFolder); the test loads
// change no other table. The lines that gave no device go to skipped.
FileReadError ParseDeviceList(FlowDeviceList& list, const std::string& path, std::string_view appFolder,
                              std::vector<SkippedLine>* skipped = nullptr);

// ---- Selecting the device ----
// Selects the device with this tag (compared exactly): the equation is
// reset first; an equation device copies its numbers (the last one with the
// tag wins); a table device loads its table and ends the search. An empty
// tag names "- None -" and gives false; a tag not in the list gives false
// and keeps the device name.
bool SelectFlowDevice(const std::string& tag, const FlowDeviceList& list, SelectedDevice& sel,
                      std::string_view appFolder);

// What the device check after a settings read found.
enum class DeviceProblem { None, FlumeNotFound, WeirNotFound, TableMissingOrEmpty };
// Loads what the flow mode needs: the table is emptied first; modes 0 and 1
// need nothing; 2 selects the flume, 3 the weir; 4 and above load the table
// file and name the device after the file.
DeviceProblem ValidateFlowDevice(const FlowSettings& s, const FlowDeviceList& flumes, const FlowDeviceList& weirs,
                                 SelectedDevice& sel, std::string_view appFolder);

// The message box of a device problem: fixed English texts, lines joined by
// CR LF.
struct DeviceProblemMessage {
    enum class Icon { Critical, Exclamation };
    std::string title;
    std::string text;
    Icon icon = Icon::Critical;
    // The message box style: an OK button and the icon.
    long Style() const;
};
// A table file that was there but could not be read (tableFile) adds its
// path and the reason; a missing one, or an empty one, is what the
// message says already.
DeviceProblemMessage DeviceProblemText(DeviceProblem problem, const FlowSettings& s,
                                       const TableFileRead& tableFile = {});
// The lines "The table file", its path, "was not read: " and the reason,
// for a table file that is there but could not be read (a dangling link
// included); "" for one that was read, is missing or was not named.
std::string TableNotReadText(const TableFileRead& tableFile);

// The message box of a device list that is there but was not read (no
// regular file, too large, no access, UTF-16, a link to nothing): the
// file's path and the reason, in fixed English texts; or of a list that
// was read but some of whose lines were not (skipped): the path, each line
// with its number and the reason. Nothing for a list that was read whole,
// or is missing (no list is an empty list, as ever).
enum class DeviceListKind { Flumes, Weirs };
std::optional<DeviceProblemMessage> DeviceListProblemText(DeviceListKind kind, const std::string& path,
                                                          FileReadError error,
                                                          const std::vector<SkippedLine>& skipped = {},
                                                          const std::optional<std::string>& linkTarget = {});
// At most this many skipped lines are shown; the rest are counted.
inline constexpr std::size_t kMaxSkippedLinesShown = 5;

// ---- Unit names ----
// "Feet"/"Foot", "Inches"/"Inch", "Meters"/"Meter", "cm"; unknown codes are feet.
std::string LengthUnitName(int lengthCode, bool plural);
// "CFS", "GPM", "MGD", "CMS", "LPS"; "" for an unknown code.
std::string FlowUnitAbbrev(int flowUnitCode);

} // namespace flow
