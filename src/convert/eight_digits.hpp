#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// Eight digits at a time: eight characters as one 64-bit word, the first character in the
// lowest byte. The byte order of the machine matters only in load_eight; the portable load
// builds the word from single bytes, works on every machine and is checked against the
// native one on every machine.

namespace vintrel::eight_digits {

inline constexpr std::uint64_t EIGHT_ZEROS = 0x3030303030303030U;  // "00000000"
inline constexpr std::uint64_t TOP_BITS = 0x8080808080808080U;
inline constexpr std::uint64_t ABOVE_NINE = 0x4646464646464646U;  // pushes ':' and up past 0x7F

inline std::uint64_t load_portable(const char* p) noexcept
{
  std::uint64_t chunk = 0;
  for (int i = 7; i >= 0; --i) {
    chunk = (chunk << 8) | static_cast<unsigned char>(p[i]);
  }
  return chunk;
}

// On a little-endian machine the bytes in memory already stand in this order.
inline std::uint64_t load(const char* p) noexcept
{
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t chunk = 0;
    std::memcpy(&chunk, p, sizeof chunk);
    return chunk;
  }
  else {
    return load_portable(p);
  }
}

// True when all eight bytes lie in '0' to '9': no byte drops below '0' when 0x30 is taken
// away, and none climbs past 0x7F when 0x46 is added.
constexpr bool all_digits(std::uint64_t chunk) noexcept
{
  return (((chunk + ABOVE_NINE) | (chunk - EIGHT_ZEROS)) & TOP_BITS) == 0;
}

// The value of eight digits: pairs, then fours, then all eight, each step a multiply-add
// of neighbouring fields. Example: "12345678" gives 12345678.
constexpr std::uint32_t value(std::uint64_t chunk) noexcept
{
  constexpr std::uint64_t LOW_OF_FOUR = 0x000000FF000000FFU;
  constexpr std::uint64_t HUNDRED_AND_MILLION = 100U + (1000000ULL << 32);
  constexpr std::uint64_t ONE_AND_TEN_THOUSAND = 1U + (10000ULL << 32);
  chunk -= EIGHT_ZEROS;
  chunk = (chunk * 10) + (chunk >> 8);
  chunk = (((chunk & LOW_OF_FOUR) * HUNDRED_AND_MILLION) + (((chunk >> 16) & LOW_OF_FOUR) * ONE_AND_TEN_THOUSAND)) >> 32;
  return static_cast<std::uint32_t>(chunk);
}

}  // namespace vintrel::eight_digits
