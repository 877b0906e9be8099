// Canonical order: the operands of every sum and product are put into slot
// order, numbers first, then letters, operator operands, conditionals.
#include "order.h"

#include "failure.h"
#include "list.h"
#include "operator_order.h"
#include "ops.h"
#include "order_values.h"
#include "scratch.h"
#include "short_chain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace quorvex {

Node *get_parent(Node *root, const Node *search) {
  // A node has at most one parent, so the order of the search cannot change
  // its result.
  Node *found = nullptr;
  walk<struct GetParentTag>(root, [&](Node *n, Event e, Node *parent, int) {
    if (e != ENTER || n != search)
      return NEXT;
    found = parent;
    return STOP;
  });
  return found;
}

namespace {

// The class of an operand in canonical order.
int class_of(const Node *n) {
  switch (kind_of(n)) {
  case Kind::number:
    return 0;
  case Kind::variable:
    return 1;
  case Kind::operator_:
    return 2;
  case Kind::conditional:
    return 3;
  case Kind::invalid:
    break;
  }
  corrupt_chain();
}

// A slot of a long chain, with the class of its operand (class_of) in the
// two lowest bits of the slot's address (slots are operand fields, aligned
// to more): the sort tells the operands apart as it walks the chain, and
// reads no operand record a second time but a number's, whose value moves.
struct MarkedSlot {
  std::uintptr_t bits;
};
static_assert(alignof(Node *) >= 4);

inline Node **slot_address(Node **slot) { return slot; }
inline Node **slot_address(MarkedSlot slot) {
  return reinterpret_cast<Node **>(slot.bits & ~std::uintptr_t{3});
}
inline int class_bits(MarkedSlot slot) { return slot.bits & 3; }
inline bool holds_number(Node **slot) { return is_number(*slot); }
inline bool holds_number(MarkedSlot slot) { return class_bits(slot) == 0; }

// Puts the operands of one chain back into its slots in canonical order,
// given its slots in slot order; the values of its numbers that are not NaN
// and its variables, both in slot order; a call that visits its operator
// operands in the order that the exchange sorts leave; and its
// conditionals. Tells whether the chain has a letter among its operands.
template <typename Slots, typename Values, typename Nodes,
          typename EachOperator>
bool place_operands(const Slots &slots, Values &values, Nodes &variables,
                    EachOperator each_operator, const Nodes &conditionals) {
  // As the exchange sort does, the number records stay in slot order and
  // their values move: sorting a plain array of values spares chasing every
  // record. A NaN compares false with everything, so the exchange sorts
  // never move one: NaNs keep their places, the other values ascend.
  bool sorted = std::is_sorted(values.begin(), values.end());
  if (!sorted)
    sort_values(values.data(), values.data() + values.size());
  if (variables.size() > 1)
    sort_letters(variables.data(), variables.data() + variables.size());

  // The numbers move to the front slots in their slot order; a slot is read
  // before any slot behind it is written.
  std::size_t i = 0;
  auto next = values.begin();
  for (auto slot : slots) {
    if (!holds_number(slot))
      continue;
    Node *n = *slot_address(slot);
    if (!sorted && !std::isnan(n->data.value))
      n->data.value = *next++;
    *slot_address(slots[i++]) = n;
  }
  auto fill = [&](Node *n) { *slot_address(slots[i++]) = n; };
  for (Node *n : variables)
    fill(n);
  each_operator(fill);
  for (Node *n : conditionals)
    fill(n);
  return !variables.empty();
}

// Puts one whole chain into canonical order and queues its compound
// operands, whose own chains are sorted independently. Tells whether the
// chain has a letter among its operands.
template <typename Queue>
bool sort_chain(Node *top, std::int32_t op, Queue &queued, bool short_chains);

// The first path of sort_chain: the chain below `top` sorted with its
// operands on the stack. False, with the tree unchanged, when
// collect_short_chain refuses it; else `letters` tells whether the chain
// has a letter among its operands.
template <typename Queue>
bool sort_short_chain(Node *top, std::int32_t op, Queue &queued,
                      bool &letters) {
  ShortChain chain;
  if (!collect_short_chain(top, op, chain))
    return false;
  for (Node *n : chain.operators)
    queued.push_back(n);
  for (Node *n : chain.conditionals)
    queued.push_back(n);
  letters = place_operands(
      chain.slots, chain.values, chain.variables,
      [&chain](auto fill) {
        for (Node *n : chain.operators)
          fill(n);
      },
      chain.conditionals);
  return true;
}

template <typename Queue>
bool sort_chain(Node *top, std::int32_t op, Queue &queued, bool short_chains) {
  bool letters = false;
  if (short_chains && sort_short_chain(top, op, queued, letters))
    return letters;

  // One walk of the chain reads each operand's record once: its kind marks
  // its slot, and an operator joins the order of its sub-chain as the walk
  // leaves the chain node that holds it.
  Scratch<MarkedSlot, struct SlotsTag> slots;
  Scratch<OperatorOrder, struct OrdersTag> orders;
  std::size_t numbers = 0, letters_met = 0;
  auto add = [&](OperatorOrder &order, Node **slot) {
    Node *operand = *slot;
    int cl = class_of(operand);
    numbers += cl == 0;
    letters_met += cl == 1;
    if (cl == 2)
      order.insert(operand);
    slots->push_back(MarkedSlot{reinterpret_cast<std::uintptr_t>(slot) |
                                static_cast<std::uintptr_t>(cl)});
  };
  walk_chain(
      top, op, [](Node *, Node **) {},
      [&](Node *n, Shape shape) {
        Operator &o = n->data.op;
        switch (shape) {
        case NO_CHAIN:
          orders->emplace_back();
          add(orders->back(), &o.left);
          add(orders->back(), &o.right);
          break;
        case LEFT_CHAIN:
          add(orders->back(), &o.right);
          break;
        case RIGHT_CHAIN:
          add(orders->back(), &o.left);
          break;
        case BOTH_CHAINS: {
          OperatorOrder right = std::move(orders->back());
          orders->pop_back();
          orders->back() =
              OperatorOrder::merge(std::move(orders->back()), std::move(right));
          break;
        }
        }
      });

  Scratch<long double, struct NumberValuesTag> values;
  Scratch<Node *, struct VariablesTag> variables;
  Scratch<Node *, struct ConditionalsTag> conditionals;
  // Room for every number and letter at once: a vector that doubles as it
  // fills holds its old and its new copy for a moment, which for a chain of
  // a million numbers is the peak of the whole run.
  values->reserve(numbers);
  variables->reserve(letters_met);
  // The records read again are the chain nodes', which hold the slots, and
  // the numbers'.
  for (MarkedSlot slot : *slots) {
    Node *n = *slot_address(slot);
    switch (class_bits(slot)) {
    case 0:
      if (long double v = n->data.value; !std::isnan(v))
        values->push_back(v);
      break;
    case 1:
      variables->push_back(n);
      break;
    case 2:
      queued.push_back(n);
      break;
    case 3:
      conditionals->push_back(n);
      queued.push_back(n);
      break;
    }
  }
  return place_operands(
      *slots, *values, *variables,
      [&orders](auto fill) { orders->back().each(fill); }, *conditionals);
}

// A chain of one node, the most common one, sorted without the machinery:
// its two operands change places when the right one is of an earlier
// class, or of the same class with a smaller key.
template <typename Queue> bool sort_pair(Node *n, Queue &queued) {
  Operator &o = n->data.op;
  int cl = class_of(o.left), cr = class_of(o.right);
  bool swap = cr < cl;
  if (cr == cl) {
    switch (cl) {
    case 0:
      swap = o.right->data.value < o.left->data.value;
      break;
    case 1:
      swap = static_cast<signed char>(o.right->data.name) <
             static_cast<signed char>(o.left->data.name);
      break;
    case 2:
      swap = o.right->data.op.operator_ < o.left->data.op.operator_;
      break;
    }
  }
  if (swap) {
    std::swap(o.left, o.right);
    std::swap(cl, cr);
  }
  // Operators and conditionals, the last two classes, have operands of
  // their own.
  if (cl >= 2)
    queued.push_back(o.left);
  if (cr >= 2)
    queued.push_back(o.right);
  return cl == 1 || cr == 1;
}

// The sort of sort_tree_has_variables, which sorts short chains on the stack
// unless told not to.
bool sort_all(Node *root, bool short_chains) {
  // A chain is sorted whole when it is met at its head, and goes no further:
  // its operands that have operands of their own are queued, and each is met
  // in turn; so are the operands of any other operator or conditional, which
  // spares a walk of its own for each group of (a-b)+(c-d)+... No node is met
  // twice, and since every chain is sorted independently of the others, the
  // order in which they are met does not matter.
  bool variables = false;
  Scratch<Node *, struct SortQueueTag> queued;
  // The queue holds operators and conditionals only.
  auto meet = [&](Node *n) {
    if (!n)
      return;
    if (n->type == TYPE_VARIABLE)
      variables = true;
    else if (n->type == TYPE_OPERATOR || n->type == TYPE_CONDITIONAL)
      queued->push_back(n);
  };
  meet(root);
  while (!queued->empty()) {
    Node *n = queued->back();
    queued->pop_back();
    // The children are met from the last to the first, so that they are
    // taken from the queue in order.
    if (n->type == TYPE_CONDITIONAL) {
      meet(n->data.con.false_);
      meet(n->data.con.true_);
      meet(n->data.con.condition);
      continue;
    }
    Operator &o = n->data.op;
    if (!exchangeable(o.operator_)) {
      meet(o.right);
      meet(o.left);
      continue;
    }
    bool pair = o.left && o.right && !is_chain_node(o.left, o.operator_) &&
                !is_chain_node(o.right, o.operator_);
    bool letters = pair ? sort_pair(n, *queued)
                        : sort_chain(n, o.operator_, *queued, short_chains);
    variables = variables || letters;
  }
  return variables;
}

// Whether the chain below `head` is in canonical order already, so that
// sorting it would leave every slot as it is: its operands ascend by
// class, the values of its numbers that are not NaN ascend, and so do its
// letters and its operators' codes; no exchange sort moves anything in a
// row that ascends, nor does the sort of values or of letters. After
// substitution most chains of a large formula are so, since only those
// with a letter among their own operands change ((1+(x-y))*...*z^2*...
// has none), and evaluation then spares their sort. Past the first
// operand out of place the walk reads no operand, only the chain's own
// nodes: a chain that only its last operands spoil costs one walk of its
// nodes more than the sort alone (the letters of all_letters answered
// in descending order, or a long answer put in behind them).
// With `values`, each operand read is first put in (put_value).
bool in_canonical_order(Node *head, const LetterValues *values) {
  std::int32_t op = head->data.op.operator_;
  bool ordered = true;
  int last_class = 0;
  long double last_value = 0;
  bool any_value = false;
  int last_key = 0; // a letter's or an operator code's, within a class
  walk_chain(
      head, op,
      [&](Node *, Node **slot) {
        if (!ordered)
          return;
        Node *n = *slot;
        if (!n) {
          ordered = false;
          return;
        }
        if (values)
          put_value(n, *values);
        int cl, key = 0;
        switch (kind_of(n)) {
        case Kind::number:
          cl = 0;
          break;
        case Kind::variable:
          cl = 1;
          key = static_cast<signed char>(n->data.name);
          break;
        case Kind::operator_:
          cl = 2;
          key = n->data.op.operator_;
          if (!ranked_code(key))
            ordered = false;
          break;
        case Kind::conditional:
          cl = 3;
          break;
        case Kind::invalid:
        default:
          ordered = false;
          return;
        }
        if (cl < last_class) {
          ordered = false;
          return;
        }
        if (cl == last_class && key < last_key)
          ordered = false;
        last_key = key;
        last_class = cl;
        if (cl == 0) {
          long double v = n->data.value;
          if (!std::isnan(v)) {
            if (any_value && v < last_value)
              ordered = false;
            last_value = v;
            any_value = true;
          }
        }
      },
      [](Node *, Shape) {});
  return ordered;
}

// Puts in the values of the variables among the operands of the chain
// below `n` (put_value), as long as the chain has at most `nodes_left`
// nodes; false once it has more, with some of them put in. The recursion
// is as deep as the chain has nodes, at most kShortChain - 1.
bool put_values_in_short_chain(Node *n, std::int32_t op,
                               const LetterValues &values,
                               std::size_t &nodes_left) {
  if (nodes_left == 0)
    return false;
  --nodes_left;
  for (Node *c : {n->data.op.left, n->data.op.right}) {
    if (is_chain_node(c, op)) {
      if (!put_values_in_short_chain(c, op, values, nodes_left))
        return false;
    } else if (c) {
      put_value(c, values);
    }
  }
  return true;
}

// The same for a chain of any length.
void put_values_in_chain(Node *head, const LetterValues &values) {
  walk_chain(
      head, head->data.op.operator_,
      [&values](Node *, Node **slot) {
        if (*slot)
          put_value(*slot, values);
      },
      [](Node *, Shape) {});
}

// The chain's compound operands are not queued by sort_chain_at: the
// caller reaches each of them in turn.
struct NoQueue {
  void push_back(Node *) {}
};

// Sorts the chain that `head` heads when it is of one node, and says
// whether it was; a longer chain is left as it is.
inline bool sorted_as_one_node(Node *head) {
  Operator &o = head->data.op;
  if (is_chain_node(o.left, o.operator_) || is_chain_node(o.right, o.operator_))
    return false;
  NoQueue none;
  sort_pair(head, none);
  return true;
}

// sort_chain_at, with `values` when the chain's variables stand for
// numbers. Every path but the general one reads only the operands of a
// chain of at most kShortChain operands, which are put in first; the
// check of canonical order puts in each operand it reads, and the rest
// before the general path. Out of line, so that sort_chain_at does not
// take on its set-up for a chain of one node.
[[gnu::noinline]] void sort_chain_with(Node *head, const LetterValues *values) {
  NoQueue none;
  Operator &o = head->data.op;
  if (values) {
    std::size_t nodes_left = kShortChain - 1;
    put_values_in_short_chain(head, o.operator_, *values, nodes_left);
  }
  bool letters; // the caller asks none
  if (sorted_as_one_node(head) || sort_three(head))
    return;
  // A short chain is sorted before it is checked: its sort on the stack
  // costs less than the walk that would find it in order, which spares
  // only the general path's work.
  if (sort_short_chain(head, o.operator_, none, letters))
    return;
  if (!in_canonical_order(head, values)) {
    if (values)
      put_values_in_chain(head, *values);
    sort_chain(head, o.operator_, none, false);
  }
}

} // namespace

List *get_operands(Node *root, std::int32_t op) {
  if (!is_chain_node(root, op))
    return nullptr;
  List *l = new_list();
  walk_chain(
      root, op, [l](Node *, Node **slot) { add_node(l, *slot); },
      [](Node *, Shape) {});
  return l;
}

bool sort_tree_has_variables(Node *root) { return sort_all(root, true); }

void sort_chain_at(Node *head) {
  // A chain of one node, most of the chains that evaluation sorts, is
  // ordered here, without the set-up of the function that handles every
  // chain (it has the stack of the short chains, and keeps every register
  // it may use); a longer one, such as the two nodes of (a+b)+c, goes on
  // there.
  if (!sorted_as_one_node(head))
    sort_chain_with(head, nullptr);
}

void sort_chain_at(Node *head, const LetterValues &values) {
  sort_chain_with(head, &values);
}

bool sort_tree_generally(Node *root) { return sort_all(root, false); }

void sort_tree(Node *root) { sort_tree_has_variables(root); }

} // namespace quorvex
