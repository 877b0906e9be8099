// The values of the letters, once every answer is a number: evaluation looks
// each variable up in them instead of finding it replaced by its answer.
#pragma once

#include "node.h"
#include "rules.h"

namespace quorvex {

/// The value of each letter, by letter.
struct LetterValues {
  long double of[256];

  long double operator[](const Node *variable) const {
    return of[static_cast<unsigned char>(variable->data.name)];
  }
};

/// Replaces the variable `n` by a number of its letter's value, as
/// substitution replaces it by the number answered; any other node is left
/// as it is.
inline void put_value(Node *n, const LetterValues &values) {
  if (is_variable(n))
    become_number(n, values[n]);
}

} // namespace quorvex
