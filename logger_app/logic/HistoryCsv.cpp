#include "logger_app/logic/HistoryCsv.h"

#include <QDateTime>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <string_view>

#include "logger/Localize.h"
#include "logger_app/logic/HistoryListModel.h"
#include "platform/Cp1252.h"
#include "platform/LocaleInfo.h"
#include "platform/SafeFile.h"
#include "platform/TextHelpers.h"

namespace {

// Buffered text is converted and written once it reaches 65536 bytes, always at a line end; the
// reserve below adds 4096 bytes so the line that crosses the mark rarely makes the buffer grow.
constexpr size_t kChunkBytes = 1 << 16;
// Progress is reported on rows 0, 4096, 8192 and so on.
constexpr int kProgressStep = 4096;

bool NeedsQuotes(std::string_view text) {
    for (char c : text)
        if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
    return false;
}

// Appends a field to a line: as it is, or quoted when it holds , " CR or LF.
void AppendField(std::string& line, std::string_view text, bool leadingBlank = false) {
    // With leadingBlank, the blank goes inside the quotes: a,b becomes " a,b" and say "hi" becomes
    // "say ""hi""" (no blank), so a reader that splits on commas keeps the columns.
    if (!NeedsQuotes(text)) {
        if (leadingBlank) line += ' ';
        line += text;
        return;
    }
    line += '"';
    if (leadingBlank) line += ' ';
    for (char c : text) {
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

// ASCII bytes are the same in UTF-8 and Windows-1252, so such a chunk is written without
// conversion.
bool IsAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Collects UTF-8 text and hands it to the file in Windows-1252 chunks that
// end at a line end (so no character is split).
class Writer {
public:
    Writer(QSaveFile& file, std::string& reason) : file_(file), reason_(reason) { text_.reserve(kChunkBytes + 4096); }

    std::string& Text() { return text_; }
    // Flushing only here, after a CR LF, keeps every multi-byte UTF-8 sequence whole inside one
    // chunk.
    CsvResult EndLine() {
        text_ += "\r\n";
        return text_.size() >= kChunkBytes ? Flush() : CsvResult::Ok;
    }
    // The buffer is cleared even when the conversion or the write fails; the caller then cancels
    // the file, so the lost text does not matter.
    CsvResult Flush() {
        if (text_.empty()) return CsvResult::Ok;
        CsvResult r = CsvResult::Ok;
        if (IsAscii(text_)) {
            r = Put(text_);
        } else {
            auto bytes = platform::Utf8ToCp1252(text_);
            if (bytes) {
                r = Put(*bytes);
            } else {
                r = CsvResult::NotEncodable;
                reason_ = "a text holds a character that the file's code page (Windows-1252) cannot hold";
            }
        }
        text_.clear();
        return r;
    }

private:
    CsvResult Put(const std::string& bytes) {
        // errno is cleared so that WriteErrorText does not report a value left over from an
        // earlier call.
        errno = 0;
        qint64 n = file_.write(bytes.data(), static_cast<qint64>(bytes.size()));
        // A short write counts as a failure, just like an error.
        if (n == static_cast<qint64>(bytes.size())) return CsvResult::Ok;
        reason_ = platform::WriteErrorText(file_, errno);
        return CsvResult::WriteFailed;
    }
    QSaveFile& file_;
    std::string& reason_;
    std::string text_;
};

} // namespace

// In 12-hour form the hour has no leading zero: hour 0 gives 12:mm:ss AM and hour 13 gives 1:mm:ss
// PM. In 24-hour form, hour 13 gives 13:mm:ss.
ExportStamp MakeExportStamp(int year, int month, int day, int hour, int minute, int second) {
    const platform::LocaleFacts& loc = platform::CurrentLocale();
    ExportStamp s;
    s.date = platform::FormatShortDate(loc, year, month, day);
    if (loc.use24Hour) {
        s.time = TwoDigits(hour) + ":" + TwoDigits(minute) + ":" + TwoDigits(second);
    } else {
        int h = hour % 12 == 0 ? 12 : hour % 12;
        s.time = std::to_string(h) + ":" + TwoDigits(minute) + ":" + TwoDigits(second) + (hour < 12 ? " AM" : " PM");
    }
    return s;
}

ExportStamp ExportStampNow() {
    // The time is read once, so the date and the time come from the same instant.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return MakeExportStamp(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

std::string CsvField(const std::string& text, bool leadingBlank) {
    std::string out;
    AppendField(out, text, leadingBlank);
    return out;
}

// For "x y z" the date is "x y" and the time is "z"; the views point into text, so text must
// outlive them.
void SplitAtLastBlank(std::string_view text, std::string_view& date, std::string_view& time) {
    const size_t blank = text.rfind(' ');
    if (blank == std::string_view::npos) {
        date = text;
        time = {};
        return;
    }
    date = text.substr(0, blank);
    time = text.substr(blank + 1);
}

namespace {

CsvResult WriteCsv(const QString& path, const HistoryListModel& model, const CsvOptions& options,
                   const std::function<void(int)>& progress, std::string& reason) {
    QSaveFile file(path);
    if (!platform::OpenSafeFile(file, &reason)) return CsvResult::OpenFailed;
    Writer w(file, reason);
    // Cancelling stops any later commit, so the old file at path stays as it was.
    auto fail = [&file](CsvResult r) {
        file.cancelWriting();
        return r;
    };

    // Line 1: logger name, date and time of the export, no blanks.
    std::string& t = w.Text();
    AppendField(t, options.loggerName);
    t += ',';
    AppendField(t, options.stamp.date);
    t += ',';
    AppendField(t, options.stamp.time);
    // The suffix is appended as it is, without quoting, and must bring its own leading comma.
    t += options.lineOneSuffix;
    if (CsvResult r = w.EndLine(); r != CsvResult::Ok) return fail(r);

    // Line 2: the headers.
    if (options.singleColumn) {
        AppendField(t, GetString(65) + " " + GetString(66));
    } else {
        AppendField(t, GetString(65));
        t += ',';
        AppendField(t, GetString(66), true);
    }
    for (const HistoryColumn& c : model.DataColumns()) {
        t += ',';
        AppendField(t, c.header, true);
    }
    if (CsvResult r = w.EndLine(); r != CsvResult::Ok) return fail(r);

    // One line per listed row.
    std::string_view date, time;
    const int rows = model.Rows();
    for (int row = 0; row < rows; ++row) {
        if (progress && row % kProgressStep == 0) progress(row);
        const std::string& timeText = model.TimeText(row);
        if (options.singleColumn) {
            AppendField(t, timeText);
        } else {
            // date and time are views into the record's time text and are used before the next row
            // is read.
            SplitAtLastBlank(timeText, date, time);
            AppendField(t, date);
            t += ',';
            AppendField(t, time, true);
        }
        // CellTexts returns the model's cached vector, which is only valid until the next call, so
        // it is consumed within this row.
        for (const std::string& cell : model.CellTexts(row)) {
            t += ',';
            AppendField(t, cell, true);
        }
        if (CsvResult r = w.EndLine(); r != CsvResult::Ok) return fail(r);
    }
    // A last call with the final row index lets a progress bar reach its end.
    if (progress && rows > 0) progress(rows - 1);
    // Writes the remainder, which is smaller than one chunk.
    if (CsvResult r = w.Flush(); r != CsvResult::Ok) return fail(r);
    if (!platform::CommitSafeFile(file, &reason)) return CsvResult::CommitFailed;
    return CsvResult::Ok;
}

} // namespace

CsvResult WriteHistoryCsv(const QString& path, const HistoryListModel& model, const CsvOptions& options,
                          const std::function<void(int)>& progress, std::string* reason) {
    // A local string lets WriteCsv always write a reason, while the caller's pointer stays
    // optional.
    std::string why;
    const CsvResult r = WriteCsv(path, model, options, progress, why);
    if (reason) *reason = std::move(why);
    return r;
}
