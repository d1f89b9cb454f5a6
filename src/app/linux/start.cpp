// vintrel without the C library: the process entry (from the architecture file), the
// output through raw system calls, and the exit. Nothing else runs before or after the
// evaluation: no loader, no locale, no buffers, no destructors.
#include <cstdint>
#include <cstring>

#include "app/evaluate.hpp"
#include "app/gathered_write.hpp"
#include "app/linux/guard_value.hpp"
#include "app/linux/system.hpp"
#include "app/output.hpp"
#include "app/result_line.hpp"
#include "app/write_pieces.hpp"

namespace vintrel {
namespace {

namespace sys = linux_system;

struct RawOutput {
  static constexpr long INTERRUPTED = sys::ERROR_INTERRUPTED;
  static constexpr long WOULD_BLOCK = sys::ERROR_WOULD_BLOCK;

  static long write_vector(const std::string_view* pieces, std::size_t count) noexcept
  {
    sys::IoVector vector[LINE_PIECES_MAX];
    const std::size_t used = count < LINE_PIECES_MAX ? count : LINE_PIECES_MAX;
    for (std::size_t i = 0; i < used; ++i) {
      vector[i] = {pieces[i].data(), pieces[i].size()};
    }
    return sys::write_vector(vector, static_cast<int>(used));
  }

  static long wait_writable() noexcept { return sys::wait_output_writable(); }
};

// Sets the stack protector's reference value from the 16 random bytes that the kernel
// hands every process (AT_RANDOM, there since Linux 2.6.29). The byte that comes first in
// memory is cleared (guard_value.hpp), so that a string overrun that copies up to a zero
// byte cannot reproduce it. Should the
// kernel or an emulator not give them, the value is taken from the address of the stack,
// which the kernel places at random: weaker, but never a constant known in advance. Not
// protected itself: the guard changes under it.
__attribute__((no_stack_protector)) void seed_stack_guard(const unsigned long* auxiliary) noexcept
{
  // An odd constant (2^64 over the golden ratio): the product spreads the address's
  // random middle bits over the whole word, the cleared byte's included.
  constexpr auto SPREAD = static_cast<std::uintptr_t>(0x9E3779B97F4A7C15U);
  std::uintptr_t random = reinterpret_cast<std::uintptr_t>(auxiliary) * SPREAD;
  for (; auxiliary[0] != sys::AUX_END; auxiliary += 2) {
    if (auxiliary[0] == sys::AUX_RANDOM) {
      std::memcpy(&random, reinterpret_cast<const void*>(auxiliary[1]), sizeof random);
      break;
    }
  }
  sys::stack_guard() = sys::guard_from_random(random);
}

// The whole run after the guard is set, up to its exit status. Protected like every
// function with a buffer, and never inlined into vintrel_start, which is not (an inlined
// copy would lose its canary, and so would all that is inlined into it). It returns, so
// that its canary is checked: a function that never returns never checks it.
__attribute__((noinline)) int run(int argc, char** argv) noexcept
{
  const bool guarded = prepare_output();
  const Evaluation evaluation = evaluate(argc, argv);
  return exit_status(evaluation, guarded && print_line(evaluation));
}

}  // namespace

bool prepare_output() noexcept { return sys::guard_output_signals(); }

bool write_pieces(std::string_view* pieces, std::size_t count) noexcept
{
  RawOutput system;
  return write_gathered(system, pieces, count);
}

}  // namespace vintrel

// Called by _start with the stack as the kernel left it:
//
//   stack -> argc
//            argv[0] ... argv[argc - 1]   the arguments
//            NULL
//            envp[0] ... envp[n - 1]      the environment (not read)
//            NULL
//            auxv: type, value pairs      ending with type 0 (AT_NULL)
//
// It sets the stack guard before anything protected runs and hands over to run(); it
// never returns, so it must not be protected itself.
extern "C" [[noreturn]] __attribute__((no_stack_protector, used)) void vintrel_start(long* stack)
{
  const int argc = static_cast<int>(stack[0]);
  char** const argv = reinterpret_cast<char**>(stack + 1);
  char** environment = argv + argc + 1;
  while (*environment != nullptr) {
    ++environment;
  }
  vintrel::seed_stack_guard(reinterpret_cast<const unsigned long*>(environment + 1));
  vintrel::linux_system::exit_process(vintrel::run(argc, argv));
}
