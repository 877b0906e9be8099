// Canonical order of the operands of sums and products. A chain is a sum or
// product together with the nodes of the same operator below it; its slots
// are the places that hold its other operands, in slot order.
#pragma once

#include "node.h"
#include "scratch.h"
#include "walk.h"

#include <vector>

namespace quorvex {

struct List;

/// Returns the node whose direct child is `search`, or null.
Node *get_parent(Node *root, const Node *search);
/// Returns a new list of the operands of the chain of `op` below `root`, in
/// slot order, owned by the caller; null when `root` heads no such chain.
List *get_operands(Node *root, std::int32_t op);
/// Puts every sum and product of the tree into canonical operand order.
void sort_tree(Node *root);
/// The same, telling on the way whether the tree holds a variable.
bool sort_tree_has_variables(Node *root);
/// The same again, but every chain of more than one node goes through the
/// general path, however short: the tests hold the quicker path of short
/// chains against it.
bool sort_tree_generally(Node *root);

inline bool is_chain_node(const Node *n, std::int32_t op) {
  return n && n->type == TYPE_OPERATOR && n->data.op.operator_ == op;
}

// The four ways a chain node continues its chain, which fix slot order:
// both children are chain nodes (their slots in turn), only the right one
// (its slots, then the left slot), only the left one (its slots, then the
// right slot), or neither (left slot, right slot).
enum Shape { BOTH_CHAINS, RIGHT_CHAIN, LEFT_CHAIN, NO_CHAIN };

inline Shape shape_of(const Node *n, std::int32_t op) {
  bool lc = is_chain_node(n->data.op.left, op);
  bool rc = is_chain_node(n->data.op.right, op);
  return lc && rc ? BOTH_CHAINS : rc ? RIGHT_CHAIN : lc ? LEFT_CHAIN : NO_CHAIN;
}

// Calls on_slot with the owner and address of every slot of the chain below
// `root`, in slot order, and on_node with each chain node and its shape as
// soon as all the slots below it have been seen. The walk enters chain nodes
// only: each one continues into the chain children its shape has, and its
// own slots are reported when it is left.
template <typename OnSlot, typename OnNode>
void walk_chain(Node *root, std::int32_t op, OnSlot on_slot, OnNode on_node) {
  walk<struct WalkChainTag>(root, [&](Node *n, Event e, Node *, int) {
    Shape shape = shape_of(n, op);
    Operator &o = n->data.op;
    switch (e) {
    case ENTER:
      return shape == BOTH_CHAINS   ? NEXT
             : shape == LEFT_CHAIN  ? 0
             : shape == RIGHT_CHAIN ? 1
                                    : SKIP;
    case BETWEEN:
      return shape == BOTH_CHAINS ? NEXT : SKIP;
    case LEAVE:
      if (shape == NO_CHAIN || shape == RIGHT_CHAIN)
        on_slot(n, &o.left);
      if (shape == NO_CHAIN || shape == LEFT_CHAIN)
        on_slot(n, &o.right);
      on_node(n, shape);
      break;
    }
    return NEXT;
  });
}

} // namespace quorvex
