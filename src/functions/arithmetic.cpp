#include "functions/arithmetic.hpp"

#include "convert/parse_integer.hpp"

namespace vintrel {
namespace {

// Sums, differences and products wrap: computed on unsigned values, converted back once.
std::int32_t wrap(std::uint32_t value) noexcept { return static_cast<std::int32_t>(value); }

// Division and remainder for b != 0. The machine's division traps on -2147483648 / -1,
// whose true quotient 2^31 does not fit, so that case is answered here: it wraps to
// -2147483648, with remainder 0, like every other operation.
std::int32_t divide(std::int32_t a, std::int32_t b) noexcept { return (b == -1) ? wrap(0U - static_cast<std::uint32_t>(a)) : a / b; }

std::int32_t remainder(std::int32_t a, std::int32_t b) noexcept { return (b == -1) ? 0 : a % b; }

}  // namespace

Answer evaluate_arithmetic(Function function, std::string_view first, std::string_view second,
                           std::int32_t& result) noexcept
{
  if (!is_arithmetic(function)) {
    return ANSWER_NOT_HANDLED;
  }
  const std::int32_t a = parse_integer(first);
  const std::int32_t b = parse_integer(second);
  const auto ua = static_cast<std::uint32_t>(a);
  const auto ub = static_cast<std::uint32_t>(b);
  switch (function) {
    case Function::ADD:
      result = wrap(ua + ub);
      return ANSWER_WRITTEN;
    case Function::SUBTRACT:
      result = wrap(ua - ub);
      return ANSWER_WRITTEN;
    case Function::MULTIPLY:
      result = wrap(ua * ub);
      return ANSWER_WRITTEN;
    case Function::DIVIDE:
      if (b == 0) {
        return ANSWER_NOT_HANDLED;
      }
      result = divide(a, b);
      return ANSWER_WRITTEN;
    case Function::REMAINDER:
      if (b == 0) {
        return ANSWER_NOT_HANDLED;
      }
      result = remainder(a, b);
      return ANSWER_WRITTEN;
    default:
      return ANSWER_NOT_HANDLED;
  }
}

Answer evaluate_arithmetic(std::string_view name, std::string_view first, std::string_view second,
                           std::int32_t& result) noexcept
{
  return evaluate_arithmetic(find_function(name), first, second, result);
}

}  // namespace vintrel
