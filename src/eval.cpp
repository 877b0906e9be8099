// Numeric evaluation of a tree in extended precision: one loop on an
// explicit stack, which reads the tree or takes it apart as it goes.
#include "eval.h"

#include "ops.h"
#include "order.h"
#include "walk.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace quorvex {

namespace {

// The value of a leaf: a variable counts 0, or with `lookup` the value of
// its letter in `values`.
template <bool lookup = false>
long double leaf_value(const Node *n, const LetterValues *values = nullptr) {
  if (is_number(n))
    return n->data.value;
  if constexpr (lookup)
    return is_variable(n) ? (*values)[n] : 0;
  return 0;
}

// Puts the value of the leaf `n` into `value`, as leaf_value gives it. A
// number's value is copied as it is, bits and all, which costs less than
// loading and storing an extended value.
template <bool lookup = false>
void keep_leaf_value(long double &value, const Node *n,
                     const LetterValues *values = nullptr) {
  static const AlignedValue kZero = 0;
  if constexpr (lookup) {
    if (is_variable(n)) {
      value = (*values)[n];
      return;
    }
  }
  std::memcpy(static_cast<void *>(&value),
              is_number(n) ? &n->data.value : &kZero, sizeof value);
}

// Replaces every variable of the tree below `root` by a number of its
// letter's value.
void put_values_in_tree(Node *root, const LetterValues &values) {
  walk<struct PutValuesTag>(root, [&values](Node *n, Event e, Node *, int) {
    if (e == ENTER)
      put_value(n, values);
    return NEXT;
  });
}

// What a frame waits for. An operator holds the value of one operand, and
// its compound left operand while the right one is evaluated; a
// conditional waits for its condition. The first frame of every block of
// frames is a mark: of the bottom of the stack, or of a block below.
enum Holds : std::uint8_t {
  LEFT_VALUE,  // `value` is the left operand's, or `node` is that operand
  RIGHT_VALUE, // `value` is the right operand's
  RIGHT_NEXT,  // `node` is the right operand, to evaluate after the left
  CONDITION,   // `node` is the conditional
  BOTTOM,      // the evaluation is done
  BLOCK_BELOW, // the frames go on in the block below
};

// Releases the records `a`, `b` and `c` (those not null, in this order)
// and gives back `v`, the value of the node that they made up. The value
// is passed through so that it is in no register while a release calls
// out: the compiler keeps a value that lives across a call in memory, on
// every path of the loop and not only on the one that calls, and each
// node's value would then be stored and loaded again, which an extended
// value is slow to do. Out of line: a record of another type or with a
// formula text is rare, and only without the node pool (the builds that
// check memory use) does every record come here.
[[gnu::noinline]] long double
release_passing(long double v, Node *a, Node *b = nullptr, Node *c = nullptr) {
  for (Node *n : {a, b, c})
    if (n)
      release_node(n);
  return v;
}

// Releases the tree below `root` (delete_tree) and gives back `v`, as
// release_passing does.
[[gnu::noinline]] long double delete_passing(long double v, Node *root) {
  delete_tree(root);
  return v;
}

template <typename NodeT> struct Frame {
  NodeT *node;
  std::int32_t code;
  Holds holds;
  long double value;
};

// The frames of one evaluation, in blocks kept from call to call: a formula
// file evaluates one small tree after another. Blocks are added as the
// stack grows and never copied: a vector that doubles holds its old and
// its new copy at once, which for a chain a million levels deep would come
// on top of the tree at the peak of the run. The marks at the bottom of the
// blocks let the evaluation pop a frame without testing for the end of a
// block or of the stack. A nested evaluation of the same kind gets blocks
// of its own.
template <typename NodeT> class Frames {
public:
  Frames() : blocks_(busy_ ? own_ : shared_) {
    if (&blocks_ == &shared_)
      busy_ = true;
    enter(0);
  }
  ~Frames() {
    if (&blocks_ != &shared_)
      return;
    busy_ = false;
    // What a huge tree needed is given back, all but the first block.
    if (blocks_.size() > 1)
      blocks_.resize(1);
  }
  Frames(const Frames &) = delete;
  Frames &operator=(const Frames &) = delete;

  /// A new frame on top, its value left for the caller to fill in.
  Frame<NodeT> &push(NodeT *node, std::int32_t code, Holds holds) {
    if (top_ == end_)
      enter(block_ + 1);
    top_->node = node;
    top_->code = code;
    top_->holds = holds;
    return *top_++;
  }
  /// The frame on top, taken off; a mark among them.
  Frame<NodeT> &pop() { return *--top_; }
  /// Puts the frame just popped back.
  void keep() { ++top_; }
  /// Goes on in the block below, after its mark was popped. The block is
  /// there, so nothing is allocated, and nothing is called: the value that
  /// evaluation carries up stays in its register.
  void leave_block() {
    --block_;
    end_ = blocks_[block_].get() + kBlock;
    top_ = end_;
  }

private:
  static constexpr std::size_t kBlock = 1024;
  using Blocks = std::vector<std::unique_ptr<Frame<NodeT>[]>>;

  void enter(std::size_t block) {
    if (block == blocks_.size()) {
      blocks_.push_back(std::make_unique<Frame<NodeT>[]>(kBlock));
      blocks_.back()[0].holds = block == 0 ? BOTTOM : BLOCK_BELOW;
    }
    block_ = block;
    top_ = blocks_[block].get() + 1;
    end_ = blocks_[block].get() + kBlock;
  }

  static inline Blocks shared_;
  static inline bool busy_ = false;
  Blocks own_;
  Blocks &blocks_;
  std::size_t block_ = 0;
  Frame<NodeT> *top_ = nullptr, *end_ = nullptr;
};

// The value of the tree below `root` (not null), or with `parent`, the
// value of `parent`, whose left operand `root` is: `root` is then evaluated
// first and its right operand after it, each whole. With `take`, the records
// are released as they are evaluated, in the order in which delete_tree
// releases them (node.cpp says why that order matters): a node's leaf
// children from left to right, then the node, then its compound children
// from right to left, each before its own children. The right operand of
// an operator is therefore evaluated first. A conditional, rare in
// formulas, is evaluated by reading and then released by delete_tree,
// which keeps that order without bending the loop to it. Without `take`
// the tree is only read, in the same order, and a conditional evaluates
// its condition and then only the branch it selects.
//
// Each frame stands for a node with a compound child still to come, so the
// stack is as deep as the tree and the machine's stack does not grow with
// it. An operator of two leaves, the most common node of all, is computed
// where it stands and takes no frame.
//
// With `order` (and `take`), each sum and product chain is first put into
// canonical order when the loop reaches its head, the way sort_tree puts
// it, so that the value is that of the sorted tree: chains are sorted
// independently of one another, and every operand of a chain is reached
// only after its head. A conditional's parts are sorted whole before they
// are read.
//
// With `lookup` (and `take`), each variable is the number of its letter's
// value in `values`, as if substitution had put that number in: a leaf
// looks it up, the sort of a chain, which must read the chain's variables
// as numbers, puts the numbers into the records it reads first, and so
// does a conditional, read whole, into its parts.
template <bool take, bool order = false, bool lookup = false>
long double value_of(std::conditional_t<take, Node, const Node> *root,
                     const Node *parent = nullptr,
                     const LetterValues *values = nullptr) {
  static_assert(take || !order, "only a tree taken apart is sorted");
  static_assert(take || !lookup, "only a tree taken apart looks values up");
  using NodeT = std::conditional_t<take, Node, const Node>;
  NodeT *n = root;
  // The code of the operator whose operand `n` is, else INVALID: a node of
  // the same code continues its chain, any other heads one.
  std::int32_t above = parent ? parent->data.op.operator_ : INVALID;
  long double v;
  // A lone leaf, the tree of a formula once it is folded, needs no frames.
  if (!parent && arity_of(n) == 0) {
    v = leaf_value<lookup>(n, values);
    if constexpr (take)
      release_node(n);
    return v;
  }
  Frames<NodeT> frames;
  if (parent)
    frames.push(parent->data.op.right, parent->data.op.operator_, RIGHT_NEXT);
  for (;;) {
    // Down: `n` is a node whose value is wanted.
    if (n->type == TYPE_OPERATOR) {
      // With `take`, the record is released before its compound operands
      // are reached, so what they need is read from it first.
      std::int32_t code = n->data.op.operator_;
      NodeT *l = n->data.op.left, *r = n->data.op.right;
      bool leaves = arity_of(l) == 0 && arity_of(r) == 0;
      if constexpr (order) {
        // A chain of two leaves, the most common one, is not sorted: the
        // sort would exchange two numbers only when the right one is the
        // smaller, neither then being NaN, and the sum or product of two
        // numbers that are not both NaN is the same in either order. Whether
        // the node heads a chain of an exchangeable row is one test.
        if (!leaves && ((code != above) & exchangeable(code))) {
          if constexpr (lookup)
            sort_chain_at(n, *values);
          else
            sort_chain_at(n);
          l = n->data.op.left;
          r = n->data.op.right;
        }
      }
      above = code;
      if (leaves) {
        // The value is taken before the records go back, in the same
        // order, so that neither operand's value is put aside in memory
        // first: an extended value is slow to store and load.
        v = apply_code(code, leaf_value<lookup>(l, values),
                       leaf_value<lookup>(r, values));
        if constexpr (take) {
          // The value stays in its register (release_passing says why).
          // The three tests are all made and joined with no branch
          // between them: '&' on ints, which clang does not take for a
          // mistyped '&&' as it does on bools.
          if ((int{released_in_place(l)} & int{released_in_place(r)} &
               int{released_in_place(n)}) != 0) {
            release_in_place(l);
            release_in_place(r);
            release_in_place(n);
          } else {
            v = release_passing(v, l, r, n);
          }
        }
      } else {
        // One operand at least is compound, and is evaluated next; a leaf
        // beside it waits in the frame, and a compound left operand waits
        // there with no value yet.
        NodeT *next = r;
        if (arity_of(l) == 0) {
          keep_leaf_value<lookup>(frames.push(nullptr, code, LEFT_VALUE).value,
                                  l, values);
          if constexpr (take)
            release_node(l);
        } else if (arity_of(r) == 0) {
          keep_leaf_value<lookup>(frames.push(nullptr, code, RIGHT_VALUE).value,
                                  r, values);
          if constexpr (take)
            release_node(r);
          next = l;
        } else {
          frames.push(l, code, LEFT_VALUE);
        }
        if constexpr (take)
          release_node(n);
        n = next;
        continue;
      }
    } else if (n->type == TYPE_CONDITIONAL) {
      if constexpr (take) {
        if constexpr (lookup)
          put_values_in_tree(n, *values);
        if constexpr (order)
          sort_tree(n);
        v = delete_passing(value_of<false>(n), n);
      } else {
        frames.push(n, TYPE_CONDITIONAL, CONDITION);
        n = n->data.con.condition;
        continue;
      }
    } else {
      v = leaf_value<lookup>(n, values);
      if constexpr (take) {
        if (released_in_place(n))
          release_in_place(n);
        else
          v = release_passing(v, n);
      }
    }
    // Up: `v` is the value of the node last finished.
    for (;;) {
      Frame<NodeT> &f = frames.pop();
      if (f.holds == RIGHT_VALUE) {
        v = apply_code(f.code, v, f.value);
        continue;
      }
      if (f.holds == LEFT_VALUE) {
        if (!f.node) {
          v = apply_code(f.code, f.value, v);
          continue;
        }
        // The right operand is done; the compound left one comes next.
        n = f.node;
        above = f.code;
        f.holds = RIGHT_VALUE;
        f.value = v;
        frames.keep();
        break;
      }
      if (f.holds == RIGHT_NEXT) {
        n = f.node;
        above = f.code;
        f.node = nullptr;
        f.holds = LEFT_VALUE;
        f.value = v;
        frames.keep();
        break;
      }
      if (f.holds == CONDITION) {
        // NaN is not zero, so it selects the true branch.
        n = v != 0 ? f.node->data.con.true_ : f.node->data.con.false_;
        above = INVALID;
        break;
      }
      if (f.holds == BOTTOM)
        return v;
      frames.leave_block();
    }
  }
}

} // namespace

long double calculate_parse_tree(const Node *root) {
  return value_of<false>(root);
}

long double calculate_sorted_and_delete(Node *root) {
  return value_of<true, true>(root);
}

long double calculate_sorted_and_delete(Node *root,
                                        const LetterValues &values) {
  return value_of<true, true, true>(root, nullptr, &values);
}

long double calculate_and_delete(Node *root, const LetterValues &values) {
  return value_of<true, false, true>(root, nullptr, &values);
}

long double calculate_and_delete_children(Node *root) {
  // Each child is released whole before the next, as delete_tree on one
  // child after the other would.
  switch (root->type) {
  case TYPE_OPERATOR:
    return value_of<true>(root->data.op.left, root);
  case TYPE_CONDITIONAL: {
    long double v = value_of<false>(root);
    for (int i = 0; i < 3; ++i)
      delete_tree(*child_slot(root, i));
    return v;
  }
  default:
    return leaf_value(root);
  }
}

} // namespace quorvex
