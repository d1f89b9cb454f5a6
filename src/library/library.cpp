// The C entry point of libvintrel: the executable's evaluation, with the line handed to
// the caller's buffer instead of standard output and the status to the caller's integer.
//
// The evaluation runs in the floating-point state that the executable starts in (round to
// nearest, no flush-to-zero, every exception masked), whatever state the calling thread
// is in, and the caller's state is given back bit for bit before the call returns: a host
// built with -ffast-math (flush-to-zero), one that rounds downward, or one that traps on
// floating-point exceptions gets the executable's answer and keeps its own state. The
// guard for the target comes from floating_point/<family>/, picked by library.cmake; it
// surrounds only the functions that do floating-point arithmetic.
#include "vintrel/vintrel.h"

#include <cstddef>
#include <string_view>

#include "app/evaluate.hpp"
#include "app/evaluate_views.hpp"
#include "app/result_line.hpp"
#include "floating_point_guard.hpp"
#include "functions/function_name.hpp"

namespace {

// The caller's vector has no program name in front: its argument i is the evaluation's
// argument i + 1. Arguments past the last one the evaluation reads change nothing.
constexpr int ARGUMENTS_READ = vintrel::LAST_ARGUMENT_READ;

// A vector that no process could receive: it gets the error line.
bool malformed(int argc, const char* const* argv) noexcept
{
  if (argc < 0 || (argc > 0 && argv == nullptr)) {
    return true;
  }
  for (int i = 0; i < argc; ++i) {
    if (argv[i] == nullptr) {
      return true;
    }
  }
  return false;
}

// The evaluation of a well-formed vector of at least two arguments, whose first names
// function. Never inlined, so that its floating-point work stays inside the call between
// the guard's two changes of state, also when the library is built with link-time
// optimisation, which could otherwise move it past them: a compiler does not order
// arithmetic after a write of the control register, only calls and memory.
[[gnu::noinline]] vintrel::Evaluation evaluate_arguments(vintrel::Function function, int argc,
                                                         const char* const* argv) noexcept
{
  const int used = argc < ARGUMENTS_READ ? argc : ARGUMENTS_READ;
  return vintrel::evaluate_views(function, used + 1,
                                 [argv](int position) { return std::string_view{argv[position - 1]}; });
}

}  // namespace

extern "C" {

VINTREL_API std::size_t vintrel_evaluate(int argc, const char* const* argv, char* buffer, std::size_t capacity,
                                         int* status)
{
  vintrel::Evaluation evaluation{};  // the error line with its status, for a vector that names no function
  if (argc >= 2 && !malformed(argc, argv)) {
    const vintrel::Function function = vintrel::find_function(argv[0]);
    // Only a function that does floating-point arithmetic is evaluated in the known
    // state. The others never touch the state, so the caller's stays as it is without
    // the guard's reads of it.
    if (vintrel::uses_floating_point(function)) {
      const vintrel::library::SavedFloatingPoint caller = vintrel::library::enter_known_floating_point();
      evaluation = evaluate_arguments(function, argc, argv);
      vintrel::library::restore_floating_point(caller);
    }
    else {
      evaluation = evaluate_arguments(function, argc, argv);
    }
  }
  const std::size_t length = vintrel::write_line(evaluation, buffer, capacity);
  if (status != nullptr) {
    *status = evaluation.status;
  }
  return length;
}

VINTREL_API unsigned vintrel_version_number(void) { return VINTREL_VERSION_NUMBER; }

VINTREL_API const char* vintrel_version_string(void) { return VINTREL_VERSION_STRING; }

}  // extern "C"
