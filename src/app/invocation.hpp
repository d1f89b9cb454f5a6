#pragma once

#include <string_view>

namespace vintrel {

// The texts a line takes when the caller gives none: the result name, and the value of a
// comparison that holds or fails.
inline constexpr std::string_view DEFAULT_RESULT_NAME = "result";
inline constexpr std::string_view DEFAULT_TRUE_TEXT = "true";
inline constexpr std::string_view DEFAULT_FALSE_TEXT = "false";

}  // namespace vintrel
