// Canonical order: the operands of every sum and product are put into slot
// order, numbers first, then letters, operator operands, conditionals.
#include "order.h"

#include "list.h"
#include "ops.h"
#include "scratch.h"

#include <algorithm>
#include <cmath>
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

[[noreturn]] void corrupt_chain() {
  std::fwrite("ERROR\n", 1, 6, stderr);
  std::exit(1);
}

// The order of a chain's operator operands is the one that exchange sorts
// (for each A, for each B after A, exchange when code(B) < code(A)) leave
// when they are applied to every sub-chain from the innermost outwards. It
// is built bottom-up along the chain: a chain node with one chain child
// sorts the child's sorted sequence followed by one new operand, and a node
// with two chain children sorts the concatenation S R of two sorted
// sequences. Operand codes differ from the chain's own, so at most K = 6
// codes occur (in practice five); below, "rank" is a code less OP_ADD.
//
// Exchange sort of S R. Step i carries the element held at position i
// along the left-to-right strict minima ("records") of the sequence from i
// on: the element at each record moves to the next record, and the last
// record, the first occurrence of the least code, comes to position i.
// Records have strictly falling codes, so a step has at most K - 1 moves.
//
// R much shorter than S (merge_short_right, when S is more than twice as
// long as R; it holds whenever R is no longer). While step i is in S, the
// positions of S after i still hold S's own sorted elements, so the step's
// records all lie in R's part: S's element at i exchanges only with R's
// part, and only when R's part holds a code below its own. Every exchange
// puts a strictly larger code into a position of R's part, so there are at
// most |R| (K - 1) exchanging steps, and since the least code of R's part
// only grows, the exchanging steps of one run of equal codes of S are a
// prefix of that run. The elements of R's part that come out land in
// those prefixes; the remaining elements of each run of S keep their
// places, and R's part is then exchange-sorted on its own. A tree of
// minima over the codes of R's part finds each record in O(log |R|): cost
// O(|R| K^2 log |R|).
//
// Otherwise (merge_short_left, which holds for any lengths). Seen from step i,
// the rest of the sequence is a "bubble" D (at most |S| elements, all of them
// from S) and the untouched rest of R, which is sorted: a step's records lie in
// D and at most at R's next element. If that element's code is below D's least,
// it comes out and D is permuted (a pass); otherwise D gives up its first
// least element (an output). R's elements thus come out run by run, whole
// and in order, and the final run of each code is the elements of S that
// D gave up with that code, then R's run. A run of L equal codes of R
// passes D in L passes, and this is where the time would go: the bubble is
// kept on a ring of positions with a tree of minima over their codes, so
// that a step costs O(K log |S|), and passes are taken one by one only
// while D read from its head does not yet fall. Once it does, a pass turns
// every group of equal codes by one place and keeps the shape, so the rest of a
// run is one turn of every group. A pass lengthens the falling tail of D
// by one (a record position receives the previous, larger record's code,
// and the least code comes last); an output keeps a falling tail falling
// and shortens it by at most the one element it takes. So there are at
// most |S| passes one by one in a whole merge, at most K runs of R that
// are turned (O(|S|) each), and |S| outputs: cost O(|S| K log |S|).
//
// Each merge costs O(min(|S|, |R|) log n) for fixed K, and an element is
// in the shorter sequence at most log2 n times on its way to the top of a
// chain, so a whole chain costs O(n log^2 n); a chain node with one chain
// child costs O(K). The rules were checked against the exchange sort
// itself on many thousands of random runs of up to six codes.
constexpr int kRanks = 8;

int rank_of_code(std::int32_t code) {
  int r = code - OP_ADD;
  if (r < 0 || r >= kRanks)
    corrupt_chain();
  return r;
}

int rank_of(const Node *n) { return rank_of_code(n->data.op.operator_); }

// A run of operands with one code: a double-ended queue of two vectors,
// which stay unallocated until used.
struct Run {
  std::int32_t key;
  std::vector<Node *> front; // reversed: the run begins at front.back()
  std::vector<Node *> back;  // then back[head..]
  std::size_t head = 0;

  std::size_t size() const { return front.size() + back.size() - head; }
  Node *pop_front() {
    if (!front.empty()) {
      Node *x = front.back();
      front.pop_back();
      return x;
    }
    Node *x = back[head++];
    if (head > 64 && 2 * head > back.size()) {
      back.erase(back.begin(), back.begin() + static_cast<long>(head));
      head = 0;
    }
    return x;
  }
  void push_back(Node *x) { back.push_back(x); }
  void push_front(Node *x) { front.push_back(x); }
  // The first element goes to the end.
  void rotate() {
    if (size() >= 2)
      push_back(pop_front());
  }
  template <typename Visit> void each(Visit visit) const {
    for (auto it = front.rbegin(); it != front.rend(); ++it)
      visit(*it);
    for (std::size_t i = head; i < back.size(); ++i)
      visit(back[i]);
  }
};

class OperatorOrder {
public:
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }

  // The exchange sort of the sequence followed by `x`: the new element goes
  // after its equals, and each run of larger codes turns by one place.
  void insert(Node *x) {
    std::int32_t key = x->data.op.operator_;
    std::size_t at = find(key);
    runs_[at].push_back(x);
    for (++at; at < runs_.size(); ++at)
      runs_[at].rotate();
    ++size_;
  }

  template <typename Visit> void each(Visit visit) const {
    for (const Run &r : runs_)
      r.each(visit);
  }

  // The exchange sort of `a` followed by `b`, both sorted.
  static OperatorOrder merge(OperatorOrder a, OperatorOrder b) {
    if (a.empty())
      return b;
    if (b.empty())
      return a;
    // The bubble touches each of S's elements a few times, while the other
    // merge sorts all of R's part again: it serves only when R is much the
    // shorter. Either way the cost is that of the shorter, within twice.
    if (a.size() > 2 * b.size())
      return merge_short_right(std::move(a), b);
    return merge_short_left(a, std::move(b));
  }

private:
  // The index of the run of `key`, made when there is none.
  std::size_t find(std::int32_t key) {
    std::size_t at = 0;
    while (at < runs_.size() && runs_[at].key < key)
      ++at;
    if (at == runs_.size() || runs_[at].key != key)
      runs_.insert(runs_.begin() + static_cast<long>(at), Run{key, {}, {}, 0});
    return at;
  }

  static OperatorOrder merge_short_right(OperatorOrder s,
                                         const OperatorOrder &r);
  static OperatorOrder merge_short_left(const OperatorOrder &s,
                                        OperatorOrder r);

  std::vector<Run> runs_; // ascending codes
  std::size_t size_ = 0;
};

// The ranks of a sequence in a tree of minima, for finding the first
// position in a range whose rank is below a given one, in O(log n): the
// records of a step. A position without an element holds kRanks.
class RankTree {
public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  RankTree() = default;
  explicit RankTree(const std::vector<Node *> &v) { build(v); }

  void build(const std::vector<Node *> &v) {
    leaves_ = 1;
    while (leaves_ < v.size())
      leaves_ *= 2;
    min_.assign(2 * leaves_, static_cast<std::int8_t>(kRanks));
    for (std::size_t i = 0; i < v.size(); ++i)
      min_[leaves_ + i] = static_cast<std::int8_t>(rank_of(v[i]));
    for (std::size_t i = leaves_; i-- > 1;)
      min_[i] = std::min(min_[2 * i], min_[2 * i + 1]);
  }
  int least() const { return min_[1]; }
  int at(std::size_t p) const { return min_[leaves_ + p]; }
  void set(std::size_t p, int rank) {
    std::size_t i = leaves_ + p;
    min_[i] = static_cast<std::int8_t>(rank);
    for (i /= 2; i >= 1; i /= 2)
      min_[i] = std::min(min_[2 * i], min_[2 * i + 1]);
  }
  // The first position in [lo, hi) with a rank below `below`, or npos.
  std::size_t first_below(std::size_t lo, std::size_t hi, int below) const {
    if (lo >= hi)
      return npos;
    std::size_t i = leaves_ + lo;
    // Up and right until a node holds a rank below, then down to it.
    while (min_[i] >= below) {
      while (i & 1) {
        i /= 2;
        if (i == 0)
          return npos;
      }
      ++i;
    }
    while (i < leaves_) {
      i *= 2;
      if (min_[i] >= below)
        ++i;
    }
    std::size_t p = i - leaves_;
    return p < hi ? p : npos;
  }

private:
  std::size_t leaves_ = 1;
  std::vector<std::int8_t> min_;
};

// Positions of a sequence by rank, for finding the next position after a
// given one whose code is below a given one.
class Positions {
public:
  // A short sequence, the common case of a group added to a long chain, is
  // scanned instead: its codes are read from `v` itself, which the caller
  // changes only together with move().
  explicit Positions(const std::vector<Node *> &v) : v_(v) {
    if (v.size() > kScan)
      tree_.build(v);
  }
  int least() const {
    if (v_.size() > kScan)
      return tree_.least();
    int least = kRanks;
    for (Node *n : v_)
      least = std::min(least, rank_of(n));
    return least;
  }
  // The first position after `from` (npos: from the start) with a rank
  // below `below`, or npos.
  std::size_t next_below(std::size_t from, int below) const {
    std::size_t lo = from == npos ? 0 : from + 1;
    if (v_.size() > kScan)
      return tree_.first_below(lo, v_.size(), below);
    for (std::size_t i = lo; i < v_.size(); ++i)
      if (rank_of(v_[i]) < below)
        return i;
    return npos;
  }
  void move(std::size_t p, int, int to) {
    if (v_.size() > kScan)
      tree_.set(p, to);
  }
  static constexpr std::size_t npos = RankTree::npos;

private:
  static constexpr std::size_t kScan = 16;
  const std::vector<Node *> &v_;
  RankTree tree_;
};

// The exchange sort itself: each step carries the element at its position
// along the records after it, found through the tree of minima.
void exchange_sort(std::vector<Node *> &v) {
  Positions at(v);
  for (std::size_t i = 0; i < v.size(); ++i) {
    int held = rank_of(v[i]);
    for (std::size_t from = i;;) {
      std::size_t q = at.next_below(from, held);
      if (q == Positions::npos)
        break;
      int found = rank_of(v[q]);
      at.move(q, found, held);
      at.move(i, held, found);
      std::swap(v[i], v[q]);
      held = found;
      from = q;
    }
  }
}

OperatorOrder OperatorOrder::merge_short_right(OperatorOrder s,
                                               const OperatorOrder &r) {
  Scratch<Node *, struct MergePartTag> scratch_part;
  Scratch<Node *, struct MergeLandedTag> scratch_landed;
  std::vector<Node *> &part = *scratch_part;
  std::vector<Node *> &landed = *scratch_landed; // R's part gives up these
  r.each([&part](Node *n) { part.push_back(n); });
  Positions at(part);
  for (Run &run : s.runs_) {
    int k = rank_of_code(run.key);
    while (run.size() > 0 && at.least() < k) {
      // One exchanging step of the prefix of the run: S's element enters
      // R's part at the first record, each record's element moves on to
      // the next, and the last one comes out.
      Node *moving = run.pop_front();
      int held = k;
      for (std::size_t from = Positions::npos;;) {
        std::size_t q = at.next_below(from, held);
        if (q == Positions::npos)
          break;
        int found = rank_of(part[q]);
        at.move(q, found, held);
        std::swap(part[q], moving);
        held = found;
        from = q;
      }
      landed.push_back(moving);
    }
  }
  exchange_sort(part);
  // Each run keeps what was not carried off, then gets what landed in the
  // prefixes, then R's part.
  for (Node *n : landed)
    s.runs_[s.find(n->data.op.operator_)].push_back(n);
  for (Node *n : part)
    s.runs_[s.find(n->data.op.operator_)].push_back(n);
  s.size_ += r.size_;
  return s;
}

// The bubble of merge_short_left: the elements on a ring of positions that
// never move, read from `head_`; a removed position leaves the ring. A tree
// of minima over the positions finds the records, and the number of rising
// neighbour pairs on the ring tells when the bubble falls.
class Bubble {
public:
  explicit Bubble(const std::vector<Node *> &v) { rebuild(v); }

  bool empty() const { return alive_ == 0; }
  int least() const { return ranks_.least(); }
  // Read from the head, no code is above the one before it.
  bool falls() const {
    return alive_ <= 1 || rises_ - rise(prev_[head_], head_) == 0;
  }
  // A step in which R's next element comes out.
  void pass() { carry(false); }
  // A step in which the bubble gives up its first least element.
  Node *output() { return carry(true); }

  // `steps` passes of a bubble that falls: each turns every group of equal
  // codes by one place.
  void turn_groups(std::size_t steps) {
    std::vector<Node *> v;
    v.reserve(alive_);
    for (std::size_t i = 0, p = head_; i < alive_; ++i, p = next_[p])
      v.push_back(elem_[p]);
    for (std::size_t i = 0; i < v.size();) {
      std::size_t j = i;
      while (j < v.size() && rank_of(v[j]) == rank_of(v[i]))
        ++j;
      std::rotate(v.begin() + static_cast<long>(i),
                  v.begin() + static_cast<long>(i + steps % (j - i)),
                  v.begin() + static_cast<long>(j));
      i = j;
    }
    rebuild(v);
  }

private:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  void rebuild(const std::vector<Node *> &v) {
    std::size_t n = v.size();
    elem_ = v;
    rank_.resize(n);
    next_.resize(n);
    prev_.resize(n);
    ranks_.build(v);
    for (std::size_t i = 0; i < n; ++i) {
      rank_[i] = static_cast<std::int8_t>(rank_of(v[i]));
      next_[i] = i + 1 == n ? 0 : i + 1;
      prev_[i] = i == 0 ? n - 1 : i - 1;
    }
    head_ = 0;
    alive_ = n;
    rises_ = 0;
    for (std::size_t i = 0; i < n; ++i)
      rises_ += rise(i, next_[i]);
  }

  std::size_t rise(std::size_t p, std::size_t q) const {
    return rank_[p] < rank_[q] ? 1 : 0;
  }

  void set_rank(std::size_t p, int r) {
    if (rank_[p] == r)
      return;
    rises_ -= rise(prev_[p], p) + rise(p, next_[p]);
    rank_[p] = static_cast<std::int8_t>(r);
    ranks_.set(p, r);
    rises_ += rise(prev_[p], p) + rise(p, next_[p]);
  }

  // The first position after `from`, in ring order from the head and
  // before coming back to it, with a rank below `below`.
  std::size_t next_below(std::size_t from, int below) const {
    if (from < head_)
      return ranks_.first_below(from + 1, head_, below);
    std::size_t q = ranks_.first_below(from + 1, elem_.size(), below);
    return q != npos ? q : ranks_.first_below(0, head_, below);
  }

  Node *carry(bool out) {
    Node *moving = elem_[head_];
    int held = rank_[head_];
    // A head of the least code has no records after it.
    for (std::size_t from = head_; held > least();) {
      std::size_t best = next_below(from, held);
      if (best == npos)
        break;
      int found = rank_[best];
      std::swap(elem_[best], moving);
      set_rank(best, held);
      held = found;
      from = best;
    }
    std::size_t h = head_;
    if (!out) {
      elem_[h] = moving;
      set_rank(h, held);
      head_ = next_[h];
      return nullptr;
    }
    // The head's own element has moved on to the first record, if any; its
    // position leaves the ring.
    std::size_t p = prev_[h], n = next_[h];
    rises_ -= rise(p, h) + rise(h, n);
    ranks_.set(h, kRanks);
    if (--alive_ > 0) {
      next_[p] = n;
      prev_[n] = p;
      rises_ += rise(p, n);
      head_ = n;
    }
    return moving;
  }

  std::vector<Node *> elem_;
  std::vector<std::int8_t> rank_;
  std::vector<std::size_t> next_, prev_;
  RankTree ranks_;
  std::size_t head_ = 0, alive_ = 0, rises_ = 0;
};

OperatorOrder OperatorOrder::merge_short_left(const OperatorOrder &s,
                                              OperatorOrder r) {
  std::vector<Node *> v;
  v.reserve(s.size());
  s.each([&v](Node *n) { v.push_back(n); });
  Bubble bubble(v);
  std::vector<Node *> given; // what the bubble gives up, in order
  std::size_t run = 0;
  while (!bubble.empty()) {
    int c = run < r.runs_.size() ? rank_of_code(r.runs_[run].key) : kRanks;
    if (c >= bubble.least()) {
      given.push_back(bubble.output());
      continue;
    }
    std::size_t length = r.runs_[run++].size(), steps = 0;
    for (; steps < length && !bubble.falls(); ++steps)
      bubble.pass();
    if (steps < length)
      bubble.turn_groups(length - steps);
  }
  for (auto it = given.rbegin(); it != given.rend(); ++it)
    r.runs_[r.find((*it)->data.op.operator_)].push_front(*it);
  r.size_ += s.size_;
  return r;
}

// Sorts the letters of a chain's variables. As the exchange sort does, a
// long chain's variable records stay in slot order and their letters move:
// one count per letter, then the letters written back in order, which
// reads and writes each record once, in order, instead of comparing
// records scattered in memory.
void sort_letters(std::vector<Node *> &v) {
  auto key = [](const Node *n) {
    return static_cast<signed char>(n->data.name) + 128;
  };
  if (v.size() <= 32) {
    // Most chains are short: an insertion sort of the records, which keeps
    // equal letters in their order.
    for (std::size_t i = 1; i < v.size(); ++i)
      for (std::size_t j = i; j > 0 && key(v[j]) < key(v[j - 1]); --j)
        std::swap(v[j], v[j - 1]);
    return;
  }
  std::size_t count[256] = {};
  for (const Node *n : v)
    ++count[key(n)];
  std::size_t at = 0;
  for (int k = 0; k < 256; ++k)
    for (std::size_t i = 0; i < count[k]; ++i)
      v[at++]->data.name = static_cast<char>(static_cast<signed char>(k - 128));
}

// Sorts values that hold no NaN. A long chain of numbers often holds only a
// few distinct values, which are then counted instead of compared.
void sort_values(std::vector<long double> &v) {
  struct Key {
    long double value;
    std::size_t count;
  };
  Key keys[8];
  std::size_t distinct = 0;
  for (long double x : v) {
    std::size_t i = 0;
    while (i < distinct && !(keys[i].value == x &&
                             std::signbit(keys[i].value) == std::signbit(x)))
      ++i;
    if (i == distinct) {
      if (distinct == 8) {
        std::stable_sort(v.begin(), v.end());
        return;
      }
      keys[distinct++] = Key{x, 0};
    }
    ++keys[i].count;
  }
  std::stable_sort(keys, keys + distinct, [](const Key &a, const Key &b) {
    return a.value < b.value;
  });
  auto out = v.begin();
  for (std::size_t i = 0; i < distinct; ++i)
    out = std::fill_n(out, keys[i].count, keys[i].value);
}

// Puts one whole chain into canonical order and queues its compound
// operands, whose own chains are sorted independently. Tells whether the
// chain has a letter among its operands.
bool sort_chain(Node *top, std::int32_t op, std::vector<Node *> &queued) {
  Scratch<Node **, struct SlotsTag> slots;
  Scratch<OperatorOrder, struct OrdersTag> orders;
  auto add = [](OperatorOrder &order, Node *operand) {
    if (operand->type == TYPE_OPERATOR)
      order.insert(operand);
  };
  walk_chain(
      top, op, [&slots](Node *, Node **slot) { slots->push_back(slot); },
      [&](Node *n, Shape shape) {
        switch (shape) {
        case NO_CHAIN:
          orders->emplace_back();
          add(orders->back(), n->data.op.left);
          add(orders->back(), n->data.op.right);
          break;
        case LEFT_CHAIN:
          add(orders->back(), n->data.op.right);
          break;
        case RIGHT_CHAIN:
          add(orders->back(), n->data.op.left);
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

  // As the exchange sort does, the number records stay in slot order and
  // their values move: sorting a plain array of values spares chasing every
  // record. A NaN compares false with everything, so the exchange sorts
  // never move one: NaNs keep their places, the other values ascend.
  Scratch<long double, struct NumberValuesTag> values;
  Scratch<Node *, struct VariablesTag> variables;
  Scratch<Node *, struct ConditionalsTag> conditionals;
  std::size_t numbers = 0, operators = 0;
  for (Node **slot : *slots) {
    Node *n = *slot;
    switch (kind_of(n)) {
    case Kind::number:
      ++numbers;
      if (!std::isnan(n->data.value))
        values->push_back(n->data.value);
      break;
    case Kind::variable:
      variables->push_back(n);
      break;
    case Kind::conditional:
      conditionals->push_back(n);
      queued.push_back(n);
      break;
    case Kind::operator_:
      ++operators;
      queued.push_back(n);
      break;
    case Kind::invalid:
      corrupt_chain();
    }
  }
  if (numbers + variables->size() + operators + conditionals->size() !=
      slots->size())
    corrupt_chain();
  bool sorted = std::is_sorted(values->begin(), values->end());
  if (!sorted)
    sort_values(*values);
  sort_letters(*variables);

  // The numbers move to the front slots in their slot order; a slot is read
  // before any slot behind it is written.
  std::size_t i = 0;
  auto next = values->begin();
  for (Node **slot : *slots) {
    Node *n = *slot;
    if (n->type != TYPE_NUMBER)
      continue;
    if (!sorted && !std::isnan(n->data.value))
      n->data.value = *next++;
    *(*slots)[i++] = n;
  }
  auto fill = [&](Node *n) { *(*slots)[i++] = n; };
  for (Node *n : *variables)
    fill(n);
  orders->back().each(fill);
  for (Node *n : *conditionals)
    fill(n);
  return !variables->empty();
}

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

// A chain of one node, the most common one, sorted without the machinery:
// its two operands change places when the right one is of an earlier
// class, or of the same class with a smaller key.
bool sort_pair(Node *n, std::vector<Node *> &queued) {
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
  if (swap)
    std::swap(o.left, o.right);
  for (Node *k : {o.left, o.right})
    if (arity_of(k) > 0)
      queued.push_back(k);
  return cl == 1 || cr == 1;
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

bool sort_tree_has_variables(Node *root) {
  // A chain is sorted whole when the walk meets its head, and the walk goes
  // no further into it: its operands that have operands of their own are
  // queued, and each is walked in turn. No node is met twice.
  bool variables = false;
  auto sort_head = [&variables](Node *n, std::vector<Node *> &queued) {
    std::int32_t op = n->data.op.operator_;
    bool letters =
        shape_of(n, op) == NO_CHAIN && n->data.op.left && n->data.op.right
            ? sort_pair(n, queued)
            : sort_chain(n, op, queued);
    variables = variables || letters;
  };
  auto is_head = [](const Node *n) {
    const Op *o =
        n->type == TYPE_OPERATOR ? op_of(n->data.op.operator_) : nullptr;
    return o && o->exchangeable;
  };
  Scratch<Node *, struct SortQueueTag> queued;
  queued->push_back(root);
  while (!queued->empty()) {
    Node *top = queued->back();
    queued->pop_back();
    // Most queued operands head chains of their own and need no walk; an
    // operand of another operator, as each group of (a-b)+(c-d)+..., is
    // walked (the group_factors and nested_groups families of bench/).
    if (is_head(top)) {
      sort_head(top, *queued);
      continue;
    }
    walk<struct SortTreeTag>(top, [&](Node *n, Event e, Node *, int) {
      if (e != ENTER)
        return NEXT;
      if (n->type == TYPE_VARIABLE)
        variables = true;
      if (!is_head(n))
        return NEXT;
      sort_head(n, *queued);
      return SKIP;
    });
  }
  return variables;
}

void sort_tree(Node *root) { sort_tree_has_variables(root); }

} // namespace quorvex
