// The parser: the number, letter and diagnostic rules, then the rules that
// nest (T, S, P, O, K) twice: run on a stack of frames, the general path,
// which parses any depth, and as plain recursion, the fast path, which
// parses ordinary formulas and hands everything else to the general one.
#include "grammar.h"

#include "grammar_rules.h"
#include "ops.h"
#include "scratch.h"
#include "tokenizer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace quorvex {

namespace grammar {

Node *binary(char op, Node *left, Node *right) {
  return set_childs(new_operator_node(op), left, right);
}

namespace {

// The two cursors that the number and letter rules read through: the
// tokenizer, which counts positions for the diagnostics, and the fast path's
// bare pointer, which needs none because the fast path never reports.
struct Counting {
  Tokenizer *t;
  char peek() const { return *t->current_token; }
  void next() { next_token(t); }
};

struct Bare {
  const char *at;
  char peek() const { return *at; }
  // Moves past the character read and the spaces after it, as next_token
  // does; a NUL is no space, so the text's end stops it.
  void next() {
    ++at;
    while (*at == ' ')
      ++at;
  }
};

// Z -> digit { digit }
// Inline: the integer part of every number of every formula is read here.
template <typename Cursor> inline Node *Z(Cursor &c) {
  if (!is_digit(c.peek()))
    return nullptr;
  long double number = 0;
  while (is_digit(c.peek())) {
    number = number * 10 + (c.peek() - '0');
    c.next();
  }
  // The integer part of a literal carries double precision only.
  return new_number_node(static_cast<double>(number));
}

// pow(10, digits) in double, remembered for the places that literals use.
double place_value(int digits) {
  static double places[340];
  if (digits <= 0 || digits >= 340)
    return std::pow(10.0, digits);
  if (places[digits] == 0)
    places[digits] = std::pow(10.0, digits);
  return places[digits];
}

// N -> Z [ ('.' | ',') { digit } ]
template <typename Cursor> Node *N(Cursor &c) {
  Node *number = Z(c);
  if (!number)
    return nullptr;
  if (c.peek() == '.' || c.peek() == ',') {
    c.next();
    long double nr = number->data.value;
    int digits = 0;
    while (is_digit(c.peek())) {
      ++digits;
      // Each fraction digit is scaled in double and added in long double.
      nr += static_cast<double>(c.peek() - '0') / place_value(digits);
      c.next();
    }
    number->data.value = nr;
  }
  return number;
}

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
  std::int32_t position = t->position;
  char c = peek(t);
  if (!root) {
    if (c == '\0')
      std::puts("unexpected end of string");
    else
      std::printf("syntax error at position %d near '%c'\n", position, c);
    return nullptr;
  }
  if (c != '\0') {
    std::printf("expecting end at position %d near '%c'\n", position, c);
    return nullptr;
  }
  return root.release();
}

bool reject_nul(const std::string &text) {
  std::size_t nul = text.find('\0');
  if (nul == std::string::npos)
    return false;
  // Count as the tokenizer does: the first character, then every character
  // that is not a skipped space.
  long position = 1;
  for (std::size_t i = 1; i <= nul; ++i)
    if (text[i] != ' ')
      ++position;
  std::printf("unexpected NUL byte at position %ld\n", position);
  return true;
}

} // namespace grammar

namespace {

using namespace grammar;

// The rules that can nest (T, S, P, O, K) run on an explicit stack of
// frames rather than on the machine stack, so that any depth of
// parentheses parses. The protocol: each rule is one function that runs its
// production from the state its frame is in. When it needs a sub-rule, it
// records in its frame what it now awaits and returns a call; the driver
// pushes a frame for the callee. When a rule is done, it returns its tree,
// or null on failure; the driver pops the frame and resumes the caller in
// the state it recorded, with the callee's tree in `sub`. A rule's frame
// holds what it has built so far, so that a failure anywhere releases
// everything on the way out.
enum Rule : std::uint8_t { RULE_T, RULE_S, RULE_P, RULE_O, RULE_K };

// What a frame waits for.
enum State : std::uint8_t {
  START,         // nothing read yet
  AWAIT_FIRST,   // the first operand (of T: the first S)
  AWAIT_RIGHT,   // the operand after a binary operator
  AWAIT_TRUE,    // the branch after '?'
  AWAIT_FALSE,   // the branch after ':'
  AWAIT_INNER,   // the T inside parentheses
  OPERATOR_READ, // a binary operator was read, its right operand is next
};

struct Frame {
  explicit Frame(Rule r) : rule(r) {}

  Rule rule;
  State state = START;
  std::uint32_t minus = 0; // unary minus signs in front of a factor
  TreePtr tree;            // the result so far
  TreePtr pending;         // an operator node or a true branch waiting
};

struct Step {
  bool call;
  Rule callee;
  Node *tree;
};

Step call(Frame &f, State awaiting, Rule callee) {
  f.state = awaiting;
  return Step{true, callee, nullptr};
}

Step done(Node *tree) { return Step{false, RULE_T, tree}; }

// T -> S { '?' S ':' S }
Step T(Tokenizer *t, Frame &f, TreePtr &sub) {
  switch (f.state) {
  case START:
    return call(f, AWAIT_FIRST, RULE_S);
  case AWAIT_FIRST:
    if (!sub)
      return done(nullptr);
    f.tree = std::move(sub);
    break;
  case AWAIT_TRUE:
    if (!sub || peek(t) != ':')
      return done(nullptr);
    f.pending = std::move(sub);
    next_token(t);
    return call(f, AWAIT_FALSE, RULE_S);
  case AWAIT_FALSE:
    if (!sub)
      return done(nullptr);
    f.tree.reset(new_conditional_node(f.tree.release(), f.pending.release(),
                                      sub.release()));
    break;
  default:
    return done(nullptr);
  }
  if (peek(t) != '?')
    return done(f.tree.release());
  next_token(t);
  return call(f, AWAIT_TRUE, RULE_S);
}

// Whether an operand of the binary level `level` would go on reading at
// `c`: an operator that binds tighter does, and so does a letter where the
// operand is a product, which takes letters as implicit factors.
bool continues_operand(char c, Level level) {
  Level l = level_of(c);
  if (l != LEVEL_NONE && l > level)
    return true;
  return level < LEVEL_PRODUCT && is_letter(c);
}

// A number or a variable standing alone as an operand of `level`, which the
// operand's rule would return unchanged through frames of its own (P, O
// and K for a sum). When what follows it would continue the operand, or
// when the factor fails, the cursor goes back and the caller runs the rule
// itself, so that every diagnostic stays the same.
template <Level level> Node *lone_factor(Tokenizer *t) {
  char c = peek(t);
  if (!is_digit(c) && !is_letter(c))
    return nullptr;
  Tokenizer start = *t;
  TreePtr factor(is_digit(c) ? Num(t) : Var(t));
  if (factor && !continues_operand(peek(t), level))
    return factor.release();
  *t = start;
  return nullptr;
}

// One binary level of the grammar, as the operator table gives it: S, P
// and O differ only in their operators, their operand's rule and, for P,
// the implicit products after the first operand.
template <Level level, Rule operand>
Step binary_level(Tokenizer *t, Frame &f, TreePtr &sub) {
  for (;;) {
    if (f.state == START || f.state == OPERATOR_READ) {
      State awaiting = f.state == START ? AWAIT_FIRST : AWAIT_RIGHT;
      char c = peek(t);
      if constexpr (level == LEVEL_POWER) {
        if (!is_digit(c) && !is_letter(c))
          return call(f, awaiting, operand);
        // A power's operands are factors, and a factor that is a number or a
        // variable (K -> Num | Var) is all there is to read: it needs no
        // frame, and no second try when it fails.
        sub.reset(is_digit(c) ? Num(t) : Var(t));
      } else {
        sub.reset(lone_factor<level>(t));
        if (!sub)
          return call(f, awaiting, operand);
      }
      f.state = awaiting;
    }
    if (!sub)
      return done(nullptr);
    if (f.state == AWAIT_FIRST) {
      f.tree = std::move(sub);
      if constexpr (level == LEVEL_PRODUCT)
        while (is_letter(peek(t)))
          f.tree.reset(binary('*', f.tree.release(), Var(t)));
    } else {
      f.tree.reset(
          set_childs(f.pending.release(), f.tree.release(), sub.release()));
    }
    if (level_of(peek(t)) != level)
      return done(f.tree.release());
    f.pending.reset(new_operator_node(peek(t)));
    next_token(t);
    f.state = OPERATOR_READ;
  }
}

// S -> P { ('+' | '-') P }
Step S(Tokenizer *t, Frame &f, TreePtr &sub) {
  return binary_level<LEVEL_SUM, RULE_P>(t, f, sub);
}

// P -> O { Var } { ('*' | '/') O }
Step P(Tokenizer *t, Frame &f, TreePtr &sub) {
  return binary_level<LEVEL_PRODUCT, RULE_O>(t, f, sub);
}

// O -> K { '^' K }
Step O(Tokenizer *t, Frame &f, TreePtr &sub) {
  return binary_level<LEVEL_POWER, RULE_K>(t, f, sub);
}

// K -> '-' K | '(' T ')' | Num | Var
// A run of minus signs is counted rather than nested; each becomes a
// multiplication by -1 once the factor behind them is known.
Step K(Tokenizer *t, Frame &f, TreePtr &sub) {
  TreePtr factor;
  if (f.state == START) {
    for (; peek(t) == '-'; next_token(t))
      ++f.minus;
    char c = peek(t);
    if (c == '(') {
      next_token(t);
      return call(f, AWAIT_INNER, RULE_T);
    }
    if (is_digit(c))
      factor.reset(Num(t));
    else
      factor.reset(Var(t));
    if (!factor)
      return done(nullptr);
  } else {
    if (!sub || peek(t) != ')')
      return done(nullptr);
    next_token(t);
    factor = std::move(sub);
  }
  for (; f.minus > 0; --f.minus)
    factor.reset(binary('*', new_number_node(-1.0), factor.release()));
  return done(factor.release());
}

// Only the innermost frame is a whole Frame. The frames below it wait on
// the stack in one byte each (rule and state), and only those that hold
// something (a tree, a pending operator, minus signs) keep it in a second
// stack: ten thousand parentheses around a number then cost a few bytes
// each, not a whole frame for every rule on the way in.
struct Waiting {
  std::uint32_t minus;
  TreePtr tree;
  TreePtr pending;
};

constexpr std::uint8_t kHolds = 0x80;

std::uint8_t pack(const Frame &f, bool holds) {
  return static_cast<std::uint8_t>(f.rule | f.state << 3 |
                                   (holds ? kHolds : 0));
}

Node *parse_text(Tokenizer *t) {
  Scratch<std::uint8_t, struct ParseHeadTag> heads;
  Scratch<Waiting, struct ParseWaitingTag> waiting;
  Frame f(RULE_T);
  TreePtr sub;
  for (;;) {
    Step step;
    switch (f.rule) {
    case RULE_T:
      step = T(t, f, sub);
      break;
    case RULE_S:
      step = S(t, f, sub);
      break;
    case RULE_P:
      step = P(t, f, sub);
      break;
    case RULE_O:
      step = O(t, f, sub);
      break;
    case RULE_K:
      step = K(t, f, sub);
      break;
    }
    if (step.call) {
      bool holds = f.minus || f.tree || f.pending;
      heads->push_back(pack(f, holds));
      if (holds)
        waiting->push_back(
            Waiting{f.minus, std::move(f.tree), std::move(f.pending)});
      f = Frame(step.callee);
      continue;
    }
    sub.reset(step.tree);
    if (heads->empty())
      return sub.release();
    // The caller resumes; what the finished rule still held is released.
    std::uint8_t head = heads->back();
    heads->pop_back();
    f.rule = static_cast<Rule>(head & 7);
    f.state = static_cast<State>(head >> 3 & 7);
    if (head & kHolds) {
      Waiting &w = waiting->back();
      f.minus = w.minus;
      f.tree = std::move(w.tree);
      f.pending = std::move(w.pending);
      waiting->pop_back();
    } else {
      f.minus = 0;
      f.tree.reset();
      f.pending.reset();
    }
  }
}

// The fast path: the rules that nest written as plain recursive functions
// over a bare cursor, without the frames' bookkeeping or the tokenizer's
// position count. The recursion goes one level deeper for each pair of
// parentheses only (the binary levels are loops, and minus signs are
// counted), and stops at kFastDepth. Whatever it does not parse to the end,
// it releases and hands to the general path, which parses the text again
// from the start, so that every diagnostic is the general path's.
//
// The formulas that take the general path: parentheses nested deeper than
// kFastDepth, as ((((1)))) of the benchmark family `parens`, and any text
// with an error, even at its very end, which the fast path reads to that
// error in vain. Neither costs more than one pass of the fast path on top of
// the general one.
namespace fast {

Node *T(Bare &c, int depth);

// K -> '-' K | '(' T ')' | Num | Var
Node *K(Bare &c, int depth) {
  std::size_t minus = 0;
  for (; c.peek() == '-'; c.next())
    ++minus;
  TreePtr factor;
  char k = c.peek();
  if (is_digit(k)) {
    factor.reset(Num(c));
  } else if (k != '(') {
    factor.reset(Var(c));
  } else if (depth < kFastDepth) {
    c.next();
    factor.reset(T(c, depth + 1));
    if (!factor || c.peek() != ')')
      return nullptr;
    c.next();
  }
  if (!factor)
    return nullptr;
  for (; minus > 0; --minus)
    factor.reset(binary('*', new_number_node(-1.0), factor.release()));
  return factor.release();
}

// One binary level, as the general path's binary_level: the operator node
// is made before its right operand, so that records are taken from the
// pool in the same order. The operand's rule is called in one place only,
// so that the compiler can inline it.
template <Level level, Node *(*operand)(Bare &, int)>
Node *chain(Bare &c, int depth) {
  TreePtr tree;
  TreePtr op;
  for (;;) {
    Node *right = operand(c, depth);
    if (!right)
      return nullptr;
    if (op) {
      tree.reset(set_childs(op.release(), tree.release(), right));
    } else {
      tree.reset(right);
      if constexpr (level == LEVEL_PRODUCT) {
        while (is_letter(c.peek())) {
          Node *var = Var(c);
          tree.reset(binary('*', tree.release(), var));
        }
      }
    }
    if (level_of(c.peek()) != level)
      return tree.release();
    op.reset(new_operator_node(c.peek()));
    c.next();
  }
}

// O -> K { '^' K }
Node *O(Bare &c, int depth) { return chain<LEVEL_POWER, K>(c, depth); }

// P -> O { Var } { ('*' | '/') O }
Node *P(Bare &c, int depth) { return chain<LEVEL_PRODUCT, O>(c, depth); }

// S -> P { ('+' | '-') P }
Node *S(Bare &c, int depth) { return chain<LEVEL_SUM, P>(c, depth); }

// T -> S { '?' S ':' S }
Node *T(Bare &c, int depth) {
  TreePtr condition(S(c, depth));
  if (!condition)
    return nullptr;
  while (c.peek() == '?') {
    c.next();
    TreePtr yes(S(c, depth));
    if (!yes || c.peek() != ':')
      return nullptr;
    c.next();
    Node *no = S(c, depth);
    if (!no)
      return nullptr;
    condition.reset(
        new_conditional_node(condition.release(), yes.release(), no));
  }
  return condition.release();
}

} // namespace fast

} // namespace

namespace grammar {

Node *parse_fast(const char *text, const char *end) {
  Bare c{text};
  TreePtr root(fast::T(c, 0));
  return c.at == end ? root.release() : nullptr;
}

Node *parse_general(const std::string &text) {
  // The tokenizer's own copy of the text lives in a buffer kept from call
  // to call: a formula file parses one short text after another.
  Scratch<char, struct TextTag> copy;
  copy->assign(text.begin(), text.end());
  copy->push_back('\0');
  Tokenizer t{copy->data(), copy->data(), 1};
  return finish(&t, parse_text(&t));
}

} // namespace grammar

Node *parse(const char *string) {
  if (!string)
    string = "";
  if (Node *root = parse_fast(string, string + std::strlen(string)))
    return root;
  Tokenizer *t = create_tokenizer(string);
  Node *root = finish(t, parse_text(t));
  free_tokenizer(t);
  return root;
}

Node *parse(const std::string &text) {
  // Parsing stops at the first NUL, so a tree that reaches the end of the
  // text proves that it holds none.
  if (Node *root = parse_fast(text.c_str(), text.c_str() + text.size()))
    return root;
  if (reject_nul(text))
    return nullptr;
  return parse_general(text);
}

} // namespace quorvex
