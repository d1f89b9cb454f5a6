#pragma once
// The few Linux system calls that vintrel makes when it runs without a C library, on top
// of one architecture file that holds the process entry and the raw system call.

#if defined(__x86_64__)
#include "app/linux/arch_x86_64.hpp"
#elif defined(__aarch64__)
#include "app/linux/arch_aarch64.hpp"
#else
#error "no entry without the C library for this architecture: configure with VINTREL_ENTRY=hosted"
#endif

#include <cstddef>

namespace vintrel::linux_system {

// Error numbers, the same on every Linux architecture that has this entry.
inline constexpr long ERROR_INTERRUPTED = 4;  // EINTR
inline constexpr long ERROR_WOULD_BLOCK = 11; // EAGAIN

inline constexpr int SIGNAL_PIPE = 13;  // SIGPIPE
inline constexpr int STANDARD_OUTPUT = 1;
inline constexpr short POLL_OUT = 4;  // POLLOUT

// Entry of an auxiliary vector: a type and a value.
inline constexpr unsigned long AUX_END = 0;
inline constexpr unsigned long AUX_RANDOM = 25;  // AT_RANDOM: the address of 16 random bytes

// struct iovec and struct pollfd as the kernel reads them.
struct IoVector {
  const void* base;
  std::size_t length;
};
struct PollEntry {
  int descriptor;
  short events;
  short returned_events;
};

// The kernel's struct sigaction on x86-64 and aarch64 (both have sa_restorer), and the
// size of its signal mask.
struct SignalAction {
  unsigned long handler;
  unsigned long flags;
  unsigned long restorer;
  unsigned long mask;
};
inline constexpr long SIGNAL_MASK_BYTES = sizeof(unsigned long);
inline constexpr unsigned long SIGNAL_IGNORE = 1;  // SIG_IGN

inline long write_vector(const IoVector* vector, int count) noexcept
{
  return system_call(SYS_WRITEV, STANDARD_OUTPUT, reinterpret_cast<long>(vector), count);
}

// Waits without a time limit until standard output takes bytes.
inline long wait_output_writable() noexcept
{
  PollEntry entry{STANDARD_OUTPUT, POLL_OUT, 0};
  return system_call(SYS_PPOLL, reinterpret_cast<long>(&entry), 1, 0, 0);
}

inline long ignore_signal(int signal) noexcept
{
  const SignalAction action{SIGNAL_IGNORE, 0, 0, 0};
  return system_call(SYS_RT_SIGACTION, signal, reinterpret_cast<long>(&action), 0, SIGNAL_MASK_BYTES);
}

[[noreturn]] inline void exit_process(int status) noexcept
{
  for (;;) {
    system_call(SYS_EXIT, status);
  }
}

}  // namespace vintrel::linux_system
