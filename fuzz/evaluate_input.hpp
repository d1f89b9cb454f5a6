#pragma once

// The argument vector that an input of the evaluation fuzz target stands for: the first
// byte is the separator; the rest is split on it into arguments 1 and up, after argument
// 0, the program's name. NUL bytes are dropped, since no argument can hold one. So
// "|gt|10|9.5|bigger|yes|no" is the vector vintrel gt 10 9.5 bigger yes no, and an input
// of the separator alone is vintrel with one empty argument.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vintrel::fuzz {

inline std::vector<std::string> evaluate_input_arguments(const std::uint8_t* data, std::size_t size)
{
  std::vector<std::string> arguments{"vintrel"};
  if (size == 0) {
    return arguments;
  }
  const auto separator = static_cast<char>(data[0]);
  if (size > 1) {
    arguments.emplace_back();
  }
  for (std::size_t i = 1; i < size; ++i) {
    const auto c = static_cast<char>(data[i]);
    if (c == separator) {
      arguments.emplace_back();
    }
    else if (c != '\0') {
      arguments.back() += c;
    }
  }
  return arguments;
}

}  // namespace vintrel::fuzz
