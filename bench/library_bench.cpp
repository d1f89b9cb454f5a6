// libvintrel in process against the executable started as a process, in one run:
//
//   library/<case>   one vintrel_evaluate() into the caller's buffer (the shared library,
//                    called through its exported symbol as a host would)
//   process/<case>   one posix_spawn of the static executable with the same arguments,
//                    standard output on /dev/null, to the return of waitpid
//
// bench/library.sh runs it and prints the medians and their ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "vintrel/vintrel.h"

namespace {

const std::string DIGITS_300 = [] {
  std::string digits;
  for (int i = 0; i < 30; ++i) {
    digits += "1234567890";
  }
  return digits;
}();

std::vector<const char*> arguments(int which)
{
  switch (which) {
    case 0: return {"gt", "10", "9.5", "bigger", "yes", "no"};
    case 1: return {"+", "7", "5"};
    default: return {"lt", DIGITS_300.c_str(), "1e300"};
  }
}

const char* const NAMES[] = {"gt 10 9.5 bigger yes no", "+ 7 5", "lt <300 digits> 1e300"};

void library(benchmark::State& state)
{
  const std::vector<const char*> argv = arguments(static_cast<int>(state.range(0)));
  const int argc = static_cast<int>(argv.size());
  char line[512];
  int status = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vintrel_evaluate(argc, argv.data(), line, sizeof line, &status));
    benchmark::ClobberMemory();
  }
  state.SetLabel(NAMES[state.range(0)]);
}

void process(benchmark::State& state)
{
  std::vector<const char*> argv = arguments(static_cast<int>(state.range(0)));
  argv.insert(argv.begin(), VINTREL_EXECUTABLE);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  char* environment[] = {nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawn(&pid, VINTREL_EXECUTABLE, &actions, nullptr, const_cast<char* const*>(argv.data()),
                    environment) != 0) {
      state.SkipWithError("posix_spawn failed");
      break;
    }
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
  }
  posix_spawn_file_actions_destroy(&actions);
  state.SetLabel(NAMES[state.range(0)]);
}

BENCHMARK(library)->DenseRange(0, 2);
// Wall time: the work happens in the child, not in this process's CPU time.
BENCHMARK(process)->DenseRange(0, 2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
