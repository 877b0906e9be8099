// Adversarial input families: formulas shaped to leave every fast path of
// the canonical order, the reduction and the substitution for its general
// case. Each family is one formula with n groups or terms, and where the
// substitution is the target, the answers that drive it.
//
// Which family forces which general case:
//
//   group_numbers      sum of groups without a variable: every chain node
//                      of the sum has a chain node on both sides, and the
//                      codes of the groups interleave (a quotient before a
//                      product), so the order of a merged chain is the one
//                      the exchange sort leaves, not a plain concatenation
//   group_letters      the same with letters, so that the tree is reduced
//                      node by node: like terms are gathered at nodes with
//                      a chain on both sides
//   group_products     (2*3+4*5)+...: both sides hold only products, codes
//                      never interleave, merged chains still grow
//   group_pairs        (x+2y)+...: a letter and a product in every group,
//                      like terms are found on both sides of a node
//   group_factors      products of groups, ((x-y+1)*z^2)*...: the same for
//                      a product chain with sums and powers as operands;
//                      z is first met half-way through the tree
//   vanished_letter    (v-v)+group_factors: a letter of the text that
//                      reduction takes out, so that reduction cannot tell
//                      the letters' order and the search for it walks the
//                      whole tree to look for v
//   nested_groups      x*y+(z/w+x*y+(...(1)...)): the long side of each
//                      merge is the right one, the short one comes first
//   conditional_groups (1?x*y+z/w:0)+...: the sort sees conditionals only,
//                      the sums appear when reduction resolves them
//   number_conditionals (0?2/4:4*5)+...: conditionals without a variable,
//                      which evaluation takes whole and then releases, where
//                      it releases the rest of the tree as it evaluates it
//   balanced_groups    a balanced tree of parenthesised sums: both sides of
//                      every merge are equally long, and equal-size
//                      operands are compared as texts at every level
//   lone_then_products a+b+...+z repeated, then 2a+2b+...: the first
//                      product of a letter meets lone occurrences of the
//                      letter below it
//   distinct_numbers   x+ n numbers in no order with many distinct values:
//                      the sort of a chain's numbers that cannot count them
//   long_literals      x+ n numbers, every eighth of 24 integer digits and
//                      48 fraction places: the reader's digits beyond the
//                      19 that it gathers as an integer, and fraction
//                      places beyond its table of terms
//   many_letters       n letters in no order: the sort of a chain's
//                      variables beyond the few that insertion handles
//   right_sum          x+(x+(...(1))): the chain leans right, parse depth n
//   parens             ((((1)))) nested n deep: the parser's stacks grow
//                      far past the entries they keep in place
//   answer_growth      formula x*y, answered x+1 n times, then 1: one pass
//                      per answer on a tree that grows with every answer
//   letter_chain       formula a, each answer bringing in the next letter
//                      (b+1, c+1, ..., wrapping around): one pass per answer
//   many_occurrences   x/2+x/3+...: n occurrences of x answered y+1, so that
//                      every inserted answer brings in a letter for the next
//                      pass
//   mixed_terms        x*y/z+...: every term a product chain whose operator
//                      codes mix, in a long sum chain of such terms
//   triple_groups      (x*y+z+2)+...: sums of three-term groups, a merge of
//                      a three-operand chain at every node of the sum
//   all_letters        a+b+...+Z over all 52 letters, n terms: the sort of a
//                      chain's variables with the most distinct letters
//   balanced_products  a balanced tree of parenthesised products of x*y:
//                      product chains on both sides of every merge
#pragma once

#include "shapes.h"

#include <string>
#include <vector>

namespace quorvex_bench {

namespace detail {

inline std::string repeat_joined(std::size_t n, const std::string &item,
                                 const char *sep) {
  std::string s;
  s.reserve(n * (item.size() + 1));
  for (std::size_t i = 0; i < n; ++i) {
    if (i)
      s += sep;
    s += item;
  }
  return s;
}

// A family whose every prompt is answered 1.
inline Input with_letters(std::string text, const std::string &letters,
                          std::string bc_text) {
  std::string bc = bc_letters(letters) + bc_text + "\n";
  return finish(std::move(text), std::move(bc), int(letters.size()));
}

// A balanced tree of n copies of `leaf` in parentheses, joined by `op`.
inline void balanced(std::string &out, std::size_t n, const std::string &leaf,
                     char op = '+') {
  if (n == 1) {
    out += leaf;
    return;
  }
  out += '(';
  balanced(out, n / 2, leaf, op);
  out += ')';
  out += op;
  out += '(';
  balanced(out, n - n / 2, leaf, op);
  out += ')';
}

} // namespace detail

namespace detail {

inline Input number_groups(std::size_t n, const char *group) {
  std::string s = repeat_joined(n, group, "+");
  std::string bc = s + "\n";
  return finish(std::move(s), std::move(bc), 0);
}

} // namespace detail

inline Input group_numbers(std::size_t n) {
  return detail::number_groups(n, "(2/4+4*5)");
}

inline Input group_letters(std::size_t n) {
  std::string s = detail::repeat_joined(n, "(x*y+z/w)", "+");
  return detail::with_letters(s, "xyzw", s);
}

inline Input group_products(std::size_t n) {
  return detail::number_groups(n, "(2*3+4*5)");
}

inline Input group_pairs(std::size_t n) {
  std::string s = detail::repeat_joined(n, "(x+2y)", "+");
  return detail::with_letters(s, "xy",
                              detail::repeat_joined(n, "(x+2*y)", "+"));
}

inline Input group_factors(std::size_t n) {
  std::string s = detail::repeat_joined(n, "((x-y+1)*z^2)", "*");
  return detail::with_letters(s, "xyz", s);
}

inline Input vanished_letter(std::size_t n) {
  std::string s = "(v-v)+" + detail::repeat_joined(n, "((x-y+1)*z^2)", "*");
  return detail::with_letters(s, "vxyz", s);
}

inline Input nested_groups(std::size_t n) {
  std::string s = "x*y+";
  for (std::size_t i = 1; i < n; ++i)
    s += "(z/w+x*y+";
  s += "(1";
  s += std::string(n, ')');
  return detail::with_letters(s, "xyzw", s);
}

inline Input conditional_groups(std::size_t n) {
  std::string s = detail::repeat_joined(n, "(1?x*y+z/w:0)", "+");
  return detail::with_letters(s, "xyzw",
                              detail::repeat_joined(n, "(x*y+z/w)", "+"));
}

inline Input number_conditionals(std::size_t n) {
  std::string s = detail::repeat_joined(n, "(0?2/4:4*5)", "+");
  std::string bc = detail::repeat_joined(n, "(4*5)", "+") + "\n";
  return detail::finish(std::move(s), std::move(bc), 0);
}

inline Input balanced_groups(std::size_t n) {
  std::string s;
  detail::balanced(s, n, "x*y+z/w");
  return detail::with_letters(s, "xyzw", s);
}

inline Input lone_then_products(std::size_t n) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz";
  std::size_t products = n < 52 ? n / 2 : 26;
  std::string s = "1";
  std::string bc = "1";
  for (std::size_t i = 0; i + products < n; ++i) {
    s += '+';
    s += letters[i % 26];
    bc += '+';
    bc += letters[i % 26];
  }
  for (std::size_t i = 0; i < products; ++i) {
    s += "+2";
    s += letters[i % 26];
    bc += "+2*";
    bc += letters[i % 26];
  }
  return detail::with_letters(s, n < 27 ? std::string(letters, n) : letters,
                              bc);
}

inline Input distinct_numbers(std::size_t n) {
  detail::Rng r{7};
  std::string s = "x";
  for (std::size_t i = 0; i < n; ++i)
    s += "+" + std::to_string(r.below(1000000));
  return detail::with_letters(s, "x", s);
}

inline Input long_literals(std::size_t n) {
  detail::Rng r{13};
  std::string s = "x";
  for (std::size_t i = 0; i < n; ++i) {
    s += '+';
    if (i % 8) {
      s += static_cast<char>('1' + r.below(9));
      continue;
    }
    for (int d = 0; d < 24 + 1 + 48; ++d)
      s += d == 24 ? '.' : static_cast<char>('0' + r.below(10));
  }
  return detail::with_letters(s, "x", s);
}

inline Input many_letters(std::size_t n) {
  static const char letters[] = "qwertyuiopasdfghjklzxcvbnm";
  detail::Rng r{11};
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    if (i)
      s += "*";
    s += letters[r.below(26)];
  }
  return detail::with_letters(s, letters, s);
}

inline Input right_sum(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i)
    s += "x+(";
  s += '1';
  s += std::string(n, ')');
  return detail::with_letters(s, "x", s);
}

inline Input parens(std::size_t n) {
  std::string s(n, '(');
  s += '1';
  s += std::string(n, ')');
  Input in = detail::finish(s, "", 0);
  in.nodes = n + 1; // per nesting level: the parser's frames are the cost
  return in;
}

// The answers are part of the input: `letters` stays 0 and `answers` holds
// every line, so that the runner types exactly these.
inline Input answer_growth(std::size_t n) {
  Input in = detail::finish("x*y", "", 0);
  for (std::size_t i = 0; i < n; ++i)
    in.answers += "x+1\n";
  in.answers += "1\n";
  in.nodes = 4 * n + 3; // the tree as the last pass finds it
  // x gets x+1 and so does y; every later answer adds one to both.
  in.bc = "x=" + std::to_string(n) + "\nx*x\n";
  return in;
}

inline Input letter_chain(std::size_t n) {
  Input in = detail::finish("a", "", 0);
  for (std::size_t i = 0; i < n; ++i) {
    in.answers += static_cast<char>('a' + (i + 1) % 26);
    in.answers += "+1\n";
  }
  in.answers += "1\n";
  in.nodes = 2 * n + 1;
  in.bc = std::to_string(n + 1) + "\n";
  return in;
}

inline Input many_occurrences(std::size_t n) {
  std::string s = "x/2";
  for (std::size_t i = 1; i < n; ++i)
    s += "+x/" + std::to_string(i + 2);
  Input in = detail::finish(s, "", 0);
  in.answers = "y+1\n1\n";
  in.nodes += 2 * n; // every x becomes (y+1)
  std::string bc = "x=2\n" + s + "\n";
  in.bc = bc;
  return in;
}

inline Input mixed_terms(std::size_t n) {
  std::string s = detail::repeat_joined(n, "x*y/z", "+");
  return detail::with_letters(s, "xyz", s);
}

inline Input triple_groups(std::size_t n) {
  std::string s = detail::repeat_joined(n, "(x*y+z+2)", "+");
  return detail::with_letters(s, "xyz", s);
}

inline Input all_letters(std::size_t n) {
  static const char letters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // bc reads a capital as a digit, so its copy names A `ua`, B `ub`, ...
  auto bc_name = [](std::string &o, char c) {
    if (c >= 'A' && c <= 'Z') {
      o += 'u';
      c = static_cast<char>(c - 'A' + 'a');
    }
    o += c;
  };
  std::string s, bc;
  for (std::size_t i = 0; i < n; ++i) {
    if (i) {
      s += '+';
      bc += '+';
    }
    s += letters[i % 52];
    bc_name(bc, letters[i % 52]);
  }
  std::string assign;
  for (std::size_t i = 0; i < 52 && i < n; ++i) {
    bc_name(assign, letters[i]);
    assign += "=1\n";
  }
  return detail::finish(std::move(s), assign + bc + "\n",
                        static_cast<int>(n < 52 ? n : 52));
}

inline Input balanced_products(std::size_t n) {
  std::string s;
  detail::balanced(s, n, "x*y", '*');
  return detail::with_letters(s, "xy", s);
}

inline const std::vector<Shape> &families() {
  static const std::vector<Shape> all = {
      {"group_numbers", group_numbers, false},
      {"group_letters", group_letters, false},
      {"group_products", group_products, false},
      {"group_pairs", group_pairs, false},
      {"group_factors", group_factors, false},
      {"vanished_letter", vanished_letter, false},
      {"nested_groups", nested_groups, false},
      {"conditional_groups", conditional_groups, false},
      {"number_conditionals", number_conditionals, false},
      {"balanced_groups", balanced_groups, false},
      {"lone_then_products", lone_then_products, false},
      {"distinct_numbers", distinct_numbers, false},
      {"long_literals", long_literals, false},
      {"many_letters", many_letters, false},
      {"right_sum", right_sum, false},
      {"parens", parens, false},
      {"answer_growth", answer_growth, false},
      {"letter_chain", letter_chain, false},
      {"many_occurrences", many_occurrences, false},
      {"mixed_terms", mixed_terms, false},
      {"triple_groups", triple_groups, false},
      {"all_letters", all_letters, false},
      {"balanced_products", balanced_products, false},
  };
  return all;
}

} // namespace quorvex_bench
