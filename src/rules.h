// The rewrite rules that reduction applies at one node once its operands are
// reduced. Shared by the reduction itself and by the straightforward
// reference version that the tests compare it with.
#pragma once

#include "node.h"

namespace quorvex {

/// What a rule did to the node, so that a caller can follow sizes.
enum class Rewrite {
  none,       // no rule held
  number,     // the node became a number
  took_left,  // it took over its left operand (a conditional: the true branch)
  took_right, // it took over its right operand (a conditional: the false one)
  doubled,    // x+x became (2*x), or T+T became (2*T)
  squared,    // x*x became (x^2)
  gathered,   // the like terms of the sum were combined
};

/// What the reduction knows of the node whose rules run: the sizes and like
/// terms of its operands, and what gathering takes out. The reduction
/// defines it; the reference's hooks need none and are given null.
struct RuleContext;

/// How the rules compare two operands and combine the like terms of a sum.
struct RuleHooks {
  bool (*same)(RuleContext *context, const Node *l, const Node *r);
  void (*gather)(RuleContext *context, Node *sum);
  RuleContext *context;
};

/// Folds an operator node with two number operands, or tries the rules of
/// the node's operator (or the conditional rule) in their order and applies
/// the first that holds. Operands must be reduced already.
Rewrite apply_rules(Node *n, const RuleHooks &hooks);

/// The rules of one operator at the operator node `n` with the operands `l`
/// and `r`, not both numbers, tried in their order; the first that holds is
/// applied.
Rewrite reduce_sum(Node *n, Node *l, Node *r, const RuleHooks &hooks);
Rewrite reduce_difference(Node *n, Node *l, Node *r, const RuleHooks &hooks);
Rewrite reduce_product(Node *n, Node *l, Node *r, const RuleHooks &hooks);
Rewrite reduce_quotient(Node *n, Node *l, Node *r, const RuleHooks &hooks);
Rewrite reduce_power(Node *n, Node *l, Node *r, const RuleHooks &hooks);

/// Makes `n` a number node of value `v`; its children are not released.
void become_number(Node *n, long double v);
/// Takes over the operand `keep` of the operator node `n`, releasing the
/// other one.
Rewrite keep_operand(Node *n, Node *keep);
/// Copies the child over its parent and releases the child's record alone.
void take_over(Node *n, Node *child);

/// A product of one variable and one number, in either order.
bool is_simple_product(const Node *n);
Node *product_variable(const Node *n);
Node *product_number(const Node *n);

} // namespace quorvex
