#pragma once

// Eight bytes at a time: marks the bytes of a word that equal any of a few values, so
// that a run of plain bytes is passed over with a few operations per word.

#include <bit>
#include <cstdint>
#include <cstring>

namespace vintrel::batch::words {

inline constexpr std::uint64_t ONES = 0x0101010101010101U;
inline constexpr std::uint64_t LOW_SEVENS = 0x7F7F7F7F7F7F7F7FU;

static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big,
              "a word's bytes are found in memory order from either end");

inline std::uint64_t load(const char* from) noexcept
{
  std::uint64_t word = 0;
  std::memcpy(&word, from, sizeof word);
  return word;
}

inline void store(char* to, std::uint64_t word) noexcept { std::memcpy(to, &word, sizeof word); }

// The high bit of every byte of word that is zero, and no other bit. Exact, unlike the
// shorter borrow test: a byte's low seven bits plus 0x7F carry into its high bit unless
// they are all zero, the carry never leaves the byte, and OR-ing word keeps bytes whose
// own high bit is set from being marked.
constexpr std::uint64_t zero_bytes(std::uint64_t word) noexcept
{
  return ~(((word & LOW_SEVENS) + LOW_SEVENS) | word | LOW_SEVENS);
}

// The high bit of every byte of word that equals one of values.
template <typename... Values>
constexpr std::uint64_t marks(std::uint64_t word, Values... values) noexcept
{
  return (zero_bytes(word ^ (ONES * static_cast<unsigned char>(values))) | ...);
}

// The position in memory of the first marked byte; marks is not 0.
inline std::size_t first_marked(std::uint64_t marks) noexcept
{
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
  }
  else {
    return static_cast<std::size_t>(std::countl_zero(marks)) / 8;
  }
}

// marks without its first marked byte in memory.
inline std::uint64_t without_first(std::uint64_t marks) noexcept
{
  if constexpr (std::endian::native == std::endian::little) {
    return marks & (marks - 1);
  }
  else {
    return marks & ~(std::uint64_t{1} << (63 - std::countl_zero(marks)));
  }
}

// marks without those of the first skipped bytes in memory (0 <= skipped < 8).
inline std::uint64_t after(std::uint64_t marks, unsigned skipped) noexcept
{
  if constexpr (std::endian::native == std::endian::little) {
    return marks & (~std::uint64_t{0} << (8 * skipped));
  }
  else {
    return marks & (~std::uint64_t{0} >> (8 * skipped));
  }
}

}  // namespace vintrel::batch::words
