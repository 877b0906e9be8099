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
// Insert. In a sorted sequence T no position after i is a record of step
// i but the first occurrence of a code below T's element at i; so when x
// follows T, step i exchanges T's element with x exactly when x's code is
// the lower, and x carries the larger on. Over a run of equal codes above
// x's, x takes the run's first element, which takes the place after the
// run, and so on: the new element goes after its equals, and every run of
// a larger code turns by one place (its first element goes to its end).
//
// Merge: sorting S R with S and R sorted is inserting R's elements into S
// one after the other, in R's order. Sorting X y is sorting X and then
// inserting y, whatever X: in each step the carried element meets y last,
// and takes its place when y's code is the lower; no step reads a position
// before its own, so the steps over X are those of X's own sort, and y
// then meets the same minima in the same order as it does over sorted X.
// Applied to the last element of R again and again, this makes S R the
// insertion of R's elements. Since R ascends, the runs of larger codes
// that an element of R turns hold only S's elements: the run of each code
// c in the result is S's run of c turned once for every element of R of a
// code below c, followed by R's run of c.
//
// Cost. A run of S that R's elements below its code turn t times turns
// t mod its length places, no more than the shorter side holds; two runs
// of one code join by copying the shorter. A merge costs O(K
// min(|S|, |R|)), reads no operand's record (the runs know their codes),
// and an element is in the shorter sequence at most log2 n times on its way
// to the top of a chain: a whole chain costs O(n log n), and a chain node
// with one chain child costs O(K). The tests check merge and insert against
// the exchange sort itself on many thousands of random runs.
#include "operator_order.h"

#include "failure.h"

#include <utility>

namespace quorvex {

namespace {

// The exchange sort itself, for a few elements held with their codes.
template <typename Item> void exchange_sort(Item *v, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    for (std::size_t j = i + 1; j < size; ++j)
      if (v[j].code < v[i].code)
        std::swap(v[i], v[j]);
}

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

void OperatorOrder::Run::append(Run &&r) {
  if (size() >= r.size()) {
    r.each([this](Node *n) { push_back(n); });
    return;
  }
  // This run goes in front of `r`, from its last element to its first,
  // and `r` takes its place.
  for (std::size_t i = back.size(); i-- > head;)
    r.push_front(back[i]);
  for (Node *n : front)
    r.push_front(n);
  *this = std::move(r);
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
    runs_[find(few_[i].code)].push_back(few_[i].node);
}

void OperatorOrder::insert(Node *x) {
  // Operator codes are few and small; anything else is a broken tree. This
  // is the one read of the node's code: the order keeps it from here on.
  std::int32_t key = x->data.op.operator_;
  if (key < OP_ADD || key >= OP_ADD + kCodes)
    corrupt_chain();
  insert(Item{x, key});
}

void OperatorOrder::insert(Item x) {
  if (runs_.empty() && size_ < kFew) {
    few_[size_++] = x;
    exchange_sort(few_, size_);
    return;
  }
  spill();
  // The new element goes after its equals, and each run of larger codes
  // turns by one place.
  std::size_t at = find(x.code);
  runs_[at].push_back(x.node);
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
  // Each run of S turns once for every element of R below its code, then
  // R's run of its code follows it; both lists of runs ascend. The result
  // is built in the runs of one side, which a group's own short chain
  // joins without runs of its own: (x*y+z/w)+... merges so at every node.
  if (b.runs_.empty()) {
    for (std::size_t i = 0; i < b.size_; ++i)
      a.insert(b.few_[i]);
    return a;
  }
  std::size_t below = 0, j = 0;
  if (a.runs_.empty()) {
    for (std::size_t i = 0, end; i < a.size_; i = end) {
      std::int32_t key = a.few_[i].code;
      for (end = i + 1; end < a.size_ && a.few_[end].code == key;)
        ++end;
      for (; j < b.runs_.size() && b.runs_[j].key < key; ++j)
        below += b.runs_[j].size();
      if (j == b.runs_.size() || b.runs_[j].key != key)
        b.runs_.insert(b.runs_.begin() + static_cast<long>(j),
                       Run{key, {}, {}, 0});
      Run &r = b.runs_[j++];
      std::size_t length = end - i, turn = below % length;
      below += r.size();
      for (std::size_t k = length; k-- > 0;)
        r.push_front(a.few_[i + (turn + k) % length].node);
    }
    b.size_ += a.size_;
    return b;
  }
  for (std::size_t p = 0; p < a.runs_.size() || j < b.runs_.size(); ++p) {
    if (j < b.runs_.size() &&
        (p == a.runs_.size() || b.runs_[j].key < a.runs_[p].key)) {
      below += b.runs_[j].size();
      a.runs_.insert(a.runs_.begin() + static_cast<long>(p),
                     std::move(b.runs_[j++]));
      continue;
    }
    Run &s = a.runs_[p];
    s.rotate(below % s.size());
    if (j < b.runs_.size() && b.runs_[j].key == s.key) {
      below += b.runs_[j].size();
      s.append(std::move(b.runs_[j++]));
    }
  }
  a.size_ += b.size_;
  return a;
}

} // namespace quorvex
