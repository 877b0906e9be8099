// The command line: option scanning, the usage and help texts, and the
// answers given in advance with -v.
#pragma once

#include "node.h"
#include "substitute.h"

#include <string>
#include <vector>

namespace quorvex {

/// An answer given with -v NAME=FORMULA.
struct GivenValue {
  std::string option; // NAME=FORMULA, as given
  TreePtr tree;       // FORMULA as parsed
};

struct Options {
  int precision = 5;
  bool just_print = false;
  bool simplify = false;
  bool json = false; // one JSON object per formula instead of result lines
  const char *filename = nullptr; // "-" is standard input
  std::vector<GivenValue> values; // in the order given
  GivenValues given;              // the last value given for each letter
};

/// Writes the short usage text to standard output.
void print_usage();
/// Writes the help text, every option explained, to standard output.
void print_help();

/// Scans every option and checks the given values before anything else
/// happens; -h, --help, --version and every fault end the program the
/// moment they are met (a cycle among the values once all are known).
Options scan_options(int argc, char **argv);

/// The distinct letters of the tree, in no particular order.
std::string letters_of(const Node *root);

} // namespace quorvex
