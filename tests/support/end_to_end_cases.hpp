#pragma once

// The argument vectors of the end-to-end test with the line and the status each must
// give. The library's differential test runs the same vectors through the C API.

#include <string>
#include <vector>

#include "app/result_line.hpp"
#include "support/run_vintrel.hpp"

namespace vintrel::test_support {

struct EndToEndCase {
  std::vector<std::string> arguments;
  std::string out;
  int status;
};

inline std::vector<EndToEndCase> end_to_end_cases()
{
  const std::string error(vintrel::ERROR_LINE);
  const std::string just_past_stack(5000, 'y');  // longer than a line built on the stack
  const std::string long_argument(100000, 'x');
  return {
      {{}, error, 1},
      {{"round"}, error, 1},
      {{"equals", "Yes", "yes"}, result_line("result", "true"), 1},
      {{"gt", "10", "9.5", "bigger", "yes", "no"}, result_line("bigger", "yes"), 1},
      {{"lt", "10", "9.5", "smaller"}, result_line("smaller", "false"), 0},
      {{"gt", "+NAN", "1"}, result_line("result", "false"), 0},
      {{"+", "7", "5", "total"}, result_line("total", "12"), 0},
      {{"-", "-2147483648", "1"}, result_line("result", "2147483647"), 0},
      {{"/", "7", "0"}, error, 1},
      {{"+", "7"}, error, 1},
      {{"round", "2.5", "n", "m"}, result_line("n", "3"), 0},
      {{"rounddown", "3000000000"}, result_line("result", "-1294967296"), 0},
      {{"assign", "a&b=c", "v"}, result_line("v", "a&b=c"), 0},
      {{"ASSIGN", "x"}, result_line("result", "x"), 0},
      {{"assign", ""}, result_line("result", ""), 0},
      {{"assign", "line\nbreak \xff\x01", "v"}, result_line("v", "line\nbreak \xff\x01"), 0},
      {{"frobnicate", "1", "2"}, error, 1},
      {{"gt", "1", "2", "r", "t", "f", "7th", "8th"}, result_line("r", "f"), 0},
      {{"assign", just_past_stack, "v"}, result_line("v", just_past_stack), 0},
      {{"assign", long_argument, "v"}, result_line("v", long_argument), 0},
      {{"equals", long_argument, long_argument, long_argument}, result_line(long_argument, "true"), 1},
  };
}

}  // namespace vintrel::test_support
