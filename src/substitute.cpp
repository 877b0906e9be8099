// Substitution: asking for the value of each variable and putting the
// reduced answer into every occurrence.
#include "substitute.h"

#include "eval.h"
#include "grammar.h"
#include "grammar_rules.h"
#include "reduce.h"
#include "report.h"
#include "rules.h"
#include "scratch.h"
#include "terminal.h"
#include "walk.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace quorvex {

namespace {

// Calls `visit` on every variable of the tree, in the order of the formula,
// until it returns true.
// The sub-trees still to be met wait on a stack, one pointer each: a sum of
// letters a+b+c+... nests as deep as it is long, and holds its right
// operands there until it is done. A record is read only when it is met,
// not when it is put on the stack, where it may wait for most of the walk:
// in a tree far larger than the caches each read is a miss. The next one
// to be met is fetched ahead while the sub-tree before it is walked.
template <typename Tag, typename Visit>
void each_variable(Node *root, Visit visit) {
  Scratch<Node *, Tag> waiting;
  for (Node *n = root;;) {
    while (n) {
      int arity = arity_of(n);
      if (arity == 0) {
        if (is_variable(n) && visit(n))
          return;
        break;
      }
      for (int i = arity; i-- > 1;)
        if (Node *c = *child_slot(n, i))
          waiting->push_back(c);
      n = *child_slot(n, 0);
    }
    if (waiting->empty())
      return;
    n = waiting->back();
    waiting->pop_back();
    if (!waiting->empty())
      __builtin_prefetch(waiting->back());
  }
}

bool has_variables(Node *root) {
  return !walk<struct HasVariablesTag>(root, [](Node *n, Event e, Node *, int) {
    return e == ENTER && is_variable(n) ? STOP : NEXT;
  });
}

// One pass: the distinct letters in order of first occurrence and where
// each letter occurs. Every variable the pass meets is an item: first those
// of the tree, in the order of the formula, then those inside the answers
// put in, each answer's items in the order of the formula too, listed by
// the item it replaced. An item costs its node, its place in the list of
// its letter and a bit; the ranges of answers' items are kept only once an
// answer brings in variables.
struct Pass {
  std::string letters;
  int turn_of[256];                           // letters' index, or -1
  std::vector<std::vector<std::uint32_t>> at; // the items of each letter
  std::vector<Node *> nodes;                  // the items
  std::vector<bool> replaced;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> inserted;
  std::size_t first_items = 0; // those of the tree as the pass began

  Pass() { std::fill(std::begin(turn_of), std::end(turn_of), -1); }
  explicit Pass(const std::vector<Node *> &variables) : Pass() {
    for (Node *v : variables)
      add_first(v);
  }

  // Adds a variable of the tree as the pass begins, in the order of the
  // formula; the first pass adds them as the walk meets them, while their
  // records are at hand.
  void add_first(Node *v) {
    int &turn = turn_of[static_cast<unsigned char>(v->data.name)];
    if (turn < 0) {
      turn = static_cast<int>(letters.size());
      letters += v->data.name;
      at.emplace_back();
    }
    at[static_cast<std::size_t>(turn)].push_back(
        static_cast<std::uint32_t>(nodes.size()));
    nodes.push_back(v);
    replaced.push_back(false);
    first_items = nodes.size();
  }

  // Adds a variable that an answer put in; `turn` is the letter being
  // replaced.
  void add(Node *v, std::size_t turn) {
    int later = turn_of[static_cast<unsigned char>(v->data.name)];
    if (later > static_cast<int>(turn))
      at[static_cast<std::size_t>(later)].push_back(
          static_cast<std::uint32_t>(nodes.size()));
    nodes.push_back(v);
    replaced.push_back(false);
    inserted.emplace_back(0, 0);
  }

  // Marks item `i` replaced; `varied` when the answer holds variables,
  // whose items come next.
  void begin_answer(std::uint32_t i, bool varied) {
    replaced[i] = true;
    if (!varied)
      return;
    if (inserted.size() < nodes.size())
      inserted.resize(nodes.size());
    inserted[i].first = static_cast<std::uint32_t>(nodes.size());
  }
  void end_answer(std::uint32_t i) {
    inserted[i].second = static_cast<std::uint32_t>(nodes.size());
  }

  // The variables left when the pass is over, in the order of the formula:
  // an item that was replaced stands for the items of its answer. Letters
  // that are `skipped` for good are left out.
  std::vector<Node *> left(const bool (&skipped)[256]) const {
    std::vector<Node *> out;
    if (inserted.empty())
      return out; // every item was replaced by a number or skipped
    std::vector<std::pair<std::uint32_t, std::uint32_t>> todo;
    for (std::uint32_t i = 0; i < first_items; ++i) {
      todo.push_back({i, i + 1});
      while (!todo.empty()) {
        auto &range = todo.back();
        if (range.first == range.second) {
          todo.pop_back();
          continue;
        }
        std::uint32_t j = range.first++;
        if (!replaced[j]) {
          if (!skipped[static_cast<unsigned char>(nodes[j]->data.name)])
            out.push_back(nodes[j]);
        } else if (j < inserted.size())
          todo.push_back(inserted[j]);
      }
    }
    return out;
  }
};

// Overwrites the occurrence `n` with its own copy of `value`.
void replace(Node *n, const Node *value) {
  if (value->type == TYPE_NUMBER || value->type == TYPE_VARIABLE)
    *n = *value;
  else
    take_over(n, copy_tree(value));
}

// Where answers come from: the given values, standard input, and what the
// call records of them.
struct Asking {
  std::FILE *in;
  const GivenValues *given;
  Transcript &t;
  bool recorded; // whether the caller asked for the transcript
  std::string line;

  const Node *given_value(char letter) const {
    auto c = static_cast<unsigned char>(letter);
    return given && c < 128 ? given->of[c] : nullptr;
  }
};

enum Answer { ANSWERED, SKIPPED, GAVE_UP };

// Puts into `value` the answer for `letter`, reduced: its given value, or
// else the first line read that parses, after a prompt for each line.
// SKIPPED without input and a given value, GAVE_UP when input ends or
// Ctrl-C gives the formula up.
Answer answer_for(char letter, Asking &a, TreePtr &value) {
  Transcript &t = a.t;
  // A given answer stands for the text typed at the prompt.
  value.reset(copy_tree(a.given_value(letter)));
  if (value && t.given.find(letter) == std::string::npos)
    t.given += letter;
  if (!value && !a.in)
    return SKIPPED;
  while (!value) {
    // The prompt is written as it stands rather than through printf's
    // format: a file of a million formulas writes a million of them.
    char prompt[] = "value of variable ?: ";
    prompt[sizeof "value of variable " - 1] = letter;
    Read read = read_prompted(a.in, t.out, prompt, sizeof prompt - 1, a.line);
    if (read == READ_INTERRUPTED)
      return GAVE_UP; // Ctrl-C at the terminal gives up the formula
    if (read == READ_END) {
      t.failure = "cannot read value of variable ";
      t.failure += letter;
      std::fprintf(stderr, "%s\n", t.failure.c_str());
      return GAVE_UP;
    }
    ++t.lines;
    value = parse_reporting_to(a.line, t.out);
    if (!value)
      std::fputs("cannot create parse tree\n", stderr);
    else if (a.recorded)
      t.asked.push_back({letter, a.line});
  }
  reduce(value.get());
  return ANSWERED;
}

// Asks for the variables of the tree and puts the answers in, as
// replace_variables says. The first answers of the first pass may have
// been read already: `answered` holds them, reduced, in turn.
bool substitute(Node **root, Asking &a, std::vector<TreePtr> answered) {
  // Each pass asks for the letters that the tree holds when it begins, in
  // order of first occurrence, and overwrites every occurrence of a letter
  // with its answer, also inside answers inserted earlier in the pass. A
  // letter that an answer brings in is asked for in this pass if its turn
  // is still to come, and otherwise in the next one. Without input, only
  // the letters with given values are put in, and only those bring on
  // another pass: the others are skipped for good. Only the first pass
  // walks the tree: a pass hands the next one the variables it put in, in
  // the order of the formula, so that all passes together cost the nodes
  // they put in, not the size of the tree each time.
  bool skipped[256] = {};
  Pass pass;
  each_variable<struct FindVariablesTag>(*root, [&pass](Node *n) {
    pass.add_first(n);
    return false;
  });
  for (bool first = true; !pass.nodes.empty(); first = false) {
    for (std::size_t turn = 0; turn < pass.letters.size(); ++turn) {
      char letter = pass.letters[turn];
      TreePtr value;
      if (first && turn < answered.size()) {
        value = std::move(answered[turn]);
      } else {
        Answer got = answer_for(letter, a, value);
        if (got == GAVE_UP)
          return false;
        if (got == SKIPPED) {
          skipped[static_cast<unsigned char>(letter)] = true;
          continue;
        }
      }
      bool varied = has_variables(value.get());
      for (std::size_t k = 0; k < pass.at[turn].size(); ++k) {
        std::uint32_t i = pass.at[turn][k];
        Node *n = pass.nodes[i];
        replace(n, value.get());
        pass.begin_answer(i, varied);
        if (!varied)
          continue;
        each_variable<struct InsertedTag>(n, [&pass, turn](Node *v) {
          pass.add(v, turn);
          return false;
        });
        pass.end_answer(i);
      }
    }
    pass = Pass(pass.left(skipped));
  }
  return true;
}

} // namespace

bool replace_variables(Node **root, std::FILE *in) {
  return replace_variables(root, in, nullptr);
}

bool replace_variables(Node **root, std::FILE *in, const GivenValues *given,
                       Transcript *transcript) {
  if ((*root)->type == TYPE_NUMBER)
    return true;
  Transcript unused;
  Asking a{
      in, given, transcript ? *transcript : unused, transcript != nullptr, {}};
  return substitute(root, a, {});
}

LetterSet letters_of_text(std::string_view text) {
  LetterSet set;
  for (char c : text)
    if (grammar::is_letter(c))
      set.add(c);
  return set;
}

Asked ask_values(Node **root, std::FILE *in, const GivenValues *given,
                 Transcript *transcript, const KnownLetters &known,
                 LetterValues &values) {
  if ((*root)->type == TYPE_NUMBER)
    return Asked::VALUES;
  Transcript unused;
  Asking a{
      in, given, transcript ? *transcript : unused, transcript != nullptr, {}};
  // The letters in order of first occurrence, as the first pass of
  // substitute lists them. Reduction tells them where it changed nothing
  // but the order of operands ((x-y+1)*z^2*... : group_factors, whose z is
  // first met half-way through the tree). Else the tree is walked until
  // every letter that it may hold is met: the rest cannot change the
  // order. Only a letter that reduction took out of the tree, or one first
  // met late in it, makes the walk go further: in (v-v)+... the search for
  // v reads the whole tree, as substitute's own walk does (vanished_letter
  // in bench/).
  std::string found;
  const std::string &order = known.ordered ? known.order : found;
  if (!known.ordered) {
    bool met[256] = {};
    int wanted = known.may_hold.count;
    each_variable<struct FirstLettersTag>(*root, [&](Node *n) {
      auto c = static_cast<unsigned char>(n->data.name);
      if (!met[c]) {
        met[c] = true;
        found += n->data.name;
        wanted -= known.may_hold.has[c];
      }
      return wanted == 0;
    });
  }
  std::vector<TreePtr> answered;
  for (char letter : order) {
    TreePtr value;
    if (answer_for(letter, a, value) == GAVE_UP)
      return Asked::FAILED;
    bool number = value->type == TYPE_NUMBER;
    if (number)
      values.of[static_cast<unsigned char>(letter)] = value->data.value;
    answered.push_back(std::move(value));
    // An answer that holds a letter puts it into the tree, to be asked in
    // its turn (x answered y+1: many_occurrences in bench/): the answers
    // so far go in with it, as substitute puts them in.
    if (!number)
      return substitute(root, a, std::move(answered)) ? Asked::REPLACED
                                                      : Asked::FAILED;
  }
  return Asked::VALUES;
}

bool ask_and_calculate(TreePtr &tree, const Reduced &told,
                       std::string_view term, std::FILE *in,
                       const GivenValues *given, Transcript *transcript,
                       long double &value) {
  // Every letter has its value then, so that reduction would fold the
  // tree to the value of its sorted form: the sort is done as evaluation
  // reaches each chain, in the one walk that releases the tree. Where
  // every answer is a number, evaluation looks the values up as it meets
  // the variables.
  KnownLetters known;
  known.ordered = told.as_sorted;
  if (known.ordered)
    known.order = told.letters;
  else
    known.may_hold = letters_of_text(term);
  LetterValues values;
  Node *root = tree.get();
  switch (ask_values(&root, in, given, transcript, known, values)) {
  case Asked::FAILED:
    return false;
  case Asked::VALUES:
    // A tree that reduction left as sorted, with no variable among the
    // operands of a sum or product, is in canonical order once the
    // variables stand for numbers: no chain is sorted again.
    value = told.as_sorted && !told.chain_letters
                ? calculate_and_delete(tree.release(), values)
                : calculate_sorted_and_delete(tree.release(), values);
    return true;
  case Asked::REPLACED:
    value = calculate_sorted_and_delete(tree.release());
    return true;
  }
  return true;
}

} // namespace quorvex
