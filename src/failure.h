// The ways the program fails outside a formula's own errors: a resource
// that runs out, and a tree that no stage could have built.
#pragma once

namespace quorvex {

/// Prints `label` with perror and ends the process with status 1, as for a
/// failed allocation or a file that cannot be opened.
[[noreturn]] void die(const char *label);
/// Writes "ERROR" on its own line to standard error for a node of no known
/// kind, which a printer or a text then leaves out.
void report_invalid_node();
/// Writes what report_invalid_node writes and ends the process with status
/// 1: a chain holds a node of no known kind or code, so it cannot be put in
/// order.
[[noreturn]] void corrupt_chain();

} // namespace quorvex
