#pragma once
// The stack protector's reference value made from random bits: the byte that comes first
// in memory is cleared, so that a string overrun, which copies up to a zero byte and meets
// that byte first, can neither copy the value nor write it back. That byte is the lowest
// on a little-endian machine and the highest on a big-endian one (s390x).

#include <cstdint>

namespace vintrel::linux_system {

inline constexpr std::uintptr_t GUARD_FIRST_BYTE =
    __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? ~(~std::uintptr_t{0} >> 8U) : std::uintptr_t{0xFF};

constexpr std::uintptr_t guard_from_random(std::uintptr_t random) noexcept { return random & ~GUARD_FIRST_BYTE; }

}  // namespace vintrel::linux_system
