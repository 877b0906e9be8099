// The operator table and the arithmetic of each operator.
#include "ops.h"

#include <array>
#include <cmath>
#include <iterator>

namespace quorvex {

namespace arith {

namespace {

// pow(10, k) in double for the exponents that literals write, computed
// before the program starts by the very expression that scale10 computes
// for other exponents, so that the E of every literal costs a lookup and
// gives the same bits. The exponent is read from a volatile: the compiler
// would otherwise compute calls of constant operands itself, correctly
// rounded, where the library rounds 10^23, a tie, the other way.
constexpr int kScaleReach = 64;
using Scales = std::array<double, 2 * kScaleReach + 1>;
double ten_to(double e) { return std::pow(10.0, e); }
const Scales scales = [] {
  Scales s{};
  for (int k = -kScaleReach; k <= kScaleReach; ++k) {
    volatile double e = k;
    s[static_cast<std::size_t>(k + kScaleReach)] = ten_to(e);
  }
  return s;
}();

} // namespace

long double scale10(long double l, long double r) {
  double e = static_cast<double>(r);
  // Both zeros take the entry of 0, as pow gives 1 for either; NaN fails
  // the range test.
  if (e >= -kScaleReach && e <= kScaleReach) {
    auto k = static_cast<int>(e);
    if (k == e)
      return l * static_cast<long double>(
                     scales[static_cast<std::size_t>(k + kScaleReach)]);
  }
  return l * static_cast<long double>(ten_to(e));
}

} // namespace arith

namespace detail {

using namespace arith;

// Rows in the order of their codes, so that a code finds its row at once.
constexpr Op kOps[] = {
    {'+', OP_ADD, LEVEL_SUM, GROUP_LEFT, true, true, add, reduce_sum},
    {'-', OP_SUB, LEVEL_SUM, GROUP_LEFT, false, false, subtract,
     reduce_difference},
    {'*', OP_MUL, LEVEL_PRODUCT, GROUP_LEFT, true, true, multiply,
     reduce_product},
    {'/', OP_DIV, LEVEL_PRODUCT, GROUP_LEFT, false, false, divide,
     reduce_quotient},
    {'^', OP_POW, LEVEL_POWER, GROUP_LEFT, false, false, power, reduce_power},
    {'E', OP_EXP10, LEVEL_NONE, GROUP_LEFT, false, false, scale10, nullptr},
};
constexpr std::int32_t kOpCount = static_cast<std::int32_t>(std::size(kOps));

// apply_code (ops.h) computes some rows' arithmetic inline, chosen by code
// without the call through the row; each of those rows must hold the
// function it names there.
static_assert(kOps[OP_ADD - OP_ADD].apply == add &&
                  kOps[OP_SUB - OP_ADD].apply == subtract &&
                  kOps[OP_MUL - OP_ADD].apply == multiply &&
                  kOps[OP_DIV - OP_ADD].apply == divide &&
                  kOps[OP_POW - OP_ADD].apply == power &&
                  kOps[OP_EXP10 - OP_ADD].apply == scale10,
              "apply_code computes these rows as they do");

constexpr bool exchangeable_as_masked() {
  for (std::int32_t i = 0; i < kOpCount; ++i)
    if (kOps[i].exchangeable !=
        (((kExchangeableCodes >> (OP_ADD + i)) & 1) != 0))
      return false;
  return (kExchangeableCodes & ((1u << OP_ADD) - 1)) == 0 &&
         (kExchangeableCodes >> INVALID) == 0;
}
static_assert(INVALID < 32 && exchangeable_as_masked(),
              "kExchangeableCodes holds the exchangeable rows, no other");

constexpr bool in_code_order() {
  for (std::int32_t i = 0; i < kOpCount; ++i)
    if (kOps[i].code != OP_ADD + i)
      return false;
  return true;
}
static_assert(OP_ADD + kOpCount == INVALID && in_code_order(),
              "the rows stand in code order, one for each code up to INVALID");

// A right-grouping row would need its left operands bracketed by the texts
// and its rule reversed in the reference parser, which neither does.
constexpr bool all_group_left() {
  for (const Op &o : kOps)
    if (o.grouping != GROUP_LEFT)
      return false;
  return true;
}
static_assert(all_group_left(), "the texts bracket for left grouping only");

constexpr std::array<const Op *, 256> by_character() {
  std::array<const Op *, 256> rows{};
  for (const Op &o : kOps)
    rows[static_cast<unsigned char>(o.character)] = &o;
  return rows;
}
constexpr std::array<const Op *, 256> kOpOfCharacter = by_character();

} // namespace detail

} // namespace quorvex
