// The reference: straightforward recursive versions of the parser, the
// formula text, the canonical ordering, the tree comparison, the reduction
// and the substitution, written exactly as their rules read. The program
// uses faster equivalents; the tests compare the two on many random formulas
// and a fuzz target on whatever inputs it finds, so these must never be
// "improved". Linked into the tests and that fuzz target only.
//
// What the reference shares with the program, and so cannot check:
// - the operator table (ops.h): characters, grammar levels, associativity,
//   which operators are sorted, and each operator's arithmetic;
// - the rewrite rules of one node (apply_rules in rules.h), which both
//   reductions apply once the operands are reduced;
// - the number lexer and the letter rule (grammar::Num, grammar::Var) and
//   the final diagnostics (grammar::finish), though the value that the
//   lexer reads is held against number_value below;
// - read_line (io.h), and the parser of the answers, which is the
//   program's own parse;
// - the chain operands (get_operands and get_parent in order.h).
#pragma once

#include "node.h"

#include <cstdio>
#include <string>

namespace quorvex::reference {

/// Returns the tree of the text, or null after printing a diagnostic.
Node *parse(const char *string);
/// The value of the tree by a post-order walk, as evaluation's rule reads.
long double calculate(const Node *root);
/// What 'E' computes, literally: `l` times pow(10, r) in double.
long double scale10(long double l, long double r);
/// The value that the number rule N gives the digits at the start of
/// `text`, digits [ ('.' | ',') digits ], read literally: the integer
/// digits one by one in long double, rounded to double, then each
/// fraction digit divided in double by pow(10, place) and added in long
/// double. The exponent digits of a literal are read the same, without a
/// fraction.
long double number_value(const char *text);
/// The formula text, built by recursion.
std::string get_formula(const Node *root);
/// Sorts every sub-chain bottom-up with exchange sorts.
void sort_tree(Node *root);
/// Compares two trees through exact texts: numbers by their bits, a right
/// operand with its parent's code bracketed where that operator is not
/// associative, NaN never equal.
int cmp_trees(const Node *a, const Node *b);
/// Reduces with a full sort at every level and like terms gathered over the
/// whole chain at every chain node.
void reduce(Node *root);
/// Substitutes the variables letter by letter, walking the whole tree for
/// each letter; answers are reduced with the reduction above.
bool replace_variables(Node **root, std::FILE *in);

// For the comparisons of the tests and the fuzz target, which tell two trees
// apart only by what these show.

/// The ten bytes of the extended format in hexadecimal, most significant
/// first: sign and exponent, then the whole mantissa.
std::string value_bits(long double v);
/// The tree with every operator and conditional in brackets and numbers in
/// hexadecimal, so that its shape and every bit of its numbers show;
/// "null" for a missing node.
std::string bracketed(const Node *root);

} // namespace quorvex::reference
