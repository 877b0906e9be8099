// Numeric evaluation of a tree in extended precision.
#include "eval.h"

#include "ops.h"
#include "scratch.h"
#include "walk.h"

#include <cmath>

namespace quorvex {

namespace {

long double leaf_value(const Node *n) {
  return is_number(n) ? n->data.value : 0;
}

long double apply(const Node *n, long double l, long double r) {
  const Op *op = op_of(n->data.op.operator_);
  return op ? op->apply(l, r) : 0;
}

// An operator whose operands are both leaves, the most common node of all,
// is computed where it stands, without walking into it. Any operator with a
// compound operand, as in (1+2)*3, takes the general path through the walk;
// every shape of bench/ has both.
bool of_two_leaves(const Node *n) {
  const Node *l = n->data.op.left, *r = n->data.op.right;
  return l && r && arity_of(l) == 0 && arity_of(r) == 0;
}

// How many levels the evaluation below recurses before it hands the rest of
// a sub-tree to the walk: deep enough for every formula of a realistic
// file, and a few kilobytes of stack at most.
constexpr int kRecursionDepth = 64;

// The value of `n` by recursion while the tree is shallow, the common case,
// where it spares the walk its frames and events. A sub-tree that starts
// kRecursionDepth levels down is evaluated by the walk instead; the sum
// (2/4+4*5)+...+(2/4+4*5) of bench/'s group_numbers, whose chain is as deep
// as it has groups, takes that general path for all but its top levels.
long double by_recursion(const Node *n, int depth) {
  switch (n->type) {
  case TYPE_OPERATOR: {
    if (depth == 0)
      return calculate_by_walk(n);
    long double l = by_recursion(n->data.op.left, depth - 1);
    return apply(n, l, by_recursion(n->data.op.right, depth - 1));
  }
  case TYPE_CONDITIONAL:
    if (depth == 0)
      return calculate_by_walk(n);
    // NaN is not zero, so it selects the true branch.
    return by_recursion(by_recursion(n->data.con.condition, depth - 1) != 0
                            ? n->data.con.true_
                            : n->data.con.false_,
                        depth - 1);
  default:
    return leaf_value(n);
  }
}

} // namespace

long double calculate_by_walk(const Node *root) {
  // Post-order: a leaf pushes its value, an operator combines the top two.
  // A conditional takes its condition's value off the stack and then walks
  // only the branch it selects, whose value stands for its own. Variables
  // count 0.
  if (arity_of(root) == 0)
    return leaf_value(root);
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
        case Kind::variable:
        case Kind::invalid:
          if (e == ENTER)
            values->push_back(leaf_value(n));
          return NEXT;
        case Kind::operator_:
          if (of_two_leaves(n)) {
            if (e == ENTER)
              values->push_back(apply(n, leaf_value(n->data.op.left),
                                      leaf_value(n->data.op.right)));
            return SKIP;
          }
          if (e == LEAVE) {
            long double r = pop();
            values->back() = apply(n, values->back(), r);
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

long double calculate_parse_tree(const Node *root) {
  return by_recursion(root, kRecursionDepth);
}

} // namespace quorvex
