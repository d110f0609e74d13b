// The general build's history list: every analog column shows its own
// value; a relay logger gets four relay columns before the pulse columns.
#include <array>

#include "builds/general/General.h"
#include "logger/History.h"
#include "logger/Relay.h"
#include "logger/config.h"

namespace general {

std::vector<HistoryColumn> HistoryColumns() {
    std::vector<HistoryColumn> cols = HistoryAnalogColumns();
    if (gRelayBox) {
        for (int r = 0; r < kRelayCount; ++r)
            cols.push_back({HistoryColumn::Kind::Relay, r, "Relay " + std::to_string(r + 1), 950});
    }
    std::vector<HistoryColumn> pulse = HistoryPulseColumns();
    cols.insert(cols.end(), pulse.begin(), pulse.end());
    return cols;
}

void HistoryCells(const DataPoint& record, const std::vector<HistoryColumn>& cols, std::vector<HistoryCell>& cells) {
    HistoryChannelCells(
        record, cols, cells, [](const HistoryColumn& c, const std::array<double, 8>& eng, HistoryCell& cell) {
            if (c.kind != HistoryColumn::Kind::Relay) return false;
            // Channel 2's value is 0 when it is not enabled, so its relay
            // cells read "---".
            cell.SetText(RelayStateText(eng[1], c.channel));
            return true;
        });
}

} // namespace general
