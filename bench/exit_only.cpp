// The floor: a program whose entry makes the exit system call and nothing else, with the
// same entry code, compile options and link options as vintrel without the C library.
// Whatever the kernel needs to start and end a process is the least a run can cost.
#include "app/linux/system.hpp"

extern "C" [[noreturn]] __attribute__((used)) void vintrel_start(long* /*stack*/)
{
  vintrel::linux_system::exit_process(0);
}
