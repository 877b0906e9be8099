#include "json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quorvex {

namespace {

// The length of the well-formed UTF-8 sequence at `p`, or 0 when `p` begins
// none; `*taken` is then the length of the maximal ill-formed subsequence,
// which is what one replacement character stands for (as Python's
// decode(errors="replace") and the WHATWG decoder count).
std::size_t utf8_length(const unsigned char *p, const unsigned char *end,
                        std::size_t *taken) {
  unsigned char lead = *p;
  std::size_t need;
  unsigned char low = 0x80, high = 0xBF; // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    if (lead == 0xE0)
      low = 0xA0; // no overlong forms
    else if (lead == 0xED)
      high = 0x9F; // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    if (lead == 0xF0)
      low = 0x90;
    else if (lead == 0xF4)
      high = 0x8F; // nothing above U+10FFFF
  } else {
    *taken = 1;
    return 0;
  }
  std::size_t i = 1;
  for (; i < need && p + i < end; ++i) {
    unsigned char c = p[i];
    if (c < low || c > high)
      break;
    low = 0x80;
    high = 0xBF;
  }
  if (i == need)
    return need;
  *taken = i;
  return 0;
}

} // namespace

void append_json_string(std::string &out, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  auto *p = reinterpret_cast<const unsigned char *>(text.data());
  const unsigned char *end = p + text.size();
  while (p < end) {
    unsigned char c = *p;
    if (c >= 0x80) {
      std::size_t taken = 0;
      std::size_t length = utf8_length(p, end, &taken);
      if (length > 0) {
        out.append(reinterpret_cast<const char *>(p), length);
        p += length;
      } else {
        out += "\\ufffd";
        p += taken;
      }
      continue;
    }
    ++p;
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\b':
      out += "\\b";
      break;
    case '\f':
      out += "\\f";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      if (c < 0x20) {
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 15];
      } else {
        out += static_cast<char>(c);
      }
    }
  }
  out += '"';
}

void append_json_number(std::string &out, long double v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  // Rounding to one more digit never moves away from `v`, so the digits
  // that read back form, but for the uneven gaps at a power of two, a range
  // that begins at the shortest: a binary search finds it, and its result
  // is one that was seen to read back. 21 digits always do for a 64-bit
  // mantissa.
  char text[64];
  auto write = [&](int digits) {
    std::snprintf(text, sizeof text, "%.*Le", digits - 1, v);
  };
  int low = 1, high = 21;
  while (low < high) {
    int middle = (low + high) / 2;
    write(middle);
    if (std::strtold(text, nullptr) == v)
      high = middle;
    else
      low = middle + 1;
  }
  write(high);
  // text is [-]d[.ddd]e(+|-)dd: take the digits and the exponent apart.
  const char *p = text;
  if (*p == '-') {
    out += '-';
    ++p;
  }
  std::string digits;
  for (; *p != 'e'; ++p)
    if (*p != '.')
      digits += *p;
  long exponent = std::strtol(p + 1, nullptr, 10);
  while (digits.size() > 1 && digits.back() == '0')
    digits.pop_back();
  auto count = static_cast<long>(digits.size());
  if (exponent < -7 || exponent > 20) {
    out += digits[0];
    if (count > 1) {
      out += '.';
      out.append(digits, 1, std::string::npos);
    }
    out += 'e';
    out += std::to_string(exponent);
  } else if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  } else if (exponent + 1 >= count) {
    out += digits;
    out.append(static_cast<std::size_t>(exponent + 1 - count), '0');
  } else {
    out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
    out += '.';
    out.append(digits, static_cast<std::size_t>(exponent + 1),
               std::string::npos);
  }
}

namespace {

void append_letters(std::string &out, const char *key,
                    const std::vector<JsonLetter> &letters, const char *text) {
  out += ",\"";
  out += key;
  out += "\":[";
  for (const JsonLetter &l : letters) {
    if (&l != &letters.front())
      out += ',';
    out += "{\"name\":";
    append_json_string(out, std::string_view(&l.name, 1));
    out += ",\"";
    out += text;
    out += "\":";
    append_json_string(out, l.text);
    out += '}';
  }
  out += ']';
}

} // namespace

void append_json_record(std::string &out, const JsonRecord &r) {
  out += "{\"line\":";
  out += std::to_string(r.line);
  out += ",\"formula\":";
  append_json_string(out, r.formula);
  if (r.outcome == JsonRecord::RESULT) {
    out += ",\"value\":";
    append_json_string(out, r.value);
    out += ",\"number\":";
    append_json_number(out, r.number);
  } else if (r.outcome == JsonRecord::SIMPLIFIED) {
    out += ",\"simplified\":";
    append_json_string(out, r.simplified);
  }
  append_letters(out, "asked", r.asked, "answer");
  append_letters(out, "given", r.given, "formula");
  if (r.outcome == JsonRecord::FAILED) {
    out += ",\"error\":{\"message\":";
    append_json_string(out, r.message);
    out += ",\"position\":";
    out += r.position > 0 ? std::to_string(r.position) : "null";
    out += '}';
  }
  out += "}\n";
}

} // namespace quorvex
