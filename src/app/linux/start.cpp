// vintrel without the C library: the process entry (from the architecture file), the
// output through raw system calls, and the exit. Nothing else runs before or after the
// evaluation: no loader, no locale, no buffers, no destructors.
#include <cstdint>
#include <cstring>

#include "app/evaluate.hpp"
#include "app/gathered_write.hpp"
#include "app/linux/system.hpp"
#include "app/output.hpp"
#include "app/result_line.hpp"
#include "app/write_pieces.hpp"

// The stack protector's reference value (with -mstack-protector-guard=global on x86-64,
// where the default would read it from thread-local storage that does not exist here).
extern "C" {
extern std::uintptr_t __stack_chk_guard;  // NOLINT(bugprone-reserved-identifier)
}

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
// hands every process. The lowest byte is cleared, so that a string overrun that copies
// up to a zero byte cannot reproduce it. Not protected itself: the guard changes under it.
__attribute__((no_stack_protector)) void seed_stack_guard(const unsigned long* auxiliary) noexcept
{
  for (; auxiliary[0] != sys::AUX_END; auxiliary += 2) {
    if (auxiliary[0] == sys::AUX_RANDOM) {
      std::uintptr_t random = 0;
      std::memcpy(&random, reinterpret_cast<const void*>(auxiliary[1]), sizeof random);
      __stack_chk_guard = random & ~std::uintptr_t{0xFF};
      return;
    }
  }
}

}  // namespace

void prepare_output() noexcept { sys::ignore_signal(sys::SIGNAL_PIPE); }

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
// It sets the stack guard before anything protected runs, and never returns; so it must
// not be protected itself.
extern "C" [[noreturn]] __attribute__((no_stack_protector, used)) void vintrel_start(long* stack)
{
  const int argc = static_cast<int>(stack[0]);
  char** const argv = reinterpret_cast<char**>(stack + 1);
  char** environment = argv + argc + 1;
  while (*environment != nullptr) {
    ++environment;
  }
  vintrel::seed_stack_guard(reinterpret_cast<const unsigned long*>(environment + 1));

  vintrel::prepare_output();
  const vintrel::Evaluation evaluation = vintrel::evaluate(argc, argv);
  vintrel::linux_system::exit_process(vintrel::exit_status(evaluation, vintrel::print_line(evaluation)));
}
