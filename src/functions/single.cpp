/*
 * Evaluates the one-operand functions: the family check comes first, then apply reads the operand
 * as a real for the rounding functions or as an integer for ++ and --, and yields the 32-bit
 * result.
 */
#include "functions/single.hpp"

#include "convert/parse_integer.hpp"
#include "convert/parse_real.hpp"
#include "convert/truncate_to_int.hpp"

namespace vintrel {
namespace {

std::int32_t apply(Function function, std::string_view operand) noexcept
{
  switch (function) {
    case Function::ROUND_UP:
      return truncate_to_int(parse_real(operand) + ROUNDUP_BIAS);
    case Function::ROUND_DOWN:
      return truncate_to_int(parse_real(operand));
    case Function::ROUND:
      return truncate_to_int(parse_real(operand) + ROUND_BIAS);
    case Function::INCREMENT:
      // Adding in unsigned arithmetic wraps without overflow: 2147483647 becomes -2147483648.
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(parse_integer(operand)) + 1U);
    case Function::DECREMENT:
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(parse_integer(operand)) - 1U);
    default:
      return 0;
  }
}

}  // namespace

Answer evaluate_single(Function function, std::string_view operand, std::int32_t& result) noexcept
{
  if (!is_single(function)) {
    // This check precedes apply, so result stays untouched for other functions and apply's default
    // case is never reached from here.
    return ANSWER_NOT_HANDLED;
  }
  result = apply(function, operand);
  return ANSWER_WRITTEN;
}

Answer evaluate_single(std::string_view name, std::string_view operand, std::int32_t& result) noexcept
{
  return evaluate_single(find_function(name), operand, result);
}

}  // namespace vintrel
