// Numeric evaluation of a tree in extended precision.
#include "eval.h"

#include "scratch.h"
#include "walk.h"

#include <cmath>

namespace quorvex {

// Powers are computed in double on purpose: both operands are rounded
// first, and the double result is widened.
long double double_pow(long double l, long double r) {
  return std::pow(static_cast<double>(l), static_cast<double>(r));
}

long double scale10(long double l, long double r) {
  return l * static_cast<long double>(std::pow(10.0, static_cast<double>(r)));
}

long double apply_operator(std::int32_t op, long double l, long double r) {
  switch (op) {
  case OP_ADD:
    return l + r;
  case OP_SUB:
    return l - r;
  case OP_MUL:
    return l * r;
  case OP_DIV:
    return l / r;
  case OP_POW:
    return double_pow(l, r);
  case OP_EXP10:
    return scale10(l, r);
  default:
    return 0;
  }
}

long double calculate_parse_tree(const Node *root) {
  // Post-order: a leaf pushes its value, an operator combines the top two.
  // A conditional takes its condition's value off the stack and then walks
  // only the branch it selects, whose value stands for its own.
  if (arity_of(root) == 0)
    return is_number(root) ? root->data.value : 0;
  Scratch<long double, struct ValuesTag> values;
  auto pop = [&values] {
    long double v = values->back();
    values->pop_back();
    return v;
  };
  walk<struct CalculateTag>(
      root, [&](const Node *n, Event e, const Node *, int child) {
        switch (kind_of(n)) {
        case Kind::number:
          if (e == ENTER)
            values->push_back(n->data.value);
          return NEXT;
        case Kind::variable:
        case Kind::invalid:
          if (e == ENTER)
            values->push_back(0);
          return NEXT;
        case Kind::operator_:
          if (e == LEAVE) {
            long double r = pop();
            values->back() =
                apply_operator(n->data.op.operator_, values->back(), r);
          }
          return NEXT;
        case Kind::conditional:
          if (e != BETWEEN)
            return NEXT;
          if (child != 0)
            return SKIP;
          // NaN is not zero, so it selects the true branch.
          return pop() != 0 ? 1 : 2;
        }
        return NEXT;
      });
  return values->back();
}

} // namespace quorvex
