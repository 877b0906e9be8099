// The failures outside a formula's own errors, in one place, so that each
// message is written the same way wherever it arises.
#include "failure.h"

#include <cstdio>
#include <cstdlib>

namespace quorvex {

void die(const char *label) {
  std::perror(label);
  std::exit(1);
}

void report_invalid_node() { std::fwrite("ERROR\n", 1, 6, stderr); }

void corrupt_chain() {
  report_invalid_node();
  std::exit(1);
}

} // namespace quorvex
