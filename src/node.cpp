// Node records and their pool, the constructors, the release of trees and
// the deep copy.
#include "node.h"

#include "failure.h"
#include "ops.h"
#include "scratch.h"
#include "walk.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace quorvex {

namespace {

// The slabs, linked through the left operand field of their first record,
// which is never handed out. They live as long as the process; keeping them
// linked makes them reachable, not lost.
Node *slabs = nullptr;

// The formula texts that update cached, by node. Only the tests cache any,
// so the table stays empty in a run of the program.
std::unordered_map<const Node *, char *> &formulas() {
  static std::unordered_map<const Node *, char *> table;
  return table;
}

// Gives back a record that is not null, with its formula text.
void give_back(Node *n) {
  if (n->has_formula)
    set_formula(n, nullptr);
  if (detail::kNodePool) {
    n->data.op.left = detail::free_records;
    detail::free_records = n;
  } else {
    std::free(n);
  }
}

} // namespace

namespace detail {

Node *free_records = nullptr;

Node *take_from_new_slab() {
  constexpr std::size_t kSlab = 4096;
  auto *slab = static_cast<Node *>(std::calloc(kSlab, sizeof(Node)));
  if (!slab)
    die("calloc(node)");
  slab->data.op.left = slabs;
  slabs = slab;
  for (std::size_t i = kSlab; i-- > 2;) {
    slab[i].data.op.left = free_records;
    free_records = slab + i;
  }
  return slab + 1;
}

Node *calloc_record() {
  auto *n = static_cast<Node *>(std::calloc(1, sizeof(Node)));
  if (!n)
    die("calloc(node)");
  return n;
}

void release_rare(Node *n) {
  if (n->type == INVALID)
    report_invalid_node();
  give_back(n);
}

} // namespace detail

Node *new_node() { return detail::zeroed_record(); }

const char *formula_of(const Node *n) {
  if (!n->has_formula)
    return nullptr;
  auto found = formulas().find(n);
  return found == formulas().end() ? nullptr : found->second;
}

void set_formula(Node *n, char *text) {
  if (n->has_formula) {
    auto found = formulas().find(n);
    if (found != formulas().end()) {
      std::free(found->second);
      formulas().erase(found);
    }
  }
  n->has_formula = text != nullptr;
  if (text)
    formulas()[n] = text;
}

void move_record(Node *to, Node *from) {
  char *text = nullptr;
  if (from->has_formula) {
    auto found = formulas().find(from);
    if (found != formulas().end()) {
      text = found->second;
      formulas().erase(found);
    }
    from->has_formula = false;
  }
  set_formula(to, nullptr);
  *to = *from;
  to->has_formula = false;
  set_formula(to, text);
}

Node *new_operator_node(char op) { return new_coded_operator_node(atoo(op)); }

Node *new_conditional_node(Node *condition, Node *true_, Node *false_) {
  Node *n = detail::zeroed_record();
  n->type = TYPE_CONDITIONAL;
  n->data.con = Conditional{condition, true_, false_};
  return n;
}

void delete_node(Node *old) {
  if (old)
    give_back(old);
}

namespace {

// Release is the one walk that does not use the traversal of walk.h, for
// the sake of the node pool: records are taken from it last released,
// first out, so the order in which a tree is released is the order in
// which the next formula's records are laid out. Releasing each node
// before its children, leaves first and from left to right, gives the
// next parse its records in the order it takes them, as neighbours in
// memory. The post-order that the traversal gives scatters them more with
// every formula, and made release ten times slower and whole runs a third
// slower. A worklist holds the compound children still to release; for a
// chain it stays a few entries long, where the traversal would keep a
// frame for every level. Kept out of line, so that releasing a single
// record does not pay for setting up the worklist.
[[gnu::noinline]] void delete_compound_tree(Node *old) {
  Scratch<Node *, struct DeleteTreeTag> todo;
  todo->push_back(old);
  while (!todo->empty()) {
    Node *n = todo->back();
    todo->pop_back();
    for (int i = 0, arity = arity_of(n); i < arity; ++i) {
      Node *k = *child_slot(n, i);
      if (k && arity_of(k) == 0)
        release_node(k);
      else if (k)
        todo->push_back(k);
    }
    release_node(n);
  }
}

} // namespace

void delete_tree(Node *old) {
  // Most trees released on their own are single records, which need no
  // worklist.
  if (!old)
    return;
  if (arity_of(old) == 0)
    release_node(old);
  else
    delete_compound_tree(old);
}

Node *copy_tree(const Node *root) {
  // Each record is copied whole as it is entered, and the copy put into its
  // parent's copy, in the place the original holds; `copies` holds the
  // copies of the nodes entered and not yet left.
  Node *top = nullptr;
  Scratch<Node *, struct CopyTreeTag> copies;
  walk<struct CopyTreeTag>(
      root, [&](const Node *n, Event e, const Node *parent, int index) {
        if (e == LEAVE) {
          copies->pop_back();
          return NEXT;
        }
        if (e == ENTER) {
          Node *to = new_node();
          *to = *n;
          to->has_formula = false;
          if (const char *text = formula_of(n)) {
            char *copy = strdup(text);
            if (!copy)
              die("strdup");
            set_formula(to, copy);
          }
          if (parent)
            *child_slot(copies->back(), index) = to;
          else
            top = to;
          copies->push_back(to);
        }
        return NEXT;
      });
  return top;
}

} // namespace quorvex
