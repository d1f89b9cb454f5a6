// The second floor: the least that any correct run of vintrel must do, without the C
// library and with the same entry code, options and link as vintrel. It blocks the two
// signals that could end a write in one call, writes a line of the usual length in one
// writev and ends with exit_group: no arguments read, no evaluation, no retries. A run of
// vintrel can only cost more than this by its own work.
#include "app/linux/system.hpp"

extern "C" [[noreturn]] __attribute__((no_stack_protector, used)) void vintrel_start(long* /*stack*/)
{
  namespace sys = vintrel::linux_system;
  sys::guard_output_signals();
  static constexpr char LINE[] = "result=12&copyright=Brellwin";
  const sys::IoVector vector[] = {{LINE, sizeof LINE - 1}};
  sys::write_vector(vector, 1);
  sys::exit_process(0);
}
