// The rewrite rules of reduction, one function per operator, applied at one
// node whose operands are already reduced.
#include "rules.h"

#include "eval.h"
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

Rewrite reduce_sum(Node *n, Node *l, Node *r, const RuleHooks &hooks) {
  if (is_number(l) && is_number(r))
    return fold(n, l->data.value + r->data.value);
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
  if (is_number(l) && is_number(r))
    return fold(n, l->data.value - r->data.value);
  if (cmp_nodes(l, r))
    return fold(n, 0);
  if (is_zero(r))
    return keep_operand(n, l);
  if (hooks.same(hooks.context, l, r))
    return fold(n, 0);
  return Rewrite::none;
}

Rewrite reduce_product(Node *n, Node *l, Node *r) {
  if (is_number(l) && is_number(r))
    return fold(n, l->data.value * r->data.value);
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
  if (is_number(l) && is_number(r))
    return fold(n, l->data.value / r->data.value);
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
Rewrite reduce_power(Node *n, Node *l, Node *r) {
  if (is_number(l) && is_number(r))
    return fold(n, double_pow(l->data.value, r->data.value));
  if (is_zero(r))
    return fold(n, 1);
  if (is_one(r))
    return keep_operand(n, l);
  if (is_one(l))
    return fold(n, 1);
  return Rewrite::none;
}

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
  *n = *child;
  child->formula = nullptr;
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
  if (!l || !r)
    return Rewrite::none;
  switch (n->data.op.operator_) {
  case OP_ADD:
    return reduce_sum(n, l, r, hooks);
  case OP_SUB:
    return reduce_difference(n, l, r, hooks);
  case OP_MUL:
    return reduce_product(n, l, r);
  case OP_DIV:
    return reduce_quotient(n, l, r, hooks);
  case OP_POW:
    return reduce_power(n, l, r);
  case OP_EXP10:
    if (is_number(l) && is_number(r))
      return fold(n, scale10(l->data.value, r->data.value));
    return Rewrite::none;
  default:
    return Rewrite::none;
  }
}

} // namespace quorvex
