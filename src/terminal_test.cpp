// Lines read at a terminal: where the history is kept, and prompted reads
// from anything else, which must be exactly the plain reads.
#include "terminal.h"

#include "test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvex {
namespace {

TEST(Terminal, FindsTheHistoryFile) {
  const struct {
    const char *quorvex_history, *xdg_state_home, *home;
    std::string want;
  } kCases[] = {
      {nullptr, nullptr, "/home/u", "/home/u/.local/state/quorvex/history"},
      {nullptr, "", "/home/u", "/home/u/.local/state/quorvex/history"},
      {nullptr, "/s", "/home/u", "/s/quorvex/history"},
      // The base directories are absolute; anything else is ignored.
      {nullptr, "state", "/home/u", "/home/u/.local/state/quorvex/history"},
      {nullptr, nullptr, "home", ""},
      {nullptr, nullptr, nullptr, ""},
      {"", "/s", "/home/u", ""},
      {"/h/file", "/s", "/home/u", "/h/file"},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(history_file(c.quorvex_history, c.xdg_state_home, c.home),
              c.want);
  }
}

// Without a terminal, the prompt goes to standard output as it stands and
// the lines come as read_line gives them, to the end.
TEST(Terminal, ReadsAnythingElsePlainly) {
  test::FilePtr in = test::input("1+1\n\n x\nlast");
  ASSERT_TRUE(in);
  std::vector<std::string> lines;
  std::vector<Read> reads;
  test::Output out = test::captured([&] {
    std::string line;
    for (int i = 0; i < 5; ++i) {
      reads.push_back(read_prompted(in.get(), stdout, "> ", 2, line));
      if (reads.back() == READ_LINE)
        lines.push_back(line);
    }
  });
  EXPECT_EQ(out.out, "> > > > > ");
  EXPECT_EQ(out.err, "");
  EXPECT_EQ(lines, (std::vector<std::string>{"1+1", "", " x", "last"}));
  EXPECT_EQ(reads, (std::vector<Read>{READ_LINE, READ_LINE, READ_LINE,
                                      READ_LINE, READ_END}));
  EXPECT_FALSE(read_interrupted());
}

} // namespace
} // namespace quorvex
