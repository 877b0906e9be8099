// The tokenizer: its own copy of the text, and the cursor over it.
#include "tokenizer.h"

#include "failure.h"
#include "node.h"

#include <cstdlib>
#include <cstring>

namespace quorvex {

Tokenizer *create_tokenizer(const char *string, std::size_t length) {
  if (!string)
    return nullptr;
  auto *t = static_cast<Tokenizer *>(std::malloc(sizeof(Tokenizer)));
  if (!t)
    die("malloc(tokenizer)");
  t->string = static_cast<char *>(std::malloc(length + 1));
  if (!t->string)
    die("strdup");
  // Copying by length keeps zero bytes inside the text, where a string copy would stop at the
  // first.
  std::memcpy(t->string, string, length);
  t->string[length] = '\0';
  t->current_token = t->string;
  t->position = 1;
  return t;
}

// strlen needs a real string, so null is answered before it.
Tokenizer *create_tokenizer(const char *string) {
  return string ? create_tokenizer(string, std::strlen(string)) : nullptr;
}

void free_tokenizer(Tokenizer *t) {
  if (!t)
    return;
  // The block is released through string, because next_token moves current_token away from its
  // start.
  std::free(t->string);
  std::free(t);
}

} // namespace quorvex
