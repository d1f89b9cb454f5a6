#pragma once
// The system call numbers of the kernel's generic table (include/uapi/asm-generic/unistd.h),
// which the newer architectures share: aarch64 and riscv64 here. Included only through
// their arch_<arch>.hpp.

namespace vintrel::linux_system {

inline constexpr long SYS_WRITEV = 66;
inline constexpr long SYS_PPOLL = 73;
inline constexpr long SYS_EXIT_GROUP = 94;
inline constexpr long SYS_RT_SIGACTION = 134;
inline constexpr long SYS_RT_SIGPROCMASK = 135;

}  // namespace vintrel::linux_system
