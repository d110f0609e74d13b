#include "logger/Relay.h"

#include <charconv>
#include <cmath>

#include "platform/TextHelpers.h"

bool gRelayBox = false;
std::array<int16_t, kRelayCount> gRelayModes{};

namespace {

constexpr const char* kNoRelayText = "---";

// A whole text as a single-precision number: blanks around it allowed, an
// optional sign, "." as the point. False for anything else.
bool ParseShownNumber(std::string_view text, float& value) {
    text = TrimSpacesAndTabs(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    return ec == std::errc() && ptr == end;
}

} // namespace

const char* RelayModeText(int mode) {
    switch (mode) {
    case kRelayOff: return "Off";
    case kRelayOn: return "On";
    case kRelayPulse: return "Pulse";
    default: return "Unknown";
    }
}

uint32_t RelayModeColour(int mode) {
    switch (mode) {
    case kRelayOff: return 0x8080FF;
    case kRelayOn: return 0x80FF80;
    case kRelayPulse: return 0x80FFFF;
    default: return kRelayButtonFace;
    }
}

std::array<int16_t, kRelayCount> RelayModesOfThousandths(long m) {
    long n = (m + 25) / 50;
    if (n > 0) --n;
    if (n > 80) n = 80;
    if (n < 0) n = 0;
    std::array<int16_t, kRelayCount> modes{};
    for (int k = 0; k < kRelayCount - 1; ++k) {
        modes[static_cast<size_t>(k)] = static_cast<int16_t>(n % 3 + 1);
        n /= 3;
    }
    modes[kRelayCount - 1] = static_cast<int16_t>(n + 1);
    return modes;
}

std::array<int16_t, kRelayCount> RelayModesFromShownText(std::string_view text) {
    float v = 0.0F;
    if (!ParseShownNumber(text, v)) v = 0.0F;
    if (!(v >= 0.025F && v <= 4.095F)) return {};
    const float thousandths = v * 1000.0F;
    return RelayModesOfThousandths(static_cast<long>(std::nearbyint(thousandths)));
}

std::string RelayStateText(double value, int relay) {
    if (relay < 0 || relay >= kRelayCount) return kNoRelayText;
    if (!(value >= 0.025 && value <= 4.095)) return kNoRelayText;
    const auto modes = RelayModesOfThousandths(static_cast<long>(std::nearbyint(value * 1000.0)));
    return RelayModeText(modes[static_cast<size_t>(relay)]);
}
