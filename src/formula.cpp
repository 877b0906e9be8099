#include "formula.h"

#include "chain.h"
#include "grammar.h"
#include "rules.h"
#include "scratch.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <unordered_map>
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
  // Post-order with explicit stacks, one child at a time; leaves go straight
  // onto the value stack. A conditional evaluates its condition first and
  // then only the branch chosen.
  struct Frame {
    const Node *node;
    int stage;
  };
  auto leaf = [](const Node *n) {
    return n->type != TYPE_OPERATOR && n->type != TYPE_CONDITIONAL;
  };
  auto leaf_value = [](const Node *n) -> long double {
    return n->type == TYPE_NUMBER ? n->data.value : 0;
  };
  if (leaf(root))
    return leaf_value(root);
  Scratch<Frame, struct CalculateTag> todo;
  Scratch<long double, struct ValuesTag> values;
  todo->push_back({root, 0});
  while (!todo->empty()) {
    Frame &f = todo->back();
    const Node *n = f.node;
    const Node *next = nullptr;
    if (n->type == TYPE_OPERATOR) {
      if (f.stage < 2) {
        next = f.stage++ == 0 ? n->data.op.left : n->data.op.right;
      } else {
        todo->pop_back();
        long double r = values->back();
        values->pop_back();
        values->back() = apply(n->data.op.operator_, values->back(), r);
        continue;
      }
    } else if (f.stage == 0) {
      next = n->data.con.condition;
      f.stage = 1;
    } else if (f.stage == 1) {
      long double c = values->back();
      values->pop_back();
      next = c != 0 ? n->data.con.true_ : n->data.con.false_;
      f.stage = 2;
    } else {
      todo->pop_back();
      continue;
    }
    if (leaf(next))
      values->push_back(leaf_value(next));
    else
      todo->push_back({next, 0});
  }
  return values->back();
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

// Makes `n` the number v, releasing both operands with their sub-trees.
Rewrite fold(Node *n, long double v) {
  Node *l = n->data.op.left, *r = n->data.op.right;
  become_number(n, v);
  delete_tree(l);
  delete_tree(r);
  return Rewrite::number;
}

// Takes over the operand `keep`, releasing the other one.
Rewrite keep_operand(Node *n, Node *keep) {
  bool left = n->data.op.left == keep;
  Node *drop = left ? n->data.op.right : n->data.op.left;
  take_over(n, keep);
  delete_tree(drop);
  return left ? Rewrite::took_left : Rewrite::took_right;
}

Rewrite reduce_sum(Node *n, Node *l, Node *r, const RuleHooks &hooks) {
  if (is_number(l) && is_number(r))
    return fold(n, l->data.value + r->data.value);
  if (is_zero(l))
    return keep_operand(n, r);
  if (is_zero(r))
    return keep_operand(n, l);
  if (cmp_nodes(l, r)) {
    n->data.op.operator_ = OP_MUL;
    become_number(l, 2);
    return Rewrite::doubled;
  }
  if (hooks.same(hooks.context, l, r)) {
    n->data.op.operator_ = OP_MUL;
    delete_tree(l);
    n->data.op.left = new_number_node(2.0);
    return Rewrite::doubled;
  }
  hooks.gather(hooks.context, n);
  return Rewrite::gathered;
}

Rewrite reduce_difference(Node *n, Node *l, Node *r, const RuleHooks &hooks) {
  if (is_number(l) && is_number(r))
    return fold(n, l->data.value - r->data.value);
  if (cmp_nodes(l, r))
    return fold(n, 0);
  if (is_zero(r))
    return keep_operand(n, l);
  if (hooks.same(hooks.context, l, r))
    return fold(n, 0);
  return Rewrite::none;
}

Rewrite reduce_product(Node *n, Node *l, Node *r) {
  if (is_number(l) && is_number(r))
    return fold(n, l->data.value * r->data.value);
  if (is_zero(l) || is_zero(r))
    return fold(n, 0);
  if (is_one(l))
    return keep_operand(n, r);
  if (is_one(r))
    return keep_operand(n, l);
  if (cmp_nodes(l, r)) {
    n->data.op.operator_ = OP_POW;
    become_number(r, 2);
    return Rewrite::squared;
  }
  return Rewrite::none;
}

// A zero divisor is left for evaluation: its sign, and whether the dividend
// is zero too, decide between the infinities and NaN.
Rewrite reduce_quotient(Node *n, Node *l, Node *r, const RuleHooks &hooks) {
  if (is_number(l) && is_number(r))
    return fold(n, l->data.value / r->data.value);
  if (is_zero(l))
    return fold(n, 0);
  if (cmp_nodes(l, r))
    return fold(n, 1);
  if (is_one(r))
    return keep_operand(n, l);
  if (hooks.same(hooks.context, l, r))
    return fold(n, 1);
  return Rewrite::none;
}

// A zero base is left for evaluation: 0^0 is 1 and 0^-1 is infinite.
Rewrite reduce_power(Node *n, Node *l, Node *r) {
  if (is_number(l) && is_number(r))
    return fold(n, double_pow(l->data.value, r->data.value));
  if (is_zero(r))
    return fold(n, 1);
  if (is_one(r))
    return keep_operand(n, l);
  if (is_one(l))
    return fold(n, 1);
  return Rewrite::none;
}

Rewrite reduce_conditional(Node *n) {
  Conditional c = n->data.con;
  if (!c.condition || !c.true_ || !c.false_ || !is_number(c.condition))
    return Rewrite::none;
  // NaN is not zero, so it selects the true branch.
  bool yes = c.condition->data.value != 0;
  take_over(n, yes ? c.true_ : c.false_);
  delete_node(c.condition);
  delete_tree(yes ? c.false_ : c.true_);
  return yes ? Rewrite::took_left : Rewrite::took_right;
}

} // namespace

// Copy the child over its parent instead of relinking: the caller's pointer
// to the parent must stay valid.
void take_over(Node *n, Node *child) {
  *n = *child;
  child->formula = nullptr;
  delete_node(child);
}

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

Rewrite apply_rules(Node *n, const RuleHooks &hooks) {
  if (n->type == TYPE_CONDITIONAL)
    return reduce_conditional(n);
  if (n->type != TYPE_OPERATOR)
    return Rewrite::none;
  Node *l = n->data.op.left, *r = n->data.op.right;
  if (!l || !r)
    return Rewrite::none;
  switch (n->data.op.operator_) {
  case OP_ADD:
    return reduce_sum(n, l, r, hooks);
  case OP_SUB:
    return reduce_difference(n, l, r, hooks);
  case OP_MUL:
    return reduce_product(n, l, r);
  case OP_DIV:
    return reduce_quotient(n, l, r, hooks);
  case OP_POW:
    return reduce_power(n, l, r);
  case OP_EXP10:
    if (is_number(l) && is_number(r))
      return fold(n, scale10(l->data.value, r->data.value));
    return Rewrite::none;
  default:
    return Rewrite::none;
  }
}

namespace {

bool has_variables(Node *root);

// What reduction knows of a sum chain once it is reduced: for each letter,
// the one simple product that gathered its like terms, or else how many lone
// occurrences of the letter stand in the chain. Below a reduced chain node
// every letter with a product has no lone occurrence left, so a chain node
// that adds one operand to a reduced chain can mostly be settled from this
// record instead of gathering over the whole chain again.
struct LikeTerms {
  struct Letter {
    char name;
    Node *product; // the product's record, or null
    std::size_t lone;
  };
  std::vector<Letter> letters;

  Letter *find(char name) {
    for (Letter &l : letters)
      if (l.name == name)
        return &l;
    return nullptr;
  }
  Letter &get(char name) {
    if (Letter *l = find(name))
      return *l;
    letters.push_back(Letter{name, nullptr, 0});
    return letters.back();
  }
};

// A reduced sub-tree: its node count (trees that read alike have equal
// counts, which spares most text comparisons) and, for a sum chain, its like
// terms.
struct Reduced {
  std::size_t size;
  std::unique_ptr<LikeTerms> terms;
};

struct RuleContext {
  Reduced *left;
  Reduced *right;
  std::size_t removed = 0; // nodes that gathering took out of the chain
  std::unique_ptr<LikeTerms> terms;
};

void absorb_lone(Node *product) {
  Node *a = product->data.op.left, *b = product->data.op.right;
  if (is_variable(a))
    b->data.value += 1;
  else
    a->data.value += 1;
}

std::size_t removed_size(const Node *operand) {
  return is_variable(operand) ? 2 : 4; // the operand and one chain node
}

// Gathers the like terms over the whole chain below `top`: each simple
// product takes in the later ones of its letter, in slot order, and then
// absorbs the lone occurrences of its letter. A removed operand's parent
// takes over the sibling; the tables follow records that move.
std::unique_ptr<LikeTerms> gather_all(Node *top, std::size_t &removed) {
  std::vector<Node *> operands;
  std::unordered_map<Node *, Node *> parent;
  std::unordered_map<Node *, std::size_t> index;
  walk_chain(
      top, OP_ADD,
      [&](Node *owner, Node **slot) {
        index[*slot] = operands.size();
        operands.push_back(*slot);
        parent[*slot] = owner;
      },
      [&parent](Node *n, Shape) {
        for (Node *c : {n->data.op.left, n->data.op.right})
          if (is_chain_node(c, OP_ADD))
            parent[c] = n;
      });
  std::vector<bool> gone(operands.size());
  auto remove = [&](std::size_t i) {
    Node *x = operands[i];
    Node *p = parent.at(x);
    Node *s = p->data.op.left == x ? p->data.op.right : p->data.op.left;
    bool s_links = is_chain_node(s, OP_ADD);
    removed += removed_size(x);
    take_over(p, s);
    if (s_links) {
      parent[p->data.op.left] = p;
      parent[p->data.op.right] = p;
    } else {
      std::size_t j = index.at(s);
      operands[j] = p;
      index[p] = j;
    }
    delete_tree(x);
    gone[i] = true;
  };

  constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::vector<std::size_t> first(256, none);
  auto letter = [](const Node *n) {
    return static_cast<unsigned char>(n->data.name);
  };
  for (std::size_t i = 0; i < operands.size(); ++i) {
    if (!is_simple_product(operands[i]))
      continue;
    std::size_t &f = first[letter(product_variable(operands[i]))];
    if (f == none) {
      f = i;
      continue;
    }
    product_number(operands[f])->data.value +=
        product_number(operands[i])->data.value;
    remove(i);
  }
  for (std::size_t i = 0; i < operands.size(); ++i) {
    if (gone[i] || !is_variable(operands[i]))
      continue;
    std::size_t f = first[letter(operands[i])];
    if (f == none)
      continue;
    absorb_lone(operands[f]);
    remove(i);
  }

  if (!is_chain_node(top, OP_ADD))
    return nullptr;
  auto terms = std::make_unique<LikeTerms>();
  for (std::size_t i = 0; i < operands.size(); ++i) {
    if (gone[i])
      continue;
    Node *n = operands[i];
    if (is_simple_product(n) && first[letter(product_variable(n))] == i)
      terms->get(product_variable(n)->data.name).product = n;
    else if (is_variable(n))
      ++terms->get(n->data.name).lone;
  }
  return terms;
}

// Settles a chain node that adds the operand `x` to a reduced chain, whose
// like terms are `terms`; returns false, having changed nothing, when the
// whole chain must be gathered (a first product of a letter with lone
// occurrences below it).
bool gather_one(Node *n, Node *x, LikeTerms &terms, std::size_t &removed) {
  // The operand is a direct child of `n`: removing it lets `n` take over the
  // chain below.
  auto drop = [n, x, &removed] {
    removed += removed_size(x);
    keep_operand(n, n->data.op.left == x ? n->data.op.right : n->data.op.left);
  };
  if (is_simple_product(x)) {
    char name = product_variable(x)->data.name;
    LikeTerms::Letter *l = terms.find(name);
    if (l && l->product) {
      product_number(l->product)->data.value += product_number(x)->data.value;
      drop();
    } else if (l && l->lone > 0) {
      return false;
    } else {
      terms.get(name).product = x;
    }
  } else if (is_variable(x)) {
    LikeTerms::Letter *l = terms.find(x->data.name);
    if (l && l->product) {
      absorb_lone(l->product);
      drop();
    } else {
      ++terms.get(x->data.name).lone;
    }
  }
  return true;
}

void gather_sum(void *context, Node *n) {
  auto *c = static_cast<RuleContext *>(context);
  Node *l = n->data.op.left, *r = n->data.op.right;
  bool lc = is_chain_node(l, OP_ADD), rc = is_chain_node(r, OP_ADD);
  if (lc != rc) {
    Reduced &chain = lc ? *c->left : *c->right;
    if (chain.terms && gather_one(n, lc ? r : l, *chain.terms, c->removed)) {
      c->terms = std::move(chain.terms);
      return;
    }
  }
  c->terms = gather_all(n, c->removed);
}

bool same_operands(void *context, const Node *l, const Node *r) {
  auto *c = static_cast<RuleContext *>(context);
  return c->left->size == c->right->size && cmp_trees(l, r);
}

// Applies the rules at `n`, whose `count` reduced operands are described by
// `parts`, and describes the result.
Reduced settle(Node *n, Reduced *parts, int count) {
  std::size_t total = 1;
  for (int i = 0; i < count; ++i)
    total += parts[i].size;
  bool binary = n->type == TYPE_OPERATOR && count == 2;
  bool ternary = n->type == TYPE_CONDITIONAL && count == 3;
  if (!binary && !ternary)
    return Reduced{total, nullptr};
  RuleContext context{&parts[0], &parts[1], 0, nullptr};
  Rewrite w = apply_rules(n, RuleHooks{same_operands, gather_sum, &context});
  switch (w) {
  case Rewrite::number:
    return Reduced{1, nullptr};
  case Rewrite::took_left:
    return std::move(parts[ternary ? 1 : 0]);
  case Rewrite::took_right:
    return std::move(parts[ternary ? 2 : 1]);
  case Rewrite::doubled:
    return Reduced{2 + parts[1].size, nullptr};
  case Rewrite::squared:
    return Reduced{3, nullptr};
  case Rewrite::gathered:
    return Reduced{total - context.removed, is_chain_node(n, OP_ADD)
                                                ? std::move(context.terms)
                                                : nullptr};
  case Rewrite::none:
    break;
  }
  return Reduced{total, nullptr};
}

} // namespace

void reduce(Node *root) {
  if (!root || root->type == TYPE_NUMBER || root->type == TYPE_VARIABLE)
    return;
  // One sort of the whole tree suffices: the sort that each level would
  // repeat meets a sub-tree that nothing has changed since, which is
  // already in canonical order.
  if (!sort_tree_has_variables(root)) {
    // Without variables every operator meets two numbers once its operands
    // are reduced, and every condition is a number: the whole tree folds,
    // bottom-up, to the value that evaluation gives on the sorted tree.
    long double value = calculate_parse_tree(root);
    Node *kids[3];
    children_of(root, kids);
    become_number(root, value);
    for (Node *k : kids)
      delete_tree(k);
    return;
  }
  // Post-order, one child at a time, in the order operator, then left and
  // right, or condition, true and false branch.
  struct Frame {
    Node *node;
    std::uint8_t next;  // the next child to reduce
    std::uint8_t parts; // reduced children waiting in `done`
  };
  Scratch<Frame, struct ReduceTag> todo;
  Scratch<Reduced, struct DoneTag> done;
  todo->push_back({root, 0, 0});
  while (!todo->empty()) {
    Frame &f = todo->back();
    Node *n = f.node;
    Node *kids[3];
    int arity = children_of(n, kids);
    Node *kid = nullptr;
    while (!kid && f.next < arity)
      kid = kids[f.next++];
    if (kid) {
      ++f.parts;
      // A leaf is reduced as it stands.
      if (kid->type == TYPE_NUMBER || kid->type == TYPE_VARIABLE)
        done->push_back(Reduced{1, nullptr});
      else
        todo->push_back({kid, 0, 0});
      continue;
    }
    int count = f.parts;
    todo->pop_back();
    Reduced result = settle(n, done->data() + done->size() - count, count);
    done->erase(done->end() - count, done->end());
    done->push_back(std::move(result));
  }
}

namespace {

// Calls `visit` on every node in depth-first order, left before right and
// condition before branches; `visit` returns false to skip a node's
// children.
template <typename Visit> void walk(Node *root, Visit visit) {
  Scratch<Node *, struct WalkTag> todo;
  todo->push_back(root);
  while (!todo->empty()) {
    Node *n = todo->back();
    todo->pop_back();
    if (!visit(n))
      continue;
    Node *kids[3];
    for (int i = children_of(n, kids); i-- > 0;)
      if (kids[i])
        todo->push_back(kids[i]);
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

// The variables of a tree, in one walk: the distinct letters in order of
// first occurrence, and where each letter occurs.
struct Occurrences {
  std::string letters;
  std::vector<std::vector<Node *>> at; // one list per letter

  void add(Node *n) {
    std::size_t i = letters.find(n->data.name);
    if (i == std::string::npos) {
      i = letters.size();
      letters += n->data.name;
      at.emplace_back();
    }
    at[i].push_back(n);
  }
};

Occurrences find_variables(Node *root) {
  Occurrences found;
  walk(root, [&found](Node *n) {
    if (is_variable(n))
      found.add(n);
    return true;
  });
  return found;
}

// Overwrites the occurrence `n` with its own copy of `value`.
void replace(Node *n, const Node *value) {
  if (value->type == TYPE_NUMBER || value->type == TYPE_VARIABLE)
    *n = *value;
  else
    take_over(n, copy_tree(value));
}

} // namespace

void append_value(std::string &out, long double v, int precision) {
  // Most values are moderate: for them the decimal digits come from exact
  // 128-bit integer arithmetic, rounded half to even as printf rounds.
  // Anything else is left to printf itself.
  static const std::uint64_t kPowers[] = {1ull,
                                          10ull,
                                          100ull,
                                          1000ull,
                                          10000ull,
                                          100000ull,
                                          1000000ull,
                                          10000000ull,
                                          100000000ull,
                                          1000000000ull,
                                          10000000000ull,
                                          100000000000ull,
                                          1000000000000ull,
                                          10000000000000ull,
                                          100000000000000ull,
                                          1000000000000000ull,
                                          10000000000000000ull,
                                          100000000000000000ull,
                                          1000000000000000000ull,
                                          10000000000000000000ull};
  int exponent = 0;
  long double fraction =
      std::isfinite(v) ? std::frexp(std::fabs(v), &exponent) : 0;
  bool moderate = std::isfinite(v) && precision >= 0 && precision <= 19 &&
                  (v == 0 || (exponent >= -63 && exponent <= 64));
  if (!moderate) {
    int length = std::snprintf(nullptr, 0, "%.*Lf", precision, v);
    std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(length) + 1);
    std::snprintf(&out[at], static_cast<std::size_t>(length) + 1, "%.*Lf",
                  precision, v);
    out.pop_back();
    return;
  }
  __extension__ typedef unsigned __int128 u128;
  // |v| is mantissa * 2^-shift exactly.
  auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  int shift = v == 0 ? 0 : 64 - exponent;
  u128 scaled = static_cast<u128>(mantissa) * kPowers[precision];
  u128 units = scaled;
  if (shift > 0) {
    units = scaled >> shift;
    u128 rest = scaled - (units << shift);
    u128 half = static_cast<u128>(1) << (shift - 1);
    if (rest > half || (rest == half && (units & 1)))
      ++units;
  }
  u128 whole = units / kPowers[precision];
  auto decimals = static_cast<std::uint64_t>(units % kPowers[precision]);
  char digits[64];
  char *end = digits + sizeof digits, *p = end;
  for (int i = 0; i < precision; ++i, decimals /= 10)
    *--p = static_cast<char>('0' + decimals % 10);
  if (precision > 0)
    *--p = '.';
  // Whole parts that fit 64 bits spare the slow 128-bit division.
  if (whole >> 64 == 0) {
    auto small = static_cast<std::uint64_t>(whole);
    do {
      *--p = static_cast<char>('0' + small % 10);
      small /= 10;
    } while (small != 0);
  } else {
    do {
      *--p = static_cast<char>('0' + static_cast<int>(whole % 10));
      whole /= 10;
    } while (whole != 0);
  }
  if (std::signbit(v))
    *--p = '-';
  out.append(p, end);
}

bool read_line(std::FILE *in, std::string &line) {
  // One buffer serves every line; getline grows it to the longest line.
  static struct Buffer {
    char *data = nullptr;
    std::size_t capacity = 0;
    ~Buffer() { std::free(data); }
  } buffer;
  ssize_t length = getline(&buffer.data, &buffer.capacity, in);
  if (length < 0)
    return false;
  auto size = static_cast<std::size_t>(length);
  if (size > 0 && buffer.data[size - 1] == '\n')
    --size;
  line.assign(buffer.data, size);
  return true;
}

bool replace_variables(Node **root, std::FILE *in) {
  if ((*root)->type == TYPE_NUMBER)
    return true;
  std::string answer;
  // Each pass asks for the letters that the tree holds when it begins, in
  // order of first occurrence, and overwrites every occurrence of a letter
  // with its answer, also inside answers inserted earlier in the pass. A
  // letter that an answer brings in is asked for in this pass if its turn
  // is still to come, and otherwise in the next one.
  for (bool again = true; again;) {
    again = false;
    Occurrences pass = find_variables(*root);
    for (std::size_t turn = 0; turn < pass.letters.size(); ++turn) {
      char letter = pass.letters[turn];
      TreePtr value;
      while (!value) {
        std::printf("value of variable %c: ", letter);
        std::fflush(stdout);
        if (!read_line(in, answer)) {
          std::fprintf(stderr, "cannot read value of variable %c\n", letter);
          return false;
        }
        value.reset(parse(answer));
        if (!value)
          std::fputs("cannot create parse tree\n", stderr);
      }
      reduce(value.get());
      bool varied = has_variables(value.get());
      for (Node *n : pass.at[turn]) {
        replace(n, value.get());
        if (!varied)
          continue;
        walk(n, [&](Node *v) {
          if (!is_variable(v))
            return true;
          std::size_t later = pass.letters.find(v->data.name, turn + 1);
          if (later == std::string::npos)
            again = true;
          else
            pass.at[later].push_back(v);
          return true;
        });
      }
    }
  }
  return true;
}

} // namespace quorvex
