// The parser: the letter rules, the diagnostics, and the one loop that
// parses the rules which nest (T, S, P, O, K; grammar.h lists them) by
// operator precedence on an explicit stack, which parse_loop.h holds with
// the loop's table. The number rules are in number_rule.h.
#include "grammar.h"

#include "grammar_rules.h"
#include "ops.h"
#include "parse_loop.h"
#include "tokenizer.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace quorvex {

namespace grammar {

Node *binary(char op, Node *left, Node *right) {
  return set_childs(new_coded_operator_node(atoo(op)), left, right);
}

} // namespace grammar

} // namespace quorvex

// The number rules come after binary, where they stood when they were part
// of this file: the other order moves the code of the parser's loops, and
// measured 1.3 % slower on a file of formulas, for the same instructions
// (whole-process figures, paired interleaved runs, medians).
#include "number_rule.h"

namespace quorvex {

namespace grammar {

namespace {

// B -> letter
template <typename Cursor> Node *B(Cursor &c) {
  if (!is_letter(c.peek()))
    return nullptr;
  Node *var = new_variable_node(c.peek());
  c.next();
  return var;
}

// Num -> N [ 'E' [ '-' ] Z ]
template <typename Cursor> Node *Num(Cursor &c) {
  TreePtr mantissa(N(c));
  if (!mantissa)
    return nullptr;
  if (c.peek() != 'E')
    return mantissa.release();
  c.next();
  bool negative = c.peek() == '-';
  if (negative)
    c.next();
  Node *exponent = Z(c);
  if (!exponent)
    return nullptr;
  if (negative)
    exponent = binary('*', new_number_node(-1.0), exponent);
  return binary('E', mantissa.release(), exponent);
}

// Var -> B [ Z ]
template <typename Cursor> Node *Var(Cursor &c) {
  Node *var = B(c);
  if (!var)
    return nullptr;
  if (!is_digit(c.peek()))
    return var;
  return binary('^', var, Z(c));
}

// Var on a copy of the cursor, for the same reason: Var stays out of line,
// and the parser's cursor is not passed to it by its address.
inline Node *Var(Bare<false> &c) {
  Bare<false> copy = c;
  Node *var = Var<Bare<false>>(copy);
  c = copy;
  return var;
}

// The position that the tokenizer gives the character at `at`: the first
// character counts, and so does every character after it that is not a
// skipped space.
long position_of(const char *text, const char *at) {
  long position = 1;
  for (const char *p = text + 1; p <= at; ++p)
    if (*p != ' ')
      ++position;
  return position;
}

// What parse prints where the whole text did not parse, with the position
// and the character where parsing stopped; `stopped` is false when a rule
// failed there, true when the text goes on after a whole formula.
void print_diagnostic(long position, char c, bool stopped) {
  if (stopped)
    std::printf("expecting end at position %ld near '%c'\n", position, c);
  else if (c == '\0')
    std::puts("unexpected end of string");
  else
    std::printf("syntax error at position %ld near '%c'\n", position, c);
}

} // namespace

Node *Num(Tokenizer *t) {
  Counting c{t};
  return Num(c);
}

Node *Var(Tokenizer *t) {
  Counting c{t};
  return Var(c);
}

Node *finish(Tokenizer *t, Node *tree) {
  TreePtr root(tree);
  char c = peek(t);
  if (root && c == '\0')
    return root.release();
  print_diagnostic(t->position, c, root != nullptr);
  return nullptr;
}

bool reject_nul(std::string_view text) {
  const void *nul = std::memchr(text.data(), '\0', text.size());
  if (!nul)
    return false;
  std::printf("unexpected NUL byte at position %ld\n",
              position_of(text.data(), static_cast<const char *>(nul)));
  return true;
}

} // namespace grammar

namespace {

using namespace grammar;
using namespace parse_loop;

// The product's parser, one pass over `text`, which ends with its NUL.
//
// The loop alternates between two places. At OPERAND it reads a factor:
// minus signs, then a number or a letter (K -> Num | Var), or an opening
// parenthesis, which is pushed. At AFTER, an operand `x` is complete and
// the next character decides what it belongs to:
//
// - a binary operator of the table: every operator on the stack that binds
//   more tightly takes its right operand, and so do those of its own level
//   when its row groups to the left (8-3-2 is (8-3)-2 and 2^3^2 is
//   (2^3)^2), then the new operator is pushed with `x` as its left operand;
// - a letter, when the product being read has no explicit operator yet
//   (P -> O { Var } ...): the letters are implicit factors of `x`, and an
//   operator that binds tighter than a product may no longer follow;
// - anything else ends every operator up to the innermost group, which
//   then takes or refuses the character: ')' closes '(', ':' follows
//   '?' S, '?' continues a T (not in a true branch, which is an S), and
//   the text's end closes the whole.
//
// A character that nothing takes is where the text fails, and the loop
// reports it there and then: no rule would have read further, because each
// rule of grammar.h reads one character ahead, as the loop does. The stack
// holds two bytes for each pending operator, minus sign or group, and the
// nodes they hold, so parentheses nested ten million deep cost some twenty
// megabytes. `letters` is set when the tree holds a variable.
//
// `end` is where the text ends, at a NUL, or null when the first NUL ends
// it. A NUL before `end` is reported, and the text rejected, whatever else
// is wrong with it: the loop stops at the first NUL as at the end, so a
// text that parses up to there is rejected when it stops short of `end`,
// and one that fails is searched for a NUL before its diagnostic.
template <bool kSpaces>
Node *parse_text(const char *text, const char *end, bool &letters) {
  // Two bytes an entry rather than one: a byte may alias any object, so
  // every store into a record made the loop read the stack back.
  Stack<std::uint16_t, struct PendingTag> pending;
  // The parts of the conditionals being read.
  Stack<Node *, struct PendingNodesTag> held;
  // The pending operators' records, the latest first, linked through
  // their right operand, which each takes only when it is popped: a push
  // or a pop is then a store or a load in the record, with no stack of
  // its own to keep.
  Node *operators = nullptr;
  // The operand being read, a plain pointer: it changes hands at every
  // step, and a smart pointer would test the one it held each time.
  Node *x = nullptr;
  // What was built is released on every way out, the failures included;
  // the tree that is returned is taken out of `x` first.
  struct Release {
    Stack<Node *, struct PendingNodesTag> &nodes;
    Node *&pending_operators;
    Node *&operand;
    ~Release() {
      delete_tree(operand);
      for (Node *op = pending_operators; op;) {
        Node *next = op->data.op.right;
        op->data.op.right = nullptr;
        delete_tree(op);
        op = next;
      }
      for (Node *n : nodes)
        delete_tree(n);
    }
  } release{held, operators, x};
  Bare<kSpaces> c{text};
  bool stopped = false; // a whole formula ended before the text did
  pending.push_back(BOTTOM);
  auto pop_node = [&held] {
    Node *n = held.back();
    held.pop_back();
    return n;
  };
  // binary('*', l, r) with the code of '*' known here: the look-up of
  // its row, hoisted out of the loop, held a register for the whole parse.
  auto product = [](Node *l, Node *r) {
    return set_childs(new_coded_operator_node(OP_MUL), l, r);
  };
  // Hangs `x` on the pending operators from `bound` up; returns what
  // then waits on top of the stack.
  auto reduce_bound = [&](std::uint16_t bound) {
    std::uint16_t top = pending.back();
    for (; top >= bound; top = pending.back()) {
      pending.pop_back();
      Node *op = operators;
      operators = op->data.op.right;
      op->data.op.right = x;
      x = op;
    }
    return top;
  };
  // Hangs `x` on the pending operators of `level` and tighter.
  auto reduce_to = [&](Level level) { reduce_bound(pending_operator(level)); };
  for (;;) {
    // OPERAND: K -> '-' K | '(' T ')' | Num | Var
    // Each minus sign becomes a multiplication by -1 that waits for the
    // factor behind it as a pending operator does, and takes it in the
    // same loop that hangs operands on operators, which the character
    // after the factor runs anyway: no count is kept and tested after the
    // factor, a test as random as the sign itself.
    for (; c.peek() == '-'; c.next()) {
      operators = product(new_number_node(-1.0), operators);
      pending.push_back(kNegation);
    }
    char k = c.peek();
    if (k == '(') {
      c.next();
      pending.push_back(OPEN);
      continue;
    }
    if (is_digit(k)) {
      x = Num(c);
    } else {
      letters = true;
      x = Var(c);
    }
    if (!x)
      break;
    // AFTER: `x` is a whole operand; once it is a conditional, a whole T,
    // only the group around it takes the next character.
    bool implicit = false, whole = false;
    for (;;) {
      k = c.peek();
      std::uint16_t group;
      if (whole) {
        group = pending.back();
      } else {
        if (is_letter(k)) {
          reduce_to(static_cast<Level>(LEVEL_PRODUCT + 1));
          if (pending.back() != pending_operator(LEVEL_PRODUCT)) {
            do {
              Node *var = Var(c);
              x = product(x, var);
            } while (is_letter(c.peek()));
            implicit = letters = true;
            k = c.peek();
          }
        }
        const Follow f = kFollow[implicit][static_cast<unsigned char>(k)];
        group = reduce_bound(f.bound);
        if (f.pending != BOTTOM) {
          Node *op = new_coded_operator_node(f.code);
          op->data.op.left = x;
          op->data.op.right = operators;
          operators = op;
          x = nullptr;
          pending.push_back(f.pending);
          c.next();
          break;
        }
      }
      if (group == AWAIT_COLON) {
        if (k != ':')
          break;
        pending.back() = AWAIT_FALSE;
        held.push_back(x);
        x = nullptr;
        c.next();
        break;
      }
      if (group == AWAIT_FALSE) {
        pending.pop_back();
        Node *true_ = pop_node();
        Node *condition = pop_node();
        x = new_conditional_node(condition, true_, x);
        whole = true;
        continue;
      }
      if (k == '?') {
        pending.push_back(AWAIT_COLON);
        held.push_back(x);
        x = nullptr;
        c.next();
        break;
      }
      if (group == BOTTOM) {
        if (k == '\0') {
          if (end && c.at != end)
            break;
          pending.pop_back();
          Node *tree = x;
          x = nullptr;
          return tree;
        }
        stopped = true;
        break;
      }
      if (k != ')')
        break;
      // The parentheses are a factor: K -> '(' T ')'.
      pending.pop_back();
      c.next();
      implicit = whole = false;
    }
    if (x || stopped)
      break;
  }
  if (end &&
      reject_nul(std::string_view(text, static_cast<std::size_t>(end - text))))
    return nullptr;
  print_diagnostic(position_of(text, c.at), c.peek(), stopped);
  return nullptr;
}

} // namespace

Node *parse(const char *string) {
  bool letters = false;
  return parse_text<true>(string ? string : "", nullptr, letters);
}

Node *parse(std::string_view text, bool &letters) {
  letters = false;
  const char *end = text.data() + text.size();
  if (std::memchr(text.data(), ' ', text.size()))
    return parse_text<true>(text.data(), end, letters);
  return parse_text<false>(text.data(), end, letters);
}

Node *parse(std::string_view text) {
  bool letters;
  return parse(text, letters);
}

} // namespace quorvex
