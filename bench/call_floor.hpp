#pragma once
// The floor of an evaluation in process: for each benchmark case of library_bench.cpp, the
// least that any correct evaluation of that one case must do, written by hand for it and
// for nothing else, with vintrel_evaluate's signature. Each finds the lengths of the texts
// it reads, reads its operands with std::from_chars, compares or adds, and copies the
// line into the caller's buffer. It knows the function already and guards nothing.
#include <cstddef>

namespace floor_call {

using Evaluate = std::size_t (*)(int, const char* const*, char*, std::size_t, int*);

// gt <number> <number> <result name> <true text> <false text>
std::size_t greater(int argc, const char* const* argv, char* buffer, std::size_t capacity, int* status);

// + <integer> <integer>: result=<sum>
std::size_t add(int argc, const char* const* argv, char* buffer, std::size_t capacity, int* status);

// lt <number> <number>: result=true or result=false
std::size_t less(int argc, const char* const* argv, char* buffer, std::size_t capacity, int* status);

}  // namespace floor_call
