#include "grammar.h"

#include "tokenizer.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace quorvex {

namespace {

char peek(const Tokenizer *t) { return *t->current_token; }

bool is_digit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Letters name variables; bytes above 127 are no letters, whatever a locale
// might say, since the program never sets one.
bool is_letter(char c) {
  return static_cast<unsigned char>(c) < 128 &&
         std::isalpha(static_cast<unsigned char>(c)) != 0;
}

Node *binary(char op, Node *left, Node *right) {
  return set_childs(new_operator_node(op), left, right);
}

Node *T(Tokenizer *t);
Node *K(Tokenizer *t);

// Z -> digit { digit }
Node *Z(Tokenizer *t) {
  if (!is_digit(peek(t)))
    return nullptr;
  long double number = 0;
  while (is_digit(peek(t))) {
    number = number * 10 + (peek(t) - '0');
    next_token(t);
  }
  // The integer part of a literal carries double precision only.
  return new_number_node(static_cast<double>(number));
}

// N -> Z [ ('.' | ',') { digit } ]
Node *N(Tokenizer *t) {
  Node *number = Z(t);
  if (!number)
    return nullptr;
  if (peek(t) == '.' || peek(t) == ',') {
    next_token(t);
    long double nr = number->data.value;
    int digits = 0;
    while (is_digit(peek(t))) {
      ++digits;
      // Each fraction digit is scaled in double and added in long double.
      nr += static_cast<double>(peek(t) - '0') / std::pow(10.0, digits);
      next_token(t);
    }
    number->data.value = nr;
  }
  return number;
}

// Num -> N [ 'E' [ '-' ] Z ]
Node *Num(Tokenizer *t) {
  TreePtr mantissa(N(t));
  if (!mantissa)
    return nullptr;
  if (peek(t) != 'E')
    return mantissa.release();
  next_token(t);
  bool negative = peek(t) == '-';
  if (negative)
    next_token(t);
  Node *exponent = Z(t);
  if (!exponent)
    return nullptr;
  if (negative)
    exponent = binary('*', new_number_node(-1.0), exponent);
  return binary('E', mantissa.release(), exponent);
}

// B -> letter
Node *B(Tokenizer *t) {
  if (!is_letter(peek(t)))
    return nullptr;
  Node *var = new_variable_node(peek(t));
  next_token(t);
  return var;
}

// Var -> B [ Z ]
Node *Var(Tokenizer *t) {
  Node *var = B(t);
  if (!var)
    return nullptr;
  if (!is_digit(peek(t)))
    return var;
  return binary('^', var, Z(t));
}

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
  while (peek(t) == '^') {
    next_token(t);
    Node *right = K(t);
    if (!right)
      return nullptr;
    power.reset(binary('^', power.release(), right));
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
  while (peek(t) == '*' || peek(t) == '/') {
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
  while (peek(t) == '+' || peek(t) == '-') {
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
  TreePtr root(T(t));
  std::int32_t position = t->position;
  char c = peek(t);
  free_tokenizer(t);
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

Node *parse(const std::string &text) {
  std::size_t nul = text.find('\0');
  if (nul == std::string::npos)
    return parse(text.c_str());
  // Count as the tokenizer does: the first character, then every character
  // that is not a skipped space.
  long position = 1;
  for (std::size_t i = 1; i <= nul; ++i)
    if (text[i] != ' ')
      ++position;
  std::printf("unexpected NUL byte at position %ld\n", position);
  return nullptr;
}

} // namespace quorvex
