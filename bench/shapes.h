// The generated input shapes shared by the stage benchmarks and the input
// generator, so that both time exactly the same texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvex_bench {

/// One generated input: the formula text for the program (several formulas
/// are separated by newlines), a program for `bc -l` that computes the same
/// values (empty when there is none), the number of tree nodes the parser
/// builds for it, the number of distinct variable letters it holds and,
/// when the prompts are not all to be answered 1, every answer line.
struct Input {
  std::string text;
  std::string bc;
  std::size_t nodes = 0;
  int letters = 0;
  std::string answers;
};

/// Nodes the parser builds for a text: one for every number, variable,
/// binary operator, E exponent and conditional, one more for each implicit
/// product, and two for each unary minus (the factor -1 and the product).
inline std::size_t count_nodes(const std::string &text) {
  std::size_t nodes = 0;
  char prev = '\0'; // last character that is not a space, NUL at a start
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  auto is_letter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n') {
      prev = '\0';
      continue;
    }
    if (c == ' ')
      continue;
    bool after_operand = is_digit(prev) || is_letter(prev) || prev == ')' ||
                         prev == '.' || prev == ',';
    // An E right after a number's digits is its exponent, one node; any
    // other E is a letter. What follows an exponent reads as after `^`.
    if (c == 'E' && (is_digit(prev) || prev == '.' || prev == ',')) {
      ++nodes;
      prev = '^';
      continue;
    }
    if (is_digit(c)) {
      if (is_letter(prev))
        nodes += 2; // x2 is the power of x to 2
      else if (!is_digit(prev) && prev != '.' && prev != ',')
        ++nodes;
    } else if (is_letter(c)) {
      nodes += after_operand ? 2 : 1;
    } else if (c == '-') {
      nodes += after_operand ? 1 : 2;
    } else if (c == '+' || c == '*' || c == '/' || c == '^' || c == '?') {
      ++nodes;
    }
    prev = c;
  }
  return nodes;
}

namespace detail {

// A fixed generator, so that every run and every platform sees the same
// texts (the standard distributions are not portable).
struct Rng {
  std::uint64_t state;
  std::uint32_t next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state >> 33);
  }
  int below(int n) {
    return static_cast<int>(next() % static_cast<unsigned>(n));
  }
};

// Assignments that give every letter the value 1, the answer the runner
// types at every prompt.
inline std::string bc_letters(const std::string &letters) {
  std::string s;
  for (char c : letters) {
    s += c;
    s += "=1\n";
  }
  return s;
}

inline Input finish(std::string text, std::string bc, int letters) {
  Input in;
  in.nodes = count_nodes(text);
  in.text = std::move(text);
  in.bc = std::move(bc);
  in.letters = letters;
  return in;
}

// The same chain of `n` operands for both programs: `sep` between them.
template <class Term>
std::string chain(std::size_t n, const char *sep, Term term) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    if (i)
      s += sep;
    term(s, i);
  }
  return s;
}

// One formula without variables of the size people keep in files (15 to
// 30 nodes): nested parentheses, powers, quotients, decimals, E exponents
// and unary minus. `bc` receives the same formula in bc's notation: E
// numbers become products with a power of ten, and every token stands
// apart, so that two minus signs never read as a decrement. Exponents are
// whole numbers on a number base (bc's ^ takes no fractions and groups to
// the right), and divisors are positive numbers or sums of them.
class FileFormula {
public:
  explicit FileFormula(Rng &r) : r_(r) {}

  void make(std::string &q, std::string &bc) {
    for (;;) {
      q_.clear();
      bc_.clear();
      expr(2);
      std::size_t nodes = count_nodes(q_);
      if (nodes >= 15 && nodes <= 30)
        break;
    }
    q += q_;
    bc += bc_;
  }

private:
  void put(const std::string &q, const std::string &bc) {
    q_ += q;
    bc_ += ' ';
    bc_ += bc;
    after_sign_ = q == "+" || q == "-";
  }
  void put(const std::string &both) { put(both, both); }

  std::string integer(int below) { return std::to_string(1 + r_.below(below)); }
  std::string decimal() {
    return std::to_string(r_.below(100)) + "." + std::to_string(r_.below(10)) +
           std::to_string(1 + r_.below(9));
  }

  void number() {
    int kind = r_.below(10);
    if (kind < 4) {
      put(integer(999));
    } else if (kind < 8) {
      put(decimal());
    } else {
      std::string mantissa =
          std::to_string(1 + r_.below(9)) + "." + std::to_string(r_.below(10));
      int e = r_.below(7) - 3;
      std::string exponent = std::to_string(e < 0 ? -e : e);
      std::string sign = e < 0 ? "-" : "";
      put(mantissa + "E" + sign + exponent,
          "(" + mantissa + "*10^" + sign + exponent + ")");
    }
  }

  // A positive divisor: a number of at least 1, or a sum of two.
  void divisor() {
    if (r_.below(3) == 0) {
      put("(");
      put(integer(99));
      put("+");
      put(std::to_string(1 + r_.below(9)) + "." + std::to_string(r_.below(10)));
      put(")");
    } else {
      put(integer(99));
    }
  }

  void power() {
    static const char *const bases[] = {"2", "3", "5", "7", "1.5", "2.5"};
    static const char *const exponents[] = {"2", "3", "-1", "-2"};
    put(bases[r_.below(6)]);
    put("^");
    put(exponents[r_.below(4)]);
  }

  void factor(int depth) {
    int kind = r_.below(20);
    if (depth > 0 && kind < 7) {
      put("(");
      expr(depth - 1);
      put(")");
    } else if (kind < 10 && !after_sign_) {
      // People write 2*-3 and -(...), but rarely 2--3 or 2+-3.
      put("-");
      factor(depth);
    } else if (kind < 13) {
      power();
    } else {
      number();
    }
  }

  void term(int depth) {
    factor(depth);
    for (int i = r_.below(3); i > 0; --i) {
      if (r_.below(3) == 0) {
        put("/");
        divisor();
      } else {
        put("*");
        factor(depth);
      }
    }
  }

  void expr(int depth) {
    term(depth);
    for (int i = r_.below(3); i > 0; --i) {
      put(r_.below(2) ? "+" : "-");
      term(depth);
    }
  }

  Rng &r_;
  std::string q_, bc_;
  bool after_sign_ = false;
};

} // namespace detail

/// 1+2+...+n
inline Input sum(std::size_t n) {
  std::string s = detail::chain(n, "+", [](std::string &o, std::size_t i) {
    o += std::to_string(i + 1);
  });
  std::string bc = s + "\n";
  return detail::finish(std::move(s), std::move(bc), 0);
}

/// 2*0.5*2*0.5*... with n factors
inline Input product(std::size_t n) {
  std::string s = detail::chain(
      n, "*", [](std::string &o, std::size_t i) { o += i % 2 ? "0.5" : "2"; });
  std::string bc = s + "\n";
  return detail::finish(std::move(s), std::move(bc), 0);
}

/// a+a+...+a with n terms
inline Input letter_sum(std::size_t n) {
  std::string s =
      detail::chain(n, "+", [](std::string &o, std::size_t) { o += 'a'; });
  std::string bc = detail::bc_letters("a") + s + "\n";
  return detail::finish(std::move(s), std::move(bc), 1);
}

/// ---...-1 with n minus signs
inline Input unary_minus(std::size_t n) {
  std::string s(n, '-');
  s += '1';
  // bc reads two adjacent minus signs as its decrement operator.
  std::string bc;
  bc.reserve(2 * n + 2);
  for (std::size_t i = 0; i < n; ++i)
    bc += "- ";
  bc += "1\n";
  return detail::finish(std::move(s), std::move(bc), 0);
}

/// 2a+3b+5c+7d+... : n terms, implicit products, like terms over four letters
inline Input like_terms(std::size_t n) {
  static const char letters[] = "abcd";
  auto coefficient = [](std::size_t i) {
    return std::to_string(2 + (i * 7) % 23);
  };
  std::string s = detail::chain(n, "+", [&](std::string &o, std::size_t i) {
    o += coefficient(i);
    o += letters[i % 4];
  });
  std::string bc = detail::bc_letters(std::string(letters, n < 4 ? n : 4)) +
                   detail::chain(n, "+",
                                 [&](std::string &o, std::size_t i) {
                                   o += coefficient(i);
                                   o += '*';
                                   o += letters[i % 4];
                                 }) +
                   "\n";
  return detail::finish(std::move(s), std::move(bc), n < 4 ? int(n) : 4);
}

/// 3*x*y+2*x+5*y*z+... : n monomials of up to three letters over x, y, z
inline Input polynomial(std::size_t n) {
  static const char *const monomials[] = {"*x*y",   "*x", "*y*z", "",
                                          "*z*x*y", "*y", "*x*x", "*z"};
  std::string s = detail::chain(n, "+", [](std::string &o, std::size_t i) {
    o += std::to_string(1 + (i * 5) % 17);
    o += monomials[i % 8];
  });
  std::string letters = n >= 3 ? "xyz" : n == 2 ? "xy" : "x";
  std::string bc = detail::bc_letters(letters) + s + "\n";
  return detail::finish(std::move(s), std::move(bc), int(letters.size()));
}

/// xy+xy+...+xy with n terms: products that are not a number times a letter
inline Input products(std::size_t n) {
  std::string s =
      detail::chain(n, "+", [](std::string &o, std::size_t) { o += "xy"; });
  std::string bc =
      detail::bc_letters("xy") +
      detail::chain(n, "+", [](std::string &o, std::size_t) { o += "x*y"; }) +
      "\n";
  return detail::finish(std::move(s), std::move(bc), 2);
}

/// x?1:2?3:4?... with n conditionals, which group to the left:
/// ((x?1:2)?3:4)?...
inline Input conditional(std::size_t n) {
  // Every third true branch is 0, so that both branches get chosen.
  auto branch = [](std::size_t i, std::size_t which) {
    std::size_t v = 2 * i + 1 + which;
    return std::to_string(which == 0 && i % 3 == 2 ? 0 : v);
  };
  std::string s = "x";
  std::string bc = detail::bc_letters("x") + "t=x\n";
  for (std::size_t i = 0; i < n; ++i) {
    s += "?" + branch(i, 0) + ":" + branch(i, 1);
    bc += "if (t) t=" + branch(i, 0) + " else t=" + branch(i, 1) + "\n";
  }
  bc += "t\n";
  return detail::finish(std::move(s), std::move(bc), 1);
}

/// n formulas of 15 to 30 nodes without variables, one a line
inline Input formula_file(std::size_t n) {
  detail::Rng r{20240601};
  detail::FileFormula formula(r);
  std::string s, bc;
  for (std::size_t i = 0; i < n; ++i) {
    formula.make(s, bc);
    s += '\n';
    bc += '\n';
  }
  return detail::finish(std::move(s), std::move(bc), 0);
}

struct Shape {
  const char *name;
  Input (*make)(std::size_t n);
  bool many_lines; // n formulas, one a line, instead of one formula
};

inline const std::vector<Shape> &shapes() {
  static const std::vector<Shape> all = {
      {"sum", sum, false},
      {"product", product, false},
      {"letter_sum", letter_sum, false},
      {"unary_minus", unary_minus, false},
      {"like_terms", like_terms, false},
      {"polynomial", polynomial, false},
      {"products", products, false},
      {"conditional", conditional, false},
      {"formula_file", formula_file, true},
  };
  return all;
}

} // namespace quorvex_bench
