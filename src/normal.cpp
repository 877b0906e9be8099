// The normal form that -s prints, built bottom-up in one walk.
//
// Reduction sorts the whole tree once and then applies its rules bottom-up,
// so what it leaves is sorted as it was before the rules ran: x*x*y
// becomes x^2*y, which the next reduction orders y*x^2; 2*(2*x) waits for
// another sort to fold its numbers. Reducing the text again and again does
// not settle in a bounded number of passes: in
//   2*(2*a+(2*(2*a+(...(2*(2*a)-4*a)...))-4*a))
// each level becomes 4*a two passes after the level inside it did, so that
// k levels take 2k passes. The normal form is built instead, once reduction
// has decided the prompts and the values:
//
// - A number takes the value its text reads back as (numeral.h), as soon
//   as it is made, so that the rules see the values the text will have.
// - An operator other than a sum or a product, and a conditional, once its
//   operands are in normal form, takes the rules of reduction once: a rule
//   that holds leaves an operand (in normal form) or a number; otherwise no
//   rule holds there.
// - A sum or product chain, once every operand of it is in normal form, is
//   settled as a whole (settle_sum, settle_product, in normal_chain.cpp):
//   its numbers folded into one, its like terms gathered (sum) or its
//   repeated letters squared pair by pair (product), and the operands that
//   are left put in the order that the sort gives them once the text is
//   read back, then hung as the parser builds a chain, ((a+b)+c)+d.
//
// Why the text of a tree in normal form, read back and reduced, gives that
// tree again (and the normal form of it, then, is itself):
//
// - Reading the text back gives the tree, except that each number is the
//   tree of its literal: a number for a plain literal, -1*m for a minus
//   sign, m E e for an exponent, a quotient for 1/0, 0/0 and values beyond
//   one literal. Reduction sorts before it folds them, so a number stands
//   where the tree of its text sorts (syntax_of): in a sum a negative
//   number is a product; in a product the -1 of a minus sign joins the
//   chain. The order built here is that order.
// - The sort changes nothing: in each chain the numbers come first, then
//   the letters by letter, the operators by operator code (a number that
//   reads as an operator first among those of its code), the
//   conditionals; the sort exchanges operators only for a smaller code, so
//   it keeps the order within one code, and a chain in order hung to the
//   left is its fixed point (every sub-chain is a prefix, in order too).
// - Then the literals fold: each to the number it was written from, and in
//   a product the -1 of a minus sign with the literal beside it, which the
//   sort puts first and second: plain, or with an exponent when only
//   conditionals stand beside. Where a letter or an operator stands, the
//   literal with an exponent sorts after it, so -1 and the literal are
//   parted here already: -1 first, the literal where it sorts.
// - Then no rule holds: in a chain hung to the left only the first two
//   operands are the two operands of one node; every other node joins a
//   chain to one operand, never two numbers and never two equal trees.
//   So a rule can only hold between the first two, on a zero or a one,
//   or through gathering, which needs two like terms in one sum. The
//   chain has at most one number (or the parted -1 and literal), no zero
//   in a sum, no zero or one in a product, a letter at most once in a
//   product (squares stand for the pairs), at most one like term of each
//   letter in a sum, and first two operands that are not the same tree
//   (an equal second operand is exchanged for one of the same code that
//   differs; copies that fill the whole code are gathered, T+T to 2*T).
//   Elsewhere the rules hold nowhere: at an operator that is not a chain
//   and at a conditional they were applied once, and what a rule leaves
//   there, an operand or a number, is in normal form already.
//
// So reduction leaves the tree read back as it is, and this walk, which
// finds no number to fold, no like terms, no repeated letter, chains hung
// to the left and in order, leaves it too: -s on the text prints the text.
//
// Cost: each node is met once by the walk and each chain operand once by
// the settling of its chain, which sorts it (O(k log k), none when in
// order). Comparing two operands for equality counts the smaller and
// compares only equal sizes, and an operand compared whole is in a group
// with a copy of itself, so that each node is compared at most log2 n
// times over the whole walk (each time the compared operand around it is
// at least twice as large). Gathering copies changes a group into one
// operand and can repeat only while groups merge, at most once per
// operator code; when copies give a sum back, its terms join the chain,
// which is settled again, at most once per operator code too
// (settle_sum). O(n log n) in all, and no pass is repeated.
#include "normal.h"

#include "normal_chain.h"
#include "order.h"
#include "rules.h"
#include "walk.h"

namespace quorvex {

namespace {

bool same_hook(RuleContext *, const Node *a, const Node *b) {
  return same_trees(a, b);
}
// Only the rule of a sum gathers, and sums are settled as chains here.
void no_gather(RuleContext *, Node *) {}

} // namespace

void normal_form(Node *root) {
  if (!root)
    return;
  walk<struct NormalFormTag>(root, [](Node *n, Event e, Node *parent, int) {
    if (e == ENTER) {
      if (is_number(n))
        to_numeral(n);
      return NEXT;
    }
    if (e != LEAVE || arity_of(n) == 0)
      return NEXT;
    if (n->type == TYPE_OPERATOR &&
        (n->data.op.operator_ == OP_ADD || n->data.op.operator_ == OP_MUL)) {
      // A chain is settled from its head, once all its operands are.
      if (!is_chain_node(parent, n->data.op.operator_))
        settle_chain(n, n->data.op.operator_);
      return NEXT;
    }
    apply_rules(n, RuleHooks{same_hook, no_gather, nullptr});
    if (is_number(n))
      to_numeral(n);
    return NEXT;
  });
}

} // namespace quorvex
