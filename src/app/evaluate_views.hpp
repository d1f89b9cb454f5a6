#pragma once

// The evaluation over any way of reaching the arguments: evaluate() reads C strings, and
// vintrel-batch hands over the fields of a record, whose sizes it knows already, so that
// they are not measured again. Both take the same code from here.

#include <cstdint>
#include <string_view>

#include "app/evaluate.hpp"
#include "app/invocation.hpp"
#include "convert/equal_nocase.hpp"
#include "functions/arithmetic.hpp"
#include "functions/comparison.hpp"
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

inline constexpr std::string_view ASSIGN = "assign";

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
// view; argument 0, the program's name, is never asked for.
template <typename Argument>
Evaluation evaluate_views(int argc, Argument&& argument) noexcept
{
  using namespace evaluate_views_detail;
  Invocation invocation;
  if (argc > ARG_RESULT_NAME) {
    invocation.result_name = argument(ARG_RESULT_NAME);
  }
  if (argc > ARG_TRUE_TEXT) {
    invocation.true_text = argument(ARG_TRUE_TEXT);
  }
  if (argc > ARG_FALSE_TEXT) {
    invocation.false_text = argument(ARG_FALSE_TEXT);
  }
  if (argc <= ARG_OPERAND) {
    return error();
  }

  const std::string_view function = argument(ARG_FUNCTION);
  const std::string_view operand = argument(ARG_OPERAND);
  invocation.integer_result = 0;

  if (argc > ARG_SECOND) {
    const std::string_view second = argument(ARG_SECOND);
    const Answer compared = evaluate_comparison(function, operand, second);
    if (compared == ANSWER_HOLDS) {
      return text_result(invocation.result_name, invocation.true_text, STATUS_HOLDS);
    }
    if (compared == ANSWER_FAILS) {
      return text_result(invocation.result_name, invocation.false_text, STATUS_SUCCESS);
    }
    if (evaluate_arithmetic(function, operand, second, invocation.integer_result) == ANSWER_WRITTEN) {
      return integer_result(invocation.result_name, invocation.integer_result);
    }
  }

  // Single-operand path: argument 3, when present, is the result name; argument 4 is not
  // used here even when it was given.
  invocation.result_name = argc > ARG_SECOND ? std::string_view{argument(ARG_SECOND)} : DEFAULT_RESULT_NAME;

  if (equal_nocase(function, ASSIGN)) {
    return text_result(invocation.result_name, operand, STATUS_SUCCESS);
  }
  if (evaluate_single(function, operand, invocation.integer_result) == ANSWER_WRITTEN) {
    return integer_result(invocation.result_name, invocation.integer_result);
  }
  return error();
}

}  // namespace vintrel
