#include "node.h"

#include "chain.h"
#include "list.h"
#include "scratch.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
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

namespace {

// The formula text of a tree, taken apart into its tokens. Walking tokens
// with an explicit stack serves both the text builder and the comparison of
// two trees, which can then stop at the first difference.
enum TokenKind : char { TK_END, TK_PUNCT, TK_OP, TK_NUM, TK_VAR, TK_BAD };

struct Token {
  TokenKind kind;
  char c;
  long double value;
};

class TokenWalker {
public:
  // With `exact`, a right operand of - / ^ E that has its parent's code is
  // bracketed, so that a-(b-c) and (a-b)-c stay apart.
  TokenWalker(const Node *root, bool exact) : exact_(exact) {
    if (root)
      stack_.push_back(Item{root, TK_END, 0, false});
  }

  Token next() {
    while (!stack_.empty()) {
      Item it = stack_.back();
      stack_.pop_back();
      if (!it.node)
        return Token{it.kind, it.c, 0};
      const Node *n = it.node;
      if (it.wrap) {
        stack_.push_back(Item{nullptr, TK_PUNCT, ')', false});
        stack_.push_back(Item{n, TK_END, 0, false});
        return Token{TK_PUNCT, '(', 0};
      }
      switch (n->type) {
      case TYPE_NUMBER:
        return Token{TK_NUM, 0, n->data.value};
      case TYPE_VARIABLE:
        return Token{TK_VAR, n->data.name, 0};
      case TYPE_CONDITIONAL:
        punct(')');
        child(n->data.con.false_, false);
        punct('(');
        punct(':');
        punct(')');
        child(n->data.con.true_, false);
        punct('(');
        punct('?');
        punct(')');
        child(n->data.con.condition, false);
        return Token{TK_PUNCT, '(', 0};
      case TYPE_OPERATOR: {
        std::int32_t op = n->data.op.operator_;
        const Node *l = n->data.op.left, *r = n->data.op.right;
        bool keeps_order =
            op == OP_SUB || op == OP_DIV || op == OP_POW || op == OP_EXP10;
        child(r, is_operator(r) &&
                     (r->data.op.operator_ != op || (exact_ && keeps_order)));
        stack_.push_back(Item{nullptr, TK_OP, otoa(op), false});
        child(l, is_operator(l) && l->data.op.operator_ != op);
        break;
      }
      default:
        return Token{TK_BAD, 0, 0};
      }
    }
    return Token{TK_END, 0, 0};
  }

private:
  struct Item {
    const Node *node; // null for a fixed token
    TokenKind kind;
    char c;
    bool wrap;
  };

  static bool is_operator(const Node *n) {
    return n && n->type == TYPE_OPERATOR;
  }
  void punct(char c) { stack_.push_back(Item{nullptr, TK_PUNCT, c, false}); }
  void child(const Node *n, bool wrap) {
    if (n)
      stack_.push_back(Item{n, TK_END, 0, wrap});
  }

  bool exact_;
  std::vector<Item> stack_;
};

// Every number is written with 65 decimals; both infinities read "inf".
void append_number(std::string &out, long double d) {
  if (d > LDBL_MAX || d < -LDBL_MAX) {
    out += "inf";
    return;
  }
  char small[128];
  int len = std::snprintf(small, sizeof small, "%.65Lf", d);
  if (len < static_cast<int>(sizeof small)) {
    out.append(small, static_cast<std::size_t>(len));
    return;
  }
  // Large magnitudes have up to about 4933 integer digits.
  std::string big(static_cast<std::size_t>(len) + 1, '\0');
  std::snprintf(&big[0], big.size(), "%.65Lf", d);
  big.pop_back();
  out += big;
}

} // namespace

std::optional<std::string> get_formula(const Node *root) {
  if (!root)
    return std::nullopt;
  std::string text;
  TokenWalker walker(root, false);
  for (Token t = walker.next(); t.kind != TK_END; t = walker.next()) {
    if (t.kind == TK_NUM)
      append_number(text, t.value);
    else if (t.kind == TK_BAD)
      std::fwrite("ERROR\n", 1, 6, stderr);
    else
      text += t.c;
  }
  return text;
}

void update(Node *root) {
  // Post-order, so every text below is rebuilt before the one above; each is
  // built afresh and ignores the caches below it.
  std::vector<std::pair<Node *, bool>> todo;
  if (root)
    todo.push_back({root, false});
  while (!todo.empty()) {
    auto [n, children_done] = todo.back();
    todo.pop_back();
    if (n->type != TYPE_OPERATOR && n->type != TYPE_CONDITIONAL)
      continue;
    if (children_done) {
      std::string text = *get_formula(n);
      char *copy = strdup(text.c_str());
      if (!copy)
        die("strdup");
      std::free(n->formula);
      n->formula = copy;
      continue;
    }
    todo.push_back({n, true});
    Node *kids[3];
    for (int i = children_of(n, kids); i-- > 0;)
      if (kids[i])
        todo.push_back({kids[i], false});
  }
}

int cmp_nodes(const Node *a, const Node *b) {
  if (a->type != b->type)
    return 0;
  if (a->type == TYPE_NUMBER)
    return a->data.value == b->data.value ? 1 : 0;
  if (a->type == TYPE_VARIABLE)
    return a->data.name == b->data.name ? 1 : 0;
  return 0;
}

Node *get_parent(Node *root, const Node *search) {
  // A node has at most one parent, so the order of the search cannot change
  // its result.
  std::vector<Node *> todo;
  if (root)
    todo.push_back(root);
  while (!todo.empty()) {
    Node *n = todo.back();
    todo.pop_back();
    Node *kids[3];
    children_of(n, kids);
    for (Node *k : kids) {
      if (!k)
        continue;
      if (k == search)
        return n;
      todo.push_back(k);
    }
  }
  return nullptr;
}

int cmp_trees(const Node *a, const Node *b) {
  TokenWalker wa(a, true), wb(b, true);
  for (;;) {
    Token ta = wa.next(), tb = wb.next();
    while (ta.kind == TK_BAD)
      ta = wa.next();
    while (tb.kind == TK_BAD)
      tb = wb.next();
    if (ta.kind != tb.kind)
      return 0;
    switch (ta.kind) {
    case TK_END:
      return 1;
    case TK_NUM:
      // Identical numbers only: a NaN matches nothing, -0 differs from 0.
      if (std::isnan(ta.value) || std::isnan(tb.value) ||
          ta.value != tb.value ||
          std::signbit(ta.value) != std::signbit(tb.value))
        return 0;
      break;
    default:
      if (ta.c != tb.c)
        return 0;
    }
  }
}

namespace {

// The arrangement of the operator operands of a chain, exactly as exchange
// sorts applied to every sub-chain from the innermost outwards leave it.
// Such a sort of a sorted sequence followed by one new element puts the new
// element after its equals, and turns each run of equal codes behind it by
// one place: the run's first element goes to the run's end. With only a few
// distinct codes, every run is kept as a queue.
class OperatorOrder {
public:
  bool empty() const { return runs_.empty(); }

  void insert(Node *x) {
    std::int32_t key = x->data.op.operator_;
    auto at = runs_.begin();
    while (at != runs_.end() && at->key < key)
      ++at;
    if (at == runs_.end() || at->key != key)
      at = runs_.insert(at, Run{key, {}, 0});
    at->items.push_back(x);
    for (++at; at != runs_.end(); ++at)
      at->rotate();
  }

  template <typename Visit> void each(Visit visit) const {
    for (const Run &r : runs_)
      for (std::size_t i = r.head; i < r.items.size(); ++i)
        visit(r.items[i]);
  }

  // The exchange sort of `a` followed by `b`, both sorted.
  static OperatorOrder merge(OperatorOrder a, OperatorOrder b) {
    if (a.empty())
      return b;
    if (b.empty())
      return a;
    std::vector<Node *> all;
    auto push = [&all](Node *n) { all.push_back(n); };
    a.each(push);
    b.each(push);
    if (a.runs_.back().key > b.runs_.front().key)
      exchange_sort(all);
    OperatorOrder merged;
    for (Node *n : all) {
      if (merged.empty() || merged.runs_.back().key != n->data.op.operator_)
        merged.runs_.push_back(Run{n->data.op.operator_, {}, 0});
      merged.runs_.back().items.push_back(n);
    }
    return merged;
  }

private:
  struct Run {
    std::int32_t key;
    std::vector<Node *> items; // the run is items[head..]
    std::size_t head;

    void rotate() {
      if (items.size() - head < 2)
        return;
      items.push_back(items[head++]);
      if (head > 64 && 2 * head > items.size()) {
        items.erase(items.begin(), items.begin() + static_cast<long>(head));
        head = 0;
      }
    }
  };

  // The exchange sort itself: each pass carries the element at its position
  // through every later element with a smaller code. Passes only meet
  // elements of smaller codes, found through one position set per code.
  static void exchange_sort(std::vector<Node *> &v) {
    std::vector<std::int32_t> keys;
    for (Node *n : v)
      keys.push_back(n->data.op.operator_);
    std::vector<std::int32_t> codes(keys);
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    auto rank = [&codes](std::int32_t k) {
      return static_cast<std::size_t>(
          std::lower_bound(codes.begin(), codes.end(), k) - codes.begin());
    };
    std::vector<std::set<std::size_t>> at(codes.size());
    for (std::size_t i = 0; i < v.size(); ++i)
      at[rank(keys[i])].insert(i);
    for (std::size_t i = 0; i < v.size(); ++i) {
      std::size_t held = rank(keys[i]);
      at[held].erase(i);
      for (std::size_t from = i;;) {
        std::size_t best = v.size(), best_rank = 0;
        for (std::size_t r = 0; r < held; ++r) {
          auto next = at[r].upper_bound(from);
          if (next != at[r].end() && *next < best) {
            best = *next;
            best_rank = r;
          }
        }
        if (best == v.size())
          break;
        at[best_rank].erase(best);
        at[held].insert(best);
        std::swap(v[i], v[best]);
        std::swap(keys[i], keys[best]);
        held = best_rank;
        from = best;
      }
    }
  }

  std::vector<Run> runs_; // ascending codes
};

[[noreturn]] void corrupt_chain() {
  std::fwrite("ERROR\n", 1, 6, stderr);
  std::exit(1);
}

// Insertion sort for the short runs that most chains have, which spares
// the buffer that a stable sort allocates.
template <typename Less>
void stable_sort_nodes(std::vector<Node *> &v, Less less) {
  if (v.size() > 32) {
    std::stable_sort(v.begin(), v.end(), less);
    return;
  }
  for (std::size_t i = 1; i < v.size(); ++i)
    for (std::size_t j = i; j > 0 && less(v[j], v[j - 1]); --j)
      std::swap(v[j], v[j - 1]);
}

// Sorts values that hold no NaN. A long chain of numbers often holds only a
// few distinct values, which are then counted instead of compared.
void sort_values(std::vector<long double> &v) {
  struct Key {
    long double value;
    std::size_t count;
  };
  Key keys[8];
  std::size_t distinct = 0;
  for (long double x : v) {
    std::size_t i = 0;
    while (i < distinct && !(keys[i].value == x &&
                             std::signbit(keys[i].value) == std::signbit(x)))
      ++i;
    if (i == distinct) {
      if (distinct == 8) {
        std::stable_sort(v.begin(), v.end());
        return;
      }
      keys[distinct++] = Key{x, 0};
    }
    ++keys[i].count;
  }
  std::stable_sort(keys, keys + distinct, [](const Key &a, const Key &b) {
    return a.value < b.value;
  });
  auto out = v.begin();
  for (std::size_t i = 0; i < distinct; ++i)
    out = std::fill_n(out, keys[i].count, keys[i].value);
}

// Puts one whole chain into canonical order and queues its compound
// operands, whose own chains are sorted independently.
bool sort_chain(Node *top, std::int32_t op, std::vector<Node *> &todo) {
  Scratch<Node **, struct SlotsTag> slots;
  Scratch<OperatorOrder, struct OrdersTag> orders;
  auto add = [](OperatorOrder &order, Node *operand) {
    if (operand->type == TYPE_OPERATOR)
      order.insert(operand);
  };
  walk_chain(
      top, op, [&slots](Node *, Node **slot) { slots->push_back(slot); },
      [&](Node *n, Shape shape) {
        switch (shape) {
        case NO_CHAIN:
          orders->emplace_back();
          add(orders->back(), n->data.op.left);
          add(orders->back(), n->data.op.right);
          break;
        case LEFT_CHAIN:
          add(orders->back(), n->data.op.right);
          break;
        case RIGHT_CHAIN:
          add(orders->back(), n->data.op.left);
          break;
        case BOTH_CHAINS: {
          OperatorOrder right = std::move(orders->back());
          orders->pop_back();
          orders->back() =
              OperatorOrder::merge(std::move(orders->back()), std::move(right));
          break;
        }
        }
      });

  // As the exchange sort does, the number records stay in slot order and
  // their values move: sorting a plain array of values spares chasing every
  // record. A NaN compares false with everything, so the exchange sorts
  // never move one: NaNs keep their places, the other values ascend.
  Scratch<long double, struct NumberValuesTag> values;
  Scratch<Node *, struct VariablesTag> variables;
  Scratch<Node *, struct ConditionalsTag> conditionals;
  std::size_t numbers = 0, operators = 0;
  for (Node **slot : *slots) {
    Node *n = *slot;
    switch (n->type) {
    case TYPE_NUMBER:
      ++numbers;
      if (!std::isnan(n->data.value))
        values->push_back(n->data.value);
      break;
    case TYPE_VARIABLE:
      variables->push_back(n);
      break;
    case TYPE_CONDITIONAL:
      conditionals->push_back(n);
      todo.push_back(n);
      break;
    case TYPE_OPERATOR:
      ++operators;
      todo.push_back(n);
      break;
    default:
      corrupt_chain();
    }
  }
  if (numbers + variables->size() + operators + conditionals->size() !=
      slots->size())
    corrupt_chain();
  bool sorted = std::is_sorted(values->begin(), values->end());
  if (!sorted)
    sort_values(*values);
  stable_sort_nodes(*variables, [](const Node *a, const Node *b) {
    return static_cast<signed char>(a->data.name) <
           static_cast<signed char>(b->data.name);
  });

  // The numbers move to the front slots in their slot order; a slot is read
  // before any slot behind it is written.
  std::size_t i = 0;
  auto next = values->begin();
  for (Node **slot : *slots) {
    Node *n = *slot;
    if (n->type != TYPE_NUMBER)
      continue;
    if (!sorted && !std::isnan(n->data.value))
      n->data.value = *next++;
    *(*slots)[i++] = n;
  }
  auto fill = [&](Node *n) { *(*slots)[i++] = n; };
  for (Node *n : *variables)
    fill(n);
  orders->back().each(fill);
  for (Node *n : *conditionals)
    fill(n);
  return !variables->empty();
}

// The class of an operand in canonical order.
int class_of(const Node *n) {
  switch (n->type) {
  case TYPE_NUMBER:
    return 0;
  case TYPE_VARIABLE:
    return 1;
  case TYPE_OPERATOR:
    return 2;
  case TYPE_CONDITIONAL:
    return 3;
  default:
    corrupt_chain();
  }
}

// A chain of one node, the most common one, sorted without the machinery:
// its two operands change places when the right one is of an earlier
// class, or of the same class with a smaller key.
bool sort_pair(Node *n, std::vector<Node *> &todo) {
  Operator &o = n->data.op;
  int cl = class_of(o.left), cr = class_of(o.right);
  bool swap = cr < cl;
  if (cr == cl) {
    switch (cl) {
    case 0:
      swap = o.right->data.value < o.left->data.value;
      break;
    case 1:
      swap = static_cast<signed char>(o.right->data.name) <
             static_cast<signed char>(o.left->data.name);
      break;
    case 2:
      swap = o.right->data.op.operator_ < o.left->data.op.operator_;
      break;
    }
  }
  if (swap)
    std::swap(o.left, o.right);
  for (Node *k : {o.left, o.right})
    if (k->type == TYPE_OPERATOR || k->type == TYPE_CONDITIONAL)
      todo.push_back(k);
  return cl == 1 || cr == 1;
}

} // namespace

List *get_operands(Node *root, std::int32_t op) {
  if (!is_chain_node(root, op))
    return nullptr;
  List *l = new_list();
  walk_chain(
      root, op, [l](Node *, Node **slot) { add_node(l, *slot); },
      [](Node *, Shape) {});
  return l;
}

bool sort_tree_has_variables(Node *root) {
  bool variables = false;
  Scratch<Node *, struct SortTreeTag> todo;
  todo->push_back(root);
  while (!todo->empty()) {
    Node *n = todo->back();
    todo->pop_back();
    std::int32_t op = n->type == TYPE_OPERATOR ? n->data.op.operator_ : 0;
    if (n->type == TYPE_VARIABLE) {
      variables = true;
    } else if ((op == OP_ADD || op == OP_MUL) && shape_of(n, op) == NO_CHAIN &&
               n->data.op.left && n->data.op.right) {
      variables = sort_pair(n, *todo) || variables;
    } else if (op == OP_ADD || op == OP_MUL) {
      variables = sort_chain(n, op, *todo) || variables;
    } else {
      Node *kids[3];
      children_of(n, kids);
      for (Node *k : kids)
        if (k)
          todo->push_back(k);
    }
  }
  return variables;
}

void sort_tree(Node *root) { sort_tree_has_variables(root); }

void print_node(const Node *root) {
  if (!root) {
    std::printf("NULL");
    return;
  }
  switch (root->type) {
  case TYPE_CONDITIONAL:
    std::printf("?");
    break;
  case TYPE_OPERATOR:
    if (root->data.op.operator_ >= OP_ADD &&
        root->data.op.operator_ <= OP_EXP10)
      std::putchar(otoa(root->data.op.operator_));
    break;
  case TYPE_NUMBER:
    std::printf("%.2Lf", root->data.value);
    break;
  case TYPE_VARIABLE:
    std::putchar(root->data.name);
    break;
  }
}

void print_tree(const Node *root) {
  if (!root)
    return;
  switch (root->type) {
  case TYPE_OPERATOR: {
    print_tree(root->data.op.left);
    print_tree(root->data.op.right);
    std::int32_t op = root->data.op.operator_;
    if (op < OP_ADD || op > OP_EXP10)
      return;
    std::printf("%c (left: ", otoa(op));
    print_node(root->data.op.left);
    std::printf(" right: ");
    print_node(root->data.op.right);
    std::puts(")");
    break;
  }
  case TYPE_CONDITIONAL:
    std::printf("? (condition: ");
    print_node(root->data.con.condition);
    std::printf(" true: ");
    print_node(root->data.con.true_);
    std::printf(" false: ");
    print_node(root->data.con.false_);
    std::puts(")");
    break;
  case TYPE_NUMBER:
    std::printf("%Lf\n", root->data.value);
    break;
  case TYPE_VARIABLE:
    std::printf("%c\n", root->data.name);
    break;
  default:
    std::fwrite("ERROR\n", 1, 6, stderr);
  }
}

namespace {

void write_formula(const Node *root, std::int32_t precision) {
  if (!root)
    return;
  auto piece = [precision](const Node *k, std::int32_t op) {
    bool wrap = k && k->type == TYPE_OPERATOR && k->data.op.operator_ != op;
    if (wrap)
      std::putchar('(');
    write_formula(k, precision);
    if (wrap)
      std::putchar(')');
  };
  switch (root->type) {
  case TYPE_CONDITIONAL:
    std::putchar('(');
    write_formula(root->data.con.condition, precision);
    std::printf(")?(");
    write_formula(root->data.con.true_, precision);
    std::printf("):(");
    write_formula(root->data.con.false_, precision);
    std::putchar(')');
    break;
  case TYPE_OPERATOR:
    piece(root->data.op.left, root->data.op.operator_);
    std::putchar(otoa(root->data.op.operator_));
    piece(root->data.op.right, root->data.op.operator_);
    break;
  case TYPE_NUMBER:
    std::printf("%.*Lf", static_cast<int>(precision), root->data.value);
    break;
  case TYPE_VARIABLE:
    std::putchar(root->data.name);
    break;
  default:
    std::fwrite("ERROR\n", 1, 6, stderr);
  }
}

} // namespace

void print_formula(const Node *root, std::int32_t precision) {
  if (!root)
    return;
  write_formula(root, precision);
  std::putchar('\n');
}

} // namespace quorvex
