// The order of a chain's operator operands, against the exchange sort it
// stands for.
#include "operator_order.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace quorvex {
namespace {

// The literal rule: for each A, for each B after A, exchange when
// code(B) < code(A).
void exchange_sort(std::vector<Node *> &v) {
  for (std::size_t i = 0; i < v.size(); ++i)
    for (std::size_t j = i + 1; j < v.size(); ++j)
      if (v[j]->data.op.operator_ < v[i]->data.op.operator_)
        std::swap(v[i], v[j]);
}

std::vector<Node *> listed(const OperatorOrder &o) {
  std::vector<Node *> v;
  o.each([&v](Node *n) { v.push_back(n); });
  return v;
}

std::string codes(const std::vector<Node *> &v) {
  std::string s;
  for (const Node *n : v)
    s += static_cast<char>('0' + n->data.op.operator_ - OP_ADD);
  return s;
}

// An order together with the sequence that the exchange sorts leave.
struct Built {
  OperatorOrder order;
  std::vector<Node *> literal;
};

class Builder {
public:
  // Codes from `low` on, `codes` of them.
  Builder(std::uint32_t seed, int codes, int skew, int low = 0)
      : rng_(seed), codes_(codes), skew_(skew), low_(low) {}

  // A fresh operand of a random code: low codes are `skew` times likelier
  // than the others, so that long runs of one code meet short ones.
  Node *operand() {
    int code = static_cast<int>(rng_() % static_cast<unsigned>(codes_ + skew_));
    if (code >= codes_)
      code = 0;
    records_.emplace_back();
    Node *n = &records_.back();
    n->type = TYPE_OPERATOR;
    n->data.op.operator_ = OP_ADD + low_ + code;
    return n;
  }

  void insert(Built &b) {
    Node *x = operand();
    b.order.insert(x);
    b.literal.push_back(x);
    exchange_sort(b.literal);
  }

  Built sequence(std::size_t length) {
    Built b;
    for (std::size_t i = 0; i < length; ++i)
      insert(b);
    return b;
  }

  std::mt19937 &rng() { return rng_; }

private:
  std::mt19937 rng_;
  int codes_, skew_, low_;
  std::deque<Node> records_; // stable addresses
};

Built merged(Built s, Built r) {
  Built m;
  m.literal = s.literal;
  m.literal.insert(m.literal.end(), r.literal.begin(), r.literal.end());
  exchange_sort(m.literal);
  m.order = OperatorOrder::merge(std::move(s.order), std::move(r.order));
  return m;
}

void expect_same(const Built &b, const std::string &what) {
  std::vector<Node *> got = listed(b.order);
  ASSERT_EQ(got, b.literal)
      << what << "\n got " << codes(got) << "\nwant " << codes(b.literal);
  ASSERT_EQ(b.order.size(), b.literal.size()) << what;
}

// Merges of sides of every pair of lengths, the shorter on either side
// and sides of nearly one length, for few and many codes, balanced or
// skewed towards one code.
TEST(OperatorOrder, MergeIsTheExchangeSortOfTheConcatenation) {
  const std::size_t lengths[] = {0, 1, 2, 3, 5, 8, 13, 21, 40, 90};
  for (int codes = 2; codes <= 6; ++codes)
    for (int skew : {0, 6}) {
      Builder make(static_cast<std::uint32_t>(codes * 100 + skew), codes, skew);
      for (std::size_t ls : lengths)
        for (std::size_t lr : lengths)
          for (int trial = 0; trial < 4; ++trial) {
            Built m = merged(make.sequence(ls), make.sequence(lr));
            expect_same(m, "|S| " + std::to_string(ls) + " |R| " +
                               std::to_string(lr) + " codes " +
                               std::to_string(codes));
          }
    }
}

// Merges where every code of R is at least every code of S, so that the
// concatenation ascends: one code on both sides, the sides meeting in one
// code or in none, few elements or runs.
TEST(OperatorOrder, AscendingConcatenationsMergeAsTheExchangeSort) {
  const std::size_t lengths[] = {1, 2, 3, 4, 9, 40, 90};
  // {codes of S, codes of R, lowest code of R}, all from code 0 for S.
  const int kRanges[][3] = {
      {1, 1, 0}, {2, 2, 1}, {3, 3, 2}, {2, 3, 2}, {3, 2, 4}};
  std::uint32_t seed = 1;
  for (const auto &range : kRanges)
    for (std::size_t ls : lengths)
      for (std::size_t lr : lengths) {
        Builder low(seed++, range[0], 0), high(seed++, range[1], 0, range[2]);
        Built m = merged(low.sequence(ls), high.sequence(lr));
        expect_same(m, "|S| " + std::to_string(ls) + " |R| " +
                           std::to_string(lr) + " R from code " +
                           std::to_string(range[2]));
        // The merged order goes on merging as any other.
        Built again = merged(std::move(m), low.sequence(ls));
        expect_same(again, "merged again");
      }
}

// The orders of whole chains: random trees of inserts and merges, as a
// chain of any shape builds them, where the sequences merged were
// themselves merged before.
TEST(OperatorOrder, ChainsOfAnyShapeGiveTheExchangeSortsOrder) {
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    Builder make(seed, 2 + static_cast<int>(seed % 5),
                 static_cast<int>(seed % 3) * 4);
    std::vector<Built> pending;
    std::size_t steps = 40 + seed % 80;
    for (std::size_t i = 0; i < steps; ++i) {
      unsigned choice = make.rng()() % 4;
      if (choice == 0 || pending.empty()) {
        pending.push_back(make.sequence(1 + make.rng()() % 3));
      } else if (choice == 1 || pending.size() < 2) {
        make.insert(pending[make.rng()() % pending.size()]);
      } else {
        // Merge two of the pending sequences, in either order.
        std::size_t a = make.rng()() % pending.size();
        std::size_t b = make.rng()() % (pending.size() - 1);
        if (b >= a)
          ++b;
        Built m = merged(std::move(pending[a]), std::move(pending[b]));
        expect_same(m, "seed " + std::to_string(seed));
        pending[a] = std::move(m);
        pending.erase(pending.begin() + static_cast<long>(b));
      }
    }
    for (const Built &b : pending)
      expect_same(b, "seed " + std::to_string(seed));
  }
}

// Long runs: runs hundreds long turn by many places, or by none, and join
// runs of a few, on either side; turning them moves their queues' heads.
TEST(OperatorOrder, LongRunsMergeAsOneByOne) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    Builder make(seed, 3 + static_cast<int>(seed % 4), 20);
    std::size_t longer = 150 + seed * 5, shorter = 1 + seed % 7;
    expect_same(merged(make.sequence(shorter), make.sequence(longer)),
                "short left, seed " + std::to_string(seed));
    expect_same(merged(make.sequence(longer), make.sequence(shorter)),
                "short right, seed " + std::to_string(seed));
    expect_same(merged(make.sequence(longer), make.sequence(longer / 3)),
                "near twice, seed " + std::to_string(seed));
  }
}

} // namespace
} // namespace quorvex
