// The driver's input and output: reading lines whole, and writing result
// values with a fixed number of decimals.
#include "io.h"

#include "digit_pairs.h"
#include "streams.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace quorvex {

namespace {

__extension__ typedef unsigned __int128 u128;

constexpr std::uint64_t kPowers[] = {1ull,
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
constexpr int kMaxExact = 19; // the largest precision of kPowers

void append_by_printf(std::string &out, long double v, int precision) {
  int length = std::snprintf(nullptr, 0, "%.*Lf", precision, v);
  std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(length) + 1);
  std::snprintf(&out[at], static_cast<std::size_t>(length) + 1, "%.*Lf",
                precision, v);
  out.pop_back();
}

// The number of decimal digits of `v`, at least one, found without a
// branch: the bit length of v gives the count within one, and a compare
// with the power of ten at that count settles it.
int decimal_length(std::uint64_t v) {
  int bits = 64 - __builtin_clzll(v | 1);
  int guess = bits * 1233 >> 12; // 1233 / 4096 is just above log10(2)
  return guess + ((v | 1) >= kPowers[guess]);
}

// Writes the eight lowest decimal digits of `v`, leading zeros included,
// in the eight bytes before `p`: two halves of four digits, whose
// divisions do not wait on each other, in 32-bit arithmetic.
void put_eight(char *p, std::uint64_t v) {
  auto group = static_cast<std::uint32_t>(v % 100000000);
  std::uint32_t high = group / 10000, low = group % 10000;
  std::memcpy(p - 8, kPairs + 2 * (high / 100), 2);
  std::memcpy(p - 6, kPairs + 2 * (high % 100), 2);
  std::memcpy(p - 4, kPairs + 2 * (low / 100), 2);
  std::memcpy(p - 2, kPairs + 2 * (low % 100), 2);
}

// Writes the `count` lowest decimal digits of `v`, leading zeros included,
// before `p` and returns where they begin. They are written eight at a
// time, all eight of each group whatever `count` is: the length of a
// result's whole part and the precision change from one result to the
// next, and a loop that stopped at the first digit mispredicted its end at
// nearly every value, where the groups of eight take one turn up to eight
// digits, and at most three. Up to 24 bytes before `p` are written.
char *put_digits_by_eight(char *p, std::uint64_t v, int count) {
  char *end = p;
  for (int left = count; left > 0; left -= 8) {
    put_eight(p, v);
    p -= 8;
    v /= 100000000;
  }
  return end - count;
}

// The x87 extended format: a 64-bit significand with its integer bit
// stored, then the sign and a 15-bit exponent biased by 16383, in
// little-endian order. The extended format of the 68000 has the same
// limits, but the sign and exponent first, big-endian: it goes to printf.
constexpr bool kX87 = std::numeric_limits<long double>::digits == 64 &&
                      std::numeric_limits<long double>::max_exponent == 16384 &&
                      __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// The room that put_exact needs before the end of its text: a sign, 24
// bytes for the groups of the whole part, a point and 19 decimals.
constexpr std::size_t kExactRoom = 48;

// Writes `v` as printf's "%.*Lf" writes it, ending at `end`, within the
// kExactRoom bytes before it, and returns where the text begins; or null,
// writing nothing, for a value left to printf.
inline char *put_exact(char *end, long double v, int precision) {
  // Values below 2^64 in magnitude, at up to 19 decimals, are written from
  // their bits by exact integer arithmetic, rounded half to even as printf
  // rounds: |v| = m * 2^-shift, the whole part is m >> shift and the
  // decimals are the rest times 10^precision, shifted and rounded. Nothing
  // there divides by more than a constant. Anything else is left to printf.
  if constexpr (kX87) {
    std::uint64_t m;
    std::uint16_t sign_exponent;
    std::memcpy(&m, &v, sizeof m);
    std::memcpy(&sign_exponent, reinterpret_cast<const char *>(&v) + 8,
                sizeof sign_exponent);
    int exponent = (sign_exponent & 0x7fff) - 16383;
    // Zero has m = 0, and the exponent field of a normal value with m != 0
    // is in range; an unnormal, whose integer bit is clear though its
    // exponent field is not, goes to printf with the other oddities.
    bool zero = m == 0 && (sign_exponent & 0x7fff) == 0;
    bool moderate = zero || (m >> 63 && exponent >= -64 && exponent <= 63);
    if (!moderate || precision < 0 || precision > kMaxExact)
      return nullptr;
    int shift = zero ? 0 : 63 - exponent; // 0 to 127
    std::uint64_t whole = shift < 64 ? m >> shift : 0;
    u128 rest = shift == 0 ? 0 : shift < 64 ? m & ((1ull << shift) - 1) : m;
    // rest * 10^precision < 2^64 * 2^64.
    u128 scaled = rest * kPowers[precision];
    std::uint64_t decimals = 0;
    if (shift > 0) {
      decimals = static_cast<std::uint64_t>(scaled >> shift);
      u128 dropped = scaled - (static_cast<u128>(decimals) << shift);
      u128 half = static_cast<u128>(1) << (shift - 1);
      // The units of the last decimal are whole * 10^precision + decimals,
      // odd exactly when decimals is, or with no decimals when whole is.
      bool odd = precision > 0 ? decimals & 1 : whole & 1;
      // Up or down is as likely as not: taken as a number, not as a
      // branch. A carry into the whole part is rare.
      decimals += (dropped > half) | ((dropped == half) & odd);
      if (decimals == kPowers[precision]) {
        decimals = 0;
        ++whole; // whole < 2^63 here, since shift > 0
      }
    }
    char *p = end;
    if (precision > 0) {
      p = put_digits_by_eight(p, decimals, precision);
      *--p = '.';
    }
    p = put_digits_by_eight(p, whole, decimal_length(whole));
    // The sign is as likely to be there as not: written always, and
    // kept or not by where the text starts.
    *--p = '-';
    p += (sign_exponent & 0x8000) == 0;
    return p;
  } else {
    return nullptr;
  }
}

} // namespace

void append_value(std::string &out, long double v, int precision) {
  char text[kExactRoom];
  char *end = text + sizeof text;
  if (char *begin = put_exact(end, v, precision))
    out.append(begin, static_cast<std::size_t>(end - begin));
  else
    append_by_printf(out, v, precision);
}

void write_value_line(long double v, int precision, std::FILE *to) {
  // The text is put in place with its newline and written at once, with
  // no string between.
  char text[kExactRoom + 1];
  char *end = text + kExactRoom;
  *end = '\n';
  if (char *begin = put_exact(end, v, precision)) {
    write_text(
        std::string_view(begin, static_cast<std::size_t>(end + 1 - begin)), to);
    return;
  }
  std::string line;
  append_by_printf(line, v, precision);
  line += '\n';
  write_text(line, to);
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

LineReader::LineReader(std::FILE *in, std::size_t block)
    : in_(in), buffer_(block < 2 ? 2 : block) {}

bool LineReader::next_after_refill(std::string_view &line) {
  for (;;) {
    char *data = buffer_.data();
    std::size_t left = end_ - begin_;
    auto *newline = static_cast<char *>(std::memchr(data + begin_, '\n', left));
    if (newline || (end_of_stream_ && left > 0)) {
      // A last line without its newline has the byte after it to spare: a
      // read always leaves one.
      std::size_t stop =
          newline ? static_cast<std::size_t>(newline - data) : end_;
      data[stop] = '\0';
      line = std::string_view(data + begin_, stop - begin_);
      begin_ = stop + (newline ? 1 : 0);
      return true;
    }
    if (end_of_stream_)
      return false;
    // The start of a line stays; a line as long as half the buffer doubles
    // it.
    std::memmove(data, data + begin_, left);
    begin_ = 0;
    end_ = left;
    // At least half of it is room to read into, past one byte for a NUL.
    if (buffer_.size() - 1 - end_ < buffer_.size() / 2) {
      buffer_.resize(2 * buffer_.size());
      data = buffer_.data();
    }
    std::size_t room = buffer_.size() - end_ - 1;
    std::size_t got = std::fread(data + end_, 1, room, in_);
    end_ += got;
    if (got < room)
      end_of_stream_ = true;
  }
}

} // namespace quorvex
