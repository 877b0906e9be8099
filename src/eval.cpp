// Numeric evaluation of a tree in extended precision.
#include "eval.h"

#include "ops.h"
#include "scratch.h"
#include "walk.h"

#include <cmath>
#include <deque>

namespace quorvex {

namespace {

long double leaf_value(const Node *n) {
  return is_number(n) ? n->data.value : 0;
}

long double apply(std::int32_t code, long double l, long double r) {
  const Op *op = op_of(code);
  return op ? op->apply(l, r) : 0;
}

long double apply(const Node *n, long double l, long double r) {
  return apply(n->data.op.operator_, l, r);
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

// The value of a conditional, which is then released whole by delete_tree.
long double take_conditional(Node *n, int depth) {
  long double v = by_recursion(n, depth);
  delete_tree(n);
  return v;
}

// The operator `n`'s record, released after its leaf operands (delete_tree's
// order), once what its value needs has been read from it: its code, its
// compound operands (null where an operand was a leaf) and the values of
// its leaf operands.
struct Taken {
  std::int32_t code;
  Node *left, *right;
  long double left_value, right_value;
};

Taken take_record(Node *n) {
  // The release reuses the record's fields, so they are read first.
  Taken t{n->data.op.operator_, n->data.op.left, n->data.op.right, 0, 0};
  if (arity_of(t.left) == 0) {
    t.left_value = leaf_value(t.left);
    release_node(t.left);
    t.left = nullptr;
  }
  if (arity_of(t.right) == 0) {
    t.right_value = leaf_value(t.right);
    release_node(t.right);
    t.right = nullptr;
  }
  release_node(n);
  return t;
}

// What take_value does below kRecursionDepth, for the operator `root`: the
// same values and the same order of release, on a stack of frames instead
// of the machine's, so that a tree of any depth is still evaluated as it is
// released, in one pass, not by the walk and then by delete_tree. A
// conditional down there is evaluated whole and then released, as above.
// Kept out of line, so that the recursion of take_value, which every
// formula of a file takes, does not carry this rare path at every level.
[[gnu::noinline]] long double take_by_frames(Node *root) {
  struct Frame {
    Node *left; // the compound left operand, once the right one is done
    std::int32_t code;
    bool has_right; // `value` is the right operand's, else the left's
    long double value;
  };
  // A deque grows in blocks, without copying: a vector that doubles holds
  // its old and its new copy at once, which for a chain a million levels
  // deep would come on top of the tree at the peak of the run.
  std::deque<Frame> frames;
  Node *n = root;
  long double v;
  for (;;) {
    // Down: `n` is a compound operand whose value is wanted.
    if (n->type != TYPE_OPERATOR) {
      v = take_conditional(n, 0);
    } else {
      Taken t = take_record(n);
      if (t.right) {
        // The right operand first, as delete_tree releases it first.
        frames.push_back(Frame{t.left, t.code, false, t.left_value});
        n = t.right;
        continue;
      }
      if (t.left) {
        frames.push_back(Frame{nullptr, t.code, true, t.right_value});
        n = t.left;
        continue;
      }
      v = apply(t.code, t.left_value, t.right_value);
    }
    // Up: `v` is the value of the operand last taken.
    for (;;) {
      if (frames.empty())
        return v;
      Frame &f = frames.back();
      if (f.left) {
        // The right operand is done; the compound left one comes next.
        n = f.left;
        f.left = nullptr;
        f.has_right = true;
        f.value = v;
        break;
      }
      v = f.has_right ? apply(f.code, v, f.value) : apply(f.code, f.value, v);
      frames.pop_back();
    }
  }
}

// The value of `n`, whose records are released in the order in which
// delete_tree releases them (node.cpp says why that order matters): the
// leaf children from left to right, then the node, then its compound
// children from right to left, each before its own children. A tree is so
// walked once, not once to be evaluated and once to be released. A
// conditional, rare in formulas, is evaluated whole and then released by
// delete_tree, which keeps the order; bench/'s number_conditionals,
// (0?2/4:4*5)+..., takes that path for every conditional. A sub-tree that
// starts kRecursionDepth levels down goes on a stack of frames, which
// bench/'s group_numbers, a sum chain as deep as it has groups, takes for
// all but the chain's top levels.
long double take_value(Node *n, int depth) {
  switch (n->type) {
  case TYPE_OPERATOR:
    if (depth > 0)
      break;
    return take_by_frames(n);
  case TYPE_CONDITIONAL:
    return take_conditional(n, depth);
  default: {
    long double v = leaf_value(n);
    release_node(n);
    return v;
  }
  }
  Taken t = take_record(n);
  if (t.right)
    t.right_value = take_value(t.right, depth - 1);
  if (t.left)
    t.left_value = take_value(t.left, depth - 1);
  return apply(t.code, t.left_value, t.right_value);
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

long double calculate_and_delete_children(Node *root) {
  // Each child is released whole before the next, as delete_tree on one
  // child after the other would.
  switch (root->type) {
  case TYPE_OPERATOR: {
    long double l = take_value(root->data.op.left, kRecursionDepth - 1);
    return apply(root, l, take_value(root->data.op.right, kRecursionDepth - 1));
  }
  case TYPE_CONDITIONAL: {
    long double v = calculate_parse_tree(root);
    for (int i = 0; i < 3; ++i)
      delete_tree(*child_slot(root, i));
    return v;
  }
  default:
    return leaf_value(root);
  }
}

} // namespace quorvex
