/*
 * Reads a number from the front of a text by two rules. LeadingNumberChecked gathers the sign,
 * digits, point and exponent into a compact text with the blanks dropped, and converts that text
 * with std::from_chars. On the way it tracks the mantissa's decimal magnitude, so that an
 * out-of-range result can be told apart as too large or too small. LeadingNumber drops that
 * verdict. LeadingWholeNumber stops at the first character that cannot continue the number,
 * converts the span after the sign, then rounds the result and checks it against the 32-bit range.
 */
#include "logger/LeadingNumbers.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

bool LeadingNumberChecked(std::string_view text, double& value) {
    // Collect the number's characters, skipping blanks, then convert.
    std::string num;
    // i only moves forward through text, while num receives only a sign, digits, '.', 'e' and the
    // exponent sign, so from_chars never sees a blank.
    std::size_t i = 0;
    // Decimal magnitude of the mantissa: the place of its first nonzero
    // digit relative to the point (123.4 gives 3, 0.05 gives -1).
    long magnitude = 0;
    bool nonzero = false;
    bool inFraction = false;
    auto skip = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    };
    // Blanks may fall between digits, so "1 2" reads as 12. The returned count lets callers tell a
    // missing run from a run of zeros, and only mantissa digits move magnitude.
    auto digits = [&](bool mantissa) {
        std::size_t count = 0;
        for (;;) {
            skip();
            if (i < text.size() && text[i] >= '0' && text[i] <= '9') {
                if (mantissa) {
                    if (!nonzero && text[i] != '0') nonzero = true;
                    if (!inFraction && nonzero) ++magnitude;
                    if (inFraction && !nonzero) --magnitude;
                }
                num += text[i++];
                ++count;
            } else {
                return count;
            }
        }
    };
    value = 0;
    skip();
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') num += '-';
        ++i;
    }
    num += '0';  // so that ".5" and "-.5" convert
    std::size_t mantissa = digits(true);
    skip();
    if (i < text.size() && text[i] == '.') {
        num += '.';
        ++i;
        inFraction = true;
        mantissa += digits(true);
    }
    // With no digit before or after the point, the value stays 0 and that counts as success, as
    // for "", "-" or ".".
    if (mantissa == 0) return true;
    skip();
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        const std::size_t save = i;
        const std::size_t numSize = num.size();
        num += 'e';
        ++i;
        skip();
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negative = text[i] == '-';
            num += text[i++];
        }
        const std::size_t expStart = num.size();
        if (digits(false) == 0) {  // "1e" or "1e+" ends before the letter
            i = save;
            num.resize(numSize);
        } else {
            // Accumulation stops once the exponent reaches 100000, which is far past the double
            // range either way. This keeps the long from overflowing on a long digit run, and only
            // the sign of magnitude + exponent is used later.
            for (std::size_t k = expStart; k < num.size() && exponent < 100000; ++k) exponent = exponent * 10 + (num[k] - '0');
            if (negative) exponent = -exponent;
        }
    }
    const auto r = std::from_chars(num.data(), num.data() + num.size(), value, std::chars_format::general);
    if (r.ec == std::errc()) return true;
    // Example: "1e400" has magnitude 1 and exponent 400, which sum to 401, so it fails. "1e-400"
    // sums to -399 and gives true with 0.
    value = 0;
    // Out of range: too large fails, too small reads as 0.
    return !(nonzero && magnitude + exponent > 0);
}

double LeadingNumber(std::string_view text) {
    double value = 0;
    LeadingNumberChecked(text, value);
    return value;
}

long LeadingWholeNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t digitsFrom = i;
    auto isDigit = [&](size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
    while (isDigit(i)) ++i;
    size_t digits = i - digitsFrom;
    if (i < text.size() && text[i] == '.') {
        size_t k = i + 1;
        while (isDigit(k)) ++k;
        digits += k - i - 1;
        i = k;
    }
    // A lone sign or a bare "." gives 0 here, before from_chars sees an empty span.
    if (digits == 0) return 0;
    // An "e" without exponent digits stays outside the span, so "3e" reads as 3.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t k = i + 1;
        if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
        if (isDigit(k)) {
            while (isDigit(k)) ++k;
            i = k;
        }
    }
    // from_chars takes no plus sign: read the magnitude, then apply the sign.
    double value = 0;
    auto [end, ec] = std::from_chars(text.data() + digitsFrom, text.data() + i, value);
    if (ec != std::errc{} || end != text.data() + i) return 0;
    // With the default rounding, "2.5" gives 2, "3.5" gives 4, and "  -2.5e1x" gives -25.
    value = std::nearbyint(negative ? -value : value);
    // The negated test also sends anything that fails the comparison to 0. The range is that of
    // int32_t, whatever the width of long.
    if (!(value >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
          value <= static_cast<double>(std::numeric_limits<int32_t>::max())))
        return 0;
    return static_cast<long>(value);
}
