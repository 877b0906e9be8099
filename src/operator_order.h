// The order of a chain's operator operands: the arrangement that exchange
// sorts on operator codes leave, built bottom-up along the chain in time
// linear in the shorter side of every merge.
#pragma once

#include "node.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvex {

/// A sorted sequence of operator nodes, keyed by their operator codes, in
/// the order that exchange sorts (for each A, for each B after A, exchange
/// when code(B) < code(A)) leave when they are applied to every sub-chain
/// from the innermost outwards. The nodes are only pointed at.
class OperatorOrder {
public:
  /// The codes it orders: the operator codes, from OP_ADD up to INVALID.
  /// Any other code is a broken tree.
  static constexpr std::int32_t kCodes = INVALID - OP_ADD;

  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }

  /// The exchange sort of the sequence followed by `x`.
  void insert(Node *x);
  /// The exchange sort of `a` followed by `b`, both built by this class.
  static OperatorOrder merge(OperatorOrder a, OperatorOrder b);

  template <typename Visit> void each(Visit visit) const {
    if (runs_.empty()) {
      for (std::size_t i = 0; i < size_; ++i)
        visit(few_[i].node);
      return;
    }
    for (const Run &r : runs_)
      r.each(visit);
  }

  /// A run of nodes with one code: a double-ended queue of two vectors,
  /// which stay unallocated until used.
  struct Run {
    std::int32_t key;
    std::vector<Node *> front; // reversed: the run begins at front.back()
    std::vector<Node *> back;  // then back[head..]
    std::size_t head = 0;

    std::size_t size() const { return front.size() + back.size() - head; }
    Node *pop_front();
    void push_back(Node *x) { back.push_back(x); }
    void push_front(Node *x) { front.push_back(x); }
    /// The first `steps` elements, one after the other, go to the end.
    void rotate(std::size_t steps = 1);
    /// `r`, of the same key, follows; the shorter of the two is copied.
    void append(Run &&r);
    template <typename Visit> void each(Visit visit) const {
      for (auto it = front.rbegin(); it != front.rend(); ++it)
        visit(*it);
      for (std::size_t i = head; i < back.size(); ++i)
        visit(back[i]);
    }
  };

private:
  // The index of the run of `key`, made when there is none.
  std::size_t find(std::int32_t key);
  // Moves the few elements held in place into runs.
  void spill();

  // Most orders are those of a group's own chain, of two or three operands,
  // as in (x*y+z/w)+...: up to kFew elements are held in place, with their
  // codes, sorted by the exchange sort as it is written, and go into runs,
  // which allocate, only when the order grows past them or takes a merge
  // into runs. Every long chain, as the sum of bench/'s group_letters,
  // takes runs.
  static constexpr std::size_t kFew = 3;
  struct Item {
    Node *node;
    std::int32_t code;
  };
  // The exchange sort of the sequence followed by `x`, of the code given.
  void insert(Item x);

  std::vector<Run> runs_; // ascending codes; empty while few_ holds them
  std::size_t size_ = 0;
  Item few_[kFew] = {};
};

static_assert(OP_ADD + OperatorOrder::kCodes == INVALID,
              "every operator code has its place, and only those");

} // namespace quorvex
