// A cursor over a private copy of a formula text that skips spaces and
// counts positions for the parser's diagnostics.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvex {

struct Tokenizer {
  char *current_token;
  char *string;
  std::int32_t position;
};

/// Returns a new tokenizer over a copy of the first `length` bytes of
/// `string`, owned by the caller; null for a null string.
Tokenizer *create_tokenizer(const char *string, std::size_t length);
/// Returns a new tokenizer over a copy of `string`; null for a null string.
Tokenizer *create_tokenizer(const char *string);
/// Moves the cursor to the next character that is not a space. Inline: the
/// grammar calls it for every character of every formula.
inline void next_token(Tokenizer *tokenizer) {
  if (!tokenizer->current_token)
    return;
  ++tokenizer->current_token;
  if (*tokenizer->current_token == '\0')
    return;
  while (*tokenizer->current_token == ' ')
    ++tokenizer->current_token;
  ++tokenizer->position;
}
/// Releases the copy of the text and the record; null is fine.
void free_tokenizer(Tokenizer *t);

} // namespace quorvex
