/*
 * Compares two texts by length first, then byte by byte through fold_to_lower, stopping at the
 * first mismatch.
 */
#include "convert/equal_nocase.hpp"

#include <cstddef>

namespace vintrel {

bool equal_nocase(std::string_view a, std::string_view b) noexcept
{
  // Checking the lengths first lets one index bound serve both views in the loop.
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold_to_lower(a[i]) != fold_to_lower(b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace vintrel
