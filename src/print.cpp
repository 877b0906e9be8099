// The diagnostic printers: one token, a line per node, or the formula with a
// given number of decimals.
#include "print.h"

#include "ops.h"

#include <cstdio>

namespace quorvex {

void print_node(const Node *root) {
  if (!root) {
    std::printf("NULL");
    return;
  }
  switch (root->type) {
  case TYPE_CONDITIONAL:
    std::printf("?");
    break;
  case TYPE_OPERATOR:
    if (op_of(root->data.op.operator_))
      std::putchar(otoa(root->data.op.operator_));
    break;
  case TYPE_NUMBER:
    std::printf("%.2Lf", root->data.value);
    break;
  case TYPE_VARIABLE:
    std::putchar(root->data.name);
    break;
  }
}

void print_tree(const Node *root) {
  if (!root)
    return;
  switch (root->type) {
  case TYPE_OPERATOR: {
    print_tree(root->data.op.left);
    print_tree(root->data.op.right);
    std::int32_t op = root->data.op.operator_;
    if (!op_of(op))
      return;
    std::printf("%c (left: ", otoa(op));
    print_node(root->data.op.left);
    std::printf(" right: ");
    print_node(root->data.op.right);
    std::puts(")");
    break;
  }
  case TYPE_CONDITIONAL:
    std::printf("? (condition: ");
    print_node(root->data.con.condition);
    std::printf(" true: ");
    print_node(root->data.con.true_);
    std::printf(" false: ");
    print_node(root->data.con.false_);
    std::puts(")");
    break;
  case TYPE_NUMBER:
    std::printf("%Lf\n", root->data.value);
    break;
  case TYPE_VARIABLE:
    std::printf("%c\n", root->data.name);
    break;
  default:
    std::fwrite("ERROR\n", 1, 6, stderr);
  }
}

namespace {

void write_formula(const Node *root, std::int32_t precision) {
  if (!root)
    return;
  auto piece = [precision](const Node *k, std::int32_t op) {
    bool wrap = k && k->type == TYPE_OPERATOR && k->data.op.operator_ != op;
    if (wrap)
      std::putchar('(');
    write_formula(k, precision);
    if (wrap)
      std::putchar(')');
  };
  switch (root->type) {
  case TYPE_CONDITIONAL:
    std::putchar('(');
    write_formula(root->data.con.condition, precision);
    std::printf(")?(");
    write_formula(root->data.con.true_, precision);
    std::printf("):(");
    write_formula(root->data.con.false_, precision);
    std::putchar(')');
    break;
  case TYPE_OPERATOR:
    piece(root->data.op.left, root->data.op.operator_);
    std::putchar(otoa(root->data.op.operator_));
    piece(root->data.op.right, root->data.op.operator_);
    break;
  case TYPE_NUMBER:
    std::printf("%.*Lf", static_cast<int>(precision), root->data.value);
    break;
  case TYPE_VARIABLE:
    std::putchar(root->data.name);
    break;
  default:
    std::fwrite("ERROR\n", 1, 6, stderr);
  }
}

} // namespace

void print_formula(const Node *root, std::int32_t precision) {
  if (!root)
    return;
  write_formula(root, precision);
  std::putchar('\n');
}

} // namespace quorvex
