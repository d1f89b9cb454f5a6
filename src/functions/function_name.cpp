#include "functions/function_name.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>

#include "convert/equal_nocase.hpp"

namespace vintrel {
namespace {

struct Entry {
  std::string_view name;  // in lower case
  Function function;
};

// Every name of every family; no name belongs to two functions.
constexpr Entry FUNCTIONS[] = {
    {"=", Function::EQUAL_TEXT},  {"+", Function::ADD},          {"-", Function::SUBTRACT},
    {"/", Function::DIVIDE},      {"*", Function::MULTIPLY},     {"%", Function::REMAINDER},
    {"==", Function::EQUAL_TEXT}, {"is", Function::EQUAL_TEXT},  {"gt", Function::GREATER},
    {"ge", Function::GREATER_EQUAL}, {"lt", Function::LESS},     {"le", Function::LESS_EQUAL},
    {"++", Function::INCREMENT},  {"--", Function::DECREMENT},   {"round", Function::ROUND},
    {"equals", Function::EQUAL_TEXT}, {"assign", Function::ASSIGN}, {"roundup", Function::ROUND_UP},
    {"contains", Function::CONTAINS}, {"rounddown", Function::ROUND_DOWN}, {"startswith", Function::STARTS_WITH},
};

constexpr std::size_t LONGEST_NAME =
    std::max_element(std::begin(FUNCTIONS), std::end(FUNCTIONS), [](const Entry& a, const Entry& b) {
      return a.name.size() < b.name.size();
    })->name.size();

// A name is found in one probe. Its slot is the sum of its first and last bytes, folded
// to lower case, and its length times LENGTH_WEIGHT, modulo SLOTS; SLOT_ENTRY is built at
// compile time, and the build fails if two names share a slot. So the only name that a
// text can be is the one in the text's slot, and one comparison decides.
constexpr std::size_t SLOTS = 64;
constexpr std::size_t LENGTH_WEIGHT = 11;  // the least weight with no two names in one slot
constexpr unsigned char NO_ENTRY = 0xFF;
static_assert(std::size(FUNCTIONS) < NO_ENTRY);

// name is not empty.
constexpr std::size_t slot_of(std::string_view name) noexcept
{
  const auto first = static_cast<unsigned char>(fold_to_lower(name.front()));
  const auto last = static_cast<unsigned char>(fold_to_lower(name.back()));
  return (first + last + LENGTH_WEIGHT * name.size()) % SLOTS;
}

constexpr auto SLOT_ENTRY = [] {
  std::array<unsigned char, SLOTS> entry{};
  entry.fill(NO_ENTRY);
  for (std::size_t k = 0; k < std::size(FUNCTIONS); ++k) {
    entry[slot_of(FUNCTIONS[k].name)] = static_cast<unsigned char>(k);
  }
  return entry;
}();

static_assert(std::all_of(std::begin(FUNCTIONS), std::end(FUNCTIONS),
                          [](const Entry& e) { return FUNCTIONS[SLOT_ENTRY[slot_of(e.name)]].name == e.name; }),
              "two function names share a slot: choose another LENGTH_WEIGHT or more SLOTS");

}  // namespace

Function find_function(std::string_view name) noexcept
{
  if (name.empty() || name.size() > LONGEST_NAME) {
    return Function::NONE;
  }
  const unsigned char k = SLOT_ENTRY[slot_of(name)];
  if (k == NO_ENTRY || FUNCTIONS[k].name.size() != name.size()) {
    return Function::NONE;
  }
  const std::string_view candidate = FUNCTIONS[k].name;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (fold_to_lower(name[i]) != candidate[i]) {
      return Function::NONE;
    }
  }
  return FUNCTIONS[k].function;
}

}  // namespace vintrel
