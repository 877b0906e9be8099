// Formula text, the canonical string of a sub-tree, and the tree equality
// that compares through it.
#include "text.h"

#include "failure.h"
#include "ops.h"
#include "scratch.h"
#include "walk.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace quorvex {

namespace {

// The formula text of a tree, taken apart into its tokens, serves both the
// text builder and the comparison of two trees.
enum TokenKind : char { TK_PUNCT, TK_OP, TK_NUM, TK_VAR, TK_BAD };

struct Token {
  TokenKind kind;
  char c;
  long double value;
};

// How operator operands are bracketed: as the formula text has it, or as
// equality needs it, where a right operand that has its parent's code is
// bracketed too when that operator is not associative, so that a-(b-c) and
// (a-b)-c stay apart.
enum class Brackets : bool { text, exact };

// For equality, an operator operand is bracketed also as the right operand
// of a parent of its own code whose operands keep their order.
bool wrapped(const Node *n, const Node *parent, int index, Brackets brackets) {
  if (text_brackets(n, parent))
    return true;
  if (brackets != Brackets::exact || index != 1 || !parent ||
      parent->type != TYPE_OPERATOR)
    return false;
  const Op *o = op_of(parent->data.op.operator_);
  return o && !o->associative;
}

// Calls `emit` with each token of the tree's text in turn, until it returns
// false; returns false if it did.
template <typename Tag, typename Emit>
bool each_token(const Node *root, Brackets brackets, Emit emit) {
  auto punct = [&emit](const char *text) {
    for (; *text; ++text)
      if (!emit(Token{TK_PUNCT, *text, 0}))
        return STOP;
    return NEXT;
  };
  return walk<Tag>(root, [&](const Node *n, Event e, const Node *parent,
                             int index) {
    switch (kind_of(n)) {
    case Kind::number:
      return e != ENTER || emit(Token{TK_NUM, 0, n->data.value}) ? NEXT : STOP;
    case Kind::variable:
      return e != ENTER || emit(Token{TK_VAR, n->data.name, 0}) ? NEXT : STOP;
    case Kind::invalid:
      return e != ENTER || emit(Token{TK_BAD, 0, 0}) ? NEXT : STOP;
    case Kind::conditional:
      if (e == ENTER)
        return punct("(");
      if (e == LEAVE)
        return punct(")");
      return punct(index == 0 ? ")?(" : "):(");
    case Kind::operator_:
      if (e == BETWEEN)
        return emit(Token{TK_OP, otoa(n->data.op.operator_), 0}) ? NEXT : STOP;
      if (!wrapped(n, parent, index, brackets))
        return NEXT;
      return punct(e == ENTER ? "(" : ")");
    }
    return NEXT;
  });
}

// Every number is written with 65 decimals; both infinities read "inf".
void append_number(std::string &out, long double d) {
  if (d > LDBL_MAX || d < -LDBL_MAX) {
    out += "inf";
    return;
  }
  char small[128];
  int len = std::snprintf(small, sizeof small, "%.65Lf", d);
  if (len < static_cast<int>(sizeof small)) {
    out.append(small, static_cast<std::size_t>(len));
    return;
  }
  // Large magnitudes have up to about 4933 integer digits.
  std::string big(static_cast<std::size_t>(len) + 1, '\0');
  std::snprintf(&big[0], big.size(), "%.65Lf", d);
  big.pop_back();
  out += big;
}

} // namespace

bool text_brackets(const Node *n, const Node *parent) {
  return parent && parent->type == TYPE_OPERATOR && n->type == TYPE_OPERATOR &&
         n->data.op.operator_ != parent->data.op.operator_;
}

std::optional<std::string> get_formula(const Node *root) {
  if (!root)
    return std::nullopt;
  std::string text;
  each_token<struct TextTag>(root, Brackets::text, [&text](const Token &t) {
    if (t.kind == TK_NUM)
      append_number(text, t.value);
    else if (t.kind == TK_BAD)
      report_invalid_node();
    else
      text += t.c;
    return true;
  });
  return text;
}

void update(Node *root) {
  // Post-order, so every text below is rebuilt before the one above; each is
  // built afresh and ignores the caches below it.
  walk<struct UpdateTag>(root, [](Node *n, Event e, Node *, int) {
    if (e != LEAVE || arity_of(n) == 0)
      return NEXT;
    std::string text = *get_formula(n);
    char *copy = strdup(text.c_str());
    if (!copy)
      die("strdup");
    set_formula(n, copy);
    return NEXT;
  });
}

int cmp_nodes(const Node *a, const Node *b) {
  if (a->type != b->type)
    return 0;
  if (a->type == TYPE_NUMBER)
    return a->data.value == b->data.value ? 1 : 0;
  if (a->type == TYPE_VARIABLE)
    return a->data.name == b->data.name ? 1 : 0;
  return 0;
}

namespace {

enum class Alike { same, different, unsure };

// Whether two numbers give identical tokens: a NaN matches nothing, -0
// differs from 0.
bool identical_numbers(long double a, long double b) {
  return !std::isnan(a) && !std::isnan(b) && a == b &&
         std::signbit(a) == std::signbit(b);
}

// Walks the two trees side by side, in the order their tokens come, up to
// the first pair of nodes that differ. Trees of the same shape with
// identical nodes give the same tokens; two differing numbers or letters
// met first give different tokens at the same place, since everything
// before them was alike. Anything else (an empty place, an invalid node, a
// NaN, operators of other codes, a node against one of another kind) may
// still read alike, as (a+b)+c and a+(b+c) do, and is left to the tokens.
Alike compare_shapes(const Node *a, const Node *b) {
  Scratch<std::pair<const Node *, const Node *>, struct ShapeTag> pending;
  for (;;) {
    if (!a || !b || kind_of(a) == Kind::invalid || kind_of(b) == Kind::invalid)
      return Alike::unsure;
    bool a_leaf = a->type == TYPE_NUMBER || a->type == TYPE_VARIABLE;
    bool b_leaf = b->type == TYPE_NUMBER || b->type == TYPE_VARIABLE;
    if (a_leaf && b_leaf) {
      if (a->type == TYPE_NUMBER && b->type == TYPE_NUMBER) {
        if (std::isnan(a->data.value) || std::isnan(b->data.value))
          return Alike::unsure;
        if (!identical_numbers(a->data.value, b->data.value))
          return Alike::different;
      } else if (a->type != b->type || a->data.name != b->data.name) {
        return Alike::different;
      }
    } else if (a->type != b->type ||
               (a->type == TYPE_OPERATOR &&
                a->data.op.operator_ != b->data.op.operator_)) {
      return Alike::unsure;
    } else {
      for (int i = arity_of(a); i-- > 1;)
        pending->emplace_back(*child_slot(const_cast<Node *>(a), i),
                              *child_slot(const_cast<Node *>(b), i));
      a = *child_slot(const_cast<Node *>(a), 0);
      b = *child_slot(const_cast<Node *>(b), 0);
      continue;
    }
    if (pending->empty())
      return Alike::same;
    a = pending->back().first;
    b = pending->back().second;
    pending->pop_back();
  }
}

} // namespace

int cmp_trees(const Node *a, const Node *b) {
  // Most operands that reduction compares are alike or differ in a number
  // or a letter: one walk over both settles them, without their tokens.
  Alike shapes = compare_shapes(a, b);
  if (shapes != Alike::unsure)
    return shapes == Alike::same ? 1 : 0;
  return cmp_tokens(a, b);
}

int cmp_tokens(const Node *a, const Node *b) {
  // The tokens of `a` are kept, and those of `b` compared with them as they
  // come, up to the first difference. Reduction compares only operands of
  // equal size, so keeping one side costs no more than comparing both
  // whole would.
  Scratch<Token, struct KeptTokensTag> kept;
  each_token<struct LeftTag>(a, Brackets::exact, [&kept](const Token &t) {
    if (t.kind != TK_BAD)
      kept->push_back(t);
    return true;
  });
  std::size_t at = 0;
  bool same =
      each_token<struct RightTag>(b, Brackets::exact, [&](const Token &t) {
        if (t.kind == TK_BAD)
          return true;
        if (at == kept->size())
          return false;
        const Token &k = (*kept)[at++];
        if (k.kind != t.kind)
          return false;
        if (k.kind != TK_NUM)
          return k.c == t.c;
        return identical_numbers(k.value, t.value);
      });
  return same && at == kept->size() ? 1 : 0;
}

} // namespace quorvex
