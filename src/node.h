// Expression nodes: the record every stage works on, its constructors and
// destructors, formula text, canonical ordering and the diagnostic printers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace quorvex {

struct List;

// Node types and operator codes share one numbering and one int field, so an
// operator code can never be mistaken for a node type.
enum : std::int32_t {
  TYPE_OPERATOR = 0,
  TYPE_NUMBER = 1,
  TYPE_VARIABLE = 2,
  TYPE_CONDITIONAL = 3,
  OP_ADD = 4,
  OP_SUB = 5,
  OP_MUL = 6,
  OP_DIV = 7,
  OP_POW = 8,
  OP_EXP10 = 9,
  INVALID = 10,
};
static_assert(TYPE_OPERATOR == 0 && TYPE_CONDITIONAL == 3);
static_assert(OP_ADD == 4 && OP_EXP10 == 9 && INVALID == 10);

struct Node;

struct Operator {
  std::int32_t operator_;
  Node *left;
  Node *right;
};

struct Conditional {
  Node *condition;
  Node *true_;
  Node *false_;
};

union Data {
  long double value;
  char name;
  Conditional con;
  Operator op;
};

struct Node {
  std::int32_t type;
  char *formula;
  Data data;
};

// A child replaces its parent by a plain record copy, so no field may own
// anything by type.
static_assert(std::is_trivially_copyable_v<Node>);

/// Prints `label` with perror and ends the process with status 1.
[[noreturn]] void die(const char *label);

/// Returns a zero-filled node owned by the caller; never null.
Node *new_node();
/// Returns a new operator node for the character `op` (INVALID when `op` is
/// no operator character), with both children null.
Node *new_operator_node(char op);
/// Returns a new variable node named `var`.
Node *new_variable_node(char var);
/// Returns a new number node; `nr` passes through double precision.
Node *new_number_node(double nr);
/// Returns a new conditional node that takes ownership of its three parts.
Node *new_conditional_node(Node *condition, Node *true_, Node *false_);
/// Releases the record and its formula text, not its children; null is fine.
void delete_node(Node *old);
/// Releases every node of the tree below and including `old`; null is fine.
void delete_tree(Node *old);
/// Sets the children of an operator node; any other node is left alone.
/// Returns `root`.
Node *set_childs(Node *root, Node *left, Node *right);

char otoa(std::int32_t op);
std::int32_t atoo(char op);

struct TreeDeleter {
  void operator()(Node *n) const { delete_tree(n); }
};
/// Owns a whole tree.
using TreePtr = std::unique_ptr<Node, TreeDeleter>;

/// Stores the children of `n` in order (left and right operand, or condition,
/// true and false branch) and returns how many places a node of its type
/// has; leaves have none.
inline int children_of(const Node *n, Node *(&kids)[3]) {
  kids[0] = kids[1] = kids[2] = nullptr;
  if (n->type == TYPE_OPERATOR) {
    kids[0] = n->data.op.left;
    kids[1] = n->data.op.right;
    return 2;
  }
  if (n->type == TYPE_CONDITIONAL) {
    kids[0] = n->data.con.condition;
    kids[1] = n->data.con.true_;
    kids[2] = n->data.con.false_;
    return 3;
  }
  return 0;
}

/// Returns a deep copy of the tree, owned by the caller; null for null.
Node *copy_tree(const Node *root);

/// Returns the formula text of the tree, or nothing for a null tree.
std::optional<std::string> get_formula(const Node *root);
/// Stores the formula text of every operator and conditional node of the tree
/// in its `formula` field.
void update(Node *root);

/// 1 when both are numbers with equal values or variables with one letter.
int cmp_nodes(const Node *a, const Node *b);
/// Returns the node whose direct child is `search`, or null.
Node *get_parent(Node *root, const Node *search);
/// 1 when the two trees are the same expression: their formula texts match,
/// a right operand of - / ^ E with its parent's code counts as bracketed,
/// numbers match only bit for bit, and a NaN matches nothing.
int cmp_trees(const Node *a, const Node *b);
/// Returns a new list of the operands of the chain of `op` below `root`, in
/// slot order, owned by the caller; null when `root` heads no such chain.
List *get_operands(Node *root, std::int32_t op);
/// Puts every sum and product of the tree into canonical operand order.
void sort_tree(Node *root);
/// The same, telling on the way whether the tree holds a variable.
bool sort_tree_has_variables(Node *root);

void print_node(const Node *root);
void print_tree(const Node *root);
void print_formula(const Node *root, std::int32_t precision);

} // namespace quorvex
