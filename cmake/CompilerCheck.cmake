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
    # The advice names packages that exist under these names on Debian 12 and 13 alike:
    # the unversioned ones follow the release's default clang.
    get_filename_component(_vintrel_compiler_name "${CMAKE_CXX_COMPILER}" NAME)
    if(_vintrel_compiler_name MATCHES "^clang")
      set(_vintrel_advice "apt-get install clang libclang-rt-dev (the compiler, and its libFuzzer and sanitizer runtimes)")
    elseif(_vintrel_compiler_name MATCHES "mingw")
      set(_vintrel_advice "apt-get install g++-mingw-w64-x86-64")
    elseif(_vintrel_compiler_name MATCHES "^g\\+\\+")
      set(_vintrel_advice "apt-get install g++")
    else()
      set(_vintrel_advice "install it")
    endif()
    message(
      FATAL_ERROR
        "The C++ compiler ${CMAKE_CXX_COMPILER} was not found. On Debian, ${_vintrel_advice}, then run "
        "the same command again. This configure leaves CMakeCache.txt and CMakeFiles/ in the build "
        "folder, but nothing that spoils the next configure there.")
  endif()
  unset(_vintrel_compiler)
  unset(_vintrel_compiler_name)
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
