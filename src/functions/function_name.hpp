#pragma once

#include <string_view>

namespace vintrel {

// Every function of the program, by family. The evaluation looks the name up once and
// hands the answer to the families, which answer only for their own members.
enum class Function : unsigned char {
  NONE,  // no function has this name
  // Comparisons (functions/comparison.hpp).
  EQUAL_TEXT,  // = == equals is
  GREATER,
  GREATER_EQUAL,
  LESS,
  LESS_EQUAL,
  CONTAINS,
  STARTS_WITH,
  // Integer arithmetic (functions/arithmetic.hpp).
  ADD,
  SUBTRACT,
  DIVIDE,
  MULTIPLY,
  REMAINDER,
  // Answered by the evaluation itself.
  ASSIGN,
  // Single-operand functions (functions/single.hpp).
  ROUND_UP,
  ROUND_DOWN,
  ROUND,
  INCREMENT,
  DECREMENT,
};

// The family a function belongs to: the enumerators of each family stand together.
constexpr bool is_comparison(Function function) noexcept
{
  return function >= Function::EQUAL_TEXT && function <= Function::STARTS_WITH;
}

constexpr bool is_arithmetic(Function function) noexcept
{
  return function >= Function::ADD && function <= Function::REMAINDER;
}

constexpr bool is_single(Function function) noexcept
{
  return function >= Function::ROUND_UP && function <= Function::DECREMENT;
}

// Whether evaluating function may do floating-point arithmetic: the comparisons by value
// read their operands as reals, and the rounding functions round one. Every other function
// reads and writes only integers and texts, so its answer cannot depend on the
// floating-point state and it changes none of it.
constexpr bool uses_floating_point(Function function) noexcept
{
  return (function >= Function::GREATER && function <= Function::LESS_EQUAL) ||
         (function >= Function::ROUND_UP && function <= Function::ROUND);
}

// The function called name, without regard to the case of a to z; Function::NONE for any
// other text. Names match whole: 'gt ' and 'equal' name nothing.
Function find_function(std::string_view name) noexcept;

}  // namespace vintrel
