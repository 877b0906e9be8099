#include "formula.h"

#include "grammar.h"
#include "list.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace quorvex {

namespace {

// Powers are computed in double on purpose: both operands are rounded
// first, and the double result is widened.
long double double_pow(long double l, long double r) {
  return std::pow(static_cast<double>(l), static_cast<double>(r));
}

long double scale10(long double l, long double r) {
  return l * static_cast<long double>(std::pow(10.0, static_cast<double>(r)));
}

long double apply(std::int32_t op, long double l, long double r) {
  switch (op) {
  case OP_ADD:
    return l + r;
  case OP_SUB:
    return l - r;
  case OP_MUL:
    return l * r;
  case OP_DIV:
    return l / r;
  case OP_POW:
    return double_pow(l, r);
  case OP_EXP10:
    return scale10(l, r);
  default:
    return 0;
  }
}

} // namespace

long double calculate_parse_tree(const Node *root) {
  // Post-order with explicit stacks. A conditional is visited twice: once to
  // evaluate its condition, once more to evaluate only the branch chosen.
  struct Frame {
    const Node *node;
    int stage;
  };
  std::vector<Frame> todo{{root, 0}};
  std::vector<long double> values;
  while (!todo.empty()) {
    Frame &f = todo.back();
    const Node *n = f.node;
    if (n->type == TYPE_OPERATOR) {
      if (f.stage == 0) {
        f.stage = 1;
        todo.push_back({n->data.op.right, 0});
        todo.push_back({n->data.op.left, 0});
        continue;
      }
      long double r = values.back();
      values.pop_back();
      long double l = values.back();
      values.back() = apply(n->data.op.operator_, l, r);
      todo.pop_back();
    } else if (n->type == TYPE_CONDITIONAL) {
      if (f.stage == 0) {
        f.stage = 1;
        todo.push_back({n->data.con.condition, 0});
        continue;
      }
      if (f.stage == 1) {
        long double c = values.back();
        values.pop_back();
        f.stage = 2;
        todo.push_back({c != 0 ? n->data.con.true_ : n->data.con.false_, 0});
        continue;
      }
      todo.pop_back();
    } else {
      values.push_back(n->type == TYPE_NUMBER ? n->data.value : 0);
      todo.pop_back();
    }
  }
  return values.back();
}

namespace {

bool is_number(const Node *n) { return n->type == TYPE_NUMBER; }
bool is_zero(const Node *n) { return is_number(n) && n->data.value == 0; }
bool is_one(const Node *n) { return is_number(n) && n->data.value == 1; }
bool is_variable(const Node *n) { return n->type == TYPE_VARIABLE; }

void become_number(Node *n, long double v) {
  n->type = TYPE_NUMBER;
  n->data.value = v;
}

// Copy the child over its parent instead of relinking: the caller's pointer
// to the parent must stay valid.
void take_over(Node *n, Node *child) {
  *n = *child;
  child->formula = nullptr;
  delete_node(child);
}

// Makes `n` the number v, releasing both operands with their sub-trees.
void fold(Node *n, long double v) {
  Node *l = n->data.op.left, *r = n->data.op.right;
  become_number(n, v);
  delete_tree(l);
  delete_tree(r);
}

// Takes over the operand `keep`, releasing the other one.
void keep_operand(Node *n, Node *keep) {
  Node *drop = n->data.op.left == keep ? n->data.op.right : n->data.op.left;
  take_over(n, keep);
  delete_tree(drop);
}

// A product of one variable and one number, in either order.
bool is_simple_product(const Node *n) {
  if (!n || n->type != TYPE_OPERATOR || n->data.op.operator_ != OP_MUL)
    return false;
  const Node *l = n->data.op.left, *r = n->data.op.right;
  return (is_variable(l) && is_number(r)) || (is_number(l) && is_variable(r));
}

Node *product_variable(const Node *n) {
  return is_variable(n->data.op.left) ? n->data.op.left : n->data.op.right;
}

Node *product_number(const Node *n) {
  return is_number(n->data.op.left) ? n->data.op.left : n->data.op.right;
}

// Drops the operand `x` from the sum chain below `top`: its parent takes
// over the sibling, and list cells follow an operand that moved.
void remove_operand(Node *top, Node *x, List *operators, List *variables) {
  Node *parent = get_parent(top, x);
  Node *sibling = parent->data.op.left == x ? parent->data.op.right
                                            : parent->data.op.left;
  take_over(parent, sibling);
  for (List *l : {operators, variables})
    for (Element *e = l->first; e; e = e->next) {
      if (e->node == x)
        e->node = nullptr;
      else if (e->node == sibling)
        e->node = parent;
    }
  delete_tree(x);
}

void gather_like_terms(Node *n) {
  ListPtr all(get_operands(n, OP_ADD));
  if (!all)
    return;
  ListPtr operators(new_list()), variables(new_list());
  for (Element *e = all->first; e; e = e->next) {
    if (e->node->type == TYPE_OPERATOR)
      add_node(operators.get(), e->node);
    else if (is_variable(e->node))
      add_node(variables.get(), e->node);
  }
  // Each simple product takes in every later one of its variable.
  for (Element *e = operators->first; e; e = e->next) {
    if (!is_simple_product(e->node))
      continue;
    for (Element *e2 = e->next; e2; e2 = e2->next) {
      Node *later = e2->node;
      if (!is_simple_product(later) ||
          product_variable(later)->data.name !=
              product_variable(e->node)->data.name)
        continue;
      product_number(e->node)->data.value += product_number(later)->data.value;
      remove_operand(n, later, operators.get(), variables.get());
    }
  }
  // Then it absorbs the lone occurrences of its variable.
  for (Element *e = operators->first; e; e = e->next) {
    if (!is_simple_product(e->node))
      continue;
    Node *a = e->node->data.op.left, *b = e->node->data.op.right;
    char name = product_variable(e->node)->data.name;
    for (Element *v = variables->first; v; v = v->next) {
      if (!v->node || v->node->data.name != name)
        continue;
      if (is_variable(a))
        b->data.value += 1;
      else
        a->data.value += 1;
      remove_operand(n, v->node, operators.get(), variables.get());
    }
  }
}

void reduce_sum(Node *n, Node *l, Node *r) {
  if (is_number(l) && is_number(r))
    fold(n, l->data.value + r->data.value);
  else if (is_zero(l))
    keep_operand(n, r);
  else if (is_zero(r))
    keep_operand(n, l);
  else if (cmp_nodes(l, r)) {
    n->data.op.operator_ = OP_MUL;
    become_number(l, 2);
  } else if (cmp_trees(l, r)) {
    n->data.op.operator_ = OP_MUL;
    delete_tree(l);
    n->data.op.left = new_number_node(2.0);
  } else
    gather_like_terms(n);
}

void reduce_difference(Node *n, Node *l, Node *r) {
  if (is_number(l) && is_number(r))
    fold(n, l->data.value - r->data.value);
  else if (cmp_nodes(l, r))
    fold(n, 0);
  else if (is_zero(r))
    keep_operand(n, l);
  else if (cmp_trees(l, r))
    fold(n, 0);
}

void reduce_product(Node *n, Node *l, Node *r) {
  if (is_number(l) && is_number(r))
    fold(n, l->data.value * r->data.value);
  else if (is_zero(l) || is_zero(r))
    fold(n, 0);
  else if (is_one(l))
    keep_operand(n, r);
  else if (is_one(r))
    keep_operand(n, l);
  else if (cmp_nodes(l, r)) {
    n->data.op.operator_ = OP_POW;
    become_number(r, 2);
  }
}

// A zero divisor is left for evaluation: its sign, and whether the dividend
// is zero too, decide between the infinities and NaN.
void reduce_quotient(Node *n, Node *l, Node *r) {
  if (is_number(l) && is_number(r))
    fold(n, l->data.value / r->data.value);
  else if (is_zero(l))
    fold(n, 0);
  else if (cmp_nodes(l, r))
    fold(n, 1);
  else if (is_one(r))
    keep_operand(n, l);
  else if (cmp_trees(l, r))
    fold(n, 1);
}

// A zero base is left for evaluation: 0^0 is 1 and 0^-1 is infinite.
void reduce_power(Node *n, Node *l, Node *r) {
  if (is_number(l) && is_number(r))
    fold(n, double_pow(l->data.value, r->data.value));
  else if (is_zero(r))
    fold(n, 1);
  else if (is_one(r))
    keep_operand(n, l);
  else if (is_one(l))
    fold(n, 1);
}

void reduce_conditional(Node *n) {
  Conditional c = n->data.con;
  if (!c.condition || !is_number(c.condition) || !c.true_ || !c.false_)
    return;
  bool yes = c.condition->data.value != 0;
  take_over(n, yes ? c.true_ : c.false_);
  delete_node(c.condition);
  delete_tree(yes ? c.false_ : c.true_);
}

} // namespace

void reduce(Node *root) {
  if (!root)
    return;
  sort_tree(root);
  if (root->type == TYPE_OPERATOR) {
    reduce(root->data.op.left);
    reduce(root->data.op.right);
    Node *l = root->data.op.left, *r = root->data.op.right;
    if (!l || !r)
      return;
    switch (root->data.op.operator_) {
    case OP_ADD:
      reduce_sum(root, l, r);
      break;
    case OP_SUB:
      reduce_difference(root, l, r);
      break;
    case OP_MUL:
      reduce_product(root, l, r);
      break;
    case OP_DIV:
      reduce_quotient(root, l, r);
      break;
    case OP_POW:
      reduce_power(root, l, r);
      break;
    case OP_EXP10:
      if (is_number(l) && is_number(r))
        fold(root, scale10(l->data.value, r->data.value));
      break;
    }
  } else if (root->type == TYPE_CONDITIONAL) {
    reduce(root->data.con.condition);
    reduce(root->data.con.true_);
    reduce(root->data.con.false_);
    reduce_conditional(root);
  }
}

namespace {

// Calls `visit` on every node in depth-first order, left before right and
// condition before branches; `visit` returns false to skip a node's
// children.
template <typename Visit> void walk(Node *root, Visit visit) {
  std::vector<Node *> todo{root};
  while (!todo.empty()) {
    Node *n = todo.back();
    todo.pop_back();
    if (!visit(n))
      continue;
    if (n->type == TYPE_OPERATOR) {
      todo.push_back(n->data.op.right);
      todo.push_back(n->data.op.left);
    } else if (n->type == TYPE_CONDITIONAL) {
      todo.push_back(n->data.con.false_);
      todo.push_back(n->data.con.true_);
      todo.push_back(n->data.con.condition);
    }
  }
}

bool has_variables(Node *root) {
  bool found = false;
  walk(root, [&found](Node *n) {
    found = found || is_variable(n);
    return !found;
  });
  return found;
}

// The distinct letters of the tree in order of first occurrence.
std::string find_variables(Node *root) {
  std::string letters;
  walk(root, [&letters](Node *n) {
    if (is_variable(n) && letters.find(n->data.name) == std::string::npos)
      letters += n->data.name;
    return true;
  });
  return letters;
}

// Overwrites every occurrence of `b` with its own copy of `value`. Inserted
// copies are not searched again, so an answer that holds `b` itself brings
// the letter back for the next pass.
void replace(char b, Node *root, const Node *value) {
  walk(root, [b, value](Node *n) {
    if (!is_variable(n) || n->data.name != b)
      return true;
    take_over(n, copy_tree(value));
    return false;
  });
}

} // namespace

std::optional<std::string> read_line(std::FILE *in) {
  char *buffer = nullptr;
  std::size_t capacity = 0;
  ssize_t length = getline(&buffer, &capacity, in);
  if (length < 0) {
    std::free(buffer);
    return std::nullopt;
  }
  std::string line(buffer, static_cast<std::size_t>(length));
  std::free(buffer);
  if (!line.empty() && line.back() == '\n')
    line.pop_back();
  return line;
}

bool replace_variables(Node **root, std::FILE *in) {
  while (has_variables(*root)) {
    for (char letter : find_variables(*root)) {
      TreePtr value;
      while (!value) {
        std::printf("value of variable %c: ", letter);
        std::fflush(stdout);
        std::optional<std::string> answer = read_line(in);
        if (!answer) {
          std::fprintf(stderr, "cannot read value of variable %c\n", letter);
          return false;
        }
        value.reset(parse(*answer));
        if (!value)
          std::fputs("cannot create parse tree\n", stderr);
      }
      reduce(value.get());
      replace(letter, *root, value.get());
    }
  }
  return true;
}

} // namespace quorvex
