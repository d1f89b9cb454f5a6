// The second floor: the least that any correct run of vintrel must do, without the C
// library and with the same entry code, options and link as vintrel. It blocks the two
// signals that could end a write in one call, writes a line of the usual length in one
// writev and ends with exit_group: no arguments read, no evaluation, no retries. A run of
// vintrel can only cost more than this by its own work.
//
// Built three ways (bench/CMakeLists.txt), so that bench/start_parts.sh can tell the parts
// of vintrel's distance to it apart:
//   LEAST_CORRECT_GUARD         also seeds the stack protector's guard from the kernel's
//                               random bytes, as vintrel does: the guard lives in writable
//                               memory, a second segment of the file
//   LEAST_CORRECT_PADDING_BYTES also carries that many bytes of read-only data that the
//                               run never reads, to make the file as large as vintrel
#include "app/linux/stack_guard.hpp"
#include "app/linux/system.hpp"

#if defined(LEAST_CORRECT_PADDING_BYTES)
extern const char PADDING[];  // with external linkage, so that it is kept
const char PADDING[LEAST_CORRECT_PADDING_BYTES] = {1};
#endif

extern "C" [[noreturn]] __attribute__((no_stack_protector, used)) void vintrel_start(long* stack)
{
  namespace sys = vintrel::linux_system;
#if defined(LEAST_CORRECT_GUARD)
  sys::seed_stack_guard(sys::auxiliary_vector(stack));
#else
  static_cast<void>(stack);
#endif
#if defined(LEAST_CORRECT_PADDING_BYTES)
  __asm__ volatile("" : : "r"(PADDING));
#endif
  sys::guard_output_signals();
  static constexpr char LINE[] = "result=12&copyright=Brellwin";
  const sys::IoVector vector[] = {{LINE, sizeof LINE - 1}};
  sys::write_vector(vector, 1);
  sys::exit_process(0);
}
