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
// leaf's ENTER is followed directly by its LEAVE. A visitor may release a
// node on LEAVE: the traversal does not look at it again.
//
// Walker is the traversal itself, pulled one event at a time, which lets two
// walks run side by side (tree equality does); walk() pushes the events to
// a visitor and is what most walks use.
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

/// One event: the node it concerns, and where that node stands. For ENTER
/// and LEAVE, `parent` is the node's parent (null for the root) and `index`
/// its place among the parent's children; for BETWEEN, `index` is the child
/// of `node` that was just walked.
template <typename NodeT> struct Visit {
  NodeT *node;
  Event event;
  NodeT *parent;
  int index;
};

/// The traversal, one event at a time. `Tag` names the walk's own frame
/// stack, which keeps its capacity from one walk to the next; a walk that
/// runs inside another walk of the same tag gets a stack of its own.
template <typename Tag, typename NodeT> class Walker {
  static_assert(std::is_same_v<std::remove_const_t<NodeT>, Node>);

public:
  explicit Walker(NodeT *root) : root_(root) {}

  /// Stores the next event in `v`; false when the walk is over.
  bool next(Visit<NodeT> &v) {
    // Each turn returns an event, but for an empty child place, which
    // only moves the walk on.
    for (;;) {
      if (leaf_) {
        v = Visit<NodeT>{leaf_, LEAVE, leaf_parent_, leaf_index_};
        leaf_ = nullptr;
        return left();
      }
      if (between_) {
        between_ = false;
        Frame &p = frames_->back();
        if (p.current + 1 < p.arity) {
          std::size_t size = frames_->size();
          v = Visit<NodeT>{p.node, BETWEEN,
                           size > 1 ? (*frames_)[size - 2].node : nullptr,
                           p.current};
          answering_ = &p;
          return true;
        }
      }
      if (root_) {
        v = Visit<NodeT>{root_, ENTER, nullptr, 0};
        root_ = nullptr;
        enter(v);
        return true;
      }
      if (frames_->empty())
        return false;
      Frame &f = frames_->back();
      if (f.next < f.arity) {
        int i = f.next++;
        f.current = static_cast<std::int8_t>(i);
        NodeT *child = *slot(f.node, i);
        if (!child) {
          // An empty place counts as a child walked without events, so that
          // BETWEEN still comes between every two places.
          between_ = true;
          answering_ = nullptr;
          continue;
        }
        v = Visit<NodeT>{child, ENTER, f.node, i};
        enter(v);
        return true;
      }
      NodeT *done = f.node;
      frames_->pop_back();
      bool root = frames_->empty();
      v = Visit<NodeT>{done, LEAVE, root ? nullptr : frames_->back().node,
                       root ? 0 : frames_->back().current};
      return left();
    }
  }

  /// Answers the ENTER or BETWEEN event just returned (NEXT, SKIP or a
  /// child's index); without an answer, NEXT holds. Ignored after a leaf's
  /// ENTER and after LEAVE.
  void answer(int a) {
    if (!answering_ || a == NEXT)
      return;
    answering_->next =
        static_cast<std::int8_t>(a == SKIP ? answering_->arity : a);
  }

private:
  struct Frame {
    NodeT *node;
    std::int8_t arity;
    std::int8_t current; // the child being walked, -1 before the first
    std::int8_t next;    // the child to walk once `current` is done
  };

  // A node with children gets a frame; a leaf's LEAVE is simply due next.
  void enter(const Visit<NodeT> &v) {
    int arity = arity_of(v.node);
    if (arity == 0) {
      leaf_ = v.node;
      leaf_parent_ = v.parent;
      leaf_index_ = v.index;
      answering_ = nullptr;
      return;
    }
    frames_->push_back(Frame{v.node, static_cast<std::int8_t>(arity), -1, 0});
    answering_ = &frames_->back();
  }

  // After a LEAVE, the parent's BETWEEN may follow.
  bool left() {
    between_ = !frames_->empty();
    answering_ = nullptr;
    return true;
  }

  static NodeT **slot(NodeT *n, int i) {
    if constexpr (std::is_const_v<NodeT>)
      return const_cast<NodeT **>(child_slot(const_cast<Node *>(n), i));
    else
      return child_slot(n, i);
  }

  NodeT *root_;
  NodeT *leaf_ = nullptr; // a leaf just entered, whose LEAVE comes next
  NodeT *leaf_parent_ = nullptr;
  int leaf_index_ = 0;
  bool between_ = false;       // a child of the top frame has just been left
  Frame *answering_ = nullptr; // the frame that an answer steers
  Scratch<Frame, Tag> frames_;
};

/// Walks the tree below `root` (null is fine), calling
/// `visit(node, event, parent, index)` for every event; the visitor's answer
/// steers the walk as Walker::answer says. Returns false when the visitor
/// stopped the walk.
template <typename Tag, typename NodeT, typename Visitor>
bool walk(NodeT *root, Visitor &&visit) {
  Walker<Tag, NodeT> walker(root);
  Visit<NodeT> v;
  while (walker.next(v)) {
    int a = visit(v.node, v.event, v.parent, v.index);
    if (a == STOP)
      return false;
    walker.answer(a);
  }
  return true;
}

} // namespace quorvex
