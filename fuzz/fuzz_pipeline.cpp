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
#include <cstring>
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

// What one way of asking and evaluating did with a copy of the reduced
// tree: whether it got every answer, the value, and the answers and lines
// it took.
struct Outcome {
  bool answered = false;
  long double value = 0;
  std::string asked;
  long lines = 0;
};

Outcome ask_and_evaluate(const std::string &formula, const Reduced &told,
                         Node *root, std::FILE *in, bool looked_up) {
  TreePtr tree(root);
  Outcome o;
  Transcript t;
  if (looked_up) {
    // As the driver asks and evaluates.
    o.answered =
        ask_and_calculate(tree, told, formula, in, nullptr, &t, o.value);
  } else if (replace_variables(&root, in, nullptr, &t)) {
    o.answered = true;
    o.value = calculate_sorted_and_delete(tree.release());
  }
  for (const Transcript::Answer &a : t.asked)
    o.asked += std::string(1, a.name) + a.text + '\n';
  o.lines = t.lines;
  return o;
}

// The driver looks number answers up as it evaluates instead of putting
// them in: the same questions, answers and value, bit for bit, as putting
// every answer in and evaluating the tree. Putting answers in goes first,
// under the guard against growth; the values are then looked up with the
// answers that it was handed, and must read exactly those.
void check_values_looked_up(const std::string &formula, const Reduced &told,
                            const Node *reduced, const std::string &answers) {
  Node *copy = copy_tree(reduced);
  fuzz::Answers guarded(answers, &copy, kMaxNodes);
  Outcome put = ask_and_evaluate(formula, told, copy, guarded.stream(), false);
  std::string handed = answers.substr(0, guarded.consumed());
  std::FILE *in = fmemopen(handed.data(), handed.size(), "r");
  check(in != nullptr, "no stream of the answers");
  Outcome looked =
      ask_and_evaluate(formula, told, copy_tree(reduced), in, true);
  long read = std::ftell(in);
  std::fclose(in);
  check(looked.answered == put.answered && looked.asked == put.asked &&
            looked.lines == put.lines &&
            read == static_cast<long>(handed.size()),
        "values looked up ask otherwise than substitution");
  check(std::memcmp(&looked.value, &put.value, 10) == 0,
        "values looked up evaluate otherwise than substitution");
}

void run(const std::string &formula, const std::string &answers) {
  TreePtr tree(parse(formula));
  if (!tree)
    return;
  // Evaluation of the whole parsed tree, every node of it, at any depth.
  (void)calculate_parse_tree(tree.get());
  Reduced told;
  reduce(tree.get(), told);
  check_normal_form(tree.get());
  check_values_looked_up(formula, told, tree.get(), answers);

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
