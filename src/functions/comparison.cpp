#include "functions/comparison.hpp"

#include <cmath>

#include "convert/equal_nocase.hpp"
#include "convert/parse_real.hpp"
#include "functions/function_name.hpp"
#include "functions/find_text.hpp"

namespace vintrel {
namespace {

bool contains(std::string_view haystack, std::string_view needle) noexcept
{
  return find_text(haystack, needle) != std::string_view::npos;
}

bool holds(Function function, std::string_view first, std::string_view second) noexcept
{
  switch (function) {
    case Function::EQUAL_TEXT:
      return equal_nocase(first, second);
    // The quiet comparisons: a not-a-number makes every order relation fail, as the plain
    // operators do, but without raising the invalid-operation exception (which a caller
    // of the library may trap on).
    case Function::GREATER:
      return std::isgreater(parse_real(first), parse_real(second));
    case Function::GREATER_EQUAL:
      return std::isgreaterequal(parse_real(first), parse_real(second));
    case Function::LESS:
      return std::isless(parse_real(first), parse_real(second));
    case Function::LESS_EQUAL:
      return std::islessequal(parse_real(first), parse_real(second));
    case Function::CONTAINS:
      return contains(first, second);
    case Function::STARTS_WITH:
      return first.starts_with(second);
    default:
      return false;
  }
}

}  // namespace

Answer evaluate_comparison(Function function, std::string_view first, std::string_view second) noexcept
{
  if (!is_comparison(function)) {
    return ANSWER_NOT_HANDLED;
  }
  return holds(function, first, second) ? ANSWER_HOLDS : ANSWER_FAILS;
}

Answer evaluate_comparison(std::string_view name, std::string_view first, std::string_view second) noexcept
{
  return evaluate_comparison(find_function(name), first, second);
}

}  // namespace vintrel
