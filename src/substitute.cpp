// Substitution: asking for the value of each variable and putting the
// reduced answer into every occurrence.
#include "substitute.h"

#include "grammar.h"
#include "io.h"
#include "reduce.h"
#include "rules.h"
#include "streams.h"
#include "walk.h"

#include <string>
#include <vector>

namespace quorvex {

namespace {

// Calls `visit` on every variable of the tree, in the order of the formula.
template <typename Tag, typename Visit>
void each_variable(Node *root, Visit visit) {
  walk<Tag>(root, [&visit](Node *n, Event e, Node *, int) {
    if (e == ENTER && is_variable(n))
      visit(n);
    return NEXT;
  });
}

bool has_variables(Node *root) {
  return !walk<struct HasVariablesTag>(root, [](Node *n, Event e, Node *, int) {
    return e == ENTER && is_variable(n) ? STOP : NEXT;
  });
}

// The variables of a tree, in one walk: the distinct letters in order of
// first occurrence, and where each letter occurs.
struct Occurrences {
  std::string letters;
  std::vector<std::vector<Node *>> at; // one list per letter

  void add(Node *n) {
    std::size_t i = letters.find(n->data.name);
    if (i == std::string::npos) {
      i = letters.size();
      letters += n->data.name;
      at.emplace_back();
    }
    at[i].push_back(n);
  }
};

Occurrences find_variables(Node *root) {
  Occurrences found;
  each_variable<struct FindVariablesTag>(root,
                                         [&found](Node *n) { found.add(n); });
  return found;
}

// Overwrites the occurrence `n` with its own copy of `value`.
void replace(Node *n, const Node *value) {
  if (value->type == TYPE_NUMBER || value->type == TYPE_VARIABLE)
    *n = *value;
  else
    take_over(n, copy_tree(value));
}

} // namespace

bool replace_variables(Node **root, std::FILE *in) {
  return replace_variables(root, in, nullptr);
}

bool replace_variables(Node **root, std::FILE *in, const GivenValues *given) {
  if ((*root)->type == TYPE_NUMBER)
    return true;
  auto given_value = [given](char letter) -> const Node * {
    auto c = static_cast<unsigned char>(letter);
    return given && c < 128 ? given->of[c] : nullptr;
  };
  std::string answer;
  // Each pass asks for the letters that the tree holds when it begins, in
  // order of first occurrence, and overwrites every occurrence of a letter
  // with its answer, also inside answers inserted earlier in the pass. A
  // letter that an answer brings in is asked for in this pass if its turn
  // is still to come, and otherwise in the next one. Without input, only
  // the letters with given values are put in, and only those bring on
  // another pass.
  for (bool again = true; again;) {
    again = false;
    Occurrences pass = find_variables(*root);
    for (std::size_t turn = 0; turn < pass.letters.size(); ++turn) {
      char letter = pass.letters[turn];
      // A given answer stands for the text typed at the prompt.
      TreePtr value(copy_tree(given_value(letter)));
      if (!value && !in)
        continue;
      while (!value) {
        std::printf("value of variable %c: ", letter);
        flush_prompt(in);
        if (!read_line(in, answer)) {
          std::fprintf(stderr, "cannot read value of variable %c\n", letter);
          return false;
        }
        value.reset(parse(answer));
        if (!value)
          std::fputs("cannot create parse tree\n", stderr);
      }
      reduce(value.get());
      bool varied = has_variables(value.get());
      for (Node *n : pass.at[turn]) {
        replace(n, value.get());
        if (!varied)
          continue;
        each_variable<struct InsertedTag>(n, [&](Node *v) {
          std::size_t later = pass.letters.find(v->data.name, turn + 1);
          if (later == std::string::npos)
            again = again || in != nullptr || given_value(v->data.name);
          else
            pass.at[later].push_back(v);
        });
      }
    }
  }
  return true;
}

} // namespace quorvex
