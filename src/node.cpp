#include "node.h"

#include "list.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quorvex {

void die(const char *label) {
  std::perror(label);
  std::exit(1);
}

Node *new_node() {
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
  std::free(old->formula);
  std::free(old);
}

void delete_tree(Node *old) {
  // An explicit stack instead of recursion: a sum of a million terms is a
  // million levels deep.
  std::vector<Node *> todo;
  if (old)
    todo.push_back(old);
  while (!todo.empty()) {
    Node *n = todo.back();
    todo.pop_back();
    if (n->type == TYPE_OPERATOR) {
      if (n->data.op.right)
        todo.push_back(n->data.op.right);
      if (n->data.op.left)
        todo.push_back(n->data.op.left);
    } else if (n->type == TYPE_CONDITIONAL) {
      for (Node *c : {n->data.con.false_, n->data.con.true_,
                      n->data.con.condition})
        if (c)
          todo.push_back(c);
    } else if (n->type == INVALID) {
      std::fwrite("ERROR\n", 1, 6, stderr);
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
        child(r, is_operator(r) && (r->data.op.operator_ != op ||
                                    (exact_ && keeps_order)));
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
    Node *kids[3] = {nullptr, nullptr, nullptr};
    if (n->type == TYPE_OPERATOR) {
      kids[0] = n->data.op.right;
      kids[1] = n->data.op.left;
    } else {
      kids[0] = n->data.con.false_;
      kids[1] = n->data.con.true_;
      kids[2] = n->data.con.condition;
    }
    for (Node *k : kids)
      if (k)
        todo.push_back({k, false});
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
    Node *kids[3] = {nullptr, nullptr, nullptr};
    if (n->type == TYPE_OPERATOR) {
      kids[0] = n->data.op.left;
      kids[1] = n->data.op.right;
    } else if (n->type == TYPE_CONDITIONAL) {
      kids[0] = n->data.con.condition;
      kids[1] = n->data.con.true_;
      kids[2] = n->data.con.false_;
    }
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

bool is_chain_node(const Node *n, std::int32_t op) {
  return n && n->type == TYPE_OPERATOR && n->data.op.operator_ == op;
}

// Appends the operands of the chain below `root` in slot order: a node's
// left slot comes after its right sub-chain when only the right child
// continues the chain.
void add_subtrees(Node *root, List *l, std::int32_t op) {
  if (!is_chain_node(root, op))
    return;
  Node *left = root->data.op.left, *right = root->data.op.right;
  bool lc = is_chain_node(left, op), rc = is_chain_node(right, op);
  if (lc && rc) {
    add_subtrees(left, l, op);
    add_subtrees(right, l, op);
  } else if (rc) {
    add_subtrees(right, l, op);
    add_node(l, left);
  } else if (lc) {
    add_subtrees(left, l, op);
    add_node(l, right);
  } else {
    add_node(l, left);
    add_node(l, right);
  }
}

void fill_slot(Node **slot, List *l) {
  if (!l->current) {
    std::fwrite("ERROR\n", 1, 6, stderr);
    std::exit(1);
  }
  *slot = l->current->node;
  next_element(l);
}

// Refills the slots of the chain below `root` from `l`, in slot order.
void sort(Node *root, List *l, std::int32_t op) {
  if (!is_chain_node(root, op))
    return;
  Operator &o = root->data.op;
  bool lc = is_chain_node(o.left, op), rc = is_chain_node(o.right, op);
  if (lc && rc) {
    sort(o.left, l, op);
    sort(o.right, l, op);
  } else if (rc) {
    sort(o.right, l, op);
    fill_slot(&o.left, l);
  } else if (lc) {
    sort(o.left, l, op);
    fill_slot(&o.right, l);
  } else {
    fill_slot(&o.left, l);
    fill_slot(&o.right, l);
  }
}

// The exchange sorts compare every cell with every later one and swap on a
// strict descent; equal keys are never exchanged directly, which decides the
// order that operators of one code are left in.
template <typename Less, typename Swap>
void exchange_sort(List *l, Less less, Swap swap) {
  for (Element *a = l->first; a; a = a->next)
    for (Element *b = a->next; b; b = b->next)
      if (less(b->node, a->node))
        swap(a->node, b->node);
}

void sort_numbers(List *l) {
  exchange_sort(
      l, [](Node *b, Node *a) { return b->data.value < a->data.value; },
      [](Node *a, Node *b) { std::swap(a->data.value, b->data.value); });
}

void sort_variables(List *l) {
  exchange_sort(
      l,
      [](Node *b, Node *a) {
        return static_cast<signed char>(b->data.name) <
               static_cast<signed char>(a->data.name);
      },
      [](Node *a, Node *b) { std::swap(a->data.name, b->data.name); });
}

void sort_operators(List *l) {
  Node *scratch = new_operator_node('+');
  exchange_sort(
      l,
      [](Node *b, Node *a) {
        return b->data.op.operator_ < a->data.op.operator_;
      },
      [scratch](Node *a, Node *b) {
        *scratch = *a;
        *a = *b;
        *b = *scratch;
      });
  // The scratch record last held a copy of a tree node's fields; those
  // belong to the tree, so only the record itself is released.
  std::free(scratch);
}

} // namespace

List *get_operands(Node *root, std::int32_t op) {
  List *l = new_list();
  add_subtrees(root, l, op);
  if (l->count == 0) {
    std::free(l);
    return nullptr;
  }
  return l;
}

void sort_tree(Node *root) {
  if (root->type == TYPE_CONDITIONAL) {
    sort_tree(root->data.con.condition);
    sort_tree(root->data.con.true_);
    sort_tree(root->data.con.false_);
    return;
  }
  if (root->type != TYPE_OPERATOR)
    return;
  sort_tree(root->data.op.left);
  sort_tree(root->data.op.right);
  std::int32_t op = root->data.op.operator_;
  if (op != OP_ADD && op != OP_MUL)
    return;
  ListPtr variables(new_list()), operators(new_list()), numbers(new_list()),
      conditional(new_list()), sorted(new_list());
  ListPtr operands(get_operands(root, op));
  if (!operands) {
    std::fwrite("ERROR\n", 1, 6, stderr);
    std::exit(1);
  }
  for (rewind_list(operands.get()); operands->current;
       next_element(operands.get())) {
    Node *n = operands->current->node;
    switch (n->type) {
    case TYPE_NUMBER:
      add_node(numbers.get(), n);
      break;
    case TYPE_VARIABLE:
      add_node(variables.get(), n);
      break;
    case TYPE_OPERATOR:
      add_node(operators.get(), n);
      break;
    case TYPE_CONDITIONAL:
      add_node(conditional.get(), n);
      break;
    }
  }
  sort_numbers(numbers.get());
  sort_variables(variables.get());
  sort_operators(operators.get());
  for (List *part : {numbers.get(), variables.get(), operators.get(),
                     conditional.get()})
    for (; part->current; next_element(part))
      add_node(sorted.get(), part->current->node);
  rewind_list(sorted.get());
  sort(root, sorted.get(), op);
}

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
    if (root->data.op.operator_ >= OP_ADD && root->data.op.operator_ <= OP_EXP10)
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
