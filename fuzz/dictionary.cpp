// Writes the fuzzers' dictionary on standard output: every operator of the
// operator table, so that a new row reaches the fuzzers with no list to
// edit, and the characters and pairs that the grammar itself gives a
// meaning, with the line break that separates the formula from the answers.
#include "ops.h"

#include <cstdio>

int main() {
  using namespace quorvex;
  for (std::int32_t code = OP_ADD; code < INVALID; ++code)
    std::printf("\"%c\"\n", otoa(code));
  for (const char *token : {"(", ")", "?", ":", ".", ",", "E-", "x", "0", "1",
                            "\\x0a", " "})
    std::printf("\"%s\"\n", token);
  return 0;
}
