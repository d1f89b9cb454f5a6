// libvintrel in process against the executable started as a process, in one run:
//
//   library/<case>     one vintrel_evaluate() into the caller's buffer (the shared library,
//                      called through a function pointer as a host that loads it would)
//   unguarded/<case>   the same call into the same library built with the guard that
//                      leaves the floating-point state alone: the figure without the guard
//   downward/<case>    library/<case> from a caller that rounds downward, so that the guard
//                      sets the state and puts the caller's back on every call
//   process/<case>     one posix_spawn of the static executable with the same arguments,
//                      standard output on /dev/null, to the return of waitpid
//   least/<case>       the same arguments to the hand-written least evaluation of that
//                      one case (call_floor.cpp), called through a pointer likewise
//   before/<case>      only when VINTREL_BEFORE names another build of libvintrel.so: its
//                      vintrel_evaluate, so that two versions are measured in one run
//
// bench/library.sh runs it and prints the medians and their ratios.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "call_floor.hpp"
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

using Evaluate = std::size_t (*)(int, const char* const*, char*, std::size_t, int*);

// Called through pointers, both: the compiler cannot tell the one from the other.
Evaluate volatile guarded = &vintrel_evaluate;

Evaluate load_evaluate(const char* library)
{
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  void* symbol = handle == nullptr ? nullptr : dlsym(handle, "vintrel_evaluate");
  if (symbol == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", library, dlerror());
    std::exit(1);
  }
  return reinterpret_cast<Evaluate>(symbol);
}

Evaluate volatile unguarded_evaluate = load_evaluate(VINTREL_UNGUARDED);
Evaluate volatile before_evaluate = nullptr;

// The floor of each case, in the order of arguments().
Evaluate volatile floors[] = {&floor_call::greater, &floor_call::add, &floor_call::less};

void run_calls(benchmark::State& state, Evaluate evaluate)
{
  const std::vector<const char*> argv = arguments(static_cast<int>(state.range(0)));
  const int argc = static_cast<int>(argv.size());
  char line[512];
  int status = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(evaluate(argc, argv.data(), line, sizeof line, &status));
    benchmark::ClobberMemory();
  }
  state.SetLabel(NAMES[state.range(0)]);
}

void library(benchmark::State& state) { run_calls(state, guarded); }

void unguarded(benchmark::State& state) { run_calls(state, unguarded_evaluate); }

void least(benchmark::State& state) { run_calls(state, floors[state.range(0)]); }

void before(benchmark::State& state) { run_calls(state, before_evaluate); }

void downward(benchmark::State& state)
{
  std::fesetround(FE_DOWNWARD);
  run_calls(state, guarded);
  std::fesetround(FE_TONEAREST);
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

// The fastest repetition beside the median: on a machine that other work shares, the
// minimum is the figure that the other work disturbs least.
double fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

BENCHMARK(library)->DenseRange(0, 2)->ComputeStatistics("min", fastest);
BENCHMARK(unguarded)->DenseRange(0, 2)->ComputeStatistics("min", fastest);
BENCHMARK(downward)->DenseRange(0, 2)->ComputeStatistics("min", fastest);
BENCHMARK(least)->DenseRange(0, 2)->ComputeStatistics("min", fastest);
// Wall time: the work happens in the child, not in this process's CPU time.
BENCHMARK(process)->DenseRange(0, 2)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
  // A library that loads under another name but carries the same soname is still a
  // separate copy: dlopen tells them apart by the file.
  if (const char* library = std::getenv("VINTREL_BEFORE"); library != nullptr && *library != '\0') {
    before_evaluate = load_evaluate(library);
    benchmark::RegisterBenchmark("before", before)->DenseRange(0, 2)->ComputeStatistics("min", fastest);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
