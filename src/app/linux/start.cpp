// vintrel without the C library: the process entry (from the architecture file), the
// output through raw system calls, and the exit. Nothing else runs before or after the
// evaluation: no loader, no locale, no buffers, no destructors.
#include "app/evaluate.hpp"
#include "app/gathered_write.hpp"
#include "app/linux/stack_guard.hpp"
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

// Called by _start with the stack as the kernel left it (stack_guard.hpp shows it). It
// sets the stack guard before anything protected runs and hands over to run(); it never
// returns, so it must not be protected itself.
extern "C" [[noreturn]] __attribute__((no_stack_protector, used)) void vintrel_start(long* stack)
{
  namespace sys = vintrel::linux_system;
  sys::seed_stack_guard(sys::auxiliary_vector(stack));
  sys::exit_process(vintrel::run(static_cast<int>(stack[0]), reinterpret_cast<char**>(stack + 1)));
}
