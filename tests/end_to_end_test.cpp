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

// When the line cannot be delivered, the run is not killed by the broken pipe, writes
// nothing to standard error and ends with status 1, even where its outcome alone would
// have given 0: a host must not take a lost line for a result.
TEST(EndToEnd, UndeliveredLineEndsWithStatus1)
{
  const std::string long_argument(100000, 'x');
  for (const Output output : {Output::READER_GONE, Output::CLOSED, Output::FULL_DEVICE}) {
    SCOPED_TRACE(static_cast<int>(output));
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"equals", long_argument, long_argument}, {"lt", "2", "1"}, {"+", "7", "5"},
          {"/", "1", "0"}}) {
      SCOPED_TRACE(arguments[0]);
      const RunResult run = run_vintrel(arguments, output);
      EXPECT_EQ(run.signal, 0);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "");
    }
  }
}

}  // namespace
