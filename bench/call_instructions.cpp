// Instructions per in-process call, for callgrind: calls one evaluation COUNT times on one
// case, so that the difference between two counts divided by the calls is the cost of one
// call, whatever the program's start costs. bench/call_instructions.sh runs it.
//
//   call_instructions <library|least|PATH-TO-libvintrel.so> <case 0-2> <count>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "call_floor.hpp"
#include "vintrel/vintrel.h"

namespace {

using Evaluate = std::size_t (*)(int, const char* const*, char*, std::size_t, int*);

Evaluate pick(const char* which, int which_case)
{
  if (std::strcmp(which, "library") == 0) {
    return &vintrel_evaluate;
  }
  if (std::strcmp(which, "least") == 0) {
    const Evaluate floors[] = {&floor_call::greater, &floor_call::add, &floor_call::less};
    return floors[which_case];
  }
  void* handle = dlopen(which, RTLD_NOW | RTLD_LOCAL);
  void* symbol = handle == nullptr ? nullptr : dlsym(handle, "vintrel_evaluate");
  if (symbol == nullptr) {
    std::fprintf(stderr, "cannot load %s: %s\n", which, dlerror());
    std::exit(2);
  }
  return reinterpret_cast<Evaluate>(symbol);
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 4) {
    std::fprintf(stderr, "usage: call_instructions <library|least|PATH> <case 0-2> <count>\n");
    return 2;
  }
  const int which_case = std::atoi(argv[2]);
  const long count = std::atol(argv[3]);
  std::string digits;
  for (int i = 0; i < 30; ++i) {
    digits += "1234567890";
  }
  const char* const cases[][6] = {
      {"gt", "10", "9.5", "bigger", "yes", "no"}, {"+", "7", "5"}, {"lt", digits.c_str(), "1e300"}};
  const int sizes[] = {6, 3, 3};
  Evaluate volatile evaluate = pick(argv[1], which_case);
  char line[512];
  int status = 0;
  std::size_t total = 0;
  for (long i = 0; i < count; ++i) {
    total += evaluate(sizes[which_case], cases[which_case], line, sizeof line, &status);
  }
  std::printf("%zu\n", total);
  return 0;
}
