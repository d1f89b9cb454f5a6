# Included before project(). When project() cannot find the C++ compiler it fails, but
# it has already cached the per-configuration flags (CMAKE_CXX_FLAGS_RELEASE,
# CMAKE_CXX_FLAGS_RELWITHDEBINFO, ...) as empty strings, and a later configure of the same
# folder keeps them: once the compiler is installed, the build there is quietly
# unoptimised. So:
#
# 1. A compiler named by a preset or with -DCMAKE_CXX_COMPILER that is not there stops the
#    configure here, before project() caches anything about the language.
# 2. A folder that such a failure spoiled (a cache from an earlier configure, but no
#    compiler ever detected in it) has its empty per-configuration flags dropped, so that
#    project() sets them afresh for the compiler it now finds. Flags that are not empty
#    were given on purpose and are kept.
# 3. A compiler without the runtimes of the sanitizers its flags ask for (clang without
#    libclang-rt-dev) would fail project()'s test with a page of linker errors: one link of
#    an empty program with those flags names the missing package instead.

# _vintrel_compiler_advice(<compiler> <variable>): what to install on Debian, under
# package names that Debian 12 and 13 share (the unversioned ones follow the release's
# default clang).
function(_vintrel_compiler_advice compiler variable)
  get_filename_component(name "${compiler}" NAME)
  if(name MATCHES "^clang")
    set(advice "apt-get install clang libclang-rt-dev (the compiler, and its libFuzzer and sanitizer runtimes)")
  elseif(name MATCHES "mingw")
    set(advice "apt-get install g++-mingw-w64-x86-64")
  elseif(name MATCHES "^g\\+\\+")
    set(advice "apt-get install g++")
  else()
    set(advice "install it")
  endif()
  set(${variable} "${advice}" PARENT_SCOPE)
endfunction()

if(NOT "${CMAKE_CXX_COMPILER}" STREQUAL "")
  if(IS_ABSOLUTE "${CMAKE_CXX_COMPILER}")
    set(_vintrel_compiler "${CMAKE_CXX_COMPILER}")
    if(NOT EXISTS "${_vintrel_compiler}")
      set(_vintrel_compiler "_vintrel_compiler-NOTFOUND")
    endif()
  else()
    find_program(_vintrel_compiler NAMES "${CMAKE_CXX_COMPILER}" NO_CACHE)
  endif()
  if(NOT _vintrel_compiler)
    _vintrel_compiler_advice("${CMAKE_CXX_COMPILER}" _vintrel_advice)
    message(
      FATAL_ERROR
        "The C++ compiler ${CMAKE_CXX_COMPILER} was not found. On Debian, ${_vintrel_advice}, then run "
        "the same command again. This configure leaves CMakeCache.txt and CMakeFiles/ in the build "
        "folder, but nothing that spoils the next configure there.")
  elseif("${CMAKE_CXX_FLAGS}" MATCHES "-fsanitize=")
    set(_vintrel_probe "${CMAKE_BINARY_DIR}/CMakeFiles/vintrel_sanitizer_probe")
    file(WRITE "${_vintrel_probe}.cpp" "int main() { return 0; }\n")
    separate_arguments(_vintrel_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS}")
    execute_process(COMMAND "${_vintrel_compiler}" ${_vintrel_flags} "${_vintrel_probe}.cpp" -o "${_vintrel_probe}"
                    RESULT_VARIABLE _vintrel_result OUTPUT_VARIABLE _vintrel_output ERROR_VARIABLE _vintrel_output)
    file(REMOVE "${_vintrel_probe}.cpp" "${_vintrel_probe}")
    if(NOT _vintrel_result EQUAL 0)
      _vintrel_compiler_advice("${CMAKE_CXX_COMPILER}" _vintrel_advice)
      message(
        FATAL_ERROR
          "The C++ compiler ${CMAKE_CXX_COMPILER} cannot link a program with the sanitizers of this build "
          "(${CMAKE_CXX_FLAGS}); its runtimes are probably missing. On Debian, ${_vintrel_advice}, then run "
          "the same command again. The compiler said:\n${_vintrel_output}")
    endif()
    unset(_vintrel_probe)
    unset(_vintrel_flags)
    unset(_vintrel_result)
    unset(_vintrel_output)
  endif()
  unset(_vintrel_compiler)
  unset(_vintrel_advice)
endif()

if(DEFINED CACHE{CMAKE_CACHEFILE_DIR} AND NOT EXISTS
                                          "${CMAKE_BINARY_DIR}/CMakeFiles/${CMAKE_VERSION}/CMakeCXXCompiler.cmake")
  foreach(_vintrel_config IN ITEMS DEBUG RELEASE RELWITHDEBINFO MINSIZEREL)
    if(DEFINED CACHE{CMAKE_CXX_FLAGS_${_vintrel_config}} AND "$CACHE{CMAKE_CXX_FLAGS_${_vintrel_config}}" STREQUAL "")
      unset(CMAKE_CXX_FLAGS_${_vintrel_config} CACHE)
    endif()
  endforeach()
  unset(_vintrel_config)
endif()
