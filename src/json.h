// JSON text for the results that programs read (--json): strings made from
// arbitrary bytes, and numbers that read back to the same long double.
#pragma once

#include <string>

namespace quorvex {

/// Appends `text` as a JSON string, quotes included. Well-formed UTF-8 is
/// kept as it is. Each maximal ill-formed subsequence (a byte that begins
/// no UTF-8 sequence, or the start of one cut short) becomes the escape
/// \ufffd, the replacement character, so that the result is valid JSON
/// whatever bytes `text` holds. '"', '\\' and the control characters below
/// U+0020 are escaped.
void append_json_string(std::string &out, const std::string &text);

/// Appends `v` as a JSON number: the fewest significant digits, at most 21,
/// from which a correctly rounding reader of long double gets `v` back,
/// plain for decimal exponents from -7 to 20 and with an exponent beyond.
/// Infinities and NaNs, which JSON cannot write, give null.
void append_json_number(std::string &out, long double v);

} // namespace quorvex
