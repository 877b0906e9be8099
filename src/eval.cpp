// Numeric evaluation of a tree in extended precision.
#include "eval.h"

#include "ops.h"
#include "scratch.h"
#include "walk.h"

#include <cmath>

namespace quorvex {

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
            const Op *op = op_of(n->data.op.operator_);
            values->back() = op ? op->apply(values->back(), r) : 0;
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
