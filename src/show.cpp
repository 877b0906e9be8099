// The simplified formula as text (-s): the tree written in the formula
// grammar, and the normal form that -s prints.
//
// The file runs from the parts to the whole: how tightly a text binds
// (Binding), the text of a number (from numeral.h), of an operator between
// its operands (infix) and of a product by -1 as a minus sign (negation),
// how tightly each place of a parent asks its child to bind (place), then
// the walk that writes a whole tree with only the parentheses the grammar
// needs (show_formula), and last the text of the normal form (normal.h)
// that -s prints (normal_text).
#include "show.h"

#include "normal.h"
#include "numeral.h"
#include "ops.h"
#include "walk.h"

#include <string>
#include <string_view>

namespace quorvex {

namespace {

// How tightly a text binds, from the conditional to a single number or
// letter; a text that binds less tightly than its place asks for must be
// put in parentheses there.
enum Binding { COND, SUM, PRODUCT, POWER, UNARY, ATOM };

// How tightly a number's text binds.
Binding binding_of(const Numeral &n) {
  return n.compound ? PRODUCT : n.text[0] == '-' ? UNARY : ATOM;
}

// The text of an operator between its operands, how tightly the whole
// binds and how tightly its operands must. Every level of the grammar
// groups to the left, so a right operand binds one level tighter, even for
// an associative operator: a+(b+c) is another tree, and in floating point
// another value, than a+b+c.
struct Infix {
  std::string_view text;
  Binding binds, left, right;
};

Infix infix(std::int32_t code) {
  const Op *o = op_of(code);
  Binding b = PRODUCT;
  switch (o ? o->level : LEVEL_NONE) {
  case LEVEL_SUM:
    b = SUM;
    break;
  case LEVEL_PRODUCT:
    b = PRODUCT;
    break;
  case LEVEL_POWER:
    b = POWER;
    break;
  case LEVEL_NONE:
    // An exponent E that is still a node scales by a power of ten computed
    // in double, which is what 10^r computes too.
    return {"*10^", PRODUCT, PRODUCT, UNARY};
  }
  // A view of the table's own character, which lives as long as the program.
  return {std::string_view(&o->character, 1), b, b,
          static_cast<Binding>(b + 1)};
}

// A product whose left operand is the number -1 is what the parser builds
// from a minus sign in front of a factor (K -> '-' K), so it is written
// as one: -x, x--y, -(x+y), 2^-x.
bool is_negation(const Node *n) {
  return kind_of(n) == Kind::operator_ && n->data.op.operator_ == OP_MUL &&
         n->data.op.left && is_number(n->data.op.left) &&
         n->data.op.left->data.value == -1 && n->data.op.right;
}

// How tightly a text must bind at the place `index` of `parent`. The
// conditional groups to the left, as every operator does: its condition may
// be a conditional itself, its branches are sums. What follows a minus sign
// is a factor.
Binding place(const Node *parent, int index) {
  if (!parent)
    return COND;
  if (kind_of(parent) == Kind::conditional)
    return index == 0 ? COND : SUM;
  if (is_negation(parent))
    return UNARY;
  Infix f = infix(parent->data.op.operator_);
  return index == 0 ? f.left : f.right;
}

// Writes `text`, which binds as `binds`, bracketed if its place asks for
// more.
void write_at(std::string &out, const std::string &text, Binding binds,
              const Node *parent, int index) {
  bool bracket = binds < place(parent, index);
  if (bracket)
    out += '(';
  out += text;
  if (bracket)
    out += ')';
}

} // namespace

std::string show_number(long double v) { return numeral_in_place(v).text; }

std::string show_formula(const Node *root) {
  std::string out;
  walk<struct ShowTag>(
      root, [&out](const Node *n, Event e, const Node *parent, int index) {
        switch (kind_of(n)) {
        case Kind::number:
          if (e == ENTER) {
            const Numeral &s = numeral_in_place(n->data.value);
            write_at(out, s.text, binding_of(s), parent, index);
          }
          break;
        case Kind::variable:
          if (e == ENTER)
            out += n->data.name;
          break;
        case Kind::operator_: {
          if (is_negation(n)) {
            // A minus sign binds tightest of all: no place brackets it.
            if (e == ENTER) {
              out += '-';
              return 1; // the factor only, not the -1
            }
            break;
          }
          Infix f = infix(n->data.op.operator_);
          if (e == BETWEEN)
            out += f.text;
          else if (f.binds < place(parent, index))
            out += e == ENTER ? '(' : ')';
          break;
        }
        case Kind::conditional:
          if (e == BETWEEN)
            out += index == 0 ? '?' : ':';
          else if (COND < place(parent, index))
            out += e == ENTER ? '(' : ')';
          break;
        case Kind::invalid:
          break;
        }
        return NEXT;
      });
  return out;
}

std::string normal_text(const Node *reduced) {
  TreePtr tree(copy_tree(reduced));
  return normal_text_of(tree.get());
}

std::string normal_text_of(Node *reduced) {
  normal_form(reduced);
  return show_formula(reduced);
}

} // namespace quorvex
