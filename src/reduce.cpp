// Reduction: the whole tree sorted once, then the rules applied bottom-up,
// with like terms gathered as sum chains are settled.
#include "reduce.h"

#include "eval.h"
#include "order.h"
#include "rules.h"
#include "scratch.h"
#include "text.h"
#include "walk.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace quorvex {

namespace {

// Like terms of a sum chain, gathered as the chain is settled bottom-up.
//
// What reduction knows of a reduced sum chain: for each letter, the one
// simple product that gathered its like terms (with the chain node that
// holds it), or else how many lone occurrences of the letter stand in it.
// Below a reduced chain node every letter with a product has no lone
// occurrence left. A chain node then settles from the records of its chain
// children instead of gathering over the whole chain again:
//
//   a new operand (the chain below is on one side): it comes after the
//   chain's operands in slot order, so a product or lone occurrence of a
//   letter with a product is taken in by that product and leaves at once;
//   a product of a letter with only lone occurrences is the first product
//   and takes them all in;
//
//   a chain on both sides (L's slots come first): per letter, R's product
//   merges into L's, a product takes in the other side's lone occurrences,
//   lone counts add up.
//
// Removing an operand deep in a chain is the costly part. A product leaves
// through the chain node that holds it, which its record names, and that
// node's parent, which a map from chain node to parent gives; the removed
// node's parent is relinked to the sibling, so that no other record moves
// and the records stay true. Only such merges ask the map, so a chain
// enters it, in one walk, when it first takes part in one (or meets a
// chain that did): each chain node is entered once. Lone occurrences that a
// product absorbed stay in the chain, counted out of its size, until the chain
// is complete: where the chain ends (its parent is no sum) or before its text
// is compared, one post-order walk drops every variable of the letters
// concerned and contracts the chain nodes left with one child. A walk for each
// absorbing product instead made a+b+...+z+a+b+...+2a+2b+...+2z walk the
// chain once for each of its 26 letters. A walk follows at least one
// absorption, and a letter absorbs at most once in a chain but where
// chains merge, so there are no more walks than letters and merges. The
// rest costs O(52) per chain node, and each removal O(1).
struct LikeTerms {
  struct Letter {
    char name;
    Node *product; // the product's record, or null
    Node *holder;  // the chain node with the product in a slot
    std::size_t lone;
    // Lone occurrences that the product absorbed, still in the chain.
    std::size_t absorbed = 0;
  };
  std::vector<Letter> letters;
  // Whether any letter has absorbed occurrences still in the chain.
  bool absorbed = false;
  // Whether the map of parents knows every chain node of the chain.
  bool indexed = false;

  Letter *find(char name) {
    for (Letter &l : letters)
      if (l.name == name)
        return &l;
    return nullptr;
  }
  Letter &get(char name) {
    if (Letter *l = find(name))
      return *l;
    letters.push_back(Letter{name, nullptr, nullptr, 0});
    return letters.back();
  }
  // The products held by `from` are held by `to` now.
  void moved(const Node *from, Node *to) {
    for (Letter &l : letters)
      if (l.product && l.holder == from)
        l.holder = to;
  }
  Letter *of_product(const Node *n) {
    if (!is_simple_product(n))
      return nullptr;
    Letter *l = find(product_variable(n)->data.name);
    return l && l->product == n ? l : nullptr;
  }
};

// The parent of the chain nodes of the sum chains that meet in merges, kept
// true as chains change: open addressing on the record's address, stale entries
// of released records are never read.
class Parents {
public:
  void set(const Node *child, Node *parent) {
    if (4 * (used_ + 1) > 3 * slots_.size())
      grow();
    std::size_t i = probe(child);
    if (!slots_[i].first)
      ++used_;
    slots_[i] = {child, parent};
  }
  Node *get(const Node *child) const {
    if (slots_.empty())
      return nullptr;
    const auto &slot = slots_[probe(child)];
    return slot.first ? slot.second : nullptr;
  }

private:
  std::size_t probe(const Node *key) const {
    std::size_t mask = slots_.size() - 1;
    auto h = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
    auto i = static_cast<std::size_t>((h * 0x9E3779B97F4A7C15ull) >> shift_);
    while (slots_[i].first && slots_[i].first != key)
      i = (i + 1) & mask;
    return i;
  }
  void grow() {
    std::vector<std::pair<const Node *, Node *>> old(
        slots_.empty() ? 64 : 2 * slots_.size());
    old.swap(slots_);
    used_ = 0;
    shift_ = 64;
    for (std::size_t n = slots_.size(); n > 1; n >>= 1)
      --shift_;
    for (const auto &slot : old)
      if (slot.first)
        set(slot.first, slot.second);
  }

  std::vector<std::pair<const Node *, Node *>> slots_;
  std::size_t used_ = 0;
  int shift_ = 64; // 64 less log2 of the size
};

// A reduced sub-tree: its node count (trees that read alike have equal
// counts, which spares most text comparisons) and, for a sum chain, its like
// terms.
struct Summary {
  std::size_t size = 0;
  std::unique_ptr<LikeTerms> terms;
};

} // namespace

// The rules' context at one node of the reduction.
struct RuleContext {
  Summary *left;
  Summary *right;
  Parents *parents;
  std::size_t removed = 0; // nodes that gathering took out of the chain
  std::unique_ptr<LikeTerms> terms;
};

namespace {

void absorb_lone(Node *product, std::size_t times) {
  Node *a = product->data.op.left, *b = product->data.op.right;
  Node *number = is_variable(a) ? b : a;
  // One occurrence after the other, as each is met.
  for (std::size_t i = 0; i < times; ++i)
    number->data.value += 1;
}

// The operand fields of a chain node, by child index or by child.
Node **slot_at(Node *parent, int index) {
  return index == 0 ? &parent->data.op.left : &parent->data.op.right;
}

Node **slot_of(Node *parent, const Node *child) {
  return parent->data.op.left == child ? &parent->data.op.left
                                       : &parent->data.op.right;
}

// `n` is a sum chain node now, with `terms`: products held by `was` are held
// by `n`, and where the chain is indexed, its chain children learn their
// parent.
void adopt(Node *n, const Node *was, LikeTerms *terms, Parents &parents) {
  if (terms && was)
    terms->moved(was, n);
  if (terms && !terms->indexed)
    return;
  for (Node *c : {n->data.op.left, n->data.op.right})
    if (is_chain_node(c, OP_ADD))
      parents.set(c, n);
}

// Enters every chain node of the chain below `top` in the map of parents.
void index_chain(Node *top, LikeTerms &terms, Parents &parents) {
  if (terms.indexed)
    return;
  walk_chain(
      top, OP_ADD, [](Node *, Node **) {},
      [&parents](Node *n, Shape) { adopt(n, nullptr, nullptr, parents); });
  terms.indexed = true;
}

// Takes the product `x`, held in a slot of `holder`, out of the chain below
// the chain node `top`: the holder's other child takes the holder's place.
// `pending` lists products still to be taken out, whose holders are kept
// true as well.
void remove_product(Node *top, Node *x, Node *holder, LikeTerms &terms,
                    Parents &parents,
                    std::vector<std::pair<Node *, Node *>> &pending) {
  Node *sibling =
      holder->data.op.left == x ? holder->data.op.right : holder->data.op.left;
  delete_tree(x);
  if (holder == top) {
    // The top keeps its record: it takes over the sibling.
    take_over(top, sibling);
    if (is_chain_node(top, OP_ADD))
      adopt(top, sibling, &terms, parents);
    for (auto &[product, at] : pending)
      if (at == sibling)
        at = top;
    return;
  }
  Node *grand = parents.get(holder);
  *slot_of(grand, holder) = sibling;
  delete_node(holder);
  if (is_chain_node(sibling, OP_ADD)) {
    parents.set(sibling, grand);
    return;
  }
  if (LikeTerms::Letter *l = terms.of_product(sibling))
    l->holder = grand;
  for (auto &[product, at] : pending)
    if (product == sibling)
      at = grand;
}

// Drops every variable whose letter is in `letters` from the chain below
// `top`, in one post-order walk, and contracts the chain nodes left with one
// child; returns how many variables left.
std::size_t remove_lone(Node *top, const bool (&letters)[256], LikeTerms &terms,
                        Parents &parents) {
  std::size_t count = 0;
  walk<struct RemoveLoneTag>(
      top, [&](Node *n, Event e, Node *parent, int index) {
        if (e == ENTER)
          return is_chain_node(n, OP_ADD) ? NEXT : SKIP;
        if (e != LEAVE)
          return NEXT;
        if (is_variable(n) && parent &&
            letters[static_cast<unsigned char>(n->data.name)]) {
          *slot_at(parent, index) = nullptr;
          delete_node(n);
          ++count;
          return NEXT;
        }
        if (!is_chain_node(n, OP_ADD))
          return NEXT;
        Node *l = n->data.op.left, *r = n->data.op.right;
        if (l && r)
          return NEXT;
        if (!parent) {
          // The top (the walk starts there). At least one operand stays:
          // the other side holds a product.
          Node *other = l ? l : r;
          take_over(top, other);
          if (is_chain_node(top, OP_ADD))
            adopt(top, other, &terms, parents);
          return NEXT;
        }
        Node *other = l ? l : r;
        *slot_at(parent, index) = other;
        delete_node(n);
        if (!other)
          return NEXT;
        if (is_chain_node(other, OP_ADD))
          parents.set(other, parent);
        else if (LikeTerms::Letter *lt = terms.of_product(other))
          lt->holder = parent;
        return NEXT;
      });
  return count;
}

// The record of a chain that was not settled here; cannot happen for a
// reduced chain, which always carries its own, but is cheap to make: every
// letter's first product and the lone occurrences of the others.
std::unique_ptr<LikeTerms> terms_of(Node *top, Parents &parents) {
  auto terms = std::make_unique<LikeTerms>();
  walk_chain(
      top, OP_ADD,
      [&](Node *owner, Node **slot) {
        Node *x = *slot;
        if (is_simple_product(x)) {
          LikeTerms::Letter &l = terms->get(product_variable(x)->data.name);
          if (!l.product) {
            l.product = x;
            l.holder = owner;
          }
        } else if (is_variable(x)) {
          ++terms->get(x->data.name).lone;
        }
      },
      [&parents](Node *n, Shape) { adopt(n, nullptr, nullptr, parents); });
  terms->indexed = true;
  return terms;
}

// What gathering takes out of a sum, in nodes, so that the count of the
// sum's nodes stays true: a simple product k*x is three records (the
// operator, the number, the letter), a lone letter one, and each that
// leaves takes along the record of the sum node that held it.
constexpr std::size_t kProductNodes = 3;
constexpr std::size_t kLetterNodes = 1;
constexpr std::size_t kHolderNodes = 1;

// The product `product` of the letter `l` absorbs `times` lone occurrences,
// which stay in the chain until it is settled, and out of its count now.
void absorb_all(RuleContext *c, LikeTerms &terms, LikeTerms::Letter &l,
                Node *product, std::size_t times) {
  if (times == 0)
    return;
  absorb_lone(product, times);
  l.absorbed += times;
  terms.absorbed = true;
  c->removed += (kLetterNodes + kHolderNodes) * times;
}

// Takes the absorbed occurrences out of the sum chain below `top` that
// `part` describes, in one walk, before the chain is read as a whole.
void settle(Summary &part, Node *top, Parents &parents) {
  LikeTerms *terms = part.terms.get();
  if (!terms || !terms->absorbed)
    return;
  bool letters[256] = {};
  std::size_t expected = 0;
  for (LikeTerms::Letter &l : terms->letters) {
    letters[static_cast<unsigned char>(l.name)] = l.absorbed > 0;
    expected += l.absorbed;
    l.absorbed = 0;
  }
  terms->absorbed = false;
  if (remove_lone(top, letters, *terms, parents) != expected)
    corrupt_chain();
  if (!is_chain_node(top, OP_ADD))
    part.terms.reset();
}

// The like terms of `side`, the chain operand that `part` describes; made
// now if the chain did not bring them. Only a merge of two chains asks for
// parents, so the map is filled for the chains that take part in one: a
// chain built one operand at a time is indexed in one walk when it first
// does, and kept up from then on.
std::unique_ptr<LikeTerms> terms_for(Summary &part, Node *side,
                                     Parents &parents) {
  if (!part.terms)
    part.terms = terms_of(side, parents);
  return std::move(part.terms);
}

// The letter of a simple product or of a lone variable, else 0.
char like_letter(const Node *x) {
  if (is_simple_product(x))
    return product_variable(x)->data.name;
  return is_variable(x) ? x->data.name : 0;
}

// Neither operand of the sum `n` is a sum chain: when they are like terms
// (at least one a simple product), they become one; otherwise they start
// the record of the chain's like terms, the left one first.
void gather_two_operands(RuleContext *c, Node *n) {
  Node *l = n->data.op.left, *r = n->data.op.right;
  bool lp = is_simple_product(l), rp = is_simple_product(r);
  char name = like_letter(l);
  if ((lp || rp) && name && name == like_letter(r)) {
    if (lp && rp)
      product_number(l)->data.value += product_number(r)->data.value;
    else
      absorb_lone(lp ? l : r, 1);
    // The operand kept is a product; the other leaves, with the sum's own
    // record, which the kept one takes over.
    c->removed += (lp && rp ? kProductNodes : kLetterNodes) + kHolderNodes;
    keep_operand(n, lp ? l : r);
    return;
  }
  auto terms = std::make_unique<LikeTerms>();
  for (Node *x : {l, r}) {
    if (is_simple_product(x)) {
      LikeTerms::Letter &lt = terms->get(product_variable(x)->data.name);
      lt.product = x;
      lt.holder = n;
    } else if (is_variable(x)) {
      ++terms->get(x->data.name).lone;
    }
  }
  c->terms = std::move(terms);
}

// One side of the sum `n` is a sum chain, the other a single operand `x`,
// which joins the chain's like terms: a product adds its number to the
// letter's product, or becomes that product and absorbs the letter's lone
// occurrences, and a lone letter adds one to the product or counts as one
// more lone occurrence.
void gather_operand_into_chain(RuleContext *c, Node *n, bool chain_left) {
  Parents &parents = *c->parents;
  Node *chain = chain_left ? n->data.op.left : n->data.op.right;
  Node *x = chain_left ? n->data.op.right : n->data.op.left;
  std::unique_ptr<LikeTerms> terms =
      terms_for(chain_left ? *c->left : *c->right, chain, parents);
  if (terms->indexed)
    parents.set(chain, n);
  // `x` leaves: the chain takes the place of the sum node.
  auto drop_x = [&](std::size_t nodes) {
    c->removed += nodes + kHolderNodes;
    keep_operand(n, chain);
    adopt(n, chain, terms.get(), parents);
  };
  if (is_simple_product(x)) {
    LikeTerms::Letter &lt = terms->get(product_variable(x)->data.name);
    if (lt.product) {
      product_number(lt.product)->data.value += product_number(x)->data.value;
      drop_x(kProductNodes);
    } else {
      lt.product = x;
      lt.holder = n;
      absorb_all(c, *terms, lt, x, lt.lone);
      lt.lone = 0;
    }
  } else if (is_variable(x)) {
    LikeTerms::Letter &lt = terms->get(x->data.name);
    if (lt.product) {
      absorb_lone(lt.product, 1);
      drop_x(kLetterNodes);
    } else {
      ++lt.lone;
    }
  }
  c->terms = is_chain_node(n, OP_ADD) ? std::move(terms) : nullptr;
}

// Both sides of the sum `n` are sum chains: the right one's letters join
// the left one's record. Where both have a product of a letter, the right
// one's leaves; where one side has the product and the other lone
// occurrences, the product absorbs them and they leave.
void merge_chains(RuleContext *c, Node *n) {
  Parents &parents = *c->parents;
  Node *l = n->data.op.left, *r = n->data.op.right;
  std::unique_ptr<LikeTerms> terms = terms_for(*c->left, l, parents);
  std::unique_ptr<LikeTerms> right = terms_for(*c->right, r, parents);
  std::vector<std::pair<Node *, Node *>> merged; // R's products that leave
  for (const LikeTerms::Letter &b : right->letters) {
    LikeTerms::Letter &a = terms->get(b.name);
    // Occurrences absorbed on either side stay absorbed.
    a.absorbed += b.absorbed;
    terms->absorbed = terms->absorbed || b.absorbed > 0;
    if (a.product && b.product) {
      product_number(a.product)->data.value +=
          product_number(b.product)->data.value;
      merged.push_back({b.product, b.holder});
    } else if (a.product) {
      absorb_all(c, *terms, a, a.product, b.lone);
    } else if (b.product) {
      absorb_all(c, *terms, a, b.product, a.lone);
      a.product = b.product;
      a.holder = b.holder;
      a.lone = 0;
    } else {
      a.lone += b.lone;
    }
  }
  // Only taking a product out asks the map, and the map is a table far
  // larger than the caches: a merge that takes none out leaves two chains
  // that are not in it out of it (a sum of groups without simple products
  // never enters it), and one that does enters both. A chain once in the
  // map stays in it, so each chain node enters it once.
  if (!merged.empty() || terms->indexed || right->indexed) {
    index_chain(l, *terms, parents);
    index_chain(r, *right, parents);
    parents.set(l, n);
    parents.set(r, n);
  }
  // Taken out one by one; a product's holder may change as others leave.
  while (!merged.empty()) {
    auto [x, holder] = merged.back();
    merged.pop_back();
    c->removed += kProductNodes + kHolderNodes;
    remove_product(n, x, holder, *terms, parents, merged);
  }
  c->terms = is_chain_node(n, OP_ADD) ? std::move(terms) : nullptr;
}

// Settles the like terms of the sum chain node `n`, whose chain children
// are reduced and summed up in the context, by the step for what its two
// sides are.
void gather_sum(RuleContext *c, Node *n) {
  bool lc = is_chain_node(n->data.op.left, OP_ADD);
  bool rc = is_chain_node(n->data.op.right, OP_ADD);
  if (lc && rc)
    merge_chains(c, n);
  else if (lc || rc)
    gather_operand_into_chain(c, n, lc);
  else
    gather_two_operands(c, n);
}

// Whether two reduced operands read alike. Over a whole reduction this
// costs O(n log n), whatever gathering does between the levels:
//
// - The texts are compared only when the counts agree, and a comparison of
//   two operands of s nodes each costs O(s) (one is listed whole, the other
//   up to the first difference). Each node is compared at most once, when
//   the walk leaves it.
// - Rewriting never adds to a sub-tree: it releases nodes, re-types one in
//   place, relinks a parent to a sibling deep in a chain, or copies a child
//   into its parent's record, and the one node it creates, the 2 of T+T,
//   takes the place of a whole operand. So what stands in a slot of a node
//   when it is left is part of what stood there in the sorted tree that
//   the reduction began with, and s is at most the smaller of the node's
//   two operands there.
// - Summed over all nodes, the smaller operand's size in one fixed tree is
//   O(n log n): charge it to the smaller operand's nodes. A node lies in the
//   smaller operand of at most log2 n of its ancestors, since each such
//   ancestor is at least twice the size of the one before.
bool same_operands(RuleContext *c, const Node *l, const Node *r) {
  if (c->left->size != c->right->size)
    return false;
  settle(*c->left, const_cast<Node *>(l), *c->parents);
  settle(*c->right, const_cast<Node *>(r), *c->parents);
  return cmp_trees(l, r);
}

// Applies the rules at `n`, whose `count` reduced operands are described by
// `operands`, and sums up the result.
Summary reduce_node(Node *n, Summary *operands, int count, Parents &parents) {
  std::size_t total = 1;
  for (int i = 0; i < count; ++i)
    total += operands[i].size;
  bool binary = n->type == TYPE_OPERATOR && count == 2;
  bool ternary = n->type == TYPE_CONDITIONAL && count == 3;
  if (!binary && !ternary)
    return Summary{total, nullptr};
  RuleContext context{&operands[0], &operands[1], &parents, 0, nullptr};
  Node *kids[3] = {nullptr, nullptr, nullptr};
  for (int i = arity_of(n); i-- > 0;)
    kids[i] = *child_slot(n, i);
  Rewrite w = apply_rules(n, RuleHooks{same_operands, gather_sum, &context});
  // A node that took over a sum chain heads it now, in its own record.
  auto took = [&](Summary &part, Node *child) {
    if (is_chain_node(n, OP_ADD))
      adopt(n, child, part.terms.get(), parents);
    return std::move(part);
  };
  switch (w) {
  case Rewrite::number:
    return Summary{1, nullptr};
  case Rewrite::took_left:
    return took(operands[ternary ? 1 : 0], kids[ternary ? 1 : 0]);
  case Rewrite::took_right:
    return took(operands[ternary ? 2 : 1], kids[ternary ? 2 : 1]);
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
    // The children are evaluated as they are released, in one walk.
    become_number(root, calculate_and_delete_children(root));
    return;
  }
  // Post-order: a leaf is reduced as it stands, and a node once all its
  // children are, from the descriptions they left in `done`. The rules may
  // rewrite the node left, in place; the walk does not look at it again.
  // A leaf, as parsed or as rewritten, reads as one node without like terms,
  // so only a node that is left with children leaves its description: the
  // descriptions waiting are those of the finished sub-trees beside the
  // walk's path, not of every leaf beside it (x+(x+(x+...)) leaves none).
  Scratch<Summary, struct DoneTag> done;
  Parents parents;
  walk<struct ReduceTag>(root, [&](Node *n, Event e, Node *, int) {
    if (e != LEAVE || arity_of(n) == 0)
      return NEXT;
    Node *kids[3];
    int count = 0, kept = 0;
    for (int i = 0; i < arity_of(n); ++i)
      if (Node *c = *child_slot(n, i)) {
        kids[count++] = c;
        kept += arity_of(c) > 0;
      }
    // The kept descriptions are the last ones, in the children's order.
    Summary operands[3];
    Summary *from = done->data() + done->size() - kept;
    for (int i = 0; i < count; ++i)
      operands[i] =
          arity_of(kids[i]) > 0 ? std::move(*from++) : Summary{1, nullptr};
    done->erase(done->end() - kept, done->end());
    // A sum chain ends below any node but a sum.
    if (!is_chain_node(n, OP_ADD) || count != 2)
      for (int i = 0; i < count; ++i)
        settle(operands[i], kids[i], parents);
    Summary result = reduce_node(n, operands, count, parents);
    if (arity_of(n) > 0)
      done->push_back(std::move(result));
    return NEXT;
  });
  if (!done->empty())
    settle(done->back(), root, parents);
}

} // namespace quorvex
