// Short chains put into canonical order on the stack, for order.cpp alone.
#pragma once

#include "node.h"
#include "operator_order.h"
#include "order.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace quorvex {

// These steps are order.cpp's own, of internal linkage as its others: the
// compiler inlines them into its paths as it would there (made inline
// functions of external linkage, collect_short_chain was compiled anew and
// inlined into its caller otherwise).
namespace {

// Whether OperatorOrder ranks operators of `code`: a chain with an operator
// operand of any other code is judged by the general path only.
bool ranked_code(std::int32_t code) {
  return code >= OP_ADD && code < OP_ADD + OperatorOrder::kCodes;
}

// The few operands of a short chain, held on the stack in place of the
// vectors that a long chain needs.
template <typename T, std::size_t N> class Few {
public:
  void push_back(T x) { items_[size_++] = x; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T *data() { return items_; }
  T *begin() { return items_; }
  T *end() { return items_ + size_; }
  const T *begin() const { return items_; }
  const T *end() const { return items_ + size_; }
  T &operator[](std::size_t i) { return items_[i]; }
  T operator[](std::size_t i) const { return items_[i]; }

private:
  T items_[N];
  std::size_t size_ = 0;
};

// Chains of up to this many operands, nearly all of them, are sorted with
// their operands on the stack.
constexpr std::size_t kShortChain = 8;

// A short chain as it is collected: its slots, and its operands by kind.
struct ShortChain {
  Few<Node **, kShortChain> slots;
  Few<long double, kShortChain> values; // of the numbers that are not NaN
  Few<Node *, kShortChain> variables, operators, conditionals;
  std::size_t nodes_left = kShortChain - 1;
};

// Adds one slot of a short chain and its operand; false for an operand
// that only the general path judges: an empty place, a record of no known
// kind, or an operator code that OperatorOrder refuses. Always inline: the
// compiler left it a call of its own, made for every slot of every short
// chain.
[[gnu::always_inline]] inline bool add_short_slot(Node **slot, ShortChain &c) {
  Node *n = *slot;
  if (!n)
    return false;
  // Numbers, the most common operands, are told apart first: the switch
  // below is a jump through a table, which the processor mispredicts
  // from one operand to the next.
  Kind kind = is_number(n) ? Kind::number : kind_of(n);
  switch (kind) {
  case Kind::number:
    if (!std::isnan(n->data.value))
      c.values.push_back(n->data.value);
    break;
  case Kind::variable:
    c.variables.push_back(n);
    break;
  case Kind::operator_:
    if (!ranked_code(n->data.op.operator_))
      return false;
    c.operators.push_back(n);
    break;
  case Kind::conditional:
    c.conditionals.push_back(n);
    break;
  case Kind::invalid:
    return false;
  }
  c.slots.push_back(slot);
  return true;
}

// Collects the slots of the chain below `n` in the order walk_chain reports
// them, and exchange-sorts the operator operands of every sub-chain once
// all of them are in, innermost first: the order that OperatorOrder builds,
// taken literally, which for a few operands is cheaper than its runs. False
// when the chain has more than kShortChain operands (a sum of nine terms
// takes the general path; distinct_numbers and the group families of
// bench/ are much longer) or an operand that add_short_slot refuses; the
// tree is not changed either way. The recursion is as deep as the chain
// has nodes, at most kShortChain - 1.
bool collect_short_chain(Node *n, std::int32_t op, ShortChain &c) {
  if (c.nodes_left == 0)
    return false;
  --c.nodes_left;
  Operator &o = n->data.op;
  bool lc = is_chain_node(o.left, op), rc = is_chain_node(o.right, op);
  std::size_t first = c.operators.size();
  if (lc && !collect_short_chain(o.left, op, c))
    return false;
  if (rc && !collect_short_chain(o.right, op, c))
    return false;
  if (!lc && !add_short_slot(&o.left, c))
    return false;
  if (!rc && !add_short_slot(&o.right, c))
    return false;
  auto code = [](const Node *x) { return x->data.op.operator_; };
  Few<Node *, kShortChain> &v = c.operators;
  for (std::size_t i = first; i < v.size(); ++i)
    for (std::size_t j = i + 1; j < v.size(); ++j)
      if (code(v[j]) < code(v[i]))
        std::swap(v[i], v[j]);
  return true;
}

// A chain of two nodes and three operands, which most formulas hold
// (a+b+c, 2*x*y, the products that minus signs make), put into canonical
// order without collecting it: the steps of the short chains' path taken
// on its three slots, in registers. False, with the tree unchanged, for a
// chain of another shape (a+b+c+d takes the short path) or an operand
// that only the general path judges.
bool sort_three(Node *head) {
  Operator &o = head->data.op;
  std::int32_t op = o.operator_;
  bool lc = is_chain_node(o.left, op);
  if (lc == is_chain_node(o.right, op))
    return false;
  Operator &in = (lc ? o.left : o.right)->data.op;
  if (is_chain_node(in.left, op) || is_chain_node(in.right, op))
    return false;
  // Slot order: the inner node's two slots, then the head's other one.
  Node **slots[3] = {&in.left, &in.right, lc ? &o.right : &o.left};
  Node *numbers[3], *letters[3], *operators[3], *conditionals[3];
  long double values[3]; // of the numbers that are not NaN
  int nn = 0, nv = 0, nl = 0, no = 0, nc = 0;
  for (Node **slot : slots) {
    Node *n = *slot;
    if (!n)
      return false;
    switch (is_number(n) ? Kind::number : kind_of(n)) {
    case Kind::number:
      numbers[nn++] = n;
      if (long double v = n->data.value; !std::isnan(v))
        values[nv++] = v;
      break;
    case Kind::variable:
      letters[nl++] = n;
      break;
    case Kind::operator_:
      if (!ranked_code(n->data.op.operator_))
        return false;
      operators[no++] = n;
      break;
    case Kind::conditional:
      conditionals[nc++] = n;
      break;
    case Kind::invalid:
      return false;
    }
  }
  // Values ascend by a stable sort: of three values, none can be a zero
  // between two of the other sign that the short path's counting would
  // group, since such a row is in order already.
  auto stable = [](auto *first, int count, auto less) {
    for (int i = 1; i < count; ++i)
      for (int j = i; j > 0 && less(first[j], first[j - 1]); --j)
        std::swap(first[j], first[j - 1]);
  };
  bool sorted = std::is_sorted(values, values + nv);
  if (!sorted)
    stable(values, nv, [](long double a, long double b) { return a < b; });
  stable(letters, nl, [](const Node *a, const Node *b) {
    return static_cast<signed char>(a->data.name) <
           static_cast<signed char>(b->data.name);
  });
  // The exchange sort of the operators. The inner node's own, which the
  // short path runs first, is the exchange of the first two slots, which
  // is the first step of the whole chain's, so it is not repeated.
  auto code = [](const Node *x) { return x->data.op.operator_; };
  for (int i = 0; i < no; ++i)
    for (int j = i + 1; j < no; ++j)
      if (code(operators[j]) < code(operators[i]))
        std::swap(operators[i], operators[j]);
  int at = 0, next = 0;
  for (int i = 0; i < nn; ++i) {
    Node *n = numbers[i];
    if (!sorted && !std::isnan(n->data.value))
      n->data.value = values[next++];
    *slots[at++] = n;
  }
  for (int i = 0; i < nl; ++i)
    *slots[at++] = letters[i];
  for (int i = 0; i < no; ++i)
    *slots[at++] = operators[i];
  for (int i = 0; i < nc; ++i)
    *slots[at++] = conditionals[i];
  return true;
}

} // namespace

} // namespace quorvex
