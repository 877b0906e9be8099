// The floor of the formula file workload: the least an honest program does
// to print the value of every formula of a file. It reads the file whole,
// parses each line by recursive descent while it evaluates it in long
// double, with no tree and no simplification, reads numbers to exactly the
// values quorvex's reader gives them, and writes each value as
// printf("%.*Lf") would, with quorvex's exact formatter. run.sh times
// quorvex against it; `--check` also compares every written value with
// printf's text and fails on any difference.
//
// usage: quorvex_bench_floor [-p PRECISION] [--check] FILE
//
// It reads the grammar of quorvex's formulas without variables:
//   T -> S { '?' S ':' S }      S -> P { ('+' | '-') P }
//   P -> O { ('*' | '/') O }    O -> K { '^' K }
//   K -> '-' K | '(' T ')' | Num
//   Num -> N [ 'E' [ '-' ] Z ]  N -> Z [ ('.' | ',') { digit } ]
// with spaces skipped after every character, as quorvex's tokenizer does.
#include "io.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Cursor {
  const char *at;
  bool failed = false;
};

char peek(const Cursor &c) { return *c.at; }

void next(Cursor &c) {
  ++c.at;
  while (*c.at == ' ')
    ++c.at;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// pow(10, k) in double, as quorvex scales the k-th decimal of a literal.
double kPlaces[340];

// Z -> digit { digit }. Up to 19 digits are exact in a uint64 and rounded
// to double once, which is what quorvex's accumulation in long double then
// rounded to double gives; longer runs go on in long double as it does.
double Z(Cursor &c) {
  std::uint64_t small = 0;
  int count = 0;
  for (; is_digit(peek(c)) && count < 19; ++count, next(c))
    small = small * 10 + static_cast<std::uint64_t>(peek(c) - '0');
  if (!is_digit(peek(c)))
    return static_cast<double>(small);
  long double big = static_cast<long double>(small);
  for (; is_digit(peek(c)); next(c))
    big = big * 10 + (peek(c) - '0');
  return static_cast<double>(big);
}

// Num -> N [ 'E' [ '-' ] Z ], N -> Z [ ('.' | ',') { digit } ]
long double Num(Cursor &c) {
  long double v = Z(c);
  if (peek(c) == '.' || peek(c) == ',') {
    next(c);
    for (int k = 1; is_digit(peek(c)); ++k, next(c))
      v += static_cast<double>(peek(c) - '0') /
           (k < 340 ? kPlaces[k] : std::pow(10.0, k));
  }
  if (peek(c) != 'E')
    return v;
  next(c);
  bool negative = peek(c) == '-';
  if (negative)
    next(c);
  if (!is_digit(peek(c))) {
    c.failed = true;
    return 0;
  }
  long double e = Z(c);
  if (negative)
    e = -1.0L * e;
  return v * static_cast<long double>(std::pow(10.0, static_cast<double>(e)));
}

long double T(Cursor &c);

// K -> '-' K | '(' T ')' | Num
long double K(Cursor &c) {
  if (peek(c) == '-') {
    next(c);
    return -1.0L * K(c);
  }
  if (peek(c) == '(') {
    next(c);
    long double v = T(c);
    if (peek(c) != ')')
      c.failed = true;
    else
      next(c);
    return v;
  }
  if (!is_digit(peek(c))) {
    c.failed = true;
    return 0;
  }
  return Num(c);
}

// O -> K { '^' K }, in double as quorvex computes powers.
long double O(Cursor &c) {
  long double v = K(c);
  while (!c.failed && peek(c) == '^') {
    next(c);
    long double r = K(c);
    v = std::pow(static_cast<double>(v), static_cast<double>(r));
  }
  return v;
}

long double apply(char op, long double l, long double r) {
  switch (op) {
  case '+':
    return l + r;
  case '-':
    return l - r;
  case '*':
    return l * r;
  default:
    return l / r;
  }
}

// One level of left-grouped operators `a` and `b` over operands read by
// `operand`.
template <long double (*operand)(Cursor &), char a, char b>
long double level(Cursor &c) {
  long double v = operand(c);
  while (!c.failed && (peek(c) == a || peek(c) == b)) {
    char op = peek(c);
    next(c);
    long double r = operand(c);
    v = apply(op, v, r);
  }
  return v;
}

// P -> O { ('*' | '/') O }
long double P(Cursor &c) { return level<O, '*', '/'>(c); }

// S -> P { ('+' | '-') P }
long double S(Cursor &c) { return level<P, '+', '-'>(c); }

// T -> S { '?' S ':' S }; NaN is not zero, so it selects the true branch.
long double T(Cursor &c) {
  long double v = S(c);
  while (!c.failed && peek(c) == '?') {
    next(c);
    long double t = S(c);
    if (peek(c) != ':') {
      c.failed = true;
      return 0;
    }
    next(c);
    long double f = S(c);
    v = v != 0 ? t : f;
  }
  return v;
}

int usage() {
  std::fputs("usage: quorvex_bench_floor [-p PRECISION] [--check] FILE\n",
             stderr);
  return 2;
}

} // namespace

int main(int argc, char **argv) {
  int precision = 5;
  bool check = false;
  const char *path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-p") == 0 && i + 1 < argc)
      precision = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--check") == 0)
      check = true;
    else if (!path)
      path = argv[i];
    else
      return usage();
  }
  if (!path)
    return usage();
  for (int k = 1; k < 340; ++k)
    kPlaces[k] = std::pow(10.0, k);

  std::FILE *in = std::fopen(path, "rb");
  if (!in) {
    std::perror(path);
    return 1;
  }
  std::string text;
  char block[1 << 16];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, in)) > 0;)
    text.append(block, got);
  std::fclose(in);

  std::string out;
  long lines = 0, errors = 0, differences = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos)
      end = text.size();
    text[end] = '\0'; // the string keeps a NUL past its last byte
    const char *line = text.c_str() + at;
    at = end + 1;
    if (*line == '\0')
      continue;
    ++lines;
    Cursor c{line};
    while (*c.at == ' ')
      ++c.at;
    long double v = T(c);
    if (c.failed || peek(c) != '\0') {
      ++errors;
      std::fprintf(stderr, "cannot evaluate %s\n", line);
      continue;
    }
    std::size_t from = out.size();
    quorvex::append_value(out, v, precision);
    if (check) {
      char want[6000];
      std::snprintf(want, sizeof want, "%.*Lf", precision, v);
      if (out.compare(from, std::string::npos, want) != 0) {
        ++differences;
        std::fprintf(stderr, "%s: written %s, printf %s\n", line,
                     out.c_str() + from, want);
      }
    }
    out += '\n';
    if (out.size() >= (1 << 16)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (check)
    std::fprintf(stderr, "%ld values, %ld differ from printf\n", lines - errors,
                 differences);
  return errors || differences ? 1 : 0;
}
