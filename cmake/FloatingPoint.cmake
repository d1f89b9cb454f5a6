# Every double operation must round to double, as the real-number reader's fast path and
# every comparison of two read numbers assume: a division carried out in a wider format
# and rounded again can land one bit off, and a value kept in a wider register compares
# unequal to the same value stored as a double ('lt 0.3 0.3' would hold). Compilers say
# how they evaluate through FLT_EVAL_METHOD; 0 means each operation in its own type.
#
# 32-bit x86 evaluates on the x87 unit in 80 bits unless told otherwise; there the project
# computes with SSE2 instead (every x86 processor since 2003 has it). A target that still
# evaluates in excess precision is refused.
include(CheckCXXSourceCompiles)
include(CMakePushCheckState)

add_library(vintrel_floating_point INTERFACE)
add_library(vintrel::floating_point ALIAS vintrel_floating_point)

set(VINTREL_DOUBLE_ROUNDS_TO_DOUBLE_SOURCE
    [[
#include <cfloat>
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "double operations are evaluated in excess precision"
#endif
int main() { return 0; }
]])

# MSVC is left out: it rounds each operation to its type on every target but 32-bit x86
# with /arch:IA32, which this project never asks for.
#
# The checks compile with the build type's flags too (-mfpmath=387 in
# CMAKE_CXX_FLAGS_RELEASE makes even x86-64 evaluate on the x87 unit), and run again when
# the flags change.
if(NOT MSVC)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" _vintrel_config)
  set(_vintrel_config_flags "${CMAKE_CXX_FLAGS_${_vintrel_config}}")
  set(_vintrel_key "${CMAKE_CXX_COMPILER};${CMAKE_CXX_FLAGS};${_vintrel_config_flags}")
  if(NOT "${_vintrel_key}" STREQUAL "${VINTREL_DOUBLE_ROUNDS_KEY}")
    unset(VINTREL_DOUBLE_ROUNDS_TO_DOUBLE CACHE)
    unset(VINTREL_DOUBLE_ROUNDS_TO_DOUBLE_WITH_SSE2 CACHE)
  endif()
  set(VINTREL_DOUBLE_ROUNDS_KEY "${_vintrel_key}" CACHE INTERNAL "The flags double rounding was checked with")
  cmake_push_check_state(RESET)
  set(CMAKE_REQUIRED_FLAGS "${_vintrel_config_flags}")
  check_cxx_source_compiles("${VINTREL_DOUBLE_ROUNDS_TO_DOUBLE_SOURCE}" VINTREL_DOUBLE_ROUNDS_TO_DOUBLE)
  cmake_pop_check_state()
  if(NOT VINTREL_DOUBLE_ROUNDS_TO_DOUBLE)
    set(VINTREL_SSE2_MATH_FLAGS -msse2 -mfpmath=sse)
    list(JOIN VINTREL_SSE2_MATH_FLAGS " " VINTREL_SSE2_MATH_TEXT)
    cmake_push_check_state(RESET)
    # After the build's own flags, as on the compiler's command line.
    set(CMAKE_REQUIRED_FLAGS "${_vintrel_config_flags} ${VINTREL_SSE2_MATH_TEXT}")
    check_cxx_source_compiles("${VINTREL_DOUBLE_ROUNDS_TO_DOUBLE_SOURCE}" VINTREL_DOUBLE_ROUNDS_TO_DOUBLE_WITH_SSE2)
    cmake_pop_check_state()
    if(NOT VINTREL_DOUBLE_ROUNDS_TO_DOUBLE_WITH_SSE2)
      message(FATAL_ERROR
        "vintrel cannot be built for this target: ${CMAKE_CXX_COMPILER} evaluates double operations in "
        "excess precision (FLT_EVAL_METHOD is not 0), even with ${VINTREL_SSE2_MATH_TEXT}. "
        "vintrel needs every double operation rounded to double to give the same results on every machine.")
    endif()
    message(STATUS "Double operations round to double with ${VINTREL_SSE2_MATH_TEXT}")
    target_compile_options(vintrel_floating_point INTERFACE ${VINTREL_SSE2_MATH_FLAGS})
  endif()
endif()
