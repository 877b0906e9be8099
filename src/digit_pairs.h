// Decimal digits written two a division, from a table of the pairs 00 to
// 99: the chain of divisions that a number's digits wait on is half as
// long as one digit a division.
#pragma once

#include <cstdint>
#include <cstring>

namespace quorvex {

// The digits of 00 to 99, two at a time.
inline constexpr char kPairs[] = "00010203040506070809"
                                 "10111213141516171819"
                                 "20212223242526272829"
                                 "30313233343536373839"
                                 "40414243444546474849"
                                 "50515253545556575859"
                                 "60616263646566676869"
                                 "70717273747576777879"
                                 "80818283848586878889"
                                 "90919293949596979899";

/// Writes the `count` lowest decimal digits of `v` backwards before `p`
/// and returns where they begin.
inline char *put_digits(char *p, std::uint64_t v, int count) {
  for (; count >= 2; count -= 2, v /= 100) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * (v % 100), 2);
  }
  if (count > 0)
    *--p = static_cast<char>('0' + v % 10);
  return p;
}

/// Writes every decimal digit of `v`, at least one, backwards before `p`
/// and returns where they begin.
inline char *put_number(char *p, std::uint64_t v) {
  while (v >= 100) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * (v % 100), 2);
    v /= 100;
  }
  if (v >= 10) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * v, 2);
  } else {
    *--p = static_cast<char>('0' + v);
  }
  return p;
}

} // namespace quorvex
