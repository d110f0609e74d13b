#pragma once
// The history list: its columns and the texts of its cells.
#include <array>
#include <functional>
#include <string>
#include <utility>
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

// What one cell of the history list shows: a number, written as
// FormatValue(value, decimals) writes it, or another text that is no
// number ("---" for a value that cannot be had, a relay's state, nothing).
// The list makes the texts; the chart takes the numbers the texts show
// without making them.
struct HistoryCell {
    bool number = false;
    double value = 0;
    int decimals = 0;
    std::string text; // when not a number
    void SetNumber(double v, int d) {
        number = true;
        value = v;
        decimals = d;
    }
    void SetText(std::string t) {
        number = false;
        text = std::move(t);
    }
};
// The cell's text: FormatValue(value, decimals) for a number.
std::string HistoryCellText(const HistoryCell& cell);
// The number the cell's text shows, without making the text: the value
// rounded to its decimals (halves to even on the exact binary value, as
// FormatValue); NaN for a text cell.
double HistoryCellNumber(const HistoryCell& cell);

// The cell of a pulse column: the pulse count in the channel's units.
void HistoryPulseCell(const DataPoint& record, int pulseChannel, HistoryCell& cell);

// A build's own cells of the history list: sets the cell of a column that
// the build shows its own way (a relay column, a column computed beyond the
// eight channels) and returns true; false leaves the column to
// HistoryChannelCells. eng holds the record's engineering values.
using HistoryOwnCell =
    std::function<bool(const HistoryColumn& column, const std::array<double, 8>& eng, HistoryCell& cell)>;
// The cells of one record (cells resized to cols.size()): each column that
// ownCell does not take shows, for an analog column, its channel's
// engineering value with that channel's decimals; for a pulse column, its
// pulse count; for a relay column, nothing.
void HistoryChannelCells(const DataPoint& record, const std::vector<HistoryColumn>& cols,
                         std::vector<HistoryCell>& cells, const HistoryOwnCell& ownCell);

// The cell texts of one record, one per column of cols, into texts (resized
// to cols.size()): the texts of HistoryCells.
void HistoryCellTexts(const DataPoint& record, const std::vector<HistoryColumn>& cols,
                      std::vector<std::string>& texts);
// The texts of cells, into texts.
void HistoryCellTexts(const std::vector<HistoryCell>& cells, std::vector<std::string>& texts);

// ---- Replaceable per build (chosen at link time) ----
// The data columns of the history list in order.
std::vector<HistoryColumn> HistoryColumns();
// The cells of one record, one per column of cols, into cells (resized to
// cols.size()).
void HistoryCells(const DataPoint& record, const std::vector<HistoryColumn>& cols, std::vector<HistoryCell>& cells);
// ----
