// The sort of a chain's number values and letters: counted when they are
// few, else by integer keys that sort extended values in their place.
#include "order_values.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace quorvex {

namespace {

__extension__ typedef unsigned __int128 u128;

// The bits of an extended value as an unsigned number that ascends as the
// values do, for values that are not NaN: the sign and exponent above the
// significand, negative values' bits reversed. Both zeros get the key of
// zero. Values that compare equal have equal bits but for the zeros (the
// processor's arithmetic makes no pseudo-denormal), so sorting the keys
// sorts the values but for the order of zeros of both signs.
u128 order_key(long double v) {
  constexpr u128 kSign = u128{1} << 79;
  if (v == 0)
    return kSign;
  std::uint64_t significand;
  std::uint16_t sign_exponent;
  std::memcpy(&significand, &v, sizeof significand);
  std::memcpy(&sign_exponent, reinterpret_cast<const char *>(&v) + 8,
              sizeof sign_exponent);
  u128 bits = u128{sign_exponent} << 64 | significand;
  return bits & kSign ? ~bits & ((kSign << 1) - 1) : bits | kSign;
}

long double value_of_key(u128 key) {
  constexpr u128 kSign = u128{1} << 79;
  u128 bits = key & kSign ? key & ~kSign : ~key & ((kSign << 1) - 1);
  auto significand = static_cast<std::uint64_t>(bits);
  auto sign_exponent = static_cast<std::uint16_t>(bits >> 64);
  long double v = 0;
  std::memcpy(&v, &significand, sizeof significand);
  std::memcpy(reinterpret_cast<char *>(&v) + 8, &sign_exponent,
              sizeof sign_exponent);
  return v;
}

// Sorts many distinct values that hold no NaN as a stable sort of the values
// would. An extended value moves only through the processor's slow 80-bit
// loads and stores and compares only there, so each value is replaced, in
// its own place, by its integer key, the keys are sorted, and each key is
// replaced by its value again; the zeros, which compare equal whatever their
// signs, are put back in the order they came in. No buffer is taken: the
// values of a long chain are half the memory of its records already.
void sort_many_values(long double *first, long double *last) {
  static_assert(sizeof(u128) == sizeof(long double) &&
                alignof(u128) <= alignof(long double));
  std::size_t count = static_cast<std::size_t>(last - first);
  std::vector<bool> negative_zeros;
  std::size_t negative = 0;
  for (long double *v = first; v != last; ++v)
    negative += *v == 0 && std::signbit(*v);
  if (negative > 0)
    for (long double *v = first; v != last; ++v)
      if (*v == 0)
        negative_zeros.push_back(std::signbit(*v));
  for (long double *v = first; v != last; ++v) {
    u128 key = order_key(*v);
    new (v) u128(key);
  }
  u128 *keys = std::launder(reinterpret_cast<u128 *>(first));
  std::sort(keys, keys + count);
  std::size_t zero = 0;
  for (std::size_t i = 0; i < count; ++i) {
    long double v = value_of_key(keys[i]);
    if (v == 0 && zero < negative_zeros.size() && negative_zeros[zero++])
      v = -0.0L;
    new (first + i) long double(v);
  }
}

} // namespace

void sort_letters(Node **first, Node **last) {
  auto key = [](const Node *n) {
    return static_cast<signed char>(n->data.name) + 128;
  };
  if (last - first <= 32) {
    // Most chains are short: an insertion sort of the records, which keeps
    // equal letters in their order.
    for (Node **i = first; i != last; ++i)
      for (Node **j = i; j != first && key(*j) < key(j[-1]); --j)
        std::swap(*j, j[-1]);
    return;
  }
  std::size_t count[256] = {};
  for (Node **i = first; i != last; ++i)
    ++count[key(*i)];
  Node **at = first;
  for (int k = 0; k < 256; ++k)
    for (std::size_t i = 0; i < count[k]; ++i)
      (*at++)->data.name = static_cast<char>(static_cast<signed char>(k - 128));
}

void sort_values(long double *first, long double *last) {
  struct Key {
    long double value;
    std::size_t count;
  };
  Key keys[8];
  std::size_t distinct = 0;
  for (long double *v = first; v != last; ++v) {
    long double x = *v;
    std::size_t i = 0;
    while (i < distinct && !(keys[i].value == x &&
                             std::signbit(keys[i].value) == std::signbit(x)))
      ++i;
    if (i == distinct) {
      if (distinct == 8) {
        sort_many_values(first, last);
        return;
      }
      keys[distinct++] = Key{x, 0};
    }
    ++keys[i].count;
  }
  // A stable insertion sort of the few keys: a zero and a negative zero
  // keep the order in which they were first met, as a stable sort keeps
  // them, without the buffer that std::stable_sort would allocate.
  for (std::size_t i = 1; i < distinct; ++i)
    for (std::size_t j = i; j > 0 && keys[j].value < keys[j - 1].value; --j)
      std::swap(keys[j], keys[j - 1]);
  long double *out = first;
  for (std::size_t i = 0; i < distinct; ++i)
    out = std::fill_n(out, keys[i].count, keys[i].value);
}

} // namespace quorvex
