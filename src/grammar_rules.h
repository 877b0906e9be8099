// The grammar's building blocks, shared by the parser and by the plainly
// recursive reference parser that the tests compare it with.
#pragma once

#include "node.h"
#include "tokenizer.h"

namespace quorvex::grammar {

inline char peek(const Tokenizer *t) { return *t->current_token; }
bool is_digit(char c);
bool is_letter(char c);
Node *binary(char op, Node *left, Node *right);

Node *Num(Tokenizer *t);
Node *Var(Tokenizer *t);

/// Reports where parsing of the whole text stopped, if it failed or stopped
/// early, and returns the tree or null.
Node *finish(Tokenizer *t, Node *root);
/// Reports a NUL byte in `text` and returns true, or returns false.
bool reject_nul(const std::string &text);

} // namespace quorvex::grammar
