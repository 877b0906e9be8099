// Reduction: the whole tree sorted once, then the rules applied bottom-up,
// with like terms gathered as sum chains are settled.
#include "reduce.h"

#include "eval.h"
#include "order.h"
#include "rules.h"
#include "scratch.h"
#include "text.h"
#include "walk.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace quorvex {

namespace {

// What reduction knows of a sum chain once it is reduced: for each letter,
// the one simple product that gathered its like terms, or else how many lone
// occurrences of the letter stand in the chain. Below a reduced chain node
// every letter with a product has no lone occurrence left, so a chain node
// that adds one operand to a reduced chain can mostly be settled from this
// record instead of gathering over the whole chain again.
struct LikeTerms {
  struct Letter {
    char name;
    Node *product; // the product's record, or null
    std::size_t lone;
  };
  std::vector<Letter> letters;

  Letter *find(char name) {
    for (Letter &l : letters)
      if (l.name == name)
        return &l;
    return nullptr;
  }
  Letter &get(char name) {
    if (Letter *l = find(name))
      return *l;
    letters.push_back(Letter{name, nullptr, 0});
    return letters.back();
  }
};

// A reduced sub-tree: its node count (trees that read alike have equal
// counts, which spares most text comparisons) and, for a sum chain, its like
// terms.
struct Summary {
  std::size_t size;
  std::unique_ptr<LikeTerms> terms;
};

struct RuleContext {
  Summary *left;
  Summary *right;
  std::size_t removed = 0; // nodes that gathering took out of the chain
  std::unique_ptr<LikeTerms> terms;
};

void absorb_lone(Node *product) {
  Node *a = product->data.op.left, *b = product->data.op.right;
  if (is_variable(a))
    b->data.value += 1;
  else
    a->data.value += 1;
}

std::size_t removed_size(const Node *operand) {
  return is_variable(operand) ? 2 : 4; // the operand and one chain node
}

// Gathers the like terms over the whole chain below `top`: each simple
// product takes in the later ones of its letter, in slot order, and then
// absorbs the lone occurrences of its letter. A removed operand's parent
// takes over the sibling; the tables follow records that move.
std::unique_ptr<LikeTerms> gather_all(Node *top, std::size_t &removed) {
  std::vector<Node *> operands;
  std::unordered_map<Node *, Node *> parent;
  std::unordered_map<Node *, std::size_t> index;
  walk_chain(
      top, OP_ADD,
      [&](Node *owner, Node **slot) {
        index[*slot] = operands.size();
        operands.push_back(*slot);
        parent[*slot] = owner;
      },
      [&parent](Node *n, Shape) {
        for (Node *c : {n->data.op.left, n->data.op.right})
          if (is_chain_node(c, OP_ADD))
            parent[c] = n;
      });
  std::vector<bool> gone(operands.size());
  auto remove = [&](std::size_t i) {
    Node *x = operands[i];
    Node *p = parent.at(x);
    Node *s = p->data.op.left == x ? p->data.op.right : p->data.op.left;
    bool s_links = is_chain_node(s, OP_ADD);
    removed += removed_size(x);
    take_over(p, s);
    if (s_links) {
      parent[p->data.op.left] = p;
      parent[p->data.op.right] = p;
    } else {
      std::size_t j = index.at(s);
      operands[j] = p;
      index[p] = j;
    }
    delete_tree(x);
    gone[i] = true;
  };

  constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::vector<std::size_t> first(256, none);
  auto letter = [](const Node *n) {
    return static_cast<unsigned char>(n->data.name);
  };
  for (std::size_t i = 0; i < operands.size(); ++i) {
    if (!is_simple_product(operands[i]))
      continue;
    std::size_t &f = first[letter(product_variable(operands[i]))];
    if (f == none) {
      f = i;
      continue;
    }
    product_number(operands[f])->data.value +=
        product_number(operands[i])->data.value;
    remove(i);
  }
  for (std::size_t i = 0; i < operands.size(); ++i) {
    if (gone[i] || !is_variable(operands[i]))
      continue;
    std::size_t f = first[letter(operands[i])];
    if (f == none)
      continue;
    absorb_lone(operands[f]);
    remove(i);
  }

  if (!is_chain_node(top, OP_ADD))
    return nullptr;
  auto terms = std::make_unique<LikeTerms>();
  for (std::size_t i = 0; i < operands.size(); ++i) {
    if (gone[i])
      continue;
    Node *n = operands[i];
    if (is_simple_product(n) && first[letter(product_variable(n))] == i)
      terms->get(product_variable(n)->data.name).product = n;
    else if (is_variable(n))
      ++terms->get(n->data.name).lone;
  }
  return terms;
}

// Settles a chain node that adds the operand `x` to a reduced chain, whose
// like terms are `terms`; returns false, having changed nothing, when the
// whole chain must be gathered (a first product of a letter with lone
// occurrences below it).
bool gather_one(Node *n, Node *x, LikeTerms &terms, std::size_t &removed) {
  // The operand is a direct child of `n`: removing it lets `n` take over the
  // chain below.
  auto drop = [n, x, &removed] {
    removed += removed_size(x);
    keep_operand(n, n->data.op.left == x ? n->data.op.right : n->data.op.left);
  };
  if (is_simple_product(x)) {
    char name = product_variable(x)->data.name;
    LikeTerms::Letter *l = terms.find(name);
    if (l && l->product) {
      product_number(l->product)->data.value += product_number(x)->data.value;
      drop();
    } else if (l && l->lone > 0) {
      return false;
    } else {
      terms.get(name).product = x;
    }
  } else if (is_variable(x)) {
    LikeTerms::Letter *l = terms.find(x->data.name);
    if (l && l->product) {
      absorb_lone(l->product);
      drop();
    } else {
      ++terms.get(x->data.name).lone;
    }
  }
  return true;
}

void gather_sum(void *context, Node *n) {
  auto *c = static_cast<RuleContext *>(context);
  Node *l = n->data.op.left, *r = n->data.op.right;
  bool lc = is_chain_node(l, OP_ADD), rc = is_chain_node(r, OP_ADD);
  if (lc != rc) {
    Summary &chain = lc ? *c->left : *c->right;
    if (chain.terms && gather_one(n, lc ? r : l, *chain.terms, c->removed)) {
      c->terms = std::move(chain.terms);
      return;
    }
  }
  c->terms = gather_all(n, c->removed);
}

bool same_operands(void *context, const Node *l, const Node *r) {
  auto *c = static_cast<RuleContext *>(context);
  return c->left->size == c->right->size && cmp_trees(l, r);
}

// Applies the rules at `n`, whose `count` reduced operands are described by
// `operands`, and sums up the result.
Summary reduce_node(Node *n, Summary *operands, int count) {
  std::size_t total = 1;
  for (int i = 0; i < count; ++i)
    total += operands[i].size;
  bool binary = n->type == TYPE_OPERATOR && count == 2;
  bool ternary = n->type == TYPE_CONDITIONAL && count == 3;
  if (!binary && !ternary)
    return Summary{total, nullptr};
  RuleContext context{&operands[0], &operands[1], 0, nullptr};
  Rewrite w = apply_rules(n, RuleHooks{same_operands, gather_sum, &context});
  switch (w) {
  case Rewrite::number:
    return Summary{1, nullptr};
  case Rewrite::took_left:
    return std::move(operands[ternary ? 1 : 0]);
  case Rewrite::took_right:
    return std::move(operands[ternary ? 2 : 1]);
  case Rewrite::doubled:
    return Summary{2 + operands[1].size, nullptr};
  case Rewrite::squared:
    return Summary{3, nullptr};
  case Rewrite::gathered:
    return Summary{total - context.removed, is_chain_node(n, OP_ADD)
                                                ? std::move(context.terms)
                                                : nullptr};
  case Rewrite::none:
    break;
  }
  return Summary{total, nullptr};
}

} // namespace

void reduce(Node *root) {
  if (!root || root->type == TYPE_NUMBER || root->type == TYPE_VARIABLE)
    return;
  // One sort of the whole tree suffices: the sort that each level would
  // repeat meets a sub-tree that nothing has changed since, which is
  // already in canonical order.
  if (!sort_tree_has_variables(root)) {
    // Without variables every operator meets two numbers once its operands
    // are reduced, and every condition is a number: the whole tree folds,
    // bottom-up, to the value that evaluation gives on the sorted tree.
    long double value = calculate_parse_tree(root);
    Node *kids[3] = {nullptr, nullptr, nullptr};
    for (int i = arity_of(root); i-- > 0;)
      kids[i] = *child_slot(root, i);
    become_number(root, value);
    for (Node *k : kids)
      delete_tree(k);
    return;
  }
  // Post-order: a leaf is reduced as it stands, and a node once all its
  // children are, from the descriptions they left in `done`. The rules may
  // rewrite the node left, in place; the walk does not look at it again.
  Scratch<Summary, struct DoneTag> done;
  walk<struct ReduceTag>(root, [&done](Node *n, Event e, Node *, int) {
    if (e == ENTER && arity_of(n) == 0)
      done->push_back(Summary{1, nullptr});
    if (e != LEAVE || arity_of(n) == 0)
      return NEXT;
    int count = 0;
    for (int i = arity_of(n); i-- > 0;)
      count += *child_slot(n, i) != nullptr;
    Summary result = reduce_node(n, done->data() + done->size() - count, count);
    for (; count > 0; --count)
      done->pop_back();
    done->push_back(std::move(result));
    return NEXT;
  });
}

} // namespace quorvex
