/*
 * Tests the list through its public fields and functions, with most nodes owned by a TreePtr and
 * most lists by a ListPtr, which frees only the cells. That split lets one node stand in several
 * cells and be released once. The two tests of the delete functions use raw lists instead and call
 * the functions directly. Much of the rest is about the cursor: where an append, a step, a rewind
 * or a print leaves it, also when it has run off the end.
 */
#include "list.h"

#include "node.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex {
namespace {

using test::captured;
using test::num;
using test::op;
using test::var;

// The nodes reached by walking the list through its cursor, as its users do.
std::vector<Node *> walk(List *l) {
  // Starts at the cursor, not at the first cell, and leaves the cursor null, so a second walk
  // needs a rewind or an append before it.
  std::vector<Node *> seen;
  while (l->current) {
    seen.push_back(l->current->node);
    next_element(l);
  }
  return seen;
}

TEST(List, NewListIsEmpty) {
  ListPtr l(new_list());
  EXPECT_EQ(l->first, nullptr);
  EXPECT_EQ(l->last, nullptr);
  EXPECT_EQ(l->current, nullptr);
  EXPECT_EQ(l->count, 0u);
}

TEST(List, AddNodeAppendsAndPutsTheCursorOnTheFirstCell) {
  TreePtr a(var('a')), b(var('b')), c(var('c'));
  ListPtr l(new_list());
  add_node(l.get(), a.get());
  ASSERT_NE(l->first, nullptr);
  EXPECT_EQ(l->first, l->last);
  EXPECT_EQ(l->current, l->first);
  EXPECT_EQ(l->first->node, a.get());
  EXPECT_EQ(l->first->next, nullptr);
  EXPECT_EQ(l->count, 1u);

  // Runs the cursor off the only cell, so the next append has to bring it back from null.
  next_element(l.get());
  EXPECT_EQ(l->current, nullptr);
  add_node(l.get(), b.get());
  EXPECT_EQ(l->current, l->first);
  add_node(l.get(), c.get());
  add_node(l.get(), a.get()); // the same node may stand in several cells
  add_node(l.get(), nullptr); // and nothing checks for null
  EXPECT_EQ(l->count, 5u);
  EXPECT_EQ(l->last->node, nullptr);
  EXPECT_EQ(l->last->next, nullptr);
  // The walk ends on a null cell and not on a null node, so the null entry is collected like the
  // others.
  EXPECT_EQ(walk(l.get()),
            (std::vector<Node *>{a.get(), b.get(), c.get(), a.get(), nullptr}));
}

TEST(List, NextElementStopsAfterTheLastCell) {
  TreePtr a(var('a')), b(var('b'));
  ListPtr l(new_list());
  add_node(l.get(), a.get());
  add_node(l.get(), b.get());
  next_element(l.get());
  EXPECT_EQ(l->current, l->last);
  next_element(l.get());
  EXPECT_EQ(l->current, nullptr);
  // A step from null stays null, so stepping too far does no harm.
  next_element(l.get());
  EXPECT_EQ(l->current, nullptr);

  ListPtr empty(new_list());
  next_element(empty.get());
  EXPECT_EQ(empty->current, nullptr);
  rewind_list(empty.get());
  EXPECT_EQ(empty->current, nullptr);
  next_element(nullptr);
  rewind_list(nullptr);
}

TEST(List, RewindRestartsAWalk) {
  TreePtr a(var('a')), b(var('b'));
  ListPtr l(new_list());
  add_node(l.get(), a.get());
  add_node(l.get(), b.get());
  EXPECT_EQ(walk(l.get()).size(), 2u);
  // Without this the second walk would start from a null cursor and collect nothing.
  rewind_list(l.get());
  EXPECT_EQ(walk(l.get()), (std::vector<Node *>{a.get(), b.get()}));
}

TEST(List, AppendingDuringAWalkRestartsIt) {
  TreePtr n[4] = {TreePtr(num(1)), TreePtr(num(2)), TreePtr(num(3)),
                  TreePtr(num(4))};
  ListPtr l(new_list());
  for (int i = 0; i < 3; ++i)
    add_node(l.get(), n[i].get());
  // Two steps put the cursor on the third cell, in the middle of a walk, before the append.
  next_element(l.get());
  next_element(l.get());
  ASSERT_EQ(l->current->node, n[2].get());
  add_node(l.get(), n[3].get());
  EXPECT_EQ(l->current, l->first);
  EXPECT_EQ(l->count, 4u);
  EXPECT_EQ(walk(l.get()), (std::vector<Node *>{n[0].get(), n[1].get(),
                                                n[2].get(), n[3].get()}));
}

TEST(List, DeleteWithoutNodesLeavesTheNodesUsable) {
  TreePtr tree(op('+', var('a'), num(2)));
  List *l = new_list();
  // The list points into a tree that keeps its ownership, at both children and at the root.
  add_node(l, tree->data.op.left);
  add_node(l, tree->data.op.right);
  add_node(l, tree.get());
  delete_list_without_nodes(l);
  // Reads the nodes after the list is gone: they must still hold the letter and the number.
  EXPECT_EQ(tree->data.op.left->data.name, 'a');
  EXPECT_EQ(value_of(tree->data.op.right), 2.0L);
  delete_list_without_nodes(nullptr);
  delete_list(nullptr);
}

TEST(List, DeleteListReleasesEachNodeRecordButNotItsChildren) {
  // The sum's children are listed too, so every record is released exactly
  // once; the sanitizer build reports a leak or a double release otherwise.
  Node *sum = op('+', var('a'), num(2));
  List *l = new_list();
  add_node(l, sum->data.op.left);
  // The sum stands between its children, so its record goes after the left child's and before the
  // right one's. If its release reached its children, the left would be released a second time at
  // once and the right when its own cell came up.
  add_node(l, sum);
  add_node(l, sum->data.op.right);
  delete_list(l);

  List *empty = new_list();
  delete_list(empty);
}

TEST(List, PrintListWritesATokenLinePerCellAndACountLine) {
  const struct {
    // The rows hold raw pointers made with the table, and the loop below takes them over. Only a
    // node's own token is printed, so an operator without operands and a conditional with three
    // null parts can be listed.
    std::vector<Node *> nodes;
    const char *want;
  } kCases[] = {
      {{}, "the list is empty\n"},
      {{num(2.5)}, "2.50\nthe list has one element\n"},
      {{num(2.5), var('x'), new_operator_node('+')},
       "2.50\nx\n+\nthe list has 3 elements\n"},
      {{nullptr, new_conditional_node(nullptr, nullptr, nullptr)},
       "NULL\n?\nthe list has 2 elements\n"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.want);
    std::vector<TreePtr> owned;
    ListPtr l(new_list());
    for (Node *n : c.nodes) {
      // Takes ownership here because the ListPtr frees cells only and would leave the nodes
      // behind.
      owned.emplace_back(n);
      add_node(l.get(), n);
    }
    auto o = captured([&] { print_list(l.get()); });
    EXPECT_EQ(o.out, c.want);
    EXPECT_EQ(o.err, "");
    // The cursor is back at the start, which for the empty list means null on both sides.
    EXPECT_EQ(l->current, l->first);
  }
  auto o = captured([] { print_list(nullptr); });
  EXPECT_EQ(o.out, "list is NULL\n");
}

TEST(List, PrintListRewindsFromAnyCursor) {
  TreePtr a(var('a')), b(var('b')), c(var('c'));
  ListPtr l(new_list());
  add_node(l.get(), a.get());
  add_node(l.get(), b.get());
  add_node(l.get(), c.get());
  // The cursor is now on b, yet the output must begin with a.
  next_element(l.get());
  auto o = captured([&] { print_list(l.get()); });
  EXPECT_EQ(o.out, "a\nb\nc\nthe list has 3 elements\n");
  EXPECT_EQ(l->current, l->first);

  // Called only to run the cursor off the end; printing must then start from the first cell all
  // the same.
  walk(l.get());
  ASSERT_EQ(l->current, nullptr);
  o = captured([&] { print_list(l.get()); });
  EXPECT_EQ(o.out, "a\nb\nc\nthe list has 3 elements\n");
  EXPECT_EQ(l->current, l->first);
}

} // namespace
} // namespace quorvex
