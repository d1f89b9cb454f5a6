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

// The escape letter of every byte, 0 for a byte that stands for itself.
inline constexpr struct EscapeLetters {
  char of[256] = {};
  constexpr EscapeLetters() noexcept
  {
    of[static_cast<unsigned char>('\t')] = 't';
    of[static_cast<unsigned char>('\n')] = 'n';
    of[static_cast<unsigned char>('\r')] = 'r';
    of[static_cast<unsigned char>('\\')] = '\\';
  }
} ESCAPE_LETTERS;

// The escape letter for byte c, or 0 when c stands for itself.
constexpr char escape_letter(char c) noexcept { return ESCAPE_LETTERS.of[static_cast<unsigned char>(c)]; }

// The high bit of every byte of word that is escaped.
constexpr std::uint64_t escaped_bytes(std::uint64_t word) noexcept { return words::marks(word, '\t', '\n', '\r', '\\'); }

// Writes text escaped into out, which holds at least ESCAPED_BYTES_MAX * text.size()
// bytes; returns the number of bytes written. Copies a word at a time while no byte needs
// an escape (the last, partial word of a text of eight bytes or more is copied as the
// word that ends with it, overlapping bytes already written with the same values), and a
// byte at a time from the first word that holds an escape: the answers hold few escapes,
// and most of their pieces are short.
inline std::size_t escape_into(std::string_view text, char* out) noexcept
{
  const char* from = text.data();
  const char* const end = from + text.size();
  char* write = out;
  if (text.size() >= 8) {
    while (end - from >= 8) {
      const std::uint64_t word = words::load(from);
      if (escaped_bytes(word) != 0) {
        break;
      }
      words::store(write, word);
      from += 8;
      write += 8;
    }
    if (from != end && end - from < 8) {
      const std::uint64_t last = words::load(end - 8);
      if (escaped_bytes(last) == 0) {
        words::store(write + (end - from) - 8, last);
        return text.size();
      }
    }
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
