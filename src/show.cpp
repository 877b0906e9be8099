#include "show.h"

#include "eval.h"
#include "grammar.h"
#include "ops.h"
#include "walk.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {

namespace {

// How tightly a text binds, from the conditional to a single number or
// letter; a text that binds less tightly than its place asks for must be
// put in parentheses there.
enum Binding { COND, SUM, PRODUCT, POWER, UNARY, ATOM };

// One literal reaches 10^308 at most, and reading a power of ten beyond it
// gives infinity or zero: larger exponents are spread over factors.
constexpr int kLiteralExponent = 300;

// The significant digits `digits` (no point, no trailing zeros) scaled by
// 10^exponent, the first digit standing for the units when exponent is 0.
struct Decimal {
  std::string digits;
  int exponent;
};

Decimal decimal(long double v, int significant) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*Le", significant - 1, v);
  Decimal d{"", 0};
  const char *p = text;
  for (; *p && *p != 'e'; ++p)
    if (*p != '.')
      d.digits += *p;
  // Only a finite value has an exponent to read; the callers pass no other.
  d.exponent = *p == 'e' ? std::atoi(p + 1) : 0;
  while (d.digits.size() > 1 && d.digits.back() == '0')
    d.digits.pop_back();
  return d;
}

// d.ddd followed by the exponent, none for 10^0.
std::string exponent_form(const Decimal &d, int exponent) {
  std::string text(1, d.digits[0]);
  if (d.digits.size() > 1)
    text += "." + d.digits.substr(1);
  if (exponent != 0)
    text += "E" + std::to_string(exponent);
  return text;
}

std::string plain_form(const Decimal &d) {
  int count = static_cast<int>(d.digits.size());
  if (d.exponent >= count - 1)
    return d.digits +
           std::string(static_cast<std::size_t>(d.exponent - count + 1), '0');
  if (d.exponent >= 0) {
    auto units = static_cast<std::size_t>(d.exponent + 1);
    return d.digits.substr(0, units) + "." + d.digits.substr(units);
  }
  return "0." + std::string(static_cast<std::size_t>(-d.exponent - 1), '0') +
         d.digits;
}

// The exponent is spread over factors 1E300 (or 1E-300) so that each
// literal stays in range.
std::string spread_form(const Decimal &d) {
  int rest = d.exponent;
  std::string factors;
  while (rest > kLiteralExponent || rest < -kLiteralExponent) {
    int step = rest > 0 ? kLiteralExponent : -kLiteralExponent;
    factors += "*1E" + std::to_string(step);
    rest -= step;
  }
  return exponent_form(d, rest) + factors;
}

// A run of five zeros or more, behind the digits or in front of them, is
// better written as an exponent.
bool long_zero_run(const Decimal &d) {
  int count = static_cast<int>(d.digits.size());
  return d.exponent - (count - 1) >= 5 || d.exponent <= -5;
}

// What an exponent E k scales by: a power of ten computed in double.
long double scale(int k) {
  return static_cast<long double>(std::pow(10.0, static_cast<double>(k)));
}

// The `significant` digits one unit higher or lower in the last place, if
// that keeps their count.
std::optional<Decimal> neighbour(const Decimal &d, int significant, int step) {
  Decimal n = d;
  n.digits.resize(static_cast<std::size_t>(significant), '0');
  std::size_t i = n.digits.size();
  while (i-- > 0) {
    char &c = n.digits[i];
    if (step > 0 ? c < '9' : c > '0') {
      c = static_cast<char>(c + step);
      break;
    }
    c = step > 0 ? '0' : '9';
  }
  if (i == static_cast<std::size_t>(-1) || n.digits[0] == '0')
    return std::nullopt;
  while (n.digits.size() > 1 && n.digits.back() == '0')
    n.digits.pop_back();
  return n;
}

// The texts of `v` in `significant` digits that may read back to it, the
// preferred first. With an exponent, the mantissa's digits are those of v
// over the power of ten that the exponent stands for, which is a double and
// seldom the exact power. Reading adds up the digits in pieces that are
// rounded one by one, so the digits one unit off in the last place are
// tried too.
std::vector<std::string> forms(long double v, int significant) {
  Decimal d = decimal(v, significant);
  std::vector<std::string> texts;
  if (d.exponent >= -320 && d.exponent <= 320) {
    // Near the ends of the range a power of ten in double is inexact,
    // infinite or zero, and so is a quotient by it: such a quotient's digits
    // say nothing of v, and their exponent could ask for any number of
    // zeros, so its forms are not tried.
    long double over_exponent = v / scale(d.exponent);
    bool mantissa = std::isnormal(over_exponent);
    Decimal m = mantissa ? decimal(over_exponent, significant) : d;
    int shift = d.exponent + m.exponent; // m may have rounded up to 10
    // The digits read as one integer, which a double holds exactly up to
    // 2^53, where a mantissa with a point adds its fraction digits one by
    // one.
    int k = d.exponent - significant + 1;
    long double over_place = v / scale(k);
    bool integer = std::isnormal(over_place);
    Decimal whole = integer ? decimal(over_place, significant) : d;
    bool plain = d.exponent >= -25 && d.exponent <= 25;
    for (int step : {0, 1, -1}) {
      auto md = !mantissa ? std::nullopt
                : step    ? neighbour(m, significant, step)
                          : std::optional<Decimal>(m);
      auto wd = !integer ? std::nullopt
                : step   ? neighbour(whole, significant, step)
                         : std::optional<Decimal>(whole);
      auto pd = step ? neighbour(d, significant, step) : d;
      std::vector<std::string> these;
      if (md)
        these.push_back(exponent_form(*md, shift));
      if (wd && wd->exponent + 1 >= static_cast<int>(wd->digits.size()))
        these.push_back(plain_form(*wd) +
                        (k != 0 ? "E" + std::to_string(k) : ""));
      // Plain digits with a long run of zeros are kept for the values that
      // only they give, and even then only up to a few dozen zeros.
      if (plain && pd)
        these.insert(long_zero_run(d) ? these.end() : these.begin(),
                     plain_form(*pd));
      texts.insert(texts.end(), these.begin(), these.end());
    }
  }
  if (d.exponent > kLiteralExponent || d.exponent < -kLiteralExponent)
    texts.push_back(spread_form(d));
  return texts;
}

// What quorvex reads from a number text.
long double read_back(const std::string &text) {
  TreePtr tree(parse(text));
  return tree ? calculate_parse_tree(tree.get()) : NAN;
}

struct Shown {
  std::string text;
  Binding binds;
};

// The value's own digits: the fewest, at most 21, that a correctly
// rounding reader turns back into the same long double.
Decimal shortest_decimal(long double v) {
  for (int significant = 1;; ++significant) {
    Decimal d = decimal(v, significant);
    char text[64];
    std::snprintf(text, sizeof text, "%.*Le", significant - 1, v);
    if (significant == 21 || std::strtold(text, nullptr) == v)
      return d;
  }
}

// A positive finite value: the shortest text that quorvex reads as exactly
// this value. Reading adds up rounded pieces, so for many values that
// arithmetic makes (a folded 1/5, say) there is none; they are written
// with their own shortest digits, and read back within their rounding.
Shown show_magnitude(long double v) {
  for (int significant = 1; significant <= 21; ++significant)
    for (const std::string &text : forms(v, significant))
      if (read_back(text) == v)
        return {text, text.find('*') == std::string::npos ? ATOM : PRODUCT};
  Decimal d = shortest_decimal(v);
  if (d.exponent > kLiteralExponent || d.exponent < -kLiteralExponent)
    return {spread_form(d), PRODUCT};
  return {long_zero_run(d) ? exponent_form(d, d.exponent) : plain_form(d),
          ATOM};
}

Shown show_value(long double v) {
  if (std::isnan(v))
    return {"0/0", PRODUCT};
  if (std::isinf(v))
    return {v > 0 ? "1/0" : "-1/0", PRODUCT};
  if (v == 0)
    return {std::signbit(v) ? "-0" : "0", std::signbit(v) ? UNARY : ATOM};
  Shown s = show_magnitude(std::fabs(v));
  if (v < 0) {
    s.text.insert(0, 1, '-');
    s.binds = s.binds == ATOM ? UNARY : s.binds;
  }
  return s;
}

// The text of an operator between its operands, how tightly the whole
// binds and how tightly its operands must. Every level of the grammar
// groups to the left, so a right operand binds one level tighter, even for
// an associative operator: a+(b+c) is another tree, and in floating point
// another value, than a+b+c.
struct Infix {
  std::string text;
  Binding binds, left, right;
};

Infix infix(std::int32_t code) {
  const Op *o = op_of(code);
  Binding b = PRODUCT;
  switch (o ? o->level : LEVEL_NONE) {
  case LEVEL_SUM:
    b = SUM;
    break;
  case LEVEL_PRODUCT:
    b = PRODUCT;
    break;
  case LEVEL_POWER:
    b = POWER;
    break;
  case LEVEL_NONE:
    // An exponent E that is still a node scales by a power of ten computed
    // in double, which is what 10^r computes too.
    return {"*10^", PRODUCT, PRODUCT, UNARY};
  }
  return {std::string(1, o->character), b, b, static_cast<Binding>(b + 1)};
}

// How tightly a text must bind at the place `index` of `parent`. The
// conditional groups to the left, as every operator does: its condition may
// be a conditional itself, its branches are sums.
Binding place(const Node *parent, int index) {
  if (!parent)
    return COND;
  if (kind_of(parent) == Kind::conditional)
    return index == 0 ? COND : SUM;
  Infix f = infix(parent->data.op.operator_);
  return index == 0 ? f.left : f.right;
}

// Writes `text`, which binds as `binds`, bracketed if its place asks for
// more.
void write_at(std::string &out, const std::string &text, Binding binds,
              const Node *parent, int index) {
  if (binds < place(parent, index))
    out += "(" + text + ")";
  else
    out += text;
}

} // namespace

std::string show_number(long double v) { return show_value(v).text; }

std::string show_formula(const Node *root) {
  std::string out;
  walk<struct ShowTag>(
      root, [&out](const Node *n, Event e, const Node *parent, int index) {
        switch (kind_of(n)) {
        case Kind::number:
          if (e == ENTER) {
            Shown s = show_value(n->data.value);
            write_at(out, s.text, s.binds, parent, index);
          }
          break;
        case Kind::variable:
          if (e == ENTER)
            out += n->data.name;
          break;
        case Kind::operator_: {
          Infix f = infix(n->data.op.operator_);
          if (e == BETWEEN)
            out += f.text;
          else if (f.binds < place(parent, index))
            out += e == ENTER ? '(' : ')';
          break;
        }
        case Kind::conditional:
          if (e == BETWEEN)
            out += index == 0 ? '?' : ':';
          else if (COND < place(parent, index))
            out += e == ENTER ? '(' : ')';
          break;
        case Kind::invalid:
          break;
        }
        return NEXT;
      });
  return out;
}

} // namespace quorvex
