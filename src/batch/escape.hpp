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
// bytes; returns the number of bytes written. A word at a time: each word is stored
// whole, and when it holds a byte to escape, only the bytes before that one are kept (the
// rest is written again from the next word on; out has room for it, since the bytes
// still to come may all double). The last, partial word of a text of eight bytes or more
// is stored as the word that ends the text when none of its eight bytes is escaped: those
// bytes then stand in out as they stand in text, so the overlap rewrites equal bytes.
inline std::size_t escape_into(std::string_view text, char* out) noexcept
{
  const char* from = text.data();
  const char* const end = from + text.size();
  char* write = out;
  if (text.size() >= 8) {
    while (end - from >= 8) {
      const std::uint64_t word = words::load(from);
      const std::uint64_t marks = escaped_bytes(word);
      words::store(write, word);
      if (marks == 0) {
        from += 8;
        write += 8;
        continue;
      }
      const std::size_t plain = words::first_marked(marks);
      from += plain;
      write += plain;
      *write++ = '\\';
      *write++ = escape_letter(*from++);
    }
    if (from != end) {
      const std::uint64_t last = words::load(end - 8);
      if (escaped_bytes(last) == 0) {
        words::store(write + (end - from) - 8, last);
        return static_cast<std::size_t>(write - out) + static_cast<std::size_t>(end - from);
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
