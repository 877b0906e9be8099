// The sort of a chain's number values and letters, which move between the
// records that stay in slot order.
#pragma once

#include "node.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace quorvex {

/// Sorts many distinct values that hold no NaN as a stable sort of the
/// values would (order_values.cpp says how).
void sort_many_values(long double *first, long double *last);

// Sorts the letters of a chain's variables. As the exchange sort does, a
// long chain's variable records stay in slot order and their letters move:
// one count per letter, then the letters written back in order, which
// reads and writes each record once, in order, instead of comparing
// records scattered in memory.
inline void sort_letters(Node **first, Node **last) {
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

// Sorts values that hold no NaN. A long chain of numbers often holds only a
// few distinct values, which are then counted instead of compared.
inline void sort_values(long double *first, long double *last) {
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
