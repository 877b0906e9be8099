/*
 * Checks the exact error text of each failure path; those that end the process run as death tests,
 * in a child process.
 */
#include "failure.h"

#include "test_util.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace quorvex {
namespace {

TEST(Failure, ReportsAnInvalidNodeOnItsOwnLine) {
  test::Output o = test::captured([] { report_invalid_node(); });
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "ERROR\n");
}

TEST(FailureDeathTest, DieNamesTheLabelAndTheErrorAndExitsWithOne) {
  // errno is set inside the statement because perror reads it there, in the child.
  EXPECT_EXIT(
      {
        errno = ENOMEM;
        die("calloc(node)");
      },
      testing::ExitedWithCode(1),
      "^calloc\\(node\\): Cannot allocate memory\n$");
}

TEST(FailureDeathTest, CorruptChainWritesErrorAndExitsWithOne) {
  EXPECT_EXIT(corrupt_chain(), testing::ExitedWithCode(1), "^ERROR\n$");
}

} // namespace
} // namespace quorvex
