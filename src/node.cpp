// Node records and their pool, the constructors, the release of trees, the
// operator conversions and the deep copy.
#include "node.h"

#include "scratch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quorvex {

void die(const char *label) {
  std::perror(label);
  std::exit(1);
}

namespace {

// Trees of millions of nodes are built and released over and over, so
// records come from slabs and go back to a free list: a record then costs
// its own 48 bytes and no allocator call. Builds that check memory use
// (sanitizers, valgrind) take every record from calloc instead, so that a
// leaked or reused record is still caught.
#ifndef QUORVEX_NODE_POOL
#define QUORVEX_NODE_POOL 0
#endif
constexpr bool kNodePool = QUORVEX_NODE_POOL != 0;

class NodePool {
public:
  Node *take() {
    if (!free_)
      refill();
    Node *n = free_;
    std::memcpy(&free_, n, sizeof free_);
    return n;
  }

  void give(Node *n) {
    std::memcpy(n, &free_, sizeof free_);
    free_ = n;
  }

private:
  void refill() {
    constexpr std::size_t kSlab = 4096;
    auto *slab = static_cast<Node *>(std::calloc(kSlab, sizeof(Node)));
    if (!slab)
      die("calloc(node)");
    // The slabs live as long as the process; keeping them listed makes them
    // reachable, not lost.
    slabs_.push_back(slab);
    for (std::size_t i = kSlab; i-- > 0;)
      give(slab + i);
  }

  Node *free_ = nullptr;
  std::vector<Node *> slabs_;
};

NodePool &pool() {
  static NodePool *p = new NodePool;
  return *p;
}

} // namespace

Node *new_node() {
  if (kNodePool) {
    Node *n = pool().take();
    std::memset(static_cast<void *>(n), 0, sizeof *n);
    return n;
  }
  auto *n = static_cast<Node *>(std::calloc(1, sizeof(Node)));
  if (!n)
    die("calloc(node)");
  return n;
}

Node *new_operator_node(char op) {
  Node *n = new_node();
  n->type = TYPE_OPERATOR;
  n->data.op = Operator{atoo(op), nullptr, nullptr};
  return n;
}

Node *new_variable_node(char var) {
  Node *n = new_node();
  n->type = TYPE_VARIABLE;
  n->data.name = var;
  return n;
}

Node *new_number_node(double nr) {
  Node *n = new_node();
  n->type = TYPE_NUMBER;
  n->data.value = nr;
  return n;
}

Node *new_conditional_node(Node *condition, Node *true_, Node *false_) {
  Node *n = new_node();
  n->type = TYPE_CONDITIONAL;
  n->data.con = Conditional{condition, true_, false_};
  return n;
}

void delete_node(Node *old) {
  if (!old)
    return;
  if (old->formula)
    std::free(old->formula);
  if (kNodePool)
    pool().give(old);
  else
    std::free(old);
}

void delete_tree(Node *old) {
  // An explicit stack instead of recursion: a sum of a million terms is a
  // million levels deep.
  // Leaves are released at once, so that the stack holds only nodes with
  // children of their own and a chain's stack stays short.
  if (!old)
    return;
  if (old->type == TYPE_NUMBER || old->type == TYPE_VARIABLE) {
    delete_node(old);
    return;
  }
  Scratch<Node *, struct DeleteTreeTag> todo;
  todo->push_back(old);
  while (!todo->empty()) {
    Node *n = todo->back();
    todo->pop_back();
    Node *kids[3];
    children_of(n, kids);
    if (n->type == INVALID)
      std::fwrite("ERROR\n", 1, 6, stderr);
    for (Node *k : kids) {
      if (!k)
        continue;
      if (k->type == TYPE_NUMBER || k->type == TYPE_VARIABLE)
        delete_node(k);
      else
        todo->push_back(k);
    }
    delete_node(n);
  }
}

Node *set_childs(Node *root, Node *left, Node *right) {
  if (root->type == TYPE_OPERATOR) {
    root->data.op.left = left;
    root->data.op.right = right;
  }
  return root;
}

char otoa(std::int32_t op) {
  switch (op) {
  case OP_ADD:
    return '+';
  case OP_SUB:
    return '-';
  case OP_MUL:
    return '*';
  case OP_DIV:
    return '/';
  case OP_POW:
    return '^';
  case OP_EXP10:
    return 'E';
  default:
    return '#';
  }
}

std::int32_t atoo(char op) {
  switch (op) {
  case '+':
    return OP_ADD;
  case '-':
    return OP_SUB;
  case '*':
    return OP_MUL;
  case '/':
    return OP_DIV;
  case '^':
    return OP_POW;
  case 'E':
    return OP_EXP10;
  default:
    return INVALID;
  }
}

Node *copy_tree(const Node *root) {
  if (!root)
    return nullptr;
  // Copy each record whole, then replace the child pointers it carries over
  // by copies of their own; the stack holds copies whose children still
  // point into the original.
  auto copy_record = [](const Node *from) {
    Node *to = new_node();
    *to = *from;
    if (from->formula) {
      to->formula = strdup(from->formula);
      if (!to->formula)
        die("strdup");
    }
    return to;
  };
  Node *top = copy_record(root);
  std::vector<Node *> todo{top};
  while (!todo.empty()) {
    Node *n = todo.back();
    todo.pop_back();
    Node **slots[3] = {nullptr, nullptr, nullptr};
    if (n->type == TYPE_OPERATOR) {
      slots[0] = &n->data.op.left;
      slots[1] = &n->data.op.right;
    } else if (n->type == TYPE_CONDITIONAL) {
      slots[0] = &n->data.con.condition;
      slots[1] = &n->data.con.true_;
      slots[2] = &n->data.con.false_;
    }
    for (Node **slot : slots)
      if (slot && *slot) {
        *slot = copy_record(*slot);
        todo.push_back(*slot);
      }
  }
  return top;
}

} // namespace quorvex
