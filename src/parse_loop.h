// The parts of the parser's loop (grammar.cpp) that are not the loop
// itself: what waits on its stack, the table of what a character does
// after an operand, and the stack.
#pragma once

#include "node.h"
#include "ops.h"
#include "scratch.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quorvex::parse_loop {

// What waits on the stack for the operand being read. The binary operators
// stand there as kOperator plus their level, so that every kind of group
// compares below every operator: popping the operators that bind at least
// as tightly as a new one stops at the innermost group by itself. A minus
// sign before a factor, K -> '-' K, waits there as the multiplication by
// -1 that it becomes, above every level (kNegation below): whatever
// follows the factor pops it first.
enum Pending : std::uint8_t {
  BOTTOM,      // the whole text: T, then the end of the text
  OPEN,        // '(' T, then ')'
  AWAIT_COLON, // T's condition '?' S, then ':'; holds the condition
  AWAIT_FALSE, // T's condition '?' S ':' S; holds condition and branch
  kOperator,   // a binary operator of level LEVEL_NONE, which none has
};

constexpr std::uint8_t pending_operator(Level level) {
  // Two enums are added on purpose: an operator's place counts its level
  // up from kOperator.
  return static_cast<std::uint8_t>(static_cast<int>(kOperator) +
                                   static_cast<int>(level));
}
static_assert(pending_operator(LEVEL_POWER) > pending_operator(LEVEL_PRODUCT) &&
                  pending_operator(LEVEL_PRODUCT) > pending_operator(LEVEL_SUM),
              "a tighter level stands higher");

// A minus sign's product with -1: above the tightest level and above the
// bound of a row of it that would group to the right.
constexpr std::uint8_t kNegation =
    pending_operator(static_cast<Level>(LEVEL_POWER + 2));

// What a character does after an operand, from one load: the row of
// kFollow[implicit][c], where `implicit` says that implicit factors ended
// the operand, after which an operator that binds tighter than a product
// may no longer follow. An operator's row gives its code, what it leaves
// pending and the lowest pending operator that it takes as its left
// operand; any other character's row leaves nothing pending and takes
// every operator down to the innermost group.
struct Follow {
  std::int32_t code;
  std::uint8_t pending; // BOTTOM, which no operator leaves, for none
  std::uint8_t bound;
};

inline const std::array<std::array<Follow, 256>, 2> kFollow = [] {
  std::array<std::array<Follow, 256>, 2> rows{};
  for (int implicit = 0; implicit < 2; ++implicit)
    for (int c = 0; c < 256; ++c) {
      Follow &f =
          rows[static_cast<std::size_t>(implicit)][static_cast<std::size_t>(c)];
      f = Follow{INVALID, BOTTOM, pending_operator(LEVEL_SUM)};
      const Op *o = op_for(static_cast<char>(c));
      if (!o || o->level == LEVEL_NONE ||
          (implicit && o->level > LEVEL_PRODUCT))
        continue;
      // A row that groups to the right leaves its own level pending.
      f = Follow{o->code, pending_operator(o->level),
                 o->grouping == GROUP_LEFT
                     ? pending_operator(o->level)
                     : pending_operator(static_cast<Level>(o->level + 1))};
    }
  return rows;
}();

// A stack of the parser's: every step of the loop pushes or pops, so its
// top is a plain pointer, where a vector would read its own ends back at
// each step. The top stays in the object, on the loop's frame: kept in a
// register of the loop's instead, it took one that the cursor needed, the
// cursor went through memory and the parse took longer. The first kLocal
// entries, all that most formulas need, are kept in the stack object
// itself; a deeper one moves to a borrowed vector, which doubles as it
// grows.
template <typename T, typename Tag> class Stack {
public:
  Stack() = default;
  Stack(const Stack &) = delete;
  Stack &operator=(const Stack &) = delete;

  void push_back(T x) {
    if (top_ == limit_)
      grow();
    *top_++ = x;
  }
  T &back() { return top_[-1]; }
  void pop_back() { --top_; }
  const T *begin() const { return base_; }
  const T *end() const { return top_; }

private:
  static constexpr std::size_t kLocal = 64;

  [[gnu::noinline]] void grow() {
    auto size = static_cast<std::size_t>(top_ - base_);
    if (!spill_)
      spill_.emplace();
    std::vector<T> &v = **spill_;
    if (base_ == local_)
      v.assign(local_, top_);
    v.resize(2 * size);
    base_ = v.data();
    top_ = base_ + size;
    limit_ = base_ + v.size();
  }

  T local_[kLocal];
  T *base_ = local_, *top_ = local_, *limit_ = local_ + kLocal;
  // Borrowed when the stack first outgrows its own entries: most texts
  // never do, and the borrow and its return cost more than their parse's
  // pushes.
  std::optional<Scratch<T, Tag>> spill_;
};

} // namespace quorvex::parse_loop
