// JSON text for the results that programs read (--json): strings made from
// arbitrary bytes, and numbers that read back to the same long double.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

/// Appends `text` as a JSON string, quotes included. Well-formed UTF-8 is
/// kept as it is. Each maximal ill-formed subsequence (a byte that begins
/// no UTF-8 sequence, or the start of one cut short) becomes the escape
/// \ufffd, the replacement character, so that the result is valid JSON
/// whatever bytes `text` holds. '"', '\\' and the control characters below
/// U+0020 are escaped.
void append_json_string(std::string &out, std::string_view text);

/// Appends `v` as a JSON number: the fewest significant digits, at most 21,
/// from which a correctly rounding reader of long double gets `v` back,
/// plain for decimal exponents from -7 to 20 and with an exponent beyond.
/// Infinities and NaNs, which JSON cannot write, give null.
void append_json_number(std::string &out, long double v);

/// A letter with a text: an answer typed, or a value given.
struct JsonLetter {
  char name;
  std::string_view text;
};

/// One formula's outcome as --json writes it; the texts belong to the
/// caller.
struct JsonRecord {
  long line = 0; // in the file, or among the operands
  std::string_view formula;
  enum { RESULT, SIMPLIFIED, FAILED } outcome = FAILED;
  std::string_view value;      // RESULT: as the result line writes it
  long double number = 0;      // RESULT
  std::string_view simplified; // SIMPLIFIED
  std::vector<JsonLetter> asked, given;
  std::string_view message; // FAILED: the diagnostic, or why it was given up
  long position = 0;        // FAILED: where the diagnostic points, or 0
};

/// Appends the record as one JSON object and a line end, its keys in the
/// order line, formula, then value and number, or simplified, then asked
/// and given, then error.
void append_json_record(std::string &out, const JsonRecord &r);

} // namespace quorvex
