#pragma once
// The history list: its columns and the texts of its cells.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "logger/Main.h"

// ---- The history list ----
// One column of the history list after the date/time column.
struct HistoryColumn {
    enum class Kind { Analog, Relay, Pulse };
    Kind kind = Kind::Analog;
    int channel = 0;      // analog channel 0..7, relay 0..3 or pulse channel 0..1
    std::string header;   // the units text (or "Relay n")
    int widthTwips = 1200;
};

// The analog columns (enabled channels, in order) and the pulse columns
// (enabled pulse channels) of the current settings; the builds put their own
// columns between them.
std::vector<HistoryColumn> HistoryAnalogColumns();
std::vector<HistoryColumn> HistoryPulseColumns();

// The engineering values of a record's analog channels (0 for a disabled
// channel); eng[ch] for ch 0..7.
void HistoryEngineeringValues(const DataPoint& record, std::array<double, 8>& eng);

// The cell text of a pulse column.
std::string HistoryPulseText(const DataPoint& record, int pulseChannel);

// A build's own cells of the history list: writes the text of a column that
// the build shows its own way (a relay column, a column computed beyond the
// eight channels) and returns true; false leaves the column to
// HistoryChannelCellTexts. eng holds the record's engineering values.
using HistoryOwnCell =
    std::function<bool(const HistoryColumn& column, const std::array<double, 8>& eng, std::string& text)>;
// The cell texts of one record (texts resized to cols.size()): each column
// that ownCell does not take shows, for an analog column, its channel's
// engineering value with that channel's decimals; for a pulse column, its
// pulse count; for a relay column, nothing.
void HistoryChannelCellTexts(const DataPoint& record, const std::vector<HistoryColumn>& cols,
                             std::vector<std::string>& texts, const HistoryOwnCell& ownCell);

// ---- Replaceable per build (chosen at link time) ----
// The data columns of the history list in order.
std::vector<HistoryColumn> HistoryColumns();
// The cell texts of one record, one per column of cols, into texts (resized
// to cols.size()).
void HistoryCellTexts(const DataPoint& record, const std::vector<HistoryColumn>& cols,
                      std::vector<std::string>& texts);
// ----
