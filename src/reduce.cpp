// Reduction: the whole tree sorted once, then the rules applied bottom-up,
// with like terms gathered as sum chains are settled.
#include "reduce.h"

#include "eval.h"
#include "like_terms.h"
#include "ops.h"
#include "order.h"
#include "rules.h"
#include "scratch.h"
#include "text.h"
#include "walk.h"

#include <string>
#include <utility>

namespace quorvex {

namespace {

// Whether two reduced operands read alike. Over a whole reduction this
// costs O(n log n), whatever gathering does between the levels:
//
// - The texts are compared only when the counts agree, and a comparison of
//   two operands of s nodes each costs O(s) (one is listed whole, the other
//   up to the first difference). Each node is compared at most once, when
//   the walk leaves it.
// - Rewriting never adds to a sub-tree: it releases nodes, re-types one in
//   place, relinks a parent to a sibling deep in a chain, or copies a child
//   into its parent's record, and the one node it creates, the 2 of T+T,
//   takes the place of a whole operand. So what stands in a slot of a node
//   when it is left is part of what stood there in the sorted tree that
//   the reduction began with, and s is at most the smaller of the node's
//   two operands there.
// - Summed over all nodes, the smaller operand's size in one fixed tree is
//   O(n log n): charge it to the smaller operand's nodes. A node lies in the
//   smaller operand of at most log2 n of its ancestors, since each such
//   ancestor is at least twice the size of the one before.
bool same_operands(RuleContext *c, const Node *l, const Node *r) {
  if (c->left->size != c->right->size)
    return false;
  settle(*c->left, const_cast<Node *>(l), *c->parents);
  settle(*c->right, const_cast<Node *>(r), *c->parents);
  return cmp_trees(l, r);
}

// Applies the rules at `n`, whose `count` reduced operands are described by
// `operands`, and sums up the result. Sets `rewrote` when the rules changed
// the tree: any rewrite but gathering that took nothing out (its like terms
// only recorded), which changes no node.
Summary reduce_node(Node *n, Summary *operands, int count, Parents &parents,
                    bool &rewrote) {
  std::size_t total = 1;
  for (int i = 0; i < count; ++i)
    total += operands[i].size;
  bool binary = n->type == TYPE_OPERATOR && count == 2;
  bool ternary = n->type == TYPE_CONDITIONAL && count == 3;
  if (!binary && !ternary)
    return Summary{total, nullptr};
  RuleContext context{&operands[0], &operands[1], &parents, 0, nullptr};
  Node *kids[3] = {nullptr, nullptr, nullptr};
  for (int i = arity_of(n); i-- > 0;)
    kids[i] = *child_slot(n, i);
  Rewrite w = apply_rules(n, RuleHooks{same_operands, gather_sum, &context});
  if (w != Rewrite::none && (w != Rewrite::gathered || context.removed > 0))
    rewrote = true;
  // A node that took over a sum chain heads it now, in its own record.
  auto took = [&](Summary &part, Node *child) {
    if (is_chain_node(n, OP_ADD))
      adopt(n, child, part.terms.get(), parents);
    return std::move(part);
  };
  switch (w) {
  case Rewrite::number:
    return Summary{1, nullptr};
  case Rewrite::took_left:
    return took(operands[ternary ? 1 : 0], kids[ternary ? 1 : 0]);
  case Rewrite::took_right:
    return took(operands[ternary ? 2 : 1], kids[ternary ? 2 : 1]);
  case Rewrite::doubled:
    return Summary{2 + operands[1].size, nullptr};
  case Rewrite::squared:
    return Summary{3, nullptr};
  case Rewrite::gathered:
    return Summary{total - context.removed, is_chain_node(n, OP_ADD)
                                                ? std::move(context.terms)
                                                : nullptr};
  case Rewrite::none:
    break;
  }
  return Summary{total, nullptr};
}

} // namespace

void reduce(Node *root) {
  Reduced told;
  reduce(root, told);
}

void reduce(Node *root, Reduced &told) {
  told = Reduced{true, "", false};
  if (!root || root->type == TYPE_NUMBER)
    return;
  if (root->type == TYPE_VARIABLE) {
    told.letters = root->data.name;
    return;
  }
  // One sort of the whole tree suffices: the sort that each level would
  // repeat meets a sub-tree that nothing has changed since, which is
  // already in canonical order.
  if (!sort_tree_has_variables(root)) {
    // Without variables every operator meets two numbers once its operands
    // are reduced, and every condition is a number: the whole tree folds,
    // bottom-up, to the value that evaluation gives on the sorted tree.
    // The children are evaluated as they are released, in one walk.
    become_number(root, calculate_and_delete_children(root));
    return;
  }
  // Post-order: a leaf is reduced as it stands, and a node once all its
  // children are, from the descriptions they left in `done`. The rules may
  // rewrite the node left, in place; the walk does not look at it again.
  // A leaf, as parsed or as rewritten, reads as one node without like terms,
  // so only a node that is left with children leaves its description: the
  // descriptions waiting are those of the finished sub-trees beside the
  // walk's path, not of every leaf beside it (x+(x+(x+...)) leaves none).
  //
  // The walk meets the leaves of the sorted tree in the order of the
  // formula, and notes each letter as it first meets it, and every node's
  // operands. Where no rule changes the tree, the leaves it met are those
  // left, in that order, and the nodes it met are those left.
  Scratch<Summary, struct DoneTag> done;
  Parents parents;
  bool met[256] = {};
  bool rewrote = false;
  walk<struct ReduceTag>(root, [&](Node *n, Event e, Node *, int) {
    if (e != LEAVE)
      return NEXT;
    if (arity_of(n) == 0) {
      if (is_variable(n) && !met[static_cast<unsigned char>(n->data.name)]) {
        met[static_cast<unsigned char>(n->data.name)] = true;
        told.letters += n->data.name;
      }
      return NEXT;
    }
    if (n->type == TYPE_OPERATOR && exchangeable(n->data.op.operator_) &&
        ((n->data.op.left && is_variable(n->data.op.left)) ||
         (n->data.op.right && is_variable(n->data.op.right))))
      told.chain_letters = true;
    Node *kids[3];
    int count = 0, kept = 0;
    for (int i = 0; i < arity_of(n); ++i)
      if (Node *c = *child_slot(n, i)) {
        kids[count++] = c;
        kept += arity_of(c) > 0;
      }
    // The kept descriptions are the last ones, in the children's order.
    Summary operands[3];
    Summary *from = done->data() + done->size() - kept;
    for (int i = 0; i < count; ++i)
      operands[i] =
          arity_of(kids[i]) > 0 ? std::move(*from++) : Summary{1, nullptr};
    done->erase(done->end() - kept, done->end());
    // A sum chain ends below any node but a sum.
    if (!is_chain_node(n, OP_ADD) || count != 2)
      for (int i = 0; i < count; ++i)
        settle(operands[i], kids[i], parents);
    Summary result = reduce_node(n, operands, count, parents, rewrote);
    if (arity_of(n) > 0)
      done->push_back(std::move(result));
    return NEXT;
  });
  if (!done->empty())
    settle(done->back(), root, parents);
  if (rewrote)
    told = Reduced{};
}

} // namespace quorvex
