// Canonical order of the operands of sums and products. A chain is a sum or
// product together with the nodes of the same operator below it; its slots
// are the places that hold its other operands, in slot order.
#pragma once

#include "letter_values.h"
#include "node.h"
#include "scratch.h"
#include "walk.h"

#include <cstdint>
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
/// Puts the one chain that `head` heads into canonical order, as
/// sort_tree does to it: `head` is an operator node of an exchangeable row,
/// with both operands, that is not an operand of a node of its own code.
/// The chains of its operands are left as they are.
void sort_chain_at(Node *head);
/// The same, for a chain whose variables stand for numbers: each variable
/// among its operands is replaced by a number of its letter's value in
/// `values` (put_value) before the sort reads it.
void sort_chain_at(Node *head, const LetterValues &values);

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
// own slots are reported when it is left. A chain leans as far as the text
// does (a+b+c+... is as deep as it is long), so the walk keeps one word a
// level: the chain node, with its lowest bit set once the left side of a
// node with two chain children is done (records are aligned to more).
template <typename OnSlot, typename OnNode>
void walk_chain(Node *root, std::int32_t op, OnSlot on_slot, OnNode on_node) {
  auto leave = [&](Node *n, Shape shape) {
    if (shape == NO_CHAIN || shape == RIGHT_CHAIN)
      on_slot(n, &n->data.op.left);
    if (shape == NO_CHAIN || shape == LEFT_CHAIN)
      on_slot(n, &n->data.op.right);
    on_node(n, shape);
  };
  static_assert(alignof(Node) > 1);
  Scratch<std::uintptr_t, struct WalkChainTag> path;
  Node *n = root;
  for (;;) {
    // Down to a chain node without chain children, the left side first.
    for (Shape shape; (shape = shape_of(n, op)) != NO_CHAIN;) {
      path->push_back(reinterpret_cast<std::uintptr_t>(n));
      n = shape == RIGHT_CHAIN ? n->data.op.right : n->data.op.left;
    }
    leave(n, NO_CHAIN);
    // Up to a node whose right side is still to be walked.
    for (;;) {
      if (path->empty())
        return;
      std::uintptr_t &top = path->back();
      Node *p = reinterpret_cast<Node *>(top & ~std::uintptr_t{1});
      Shape shape = shape_of(p, op);
      if (shape == BOTH_CHAINS && !(top & 1)) {
        top |= 1;
        n = p->data.op.right;
        break;
      }
      path->pop_back();
      leave(p, shape);
    }
  }
}

} // namespace quorvex
