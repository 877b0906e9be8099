// The driver's input and output: reading lines whole, and writing result
// values with a fixed number of decimals.
#include "io.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace quorvex {

void append_value(std::string &out, long double v, int precision) {
  // Most values are moderate: for them the decimal digits come from exact
  // 128-bit integer arithmetic, rounded half to even as printf rounds.
  // Anything else is left to printf itself.
  static const std::uint64_t kPowers[] = {1ull,
                                          10ull,
                                          100ull,
                                          1000ull,
                                          10000ull,
                                          100000ull,
                                          1000000ull,
                                          10000000ull,
                                          100000000ull,
                                          1000000000ull,
                                          10000000000ull,
                                          100000000000ull,
                                          1000000000000ull,
                                          10000000000000ull,
                                          100000000000000ull,
                                          1000000000000000ull,
                                          10000000000000000ull,
                                          100000000000000000ull,
                                          1000000000000000000ull,
                                          10000000000000000000ull};
  int exponent = 0;
  long double fraction =
      std::isfinite(v) ? std::frexp(std::fabs(v), &exponent) : 0;
  bool moderate = std::isfinite(v) && precision >= 0 && precision <= 19 &&
                  (v == 0 || (exponent >= -63 && exponent <= 64));
  if (!moderate) {
    int length = std::snprintf(nullptr, 0, "%.*Lf", precision, v);
    std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(length) + 1);
    std::snprintf(&out[at], static_cast<std::size_t>(length) + 1, "%.*Lf",
                  precision, v);
    out.pop_back();
    return;
  }
  __extension__ typedef unsigned __int128 u128;
  // |v| is mantissa * 2^-shift exactly.
  auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  int shift = v == 0 ? 0 : 64 - exponent;
  u128 scaled = static_cast<u128>(mantissa) * kPowers[precision];
  u128 units = scaled;
  if (shift > 0) {
    units = scaled >> shift;
    u128 rest = scaled - (units << shift);
    u128 half = static_cast<u128>(1) << (shift - 1);
    if (rest > half || (rest == half && (units & 1)))
      ++units;
  }
  u128 whole = units / kPowers[precision];
  auto decimals = static_cast<std::uint64_t>(units % kPowers[precision]);
  char digits[64];
  char *end = digits + sizeof digits, *p = end;
  for (int i = 0; i < precision; ++i, decimals /= 10)
    *--p = static_cast<char>('0' + decimals % 10);
  if (precision > 0)
    *--p = '.';
  // Whole parts that fit 64 bits spare the slow 128-bit division.
  if (whole >> 64 == 0) {
    auto small = static_cast<std::uint64_t>(whole);
    do {
      *--p = static_cast<char>('0' + small % 10);
      small /= 10;
    } while (small != 0);
  } else {
    do {
      *--p = static_cast<char>('0' + static_cast<int>(whole % 10));
      whole /= 10;
    } while (whole != 0);
  }
  if (std::signbit(v))
    *--p = '-';
  out.append(p, end);
}

bool read_line(std::FILE *in, std::string &line) {
  // One buffer serves every line; getline grows it to the longest line.
  static struct Buffer {
    char *data = nullptr;
    std::size_t capacity = 0;
    ~Buffer() { std::free(data); }
  } buffer;
  ssize_t length = getline(&buffer.data, &buffer.capacity, in);
  if (length < 0)
    return false;
  auto size = static_cast<std::size_t>(length);
  if (size > 0 && buffer.data[size - 1] == '\n')
    --size;
  line.assign(buffer.data, size);
  return true;
}

} // namespace quorvex
