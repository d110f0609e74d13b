#pragma once
// The numbers at the start of a text, by the two rules the programs read
// them with ("." as the point whatever the locale).
#include <string_view>

// The decimal number at the start of text: optional sign, digits, at most
// one ".", optional exponent; blanks, tabs and line feeds are skipped. 0 when
// there is no number or it lies beyond the double range.
double LeadingNumber(std::string_view text);
// The same number; false when it is too large for a double (a value too
// small for one reads as 0, and true).
bool LeadingNumberChecked(std::string_view text, double& value);
// The whole number at the start of text: blanks and tabs before it skipped,
// then an optional sign, digits, at most one ".", an optional exponent; it
// ends at the first character that cannot continue it (a blank included).
// Rounded halves to even; 0 when there is none or it lies beyond 32 bits.
long LeadingWholeNumber(std::string_view text);
