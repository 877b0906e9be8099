// Formula text, the canonical string of a sub-tree, and the tree equality
// that compares through it.
#include "text.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quorvex {

namespace {

// The formula text of a tree, taken apart into its tokens. Walking tokens
// with an explicit stack serves both the text builder and the comparison of
// two trees, which can then stop at the first difference.
enum TokenKind : char { TK_END, TK_PUNCT, TK_OP, TK_NUM, TK_VAR, TK_BAD };

struct Token {
  TokenKind kind;
  char c;
  long double value;
};

class TokenWalker {
public:
  // With `exact`, a right operand of - / ^ E that has its parent's code is
  // bracketed, so that a-(b-c) and (a-b)-c stay apart.
  TokenWalker(const Node *root, bool exact) : exact_(exact) {
    if (root)
      stack_.push_back(Item{root, TK_END, 0, false});
  }

  Token next() {
    while (!stack_.empty()) {
      Item it = stack_.back();
      stack_.pop_back();
      if (!it.node)
        return Token{it.kind, it.c, 0};
      const Node *n = it.node;
      if (it.wrap) {
        stack_.push_back(Item{nullptr, TK_PUNCT, ')', false});
        stack_.push_back(Item{n, TK_END, 0, false});
        return Token{TK_PUNCT, '(', 0};
      }
      switch (n->type) {
      case TYPE_NUMBER:
        return Token{TK_NUM, 0, n->data.value};
      case TYPE_VARIABLE:
        return Token{TK_VAR, n->data.name, 0};
      case TYPE_CONDITIONAL:
        punct(')');
        child(n->data.con.false_, false);
        punct('(');
        punct(':');
        punct(')');
        child(n->data.con.true_, false);
        punct('(');
        punct('?');
        punct(')');
        child(n->data.con.condition, false);
        return Token{TK_PUNCT, '(', 0};
      case TYPE_OPERATOR: {
        std::int32_t op = n->data.op.operator_;
        const Node *l = n->data.op.left, *r = n->data.op.right;
        bool keeps_order =
            op == OP_SUB || op == OP_DIV || op == OP_POW || op == OP_EXP10;
        child(r, is_operator(r) &&
                     (r->data.op.operator_ != op || (exact_ && keeps_order)));
        stack_.push_back(Item{nullptr, TK_OP, otoa(op), false});
        child(l, is_operator(l) && l->data.op.operator_ != op);
        break;
      }
      default:
        return Token{TK_BAD, 0, 0};
      }
    }
    return Token{TK_END, 0, 0};
  }

private:
  struct Item {
    const Node *node; // null for a fixed token
    TokenKind kind;
    char c;
    bool wrap;
  };

  static bool is_operator(const Node *n) {
    return n && n->type == TYPE_OPERATOR;
  }
  void punct(char c) { stack_.push_back(Item{nullptr, TK_PUNCT, c, false}); }
  void child(const Node *n, bool wrap) {
    if (n)
      stack_.push_back(Item{n, TK_END, 0, wrap});
  }

  bool exact_;
  std::vector<Item> stack_;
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
  TokenWalker walker(root, false);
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
  std::vector<std::pair<Node *, bool>> todo;
  if (root)
    todo.push_back({root, false});
  while (!todo.empty()) {
    auto [n, children_done] = todo.back();
    todo.pop_back();
    if (n->type != TYPE_OPERATOR && n->type != TYPE_CONDITIONAL)
      continue;
    if (children_done) {
      std::string text = *get_formula(n);
      char *copy = strdup(text.c_str());
      if (!copy)
        die("strdup");
      std::free(n->formula);
      n->formula = copy;
      continue;
    }
    todo.push_back({n, true});
    Node *kids[3];
    for (int i = children_of(n, kids); i-- > 0;)
      if (kids[i])
        todo.push_back({kids[i], false});
  }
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
  TokenWalker wa(a, true), wb(b, true);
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
