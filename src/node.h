// Expression nodes: the record every stage works on, its constructors and
// destructors, the one list of a node's children, and the deep copy.
#pragma once

// The node constructors end the process when memory runs out; every caller
// of theirs may too, so die comes with them.
#include "failure.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

namespace quorvex {

// Node types and operator codes share one numbering and one int field, so an
// operator code can never be mistaken for a node type.
//
// The operator codes also set the canonical order: among the operands of a
// sum or a product, operators stand in ascending code, which shows in the
// text that -s prints and in the order in which letters are asked. A new
// operator therefore takes the code after the last one, where INVALID
// stands, and INVALID moves up by one; renumbering a code changes the
// output. INVALID bounds every structure indexed by operator codes (the
// rows of ops.cpp, the codes of operator_order.h), each pinned to it.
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

// A long double asks for 16 bytes of alignment, which would put the payload
// at offset 16 and round the record up to a multiple of 16, for a value that
// occupies 10 bytes. Held at the alignment of a pointer, it lets the record
// be 8 bytes shorter: x87 loads and stores take any address. Code that
// binds a reference to `value` must copy it first, since a `long double &`
// promises 16.
typedef long double AlignedValue __attribute__((aligned(8)));

union Data {
  AlignedValue value;
  char name;
  Conditional con;
  Operator op;
};
static_assert(sizeof(Data) == 24 && alignof(Data) == 8);

// The payload comes right after the type, at offset 8, so that a value is
// never at an address of 16-byte alignment when records are 16-byte
// aligned, as records taken from calloc by the sanitizer builds are: a
// reference bound to one is then reported there, not only in a slab.
//
// The formula text that update (text.h) caches for a node is kept beside
// the records, not in them: no step of the pipeline caches one, and a
// pointer in every record would make it a quarter longer. `has_formula`
// says that a node has one (formula_of gives it), so that releasing a
// record looks no further when it has none.
struct Node {
  std::int32_t type;
  bool has_formula;
  Data data;
};
static_assert(sizeof(Node) == 32 && offsetof(Node, data) == 8);

// A child replaces its parent by a plain record copy, so no field may own
// anything by type.
static_assert(std::is_trivially_copyable_v<Node>);

namespace detail {

// Trees of millions of nodes are built and released over and over, so
// records come from slabs and go back to a free list: a record then costs
// its own 32 bytes and no allocator call, and taking or giving one back,
// inline here, a load and a store. Builds that check memory use
// (sanitizers, valgrind) take every record from calloc instead, so that a
// leaked or reused record is still caught. The build sets the switch for
// every user of the library alike.
#ifndef QUORVEX_NODE_POOL
#define QUORVEX_NODE_POOL 0
#endif
inline constexpr bool kNodePool = QUORVEX_NODE_POOL != 0;

// The records not in use, linked through their left operand field; a record
// is cleared as it is taken. A plain pointer, initialised before any code
// runs, so that no guard of a function-local static is tested first.
extern Node *free_records;
// Takes a record from a new slab, whose others join the free list.
Node *take_from_new_slab();
// Takes a record from calloc, when there is no pool.
Node *calloc_record();
// Releases a record as release_node does, for the cases it does not do
// inline: an INVALID node, a cached text, or no pool.
void release_rare(Node *n);

inline Node *zeroed_record() {
  if (!kNodePool)
    return calloc_record();
  Node *n = free_records;
  if (n)
    free_records = n->data.op.left;
  else
    n = take_from_new_slab();
  std::memset(static_cast<void *>(n), 0, sizeof *n);
  return n;
}

} // namespace detail

/// Returns a zero-filled node owned by the caller; never null.
Node *new_node();
/// Returns a new operator node for the character `op` (INVALID when `op` is
/// no operator character), with both children null.
Node *new_operator_node(char op);
/// Returns a new operator node of the operator code `code` (OP_ADD to
/// INVALID), with both children null. Inline, as the next two: the parser
/// makes one for every operator, letter and number.
inline Node *new_coded_operator_node(std::int32_t code) {
  Node *n = detail::zeroed_record();
  n->type = TYPE_OPERATOR;
  n->data.op.operator_ = code;
  return n;
}
/// Returns a new variable node named `var`.
inline Node *new_variable_node(char var) {
  Node *n = detail::zeroed_record();
  n->type = TYPE_VARIABLE;
  n->data.name = var;
  return n;
}
/// Returns a new number node; `nr` passes through double precision.
inline Node *new_number_node(double nr) {
  Node *n = detail::zeroed_record();
  n->type = TYPE_NUMBER;
  n->data.value = nr;
  return n;
}
/// Returns a new number node of the value `nr`, kept in full, or null when
/// the pool has no record at hand. Taking a new slab is a call, and a call
/// on any path makes a function save its registers on every path: a caller
/// that keeps everything in registers goes another way on null, one that
/// calls new_number_node. Without a pool the record comes from calloc and
/// the node is never null.
inline Node *new_number_node_if_ready(long double nr) {
  // With a record at hand, zeroed_record takes it with no call.
  if (detail::kNodePool && !detail::free_records)
    return nullptr;
  Node *n = detail::zeroed_record();
  n->type = TYPE_NUMBER;
  n->data.value = nr;
  return n;
}
/// Returns a new conditional node that takes ownership of its three parts.
Node *new_conditional_node(Node *condition, Node *true_, Node *false_);
/// The formula text cached for `n` by update (text.h), or null; the node
/// owns it.
const char *formula_of(const Node *n);
/// Caches `text` (from malloc or strdup, taken over; null for none) as the
/// formula text of `n`, releasing the one it had.
void set_formula(Node *n, char *text);
/// Copies the record `from` over `to`, its formula text with it: the text
/// `to` had is released and `from` keeps none. A child takes its parent's
/// place so.
void move_record(Node *to, Node *from);
/// Releases the record and its formula text, not its children; null is fine.
void delete_node(Node *old);
/// Whether release_node(n) only puts the record on the free list, with no
/// call: a record of the pool, of a known type, without a formula text.
inline bool released_in_place(const Node *n) {
  return detail::kNodePool && n->type != INVALID && !n->has_formula;
}
/// Releases `n`, of which released_in_place holds, as release_node does.
inline void release_in_place(Node *n) {
  n->data.op.left = detail::free_records;
  detail::free_records = n;
}
/// Releases one record of a tree as delete_tree does, not its children:
/// reports a node of type INVALID with "ERROR" on stderr, then releases the
/// record and its formula text.
inline void release_node(Node *n) {
  // Inline: evaluation releases every record of a formula as it goes.
  if (released_in_place(n))
    release_in_place(n);
  else
    detail::release_rare(n);
}
/// Releases every node of the tree below and including `old`; null is fine.
void delete_tree(Node *old);

struct TreeDeleter {
  void operator()(Node *n) const { delete_tree(n); }
};
/// Owns a whole tree.
using TreePtr = std::unique_ptr<Node, TreeDeleter>;

/// The kinds of node, for the switches that the compiler checks for
/// completeness: a kind added here shows up at every switch that lacks it.
enum class Kind : std::uint8_t {
  number,
  variable,
  operator_,
  conditional,
  invalid
};

inline Kind kind_of(const Node *n) {
  switch (n->type) {
  case TYPE_NUMBER:
    return Kind::number;
  case TYPE_VARIABLE:
    return Kind::variable;
  case TYPE_OPERATOR:
    return Kind::operator_;
  case TYPE_CONDITIONAL:
    return Kind::conditional;
  default:
    return Kind::invalid;
  }
}

/// How many child places a node of the kind has; leaves have none.
constexpr int arity_of(Kind k) {
  switch (k) {
  case Kind::operator_:
    return 2;
  case Kind::conditional:
    return 3;
  case Kind::number:
  case Kind::variable:
  case Kind::invalid:
    return 0;
  }
  return 0;
}

// Every walk asks these two for every node, so they test the type directly;
// the assertions tie them to the kinds above.
static_assert(arity_of(Kind::operator_) == 2 &&
              arity_of(Kind::conditional) == 3);

/// How many child places `n` has.
inline int arity_of(const Node *n) {
  return n->type == TYPE_OPERATOR ? 2 : n->type == TYPE_CONDITIONAL ? 3 : 0;
}

/// The address of child `i` of `n`, for 0 <= i < arity_of(n), in order: the
/// left and right operand, or the condition, true and false branch.
inline Node **child_slot(Node *n, int i) {
  if (n->type == TYPE_OPERATOR)
    return i == 0 ? &n->data.op.left : &n->data.op.right;
  return i == 0   ? &n->data.con.condition
         : i == 1 ? &n->data.con.true_
                  : &n->data.con.false_;
}

/// Sets the children of an operator node; any other node is left alone.
/// Returns `root`. Inline: the parser hangs every operator's operands
/// with it.
inline Node *set_childs(Node *root, Node *left, Node *right) {
  if (root->type == TYPE_OPERATOR) {
    root->data.op.left = left;
    root->data.op.right = right;
  }
  return root;
}

/// Returns a deep copy of the tree, owned by the caller; null for null.
Node *copy_tree(const Node *root);

inline bool is_number(const Node *n) { return n->type == TYPE_NUMBER; }

/// The value of a number node, copied. Code that takes a reference, such
/// as a test's EXPECT_EQ, takes it to this copy: the record's own value is
/// only 8-byte aligned.
inline long double value_of(const Node *n) { return n->data.value; }
inline bool is_variable(const Node *n) { return n->type == TYPE_VARIABLE; }

} // namespace quorvex
