/*
 * Implements the setup editor's field rules, the transfer between the settings variables and the
 * editor's entry values, and the localised lists. Each rule takes typed text and returns a
 * RuleResult made by Accept or RefuseEntry. Numeric rules parse with TryParseLong or
 * LeadingNumberChecked, then either clamp or refuse. SettingsToEntries and EntriesToSettings move
 * the global settings variables into a SetupEntries and back, in control order. Both rely on the
 * shared converters for alarm times, interval texts and whole numbers. The list functions turn
 * string-table ids into texts through GetString.
 */
#include "logger_app/logic/SetupRules.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

#include "logger/Localize.h"
#include "logger/Main.h"
#include "logger/cmd.h"
#include "logger/config.h"
#include "platform/LocaleInfo.h"
#include "platform/TextHelpers.h"

namespace setup {
namespace {

// Accepted by default; index -1 means the rule selects no list entry.
RuleResult Accept(std::string text, int index = -1) {
    RuleResult r;
    r.text = std::move(text);
    r.index = index;
    return r;
}

// A messageId of 0 refuses silently, as the warm-up, raw and precision rules do.
RuleResult RefuseEntry(long messageId = 0) {
    RuleResult r;
    r.accepted = false;
    r.messageId = messageId;
    return r;
}

// A whole number of 0 or more by the locale's rules, limited to top.
bool NonNegativeWhole(std::string_view typed, int top, int& value) {
    int32_t v = 0;
    if (!TryParseLong(typed, v) || v < 0) return false;
    // Values above top are clamped rather than refused, e.g. warm-up "75" with top 60 gives 60;
    // negative or unparsable text fails.
    value = std::min<int32_t>(v, top);
    return true;
}

// A box flag into a check box: ticked when 1; 0 and 2 (the grey state)
// show cleared; above 2 the box cannot take it and is left as it was.
bool FlagShown(uint8_t flag, bool& box) {
    // Flags 3..255 are rejected before box is written, so the caller's box keeps its previous
    // state.
    if (flag > 2) return false;
    box = flag == 1;
    return true;
}

// The same before the first channel's decimal places: a flag the box cannot
// take shows at its nearest state (cleared) and marks the pass as failed.
void FlagShownOrFail(uint8_t flag, bool& box, bool& ok) {
    if (FlagShown(flag, box)) return;
    // FlagShown left box untouched, so it is cleared here explicitly to show the nearest state.
    box = false;
    ok = false;
}

// Guards the later static_cast to int, since converting an out-of-range double is undefined; NaN
// fails both comparisons and yields false.
bool FitsInt(double v) { return v >= static_cast<double>(INT_MIN) && v <= static_cast<double>(INT_MAX); }

// The leading number of a text as a double field's value.
bool DoubleFromText(std::string_view text, double& value) { return LeadingNumberChecked(text, value); }

} // namespace

// ---- Text helpers ----

std::string FirstCharacters(std::string_view utf8, std::size_t n) {
    // Counts lead bytes (anything not 10xxxxxx) and stops on the (n+1)th, so the cut never splits
    // a character: "héllo" with n=2 stops at byte 3, giving "hé".
    std::size_t i = 0;
    for (std::size_t chars = 0; i < utf8.size(); ++i) {
        const bool starts = (static_cast<uint8_t>(utf8[i]) & 0xC0) != 0x80;
        if (starts && chars++ == n) break;
    }
    return std::string(utf8.substr(0, i));
}

bool IsLocaleNumeric(std::string_view text, char decimalPoint) {
    // The group separator is whichever of '.' and ',' is not the decimal point.
    const char group = decimalPoint == ',' ? '.' : ',';
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && IsSpaceOrTab(text[i])) ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    bool anyDigit = false;
    bool afterDigit = false;
    for (; i < n; ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            anyDigit = afterDigit = true;
        } else if (text[i] == group && afterDigit) {
            afterDigit = false;
        } else {
            break;
        }
    }
    // Fraction digits count as digits too, so ".5" and "5." both pass but "." alone does not.
    if (i < n && text[i] == decimalPoint) {
        for (++i; i < n && text[i] >= '0' && text[i] <= '9'; ++i) anyDigit = true;
    }
    if (!anyDigit) return false;
    // An 'e' must be followed by at least one exponent digit, after an optional sign.
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        bool expDigit = false;
        for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) expDigit = true;
        if (!expDigit) return false;
    }
    while (i < n && IsSpaceOrTab(text[i])) ++i;
    // Anything left after the number and trailing blanks refuses the text.
    return i == n;
}

// ---- Field rules ----

RuleResult NameRule(std::string_view typed) { return Accept(FirstCharacters(TrimBlanks(typed), 32)); }

RuleResult UnitsRule(std::string_view typed) { return Accept(FirstCharacters(TrimBlanks(typed), 9)); }

RuleResult WarmupRule(std::string_view typed) {
    int v = 0;
    if (!NonNegativeWhole(typed, kWarmupItems - 1, v)) return RefuseEntry();
    return Accept(std::to_string(v), v);
}

RuleResult EngineeringValueRule(std::string_view typed) {
    // The locale form is checked first; the value itself is then read with "." as the point, so
    // both checks must pass.
    if (!IsLocaleNumeric(typed, platform::CurrentLocale().decimalPoint)) return RefuseEntry();
    double v = 0;
    if (!LeadingNumberChecked(typed, v)) return RefuseEntry();
    // Magnitudes of a million or more are pulled to ±999999 rather than refused.
    if (v >= 1e6) v = 999999;
    else if (v <= -1e6) v = -999999;
    // The Decimal24 round trip makes the shown text match the value the settings image will hold.
    return Accept(FormatInvariant(DecodeDecimal24(EncodeDecimal24(v))));
}

RuleResult RawValueRule(std::string_view typed) {
    int v = 0;
    if (!NonNegativeWhole(typed, 65535, v)) return RefuseEntry();
    return Accept(std::to_string(v));
}

RuleResult PrecisionRule(std::string_view typed) {
    int v = 0;
    if (!NonNegativeWhole(typed, kPrecisionItems - 1, v)) return RefuseEntry();
    return Accept(std::to_string(v), v);
}

RuleResult IntervalRule(std::string_view typed) {
    int32_t v = 0;
    // Out-of-range counts are refused with message 178, not clamped as in NonNegativeWhole.
    if (!TryParseLong(typed, v) || v < 1 || v > 65535) return RefuseEntry(178);
    return Accept(std::to_string(v));
}

RuleResult ExceptionRule(std::string_view typed) {
    int32_t v = 0;
    if (!TryParseLong(typed, v) || v < 0 || v > 65535) return RefuseEntry(179);
    return Accept(std::to_string(v));
}

RuleResult ManualValueRule(std::string_view typed) {
    RuleResult r = EngineeringValueRule(typed);
    // A refused text is accepted as "0", so this field never refuses; the index stays -1.
    if (!r.accepted) return Accept("0");
    return r;
}

RuleResult AlarmRule(std::string_view typed, bool use24Hour) {
    // The same hour check uses a different message on each clock.
    const long hourMessage = use24Hour ? 175 : 174;
    double v = 0;
    if (!LeadingNumberChecked(typed, v)) return RefuseEntry(hourMessage);
    // Rounds to nearest (halves to even), so "12.5" counts as hour 12.
    v = std::nearbyint(v);
    if (use24Hour ? (v < 0 || v > 23) : (v < 1 || v > 12)) return RefuseEntry(hourMessage);
    const int hour = static_cast<int>(v);
    int minute = 0, second = 0;
    // Minute and second default to 0 when their colons are missing: "7" is accepted as "7:00:00".
    const auto colon = typed.find(':');
    if (colon != std::string_view::npos) {
        if (!LeadingNumberChecked(typed.substr(colon + 1), v)) return RefuseEntry(176);
        v = std::nearbyint(v);
        if (v < 0 || v > 59) return RefuseEntry(176);
        minute = static_cast<int>(v);
        const auto colon2 = typed.find(':', colon + 1);
        if (colon2 != std::string_view::npos) {
            if (!LeadingNumberChecked(typed.substr(colon2 + 1), v)) return RefuseEntry(177);
            v = std::nearbyint(v);
            if (v < 0 || v > 59) return RefuseEntry(177);
            second = static_cast<int>(v);
        }
    }
    // Only minute and second are zero-padded; the hour is written as is.
    return Accept(std::to_string(hour) + ":" + TwoDigits(minute) + ":" + TwoDigits(second));
}

// ---- Conversions ----

bool WholeFromText(std::string_view text, int& value) {
    double v = 0;
    if (!LeadingNumberChecked(text, v)) return false;
    // Rounding comes before the range check, so 2147483647.4 still fits.
    v = std::nearbyint(v);
    if (!FitsInt(v)) return false;
    value = static_cast<int>(v);
    return true;
}

void AlarmToEntries(int hour, int minute, int second, bool use24Hour, AlarmEntries& a, AfternoonHours afternoon) {
    int shown = hour;
    if (!use24Hour) {
        // With AboveTwelve every hour from 12 is P.M.; otherwise only 12..23 are, so stored 24
        // shows "24" with A.M. and AlarmFromEntries returns it unchanged.
        a.amPm = hour >= 12 && (afternoon == AfternoonHours::AboveTwelve || hour <= 23) ? 1 : 0;
        shown = TwelveHourClockHour(hour, afternoon);
    }
    a.time = std::to_string(shown) + ":" + TwoDigits(minute) + ":" + TwoDigits(second);
}

bool AlarmFromEntries(const AlarmEntries& a, bool use24Hour, int& hour, int& minute, int& second) {
    const std::string_view text = a.time;
    int h = 0, m = 0, s = 0;
    if (!WholeFromText(text, h)) return false;
    const auto colon = text.find(':');
    if (colon != std::string_view::npos) {
        if (!WholeFromText(text.substr(colon + 1), m)) return false;
        const auto colon2 = text.find(':', colon + 1);
        if (colon2 != std::string_view::npos && !WholeFromText(text.substr(colon2 + 1), s)) return false;
    }
    if (!use24Hour) {
        // 12 A.M. becomes 0 and P.M. hours below 12 gain 12; 12 P.M. and hours above 12 pass
        // through.
        if (a.amPm == 0 && h == 12) h = 0;
        else if (a.amPm == 1 && h < 12) h += 12;
    }
    hour = h;
    minute = m;
    second = s;
    return true;
}

std::vector<std::string> WidestAlarmTexts() {
    std::vector<std::string> texts;
    // FromBcd(0xFF) is the largest decoded field, so this makes one text per value 100..165, using
    // the same value for hour, minute and second on the 24-hour clock.
    for (int v = 100; v <= FromBcd(0xFF); ++v) {
        AlarmEntries a;
        AlarmToEntries(v, v, v, true, a);
        texts.push_back(a.time);
    }
    return texts;
}

void IntervalToEntries(std::string_view interval, std::string& count, int& unit) {
    // The unit is found by substring, testing "sec", "min" and "hour" in that order; any other
    // text, including an empty one, means days (3).
    count = FormatInvariant(LeadingNumber(interval));
    if (interval.find("sec") != std::string_view::npos) unit = 0;
    else if (interval.find("min") != std::string_view::npos) unit = 1;
    else if (interval.find("hour") != std::string_view::npos) unit = 2;
    else unit = 3;
}

std::string IntervalFromEntries(std::string_view count, int unit) {
    static constexpr const char* kWords[] = {"seconds", "minutes", "hours", "days"};
    const double n = LeadingNumber(count);
    // Unit indexes outside 0..2 fall back to days; a count of exactly 1 drops the plural "s", e.g.
    // "1 day".
    std::string text = FormatInvariant(n) + " " + kWords[unit >= 0 && unit <= 2 ? unit : 3];
    if (n == 1) text.pop_back();
    return text;
}

bool SettingsToEntries(SetupEntries& e, bool use24Hour, AfternoonHours afternoon) {
    bool ok = true;
    e.name = LoggerName;
    // An out-of-list warm-up fails the pass but is still shown clamped to the last entry.
    if (SensorWarmupTime >= kWarmupItems) ok = false;
    e.warmup = std::min<int>(SensorWarmupTime, kWarmupItems - 1);
    for (int a = 0; a < 2; ++a) {
        FlagShownOrFail(AlarmEnable[a], e.alarm[a].enable, ok);
        AlarmToEntries(AlarmHour[a], AlarmMin[a], AlarmSec[a], use24Hour, e.alarm[a], afternoon);
    }
    // Bit 0x80 is the exception flag, and the low two bits pick the mode; both 1 and 3 show as
    // Logarithmic.
    e.exception = (LoggingStyle & 0x80) != 0;
    switch (LoggingStyle & 3) {
    case 0: e.mode = SamplingMode::Periodic; break;
    case 2: e.mode = SamplingMode::Fast; break;
    default: e.mode = SamplingMode::Logarithmic; break;
    }
    IntervalToEntries(SampleInterval, e.intervalCount, e.intervalUnit);
    e.deadband = std::to_string(Deadband);
    FlagShownOrFail(DataWrapAroundFlag, e.wrap, ok);
    if (FixedBaudRate >= kBaudItems) ok = false;
    e.baud = std::min<int>(FixedBaudRate, kBaudItems - 1);
    FlagShownOrFail(EnableSOD, e.sod, ok);

    // Only channels the logger reports (at most 8) are filled; the other entries keep their
    // contents.
    const int analog = std::min<int>(NumAnalogChannels, 8);
    for (int i = 0; i < analog; ++i) {
        AnalogEntries& c = e.analog[static_cast<size_t>(i)];
        // Only channel 0's enable flag can fail the pass; later channels' unshowable flags are
        // left silently.
        if (i == 0) FlagShownOrFail(AnalogEnable[i], c.enable, ok);
        else FlagShown(AnalogEnable[i], c.enable);
        c.units = EngUnits[i];
        c.highEU = FormatInvariant(UpperLimit[i]);
        c.lowEU = FormatInvariant(LowerLimit[i]);
        c.top = FormatInvariant(DisplayTop[i]);
        c.bottom = FormatInvariant(DisplayBottom[i]);
        c.highRaw = std::to_string(RawScaleUpper[i]);
        c.lowRaw = std::to_string(RawScaleLower[i]);
        // Decimal places are clamped without failing the pass, unlike warm-up and baud.
        c.precision = std::min<int>(DecPlaces[i], kPrecisionItems - 1);
    }
    const int pulse = std::min<int>(NumDigitalChannels, 2);
    for (int p = 0; p < pulse; ++p) {
        PulseEntries& c = e.pulse[static_cast<size_t>(p)];
        FlagShown(DigitalEnable[p], c.enable);
        // Pulse channels use slots 8 and 9 of EngUnits and DecPlaces, after the eight analog
        // slots.
        c.units = EngUnits[8 + p];
        c.unit = FormatInvariant(PulseUnit[p]);
        c.precision = std::min<int>(DecPlaces[8 + p], kPrecisionItems - 1);
    }
    return ok;
}

bool EntriesToSettings(const SetupEntries& e, bool use24Hour) {
    // Variables are written in control order and the function returns at the first failure, so
    // earlier writes remain.
    LoggerName = e.name;
    // A warm-up of -1 (no selection) fails; any 0..255 fits the byte even beyond the list.
    if (e.warmup < 0 || e.warmup > 255) return false;
    SensorWarmupTime = static_cast<uint8_t>(e.warmup);
    for (int a = 0; a < 2; ++a) {
        AlarmEnable[a] = e.alarm[a].enable ? 1 : 0;
        int h = 0, m = 0, s = 0;
        if (!AlarmFromEntries(e.alarm[a], use24Hour, h, m, s)) return false;
        AlarmHour[a] = h;
        AlarmMin[a] = m;
        AlarmSec[a] = s;
    }
    // The exception flag adds 128, and the mode's enum value becomes the low bits, e.g. Fast with
    // exception gives 130.
    LoggingStyle = static_cast<uint8_t>((e.exception ? 128 : 0) + static_cast<int>(e.mode));
    SampleInterval = IntervalFromEntries(e.intervalCount, e.intervalUnit);
    int whole = 0;
    // The deadband text is rounded to a whole number; text without a leading number fails here.
    if (!WholeFromText(e.deadband, whole)) return false;
    Deadband = whole;
    DataWrapAroundFlag = e.wrap ? 1 : 0;
    if (e.baud < 0 || e.baud > 127) return false;
    FixedBaudRate = static_cast<uint8_t>(e.baud);
    EnableSOD = e.sod ? 1 : 0;

    const int analog = std::min<int>(NumAnalogChannels, 8);
    for (int i = 0; i < analog; ++i) {
        const AnalogEntries& c = e.analog[static_cast<size_t>(i)];
        AnalogEnable[i] = c.enable ? 1 : 0;
        EngUnits[i] = c.units;
        double v = 0;
        if (!DoubleFromText(c.highEU, v)) return false;
        UpperLimit[i] = v;
        if (!DoubleFromText(c.lowEU, v)) return false;
        LowerLimit[i] = v;
        if (!DoubleFromText(c.top, v)) return false;
        DisplayTop[i] = v;
        if (!DoubleFromText(c.bottom, v)) return false;
        DisplayBottom[i] = v;
        if (!WholeFromText(c.highRaw, whole)) return false;
        RawScaleUpper[i] = whole;
        if (!WholeFromText(c.lowRaw, whole)) return false;
        RawScaleLower[i] = whole;
        // A precision of -1 (no list selection) fails here.
        if (c.precision < 0) return false;
        DecPlaces[i] = static_cast<uint8_t>(c.precision);
    }
    const int pulse = std::min<int>(NumDigitalChannels, 2);
    for (int p = 0; p < pulse; ++p) {
        const PulseEntries& c = e.pulse[static_cast<size_t>(p)];
        DigitalEnable[p] = c.enable ? 1 : 0;
        EngUnits[8 + p] = c.units;
        double v = 0;
        if (!DoubleFromText(c.unit, v)) return false;
        PulseUnit[p] = v;
        if (c.precision < 0) return false;
        DecPlaces[8 + p] = static_cast<uint8_t>(c.precision);
    }
    return true;
}

bool ImagesEqual(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    // Sizes are compared first, so std::equal never reads past the shorter span.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// ---- Lists ----

std::vector<std::string> AnalogUnitList(bool oxygen) {
    // The oxygen build's seven extra units are marked by -id.
    static constexpr long kIds[] = {94, 95, 96, 97, 98, 99, 0, 100, 101, 102, 103, 104,
                                    -105, -106, 107, -108, -109, 110, -111, -112, -113, 114, 115};
    std::vector<std::string> list;
    for (long id : kIds) {
        // Id 0 stands for a literal "%" entry; this gives 16 entries without the oxygen build and
        // 23 with it.
        if (id == 0) list.emplace_back("%");
        else if (id > 0) list.push_back(GetString(id));
        else if (oxygen) list.push_back(GetString(-id));
    }
    return list;
}

std::vector<std::string> PulseUnitList() {
    std::vector<std::string> list;
    for (long id : {116, 100, 102, 117, 118, 119, 120}) list.push_back(GetString(id));
    return list;
}

std::vector<std::string> IntervalUnitList() {
    std::vector<std::string> list;
    for (long id : {71, 73, 75, 77}) list.push_back(GetString(id));
    return list;
}

std::vector<std::string> BaudRateList() {
    // The id-125 entry comes first, then six entries of the id-126 text followed by a rate, seven
    // in all to match kBaudItems.
    std::vector<std::string> list{GetString(125)};
    for (const char* rate : {" 9600", " 19200", " 28800", " 38400", " 57600", " 115200"})
        list.push_back(GetString(126) + rate);
    return list;
}

} // namespace setup
