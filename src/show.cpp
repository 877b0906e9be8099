// The simplified formula as text (-s): the tree written in the formula
// grammar, and the normal form that -s prints.
//
// The file runs from the parts to the whole: how tightly a text binds
// (Binding), the text of a number (from numeral.h), of an operator between
// its operands (infix) and of a product by -1 as a minus sign (negation),
// how tightly each place of a parent asks its child to bind (place), then
// the walk that writes a whole tree with only the parentheses the grammar
// needs (show_formula), and last the normal form: the repeated letters
// of each product paired into squares (pair_letters) and the tree
// simplified again from its own text until that text reads back to itself
// (normal_text).
#include "show.h"

#include "grammar.h"
#include "numeral.h"
#include "ops.h"
#include "order.h"
#include "reduce.h"
#include "scratch.h"
#include "walk.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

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
  const char *text;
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
  static const char *const kTexts[] = {"+", "-", "*", "/", "^"};
  return {kTexts[code - OP_ADD], b, b, static_cast<Binding>(b + 1)};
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

// Passes of normal_text at most, a guard: each pass reduces the tree that
// the text of the last one reads back as, and with the pairing below
// random formulas and long products alike settle in two at most.
constexpr int kMostPasses = 16;

// Squares every letter that occurs more than once among the operands of a
// product chain, pair by pair: u^2*u*u*u*u prints as u^2*u^2*u^2.
// Reduction squares only a product node whose two operands are the same
// letter, and a chain as the parser builds it, ((u*u)*u)*u, has one such
// node at its bottom: each pass of reduction over the text would pair one
// factor more, n/2 passes for n factors. Pairing all of them at once
// leaves no letter twice in a chain, so the next pass squares nothing and
// only orders. A changed chain is rebuilt as the parser builds it, its
// operands in slot order with each square in the place of its letter's
// first occurrence of the pair. One walk of the tree and one of each
// chain, O(n) in all.
void pair_letters(Node *root) {
  Scratch<Node *, struct HeadsTag> heads;
  walk<struct PairHeadsTag>(root, [&](Node *n, Event e, Node *parent, int) {
    if (e == ENTER && is_chain_node(n, OP_MUL) &&
        !is_chain_node(parent, OP_MUL))
      heads->push_back(n);
    return NEXT;
  });
  Scratch<Node *, struct PairOperandsTag> operands;
  Scratch<Node *, struct PairNodesTag> nodes;
  // Cleared after each chain by its own letters, not whole, so that a tree
  // of many short products costs no more than its nodes.
  std::size_t count[256] = {};
  for (Node *head : *heads) {
    operands->clear();
    nodes->clear();
    bool repeated = false, complete = true;
    walk_chain(
        head, OP_MUL,
        [&](Node *, Node **slot) {
          operands->push_back(*slot);
          complete = complete && *slot;
          if (*slot && is_variable(*slot))
            repeated |=
                ++count[static_cast<unsigned char>((*slot)->data.name)] > 1;
        },
        [&](Node *n, Shape) { nodes->push_back(n); });
    for (Node *x : *operands)
      if (x && is_variable(x))
        count[static_cast<unsigned char>(x->data.name)] = 0;
    if (!repeated || !complete)
      continue;
    // The first of each pair becomes the square, the second leaves; a
    // letter that stands once finds no second.
    constexpr std::size_t kNone = ~std::size_t{0};
    std::size_t open[256];
    std::fill(std::begin(open), std::end(open), kNone);
    std::size_t kept = 0;
    for (Node *x : *operands) {
      if (is_variable(x)) {
        std::size_t &first = open[static_cast<unsigned char>(x->data.name)];
        if (first != kNone) {
          delete_node(x);
          Node *square = new_coded_operator_node(OP_POW);
          (*operands)[first] =
              set_childs(square, (*operands)[first], new_number_node(2));
          first = kNone;
          continue;
        }
        first = kept;
      }
      (*operands)[kept++] = x;
    }
    // The chain nodes, head last from walk_chain; the head keeps its record
    // and becomes the top of the rebuilt chain.
    std::swap(nodes->front(), nodes->back());
    std::size_t used = kept - 1;
    for (std::size_t i = std::max<std::size_t>(used, 1); i < nodes->size(); ++i)
      delete_node((*nodes)[i]);
    if (used == 0) {
      // Two equal letters alone, u*u: the square takes the head's place.
      move_record(head, (*operands)[0]);
      delete_node((*operands)[0]);
      continue;
    }
    for (std::size_t i = 0; i < used; ++i)
      set_childs((*nodes)[i], i + 1 < used ? (*nodes)[i + 1] : (*operands)[0],
                 (*operands)[used - i]);
  }
}

// Whether `read` is the tree `written`, node for node, each number of it
// the value that the numeral of the other's number reads back as.
bool same_as_written(const Node *written, const Node *read) {
  Scratch<std::pair<const Node *, const Node *>, struct SameTag> pending;
  pending->push_back({written, read});
  while (!pending->empty()) {
    auto [w, r] = pending->back();
    pending->pop_back();
    if (!w || !r) {
      if (w != r)
        return false;
      continue;
    }
    if (w->type != r->type)
      return false;
    switch (kind_of(w)) {
    case Kind::number: {
      long double a = numeral_in_place(w->data.value).value;
      long double b = r->data.value;
      if (std::memcmp(&a, &b, 10) != 0 && !(a != a && b != b))
        return false;
      break;
    }
    case Kind::variable:
      if (w->data.name != r->data.name)
        return false;
      break;
    case Kind::operator_:
      if (w->data.op.operator_ != r->data.op.operator_)
        return false;
      pending->push_back({w->data.op.left, r->data.op.left});
      pending->push_back({w->data.op.right, r->data.op.right});
      break;
    case Kind::conditional:
      pending->push_back({w->data.con.condition, r->data.con.condition});
      pending->push_back({w->data.con.true_, r->data.con.true_});
      pending->push_back({w->data.con.false_, r->data.con.false_});
      break;
    case Kind::invalid:
      return false;
    }
  }
  return true;
}

} // namespace

std::string show_number(long double v) { return numeral(v).text; }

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

std::string normal_text(const Node *reduced, bool *settled) {
  std::string text = show_formula(reduced);
  if (settled)
    *settled = true;
  // A lone number's text reads back as its numeral's value, whose numeral
  // is the same text: nothing is left to settle.
  if (is_number(reduced))
    return text;
  TreePtr last;
  for (int pass = 0; pass < kMostPasses; ++pass) {
    TreePtr again(parse(text));
    if (!again)
      break; // the text is in the grammar; parse has said what went wrong
    reduce(again.get());
    pair_letters(again.get());
    // The same tree, with the values of the numerals where the last one
    // had numbers, has the same text, and comparing costs less than
    // writing it.
    if (same_as_written(pass == 0 ? reduced : last.get(), again.get()))
      return text;
    std::string next = show_formula(again.get());
    if (next == text)
      return text;
    text = std::move(next);
    last = std::move(again);
  }
  if (settled)
    *settled = false;
  return text;
}

} // namespace quorvex
