// Substitution of the values of variables, asked for on standard output.
#pragma once

#include "letter_values.h"
#include "node.h"
#include "reduce.h"

#include <cstdio>
#include <string>
#include <string_view>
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

/// A set of letters, as a superset of the variables a tree may hold.
struct LetterSet {
  bool has[256] = {};
  int count = 0;
  void add(char c) {
    bool &h = has[static_cast<unsigned char>(c)];
    count += !h;
    h = true;
  }
};

/// Every letter of `text`: a tree parsed from it, and reduced, holds
/// variables of these letters only.
LetterSet letters_of_text(std::string_view text);

/// What the caller knows of the letters of a tree, which spares the search
/// for their order.
struct KnownLetters {
  LetterSet may_hold; // every letter the tree may hold
  bool ordered = false;
  std::string order; // when `ordered`, the letters in order of first
                     // occurrence (as reduce tells them)
};

/// How ask_values ended.
enum class Asked {
  VALUES,   // every answer was a number, in `values`; the tree is unchanged
  REPLACED, // an answer held a variable: the answers are in the tree
  FAILED,   // as replace_variables' false
};

/// Asks for the variables of `root` as replace_variables(root, in, given,
/// transcript) does, with the same prompts, lines read, messages and
/// transcript, but puts a number answer into `values` instead of into the
/// tree: while every answer is a number, the tree is walked at most as far
/// as the first occurrence of its last letter (not at all when `known`
/// holds their order), no occurrence is listed, and evaluation looks the
/// values up (calculate_sorted_and_delete with `values`). Once an answer holds
/// a variable, which must go into the tree to be asked in its turn, the answers
/// so far and all the others go in as replace_variables puts them. `in` is not
/// null.
Asked ask_values(Node **root, std::FILE *in, const GivenValues *given,
                 Transcript *transcript, const KnownLetters &known,
                 LetterValues &values);

/// Asks for the variables of `tree`, which reduce(root, told) left from the
/// text `term`, as replace_variables(root, in, given, transcript) does, and
/// puts into `value` the value that calculate_sorted_and_delete then gives
/// the tree, releasing it: ask_values, then the evaluation that fits what
/// it and reduction tell. False as replace_variables is false; the tree is
/// then still the caller's. `in` is not null.
bool ask_and_calculate(TreePtr &tree, const Reduced &told,
                       std::string_view term, std::FILE *in,
                       const GivenValues *given, Transcript *transcript,
                       long double &value);

} // namespace quorvex
