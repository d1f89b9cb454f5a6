#pragma once
// The few Linux system calls that vintrel makes when it runs without a C library, on top
// of one architecture file that holds the process entry, the system call numbers, the raw
// system call and the place of the stack protector's reference value.

#include <cstdint>

// The stack protector's reference value where the compiler reads it from a global
// (runtime.cpp); s390x reads it from its thread block instead (arch_s390x.hpp).
extern "C" {
extern std::uintptr_t __stack_chk_guard;  // NOLINT(bugprone-reserved-identifier)
}

#if defined(__x86_64__)
#include "app/linux/arch_x86_64.hpp"
#elif defined(__aarch64__)
#include "app/linux/arch_aarch64.hpp"
#elif defined(__s390x__)
#include "app/linux/arch_s390x.hpp"
#elif defined(__riscv) && __riscv_xlen == 64
#include "app/linux/arch_riscv64.hpp"
#elif defined(__i386__)
#include "app/linux/arch_i686.hpp"
#else
#error "no entry without the C library for this architecture: configure with VINTREL_ENTRY=hosted"
#endif

#include <cstddef>

namespace vintrel::linux_system {

// Error numbers, the same on every Linux architecture that has this entry.
inline constexpr long ERROR_INTERRUPTED = 4;  // EINTR
inline constexpr long ERROR_WOULD_BLOCK = 11; // EAGAIN

inline constexpr int SIGNAL_PIPE = 13;        // SIGPIPE: a write to a pipe without a reader
inline constexpr int SIGNAL_FILE_SIZE = 25;   // SIGXFSZ: a write past the file-size limit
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

// The kernel's signal set: 64 signals, bit n - 1 for signal n, read as one 64-bit word in
// the machine's byte order (two 32-bit words, low first, on i686).
using SignalSet = std::uint64_t;
inline constexpr long SIGNAL_SET_BYTES = sizeof(SignalSet);
inline constexpr long SIGNAL_BLOCK = 0;          // SIG_BLOCK
inline constexpr unsigned long SIGNAL_IGNORE = 1;  // SIG_IGN

constexpr SignalSet signal_bit(int signal) { return SignalSet{1} << static_cast<unsigned>(signal - 1); }

inline long write_vector(const IoVector* vector, int count) noexcept
{
  return system_call(SYS_WRITEV, STANDARD_OUTPUT, reinterpret_cast<long>(vector), count);
}

// Waits without a time limit until standard output takes bytes: no time-out, no signal
// mask (whose size argument is then unused, and set to 0).
inline long wait_output_writable() noexcept
{
  PollEntry entry{STANDARD_OUTPUT, POLL_OUT, 0};
  return system_call(SYS_PPOLL, reinterpret_cast<long>(&entry), 1, 0, 0, 0);
}

// Sets a signal's action to "ignore". The kernel's struct sigaction is the handler, then
// the flags, the restorer where the architecture has one, and the mask: with the handler
// first and every other field zero, one zeroed block larger than any of them fits all.
inline long ignore_signal(int signal) noexcept
{
  static constexpr unsigned long ACTION[6] = {SIGNAL_IGNORE, 0, 0, 0, 0, 0};
  return system_call(SYS_RT_SIGACTION, signal, reinterpret_cast<long>(ACTION), 0, SIGNAL_SET_BYTES);
}

// Makes a write to a vanished reader (SIGPIPE) or past the file-size limit (SIGXFSZ) fail
// with an error (EPIPE, EFBIG) instead of ending the process, so that the exit status
// still tells whether the line went out. One call blocks both; a blocked signal that is
// raised stays pending and is dropped with the process at its exit. Where a sandbox
// refuses that call, both are ignored instead. False when neither way is allowed: then a
// write could kill the run, and the caller must not write.
inline bool guard_output_signals() noexcept
{
  // Constant data rather than a local: no stack buffer, so no canary in this function.
  static constexpr SignalSet BOTH = signal_bit(SIGNAL_PIPE) | signal_bit(SIGNAL_FILE_SIZE);
  if (system_call(SYS_RT_SIGPROCMASK, SIGNAL_BLOCK, reinterpret_cast<long>(&BOTH), 0, SIGNAL_SET_BYTES) == 0) {
    return true;
  }
  return ignore_signal(SIGNAL_PIPE) == 0 && ignore_signal(SIGNAL_FILE_SIZE) == 0;
}

// Ends the process (all of its threads, as the C library's exit does). Should a sandbox
// make that call fail, a trap ends the run instead of a loop that spins forever.
[[noreturn]] inline void exit_process(int status) noexcept
{
  system_call(SYS_EXIT_GROUP, status);
  __builtin_trap();
}

}  // namespace vintrel::linux_system
