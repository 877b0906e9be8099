// Formula text, the canonical string of a sub-tree, and the tree equality
// that compares through it.
#include "text.h"

#include "walk.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quorvex {

namespace {

// The formula text of a tree, taken apart into its tokens. A stream of
// tokens serves both the text builder and the comparison of two trees,
// which can then stop at the first difference.
enum TokenKind : char { TK_END, TK_PUNCT, TK_OP, TK_NUM, TK_VAR, TK_BAD };

struct Token {
  TokenKind kind;
  char c;
  long double value;
};

// How operator operands are bracketed: as the formula text has it, or as
// equality needs it, where a right operand of - / ^ E that has its parent's
// code is bracketed too, so that a-(b-c) and (a-b)-c stay apart.
enum class Brackets : bool { text, exact };

template <typename Tag> class Tokens {
public:
  Tokens(const Node *root, Brackets brackets)
      : walker_(root), exact_(brackets == Brackets::exact) {}

  Token next() {
    while (at_ == queued_) {
      at_ = queued_ = 0;
      Visit<const Node> v;
      if (!walker_.next(v))
        return Token{TK_END, 0, 0};
      if (Token t = from(v); t.kind != TK_END)
        return t;
    }
    return Token{TK_PUNCT, queue_[at_++], 0};
  }

private:
  // The token of one event, or TK_END with punctuation queued instead.
  Token from(const Visit<const Node> &v) {
    const Node *n = v.node;
    switch (kind_of(n)) {
    case Kind::number:
      return v.event == ENTER ? Token{TK_NUM, 0, n->data.value} : none();
    case Kind::variable:
      return v.event == ENTER ? Token{TK_VAR, n->data.name, 0} : none();
    case Kind::invalid:
      return v.event == ENTER ? Token{TK_BAD, 0, 0} : none();
    case Kind::conditional:
      if (v.event == ENTER)
        return punct("(");
      if (v.event == LEAVE)
        return punct(")");
      return punct(v.index == 0 ? ")?(" : "):(");
    case Kind::operator_:
      if (v.event == BETWEEN)
        return Token{TK_OP, otoa(n->data.op.operator_), 0};
      if (!wrapped(n, v.parent, v.index))
        return none();
      return punct(v.event == ENTER ? "(" : ")");
    }
    return none();
  }

  // An operator operand is bracketed when its code differs from its
  // parent's, and in exact mode also as the right operand of a parent
  // whose operands keep their order.
  bool wrapped(const Node *n, const Node *parent, int index) const {
    if (!parent || parent->type != TYPE_OPERATOR)
      return false;
    std::int32_t op = parent->data.op.operator_;
    if (n->data.op.operator_ != op)
      return true;
    bool keeps_order =
        op == OP_SUB || op == OP_DIV || op == OP_POW || op == OP_EXP10;
    return exact_ && index == 1 && keeps_order;
  }

  static Token none() { return Token{TK_END, 0, 0}; }
  Token punct(const char *text) {
    for (; *text; ++text)
      queue_[queued_++] = *text;
    return none();
  }

  Walker<Tag, const Node> walker_;
  bool exact_;
  char queue_[4];
  int at_ = 0, queued_ = 0;
};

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

std::optional<std::string> get_formula(const Node *root) {
  if (!root)
    return std::nullopt;
  std::string text;
  Tokens<struct TextTag> walker(root, Brackets::text);
  for (Token t = walker.next(); t.kind != TK_END; t = walker.next()) {
    if (t.kind == TK_NUM)
      append_number(text, t.value);
    else if (t.kind == TK_BAD)
      std::fwrite("ERROR\n", 1, 6, stderr);
    else
      text += t.c;
  }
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
    std::free(n->formula);
    n->formula = copy;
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

int cmp_trees(const Node *a, const Node *b) {
  Tokens<struct LeftTag> wa(a, Brackets::exact);
  Tokens<struct RightTag> wb(b, Brackets::exact);
  for (;;) {
    Token ta = wa.next(), tb = wb.next();
    while (ta.kind == TK_BAD)
      ta = wa.next();
    while (tb.kind == TK_BAD)
      tb = wb.next();
    if (ta.kind != tb.kind)
      return 0;
    switch (ta.kind) {
    case TK_END:
      return 1;
    case TK_NUM:
      // Identical numbers only: a NaN matches nothing, -0 differs from 0.
      if (std::isnan(ta.value) || std::isnan(tb.value) ||
          ta.value != tb.value ||
          std::signbit(ta.value) != std::signbit(tb.value))
        return 0;
      break;
    default:
      if (ta.c != tb.c)
        return 0;
    }
  }
}

} // namespace quorvex
