// An append-only list of node pointers with one cursor. get_operands hands
// out the operands of a chain in one, and the reference's plain sorting and
// gathering work on them. A list owns its cells but not the nodes they
// point to.
#pragma once

#include <cstdint>
#include <memory>

namespace quorvex {

struct Node;

struct Element {
  Node *node;
  Element *next;
};

struct List {
  Element *first;
  Element *last;
  Element *current;
  std::uint32_t count;
};

/// Returns a new empty list owned by the caller; never null.
List *new_list();
/// Returns a new cell for `n`; never null.
Element *new_element(Node *n);
/// Appends a cell for `n` and puts the cursor back on the first cell.
void add_node(List *l, Node *n);
/// Frees the cells and the list, leaving the nodes alone; null is fine.
void delete_list_without_nodes(List *old);
/// Frees the cells, each listed node (with delete_node) and the list.
void delete_list(List *old);
/// Puts the cursor on the first cell; null is fine.
void rewind_list(List *l);
/// Moves the cursor one cell on; a null list or cursor stays as it is.
void next_element(List *l);
/// Prints one line per listed node and a count line, then rewinds.
void print_list(List *l);

struct ListDeleter {
  void operator()(List *l) const { delete_list_without_nodes(l); }
};
/// Owns a list's cells, never its nodes.
using ListPtr = std::unique_ptr<List, ListDeleter>;

} // namespace quorvex
