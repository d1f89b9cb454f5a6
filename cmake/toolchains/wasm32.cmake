# WebAssembly (wasm32) with clang and lld from the distribution, for vintrel.wasm.
#
#   cmake --workflow --preset wasm   or   cmake -B build/x -DCMAKE_TOOLCHAIN_FILE=<this file>
#
# Debian: clang-N, lld-N, wasi-libc, libc++-N-dev-wasm32, libc++abi-N-dev-wasm32 and
# libclang-rt-N-dev-wasm32 (the compiler's run-time helpers, such as the 128-bit multiply)
# of one LLVM version N. The module is linked without the C library's start files and
# imports nothing; the C library contributes at most memcpy and its kin.
#
# The header folders are given explicitly and nothing else is searched, so that no header
# of the build machine (/usr/include) can slip into the module.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(VINTREL_WASM_TRIPLE wasm32-wasi)

# The newest LLVM version that has the compiler, the linker, the C++ headers and the
# compiler's run-time helpers for wasm32, unless VINTREL_WASM_LLVM_VERSION names one.
set(VINTREL_WASM_LLVM_VERSION "" CACHE STRING "LLVM version of clang and lld for the WebAssembly build (empty: find)")
# The compiler checks read this file again in projects of their own: the same choice there.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VINTREL_WASM_LLVM_VERSION)
set(_vintrel_wasm_versions 22 21 20 19 18 17 16 15 14)
if(VINTREL_WASM_LLVM_VERSION)
  set(_vintrel_wasm_versions ${VINTREL_WASM_LLVM_VERSION})
endif()
set(_vintrel_wasm_found "")
foreach(_version IN LISTS _vintrel_wasm_versions)
  unset(_vintrel_clang)
  unset(_vintrel_wasm_ld)
  find_program(_vintrel_clang NAMES clang++-${_version} NO_CACHE)
  find_program(_vintrel_wasm_ld NAMES wasm-ld-${_version} NO_CACHE)
  file(GLOB _vintrel_builtins "/usr/lib/llvm-${_version}/lib/clang/*/lib/wasi/libclang_rt.builtins-wasm32.a")
  if(_vintrel_clang AND _vintrel_wasm_ld AND _vintrel_builtins
     AND EXISTS "/usr/lib/llvm-${_version}/include/wasm32-wasi/c++/v1")
    set(_vintrel_wasm_found ${_version})
    break()
  endif()
endforeach()
if(_vintrel_wasm_found STREQUAL "")
  message(FATAL_ERROR
    "No clang++ with wasm-ld, the wasm32 C++ headers and run-time helpers found (tried LLVM "
    "${_vintrel_wasm_versions}). On Debian: "
    "apt-get install clang-14 lld-14 wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 "
    "libclang-rt-14-dev-wasm32 (or the same packages of another LLVM version).")
endif()
set(VINTREL_WASM_LLVM_DIR "/usr/lib/llvm-${_vintrel_wasm_found}")

set(CMAKE_CXX_COMPILER "${_vintrel_clang}")
set(CMAKE_C_COMPILER "${VINTREL_WASM_LLVM_DIR}/bin/clang")
set(CMAKE_CXX_COMPILER_TARGET ${VINTREL_WASM_TRIPLE})
set(CMAKE_C_COMPILER_TARGET ${VINTREL_WASM_TRIPLE})
set(CMAKE_AR "${VINTREL_WASM_LLVM_DIR}/bin/llvm-ar" CACHE FILEPATH "")
set(CMAKE_RANLIB "${VINTREL_WASM_LLVM_DIR}/bin/llvm-ranlib" CACHE FILEPATH "")

# The C library's headers and archives: Debian's multiarch folders, or a WASI sysroot.
find_path(VINTREL_WASI_INCLUDE_DIR NAMES stdlib.h PATHS /usr/include/wasm32-wasi /usr/share/wasi-sysroot/include/wasm32-wasi
          /usr/share/wasi-sysroot/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_path(VINTREL_WASI_LIBRARY_DIR NAMES libc.a PATHS /usr/lib/wasm32-wasi /usr/share/wasi-sysroot/lib/wasm32-wasi
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT VINTREL_WASI_INCLUDE_DIR OR NOT VINTREL_WASI_LIBRARY_DIR)
  message(FATAL_ERROR "The WASI C library was not found. On Debian: apt-get install wasi-libc")
endif()
file(GLOB _vintrel_clang_resource_include "${VINTREL_WASM_LLVM_DIR}/lib/clang/*/include")
if(NOT _vintrel_clang_resource_include)
  message(FATAL_ERROR "clang's own headers were not found under ${VINTREL_WASM_LLVM_DIR}/lib/clang")
endif()
list(GET _vintrel_clang_resource_include 0 _vintrel_clang_resource_include)

string(JOIN " " _vintrel_wasm_include_flags
       -nostdinc -nostdinc++
       "-isystem ${VINTREL_WASM_LLVM_DIR}/include/wasm32-wasi/c++/v1"
       "-isystem ${_vintrel_clang_resource_include}"
       "-isystem ${VINTREL_WASI_INCLUDE_DIR}")
set(CMAKE_CXX_FLAGS_INIT "${_vintrel_wasm_include_flags}")
set(CMAKE_C_FLAGS_INIT "${_vintrel_wasm_include_flags}")
# The header flags reach the link step too, where clang has no use for them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-L${VINTREL_WASI_LIBRARY_DIR} -Wno-unused-command-line-argument")

# A module is linked only by the project's own rules; the compiler checks build archives.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

unset(_vintrel_clang)
unset(_vintrel_wasm_ld)
unset(_vintrel_builtins)
unset(_vintrel_wasm_found)
unset(_vintrel_wasm_versions)
unset(_vintrel_clang_resource_include)
unset(_vintrel_wasm_include_flags)
