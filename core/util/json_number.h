#pragma once

#include <string>

namespace vorla {

// The shortest decimal text that reads back as exactly `value`. Whole numbers keep ".0"
// ("3.0"); values whose decimal point would fall more than 16 digits left or 5 places
// right of the first digit use an exponent ("1e16", "1.5e-7"). Not finite: "null".
std::string format_json_double(double value);

// The same for a 32-bit value: the shortest text that reads back as this float ("0.999",
// not the digits of its widened double).
std::string format_json_float(float value);

}  // namespace vorla
