// The diagnostic printers: one token, a line per node, or the formula with a
// given number of decimals.
#include "print.h"

#include "failure.h"
#include "ops.h"
#include "text.h"
#include "walk.h"

#include <cstdio>

namespace quorvex {

// Prints one token without a line break and never descends, so an operator or a conditional stands
// for its whole subtree. A null root prints NULL, which lets print_tree pass a child pointer
// without testing it first.
void print_node(const Node *root) {
  if (!root) {
    std::printf("NULL");
    return;
  }
  switch (kind_of(root)) {
  case Kind::conditional:
    std::printf("?");
    break;
  case Kind::operator_:
    // A code that op_of does not know prints nothing, so its place in the parent's line stays
    // blank.
    if (op_of(root->data.op.operator_))
      std::putchar(otoa(root->data.op.operator_));
    break;
  case Kind::number:
    std::printf("%.2Lf", root->data.value);
    break;
  case Kind::variable:
    std::putchar(root->data.name);
    break;
  case Kind::invalid:
    break;
  }
}

// For a+b*2 the lines are a, b, 2.000000, then "* (left: b right: 2.00)" and "+ (left: a right:
// *)": a number has six decimals on its own line but two inside its parent's.
void print_tree(const Node *root) {
  // Post-order: an operator's operands are printed before its own line; a
  // conditional prints only its own.
  walk<struct PrintTreeTag>(
      root, [](const Node *n, Event e, const Node *, int) {
        bool conditional = kind_of(n) == Kind::conditional;
        // SKIP keeps the walk out of the three branches; the conditional's own line still depends
        // on the LEAVE event that follows.
        if (e == ENTER)
          return conditional ? SKIP : NEXT;
        if (e != LEAVE)
          return NEXT;
        switch (kind_of(n)) {
        case Kind::operator_:
          if (!op_of(n->data.op.operator_))
            break;
          std::printf("%c (left: ", otoa(n->data.op.operator_));
          print_node(n->data.op.left);
          std::printf(" right: ");
          print_node(n->data.op.right);
          std::puts(")");
          break;
        case Kind::conditional:
          std::printf("? (condition: ");
          print_node(n->data.con.condition);
          std::printf(" true: ");
          print_node(n->data.con.true_);
          std::printf(" false: ");
          print_node(n->data.con.false_);
          std::puts(")");
          break;
        case Kind::number:
          std::printf("%Lf\n", n->data.value);
          break;
        case Kind::variable:
          std::printf("%c\n", n->data.name);
          break;
        case Kind::invalid:
          report_invalid_node();
          break;
        }
        return NEXT;
      });
}

// Writes the formula on one line of stdout; a null root prints nothing, not even the line break. A
// negative precision counts as none given, so printf falls back to six decimals.
void print_formula(const Node *root, std::int32_t precision) {
  if (!root)
    return;
  // The formula text's own brackets, with numbers at the given precision.
  walk<struct PrintFormulaTag>(
      root, [precision](const Node *n, Event e, const Node *parent, int index) {
        switch (kind_of(n)) {
        // The three parts each get brackets, whatever they hold: x?1:2 at precision 0 comes out as
        // (x)?(1):(2). Index 0 is the gap after the condition.
        case Kind::conditional:
          std::fputs(e == ENTER   ? "("
                     : e == LEAVE ? ")"
                     : index == 0 ? ")?("
                                  : "):(",
                     stdout);
          break;
        case Kind::operator_:
          // The sign goes between the operands. ENTER and LEAVE put the same question to
          // text_brackets, so an opening bracket gets its closing one.
          if (e == BETWEEN)
            std::putchar(otoa(n->data.op.operator_));
          else if (text_brackets(n, parent))
            std::putchar(e == ENTER ? '(' : ')');
          break;
        case Kind::number:
          // A leaf is entered and left too, so printing on ENTER alone keeps it from appearing
          // twice.
          if (e == ENTER)
            std::printf("%.*Lf", static_cast<int>(precision), n->data.value);
          break;
        case Kind::variable:
          if (e == ENTER)
            std::putchar(n->data.name);
          break;
        case Kind::invalid:
          if (e == ENTER)
            report_invalid_node();
          break;
        }
        return NEXT;
      });
  std::putchar('\n');
}

} // namespace quorvex
