// The grammar's building blocks, shared by the parser and by the plainly
// recursive reference parser that the tests compare it with.
#pragma once

#include "node.h"
#include "tokenizer.h"

#include <string>
#include <string_view>

namespace quorvex::grammar {

inline char peek(const Tokenizer *t) { return *t->current_token; }
// The character classes of the C locale, which is the program's: it never
// sets another. Digits and letters are ASCII only; bytes above 127 are no
// letters, whatever a locale might say. Written out rather than asked of
// the C library, which costs a call for every character of every formula.
inline bool is_digit(char c) { return static_cast<unsigned>(c - '0') < 10; }
inline bool is_letter(char c) {
  return static_cast<unsigned>((c | 0x20) - 'a') < 26;
}
Node *binary(char op, Node *left, Node *right);

Node *Num(Tokenizer *t);
Node *Var(Tokenizer *t);

/// Reports where parsing of the whole text stopped, if it failed or stopped
/// early, and returns the tree or null.
Node *finish(Tokenizer *t, Node *root);
/// Reports a NUL byte in `text` and returns true, or returns false.
bool reject_nul(std::string_view text);

} // namespace quorvex::grammar
