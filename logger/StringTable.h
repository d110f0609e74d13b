#pragma once
// The numbered texts of the logger application as constant data: the English
// table, the German table and the one text in which the second English table
// differs from the first. Texts are UTF-8, line breaks CR LF, blanks exact.
#include <array>
#include <cstddef>
#include <string_view>

namespace stringtable {

inline constexpr int kCount = 193; // ids 0..192

extern const std::array<std::string_view, kCount> kEnglish;
extern const std::array<std::string_view, kCount> kGerman;

// The second English table is the English table but for this id, whose
// text there has two lines.
inline constexpr int kSecondEnglishId = 32;
extern const std::string_view kSecondEnglishText;

// ---- Added texts ----
// Texts of the windows and messages the numbered table has none for, by
// name rather than by number, each in English and German (UTF-8; the second
// English table takes the English ones). One enumeration per window; its
// last name, Count, is how many there are. GetString (Localize.h) chooses
// the language as it does for the numbered texts.
struct AddedText {
    std::string_view english;
    std::string_view german;
};

// The history chart (logger_app/frmHistoryPlot).
enum class ChartText {
    Title,
    PlotButton,
    TimeAxis,
    RecordAxis,
    ResetView,
    SavePicture,
    SaveTitle,
    SaveFilter,
    SaveFailed,
    NotPng,
    Channel,
    PulseChannel,
    Record,
    OneTime,
    Stopped,
    SetBack,
    Unreadable,
    NoRecords,
    NoChannel,
    Help,
    Count,
};
extern const std::array<AddedText, static_cast<size_t>(ChartText::Count)> kChartTexts;

// The paragraph of a history download's end message that says what the
// records could not show (logger_app/frmGetHistoryData).
enum class DownloadText {
    MoreThanTheLogger,
    Unverified,
    AnswerSentTwice,
    AnswerLost,
    Count,
};
extern const std::array<AddedText, static_cast<size_t>(DownloadText::Count)> kDownloadTexts;

// The calibration page's refusals beyond the numbered texts
// (logger_app/frmCalibrate).
enum class CalibrateText {
    EqualRawPoints,
    Count,
};
extern const std::array<AddedText, static_cast<size_t>(CalibrateText::Count)> kCalibrateTexts;

} // namespace stringtable
