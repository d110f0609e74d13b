#include "access/network/SignalLevel.h"

#include <array>
#include <cmath>
#include <utility>

#include "access/core/AddressBook.h"
#include "access/core/ClientWindows.h"

namespace multi {

namespace {
// (raw, dBm), in order of raw.
constexpr std::array<std::pair<int, int>, 14> kBreakpoints{{
    {14, -49}, {17, -52}, {23, -56}, {28, -59}, {43, -62}, {64, -66}, {85, -69},
    {98, -72}, {113, -76}, {120, -79}, {132, -82}, {154, -86}, {173, -89}, {189, -92},
}};
} // namespace

int InterpolateDbm(int raw, int x1, int y1, int x0, int y0) {
    const double dbm = y1 + static_cast<double>(raw - x1) * (y0 - y1) / (x0 - x1);
    return static_cast<int>(std::nearbyint(dbm));
}

int RawToDbm(int raw) {
    if (raw <= 12) return -40;
    if (raw == 13) return -46;
    if (raw == 14) return -49;
    for (size_t i = 1; i < kBreakpoints.size(); ++i) {
        const auto [x1, y1] = kBreakpoints[i];
        if (raw <= x1 || i + 1 == kBreakpoints.size()) {
            const auto [x0, y0] = kBreakpoints[i - 1];
            return InterpolateDbm(raw, x1, y1, x0, y0);
        }
    }
    return kNoReading; // not reached
}

std::string DbmText(int reading) {
    if (reading == kNoReading) return "---";
    return std::to_string(reading) + " DBm";
}

int BarValue(int reading) {
    if (reading == kNoReading) return 0;
    const int v = reading + 96;
    return v < kBarMinimum ? kBarMinimum : v > kBarMaximum ? kBarMaximum : v;
}

int NextRadioClient(int clientIndex) {
    const int slots = static_cast<int>(gClientWindows.size());
    if (slots == 0) return clientIndex;
    const ClientEntry* e = ClientAt(clientIndex);
    const int current = e ? e->WindowIndex : -1;
    for (int step = 1; step <= slots; ++step) {
        int slot = current + step;
        slot %= slots;
        if (slot < 0) slot += slots;
        if (ClientWindow* w = ClientWindowAt(slot)) return w->ClientIndex;
    }
    return clientIndex;
}

} // namespace multi
