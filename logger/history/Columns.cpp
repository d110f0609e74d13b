#include "logger/history/Columns.h"

#include <algorithm>

#include "logger/LiveReadings.h"
#include "logger/config.h"

// ---- The history list ----

namespace {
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
        cols.push_back({HistoryColumn::Kind::Pulse, p, EngUnits[static_cast<size_t>(8 + p)], 1440});
    }
    return cols;
}

void HistoryEngineeringValues(const DataPoint& record, std::array<double, 8>& eng) {
    eng.fill(0.0);
    for (int ch = 0; ch < AnalogCount(); ++ch) {
        if (AnalogEnable[static_cast<size_t>(ch)] == 0) continue;
        eng[static_cast<size_t>(ch)] = ScaleChannel(ch, record.Value[static_cast<size_t>(ch)]).value;
    }
}

std::string HistoryPulseText(const DataPoint& record, int pulseChannel) {
    const auto p = static_cast<size_t>(std::clamp(pulseChannel, 0, 1));
    const int32_t raw = record.Value[static_cast<size_t>(std::min(AnalogCount() + static_cast<int>(p), 9))];
    return FormatValue(static_cast<double>(raw) * PulseUnit[p], DecPlaces[8 + p]);
}

void HistoryChannelCellTexts(const DataPoint& record, const std::vector<HistoryColumn>& cols,
                             std::vector<std::string>& texts, const HistoryOwnCell& ownCell) {
    std::array<double, 8> eng{};
    HistoryEngineeringValues(record, eng);
    texts.resize(cols.size());
    for (size_t k = 0; k < cols.size(); ++k) {
        const HistoryColumn& c = cols[k];
        if (ownCell(c, eng, texts[k])) continue;
        switch (c.kind) {
        case HistoryColumn::Kind::Analog: {
            const auto ch = static_cast<size_t>(std::clamp(c.channel, 0, 7));
            texts[k] = FormatValue(eng[ch], DecPlaces[ch]);
            break;
        }
        case HistoryColumn::Kind::Pulse:
            texts[k] = HistoryPulseText(record, c.channel);
            break;
        case HistoryColumn::Kind::Relay:
            texts[k].clear();
            break;
        }
    }
}
