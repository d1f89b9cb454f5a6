#pragma once

#include <cstdint>

// The full 128-bit product of two 64-bit words: the one machine-dependent step of the
// 128-bit product rung. Compilers that offer unsigned __int128 multiply natively; the
// portable version, on 32-bit halves, serves the others and is always compiled, so that
// every machine can check it against the native one.

namespace vintrel {

struct Product128 {
  std::uint64_t high;
  std::uint64_t low;
};

// Schoolbook multiplication of 32-bit halves; no partial sum can overflow 64 bits:
// middle < 2^32 + 2^32 + (2^32 - 1)^2 < 2^64.
constexpr Product128 multiply_wide_portable(std::uint64_t a, std::uint64_t b) noexcept
{
  constexpr std::uint64_t HALF = 0xFFFFFFFFU;
  const std::uint64_t low_low = (a & HALF) * (b & HALF);
  const std::uint64_t high_low = (a >> 32) * (b & HALF);
  const std::uint64_t low_high = (a & HALF) * (b >> 32);
  const std::uint64_t high_high = (a >> 32) * (b >> 32);
  const std::uint64_t middle = (low_low >> 32) + (high_low & HALF) + low_high;
  return {high_high + (high_low >> 32) + (middle >> 32), (middle << 32) | (low_low & HALF)};
}

#if defined(__SIZEOF_INT128__)
inline constexpr bool HAS_NATIVE_MULTIPLY_WIDE = true;

constexpr Product128 multiply_wide_native(std::uint64_t a, std::uint64_t b) noexcept
{
  __extension__ typedef unsigned __int128 Product;
  const Product product = static_cast<Product>(a) * b;
  return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
}

constexpr Product128 multiply_wide(std::uint64_t a, std::uint64_t b) noexcept { return multiply_wide_native(a, b); }
#else
inline constexpr bool HAS_NATIVE_MULTIPLY_WIDE = false;

constexpr Product128 multiply_wide(std::uint64_t a, std::uint64_t b) noexcept { return multiply_wide_portable(a, b); }
#endif

}  // namespace vintrel
