// Settling a sum or product chain into normal form: its numbers folded,
// like terms gathered, repeated letters squared, the rest ordered and hung.
#include "normal_chain.h"

#include "numeral.h"
#include "ops.h"
#include "order.h"
#include "rules.h"
#include "scratch.h"
#include "text.h"
#include "walk.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quorvex {

namespace {

// How the text of a number reads back, which decides where the sort puts
// it: a plain literal, a minus sign before a plain literal or before one
// with an exponent, a literal with an exponent, or a quotient.
enum class Syntax { plain, negative, negative_exponent, exponent, quotient };

Syntax syntax_of(long double v) {
  const std::string &text = numeral_in_place(v).text;
  if (text.find('/') != std::string::npos)
    return Syntax::quotient;
  bool exponent = text.find('E') != std::string::npos;
  if (text[0] == '-')
    return exponent ? Syntax::negative_exponent : Syntax::negative;
  return exponent ? Syntax::exponent : Syntax::plain;
}

// A new number of the value that the text of `v` reads back as. It is set
// after the node is made, since new_number_node would round `v` to double.
Node *new_numeral(long double v) {
  Node *n = new_number_node(0);
  n->data.value = v;
  to_numeral(n);
  return n;
}

// The nodes of `n`, counted up to `limit`.
std::size_t count_up_to(const Node *n, std::size_t limit) {
  std::size_t count = 0;
  walk<struct CountTag>(n, [&](const Node *, Event e, const Node *, int) {
    if (e != ENTER)
      return NEXT;
    return ++count >= limit ? STOP : NEXT;
  });
  return count;
}

// An operand of a chain as it is settled, with its place in the order: its
// rank (number, letter, operator, conditional), within that the letter or
// the operator code (a number whose text reads as an operator first among
// the operators of that code), and the order in which it came.
struct Item {
  Node *node;
  std::uint32_t key;
  std::size_t order;
};

constexpr std::uint32_t kFront = 0; // the number that stands first

constexpr std::uint32_t rank_key(std::uint32_t rank, std::uint32_t within) {
  return rank << 12 | within;
}
constexpr std::uint32_t operator_key(std::int32_t code, bool number) {
  return rank_key(2, static_cast<std::uint32_t>(code) * 2 + (number ? 0 : 1));
}
constexpr std::uint32_t rank_of(std::uint32_t key) { return key >> 12; }

std::uint32_t key_of(const Node *n) {
  switch (kind_of(n)) {
  case Kind::variable:
    return rank_key(1, static_cast<std::uint32_t>(
                           static_cast<signed char>(n->data.name) + 128));
  case Kind::operator_:
    return operator_key(n->data.op.operator_, false);
  case Kind::number:
    return kFront;
  case Kind::conditional:
  case Kind::invalid:
    break;
  }
  return rank_key(3, 0);
}

// Where a number stands among the operands of a chain of `op` once its
// text is read back: first, as a number, or first among the operators
// of the code its text reads as. A minus sign makes a product, which in a
// product joins the chain (settle_product parts it where it must).
std::uint32_t number_key(long double v, std::int32_t op) {
  Syntax syntax = syntax_of(v);
  switch (syntax) {
  case Syntax::plain:
    return kFront;
  case Syntax::negative:
  case Syntax::negative_exponent:
    if (op == OP_ADD)
      return operator_key(OP_MUL, true);
    return syntax == Syntax::negative ? kFront : operator_key(OP_EXP10, true);
  case Syntax::exponent:
    return operator_key(OP_EXP10, true);
  case Syntax::quotient:
    break;
  }
  return operator_key(OP_DIV, true);
}

// The result of a chain whose operands are all gone but one number.
bool only_number(std::vector<Item> &items, long double &value) {
  if (items.size() != 1 || !is_number(items[0].node))
    return false;
  value = items[0].node->data.value;
  delete_node(items[0].node);
  items.clear();
  return true;
}

bool before(const Item &a, const Item &b) {
  return a.key != b.key ? a.key < b.key : a.order < b.order;
}

constexpr std::uint32_t kKeys = 4 << 12;

void put_in_order(std::vector<Item> &items) {
  if (std::is_sorted(items.begin(), items.end(), before)) {
  } else if (items.size() < 512) {
    std::sort(items.begin(), items.end(), before);
  } else {
    // A long chain has few distinct keys: counted, in one pass each way,
    // the order of arrival kept within a key.
    Scratch<std::size_t, struct KeyCountsTag> counts;
    counts->assign(kKeys + 1, 0);
    for (const Item &it : items)
      ++(*counts)[it.key + 1];
    for (std::uint32_t k = 0; k < kKeys; ++k)
      (*counts)[k + 1] += (*counts)[k];
    Scratch<Item, struct SortedItemsTag> sorted;
    sorted->resize(items.size());
    for (const Item &it : items) // already in order of arrival
      (*sorted)[(*counts)[it.key]++] = it;
    items.swap(*sorted);
  }
  for (std::size_t i = 0; i < items.size(); ++i)
    items[i].order = i;
}

// Folds the numbers among `ops` into one, in their order, with the operator
// `code`; the others stay in `ops`. Returns the number, as its text reads
// back, or null.
Node *fold_numbers(std::vector<Node *> &ops, std::int32_t code) {
  Node *number = nullptr;
  std::size_t kept = 0;
  for (Node *x : ops) {
    if (!is_number(x)) {
      ops[kept++] = x;
      continue;
    }
    if (!number) {
      number = x;
      continue;
    }
    number->data.value = apply_code(code, number->data.value, x->data.value);
    delete_node(x);
  }
  ops.resize(kept);
  if (number)
    to_numeral(number);
  return number;
}

// Hangs `items` in their order from `head` as the parser builds a chain of
// `op`, ((a op b) op c)..., taking chain nodes from `spare` and releasing
// those left over. A single operand takes the head's place.
void hang(Node *head, std::int32_t op, const std::vector<Item> &items,
          std::vector<Node *> &spare) {
  if (items.size() == 1) {
    for (Node *s : spare)
      delete_node(s);
    take_over(head, items[0].node);
    return;
  }
  // The spare nodes come bottom first, as walk_chain met them, and are
  // taken in that order, so that the walk that writes the text meets them
  // in about the order in which they lie in memory.
  Node *below = items[0].node;
  std::size_t used = 0;
  for (std::size_t i = 1; i < items.size(); ++i) {
    Node *n = head;
    if (i + 1 < items.size())
      n = used < spare.size() ? spare[used++] : new_coded_operator_node(op);
    n->type = TYPE_OPERATOR;
    n->data.op.operator_ = op;
    set_childs(n, below, items[i].node);
    below = n;
  }
  for (; used < spare.size(); ++used)
    delete_node(spare[used]);
}

// What settling a chain's operands gives: a number, when nothing else is
// left, or the operands in order.
struct Settled {
  bool number;
  long double value;
};

Settled settle_product(std::vector<Node *> &ops, std::vector<Item> &items);

// A new chain of `op` of `items` (at least one), as a tree of its own.
Node *new_chain(std::int32_t op, const std::vector<Item> &items) {
  if (items.size() == 1)
    return items[0].node;
  Node *head = new_coded_operator_node(op);
  Scratch<Node *, struct NewChainSpareTag> spare;
  hang(head, op, items, *spare);
  return head;
}

// The product of `ops` in normal form, as a tree of its own (a number when
// nothing else is left).
Node *new_product(std::vector<Node *> &ops) {
  Scratch<Item, struct NewProductTag> items;
  Settled s = settle_product(ops, *items);
  if (s.number)
    return new_numeral(s.value);
  return new_chain(OP_MUL, *items);
}

// The operands of a product, in normal form, each already in normal form
// and none a product itself: the numbers folded into one (a product with
// zero is zero, a factor one leaves), each repeated letter squared pair by
// pair, the rest in the order of the sort. The nodes of `ops` are the
// items' or released.
Settled settle_product(std::vector<Node *> &ops, std::vector<Item> &items) {
  items.clear();
  Node *number = fold_numbers(ops, OP_MUL);
  if (number && number->data.value == 0) {
    for (Node *x : ops)
      delete_tree(x);
    delete_node(number);
    return {true, 0};
  }
  if (number && number->data.value == 1) {
    delete_node(number);
    number = nullptr;
  }
  // The first of each pair of a letter becomes the square, in the place of
  // that letter's first occurrence; the second leaves.
  constexpr std::size_t kNone = ~std::size_t{0};
  std::size_t open[256];
  for (Node *x : ops)
    if (is_variable(x))
      open[static_cast<unsigned char>(x->data.name)] = kNone;
  bool others = false; // a letter or an operator among the factors
  for (Node *x : ops) {
    others = others || is_variable(x) || x->type == TYPE_OPERATOR;
    if (!is_variable(x)) {
      items.push_back({x, key_of(x), items.size()});
      continue;
    }
    std::size_t &first = open[static_cast<unsigned char>(x->data.name)];
    if (first == kNone) {
      first = items.size();
      items.push_back({x, key_of(x), items.size()});
      continue;
    }
    Item &it = items[first];
    it.node = set_childs(new_coded_operator_node(OP_POW), it.node,
                         new_number_node(2));
    it.key = operator_key(OP_POW, false);
    delete_node(x);
    first = kNone;
  }
  if (number) {
    std::uint32_t key = number_key(number->data.value, OP_MUL);
    // Read back, the -1 of a minus sign before a literal with an exponent
    // sorts first and the literal after the letters and operators, which
    // then stand between them: so they are parted. With only conditionals
    // beside, the two meet first and fold again.
    if (syntax_of(number->data.value) == Syntax::negative_exponent) {
      if (others) {
        number->data.value = -number->data.value;
        items.push_back({new_number_node(-1), kFront, items.size()});
      } else {
        key = kFront;
      }
    }
    items.push_back({number, key, items.size()});
  }
  long double v = 1;
  if (items.empty() || only_number(items, v))
    return {true, v};
  put_in_order(items);
  return {false, 0};
}

// Gathers the copies of `items[0]`, all the operands of its key, into one
// product m*T in normal form, in the place of the first.
void gather_copies(std::vector<Item> &items) {
  std::uint32_t key = items[0].key;
  std::size_t copies = 1;
  while (copies < items.size() && items[copies].key == key)
    ++copies;
  Node *t = items[0].node;
  Scratch<Node *, struct CopiesTag> factors;
  factors->push_back(new_numeral(static_cast<long double>(copies)));
  if (is_chain_node(t, OP_MUL)) {
    Scratch<Node *, struct CopyNodesTag> nodes;
    walk_chain(
        t, OP_MUL, [&](Node *, Node **slot) { factors->push_back(*slot); },
        [&](Node *n, Shape) { nodes->push_back(n); });
    for (Node *n : *nodes)
      delete_node(n);
  } else {
    factors->push_back(t);
  }
  for (std::size_t i = 1; i < copies; ++i)
    delete_tree(items[i].node);
  Node *product = new_product(*factors);
  items.erase(items.begin() + 1, items.begin() + static_cast<long>(copies));
  items[0].node = product;
  items[0].key = key_of(product);
}

// The operands of a sum, in normal form, each already in normal form and
// none a sum itself: the numbers folded into one (a zero leaves), the like
// terms of each letter, its lone occurrences and simple products k*x,
// gathered into one, the rest in the order of the sort, and the first two
// not the same tree. The nodes of `ops` are the items' or released. False
// when gathering copies gave a sum back, whose terms then join the others
// in `ops` to be settled again.
bool settle_sum_once(std::vector<Node *> &ops, std::vector<Item> &items,
                     Settled &settled) {
  items.clear();
  Node *number = fold_numbers(ops, OP_ADD);
  if (number && number->data.value == 0) {
    delete_node(number);
    number = nullptr;
  }
  // Like terms: how many a letter has; where the first of a letter with
  // more than one stands and the sum of their numbers, in their order.
  auto letter_of = [](const Node *x) -> int {
    if (is_variable(x))
      return static_cast<unsigned char>(x->data.name);
    if (is_simple_product(x))
      return static_cast<unsigned char>(product_variable(x)->data.name);
    return -1;
  };
  auto weight = [](const Node *x) -> long double {
    return is_variable(x) ? 1 : product_number(x)->data.value;
  };
  std::size_t terms[256];
  for (Node *x : ops)
    if (int l = letter_of(x); l >= 0)
      terms[l] = 0;
  for (Node *x : ops)
    if (int l = letter_of(x); l >= 0)
      ++terms[l];
  constexpr std::size_t kNone = ~std::size_t{0};
  std::size_t first[256];
  long double weights[256];
  bool gathered = false;
  for (Node *x : ops) {
    int l = letter_of(x);
    if (l < 0 || terms[l] < 2) {
      items.push_back({x, key_of(x), items.size()});
      continue;
    }
    if (terms[l] != kNone) {
      terms[l] = kNone; // the first one met
      first[l] = items.size();
      weights[l] = weight(x);
      items.push_back({x, 0, items.size()});
      gathered = true;
      continue;
    }
    weights[l] += weight(x);
    delete_tree(x);
  }
  if (gathered) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      Item it = items[i];
      int l = letter_of(it.node);
      if (l >= 0 && terms[l] == kNone && first[l] == i) {
        char name = static_cast<char>(l);
        delete_tree(it.node);
        Node *k = new_numeral(weights[l]);
        if (k->data.value == 0) {
          delete_node(k);
          continue;
        }
        Scratch<Node *, struct TermTag> factors;
        factors->push_back(k);
        factors->push_back(new_variable_node(name));
        it.node = new_product(*factors);
        it.key = key_of(it.node);
      }
      items[kept++] = it;
    }
    items.resize(kept);
  }
  if (number)
    items.push_back(
        {number, number_key(number->data.value, OP_ADD), items.size()});
  if (items.empty()) {
    settled = {true, 0};
    return true;
  }
  put_in_order(items);
  // T+T: the first two, operators or conditionals of one key, must differ.
  while (items.size() >= 2 && rank_of(items[0].key) >= 2 &&
         items[1].key == items[0].key && !is_number(items[0].node) &&
         !is_number(items[1].node) &&
         same_trees(items[0].node, items[1].node)) {
    std::size_t other = 2;
    while (other < items.size() && items[other].key == items[0].key &&
           (is_number(items[other].node) ||
            same_trees(items[0].node, items[other].node)))
      ++other;
    if (other < items.size() && items[other].key == items[0].key) {
      std::swap(items[1], items[other]);
      for (std::size_t i = 0; i < items.size(); ++i)
        items[i].order = i;
      break;
    }
    gather_copies(items);
    if (is_chain_node(items[0].node, OP_ADD)) {
      // m copies of c*S with m*c = 1, as in 0.5*(x+y)+0.5*(x+y)+(z?1:2):
      // the sum S stands among the terms, and its terms are theirs.
      ops.clear();
      Scratch<Node *, struct GatheredSumTag> nodes;
      walk_chain(
          items[0].node, OP_ADD,
          [&](Node *, Node **slot) { ops.push_back(*slot); },
          [&](Node *n, Shape) { nodes->push_back(n); });
      for (Node *n : *nodes)
        delete_node(n);
      for (std::size_t i = 1; i < items.size(); ++i)
        ops.push_back(items[i].node);
      items.clear();
      return false;
    }
    put_in_order(items);
  }
  long double v = 0;
  settled = only_number(items, v) ? Settled{true, v} : Settled{false, 0};
  return true;
}

// The operands of a sum in normal form (settle_sum_once). Settling again
// after copies gave a sum back happens at most once for each operator code
// and once for the conditionals: the lowest code of that sum's own terms
// holds one term or two that differ, and no term of the others is of a
// lower code than the copies were, so the copies that fill the lowest code
// next can only be those of the code that followed theirs.
Settled settle_sum(std::vector<Node *> &ops, std::vector<Item> &items) {
  Settled settled{false, 0};
  while (!settle_sum_once(ops, items, settled)) {
  }
  return settled;
}

} // namespace

bool same_trees(const Node *a, const Node *b) {
  for (std::size_t limit = 16;; limit *= 4) {
    std::size_t ca = count_up_to(a, limit), cb = count_up_to(b, limit);
    if (ca < limit || cb < limit) {
      if (ca != cb)
        return false;
      break;
    }
  }
  return cmp_trees(a, b) == 1;
}

void settle_chain(Node *head, std::int32_t op) {
  Scratch<Node *, struct ChainOperandsTag> ops;
  Scratch<Node *, struct ChainSpareTag> spare;
  bool to_the_left = true, complete = true;
  walk_chain(
      head, op,
      [&](Node *, Node **slot) {
        complete = complete && *slot;
        ops->push_back(*slot);
      },
      [&](Node *n, Shape shape) {
        if (n != head)
          spare->push_back(n);
        to_the_left = to_the_left && (shape == LEFT_CHAIN || shape == NO_CHAIN);
      });
  if (!complete)
    return;
  Scratch<Node *, struct ChainWasTag> was;
  *was = *ops;
  Scratch<Item, struct ChainItemsTag> items;
  Settled s =
      op == OP_ADD ? settle_sum(*ops, *items) : settle_product(*ops, *items);
  if (s.number) {
    for (Node *n : *spare)
      delete_node(n);
    become_number(head, s.value);
    to_numeral(head);
    return;
  }
  if (to_the_left && items->size() == was->size()) {
    bool same = true;
    for (std::size_t i = 0; same && i < was->size(); ++i)
      same = (*items)[i].node == (*was)[i];
    if (same)
      return;
  }
  hang(head, op, *items, *spare);
}

} // namespace quorvex
