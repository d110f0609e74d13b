/*
 * Turns decoded history records into the columns and cell texts of the history list, using the
 * settings variables. The channel counts must already be set. Columns come only from enabled
 * channels among the connected ones. HistoryChannelCells scales the analog values once per record
 * and lets the caller's ownCell claim any column first. It then fills the rest as analog
 * engineering values, pulse counts times PulseUnit, or blank relay text. Cells keep a number and
 * its decimals and are formatted only when their text or numeric value is asked for.
 */
#include "logger/history/Columns.h"

#include <algorithm>
#include <limits>

#include "logger/LiveReadings.h"
#include "logger/config.h"

// ---- The history list ----

namespace {
// Clamping keeps a count outside the array sizes from indexing past them, e.g. a NumAnalogChannels
// of 9 reads as 8.
int AnalogCount() { return std::clamp<int>(NumAnalogChannels, 0, 8); }
int PulseCount() { return std::clamp<int>(NumDigitalChannels, 0, 2); }
} // namespace

std::vector<HistoryColumn> HistoryAnalogColumns() {
    std::vector<HistoryColumn> cols;
    for (int ch = 0; ch < AnalogCount(); ++ch) {
        if (AnalogEnable[static_cast<size_t>(ch)] == 0) continue;
        cols.push_back({HistoryColumn::Kind::Analog, ch, EngUnits[static_cast<size_t>(ch)], 1200});
    }
    return cols;
}

std::vector<HistoryColumn> HistoryPulseColumns() {
    std::vector<HistoryColumn> cols;
    for (int p = 0; p < PulseCount(); ++p) {
        if (DigitalEnable[static_cast<size_t>(p)] == 0) continue;
        // Pulse units sit after the eight analog ones, so pulse 1 takes EngUnits[9].
        cols.push_back({HistoryColumn::Kind::Pulse, p, EngUnits[static_cast<size_t>(8 + p)], 1440});
    }
    return cols;
}

void HistoryEngineeringValues(const DataPoint& record, std::array<double, 8>& eng) {
    // Disabled or unconnected channels stay 0, since the loop skips them.
    eng.fill(0.0);
    for (int ch = 0; ch < AnalogCount(); ++ch) {
        if (AnalogEnable[static_cast<size_t>(ch)] == 0) continue;
        eng[static_cast<size_t>(ch)] = ScaleChannel(ch, record.Value[static_cast<size_t>(ch)]).value;
    }
}

void HistoryPulseCell(const DataPoint& record, int pulseChannel, HistoryCell& cell) {
    const auto p = static_cast<size_t>(std::clamp(pulseChannel, 0, 1));
    // Pulse values follow the connected analog channels in the record. With 4 analog channels,
    // pulse 1 reads Value[4 + 1] = Value[5]. The min caps the index at 9.
    const int32_t raw = record.Value[static_cast<size_t>(std::min(AnalogCount() + static_cast<int>(p), 9))];
    cell.SetNumber(static_cast<double>(raw) * PulseUnit[p], DecPlaces[8 + p]);
}

std::string HistoryCellText(const HistoryCell& cell) {
    return cell.number ? FormatValue(cell.value, cell.decimals) : cell.text;
}

double HistoryCellNumber(const HistoryCell& cell) {
    // NaN marks a text cell as having no number.
    return cell.number ? FormattedNumber(cell.value, cell.decimals) : std::numeric_limits<double>::quiet_NaN();
}

void HistoryChannelCells(const DataPoint& record, const std::vector<HistoryColumn>& cols,
                         std::vector<HistoryCell>& cells, const HistoryOwnCell& ownCell) {
    std::array<double, 8> eng{};
    HistoryEngineeringValues(record, eng);
    cells.resize(cols.size());
    for (size_t k = 0; k < cols.size(); ++k) {
        const HistoryColumn& c = cols[k];
        // When ownCell returns true, its cell stands and the default fill is skipped. It receives
        // the already scaled engineering values.
        if (ownCell(c, eng, cells[k])) continue;
        switch (c.kind) {
        case HistoryColumn::Kind::Analog: {
            const auto ch = static_cast<size_t>(std::clamp(c.channel, 0, 7));
            cells[k].SetNumber(eng[ch], DecPlaces[ch]);
            break;
        }
        case HistoryColumn::Kind::Pulse:
            HistoryPulseCell(record, c.channel, cells[k]);
            break;
        case HistoryColumn::Kind::Relay:
            // Relay columns get an empty text.
            cells[k].SetText({});
            break;
        }
    }
}

void HistoryCellTexts(const std::vector<HistoryCell>& cells, std::vector<std::string>& texts) {
    texts.resize(cells.size());
    for (size_t k = 0; k < cells.size(); ++k) texts[k] = HistoryCellText(cells[k]);
}

void HistoryCellTexts(const DataPoint& record, const std::vector<HistoryColumn>& cols,
                      std::vector<std::string>& texts) {
    std::vector<HistoryCell> cells;
    // Builds the cells first, then formats each one through HistoryCellText.
    HistoryCells(record, cols, cells);
    HistoryCellTexts(cells, texts);
}
