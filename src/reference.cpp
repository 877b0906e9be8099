// The reference algorithms, each written the way its rule reads; see
// reference.h for what they share with the program.
#include "reference.h"

#include "failure.h"
#include "grammar.h"
#include "io.h"
#include "list.h"
#include "ops.h"
#include "order.h"
#include "rules.h"
#include "walk.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quorvex::reference {

namespace {

// Overwrites one operand pointer with the next list entry and moves the list on. The list must
// hold at least as many entries as the chain has slots; running out ends in corrupt_chain().
void fill_slot(Node **slot, List *l) {
  if (!l->current)
    corrupt_chain();
  *slot = l->current->node;
  next_element(l);
}

// Refills the slots of the chain below `root` from `l`, in slot order.
void sort(Node *root, List *l, std::int32_t op) {
  if (!is_chain_node(root, op))
    return;
  Operator &o = root->data.op;
  // Nested chain nodes are filled before an operand standing beside them, so the shape decides who
  // gets the smallest entries: with 1, 2, 3 in the list, (_+_)+_ becomes (1+2)+3, but _+(_+_)
  // becomes 3+(1+2).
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

// Leaves the list cells alone and swaps the contents of the nodes they point to, so the tree
// changes as well. Equal keys are not swapped with each other, yet a swap can carry one past
// another: 2a, 2b, 1 ends as 1, 2b, 2a. The order among equals therefore depends on these exact
// loops.
template <typename Less, typename Swap>
void exchange_sort(List *l, Less less, Swap swap) {
  for (Element *a = l->first; a; a = a->next)
    for (Element *b = a->next; b; b = b->next)
      if (less(b->node, a->node))
        swap(a->node, b->node);
}

// A comparison with NaN is false both ways, so a NaN is never swapped and keeps its place while
// the numbers around it move.
void sort_numbers(List *l) {
  exchange_sort(
      l, [](Node *b, Node *a) { return b->data.value < a->data.value; },
      [](Node *a, Node *b) {
        long double v = a->data.value;
        a->data.value = b->data.value;
        b->data.value = v;
      });
}

// The cast to signed char fixes the order whatever the platform's plain char is; a byte above 127
// sorts before the ASCII letters.
void sort_variables(List *l) {
  exchange_sort(
      l,
      [](Node *b, Node *a) {
        return static_cast<signed char>(b->data.name) <
               static_cast<signed char>(a->data.name);
      },
      [](Node *a, Node *b) { std::swap(a->data.name, b->data.name); });
}

// Orders by operator code only and swaps whole records, so the operand pointers travel with the
// code and the subtrees themselves are not touched.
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
  // The scratch record last held a copy of a tree node's fields, which
  // belong to the tree: only the record itself goes.
  scratch->has_formula = false;
  delete_node(scratch);
}

// The formula text, or the exact text that equality compares: numbers by
// their bits, and a right operand with its parent's code bracketed where
// that operator is not associative.
enum class Text : bool { formula, exact };

void append_text(std::string &out, const Node *root, Text text) {
  bool exact = text == Text::exact;
  if (!root)
    return;
  switch (kind_of(root)) {
  case Kind::number: {
    long double d = root->data.value;
    if (exact) {
      // Every bit, so only identical numbers read alike.
      out += '#';
      out += value_bits(d);
    } else if (d > LDBL_MAX || d < -LDBL_MAX) {
      out += "inf";
    } else {
      // The largest finite value of the ten-byte format has 4933 digits before the point; with a
      // sign, the point, 65 decimals and the terminator that is 5001 bytes, so the buffer holds
      // any finite value.
      char buffer[6000];
      std::snprintf(buffer, sizeof buffer, "%.65Lf", d);
      out += buffer;
    }
    break;
  }
  case Kind::variable:
    out += root->data.name;
    break;
  case Kind::conditional:
    out += '(';
    append_text(out, root->data.con.condition, text);
    out += ")?(";
    append_text(out, root->data.con.true_, text);
    out += "):(";
    append_text(out, root->data.con.false_, text);
    out += ')';
    break;
  case Kind::operator_: {
    std::int32_t op = root->data.op.operator_;
    const Op *row = op_of(op);
    bool ordered = row && !row->associative;
    auto piece = [&](const Node *k, int index) {
      // An operator under a different operator is bracketed whatever their precedence, so a*b+c
      // reads (a*b)+c. Exact text also brackets a right operand of the same code when the operator
      // is not associative, which tells a-(b-c) from (a-b)-c; chains of an associative operator
      // read alike however they are grouped.
      bool wrap =
          k->type == TYPE_OPERATOR &&
          (k->data.op.operator_ != op || (exact && index == 1 && ordered));
      if (wrap)
        out += '(';
      append_text(out, k, text);
      if (wrap)
        out += ')';
    };
    piece(root->data.op.left, 0);
    out += otoa(op);
    piece(root->data.op.right, 1);
    break;
  }
  case Kind::invalid:
    report_invalid_node();
  }
}

bool holds_nan(const Node *n) {
  if (!n)
    return false;
  switch (kind_of(n)) {
  case Kind::number:
    return std::isnan(n->data.value);
  case Kind::operator_:
    return holds_nan(n->data.op.left) || holds_nan(n->data.op.right);
  case Kind::conditional:
    return holds_nan(n->data.con.condition) || holds_nan(n->data.con.true_) ||
           holds_nan(n->data.con.false_);
  case Kind::variable:
  case Kind::invalid:
    return false;
  }
  return false;
}

// Drops the operand `x` from the sum chain below `top`; list cells follow
// an operand that moved into its parent's record.
void remove_operand(Node *top, Node *x, List *operators, List *variables) {
  // The parent must be looked up while x is still linked into the tree. The parent's record then
  // becomes the sibling, so two operands shrink to one in place, and removing 3x from 2x+3x leaves
  // `top` itself as the product.
  Node *parent = get_parent(top, x);
  Node *sibling =
      parent->data.op.left == x ? parent->data.op.right : parent->data.op.left;
  take_over(parent, sibling);
  // Cells of x become null and cells of the sibling move to the parent, so callers must test a
  // cell for null and read its node again after each removal.
  for (List *l : {operators, variables})
    for (Element *e = l->first; e; e = e->next) {
      if (e->node == x)
        e->node = nullptr;
      else if (e->node == sibling)
        e->node = parent;
    }
  delete_tree(x);
}

// Works in two passes: later simple products are added into the first with the same letter, then
// each lone letter adds 1 to that product. For 2x+x+3x the first pass gives 5x+x and the second
// 6x. Lone letters with no product to join stay as they are.
void gather_like_terms(RuleContext *, Node *n) {
  ListPtr all(get_operands(n, OP_ADD));
  if (!all)
    return;
  ListPtr operators(new_list()), variables(new_list());
  for (Element *e = all->first; e; e = e->next) {
    if (e->node->type == TYPE_OPERATOR)
      add_node(operators.get(), e->node);
    else if (e->node->type == TYPE_VARIABLE)
      add_node(variables.get(), e->node);
  }
  for (Element *e = operators->first; e; e = e->next) {
    if (!e->node || !is_simple_product(e->node))
      continue;
    for (Element *e2 = e->next; e2; e2 = e2->next) {
      Node *later = e2->node;
      if (!later || !is_simple_product(later) ||
          product_variable(later)->data.name !=
              product_variable(e->node)->data.name)
        continue;
      product_number(e->node)->data.value += product_number(later)->data.value;
      remove_operand(n, later, operators.get(), variables.get());
    }
  }
  for (Element *e = operators->first; e; e = e->next) {
    if (!e->node || !is_simple_product(e->node))
      continue;
    // Read once before the removals, because removing a neighbour can move this product into
    // another record; the code relies on its two operand nodes staying where they are. The number
    // may stand on either side, as in 2*x or x*2.
    Node *a = e->node->data.op.left, *b = e->node->data.op.right;
    char name = product_variable(e->node)->data.name;
    for (Element *v = variables->first; v; v = v->next) {
      if (!v->node || v->node->data.name != name)
        continue;
      if (a->type == TYPE_VARIABLE)
        b->data.value += 1;
      else
        a->data.value += 1;
      remove_operand(n, v->node, operators.get(), variables.get());
    }
  }
}

bool same_tree(RuleContext *, const Node *l, const Node *r) {
  return reference::cmp_trees(l, r) == 1;
}

} // namespace

long double calculate(const Node *root) {
  // Post-order: a leaf pushes its value, an operator combines the top two.
  // A conditional takes its condition's value off the stack and then walks
  // only the branch it selects, whose value stands for its own. Variables
  // count 0; so do records of no known type and operators without an
  // arithmetic.
  std::vector<long double> values;
  auto pop = [&values] {
    long double v = values.back();
    values.pop_back();
    return v;
  };
  walk<struct CalculateTag>(
      root, [&](const Node *n, Event e, const Node *, int child) {
        switch (kind_of(n)) {
        case Kind::number:
          if (e == ENTER)
            values.push_back(value_of(n));
          return NEXT;
        case Kind::variable:
        case Kind::invalid:
          if (e == ENTER)
            values.push_back(0);
          return NEXT;
        case Kind::operator_:
          if (e == LEAVE) {
            long double r = pop();
            const Op *op = op_of(n->data.op.operator_);
            // The right operand was pushed last and so is popped first; the left one is
            // overwritten in place. For 7-2 the stack goes from 7, 2 to 5, and every subtree
            // leaves exactly one value.
            values.back() = op ? op->apply(values.back(), r) : 0;
          }
          return NEXT;
        case Kind::conditional:
          if (e != BETWEEN)
            return NEXT;
          // This event follows the chosen true branch; skipping here keeps the false branch from
          // pushing a second value.
          if (child != 0)
            return SKIP;
          // NaN is not zero, so it selects the true branch.
          return pop() != 0 ? 1 : 2;
        }
        return NEXT;
      });
  return values.back();
}

std::string get_formula(const Node *root) {
  std::string text;
  append_text(text, root, Text::formula);
  return text;
}

void sort_tree(Node *root) {
  if (root->type == TYPE_CONDITIONAL) {
    // The qualifier keeps the recursion in this version, since a sort_tree taking the same
    // argument also exists in the enclosing namespace.
    reference::sort_tree(root->data.con.condition);
    reference::sort_tree(root->data.con.true_);
    reference::sort_tree(root->data.con.false_);
    return;
  }
  if (root->type != TYPE_OPERATOR)
    return;
  // Operands are sorted even when this operator's own may not change places. Because each nested
  // chain node sorts its part before the whole chain is sorted, the order among equal operators
  // depends on these repeated sorts.
  reference::sort_tree(root->data.op.left);
  reference::sort_tree(root->data.op.right);
  std::int32_t op = root->data.op.operator_;
  const Op *row = op_of(op);
  if (!row || !row->exchangeable)
    return;
  ListPtr variables(new_list()), operators(new_list()), numbers(new_list()),
      conditional(new_list()), sorted(new_list());
  ListPtr operands(get_operands(root, op));
  for (rewind_list(operands.get()); operands->current;
       next_element(operands.get())) {
    Node *n = operands->current->node;
    switch (kind_of(n)) {
    case Kind::number:
      add_node(numbers.get(), n);
      break;
    case Kind::variable:
      add_node(variables.get(), n);
      break;
    case Kind::operator_:
      add_node(operators.get(), n);
      break;
    case Kind::conditional:
      add_node(conditional.get(), n);
      break;
    // An invalid operand joins no list, so the refill below comes up one entry short and ends in
    // corrupt_chain().
    case Kind::invalid:
      break;
    }
  }
  sort_numbers(numbers.get());
  sort_variables(variables.get());
  sort_operators(operators.get());
  // Fixes the order of the kinds: x+(a*b)+2 becomes (2+x)+(a*b). Conditionals are not sorted among
  // themselves and keep the order in which they were collected.
  for (List *part :
       {numbers.get(), variables.get(), operators.get(), conditional.get()})
    for (; part->current; next_element(part))
      add_node(sorted.get(), part->current->node);
  rewind_list(sorted.get());
  sort(root, sorted.get(), op);
}

int cmp_trees(const Node *a, const Node *b) {
  // Needed because exact texts compare bits, under which two identical NaNs would match. The
  // result is 1 for equal and 0 otherwise, not an ordering.
  if (holds_nan(a) || holds_nan(b))
    return 0;
  std::string ta, tb;
  append_text(ta, a, Text::exact);
  append_text(tb, b, Text::exact);
  return ta == tb ? 1 : 0;
}

void reduce(Node *root) {
  if (!root)
    return;
  // Sorts the whole subtree, and the recursive calls sort their parts again. The operands are
  // reduced before apply_rules() runs, so the rules for this node see operands already in reduced
  // form.
  reference::sort_tree(root);
  if (root->type == TYPE_OPERATOR) {
    reference::reduce(root->data.op.left);
    reference::reduce(root->data.op.right);
    if (!root->data.op.left || !root->data.op.right)
      return;
  } else if (root->type == TYPE_CONDITIONAL) {
    reference::reduce(root->data.con.condition);
    reference::reduce(root->data.con.true_);
    reference::reduce(root->data.con.false_);
  } else {
    return;
  }
  apply_rules(root, RuleHooks{same_tree, gather_like_terms, nullptr});
}

namespace {

bool has_variables(const Node *n) {
  switch (kind_of(n)) {
  case Kind::variable:
    return true;
  case Kind::operator_:
    return has_variables(n->data.op.left) || has_variables(n->data.op.right);
  case Kind::conditional:
    return has_variables(n->data.con.condition) ||
           has_variables(n->data.con.true_) ||
           has_variables(n->data.con.false_);
  case Kind::number:
  case Kind::invalid:
    return false;
  }
  return false;
}

// Collects each letter once, in order of first appearance from left to right, which sets the order
// of the questions: x+y*x gives "xy".
void find_variables(const Node *n, std::string &letters) {
  switch (kind_of(n)) {
  case Kind::variable:
    if (letters.find(n->data.name) == std::string::npos)
      letters += n->data.name;
    break;
  case Kind::operator_:
    find_variables(n->data.op.left, letters);
    find_variables(n->data.op.right, letters);
    break;
  case Kind::conditional:
    find_variables(n->data.con.condition, letters);
    find_variables(n->data.con.true_, letters);
    find_variables(n->data.con.false_, letters);
    break;
  case Kind::number:
  case Kind::invalid:
    break;
  }
}

void replace(char b, Node **root, const Node *value) {
  Node *n = *root;
  switch (kind_of(n)) {
  case Kind::conditional:
    replace(b, &n->data.con.condition, value);
    replace(b, &n->data.con.true_, value);
    replace(b, &n->data.con.false_, value);
    break;
  case Kind::operator_:
    replace(b, &n->data.op.left, value);
    replace(b, &n->data.op.right, value);
    break;
  case Kind::variable:
    if (n->data.name == b)
      take_over(n, copy_tree(value));
    break;
  case Kind::number:
  case Kind::invalid:
    break;
  }
}

} // namespace

bool replace_variables(Node **root, std::FILE *in) {
  // Answers may contain letters themselves, so passes repeat until none is left. The letters are
  // fixed at the start of a pass: in x+y, answering x with y+1 lets the one question for y fill
  // both places, while a letter brought in too late waits for the next pass.
  while (has_variables(*root)) {
    std::string letters;
    find_variables(*root, letters);
    for (char letter : letters) {
      TreePtr value;
      while (!value) {
        std::printf("value of variable %c: ", letter);
        // The prompt has no newline, so without the flush it might not show before the read waits
        // for input.
        std::fflush(stdout);
        std::string answer;
        if (!read_line(in, answer)) {
          std::fprintf(stderr, "cannot read value of variable %c\n", letter);
          // Input that ends early leaves the letters answered so far already substituted in the
          // caller's tree.
          return false;
        }
        value.reset(quorvex::parse(answer));
        if (!value)
          std::fputs("cannot create parse tree\n", stderr);
      }
      reference::reduce(value.get());
      replace(letter, root, value.get());
    }
  }
  return true;
}

std::string value_bits(long double v) {
  unsigned char bytes[sizeof v];
  std::memcpy(bytes, &v, sizeof v);
  char hex[32];
  // A long double may be stored with padding, so only the ten bytes of the value are read, from
  // the highest down. Each write ends with a terminator that the next one overwrites; 1 gives
  // 3fff8000000000000000.
  for (int i = 0; i < 10; ++i)
    std::snprintf(hex + 2 * i, 3, "%02x", bytes[9 - i]);
  return hex;
}

std::string bracketed(const Node *root) {
  if (!root)
    return "null";
  switch (root->type) {
  case TYPE_NUMBER: {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%La", root->data.value);
    return buffer;
  }
  case TYPE_VARIABLE:
    return std::string(1, root->data.name);
  case TYPE_OPERATOR:
    // Brackets at every operator keep groupings apart that the formula text merges: (a+(b+c))
    // against ((a+b)+c).
    return "(" + bracketed(root->data.op.left) + otoa(root->data.op.operator_) +
           bracketed(root->data.op.right) + ")";
  // Any type other than the three above is read as a conditional.
  default:
    return "(" + bracketed(root->data.con.condition) + "?" +
           bracketed(root->data.con.true_) + ":" +
           bracketed(root->data.con.false_) + ")";
  }
}

} // namespace quorvex::reference
