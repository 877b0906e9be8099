// Like terms of sum chains, gathered as reduction settles each chain
// bottom-up, and what reduction knows of each reduced sub-tree.
#pragma once

#include "node.h"
#include "rules.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace quorvex {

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

// The rules' context at one node of the reduction.
struct RuleContext {
  Summary *left;
  Summary *right;
  Parents *parents;
  std::size_t removed = 0; // nodes that gathering took out of the chain
  std::unique_ptr<LikeTerms> terms;
};

/// `n` is a sum chain node now, with `terms`: products held by `was` are held
/// by `n`, and where the chain is indexed, its chain children learn their
/// parent.
void adopt(Node *n, const Node *was, LikeTerms *terms, Parents &parents);

/// Takes the absorbed occurrences out of the sum chain below `top` that
/// `part` describes, in one walk, before the chain is read as a whole.
void settle(Summary &part, Node *top, Parents &parents);

/// Settles the like terms of the sum chain node `n`, whose chain children
/// are reduced and summed up in the context, by the step for what its two
/// sides are.
void gather_sum(RuleContext *c, Node *n);

} // namespace quorvex
