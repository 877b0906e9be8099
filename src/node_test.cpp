// Records, constructors, release and copy of nodes.
#include "node.h"

#include "test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace quorvex {
namespace {

using test::bracketed;
using test::captured;
using test::cond;
using test::num;
using test::op;
using test::var;

TEST(Node, ConstructorsFillTheirPayloadAndLeaveTheTextNull) {
  TreePtr add(new_operator_node('+'));
  EXPECT_EQ(add->type, TYPE_OPERATOR);
  EXPECT_EQ(add->data.op.operator_, OP_ADD);
  EXPECT_EQ(add->data.op.left, nullptr);
  EXPECT_EQ(add->data.op.right, nullptr);
  EXPECT_EQ(formula_of(add.get()), nullptr);

  TreePtr bad(new_operator_node('#'));
  EXPECT_EQ(bad->type, TYPE_OPERATOR);
  EXPECT_EQ(bad->data.op.operator_, INVALID);

  TreePtr x(new_variable_node('x'));
  EXPECT_EQ(x->type, TYPE_VARIABLE);
  EXPECT_EQ(x->data.name, 'x');
  EXPECT_EQ(formula_of(x.get()), nullptr);

  TreePtr n(new_number_node(-2.5));
  EXPECT_EQ(n->type, TYPE_NUMBER);
  EXPECT_EQ(value_of(n.get()), -2.5L);
  EXPECT_EQ(formula_of(n.get()), nullptr);

  Node *c = var('c'), *t = num(1), *f = num(2);
  TreePtr conditional(new_conditional_node(c, t, f));
  EXPECT_EQ(conditional->type, TYPE_CONDITIONAL);
  EXPECT_EQ(conditional->data.con.condition, c);
  EXPECT_EQ(conditional->data.con.true_, t);
  EXPECT_EQ(conditional->data.con.false_, f);
  EXPECT_EQ(formula_of(conditional.get()), nullptr);
}

// A cached text lives beside the records: it must follow a record that is
// copied, moved or released, and the sanitizer build catches one left
// behind.
TEST(Node, CachedTextsFollowTheirRecords) {
  TreePtr sum(op('+', num(1), op('*', num(2), num(3))));
  set_formula(sum.get(), strdup("1+2*3"));
  set_formula(sum->data.op.right, strdup("2*3"));
  EXPECT_TRUE(sum->has_formula);
  EXPECT_STREQ(formula_of(sum.get()), "1+2*3");

  TreePtr copy(copy_tree(sum.get()));
  ASSERT_NE(formula_of(copy.get()), nullptr);
  EXPECT_NE(formula_of(copy.get()), formula_of(sum.get()));
  EXPECT_STREQ(formula_of(copy.get()), "1+2*3");
  EXPECT_STREQ(formula_of(copy->data.op.right), "2*3");
  EXPECT_EQ(formula_of(copy->data.op.left), nullptr);

  // The product takes the sum's place: its text comes along, the sum's
  // own goes.
  Node *product = sum->data.op.right;
  delete_node(sum->data.op.left);
  move_record(sum.get(), product);
  delete_node(product);
  EXPECT_EQ(sum->data.op.operator_, OP_MUL);
  EXPECT_STREQ(formula_of(sum.get()), "2*3");

  set_formula(sum.get(), nullptr);
  EXPECT_FALSE(sum->has_formula);
  EXPECT_EQ(formula_of(sum.get()), nullptr);
  set_formula(copy.get(), strdup("replaced"));
  EXPECT_STREQ(formula_of(copy.get()), "replaced");
}

TEST(Node, NumberNodeRoundsItsArgumentToDouble) {
  TreePtr n(new_number_node(0.1));
  EXPECT_EQ(value_of(n.get()), static_cast<long double>(0.1));
  EXPECT_NE(value_of(n.get()), 0.1L);
}

TEST(Node, SetChildsChangesOnlyOperatorNodes) {
  TreePtr a(var('a')), b(var('b'));
  TreePtr root(new_operator_node('*'));
  EXPECT_EQ(set_childs(root.get(), a.get(), b.get()), root.get());
  EXPECT_EQ(root->data.op.left, a.get());
  EXPECT_EQ(root->data.op.right, b.get());
  // The previous children are not released: a and b still belong to their
  // TreePtrs, and the sanitizer build would report a double release.
  TreePtr c(var('c'));
  set_childs(root.get(), c.release(), nullptr);
  EXPECT_EQ(root->data.op.right, nullptr);
  EXPECT_EQ(bracketed(root.get()), "(c*null)");

  TreePtr n(num(7)), x(var('x'));
  Node *leaves[] = {n.get(), x.get()};
  for (Node *leaf : leaves) {
    Node before = *leaf;
    EXPECT_EQ(set_childs(leaf, a.get(), b.get()), leaf);
    EXPECT_EQ(leaf->type, before.type);
  }
  EXPECT_EQ(value_of(n.get()), 7.0L);
  EXPECT_EQ(x->data.name, 'x');

  TreePtr choice(cond(var('p'), num(1), num(2)));
  EXPECT_EQ(set_childs(choice.get(), a.get(), b.get()), choice.get());
  EXPECT_EQ(bracketed(choice.get()), "(p?1:2)");
}

TEST(Node, DeletingNullDoesNothing) {
  // Null is neither reported nor taken back as a record: the next records
  // are still two distinct, whole ones.
  auto o = captured([] {
    delete_node(nullptr);
    delete_tree(nullptr);
  });
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");
  TreePtr one(new_number_node(1.0)), two(new_variable_node('y'));
  ASSERT_TRUE(one && two);
  EXPECT_NE(one.get(), two.get());
  EXPECT_EQ(bracketed(one.get()), "1");
  EXPECT_EQ(bracketed(two.get()), "y");
}

TEST(Node, DeleteTreeReportsAnInvalidNodeAndStillReleasesIt) {
  Node *bad = new_node();
  bad->type = INVALID;
  TreePtr tree(op('+', num(1), bad));
  auto o = captured([&] { tree.reset(); });
  EXPECT_EQ(o.err, "ERROR\n");
  EXPECT_EQ(o.out, "");
}

TEST(Node, DeleteTreeReleasesEachNodeBeforeItsCompoundChildren) {
  // The order the pool's locality rests on, and which evaluation that
  // releases as it goes keeps; only an allocator that hands records back
  // last released, first out, shows it.
  if (!test::records_come_back_in_reverse())
    GTEST_SKIP() << "the allocator does not show the order of release";
  test::RandomTrees random(13);
  for (int i = 0; i < 2000; ++i) {
    SCOPED_TRACE(i);
    Node *tree = random.tree(1 + i % 50);
    std::vector<const Node *> order;
    test::release_order(tree, order);
    captured([&] { delete_tree(tree); });
    std::vector<const Node *> next = test::next_records(order.size());
    EXPECT_TRUE(std::equal(order.begin(), order.end(), next.rbegin()));
  }
}

TEST(Node, CopyTreeIsDeepAndEqual) {
  TreePtr tree(op('+', cond(var('x'), num(1), op('-', var('y'), num(2))),
                  op('*', num(3), var('z'))));
  TreePtr copy(copy_tree(tree.get()));
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.get(), tree.get());
  EXPECT_EQ(bracketed(copy.get()), bracketed(tree.get()));
  EXPECT_NE(copy->data.op.left, tree->data.op.left);
  EXPECT_NE(copy->data.op.left->data.con.false_,
            tree->data.op.left->data.con.false_);
  EXPECT_EQ(cmp_trees(copy.get(), tree.get()), 1);
  EXPECT_EQ(copy_tree(nullptr), nullptr);
}

} // namespace
} // namespace quorvex
