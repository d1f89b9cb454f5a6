#pragma once

#include <cstddef>
#include <string_view>

namespace vintrel {

// Position of the first occurrence of needle in haystack, or std::string_view::npos; an
// empty needle is found at 0. Linear in the length of both texts, whatever they hold, and
// uses no memory beyond a few counters.
std::size_t find_text(std::string_view haystack, std::string_view needle) noexcept;

}  // namespace vintrel
