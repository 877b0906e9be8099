// The one traversal: its events, the answers that steer it, and depth.
#include "walk.h"

#include "test_util.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex {
namespace {

using test::cond;
using test::num;
using test::op;
using test::var;

// A token for each event: "<" on entering a node, "|" between two of its
// children, ">" on leaving it, each followed by the node's own token.
std::string token(const Node *n) {
  switch (kind_of(n)) {
  case Kind::number:
    return std::to_string(static_cast<int>(n->data.value));
  case Kind::variable:
    return std::string(1, n->data.name);
  case Kind::operator_:
    return std::string(1, otoa(n->data.op.operator_));
  case Kind::conditional:
    return "?";
  case Kind::invalid:
    break;
  }
  return "#";
}

// Records every event, answering with `answer(node, event, index)`.
template <typename Answer> std::string events(const Node *root, Answer answer) {
  std::string out;
  walk<struct EventsTag>(
      root, [&](const Node *n, Event e, const Node *parent, int index) {
        out += e == ENTER ? "<" : e == BETWEEN ? "|" : ">";
        out += token(n);
        if (e != BETWEEN && parent)
          out += "@" + token(parent) + std::to_string(index);
        return answer(n, e, index);
      });
  return out;
}

int always_next(const Node *, Event, int) { return NEXT; }

TEST(Walk, ReportsEnterBetweenAndLeaveInOrder) {
  TreePtr t(op('+', op('*', num(2), var('x')), cond(var('c'), num(1), num(3))));
  EXPECT_EQ(events(t.get(), always_next),
            "<+<*@+0<2@*0>2@*0|*<x@*1>x@*1>*@+0|+<?@+1<c@?0>c@?0|?<1@?1>1@?1|?"
            "<3@?2>3@?2>?@+1>+");
}

TEST(Walk, AnswersSkipChildrenOrChooseOne) {
  TreePtr t(op('-', op('*', num(2), var('x')), cond(var('c'), num(1), num(3))));
  // Skip the product's children; walk only the false branch.
  auto steer = [](const Node *n, Event e, int index) {
    if (n->type == TYPE_OPERATOR && n->data.op.operator_ == OP_MUL)
      return SKIP;
    if (n->type == TYPE_CONDITIONAL && e == BETWEEN)
      return index == 0 ? 2 : SKIP;
    return NEXT;
  };
  EXPECT_EQ(events(t.get(), steer),
            "<-<*@-0>*@-0|-<?@-1<c@?0>c@?0|?<3@?2>3@?2>?@-1>-");
  // The true branch, and nothing after it.
  auto true_only = [](const Node *n, Event e, int index) {
    if (n->type == TYPE_CONDITIONAL && e == BETWEEN)
      return index == 0 ? 1 : SKIP;
    return NEXT;
  };
  TreePtr c(cond(var('c'), num(1), num(3)));
  EXPECT_EQ(events(c.get(), true_only), "<?<c@?0>c@?0|?<1@?1>1@?1|?>?");
}

TEST(Walk, StopEndsTheWalkAtOnce) {
  TreePtr t(op('+', op('+', var('a'), var('b')), var('c')));
  std::string seen;
  bool finished = walk<struct StopTag>(
      t.get(), [&](const Node *n, Event e, const Node *, int) {
        if (e == ENTER)
          seen += token(n);
        return n->type == TYPE_VARIABLE && n->data.name == 'b' ? STOP : NEXT;
      });
  EXPECT_FALSE(finished);
  EXPECT_EQ(seen, "++ab");
  EXPECT_TRUE(walk<struct StopTag>(
      t.get(), [](const Node *, Event, const Node *, int) { return NEXT; }));
}

TEST(Walk, EmptyPlacesHaveNoEventsButKeepTheirPlace) {
  TreePtr t(cond(var('c'), nullptr, num(3)));
  EXPECT_EQ(events(t.get(), always_next), "<?<c@?0>c@?0|?|?<3@?2>3@?2>?");
  TreePtr o(op('+', nullptr, var('x')));
  EXPECT_EQ(events(o.get(), always_next), "<+|+<x@+1>x@+1>+");
  EXPECT_EQ(events(nullptr, always_next), "");
  TreePtr leaf(num(7));
  EXPECT_EQ(events(leaf.get(), always_next), "<7>7");
}

TEST(Walk, VisitorMayReleaseWhatItLeaves) {
  // Under the sanitizers a record used after its release would be caught.
  Node *t = op('+', op('*', num(2), var('x')), cond(var('c'), num(1), num(3)));
  int released = 0;
  walk<struct ReleaseTag>(t, [&](Node *n, Event e, Node *, int) {
    if (e == LEAVE) {
      delete_node(n);
      ++released;
    }
    return NEXT;
  });
  EXPECT_EQ(released, 8);
}

TEST(Walk, NeedsNoMachineStackForDeepTrees) {
  // x+(x+(...(x+1))) and ((1+x)+x)+..., a million levels either way.
  for (bool right : {true, false}) {
    Node *t = num(1);
    for (int i = 0; i < 1000000; ++i)
      t = right ? op('+', var('x'), t) : op('+', t, var('x'));
    TreePtr tree(t);
    long leaves = 0, betweens = 0;
    walk<struct DeepTag>(tree.get(),
                         [&](const Node *n, Event e, const Node *, int) {
                           leaves += e == ENTER && arity_of(n) == 0;
                           betweens += e == BETWEEN;
                           return NEXT;
                         });
    EXPECT_EQ(leaves, 1000001);
    EXPECT_EQ(betweens, 1000000);
  }
}

} // namespace
} // namespace quorvex
