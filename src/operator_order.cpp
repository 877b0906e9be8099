// The order of a chain's operator operands, and why building it costs no
// more than the shorter side of every merge.
//
// The order is built bottom-up along the chain: a chain node with one chain
// child sorts the child's sorted sequence followed by one new operand
// (insert), and a node with two chain children sorts the concatenation S R
// of two sorted sequences (merge). An operand's code is one of the
// OperatorOrder::kCodes operator codes but the chain's own, so at most
// K = kCodes - 1 codes occur: five with the six operators of today.
//
// Exchange sort of a sequence. Step i carries the element held at position
// i along the left-to-right strict minima ("records") of the sequence from
// i on: the element at each record moves to the next record, and the last
// record, the first occurrence of the least code, comes to position i.
//
// Two shapes make a step cheap. In an ascending sequence no position after
// the first is a record. In a falling sequence, kept as its runs of equal
// codes (at most K, with strictly falling codes), the records after an
// element of code c are the first elements of every run from the first run
// below c on: carrying c along them puts c at the end of the run before
// (or into a new run of its own), turns each following run by one place
// (its first element moves to the first place of the next run, which
// becomes its own last place) and takes the first element of the last run
// out. Falling::carry does this in O(K) operations on the runs, and the
// sequence stays falling.
//
// merge_short_left, for any lengths. Seen from step i in S, the rest of
// the sequence is a "bubble" D (all of S's elements not yet placed) and the
// untouched rest of R, which is sorted. D is always an ascending part P, a
// suffix of S as it was, followed by a falling part F: the head of D is
// P's first and least element, so no other position of P is a record, and
// its step is a carry along F. If R's next element has a code below D's
// least, it is the last record: it comes to position i, and the element
// carried out of F goes to the end of D, where it is the least and F stays
// falling (a pass). Otherwise the element carried out of F comes to
// position i (an output). A pass moves P's head into F, an output removes
// it, so P only shrinks. R's elements thus come out run by run, whole and
// in order, and the final run of each code is the elements of S that D gave
// up with that code, then R's run. Once P is gone or holds one code no
// below F's greatest, D falls as a whole, and a pass then turns every run
// of D by one place: the rest of a run of R is one turn of every run.
// There are at most |S| passes one by one (each takes an element of P), K
// runs of R that turn D (O(|S|) each) and |S| outputs, each O(K): the merge
// costs O(K^2 |S|).
//
// merge_short_right, when R is the shorter. While step i is in S, the
// positions of S after i still hold S's own ascending elements, so the
// step's records all lie in R's part, and S's element at i exchanges only
// with R's part, when that holds a code below its own. Every exchange puts
// a strictly larger code into R's part, so there are at most |R| (K - 1)
// exchanging steps, and since the least code of R's part only grows, the
// exchanging steps of one run of equal codes of S are a prefix of that run.
// R's part is always a falling part F followed by an ascending part A, a
// suffix of R as it was: S's element is carried along F, and A's first
// element, the only record A can hold, is the last record when its code is
// below the element carried out of F, which then goes to the end of F. The
// elements that come out land in those prefixes of S's runs; the rest of
// each run keeps its place, and R's part is then exchange-sorted on its
// own, by the same steps, each taking F's first element. Cost: O(K^2 |R|).
//
// Each merge therefore costs O(min(|S|, |R|)) for fixed K (the choice
// between the two is within a factor of two of the shorter side), and an
// element is in the shorter sequence at most log2 n times on its way to the
// top of a chain: a whole chain costs O(n log n), and a chain node with one
// chain child costs O(K). The tests check both merges and insert against
// the exchange sort itself on many thousands of random runs.
#include "operator_order.h"

#include "failure.h"
#include "scratch.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace quorvex {

namespace {

std::int32_t code_of(const Node *n) { return n->data.op.operator_; }

// The exchange sort itself, for a few elements.
void exchange_sort(Node **v, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    for (std::size_t j = i + 1; j < size; ++j)
      if (code_of(v[j]) < code_of(v[i]))
        std::swap(v[i], v[j]);
}

using Run = OperatorOrder::Run;

// A falling sequence, as its runs of equal codes.
class Falling {
public:
  bool empty() const { return runs_.empty(); }
  // Both for a sequence that is not empty.
  std::int32_t least() const { return runs_.back().key; }
  std::int32_t greatest() const { return runs_.front().key; }

  Node *pop_front() {
    Node *x = runs_.front().pop_front();
    if (runs_.front().size() == 0)
      runs_.erase(runs_.begin());
    return x;
  }
  // `x` may have no code above the least.
  void push_back(Node *x) {
    if (runs_.empty() || runs_.back().key != code_of(x))
      runs_.push_back(Run{code_of(x), {}, {}, 0});
    runs_.back().push_back(x);
  }
  // `v`, of one code and none below the greatest, goes in front.
  void push_front(const Node *const *v, std::size_t count) {
    if (count == 0)
      return;
    if (runs_.empty() || runs_.front().key != code_of(v[0]))
      runs_.insert(runs_.begin(), Run{code_of(v[0]), {}, {}, 0});
    for (std::size_t i = count; i-- > 0;)
      runs_.front().push_front(const_cast<Node *>(v[i]));
  }

  // One step of an exchange sort over `x` followed by this sequence: `x`
  // is carried along the records, and the element of the last record leaves
  // the sequence and is returned (`x` itself when nothing is below it).
  Node *carry(Node *x) {
    std::int32_t c = code_of(x);
    std::size_t g = 0;
    while (g < runs_.size() && runs_[g].key >= c)
      ++g;
    if (g == runs_.size())
      return x;
    if (g > 0 && runs_[g - 1].key == c) {
      runs_[g - 1].push_back(x);
    } else {
      runs_.insert(runs_.begin() + static_cast<long>(g), Run{c, {}, {}, 0});
      runs_[g++].push_back(x);
    }
    std::size_t last = runs_.size() - 1;
    for (std::size_t j = g; j < last; ++j)
      runs_[j].rotate();
    Node *out = runs_[last].pop_front();
    if (runs_[last].size() == 0)
      runs_.pop_back();
    return out;
  }

  // `steps` passes of a sequence that falls as a whole.
  void turn(std::size_t steps) {
    for (Run &r : runs_)
      r.rotate(steps % r.size());
  }

private:
  std::vector<Run> runs_; // strictly falling codes
};

} // namespace

Node *OperatorOrder::Run::pop_front() {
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

void OperatorOrder::Run::rotate(std::size_t steps) {
  if (size() < 2)
    return;
  for (; steps > 0; --steps)
    push_back(pop_front());
}

std::size_t OperatorOrder::find(std::int32_t key) {
  std::size_t at = 0;
  while (at < runs_.size() && runs_[at].key < key)
    ++at;
  if (at == runs_.size() || runs_[at].key != key)
    runs_.insert(runs_.begin() + static_cast<long>(at), Run{key, {}, {}, 0});
  return at;
}

void OperatorOrder::spill() {
  if (!runs_.empty())
    return;
  // The few are sorted, so that each run gets its elements in order.
  for (std::size_t i = 0; i < size_; ++i)
    runs_[find(code_of(few_[i]))].push_back(few_[i]);
}

void OperatorOrder::insert(Node *x) {
  // Operator codes are few and small; anything else is a broken tree.
  std::int32_t key = code_of(x);
  if (key < OP_ADD || key >= OP_ADD + kCodes)
    corrupt_chain();
  if (runs_.empty() && size_ < kFew) {
    few_[size_++] = x;
    exchange_sort(few_, size_);
    return;
  }
  spill();
  // The new element goes after its equals, and each run of larger codes
  // turns by one place.
  std::size_t at = find(key);
  runs_[at].push_back(x);
  for (++at; at < runs_.size(); ++at)
    runs_[at].rotate();
  ++size_;
}

OperatorOrder OperatorOrder::merge(OperatorOrder a, OperatorOrder b) {
  if (a.empty())
    return b;
  if (b.empty())
    return a;
  if (a.runs_.empty() && b.runs_.empty() && a.size_ + b.size_ <= kFew) {
    for (std::size_t i = 0; i < b.size_; ++i)
      a.few_[a.size_++] = b.few_[i];
    exchange_sort(a.few_, a.size_);
    return a;
  }
  if (a.greatest() <= b.least())
    return concatenate(std::move(a), std::move(b));
  // The bubble touches each of S's elements a few times, while the other
  // merge sorts all of R's part again: it serves only when R is much the
  // shorter. Either way the cost is that of the shorter, within twice.
  // The side that is read is read through each(); the side that the result
  // is built in needs its runs.
  if (a.size() > 2 * b.size()) {
    a.spill();
    return merge_short_right(std::move(a), b);
  }
  b.spill();
  return merge_short_left(a, std::move(b));
}

std::int32_t OperatorOrder::least() const {
  return runs_.empty() ? code_of(few_[0]) : runs_.front().key;
}

std::int32_t OperatorOrder::greatest() const {
  return runs_.empty() ? code_of(few_[size_ - 1]) : runs_.back().key;
}

OperatorOrder OperatorOrder::concatenate(OperatorOrder s, OperatorOrder r) {
  s.spill();
  r.spill();
  // Where the two meet in a run of one code, the shorter part joins the
  // longer one's run.
  if (s.runs_.back().key == r.runs_.front().key) {
    Run &x = s.runs_.back(), &y = r.runs_.front();
    if (x.size() <= y.size()) {
      for (std::size_t i = x.back.size(); i-- > x.head;)
        y.push_front(x.back[i]);
      for (Node *n : x.front)
        y.push_front(n);
      s.runs_.pop_back();
    } else {
      y.each([&x](Node *n) { x.push_back(n); });
      r.runs_.erase(r.runs_.begin());
    }
  }
  s.runs_.insert(s.runs_.end(), std::make_move_iterator(r.runs_.begin()),
                 std::make_move_iterator(r.runs_.end()));
  s.size_ += r.size_;
  return s;
}

OperatorOrder OperatorOrder::merge_short_right(OperatorOrder s,
                                               const OperatorOrder &r) {
  // The merges borrow their working vectors: a chain of groups merges once
  // for every group.
  Scratch<Node *, struct RightAscendingTag> ascending_;
  std::vector<Node *> &ascending = *ascending_; // A, from `a` on
  r.each([&ascending](Node *n) { ascending.push_back(n); });
  std::size_t a = 0;
  Falling falling; // F
  // The step of an element that enters R's part in front: what leaves it.
  auto step = [&](Node *x) {
    Node *out = falling.carry(x);
    if (a < ascending.size() && code_of(ascending[a]) < code_of(out)) {
      falling.push_back(out);
      out = ascending[a++];
    }
    return out;
  };
  auto least = [&] {
    std::int32_t l =
        a < ascending.size() ? code_of(ascending[a]) : OP_ADD + kCodes;
    return falling.empty() ? l : std::min(l, falling.least());
  };
  Scratch<Node *, struct LandedTag> landed_;
  std::vector<Node *> &landed = *landed_; // what R's part gives up
  for (Run &run : s.runs_)
    while (run.size() > 0 && least() < run.key)
      landed.push_back(step(run.pop_front()));
  // Each run keeps what was not carried off, then gets what landed in the
  // prefixes, then R's part, in the order of its own exchange sort.
  for (Node *n : landed)
    s.runs_[s.find(code_of(n))].push_back(n);
  while (!falling.empty()) {
    Node *n = step(falling.pop_front());
    s.runs_[s.find(code_of(n))].push_back(n);
  }
  for (; a < ascending.size(); ++a)
    s.runs_[s.find(code_of(ascending[a]))].push_back(ascending[a]);
  s.size_ += r.size_;
  return s;
}

OperatorOrder OperatorOrder::merge_short_left(const OperatorOrder &s,
                                              OperatorOrder r) {
  Scratch<Node *, struct LeftAscendingTag> ascending_;
  std::vector<Node *> &ascending = *ascending_; // P, from `p` on
  ascending.reserve(s.size());
  s.each([&ascending](Node *n) { ascending.push_back(n); });
  std::size_t p = 0;
  Falling falling; // F
  auto head = [&] {
    return p < ascending.size() ? ascending[p++] : falling.pop_front();
  };
  auto least = [&] {
    if (p == ascending.size())
      return falling.least();
    std::int32_t l = code_of(ascending[p]);
    return falling.empty() ? l : std::min(l, falling.least());
  };
  // Read from its head, no code of D is above the one before it.
  auto falls = [&] {
    return p == ascending.size() ||
           (code_of(ascending[p]) == code_of(ascending.back()) &&
            (falling.empty() || code_of(ascending[p]) >= falling.greatest()));
  };
  Scratch<Node *, struct GivenTag> given_;
  std::vector<Node *> &given = *given_; // what D gives up, in order
  std::size_t run = 0;
  while (p < ascending.size() || !falling.empty()) {
    std::int32_t c = run < r.runs_.size() ? r.runs_[run].key : OP_ADD + kCodes;
    if (c >= least()) {
      given.push_back(falling.carry(head()));
      continue;
    }
    std::size_t length = r.runs_[run++].size(), steps = 0;
    for (; steps < length && !falls(); ++steps)
      falling.push_back(falling.carry(head()));
    if (steps < length) {
      falling.push_front(ascending.data() + p, ascending.size() - p);
      p = ascending.size();
      falling.turn(length - steps);
    }
  }
  for (auto it = given.rbegin(); it != given.rend(); ++it)
    r.runs_[r.find(code_of(*it))].push_front(*it);
  r.size_ += s.size_;
  return r;
}

} // namespace quorvex
