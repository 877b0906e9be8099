// The reference parser and the reading of numbers, each written the way
// its rule reads; see reference.h for what they share with the program.
#include "reference.h"

#include "grammar.h"
#include "grammar_rules.h"
#include "ops.h"
#include "tokenizer.h"

#include <cmath>

namespace quorvex::reference {

namespace {

using namespace grammar;

Node *T(Tokenizer *t);

// K -> '-' K | '(' T ')' | Num | Var
Node *K(Tokenizer *t) {
  char c = peek(t);
  if (c == '-') {
    next_token(t);
    Node *factor = K(t);
    if (!factor)
      return nullptr;
    return binary('*', new_number_node(-1.0), factor);
  }
  if (c == '(') {
    next_token(t);
    TreePtr inner(T(t));
    if (!inner || peek(t) != ')')
      return nullptr;
    next_token(t);
    return inner.release();
  }
  if (is_digit(c))
    return Num(t);
  return Var(t);
}

// O -> K { '^' K }
Node *O(Tokenizer *t) {
  TreePtr power(K(t));
  if (!power)
    return nullptr;
  while (level_of(peek(t)) == LEVEL_POWER) {
    char op = peek(t);
    next_token(t);
    Node *right = K(t);
    if (!right)
      return nullptr;
    power.reset(binary(op, power.release(), right));
  }
  return power.release();
}

// P -> O { Var } { ('*' | '/') O }
Node *P(Tokenizer *t) {
  TreePtr product(O(t));
  if (!product)
    return nullptr;
  while (is_letter(peek(t)))
    product.reset(binary('*', product.release(), Var(t)));
  while (level_of(peek(t)) == LEVEL_PRODUCT) {
    TreePtr op(new_operator_node(peek(t)));
    next_token(t);
    Node *right = O(t);
    if (!right)
      return nullptr;
    product.reset(set_childs(op.release(), product.release(), right));
  }
  return product.release();
}

// S -> P { ('+' | '-') P }
Node *S(Tokenizer *t) {
  TreePtr sum(P(t));
  if (!sum)
    return nullptr;
  while (level_of(peek(t)) == LEVEL_SUM) {
    TreePtr op(new_operator_node(peek(t)));
    next_token(t);
    Node *right = P(t);
    if (!right)
      return nullptr;
    sum.reset(set_childs(op.release(), sum.release(), right));
  }
  return sum.release();
}

// T -> S { '?' S ':' S }
Node *T(Tokenizer *t) {
  TreePtr condition(S(t));
  if (!condition)
    return nullptr;
  while (peek(t) == '?') {
    next_token(t);
    TreePtr yes(S(t));
    if (!yes || peek(t) != ':')
      return nullptr;
    next_token(t);
    Node *no = S(t);
    if (!no)
      return nullptr;
    condition.reset(
        new_conditional_node(condition.release(), yes.release(), no));
  }
  return condition.release();
}

} // namespace

Node *parse(const char *string) {
  Tokenizer *t = create_tokenizer(string);
  Node *root = finish(t, T(t));
  free_tokenizer(t);
  return root;
}

long double scale10(long double l, long double r) {
  return l * static_cast<long double>(std::pow(10.0, static_cast<double>(r)));
}

long double number_value(const char *text) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  long double number = 0;
  for (; digit(*text); ++text)
    number = number * 10 + (*text - '0');
  long double value = static_cast<double>(number);
  if (*text == '.' || *text == ',') {
    ++text;
    for (int place = 1; digit(*text); ++text, ++place)
      value += static_cast<double>(*text - '0') / std::pow(10.0, place);
  }
  return value;
}

} // namespace quorvex::reference
