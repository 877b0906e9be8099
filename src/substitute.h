// Substitution of the values of variables, asked for on standard output.
#pragma once

#include "node.h"

#include <cstdio>
#include <string>
#include <vector>

namespace quorvex {

/// Asks on standard output for the value of every variable of the tree and
/// reads the answers from `in`, until no variable is left. Returns false,
/// after a message on standard error, when `in` ends or fails before an
/// answer is given; the tree is then still whole and owned by the caller.
/// At the terminal, Ctrl-C may abandon the answer: the result is then false
/// without a message, and read_interrupted() tells it apart.
bool replace_variables(Node **root, std::FILE *in = stdin);

/// Answers given in advance, by letter: each a tree as parsed, owned by
/// whoever fills the table; a null entry means the letter is asked for.
struct GivenValues {
  const Node *of[128] = {};
};

/// What one call of replace_variables asked and took, for results that
/// programs read; filled in by the call, owned by the caller.
struct Transcript {
  struct Answer {
    char name;
    std::string text; // the line read, as it was parsed
  };
  /// Where the prompts and the diagnostics of answers that do not parse go.
  std::FILE *out = stdout;
  std::vector<Answer> asked; // the answers put in, in the order asked
  std::string given;         // the letters whose given value went in, each once
  long lines = 0;      // the lines read from `in`, rejected answers included
  std::string failure; // why the formula was given up, or empty
};

/// The same, but a letter with an entry in `given` takes that answer,
/// without a prompt, every time it would be asked. With a null `in` nothing
/// is asked and the letters without a given value stay in the tree. A
/// `transcript`, when given, records the call.
bool replace_variables(Node **root, std::FILE *in, const GivenValues *given,
                       Transcript *transcript = nullptr);

} // namespace quorvex
