// Drives arbitrary bytes through the whole pipeline the driver runs for one
// formula: the first line of the input is the formula, every further line an
// answer to a prompt for a variable's value. The simplified text that -s
// prints, before and after the answers go in, must be a normal form.

#include "answers.h"
#include "eval.h"
#include "grammar.h"
#include "node.h"
#include "reduce.h"
#include "show.h"
#include "substitute.h"
#include "text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace {

using namespace quorvex;
using fuzz::Census;
using fuzz::check;
using fuzz::take_census;

// Longer inputs only make each run slower: the formula and its answers are
// typed by a person, and no fault needs more than this to show.
constexpr std::size_t kMaxInput = 4096;

// The answers stop once the next one could take the tree past the size of a
// tree parsed from the longest input.
constexpr std::size_t kMaxNodes = 2 * kMaxInput;

// -s prints a normal form: its text reads back, by parse and reduce, to a
// tree whose own text it is, and -s on it prints it again.
void check_normal_form(const Node *reduced) {
  std::string text = normal_text(reduced);
  TreePtr back(parse(text));
  check(back != nullptr, "simplified text does not parse");
  reduce(back.get());
  check(show_formula(back.get()) == text,
        "simplified text does not read back to its tree");
  check(normal_text(back.get()) == text, "simplifying again changes the text");
}

void run(const std::string &formula, const std::string &answers) {
  TreePtr tree(parse(formula));
  if (!tree)
    return;
  // Evaluation of the whole parsed tree, every node of it, at any depth.
  (void)calculate_parse_tree(tree.get());
  reduce(tree.get());
  check_normal_form(tree.get());

  Node *root = tree.get();
  bool answered;
  {
    fuzz::Answers in(answers, &root, kMaxNodes);
    answered = replace_variables(&root, in.stream());
  }
  check(root == tree.get(), "substitution moved the root");

  reduce(root);
  // As -s with the answers given as values.
  check_normal_form(root);
  Census after = take_census(root);
  if (answered) {
    check(after.variables == 0, "variable left after substitution");
    check(root->type == TYPE_NUMBER,
          "variable-free tree not folded to a number");
  }
  // Evaluation counts a variable left by a failed substitution as 0.
  (void)calculate_parse_tree(root);

  std::optional<std::string> text = get_formula(root);
  check(text.has_value(), "no formula text for a tree");
  TreePtr copy(copy_tree(root));
  check(copy != nullptr, "no copy of a tree");
  check(get_formula(copy.get()) == text, "copy has another formula text");
  if (!after.nan)
    check(cmp_trees(root, copy.get()) == 1, "tree differs from its copy");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data,
                                      std::size_t size) {
  // Prompts and parser diagnostics go to standard output; nobody reads them.
  static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
  (void)quiet;
  std::string input(reinterpret_cast<const char *>(data),
                    std::min(size, kMaxInput));
  std::size_t newline = input.find('\n');
  if (newline == std::string::npos)
    run(input, std::string());
  else
    run(input.substr(0, newline), input.substr(newline + 1));
  return 0;
}
