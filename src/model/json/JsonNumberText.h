#pragma once

#include <string>

namespace pelmorant {

// Appends the shortest text that reads back as the same number, laid out as the stored files
// have it: plain digits while the decimal exponent is from -4 up to 14 (6 for a single), else one
// digit, the fraction and "E" with a sign and at least two digits ("1E+15", "1E-05"). 1.0 is "1".
// The value must be finite.
void AppendJsonNumber(std::string& out, double value);
void AppendJsonNumber(std::string& out, float value);

}  // namespace pelmorant
