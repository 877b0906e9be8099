// The gathering of like terms in sum chains: the records of each chain's
// letters, merged as chains meet, and the operands they take out.
#include "like_terms.h"

#include "failure.h"
#include "order.h"
#include "rules.h"
#include "walk.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace quorvex {

namespace {

void absorb_lone(Node *product, std::size_t times) {
  Node *a = product->data.op.left, *b = product->data.op.right;
  Node *number = is_variable(a) ? b : a;
  // One occurrence after the other, as each is met.
  for (std::size_t i = 0; i < times; ++i)
    number->data.value += 1;
}

// The operand fields of a chain node, by child index or by child.
Node **slot_at(Node *parent, int index) {
  return index == 0 ? &parent->data.op.left : &parent->data.op.right;
}

Node **slot_of(Node *parent, const Node *child) {
  return parent->data.op.left == child ? &parent->data.op.left
                                       : &parent->data.op.right;
}

// Enters every chain node of the chain below `top` in the map of parents.
void index_chain(Node *top, LikeTerms &terms, Parents &parents) {
  if (terms.indexed)
    return;
  walk_chain(
      top, OP_ADD, [](Node *, Node **) {},
      [&parents](Node *n, Shape) { adopt(n, nullptr, nullptr, parents); });
  terms.indexed = true;
}

// Takes the product `x`, held in a slot of `holder`, out of the chain below
// the chain node `top`: the holder's other child takes the holder's place.
// `pending` lists products still to be taken out, whose holders are kept
// true as well.
void remove_product(Node *top, Node *x, Node *holder, LikeTerms &terms,
                    Parents &parents,
                    std::vector<std::pair<Node *, Node *>> &pending) {
  Node *sibling =
      holder->data.op.left == x ? holder->data.op.right : holder->data.op.left;
  delete_tree(x);
  if (holder == top) {
    // The top keeps its record: it takes over the sibling.
    take_over(top, sibling);
    if (is_chain_node(top, OP_ADD))
      adopt(top, sibling, &terms, parents);
    for (auto &[product, at] : pending)
      if (at == sibling)
        at = top;
    return;
  }
  Node *grand = parents.get(holder);
  *slot_of(grand, holder) = sibling;
  delete_node(holder);
  if (is_chain_node(sibling, OP_ADD)) {
    parents.set(sibling, grand);
    return;
  }
  if (LikeTerms::Letter *l = terms.of_product(sibling))
    l->holder = grand;
  for (auto &[product, at] : pending)
    if (product == sibling)
      at = grand;
}

// Drops every variable whose letter is in `letters` from the chain below
// `top`, in one post-order walk, and contracts the chain nodes left with one
// child; returns how many variables left.
std::size_t remove_lone(Node *top, const bool (&letters)[256], LikeTerms &terms,
                        Parents &parents) {
  std::size_t count = 0;
  walk<struct RemoveLoneTag>(
      top, [&](Node *n, Event e, Node *parent, int index) {
        if (e == ENTER)
          return is_chain_node(n, OP_ADD) ? NEXT : SKIP;
        if (e != LEAVE)
          return NEXT;
        if (is_variable(n) && parent &&
            letters[static_cast<unsigned char>(n->data.name)]) {
          *slot_at(parent, index) = nullptr;
          delete_node(n);
          ++count;
          return NEXT;
        }
        if (!is_chain_node(n, OP_ADD))
          return NEXT;
        Node *l = n->data.op.left, *r = n->data.op.right;
        if (l && r)
          return NEXT;
        if (!parent) {
          // The top (the walk starts there). At least one operand stays:
          // the other side holds a product.
          Node *other = l ? l : r;
          take_over(top, other);
          if (is_chain_node(top, OP_ADD))
            adopt(top, other, &terms, parents);
          return NEXT;
        }
        Node *other = l ? l : r;
        *slot_at(parent, index) = other;
        delete_node(n);
        if (!other)
          return NEXT;
        if (is_chain_node(other, OP_ADD))
          parents.set(other, parent);
        else if (LikeTerms::Letter *lt = terms.of_product(other))
          lt->holder = parent;
        return NEXT;
      });
  return count;
}

// The record of a chain that was not settled here; cannot happen for a
// reduced chain, which always carries its own, but is cheap to make: every
// letter's first product and the lone occurrences of the others.
std::unique_ptr<LikeTerms> terms_of(Node *top, Parents &parents) {
  auto terms = std::make_unique<LikeTerms>();
  walk_chain(
      top, OP_ADD,
      [&](Node *owner, Node **slot) {
        Node *x = *slot;
        if (is_simple_product(x)) {
          LikeTerms::Letter &l = terms->get(product_variable(x)->data.name);
          if (!l.product) {
            l.product = x;
            l.holder = owner;
          }
        } else if (is_variable(x)) {
          ++terms->get(x->data.name).lone;
        }
      },
      [&parents](Node *n, Shape) { adopt(n, nullptr, nullptr, parents); });
  terms->indexed = true;
  return terms;
}

// What gathering takes out of a sum, in nodes, so that the count of the
// sum's nodes stays true: a simple product k*x is three records (the
// operator, the number, the letter), a lone letter one, and each that
// leaves takes along the record of the sum node that held it.
constexpr std::size_t kProductNodes = 3;
constexpr std::size_t kLetterNodes = 1;
constexpr std::size_t kHolderNodes = 1;

// The product `product` of the letter `l` absorbs `times` lone occurrences,
// which stay in the chain until it is settled, and out of its count now.
void absorb_all(RuleContext *c, LikeTerms &terms, LikeTerms::Letter &l,
                Node *product, std::size_t times) {
  if (times == 0)
    return;
  absorb_lone(product, times);
  l.absorbed += times;
  terms.absorbed = true;
  c->removed += (kLetterNodes + kHolderNodes) * times;
}

// The like terms of `side`, the chain operand that `part` describes; made
// now if the chain did not bring them. Only a merge of two chains asks for
// parents, so the map is filled for the chains that take part in one: a
// chain built one operand at a time is indexed in one walk when it first
// does, and kept up from then on.
std::unique_ptr<LikeTerms> terms_for(Summary &part, Node *side,
                                     Parents &parents) {
  if (!part.terms)
    part.terms = terms_of(side, parents);
  return std::move(part.terms);
}

// The letter of a simple product or of a lone variable, else 0.
char like_letter(const Node *x) {
  if (is_simple_product(x))
    return product_variable(x)->data.name;
  return is_variable(x) ? x->data.name : 0;
}

// Neither operand of the sum `n` is a sum chain: when they are like terms
// (at least one a simple product), they become one; otherwise they start
// the record of the chain's like terms, the left one first.
void gather_two_operands(RuleContext *c, Node *n) {
  Node *l = n->data.op.left, *r = n->data.op.right;
  bool lp = is_simple_product(l), rp = is_simple_product(r);
  char name = like_letter(l);
  if ((lp || rp) && name && name == like_letter(r)) {
    if (lp && rp)
      product_number(l)->data.value += product_number(r)->data.value;
    else
      absorb_lone(lp ? l : r, 1);
    // The operand kept is a product; the other leaves, with the sum's own
    // record, which the kept one takes over.
    c->removed += (lp && rp ? kProductNodes : kLetterNodes) + kHolderNodes;
    keep_operand(n, lp ? l : r);
    return;
  }
  auto terms = std::make_unique<LikeTerms>();
  for (Node *x : {l, r}) {
    if (is_simple_product(x)) {
      LikeTerms::Letter &lt = terms->get(product_variable(x)->data.name);
      lt.product = x;
      lt.holder = n;
    } else if (is_variable(x)) {
      ++terms->get(x->data.name).lone;
    }
  }
  c->terms = std::move(terms);
}

// One side of the sum `n` is a sum chain, the other a single operand `x`,
// which joins the chain's like terms: a product adds its number to the
// letter's product, or becomes that product and absorbs the letter's lone
// occurrences, and a lone letter adds one to the product or counts as one
// more lone occurrence.
void gather_operand_into_chain(RuleContext *c, Node *n, bool chain_left) {
  Parents &parents = *c->parents;
  Node *chain = chain_left ? n->data.op.left : n->data.op.right;
  Node *x = chain_left ? n->data.op.right : n->data.op.left;
  std::unique_ptr<LikeTerms> terms =
      terms_for(chain_left ? *c->left : *c->right, chain, parents);
  if (terms->indexed)
    parents.set(chain, n);
  // `x` leaves: the chain takes the place of the sum node.
  auto drop_x = [&](std::size_t nodes) {
    c->removed += nodes + kHolderNodes;
    keep_operand(n, chain);
    adopt(n, chain, terms.get(), parents);
  };
  if (is_simple_product(x)) {
    LikeTerms::Letter &lt = terms->get(product_variable(x)->data.name);
    if (lt.product) {
      product_number(lt.product)->data.value += product_number(x)->data.value;
      drop_x(kProductNodes);
    } else {
      lt.product = x;
      lt.holder = n;
      absorb_all(c, *terms, lt, x, lt.lone);
      lt.lone = 0;
    }
  } else if (is_variable(x)) {
    LikeTerms::Letter &lt = terms->get(x->data.name);
    if (lt.product) {
      absorb_lone(lt.product, 1);
      drop_x(kLetterNodes);
    } else {
      ++lt.lone;
    }
  }
  c->terms = is_chain_node(n, OP_ADD) ? std::move(terms) : nullptr;
}

// Both sides of the sum `n` are sum chains: the right one's letters join
// the left one's record. Where both have a product of a letter, the right
// one's leaves; where one side has the product and the other lone
// occurrences, the product absorbs them and they leave.
void merge_chains(RuleContext *c, Node *n) {
  Parents &parents = *c->parents;
  Node *l = n->data.op.left, *r = n->data.op.right;
  std::unique_ptr<LikeTerms> terms = terms_for(*c->left, l, parents);
  std::unique_ptr<LikeTerms> right = terms_for(*c->right, r, parents);
  std::vector<std::pair<Node *, Node *>> merged; // R's products that leave
  for (const LikeTerms::Letter &b : right->letters) {
    LikeTerms::Letter &a = terms->get(b.name);
    // Occurrences absorbed on either side stay absorbed.
    a.absorbed += b.absorbed;
    terms->absorbed = terms->absorbed || b.absorbed > 0;
    if (a.product && b.product) {
      product_number(a.product)->data.value +=
          product_number(b.product)->data.value;
      merged.push_back({b.product, b.holder});
    } else if (a.product) {
      absorb_all(c, *terms, a, a.product, b.lone);
    } else if (b.product) {
      absorb_all(c, *terms, a, b.product, a.lone);
      a.product = b.product;
      a.holder = b.holder;
      a.lone = 0;
    } else {
      a.lone += b.lone;
    }
  }
  // Only taking a product out asks the map, and the map is a table far
  // larger than the caches: a merge that takes none out leaves two chains
  // that are not in it out of it (a sum of groups without simple products
  // never enters it), and one that does enters both. A chain once in the
  // map stays in it, so each chain node enters it once.
  if (!merged.empty() || terms->indexed || right->indexed) {
    index_chain(l, *terms, parents);
    index_chain(r, *right, parents);
    parents.set(l, n);
    parents.set(r, n);
  }
  // Taken out one by one; a product's holder may change as others leave.
  while (!merged.empty()) {
    auto [x, holder] = merged.back();
    merged.pop_back();
    c->removed += kProductNodes + kHolderNodes;
    remove_product(n, x, holder, *terms, parents, merged);
  }
  c->terms = is_chain_node(n, OP_ADD) ? std::move(terms) : nullptr;
}

} // namespace

void adopt(Node *n, const Node *was, LikeTerms *terms, Parents &parents) {
  if (terms && was)
    terms->moved(was, n);
  if (terms && !terms->indexed)
    return;
  for (Node *c : {n->data.op.left, n->data.op.right})
    if (is_chain_node(c, OP_ADD))
      parents.set(c, n);
}

void settle(Summary &part, Node *top, Parents &parents) {
  LikeTerms *terms = part.terms.get();
  if (!terms || !terms->absorbed)
    return;
  bool letters[256] = {};
  std::size_t expected = 0;
  for (LikeTerms::Letter &l : terms->letters) {
    letters[static_cast<unsigned char>(l.name)] = l.absorbed > 0;
    expected += l.absorbed;
    l.absorbed = 0;
  }
  terms->absorbed = false;
  if (remove_lone(top, letters, *terms, parents) != expected)
    corrupt_chain();
  if (!is_chain_node(top, OP_ADD))
    part.terms.reset();
}

void gather_sum(RuleContext *c, Node *n) {
  bool lc = is_chain_node(n->data.op.left, OP_ADD);
  bool rc = is_chain_node(n->data.op.right, OP_ADD);
  if (lc && rc)
    merge_chains(c, n);
  else if (lc || rc)
    gather_operand_into_chain(c, n, lc);
  else
    gather_two_operands(c, n);
}

} // namespace quorvex
