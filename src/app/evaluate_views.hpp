#pragma once

// The evaluation over any way of reaching the arguments: evaluate() reads C strings, and
// vintrel-batch hands over the fields of a record, whose sizes it knows already, so that
// they are not measured again. Both take the same code from here.

#include <cstdint>
#include <string_view>

#include "app/evaluate.hpp"
#include "app/invocation.hpp"
#include "functions/arithmetic.hpp"
#include "functions/comparison.hpp"
#include "functions/function_name.hpp"
#include "functions/single.hpp"

namespace vintrel {

namespace evaluate_views_detail {

// Argument positions, counted after the program's own name.
inline constexpr int ARG_FUNCTION = 1;
inline constexpr int ARG_OPERAND = 2;
inline constexpr int ARG_SECOND = 3;  // the second operand, or a single-operand result name
inline constexpr int ARG_RESULT_NAME = 4;
inline constexpr int ARG_TRUE_TEXT = 5;
inline constexpr int ARG_FALSE_TEXT = LAST_ARGUMENT_READ;

inline Evaluation text_result(std::string_view name, std::string_view text, int status) noexcept
{
  return {Evaluation::Kind::TEXT, name, text, 0, status};
}

inline Evaluation integer_result(std::string_view name, std::int32_t value) noexcept
{
  return {Evaluation::Kind::INTEGER, name, {}, value, STATUS_SUCCESS};
}

inline Evaluation error() noexcept { return {Evaluation::Kind::ERROR, {}, {}, 0, STATUS_ERROR}; }

}  // namespace evaluate_views_detail

// evaluate() over argc arguments, where argument(i) gives argument i (1 <= i < argc) as a
// view, and function is find_function(argument(1)), already looked up by the caller;
// argc is at least 3. Argument 0, the program's name, and argument 1 are never asked for,
// and every other argument is asked for at most once, when its turn comes (so the true
// text of a comparison that fails is never measured). Only the family that owns the
// function is asked; the families' names are disjoint, so the answer is the one that
// asking them in turn (comparisons, arithmetic, assign, single-operand functions) would
// give.
template <typename Argument>
Evaluation evaluate_views(Function function, int argc, Argument&& argument) noexcept
{
  using namespace evaluate_views_detail;
  const std::string_view operand = argument(ARG_OPERAND);
  // The parts of the invocation that this path still needs: the result name of a
  // single-operand function, and the integer that an integer family writes.
  std::string_view result_name = DEFAULT_RESULT_NAME;
  std::int32_t integer = 0;

  if (argc > ARG_SECOND) {
    const std::string_view second = argument(ARG_SECOND);
    const auto optional = [&](int position, std::string_view fallback) {
      return argc > position ? std::string_view{argument(position)} : fallback;
    };
    if (is_comparison(function)) {
      if (evaluate_comparison(function, operand, second) == ANSWER_HOLDS) {
        return text_result(optional(ARG_RESULT_NAME, DEFAULT_RESULT_NAME), optional(ARG_TRUE_TEXT, DEFAULT_TRUE_TEXT),
                           STATUS_HOLDS);
      }
      return text_result(optional(ARG_RESULT_NAME, DEFAULT_RESULT_NAME), optional(ARG_FALSE_TEXT, DEFAULT_FALSE_TEXT),
                         STATUS_SUCCESS);
    }
    // A division or remainder by zero is refused, and ends at the error line below.
    if (is_arithmetic(function) && evaluate_arithmetic(function, operand, second, integer) == ANSWER_WRITTEN) {
      return integer_result(optional(ARG_RESULT_NAME, DEFAULT_RESULT_NAME), integer);
    }
    // Single-operand path: argument 3 is the result name; argument 4 is not used here
    // even when it was given.
    result_name = second;
  }

  if (function == Function::ASSIGN) {
    return text_result(result_name, operand, STATUS_SUCCESS);
  }
  if (is_single(function) && evaluate_single(function, operand, integer) == ANSWER_WRITTEN) {
    return integer_result(result_name, integer);
  }
  return error();
}

// The same, with the function name looked up here: the evaluation of argc arguments,
// whatever argc is.
template <typename Argument>
Evaluation evaluate_views(int argc, Argument&& argument) noexcept
{
  using namespace evaluate_views_detail;
  if (argc <= ARG_OPERAND) {
    return error();
  }
  return evaluate_views(find_function(argument(ARG_FUNCTION)), argc, argument);
}

}  // namespace vintrel
