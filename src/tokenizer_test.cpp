#include "tokenizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace quorvex {
namespace {

struct TokenizerCloser {
  void operator()(Tokenizer *t) const { free_tokenizer(t); }
};
using TokenizerPtr = std::unique_ptr<Tokenizer, TokenizerCloser>;

// Every token up to the end of the text as "character@position", and the
// position noted on the terminator as "NUL@position".
std::string tokens(const char *text) {
  TokenizerPtr t(create_tokenizer(text));
  std::string out;
  while (*t->current_token != '\0') {
    out += *t->current_token;
    out += "@" + std::to_string(t->position) + " ";
    next_token(t.get());
  }
  return out + "NUL@" + std::to_string(t->position);
}

TEST(Tokenizer, SkipsSpacesAndCountsTheRest) {
  const struct {
    const char *text;
    const char *want;
  } kCases[] = {
      {"", "NUL@1"},
      {"1", "1@1 NUL@1"},
      {"1+2", "1@1 +@2 2@3 NUL@3"},
      {"1 + 2", "1@1 +@2 2@3 NUL@3"},
      {"1   000", "1@1 0@2 0@3 0@4 NUL@4"},
      // The first character is a token even when it is a space.
      {" 1", " @1 1@2 NUL@2"},
      {"   1", " @1 1@2 NUL@2"},
      // Trailing spaces lead to the terminator and still count one step.
      {"1 ", "1@1 NUL@2"},
      {"1   ", "1@1 NUL@2"},
      {"  ", " @1 NUL@2"},
      // Only the space is skipped: tabs and line ends are tokens.
      {"1\t+ \n", "1@1 \t@2 +@3 \n@4 NUL@4"},
      {"a ? b : c", "a@1 ?@2 b@3 :@4 c@5 NUL@5"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tokens(c.text), c.want);
  }
}

TEST(Tokenizer, WorksOnItsOwnCopy) {
  char text[] = "x+1";
  TokenizerPtr t(create_tokenizer(text));
  ASSERT_TRUE(t);
  EXPECT_NE(t->string, text);
  EXPECT_STREQ(t->string, "x+1");
  EXPECT_EQ(t->current_token, t->string);
  EXPECT_EQ(t->position, 1);
  text[0] = 'y';
  EXPECT_EQ(*t->current_token, 'x');
}

TEST(Tokenizer, CopiesTheGivenLength) {
  TokenizerPtr t(create_tokenizer("abc", 2));
  ASSERT_TRUE(t);
  EXPECT_STREQ(t->string, "ab");
  TokenizerPtr nul(create_tokenizer("a\0b", 3));
  ASSERT_TRUE(nul);
  EXPECT_EQ(std::memcmp(nul->string, "a\0b\0", 4), 0);
}

TEST(Tokenizer, NullTextGivesNoTokenizer) {
  EXPECT_EQ(create_tokenizer(nullptr), nullptr);
  EXPECT_EQ(create_tokenizer(nullptr, 3), nullptr);
  free_tokenizer(nullptr);
}

TEST(Tokenizer, NextTokenWithoutACursorDoesNothing) {
  TokenizerPtr t(create_tokenizer("12"));
  char *text = t->current_token;
  t->current_token = nullptr;
  next_token(t.get());
  EXPECT_EQ(t->current_token, nullptr);
  EXPECT_EQ(t->position, 1);
  t->current_token = text;
}

} // namespace
} // namespace quorvex
