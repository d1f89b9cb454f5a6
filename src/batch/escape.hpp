#pragma once

// The escapes of vintrel-batch's records and output lines: TAB, LF, CR and backslash are
// written as \t, \n, \r and \\; every other byte stands for itself.

#include <cstddef>
#include <cstdint>
#include <cstring>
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

// Whether text holds a byte that is escaped. Eight bytes at a time: a byte equal to c
// makes (word ^ c-in-every-byte) hold a zero byte, which the borrow test finds; the word
// is only tested, so the byte order does not matter.
inline bool needs_escape(std::string_view text) noexcept
{
  constexpr std::uint64_t ONES = 0x0101010101010101U;
  constexpr std::uint64_t HIGHS = 0x8080808080808080U;
  const auto has_zero_byte = [](std::uint64_t word) { return ((word - ONES) & ~word & HIGHS) != 0; };
  const char* from = text.data();
  const char* const end = from + text.size();
  for (; end - from >= 8; from += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, from, sizeof word);
    if (has_zero_byte(word ^ (ONES * '\t')) || has_zero_byte(word ^ (ONES * '\n')) ||
        has_zero_byte(word ^ (ONES * '\r')) || has_zero_byte(word ^ (ONES * '\\'))) {
      return true;
    }
  }
  for (; from != end; ++from) {
    if (escape_letter(*from) != '\0') {
      return true;
    }
  }
  return false;
}

// Writes text escaped into out, which holds at least ESCAPED_BYTES_MAX * text.size()
// bytes; returns the number of bytes written.
inline std::size_t escape_into(std::string_view text, char* out) noexcept
{
  if (!needs_escape(text)) {
    if (!text.empty()) {
      std::memcpy(out, text.data(), text.size());
    }
    return text.size();
  }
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
