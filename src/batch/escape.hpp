#pragma once

// The escapes of vintrel-batch's records and output lines: TAB, LF, CR and backslash are
// written as \t, \n, \r and \\; every other byte stands for itself.

#include <cstddef>
#include <string_view>

namespace vintrel::batch {

// The most bytes one input byte becomes.
inline constexpr std::size_t ESCAPED_BYTES_MAX = 2;

// The escape letter for byte c, or 0 when c stands for itself.
constexpr char escape_letter(char c) noexcept
{
  switch (c) {
    case '\t': return 't';
    case '\n': return 'n';
    case '\r': return 'r';
    case '\\': return '\\';
    default: return '\0';
  }
}

// Writes text escaped into out, which holds at least ESCAPED_BYTES_MAX * text.size()
// bytes; returns the number of bytes written.
inline std::size_t escape_into(std::string_view text, char* out) noexcept
{
  char* write = out;
  for (const char c : text) {
    const char letter = escape_letter(c);
    if (letter == '\0') {
      *write++ = c;
    }
    else {
      *write++ = '\\';
      *write++ = letter;
    }
  }
  return static_cast<std::size_t>(write - out);
}

}  // namespace vintrel::batch
