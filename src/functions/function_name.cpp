#include "functions/function_name.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include "convert/equal_nocase.hpp"

namespace vintrel {
namespace {

struct Entry {
  std::string_view name;  // in lower case
  Function function;
};

// Every name of every family, shortest first; no name belongs to two functions.
constexpr Entry FUNCTIONS[] = {
    {"=", Function::EQUAL_TEXT},  {"+", Function::ADD},          {"-", Function::SUBTRACT},
    {"/", Function::DIVIDE},      {"*", Function::MULTIPLY},     {"%", Function::REMAINDER},
    {"==", Function::EQUAL_TEXT}, {"is", Function::EQUAL_TEXT},  {"gt", Function::GREATER},
    {"ge", Function::GREATER_EQUAL}, {"lt", Function::LESS},     {"le", Function::LESS_EQUAL},
    {"++", Function::INCREMENT},  {"--", Function::DECREMENT},   {"round", Function::ROUND},
    {"equals", Function::EQUAL_TEXT}, {"assign", Function::ASSIGN}, {"roundup", Function::ROUND_UP},
    {"contains", Function::CONTAINS}, {"rounddown", Function::ROUND_DOWN}, {"startswith", Function::STARTS_WITH},
};
static_assert(std::is_sorted(std::begin(FUNCTIONS), std::end(FUNCTIONS),
                             [](const Entry& a, const Entry& b) { return a.name.size() < b.name.size(); }));

constexpr std::size_t LONGEST_NAME = std::end(FUNCTIONS)[-1].name.size();

// Where the names of each length begin in FUNCTIONS: those of length n are the entries
// from FIRST_OF_LENGTH[n] up to FIRST_OF_LENGTH[n + 1].
constexpr auto FIRST_OF_LENGTH = [] {
  std::array<std::size_t, LONGEST_NAME + 2> first{};
  for (std::size_t length = 0; length < first.size(); ++length) {
    first[length] = static_cast<std::size_t>(
        std::find_if(std::begin(FUNCTIONS), std::end(FUNCTIONS), [&](const Entry& e) { return e.name.size() >= length; }) -
        std::begin(FUNCTIONS));
  }
  return first;
}();

}  // namespace

Function find_function(std::string_view name) noexcept
{
  // Only the names of its length are compared with it, byte by folded byte.
  if (name.size() > LONGEST_NAME) {
    return Function::NONE;
  }
  for (std::size_t k = FIRST_OF_LENGTH[name.size()]; k < FIRST_OF_LENGTH[name.size() + 1]; ++k) {
    const std::string_view candidate = FUNCTIONS[k].name;
    std::size_t i = 0;
    while (i < name.size() && fold_to_lower(name[i]) == candidate[i]) {
      ++i;
    }
    if (i == name.size()) {
      return FUNCTIONS[k].function;
    }
  }
  return Function::NONE;
}

}  // namespace vintrel
