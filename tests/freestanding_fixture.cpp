// A program without the C library that holds what only the C library's start would set
// up: a global with a dynamic initialiser and thread-local data. Without that start
// neither would ever be initialised; the build check for the executable must refuse it.
#include "app/linux/system.hpp"

namespace {

volatile int seed = 42;
int answer = seed;                 // initialised by a constructor in .init_array
thread_local int calls = seed + 1;  // thread-local data in .tdata

}  // namespace

extern "C" [[noreturn]] __attribute__((used)) void vintrel_start(long* /*stack*/)
{
  vintrel::linux_system::exit_process(answer + calls);
}
