/*
 * Checks that a diagnostic ends up only where the caller asked, as a string or on a given stream,
 * and that its position can be read back.
 */
#include "report.h"

#include "test_util.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex {
namespace {

using namespace std::string_literals;

TEST(Report, KeepsTheDiagnosticAndItsPosition) {
  // Positions count from 1 and leave blanks out: in "1 + )" the bracket is third. The s suffix
  // keeps the NUL inside the text.
  const struct {
    std::string text;
    const char *report;
    long position;
  } kCases[] = {
      {"1+2", "", 0},
      {"1+", "unexpected end of string", 0},
      {"", "unexpected end of string", 0},
      {"2*3x", "expecting end at position 4 near 'x'", 4},
      {"1 + )", "syntax error at position 3 near ')'", 3},
      {"12345678901+?", "syntax error at position 13 near '?'", 13},
      {"1+\0"s, "unexpected NUL byte at position 3", 3},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.report);
    // Starts non-empty, so that a successful parse must clear it.
    std::string report = "stale";
    TreePtr tree;
    test::Output o =
        test::captured([&] { tree = parse_reporting(c.text, report); });
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(report, c.report);
    EXPECT_EQ(!tree, *c.report != '\0');
    EXPECT_EQ(report_position(report), c.position);
  }
}

TEST(Report, WritesTheDiagnosticWhereItIsTold) {
  test::FilePtr out(std::tmpfile());
  ASSERT_TRUE(out);
  test::Output o = test::captured([&] {
    EXPECT_FALSE(parse_reporting_to("(", out.get()));
    EXPECT_TRUE(parse_reporting_to("(1)", out.get()));
    EXPECT_FALSE(parse_reporting_to("1)", stdout));
  });
  // Only the third call was given standard output.
  EXPECT_EQ(o.out, "expecting end at position 2 near ')'\n");
  std::rewind(out.get());
  char text[64] = {};
  // One byte stays zero to end the string.
  std::fread(text, 1, sizeof text - 1, out.get());
  EXPECT_STREQ(text, "unexpected end of string\n");
}

} // namespace
} // namespace quorvex
