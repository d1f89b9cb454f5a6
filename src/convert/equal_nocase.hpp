#pragma once

#include <string_view>

namespace vintrel {

// Folds only A to Z to a to z: std::tolower would consult the locale and could fold other
// bytes. Two texts are equal without regard to case when their folded bytes are.
constexpr char fold_to_lower(char c) noexcept
{
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// True when a and b have the same length and the same bytes once the letters A to Z are
// folded to a to z. Bytes outside a to z, those of 128 and above included, must match
// exactly: 'EQUALS' matches 'equals'; 'a' does not match 'a '.
bool equal_nocase(std::string_view a, std::string_view b) noexcept;

}  // namespace vintrel
