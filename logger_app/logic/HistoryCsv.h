#pragma once
// The history export: the listed rows as comma-separated text in
// Windows-1252 with CR LF line ends, written whole or not at all.
// Qt Core only.
//
//   line 1   logger name,date,time            (the export's date and time)
//   line 2   Date, Time, header, header ...   (one column: "Date Time")
//   line 3.. date, time, cell, cell ...       (one column: the time text)
//
// A field whose text holds a comma, a double quote or a line end is quoted
// (RFC 4180: quotes doubled, the field's leading blank inside the quotes), so
// the columns never shift.
#include <QString>
#include <functional>
#include <string>

class HistoryListModel;

// The date and time of line 1, as the system writes them.
struct ExportStamp {
    std::string date; // short date, four-digit year
    std::string time; // long time
};
// The stamp of a local date and time by the current locale.
ExportStamp MakeExportStamp(int year, int month, int day, int hour, int minute, int second);
// The stamp of now.
ExportStamp ExportStampNow();

// The text of one field: as it is, or quoted when it holds , " CR or LF.
// leadingBlank puts the ", " separator's blank into the field.
std::string CsvField(const std::string& text, bool leadingBlank = false);

// A time text split at its last blank into date and time (a date that holds
// a blank itself stays whole); no blank: all date, empty time.
void SplitAtLastBlank(std::string_view text, std::string_view& date, std::string_view& time);

struct CsvOptions {
    std::string loggerName;
    ExportStamp stamp;
    bool singleColumn = false; // date and time in one column
    // Written at the end of line 1 as it is (the flow build's flow
    // parameters, ",Offset= ..."); empty for none.
    std::string lineOneSuffix;
};

enum class CsvResult {
    Ok,
    OpenFailed,   // the file could not be created, or is no regular file
    NotEncodable, // a text has a character without a Windows-1252 code
    WriteFailed,
    CommitFailed, // the finished file could not take the old one's place
};

// Writes the model's rows to path. progress(row) is called now and then.
// On any failure the file at path is left as it was, and *reason (when
// given) says why, in the system's words where the system gave them.
CsvResult WriteHistoryCsv(const QString& path, const HistoryListModel& model, const CsvOptions& options,
                          const std::function<void(int)>& progress = {}, std::string* reason = nullptr);
