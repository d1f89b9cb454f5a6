#pragma once

// The escapes of vintrel-batch's records and output lines: TAB, LF, CR and backslash are
// written as \t, \n, \r and \\; every other byte stands for itself.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "batch/words.hpp"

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

// The high bit of every byte of word that is escaped.
constexpr std::uint64_t escaped_bytes(std::uint64_t word) noexcept { return words::marks(word, '\t', '\n', '\r', '\\'); }

// Writes text escaped into out, which holds at least ESCAPED_BYTES_MAX * text.size()
// bytes; returns the number of bytes written. Copies a word at a time up to the first
// word with a byte to escape, then a byte at a time: the answers hold few escapes, and
// most of their pieces are short.
inline std::size_t escape_into(std::string_view text, char* out) noexcept
{
  const char* from = text.data();
  const char* const end = from + text.size();
  char* write = out;
  while (end - from >= 8) {
    const std::uint64_t word = words::load(from);
    if (escaped_bytes(word) != 0) {
      break;
    }
    words::store(write, word);
    from += 8;
    write += 8;
  }
  for (; from != end; ++from) {
    const char letter = escape_letter(*from);
    if (letter == '\0') {
      *write++ = *from;
    }
    else {
      *write++ = '\\';
      *write++ = letter;
    }
  }
  return static_cast<std::size_t>(write - out);
}

}  // namespace vintrel::batch
