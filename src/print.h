// Diagnostic printers, writing to standard output.
#pragma once

#include "node.h"

#include <cstdint>

namespace quorvex {

/// Writes one token for the node: its operator, number, letter, or "NULL".
void print_node(const Node *root);
/// Writes a line per operator and conditional node, children first.
void print_tree(const Node *root);
/// Writes the formula with `precision` decimals and a newline.
void print_formula(const Node *root, std::int32_t precision);

} // namespace quorvex
