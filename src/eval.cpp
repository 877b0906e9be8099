// Numeric evaluation of a tree in extended precision.
#include "eval.h"

#include "scratch.h"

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
  // Post-order with explicit stacks, one child at a time; leaves go straight
  // onto the value stack. A conditional evaluates its condition first and
  // then only the branch chosen.
  struct Frame {
    const Node *node;
    int stage;
  };
  auto leaf = [](const Node *n) {
    return n->type != TYPE_OPERATOR && n->type != TYPE_CONDITIONAL;
  };
  auto leaf_value = [](const Node *n) -> long double {
    return n->type == TYPE_NUMBER ? n->data.value : 0;
  };
  if (leaf(root))
    return leaf_value(root);
  Scratch<Frame, struct CalculateTag> todo;
  Scratch<long double, struct ValuesTag> values;
  todo->push_back({root, 0});
  while (!todo->empty()) {
    Frame &f = todo->back();
    const Node *n = f.node;
    const Node *next = nullptr;
    if (n->type == TYPE_OPERATOR) {
      if (f.stage < 2) {
        next = f.stage++ == 0 ? n->data.op.left : n->data.op.right;
      } else {
        todo->pop_back();
        long double r = values->back();
        values->pop_back();
        values->back() =
            apply_operator(n->data.op.operator_, values->back(), r);
        continue;
      }
    } else if (f.stage == 0) {
      next = n->data.con.condition;
      f.stage = 1;
    } else if (f.stage == 1) {
      long double c = values->back();
      values->pop_back();
      next = c != 0 ? n->data.con.true_ : n->data.con.false_;
      f.stage = 2;
    } else {
      todo->pop_back();
      continue;
    }
    if (leaf(next))
      values->push_back(leaf_value(next));
    else
      todo->push_back({next, 0});
  }
  return values->back();
}

} // namespace quorvex
