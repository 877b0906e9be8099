// The rewrite rules of reduction, one function per operator, applied at one
// node whose operands are already reduced.
#include "rules.h"

#include "ops.h"
#include "text.h"

namespace quorvex {

namespace {

bool is_zero(const Node *n) { return is_number(n) && n->data.value == 0; }
bool is_one(const Node *n) { return is_number(n) && n->data.value == 1; }

// Makes `n` the number v, releasing both operands with their sub-trees.
Rewrite fold(Node *n, long double v) {
  Node *l = n->data.op.left, *r = n->data.op.right;
  become_number(n, v);
  delete_tree(l);
  delete_tree(r);
  return Rewrite::number;
}

} // namespace

Rewrite reduce_sum(Node *n, Node *l, Node *r, const RuleHooks &hooks) {
  if (is_zero(l))
    return keep_operand(n, r);
  if (is_zero(r))
    return keep_operand(n, l);
  if (cmp_nodes(l, r)) {
    n->data.op.operator_ = OP_MUL;
    become_number(l, 2);
    return Rewrite::doubled;
  }
  if (hooks.same(hooks.context, l, r)) {
    n->data.op.operator_ = OP_MUL;
    delete_tree(l);
    n->data.op.left = new_number_node(2.0);
    return Rewrite::doubled;
  }
  hooks.gather(hooks.context, n);
  return Rewrite::gathered;
}

Rewrite reduce_difference(Node *n, Node *l, Node *r, const RuleHooks &hooks) {
  if (cmp_nodes(l, r))
    return fold(n, 0);
  if (is_zero(r))
    return keep_operand(n, l);
  if (hooks.same(hooks.context, l, r))
    return fold(n, 0);
  return Rewrite::none;
}

Rewrite reduce_product(Node *n, Node *l, Node *r, const RuleHooks &) {
  if (is_zero(l) || is_zero(r))
    return fold(n, 0);
  if (is_one(l))
    return keep_operand(n, r);
  if (is_one(r))
    return keep_operand(n, l);
  if (cmp_nodes(l, r)) {
    n->data.op.operator_ = OP_POW;
    become_number(r, 2);
    return Rewrite::squared;
  }
  return Rewrite::none;
}

// A zero divisor is left for evaluation: its sign, and whether the dividend
// is zero too, decide between the infinities and NaN.
Rewrite reduce_quotient(Node *n, Node *l, Node *r, const RuleHooks &hooks) {
  if (is_zero(l))
    return fold(n, 0);
  if (cmp_nodes(l, r))
    return fold(n, 1);
  if (is_one(r))
    return keep_operand(n, l);
  if (hooks.same(hooks.context, l, r))
    return fold(n, 1);
  return Rewrite::none;
}

// A zero base is left for evaluation: 0^0 is 1 and 0^-1 is infinite.
Rewrite reduce_power(Node *n, Node *l, Node *r, const RuleHooks &) {
  if (is_zero(r))
    return fold(n, 1);
  if (is_one(r))
    return keep_operand(n, l);
  if (is_one(l))
    return fold(n, 1);
  return Rewrite::none;
}

namespace {

Rewrite reduce_conditional(Node *n) {
  Conditional c = n->data.con;
  if (!c.condition || !c.true_ || !c.false_ || !is_number(c.condition))
    return Rewrite::none;
  // NaN is not zero, so it selects the true branch.
  bool yes = c.condition->data.value != 0;
  take_over(n, yes ? c.true_ : c.false_);
  delete_node(c.condition);
  delete_tree(yes ? c.false_ : c.true_);
  return yes ? Rewrite::took_left : Rewrite::took_right;
}

} // namespace

void become_number(Node *n, long double v) {
  n->type = TYPE_NUMBER;
  n->data.value = v;
}

Rewrite keep_operand(Node *n, Node *keep) {
  bool left = n->data.op.left == keep;
  Node *drop = left ? n->data.op.right : n->data.op.left;
  take_over(n, keep);
  delete_tree(drop);
  return left ? Rewrite::took_left : Rewrite::took_right;
}

// Copy the child over its parent instead of relinking: the caller's pointer
// to the parent must stay valid.
void take_over(Node *n, Node *child) {
  move_record(n, child);
  delete_node(child);
}

bool is_simple_product(const Node *n) {
  if (!n || n->type != TYPE_OPERATOR || n->data.op.operator_ != OP_MUL)
    return false;
  const Node *l = n->data.op.left, *r = n->data.op.right;
  return (is_variable(l) && is_number(r)) || (is_number(l) && is_variable(r));
}

Node *product_variable(const Node *n) {
  return is_variable(n->data.op.left) ? n->data.op.left : n->data.op.right;
}

Node *product_number(const Node *n) {
  return is_number(n->data.op.left) ? n->data.op.left : n->data.op.right;
}

Rewrite apply_rules(Node *n, const RuleHooks &hooks) {
  if (n->type == TYPE_CONDITIONAL)
    return reduce_conditional(n);
  if (n->type != TYPE_OPERATOR)
    return Rewrite::none;
  Node *l = n->data.op.left, *r = n->data.op.right;
  const Op *op = op_of(n->data.op.operator_);
  if (!l || !r || !op)
    return Rewrite::none;
  // Two numbers fold to what evaluation would make of them.
  if (is_number(l) && is_number(r))
    return fold(n, op->apply(l->data.value, r->data.value));
  return op->rules ? op->rules(n, l, r, hooks) : Rewrite::none;
}

} // namespace quorvex
