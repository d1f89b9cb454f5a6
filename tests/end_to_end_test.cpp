// The built executable, started as a host would start it: an exact argument vector in,
// the bytes on standard output, the bytes on standard error and the exit status out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/end_to_end_cases.hpp"
#include "support/run_vintrel.hpp"

namespace {

using vintrel::test_support::describe;
using vintrel::test_support::end_to_end_cases;
using vintrel::test_support::EndToEndCase;
using vintrel::test_support::Output;
using vintrel::test_support::RunResult;
using vintrel::test_support::run_vintrel;

TEST(EndToEnd, ExactOutputAndStatus)
{
  for (const EndToEndCase& c : end_to_end_cases()) {
    SCOPED_TRACE(describe(c.arguments));
    const RunResult result = run_vintrel(c.arguments);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, c.status);
  }
}

// When nobody reads the line, the exit status still tells the outcome: the process is
// neither killed by the broken pipe nor led to report something else.
TEST(EndToEnd, StatusSurvivesAnUnreadOutput)
{
  const std::string long_argument(100000, 'x');
  for (const Output output : {Output::READER_GONE, Output::CLOSED}) {
    SCOPED_TRACE(output == Output::CLOSED ? "standard output closed" : "reader gone");
    const RunResult held = run_vintrel({"equals", long_argument, long_argument}, output);
    EXPECT_EQ(held.status, 1);
    EXPECT_EQ(held.err, "");
    const RunResult failed = run_vintrel({"lt", "2", "1"}, output);
    EXPECT_EQ(failed.status, 0);
    EXPECT_EQ(run_vintrel({"/", "1", "0"}, output).status, 1);
  }
}

}  // namespace
