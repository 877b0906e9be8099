// The node list and its dump.
#include "list.h"

#include "failure.h"
#include "node.h"
#include "print.h"

#include <cstdio>
#include <cstdlib>

namespace quorvex {

List *new_list() {
  // Lists and cells come from malloc, so they must be released with std::free and not with delete.
  auto *l = static_cast<List *>(std::malloc(sizeof(List)));
  if (!l)
    die("malloc");
  *l = List{nullptr, nullptr, nullptr, 0};
  return l;
}

Element *new_element(Node *n) {
  auto *e = static_cast<Element *>(std::malloc(sizeof(Element)));
  if (!e)
    die("malloc");
  *e = Element{n, nullptr};
  return e;
}

void add_node(List *l, Node *n) {
  Element *e = new_element(n);
  if (!l->first)
    l->first = e;
  else
    l->last->next = e;
  l->last = e;
  // This happens in the middle of a walk too, so a loop that appends while it follows the cursor
  // starts again from the first cell.
  l->current = l->first;
  ++l->count;
}

void delete_list_without_nodes(List *old) {
  if (!old)
    return;
  for (Element *e = old->first; e;) {
    // Read before the cell is freed, as its link is gone afterwards.
    Element *next = e->next;
    std::free(e);
    e = next;
  }
  std::free(old);
}

void delete_list(List *old) {
  if (!old)
    return;
  for (Element *e = old->first; e;) {
    Element *next = e->next;
    // A node listed in two cells would be passed to delete_node twice, so each may be listed only
    // once here.
    delete_node(e->node);
    std::free(e);
    e = next;
  }
  std::free(old);
}

void rewind_list(List *l) {
  if (l)
    l->current = l->first;
}

void next_element(List *l) {
  if (l && l->current)
    l->current = l->current->next;
}

void print_list(List *l) {
  if (!l) {
    std::puts("list is NULL");
    return;
  }
  // Walks with the list's own cursor, so the caller's place is lost.
  for (l->current = l->first; l->current; l->current = l->current->next) {
    print_node(l->current->node);
    std::putchar('\n');
  }
  if (l->count == 0)
    std::puts("the list is empty");
  else if (l->count == 1)
    std::puts("the list has one element");
  else
    std::printf("the list has %d elements\n", static_cast<int>(l->count));
  // The loop has left the cursor null.
  rewind_list(l);
}

} // namespace quorvex
