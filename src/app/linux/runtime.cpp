// What the compiler may call in a program without a C library: the memory functions
// (for copies, comparisons and clearing that it emits on its own, and the calls in the
// code), and the stack protector's guard and failure.
//
// This file is compiled with -ffreestanding (and -fno-tree-loop-distribute-patterns on
// g++): otherwise the optimiser recognises each byte loop below as the very function it
// implements and replaces it with a call to it, which then calls itself forever.
#include <bit>
#include <cstddef>
#include <cstdint>

extern "C" {

// NOLINTBEGIN(bugprone-reserved-identifier): these names are fixed by the compilers.

// Set at start-up from the kernel's random bytes (start.cpp); any value is safe until then.
std::uintptr_t __stack_chk_guard = 0x5EED0000U;

// A protected function's stack was overwritten: end at once, by a trap (SIGILL or
// SIGTRAP), writing nothing and running nothing that the damaged stack could steer.
[[noreturn]] void __stack_chk_fail() { __builtin_trap(); }

void* memcpy(void* __restrict destination, const void* __restrict source, std::size_t size)
{
  auto* to = static_cast<unsigned char*>(destination);
  const auto* from = static_cast<const unsigned char*>(source);
  for (std::size_t i = 0; i < size; ++i) {
    to[i] = from[i];
  }
  return destination;
}

void* memmove(void* destination, const void* source, std::size_t size)
{
  auto* to = static_cast<unsigned char*>(destination);
  const auto* from = static_cast<const unsigned char*>(source);
  if (reinterpret_cast<std::uintptr_t>(to) - reinterpret_cast<std::uintptr_t>(from) >= size) {
    // The destination does not start inside the source: copying forward is safe.
    for (std::size_t i = 0; i < size; ++i) {
      to[i] = from[i];
    }
  }
  else {
    for (std::size_t i = size; i > 0; --i) {
      to[i - 1] = from[i - 1];
    }
  }
  return destination;
}

void* memset(void* destination, int value, std::size_t size)
{
  auto* to = static_cast<unsigned char*>(destination);
  for (std::size_t i = 0; i < size; ++i) {
    to[i] = static_cast<unsigned char>(value);
  }
  return destination;
}

int memcmp(const void* first, const void* second, std::size_t size)
{
  const auto* a = static_cast<const unsigned char*>(first);
  const auto* b = static_cast<const unsigned char*>(second);
  for (std::size_t i = 0; i < size; ++i) {
    if (a[i] != b[i]) {
      return a[i] < b[i] ? -1 : 1;
    }
  }
  return 0;
}

// clang emits bcmp for a memcmp whose result is only compared with zero.
int bcmp(const void* first, const void* second, std::size_t size) { return memcmp(first, second, size); }

// The length of every argument is taken with strlen, and operands may be long: it reads
// a word (8 bytes) at a time. The first bytes up to a word boundary are read one by one;
// after that every read is an aligned word, which never crosses into the next page, so
// it cannot fault even where it reads past the terminating zero.
std::size_t strlen(const char* text)
{
  using Word __attribute__((may_alias)) = std::uint64_t;
  constexpr Word ONES = 0x0101010101010101U;
  constexpr Word HIGHS = 0x8080808080808080U;
  const char* p = text;
  for (; reinterpret_cast<std::uintptr_t>(p) % sizeof(Word) != 0; ++p) {
    if (*p == '\0') {
      return static_cast<std::size_t>(p - text);
    }
  }
  // (w - ONES) & ~w & HIGHS is nonzero exactly when some byte of w is zero.
  const auto* word = reinterpret_cast<const Word*>(p);
  while (((*word - ONES) & ~*word & HIGHS) == 0) {
    ++word;
  }
  p = reinterpret_cast<const char*>(word);
  while (*p != '\0') {
    ++p;
  }
  return static_cast<std::size_t>(p - text);
}

// The sign of sign on the magnitude of magnitude; an unoptimised build calls it for
// std::copysign instead of using the instruction.
double copysign(double magnitude, double sign)
{
  constexpr std::uint64_t SIGN_BIT = std::uint64_t{1} << 63U;
  return std::bit_cast<double>((std::bit_cast<std::uint64_t>(magnitude) & ~SIGN_BIT) |
                               (std::bit_cast<std::uint64_t>(sign) & SIGN_BIT));
}

// The leading zero bits of a nonzero 64-bit value: the compiler calls it for
// std::countl_zero where the processor has no such instruction (riscv64 without Zbb).
// libgcc has it too, but some builds of libgcc (Debian 13's riscv64) bring unwind tables
// with it, which this program has no use for. Halving: each step keeps the upper half of
// the remaining width when it holds a one bit, else counts that half's width and shifts
// the lower half up. Written out step by step rather than as a loop, which an optimiser
// could recognise as counting leading zeros and turn back into a call to this function.
int __clzdi2(unsigned long long value)
{
  int zeros = 0;
  if ((value >> 32U) == 0) {
    zeros += 32;
    value <<= 32U;
  }
  if ((value >> 48U) == 0) {
    zeros += 16;
    value <<= 16U;
  }
  if ((value >> 56U) == 0) {
    zeros += 8;
    value <<= 8U;
  }
  if ((value >> 60U) == 0) {
    zeros += 4;
    value <<= 4U;
  }
  if ((value >> 62U) == 0) {
    zeros += 2;
    value <<= 2U;
  }
  if ((value >> 63U) == 0) {
    zeros += 1;
  }
  return zeros;
}

// NOLINTEND(bugprone-reserved-identifier)
}

namespace std {

// std::string_view's range checks name this for an out-of-range position; the program
// never passes one (an optimised build proves it and drops the call), and without
// exceptions the only safe end is at once.
[[noreturn]] void __throw_out_of_range_fmt(const char* /*format*/, ...)  // NOLINT(cert-dcl58-cpp)
{
  __builtin_trap();
}

}  // namespace std
