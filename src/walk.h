// The one depth-safe traversal that every tree walk is written on.
//
// Trees can be a million levels deep (a sum of a million terms is), so no
// walk may recurse. The traversal keeps its own stack of frames, one for
// each node with children on the way down, and reports three events:
//
//   ENTER    a node is reached, before any of its children;
//   BETWEEN  one child of the node is done and another could follow;
//   LEAVE    the node is done, after the children that were walked.
//
// The answer to ENTER and BETWEEN says which child comes next: NEXT (the
// first child on ENTER, the following one on BETWEEN), SKIP (no more
// children: the node is left), or the index of a child, which lets a
// conditional walk its condition and then only the branch it selects. STOP
// ends the whole walk. An empty (null) child place has no events of its
// own but counts as walked, so BETWEEN still separates the places; a
// leaf's ENTER, and the ENTER of a node whose children are skipped, is
// followed directly by its LEAVE. A visitor may release a node on LEAVE:
// the traversal does not look at it again. (Release itself does not use the
// traversal; node.cpp says why.)
#pragma once

#include "node.h"
#include "scratch.h"

#include <cstdint>
#include <type_traits>

namespace quorvex {

enum Event : std::uint8_t { ENTER, BETWEEN, LEAVE };

/// Answers to ENTER and BETWEEN, besides a child's index.
constexpr int NEXT = -1;
constexpr int SKIP = -2;
constexpr int STOP = -3;

/// Walks the tree below `root` (null is fine), calling
/// `visit(node, event, parent, index)` for every event and steering the walk
/// by its answers. For ENTER and LEAVE, `parent` is the node's parent (null
/// for the root) and `index` its place among the parent's children; for
/// BETWEEN, `index` is the child of `node` just walked and `parent` is null.
/// `Tag` names the walk's own frame stack, which keeps its capacity from one
/// walk to the next; a walk that runs inside another walk of the same tag gets
/// a stack of its own. Returns false when the visitor stopped the walk.
template <typename Tag, typename NodeT, typename Visitor>
bool walk(NodeT *root, Visitor &&visit) {
  static_assert(std::is_same_v<std::remove_const_t<NodeT>, Node>);
  struct Frame {
    NodeT *node;
    std::int8_t arity;
    std::int8_t current; // the child being walked, -1 before the first
    std::int8_t next;    // the child to walk once `current` is done
  };
  auto first = [](int answer, int arity) {
    return static_cast<std::int8_t>(answer == NEXT   ? 0
                                    : answer == SKIP ? arity
                                                     : answer);
  };
  auto slot = [](NodeT *n, int i) -> NodeT * {
    return *child_slot(const_cast<Node *>(n), i);
  };
  if (!root)
    return true;
  int answer = visit(root, ENTER, static_cast<NodeT *>(nullptr), 0);
  if (answer == STOP)
    return false;
  // A node with no children to walk, a leaf or one whose children are
  // skipped, is left at once, without a frame.
  int arity = answer == SKIP ? 0 : arity_of(root);
  if (arity == 0)
    return visit(root, LEAVE, static_cast<NodeT *>(nullptr), 0) != STOP;
  Scratch<Frame, Tag> frames;
  frames->push_back(
      Frame{root, static_cast<std::int8_t>(arity), -1, first(answer, arity)});
  for (;;) {
    Frame &f = frames->back();
    if (f.next < f.arity) {
      int i = f.next++;
      f.current = static_cast<std::int8_t>(i);
      // An empty place has no events of its own, but BETWEEN still follows
      // it, so that every two places are separated.
      if (NodeT *child = slot(f.node, i)) {
        NodeT *parent = f.node;
        answer = visit(child, ENTER, parent, i);
        if (answer == STOP)
          return false;
        arity = answer == SKIP ? 0 : arity_of(child);
        if (arity > 0) {
          frames->push_back(Frame{child, static_cast<std::int8_t>(arity), -1,
                                  first(answer, arity)});
          continue;
        }
        if (visit(child, LEAVE, parent, i) == STOP)
          return false;
      }
    } else {
      // The visitor may release the node it leaves: nothing here looks at
      // it again.
      NodeT *done = f.node;
      frames->pop_back();
      if (frames->empty())
        return visit(done, LEAVE, static_cast<NodeT *>(nullptr), 0) != STOP;
      if (visit(done, LEAVE, frames->back().node, frames->back().current) ==
          STOP)
        return false;
    }
    Frame &p = frames->back();
    if (p.current + 1 < p.arity) {
      answer = visit(p.node, BETWEEN, static_cast<NodeT *>(nullptr), p.current);
      if (answer == STOP)
        return false;
      if (answer != NEXT)
        p.next = first(answer, p.arity);
    }
  }
}

} // namespace quorvex
